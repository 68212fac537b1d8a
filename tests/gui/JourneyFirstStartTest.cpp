// Journey 1: from an empty home a new member sets up in the new-user wizard
// (ID, password, handle, a forum picked from the program's forum list, the
// access point) and patrols from the menu: the host registers the handle, the
// forum is visited, and the mail the host had is in the browser.

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "JourneyFixture.h"
#include "ShellTestSupport.h"
#include "platform/Codepage.h"
#include "shell/MainFrame.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr const char kId[] = "KAV00001";
constexpr const char kPassword[] = "pass1234";
constexpr const char kHandle[] = "しんまい";

class FirstStartJourney : public JourneyFixture {
protected:
    static std::string ShownText(CMsgView& view)
    {
        std::string text;
        for (int i = 0; i < view.GetLineCount(); ++i)
            text += view.GetLine(i) + "\n";
        return text;
    }
};

TEST_F(FirstStartJourney, TheWizardsHandleAndForumGoToTheHostAndTheMailIsInTheBrowser)
{
    StartHost();
    NewUserAnswer member{.id = kId, .password = kPassword, .handle = kHandle};
    member.listed = {"TEST"};
    AnswerFirstStart(member);
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(DialogAnswersLeft(), 0u);

    PatrolFromTheMenu(1);

    // The handle registered; the forum of the list visited.
    const Record handles = HostRecord("handle");
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(handles[0].Get("handle"), kHandle);
    const Record commands = HostRecord("command");
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(),
                            [](const CWorldHost::RecordLine& c) { return c.Get("text") == "GO TEST"; }));
    EXPECT_EQ(HostRecord("end")[0].Get("how"), "logout");
    const CKavDoc& doc = *Document();
    EXPECT_GE(doc.GetPlaceTree()->FindByCodeAndKind("TEST", KIND_FORUM), 0);  // known as a forum now
    EXPECT_FALSE(doc.GetItem(0)->m_dwFlags & ROOT_CHANGE_HANDLE);
    ASSERT_FALSE(HostRecord("mail-read").empty());

    // The mail in the browser: the received mail from the View menu, its first entry.
    ASSERT_TRUE(ChooseMenu({QStringLiteral("ｳｨﾝﾄﾞｳ(W)"), QStringLiteral("ﾌﾞﾗｳｻﾞ")}));
    ASSERT_TRUE(ChooseMenu({QStringLiteral("表示(V)"), QStringLiteral("受信ﾒｰﾙﾌｫﾙﾀﾞへ")}));
    RunEventsFor(50);
    CSplitterFrame* browser = ActiveBrowser(Frame());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), PLACE_RECEIVED_MAIL);
    CItemArray* inbox = browser->GetCurrentPlace();
    ASSERT_NE(inbox, nullptr);
    int32_t welcome = -1;
    for (int32_t i = 1; i < inbox->GetCount(); ++i)
        if (std::string(inbox->GetItem(i)->m_szTitle) == Utf8ToCp932("ようこそ"))
            welcome = i;
    ASSERT_GT(welcome, 0);
    ASSERT_TRUE(browser->GetSubView()->SelectMessage(welcome));
    RunEventsFor(20);
    ASSERT_NE(browser->GetMsgView(), nullptr);
    EXPECT_NE(ShownText(*browser->GetMsgView()).find(Utf8ToCp932("巡回で届いた最初のメールです。")), std::string::npos);
    EXPECT_TRUE(CloseProgram());
}

}  // namespace
