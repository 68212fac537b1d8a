// Deleting to the trash and restoring, dragging entries to places, and the
// display toggles of the context menus, through the browser's commands: each
// step leaves the store passing its checks and the panes showing what is there.

#include "BrowserFixture.h"

#include <QMimeData>

#include "framework/CmdTarget.h"
#include "shell/BrowserCommands.h"
#include "shell/CommandMenu.h"
#include "shell/EntryDrag.h"
#include "store/Reserve.h"
#include "store/TrashOperation.h"

namespace {

// Drives the browser as its menus do and compares two sides after each step: the stored lists,
// read afresh through m_doc, and what the panes show. An answer to a question has to be queued in
// m_scope.Ui() before the command that asks it.
class BrowserTrashFixture : public BrowserFixture {
protected:
    // The command as a menu item gives it: to the pane, else to the window.
    static bool Run(CCmdTarget& pane, CCmdTarget& frame, uint32_t id)
    {
        // The null pointer makes this an execution; State passes a CCmdUI along the same route to
        // ask about the command instead. The frame gets the command only if the pane did not
        // handle it.
        const bool handled = pane.OnCmdMsg(id, nullptr) || frame.OnCmdMsg(id, nullptr);
        // Work that the command leaves to the event loop is done before the caller looks at the
        // result.
        RunEventsFor(10);
        return handled;
    }
    static CCmdUI State(CCmdTarget& pane, CCmdTarget& frame, uint32_t id)
    {
        // If neither target handles the query, the CCmdUI comes back as it was constructed.
        CCmdUI ui(id);
        if (!pane.OnCmdMsg(id, &ui))
            frame.OnCmdMsg(id, &ui);
        return ui;
    }

    // Counts the entries of a place from a fresh load of its list. Item 0 is the list's root and
    // is left out, so a list with only its root gives 0, while -1 means that no list could be
    // loaded.
    int32_t Count(int32_t place)
    {
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        const int32_t n = list != nullptr ? list->GetCount() - 1 : -1;
        m_doc->ReleaseContents(list);
        return n;
    }

    // Checks the whole store first, then the window against it. The ASSERT lines leave only this
    // helper, not the test that called it.
    void ExpectConsistent(CSplitterFrame& frame)
    {
        CItemArray& tree = *m_doc->GetPlaceTree();
        EXPECT_EQ(tree.CheckPlaceTree(), 0);
        for (int32_t p = 0; p < tree.GetCount(); ++p) {
            // A place may have no contents file, and then there is no list to check.
            if (!m_doc->ContentsFileExists(p))
                continue;
            CItemArray* list = m_doc->LoadContentsByIndex(p, false);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->CheckList(), 0) << p;
            m_doc->ReleaseContents(list);
        }
        // The window shows the selected place's list, and nothing that has gone.
        const int32_t selected = frame.GetPlaceView()->GetSelectedIndex();
        ASSERT_GE(selected, 0);
        ASSERT_NE(m_doc->GetItem(selected), nullptr);
        // No list on show is accepted; one that is shown must belong to the selected place itself,
        // so the pointers are compared and not the titles.
        if (CItemArray* shown = frame.GetCurrentPlace()) {
            EXPECT_EQ(shown->GetOwner(), m_doc->GetItem(selected));
        }
    }

    // Gives the first place of this kind that is flagged as in the trash, or -1. Deleting a single
    // entry also puts a place of the source's kind there to hold it, so this finds the holder of
    // trashed entries as well as a trashed place.
    int32_t FindInTrash(int32_t kind)
    {
        CItemArray& tree = *m_doc->GetPlaceTree();
        for (int32_t i = 0; i < tree.GetCount(); ++i)
            if (tree.GetKind(i) == kind && (tree.GetFlags(i) & ITEM_IN_TRASH) != 0)
                return i;
        return -1;
    }
};

