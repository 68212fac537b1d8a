// Journey 3: posts and a comment, written in the browser's message view with
// their titles set in the Properties window: first a post in a room that no
// patrol has read yet, then, after a patrol has read a room, a post and a
// comment there; the host gets each in its room with its title and text.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "JourneyFixture.h"
#include "ShellTestSupport.h"
#include "framework/qt/PropertyFrame.h"
#include "platform/Codepage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/PropComposedPages.h"
#include "settings/PropReservePages.h"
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
constexpr uint32_t ID_INSERT_POST = 32872;
constexpr uint32_t ID_INSERT_COMMENT = 32785;

class PostingJourney : public JourneyFixture {
protected:
    int32_t Room(const char* title)
    {
        const CItemArray& tree = *Document()->GetPlaceTree();
        for (int32_t i = 0; i < tree.GetCount(); ++i)
            if (tree.GetKind(i) == KIND_CONFERENCE_ROOM && tree.GetItem(i)->m_szTitle == Utf8ToCp932(title))
                return i;
        return -1;
    }
    // The member clicks the place in the browser's place tree.
    CSplitterFrame* ShowPlace(int32_t place)
    {
        CSplitterFrame* browser = ActiveBrowser(Frame());
        EXPECT_NE(browser, nullptr);
        if (browser == nullptr)
            return nullptr;
        browser->SetActivePane(1);
        EXPECT_TRUE(browser->GetPlaceView()->SelectItem(place));
        RunEventsFor(20);
        return browser;
    }
    // The Properties window of what is selected, by Alt+Enter.
    CModelessPropSheet* Properties()
    {
        SendKeys(QKeySequence(Qt::ALT | Qt::Key_Return), ActiveBrowser(Frame()));
        CModelessPropSheet* sheet = Frame().GetPropertiesWindow().Sheet();
        EXPECT_TRUE(sheet && sheet->window()->isVisible());
        return sheet;
    }
    // The new post or comment that the command just opened: its text typed in
    // the message view, its title in the Properties window.
    void Write(const char* title, const char* text)
    {
        CSplitterFrame* browser = ActiveBrowser(Frame());
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(browser->GetMode(), 2);  // open for writing
        CMsgView* view = browser->GetMsgView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        TypeText(QString::fromUtf8(text), view);
        CModelessPropSheet* sheet = Properties();
        ASSERT_NE(sheet, nullptr);
        auto* page = dynamic_cast<CPropWriteMes*>(sheet->GetMainPage());
        ASSERT_NE(page, nullptr);
        // A comment's title is made for it: the member takes that off first.
        auto* automatic = qobject_cast<QCheckBox*>(page->GetDlgItem(IDC_AUTO_TITLE));
        ASSERT_NE(automatic, nullptr);
        if (automatic->isChecked())
            automatic->click();
        ASSERT_FALSE(page->TitleEdit()->isReadOnly());
        page->TitleEdit()->setFocus();
        page->TitleEdit()->selectAll();
        TypeText(QString::fromUtf8(title), page->TitleEdit());
        SendKeys(QKeySequence(Qt::Key_Escape), sheet);
    }
    // Through the room's Properties window: its reservation page, "毎回読む".
    void ReserveReading(int32_t room)
    {
        ASSERT_NE(ShowPlace(room), nullptr);
        CModelessPropSheet* sheet = Properties();
        ASSERT_NE(sheet, nullptr);
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == Screen("予約"))
                tabs->setCurrentIndex(i);
        auto* page = dynamic_cast<CPropReservePlace*>(sheet->GetActivePage());
        ASSERT_NE(page, nullptr);
        const int every = page->Combo()->findText(Screen("毎回読む"));
        ASSERT_GE(every, 0);
        page->Combo()->setCurrentIndex(every);
        Q_EMIT page->Combo()->activated(every);
        SendKeys(QKeySequence(Qt::Key_Escape), sheet);
        EXPECT_GT(Document()->GetItem(room)->m_nReserve, 0);
    }
    static const CWorldHost::RecordLine* PostTitled(const Record& posts, const char* title)
    {
        const auto it = std::find_if(posts.begin(), posts.end(),
                                     [&](const CWorldHost::RecordLine& p) { return p.Get("title") == title; });
        return it == posts.end() ? nullptr : &*it;
    }
};

