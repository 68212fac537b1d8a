// The place tree's folder commands, a shortcut's double-click and the steps
// to the other panes, on a new member's places with a forum room.

#include "BrowserFixture.h"

#include <QLineEdit>

#include "framework/CmdTarget.h"
#include "shell/CommandMenu.h"
#include "shell/EnclosureView.h"

namespace {

// The command ids are repeated here as plain numbers and reach the place view through OnCmdMsg, so
// the tests run the same dispatch as a menu would.
constexpr uint32_t ID_NEW_FOLDER = 32841;
constexpr uint32_t ID_NEW_MAIL_FOLDER = 32956;

class PlaceTreeCommands : public BrowserFixture {
protected:
    // The order matters: the room needs its parent index from StartNewMemberWithForum,
    // CreateShortcut needs the finished room, and the browser opens last, on a tree that already
    // holds the room and its shortcut.
    void SetUp() override
    {
        const int32_t rooms = StartNewMemberWithForum();
        m_room = m_doc->GetPlaceTree()->InsertItem(rooms, 1, 0, "FABC", Sjis("会議室１").c_str(),
                                                   KIND_CONFERENCE_ROOM, 0);
        FillRoom();
        m_favorites = m_doc->GetPlaceTree()->FindChildByKind(0, KIND_FAVORITES);
        m_shortcut = m_doc->CreateShortcut(m_favorites, m_room, Sjis("よく見る").c_str());
        m_area.resize(900, 640);
        m_area.show();
        m_frame = OpenBrowser();
    }
    // Passing a CCmdUI asks for the command's state, where the tests pass nullptr to carry it out.
    // The expectation on the return value makes an id the view does not know fail here, instead of
    // passing off the default m_bEnabled as an answer.
    bool Enabled(uint32_t id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(m_frame->GetPlaceView()->OnCmdMsg(id, &ui)) << id;
        return ui.m_bEnabled;
    }
    CPlaceView& Places() { return *m_frame->GetPlaceView(); }

    CSplitterFrame* m_frame = nullptr;
    int32_t m_favorites = -1, m_shortcut = -1;
};

}  // namespace

TEST_F(PlaceTreeCommands, FoldersAreMadeWhereThePlaceAllowsThem)
{
    // Each row gives a place and the expected state of both commands there. The root, for example,
    // takes a folder but no mail folder, while PLACE_MAIL takes both.
    const struct {
        int32_t place;
        bool folder, mailFolder;
    } cases[] = {
        {0, true, false},                   {PLACE_MAIL, true, true},
        {PLACE_RECEIVED_MAIL, false, false}, {PLACE_SENT_MAIL, false, false},
        {m_favorites, true, false},          {m_forum, false, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Places().SelectItem(c.place)) << c.place;
        EXPECT_EQ(Enabled(ID_NEW_FOLDER), c.folder) << c.place;
        EXPECT_EQ(Enabled(ID_NEW_MAIL_FOLDER), c.mailFolder) << c.place;
    }
}

TEST_F(PlaceTreeCommands, ANewFolderIsSelectedForTheMemberToName)
{
    ASSERT_TRUE(Places().SelectItem(PLACE_MAIL));
    ASSERT_TRUE(Places().OnCmdMsg(ID_NEW_FOLDER, nullptr));
    // OnCmdMsg tells just that the command was handled, so the new folder's index is read from the
    // selection. The checks on parent, kind and name therefore also prove that the new folder was
    // selected.
    const int32_t folder = Places().GetSelectedIndex();
    EXPECT_EQ(m_doc->GetItemParent(folder), PLACE_MAIL);
    EXPECT_EQ(m_doc->GetItemKind(folder), KIND_FOLDER);
    EXPECT_EQ(std::string(m_doc->GetItemName(folder)), Sjis("新しいﾌｫﾙﾀﾞ"));
    const auto* editor = Places().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);  // the label is being edited
    EXPECT_EQ(editor->text(), QString::fromUtf8("新しいﾌｫﾙﾀﾞ"));

    // A folder in the electronic mail takes mail folders.
    EXPECT_TRUE(Enabled(ID_NEW_MAIL_FOLDER));
    // The folder made above is still selected and becomes the parent; called directly, the handler
    // returns the new index.
    const int32_t mailFolder = Places().OnNewMailFolder();
    ASSERT_GE(mailFolder, 0);
    EXPECT_EQ(m_doc->GetItemParent(mailFolder), folder);
    EXPECT_EQ(m_doc->GetItemKind(mailFolder), KIND_MAIL_FOLDER);
    EXPECT_EQ(Places().GetSelectedIndex(), mailFolder);

    ASSERT_TRUE(Places().SelectItem(PLACE_RECEIVED_MAIL));
    // Counted before the refused call: -1 alone would not show that nothing was inserted.
    const int32_t count = m_doc->GetItemCount();
    EXPECT_EQ(Places().OnNewFolder(), -1);
    EXPECT_EQ(m_doc->GetItemCount(), count);
}

