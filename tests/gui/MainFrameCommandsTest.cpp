// The main window's commands: those the document's line and patrol carry out
// (the no-logout and forum-list switches kept on the service root, the raw log
// that only a line that is up can record), the drop-down buttons' menus into
// the browser, the received mail and the relays of posted commands.

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/qt/QtMessagePump.h"
#include "platform/Profile.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PatrolLink.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "common/RecordingBrowser.h"
#include "store/JumpMenus.h"
#include "store/KavDoc.h"

namespace {


// Separators become "-", so one comparison covers the order, the texts and the grouping of a menu.
std::vector<QString> ActionTexts(const QMenu& menu)
{
    std::vector<QString> texts;
    for (const QAction* action : menu.actions())
        texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Unlike a test with a fake link, this fixture runs the real CPatrolLink, with no line up. Places
// opened by the commands are recorded by m_browser and not shown.
class MainFrameCommands : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        // The root is inserted first and so has index 0, which the tests use as the parent of
        // their own places. The no-logout and forum-list switches are kept on it.
        m_doc.GetPlaceTree()->InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        GetApp().SetCurrentDoc(&m_doc);
        SetDocBrowser(&m_browser);
        m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
    }
    void TearDown() override
    {
        // The browser is a member of the fixture, so the global pointer to it is cleared before
        // anything is taken down. The queue is emptied after the frame has gone but while the
        // document still exists.
        SetDocBrowser(nullptr);
        m_frame.reset();
        GetApp().ClearCurrentDoc(&m_doc);
        m_queue.RunUntilIdle();
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }

    QTemporaryDir m_profile;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    CPatrolLink m_link{m_queue};
    CKavDoc m_doc;
    RecordingBrowser m_browser;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace

TEST_F(MainFrameCommands, TheServiceRootKeepsTheNoLogoutAndForumListSwitches)
{
    const struct {
        uint32_t id;
        // A pointer to the getter lets one loop check both switches against the document itself
        // and not only against the menu's check mark.
        bool (CKavDoc::*get)() const;
    } switches[] = {{ID_COMM_NO_LOGOUT, &CKavDoc::GetNoLogout}, {ID_COMM_FORUM_LIST, &CKavDoc::GetGetForumList}};
    for (const auto& s : switches) {
        EXPECT_TRUE(m_frame->QueryCommandState(s.id).m_bEnabled) << s.id;
        EXPECT_EQ(m_frame->QueryCommandState(s.id).m_nCheck, 0) << s.id;
        // The flag is cleared first, since building the tree may have set it; IsModified() then
        // speaks for the switch alone.
        m_doc.SetModifiedFlag(false);
        EXPECT_TRUE(m_frame->ExecuteCommand(s.id));
        EXPECT_TRUE((m_doc.*s.get)()) << s.id;
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(m_frame->QueryCommandState(s.id).m_nCheck, 1) << s.id;
        EXPECT_TRUE(m_frame->ExecuteCommand(s.id));
        EXPECT_FALSE((m_doc.*s.get)()) << s.id;
    }
}

TEST_F(MainFrameCommands, TheRawLogIsRecordedOnlyWhileOnline)
{
    EXPECT_FALSE(m_frame->QueryCommandState(ID_FILE_LOG).m_bEnabled);
    EXPECT_EQ(m_frame->QueryCommandState(ID_FILE_LOG).m_nCheck, 0);
    // The result is left unchecked here; what counts is that a try without a line does not leave
    // the log switched on.
    m_frame->ExecuteCommand(ID_FILE_LOG);
    EXPECT_EQ(m_frame->QueryCommandState(ID_FILE_LOG).m_nCheck, 0);
}

TEST_F(MainFrameCommands, TheFavoritesButtonsMenuLeadsToTheShortcutsPlaces)
{
    CItemArray& tree = *m_doc.GetPlaceTree();
    const int32_t favorites = tree.InsertItem(0, 0, 0, "", "favorites", KIND_FAVORITES, 0);
    const int32_t room = tree.InsertItem(0, 1, 0, "FABC", "room", KIND_CONFERENCE_ROOM, 0);
    // The name has an ampersand on purpose. In a menu text a single one marks the mnemonic, so the
    // item must read "R&&D" to show "R&D".
    ASSERT_GE(m_doc.CreateShortcut(favorites, room, "R&D"), 0);
    const std::unique_ptr<QMenu> menu = m_frame->BuildDropDownMenu(ID_DROP_FAVORITES);
    ASSERT_EQ(ActionTexts(*menu), (std::vector<QString>{QString::fromUtf8("お気に入りに追加(&A)..."),
                                                         QString::fromUtf8("お気に入りの整理(&E)"),
                                                         QStringLiteral("-"), QStringLiteral("R&&D")}));
    // Item 3 follows the two fixed commands and the separator. It must open the room that the
    // shortcut points to, not the shortcut's own entry, and ask for the first unread item.
    menu->actions().at(3)->trigger();
    EXPECT_EQ(m_browser.shown, (std::vector<Shown>{{room, -1, false}}));
    EXPECT_EQ(m_browser.firstUnreadAsked, (std::vector<bool>{true}));
}

TEST_F(MainFrameCommands, TheDefinitionOfNewIsChosenFromItsButtonsMenu)
{
    m_doc.m_nNewPatrols = 0;
    const std::unique_ptr<QMenu> menu = m_frame->BuildDropDownMenu(ID_DROP_NEW_DEFINITION);
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    // The position in the menu is the value stored: item 2 sets m_nNewPatrols to 2. The matching
    // command is ID_NEW_DEFINITION_FIRST + 2, and the first item loses its mark.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(m_doc.m_nNewPatrols, 2);
    EXPECT_EQ(m_frame->QueryCommandState(ID_NEW_DEFINITION_FIRST + 2).m_nCheck, 1);
    EXPECT_EQ(m_frame->QueryCommandState(ID_NEW_DEFINITION_FIRST).m_nCheck, 0);
    // The buttons' commands from the keyboard open nothing.
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_DROP_NEW_DEFINITION));
}

TEST_F(MainFrameCommands, TheReceivedMailAndTheRelaysOfPostedCommands)
{
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_VIEW_RECEIVED_MAIL));
    EXPECT_EQ(m_browser.shown, (std::vector<Shown>{{PLACE_RECEIVED_MAIL, -1, false}}));
    EXPECT_EQ(m_browser.firstUnreadAsked, (std::vector<bool>{true}));

    LPARAM given = 0;
    int ran = 0;
    // The frame holds the parameter of the command it is running, so the handler reads it during
    // the call.
    m_frame->OnCommand(ID_OPT_CONNECTION, [&] {
        ++ran;
        given = m_frame->GetCommandLParam();
    });
    // Command 36877 does not run the connection command itself but posts it with the same
    // parameter. The count therefore stays 0 when ExecuteCommand returns and becomes 1 once events
    // are processed, with 7 passed through.
    EXPECT_TRUE(m_frame->ExecuteCommand(36877, 7));
    EXPECT_EQ(ran, 0);  // posted: after the sender's own handling
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(given, 7);
}