TEST_F(PostingJourney, PostsAndACommentReachTheirRoomsWithTheirTitlesAndTexts)
{
    StartHost();
    NewUserAnswer member{.id = kId, .password = kPassword, .handle = "ぽすと"};
    member.listed = {"TEST"};
    AnswerFirstStart(member);
    ASSERT_TRUE(StartProgram());
    PatrolFromTheMenu(1);  // the forum's rooms become known, none read
    const int32_t chat = Room("雑談"), questions = Room("質問");
    ASSERT_GT(chat, 0);
    ASSERT_GT(questions, 0);
    ASSERT_TRUE(ChooseMenu({QStringLiteral("ｳｨﾝﾄﾞｳ(W)"), QStringLiteral("ﾌﾞﾗｳｻﾞ")}));

    // A post in a room never read.
    CSplitterFrame* browser = ShowPlace(chat);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetCurrentPlace(), nullptr);
    ClickToolButton(Frame(), ID_INSERT_POST);
    Write("初めての発言", "雑談の部屋に書きます。\n二行目です。");
    ReserveReading(questions);
    PatrolFromTheMenu(2);
    Record posts = HostRecord("post");
    const CWorldHost::RecordLine* first = PostTitled(posts, "初めての発言");
    ASSERT_NE(first, nullptr) << posts.size() << " posts";
    EXPECT_EQ(first->Get("place"), "TEST");
    EXPECT_EQ(first->Get("room"), "1");
    EXPECT_NE(first->Get("text").find("雑談の部屋に書きます。"), std::string::npos) << first->Get("text");
    EXPECT_NE(first->Get("text").find("二行目です。"), std::string::npos);

    // The room the patrol read: a post, and a comment on its message.
    browser = ShowPlace(questions);
    ASSERT_NE(browser, nullptr);
    CItemArray* list = browser->GetCurrentPlace();
    ASSERT_NE(list, nullptr);
    int32_t question = -1;
    for (int32_t i = 1; i < list->GetCount(); ++i)
        if (list->GetKind(i) == KIND_MESSAGE && list->GetItem(i)->m_nNumber == 1)
            question = i;
    ASSERT_GT(question, 0);
    ClickToolButton(Frame(), ID_INSERT_POST);
    Write("二つ目の発言", "質問の部屋への発言です。");
    browser = ShowPlace(questions);
    browser->SetActivePane(2);
    ASSERT_TRUE(browser->GetSubView()->SelectMessage(question));
    RunEventsFor(20);
    ClickToolButton(Frame(), ID_INSERT_COMMENT);
    Write("Re: 巡回の設定について", "定義の予約ページで決めます。");
    PatrolFromTheMenu(3);
    posts = HostRecord("post");
    const CWorldHost::RecordLine* second = PostTitled(posts, "二つ目の発言");
    ASSERT_NE(second, nullptr) << posts.size() << " posts";
    EXPECT_EQ(second->Get("room"), "2");
    EXPECT_EQ(second->Get("comment"), "0");
    EXPECT_NE(second->Get("text").find("質問の部屋への発言です。"), std::string::npos);
    const CWorldHost::RecordLine* comment = PostTitled(posts, "Re: 巡回の設定について");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Get("room"), "2");
    EXPECT_EQ(comment->Get("comment"), "1");
    EXPECT_NE(comment->Get("text").find("定義の予約ページで決めます。"), std::string::npos);
    EXPECT_TRUE(UnansweredDialogs().empty());
    EXPECT_TRUE(CloseProgram());
}

}  // namespace