TEST_F(BrowserTrashFixture, APlaceGoesToTheTrashAndComesBackThroughThePlaceTree)
{
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    ASSERT_TRUE(places.SelectItem(m_room));
    EXPECT_TRUE(State(places, *frame, ID_DELETE_SELECTED).m_bEnabled);
    EXPECT_FALSE(State(places, *frame, ID_RESTORE_SELECTED).m_bEnabled) << "not in the trash";
    // The uid is kept because the index m_room cannot show whether this place has gone: another
    // item may stand there after a removal.
    const uint32_t room = m_doc->GetItemUid(m_room);

    // The first attempt is declined. Run still returns true, because the command was handled
    // although nothing was deleted.
    m_scope.Ui().QueueReply(IDNO);
    ASSERT_TRUE(Run(places, *frame, ID_DELETE_SELECTED));
    EXPECT_TRUE(m_scope.Ui().WasAsked(1213));
    EXPECT_GE(m_doc->GetPlaceTree()->FindByUniqueID(room), 0) << "declined";

    m_scope.Ui().QueueReply(IDYES);
    ASSERT_TRUE(Run(places, *frame, ID_DELETE_SELECTED));
    // The uid is gone from the whole tree, trash included, so the copy found next has a uid of its
    // own.
    EXPECT_LT(m_doc->GetPlaceTree()->FindByUniqueID(room), 0);
    const int32_t copy = FindInTrash(KIND_CONFERENCE_ROOM);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Count(copy), 3);
    EXPECT_EQ(places.GetSelectedIndex(), m_forum) << "the removed place's parent is selected";
    ExpectConsistent(*frame);

    ASSERT_TRUE(places.SelectItem(copy));
    // The copy holds three entries but only two roots, as the third is a comment under the first
    // message.
    EXPECT_EQ(RootLabels(*frame->GetSubView()).size(), 2u);
    EXPECT_TRUE(State(places, *frame, ID_RESTORE_SELECTED).m_bEnabled);
    ASSERT_TRUE(Run(places, *frame, ID_RESTORE_SELECTED));
    // The restored place is looked up by title and kind, which a copy still in the trash could
    // match too. The parent check and the failed FindInTrash below rule that out.
    const int32_t restored = m_doc->GetPlaceTree()->FindByTitleAndKind(Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM);
    ASSERT_GE(restored, 0);
    EXPECT_EQ(m_doc->GetItemParent(restored), m_forum);
    EXPECT_EQ(Count(restored), 3);
    EXPECT_LT(FindInTrash(KIND_CONFERENCE_ROOM), 0);
    ExpectConsistent(*frame);
    ASSERT_TRUE(places.SelectItem(restored));
    EXPECT_EQ(RootLabels(*frame->GetSubView()).size(), 2u);
}

TEST_F(BrowserTrashFixture, AnEntryGoesToTheTrashWithItsCommentsAndComesBack)
{
    CSplitterFrame* frame = OpenBrowser();
    CSubView& sub = *frame->GetSubView();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    ASSERT_TRUE(sub.SelectMessage(m_first));
    // The room starts with three entries. Taking the first message together with its comment
    // leaves one there and puts two into the trash.
    m_scope.Ui().QueueReply(IDYES);  // with its comments
    ASSERT_TRUE(Run(sub, *frame, ID_DELETE_SELECTED));
    EXPECT_EQ(Count(m_room), 1);
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{Sjis("二番目")}));
    EXPECT_EQ(frame->GetPlaceView()->GetSelectedIndex(), m_room);
    const int32_t copy = FindInTrash(KIND_CONFERENCE_ROOM);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Count(copy), 2);
    ExpectConsistent(*frame);
    EXPECT_FALSE(State(sub, *frame, ID_RESTORE_SELECTED).m_bEnabled) << "the room is not in the trash";

    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(copy));
    CItemArray* trashed = frame->GetCurrentPlace();
    ASSERT_NE(trashed, nullptr);
    // m_first is an index into the room's own list, so the entry is found in the trashed list by
    // its number.
    ASSERT_TRUE(sub.SelectMessage(trashed->FindByNumber(1)));
    EXPECT_TRUE(State(sub, *frame, ID_RESTORE_SELECTED).m_bEnabled);
    m_scope.Ui().QueueReply(IDYES);  // its comments too
    ASSERT_TRUE(Run(sub, *frame, ID_RESTORE_SELECTED));
    EXPECT_EQ(Count(m_room), 3);
    // The emptied holder stays in the trash with a loadable list, hence 0 and not -1. Restoring a
    // whole place, by contrast, takes it out of the trash.
    EXPECT_EQ(Count(copy), 0);
    ExpectConsistent(*frame);
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    EXPECT_EQ(RootLabels(sub).size(), 2u);
}