TEST_F(PlaceTreeCommands, AShortcutGoesToItsPlaceInThisWindowOrANewOne)
{
    EXPECT_TRUE(Places().OpenShortcut(m_shortcut));
    EXPECT_EQ(Places().GetSelectedIndex(), m_room);
    EXPECT_EQ(m_frame->GetSubView()->GetSelectedIndex(), m_first);  // its first unread entry
    EXPECT_FALSE(Places().OpenShortcut(m_room));  // not a shortcut

    std::vector<CSplitterFrame*> opened;
    OpenNewWindowsInto(opened);
    // The selection leaves the room first. Otherwise the last check could not tell a browser that
    // stayed where it was from one that followed the shortcut.
    ASSERT_TRUE(Places().SelectItem(PLACE_RECEIVED_MAIL));
    EXPECT_TRUE(Places().OpenShortcut(m_shortcut));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->GetPlaceView()->GetSelectedIndex(), m_room);
    EXPECT_EQ(Places().GetSelectedIndex(), PLACE_RECEIVED_MAIL);
}

TEST_F(PlaceTreeCommands, ThePaneStepsGoToTheSubjectsAndBackToTheMessage)
{
    ASSERT_TRUE(Places().SelectItem(m_room));
    m_frame->SetActivePane(1);
    ASSERT_TRUE(Places().OnCmdMsg(ID_NEXT_PANE, nullptr));
    EXPECT_EQ(m_frame->GetActivePane(), 2);
    // The first step moved to pane 2, so pane 1 is set again. Going back from 1 leads round to 3.
    m_frame->SetActivePane(1);
    ASSERT_TRUE(Places().OnCmdMsg(ID_PREV_PANE_OR_ICON, nullptr));
    EXPECT_EQ(m_frame->GetActivePane(), 3);
}

TEST_F(PlaceTreeCommands, TheTreesMenusOfferTheFolderFavoriteRebuildAndDownloadCommands)
{
    // Gives 1 for enabled, 0 for offered but disabled and -1 for absent, so an expected 0 also
    // proves that the command is in the menu. findChildren searches nested objects too, which
    // covers submenus.
    const auto state = [](QMenu& menu, uint32_t id) -> int {
        for (QAction* a : menu.findChildren<QAction*>())
            if (a->data().toUInt() == id)
                return a->isEnabled() ? 1 : 0;
        return -1;  // not offered
    };
    ASSERT_TRUE(Places().SelectItem(m_room));
    std::unique_ptr<QMenu> menu = BuildCommandMenu(&Places(), CPlaceView::ContextMenuRows(), {&Places(), m_frame});
    EXPECT_EQ(state(*menu, ID_NEW_FOLDER), 0);  // not below a room
    EXPECT_EQ(state(*menu, ID_NEW_MAIL_FOLDER), 0);
    EXPECT_EQ(state(*menu, 32917), 1);
    EXPECT_EQ(state(*menu, 33019), 1);
    ASSERT_TRUE(Places().SelectItem(PLACE_MAIL));
    // Built again after the selection changed, so that the states are those of the mail place and
    // not of the room.
    menu = BuildCommandMenu(&Places(), CPlaceView::ContextMenuRows(), {&Places(), m_frame});
    EXPECT_EQ(state(*menu, ID_NEW_FOLDER), 1);
    EXPECT_EQ(state(*menu, ID_NEW_MAIL_FOLDER), 1);
    menu = BuildCommandMenu(m_frame->GetSubView(), CSubView::ContextMenuRows(), {m_frame->GetSubView(), m_frame});
    EXPECT_EQ(state(*menu, 32984), 0);  // no library shown
    EXPECT_EQ(state(*menu, 32963), 0);
}
