// A member answers a mail and writes a new one, as a member does it in the
// program: the mail fetched by a patrol from the menu, the reply and the new
// mail from the toolbar, their text typed in the message view, recipient and
// title in the Properties window, then F5 and the confirmation's Finish. The
// stand-in host's record says what it got; the member's outbox keeps them as
// sent mail.

#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "JourneyFixture.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/PropComposedPages.h"
#include "shell/MainFrame.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/PropertiesWindow.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr const char kId[] = "KAV00001";
constexpr const char kPassword[] = "pass1234";
constexpr uint32_t ID_NEW_MAIL = 32786;
constexpr uint32_t ID_REPLY_MAIL = 32988;

class MailJourney : public JourneyFixture {
protected:
    // A button of a shown toolbar, as the member clicks it.
    bool ClickToolButton(uint32_t id)
    {
        for (QToolBar* bar : Frame().findChildren<QToolBar*>())
            for (QAction* button : bar->actions())
                if (bar->isVisible() && button->property("veluminCommand").toUInt() == id && button->isEnabled()) {
                    button->trigger();
                    RunEventsFor(50);
                    return true;
                }
        ADD_FAILURE() << "no toolbar button " << id;
        return false;
    }
    CSplitterFrame* Browser() { return dynamic_cast<CSplitterFrame*>(Frame().GetActiveChild()); }

    // The composed text of the mail the browser shows: typed in its message
    // view, then recipient and title in the Properties window.
    void Write(const QString& text, const QString& to, const QString& title)
    {
        CSplitterFrame* browser = Browser();
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(browser->GetPlaceView()->GetSelectedIndex(), PLACE_SENT_MAIL);
        CMsgView* view = browser->GetMsgView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        TypeText(text, view);

        ASSERT_TRUE(ChooseMenu({QStringLiteral("ﾌｧｲﾙ(F)"), QStringLiteral("ﾌﾟﾛﾊﾟﾃｨ(R)")}));
        CModelessPropSheet* sheet = Frame().GetPropertiesWindow().Sheet();
        ASSERT_NE(sheet, nullptr);
        auto* page = dynamic_cast<CPropWrite*>(sheet->GetMainPage());
        ASSERT_NE(page, nullptr);
        for (const auto& [edit, value] : {std::pair{page->RecipientsEdit(), to}, std::pair{page->TitleEdit(), title}}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            TypeText(value, edit);
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        RunEventsFor(20);
    }

    // The outbox entry with that title.
    CItem Sent(const std::string& title)
    {
        CItem found;
        CItemArray* outbox = Document()->LoadContents2(Document()->GetItem(PLACE_SENT_MAIL));
        for (int32_t i = 1; outbox && i < outbox->GetCount(); ++i)
            if (outbox->GetItem(i)->m_szTitle == title)
                found = CItem(*outbox->GetItem(i), 0xFFFFFFFFu);
        Document()->ReleaseContents(outbox);
        return found;
    }
};

TEST_F(MailJourney, AReplyAndANewMailWrittenInTheWindowsReachTheHostAndBecomeSentMail)
{
    StartHost();
    AnswerFirstStart(NewUserAnswer{.id = kId, .password = kPassword, .handle = "たろう"});
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(Document(), nullptr);
    ASSERT_TRUE(ChooseMenu({QStringLiteral("通信(C)"), QStringLiteral("自動巡回(A)")}));
    ASSERT_TRUE(WaitForSessions(1));
    ASSERT_TRUE(WaitForPatrolEnd());

    // The mail that came, answered.
    ASSERT_TRUE(ChooseMenu({QStringLiteral("表示(V)"), QStringLiteral("受信ﾒｰﾙﾌｫﾙﾀﾞへ")}));
    CSplitterFrame* inbox = Browser();
    ASSERT_NE(inbox, nullptr);
    CItemArray* received = inbox->GetCurrentPlace();
    ASSERT_NE(received, nullptr);
    const int32_t mail = received->FindByIDField("ID000001");
    ASSERT_GT(mail, 0);
    inbox->GetSubView()->setFocus();
    for (int i = 0; i < 20 && inbox->GetSubView()->GetSelectedIndex() != mail; ++i)
        SendKeys(QKeySequence(Qt::Key_Down), inbox->GetSubView());
    ASSERT_EQ(inbox->GetSubView()->GetSelectedIndex(), mail);
    ASSERT_TRUE(ClickToolButton(ID_REPLY_MAIL));
    Write(QStringLiteral("お便りありがとう。"), QStringLiteral("KAV00002"), QStringLiteral("お返事です"));

    // A new mail.
    ASSERT_TRUE(ClickToolButton(ID_NEW_MAIL));
    Write(QStringLiteral("はじめてのメールです。"), QStringLiteral("KAV00009"), QStringLiteral("はじめまして"));

    // F5: the checks, the confirmation, its Finish; the patrol sends both.
    WhenDialog([](QDialog& wizard) {
        for (int page = 0; page < 6 && !FindButton(wizard, QStringLiteral("完了")); ++page)
            PressButton(wizard, QStringLiteral("次へ"));
        PressButton(wizard, QStringLiteral("完了"));
    });
    SendKeys(QKeySequence(Qt::Key_F5), &Frame());
    ASSERT_TRUE(WaitForSessions(2));
    ASSERT_TRUE(WaitForPatrolEnd());
    EXPECT_EQ(DialogAnswersLeft(), 0u);
    EXPECT_TRUE(UnansweredDialogs().empty()) << UnansweredDialogs().front();

    const Record sent = HostRecord("mail");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Get("command"), "COM");
    EXPECT_EQ(sent[0].Get("to"), "KAV00002");
    EXPECT_EQ(sent[0].Get("subject"), "お返事です");
    const std::string reply = sent[0].Get("text");
    EXPECT_NE(reply.find("お便りありがとう。"), std::string::npos) << reply;
    // The reply's template names the one who wrote and signs with the member's handle.
    EXPECT_NE(reply.find("さくら さん、こんにちは。"), std::string::npos) << reply;
    EXPECT_NE(reply.find("たろう"), std::string::npos) << reply;
    EXPECT_EQ(sent[1].Get("command"), "COM");
    EXPECT_EQ(sent[1].Get("to"), "KAV00009");
    EXPECT_EQ(sent[1].Get("subject"), "はじめまして");
    EXPECT_NE(sent[1].Get("text").find("はじめてのメールです。"), std::string::npos) << sent[1].Get("text");

    for (const char* title : {"お返事です", "はじめまして"}) {
        const CItem entry = Sent(Utf8ToCp932(title));
        EXPECT_EQ(entry.m_nKind, KIND_SENT_MAIL) << title;
        EXPECT_EQ(entry.m_nReserve, -1) << title;
    }
    EXPECT_TRUE(CloseProgram());
}

}  // namespace