TEST_F(BrowserTrashFixture, MailIsDraggedIntoAMailFolderAndAnythingIntoTheTrash)
{
    CItemArray& tree = *m_doc->GetPlaceTree();
    // The folder and the mail are stored before the window opens, so the panes are filled with
    // them from the start.
    const int32_t folder = tree.InsertItem(0, 0, 0, "~M000002", Sjis("保存").c_str(), KIND_MAIL_FOLDER, 0);
    CItemArray* mail = m_doc->LoadContents2(m_doc->GetItem(m_mail));
    const int32_t received = AddEntry(*mail, 0, 0, "お知らせ", "メールの本文\r\n", KIND_RECEIVED_MAIL);
    // The mark is set while the list is still held; after ReleaseContents the pointer is not to be
    // used.
    mail->m_bModified = 1;
    m_doc->ReleaseContents(mail);

    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    CSubView& sub = *frame->GetSubView();
    ASSERT_TRUE(places.SelectItem(m_mail));
    ASSERT_TRUE(sub.SelectMessage(received));
    const std::optional<EntryDragData> drag = sub.MakeDragData();
    ASSERT_TRUE(drag);
    // MakeEntryMime hands over a new object that the caller has to delete. AcceptsEntry only asks
    // whether a drop would be taken, while DropEntry carries out the move.
    std::unique_ptr<QMimeData> mime(MakeEntryMime(*drag));
    EXPECT_FALSE(places.AcceptsEntry(*mime, m_room)) << "mail goes only into mail folders";
    ASSERT_TRUE(places.DropEntry(*mime, folder));
    EXPECT_EQ(Count(m_mail), 0);
    ASSERT_EQ(Count(folder), 1);
    CItemArray* moved = m_doc->LoadContentsByIndex(folder, false);
    EXPECT_EQ(moved->ReadBody(1), Sjis("メールの本文\r\n"));
    m_doc->ReleaseContents(moved);
    EXPECT_EQ(places.GetSelectedIndex(), m_mail) << "the source place is shown again";
    EXPECT_TRUE(RootLabels(sub).empty());
    ExpectConsistent(*frame);

    // A comment does not leave its thread; a message may go to the trash only.
    ASSERT_TRUE(places.SelectItem(m_room));
    ASSERT_TRUE(sub.SelectMessage(m_comment));
    // An empty optional is the refusal: a comment gives no drag data at all, so there is nothing
    // to offer to a place.
    EXPECT_FALSE(sub.MakeDragData());
    ASSERT_TRUE(sub.SelectMessage(m_second));
    mime.reset(MakeEntryMime(*sub.MakeDragData()));
    EXPECT_FALSE(places.AcceptsEntry(*mime, folder));
    ASSERT_TRUE(places.DropEntry(*mime, m_trash));
    // Only the second message leaves; the first and its comment stay, and the trash gets a holder
    // of the room's kind with one entry.
    EXPECT_EQ(Count(m_room), 2);
    EXPECT_EQ(Count(FindInTrash(KIND_CONFERENCE_ROOM)), 1);
    ExpectConsistent(*frame);
}

TEST_F(BrowserTrashFixture, DisplayTogglesChangeThePaneAndTheSavedOptions)
{
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    CSubView& sub = *frame->GetSubView();
    ASSERT_TRUE(places.SelectItem(m_room));
    ASSERT_TRUE(sub.SelectMessage(m_second));

    EXPECT_EQ(State(sub, *frame, 32897).m_nCheck, 0);
    ASSERT_TRUE(Run(sub, *frame, 32897));  // 番号
    EXPECT_EQ(State(sub, *frame, 32897).m_nCheck, 1);
    // Numbers belong to entries, not rows: the comment is number 2, so the roots show 1 and 3.
    // Reversing the order below moves the labels but leaves the numbers as they are.
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{Sjis("#1 最初の発言"), Sjis("#3 二番目")}));
    EXPECT_EQ(sub.GetSelectedIndex(), m_second) << "the rebuild keeps the selection";
    EXPECT_TRUE(GetBrowserDefaults().m_subject.m_bShowNumber);
    ASSERT_TRUE(Run(sub, *frame, 32895));  // 逆順
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{Sjis("#3 二番目"), Sjis("#1 最初の発言")}));
    ASSERT_TRUE(Run(sub, *frame, 32892));  // 名称順
    EXPECT_TRUE(State(sub, *frame, 32892).m_bRadio);
    EXPECT_EQ(State(sub, *frame, 32892).m_nCheck, 1);
    EXPECT_EQ(State(sub, *frame, 32890).m_nCheck, 0);
    EXPECT_EQ(sub.GetOptions().m_nSortKey, 2);

    ASSERT_TRUE(Run(places, *frame, 32900));  // 番号 of the place tree
    EXPECT_EQ(places.MakeLabel(m_room), Sjis("#1 会議室１"));
    EXPECT_TRUE(GetBrowserDefaults().m_place.m_bShowNumber);
    ASSERT_TRUE(Run(places, *frame, 36891));  // 隠し属性: the window's own
    EXPECT_TRUE(places.GetOptions().m_bShowHidden);
    EXPECT_FALSE(GetBrowserDefaults().m_place.m_bShowHidden);
    EXPECT_EQ(places.GetSelectedIndex(), m_room);

    // The menus offer what is built; the rest is there, disabled.
    auto enabled = [](QMenu& menu, uint32_t id) {
        // The search goes down into submenus and compares the command id kept in each action's
        // data.
        for (QAction* a : menu.findChildren<QAction*>())
            if (a->data().toUInt() == id)
                return a->isEnabled();
        // An id that is not in the menu is reported here, so that the false returned for it cannot
        // pass for a disabled item.
        ADD_FAILURE() << id;
        return false;
    };
    ASSERT_TRUE(sub.SelectMessage(m_second));
    // The targets stand in the order that Run uses, pane before frame. The menu is a child of the
    // pane yet held by a unique_ptr, which works because a QObject leaves its parent when it is
    // deleted.
    std::unique_ptr<QMenu> menu = BuildCommandMenu(&sub, CSubView::ContextMenuRows(), {&sub, frame});
    EXPECT_TRUE(enabled(*menu, ID_DELETE_SELECTED));
    EXPECT_TRUE(enabled(*menu, 32897));
    EXPECT_FALSE(enabled(*menu, ID_RESTORE_SELECTED));
    EXPECT_FALSE(enabled(*menu, 32829)) << "properties are not built";
    EXPECT_TRUE(enabled(*menu, 32872)) << "a post in a room";
    EXPECT_TRUE(enabled(*menu, 32939)) << "a message's sender goes to the address book";
    menu = BuildCommandMenu(&places, CPlaceView::ContextMenuRows(), {&places, frame});
    EXPECT_TRUE(enabled(*menu, ID_DELETE_SELECTED));
    EXPECT_TRUE(enabled(*menu, 32906));
    EXPECT_FALSE(enabled(*menu, 32829));
}

TEST_F(BrowserTrashFixture, APlacesReservationMarkStepsThroughTheDefinitionsOfItsKind)
{
    CReserveArray& defs = *m_doc->GetReserveArray(KIND_CONFERENCE_ROOM);
    // The definitions are stepped through in the order they are added: none, read, titles, none
    // again. A place stores the id that AddNew returned, and 0 stands for none.
    const uint32_t read = defs.AddNew(Sjis("読む"), 3, 0, 0);
    const uint32_t titles = defs.AddNew(Sjis("題名"), 5, 0, 0);
    CItemArray& tree = *m_doc->GetPlaceTree();
    const int32_t closed = tree.InsertItem(m_forum, 25, 0, "FABC", Sjis("閉鎖").c_str(), KIND_CONFERENCE_ROOM, 0);
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    ASSERT_TRUE(places.SelectItem(m_room));

    EXPECT_EQ(places.GetReservationMark(m_room), 1) << "an empty box";
    EXPECT_EQ(places.GetReservationMark(closed), -1) << "a closed conference has none";
    EXPECT_EQ(places.GetReservationMark(m_mail), -1);
    ASSERT_TRUE(Run(places, *frame, ID_CYCLE_RESERVATION));
    EXPECT_EQ(m_doc->GetItem(m_room)->m_nReserve, static_cast<int32_t>(read));
    // The mark is the definition's value plus 2, here 3 + 2 = 5; 1 is the empty box and -1 means
    // no box.
    EXPECT_EQ(places.GetReservationMark(m_room), 3 + 2);
    // A click on the box steps it, as the tree's model takes it.
    const QModelIndex node = places.currentIndex();
    EXPECT_EQ(node.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The value passed in does not decide the result: Unchecked is given, yet the place moves on
    // from read to titles and is not cleared.
    ASSERT_TRUE(places.model()->setData(node, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m_doc->GetItem(m_room)->m_nReserve, static_cast<int32_t>(titles));
    ASSERT_TRUE(Run(places, *frame, ID_CYCLE_RESERVATION));
    EXPECT_EQ(m_doc->GetItem(m_room)->m_nReserve, 0) << "none after the last";
    // The same index is read again, so stepping a mark must not rebuild the tree's model, which
    // would invalidate it.
    EXPECT_EQ(node.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

}  // namespace
