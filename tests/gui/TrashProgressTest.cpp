// The trash's progress dialog over a browser window: it says what it does,
// runs the job on its worker while the panes stay whole, closes itself with
// the job's result, and its Cancel stops what may stop and only remembers
// what may not. The empty-trash command asks first.

#include "BrowserFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "framework/MessageQueue.h"
#include "framework/View.h"
#include "framework/qt/QtMessagePump.h"
#include "shell/BrowserCommands.h"
#include "shell/TrashProgressDlg.h"
#include "store/TrashOperation.h"

namespace {

// Drives trash operations on a test document with a real progress dialog on screen. The tests load
// a place's list, run an operation through the dialog or the document, release the list, and judge
// the outcome by what is left in the place and its trash copy. A listening view can press Cancel
// in the middle of a job. SetUp hands pointers to this fixture's members to the application, the
// trash dialogs and the document, so TearDown must take each one back.
class TrashProgressFixture : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // The empty-trash command asks even with this off: its test counts exactly two questions.
        m_doc->m_bConfirmTrash = false;
        GetApp().SetMainWnd(&m_main);
        SetTrashDialogs(&m_dialogs);
        m_doc->AddView(&m_canceller);
    }
    void TearDown() override
    {
        m_doc->RemoveView(&m_canceller);
        SetTrashDialogs(nullptr);
        GetApp().SetMainWnd(nullptr);
        // A Cancel can outlive its operation, so one left behind would stop the first operation of
        // the next test.
        ClearTrashCancelRequest();
        GetTrashCancelEvent().ResetEvent();
        BrowserFixture::TearDown();
    }

    // Entry 0 is left out of the count, so a room of three messages has a list of 4 and gives 3. A
    // list that cannot be loaded gives -1, which differs from an empty room's 0.
    int32_t Count(int32_t place)
    {
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        const int32_t n = list != nullptr ? list->GetCount() - 1 : -1;
        m_doc->ReleaseContents(list);
        return n;
    }
    int32_t TrashCopy(int32_t place)
    {
        CItemArray& tree = *m_doc->GetPlaceTree();
        return tree.FindTrashCopy(*tree.GetItem(place));
    }

    // Presses the open dialog's Cancel when the job makes the trash copy of a
    // place: on the UI thread, before the first entry moves.
    class Canceller : public CView {
    public:
        // Runs as the document updates its views. It stays armed until a place is inserted while
        // the progress dialog is the active modal window.
        void OnUpdate(CView*, LPARAM hint, CHintObject*) override
        {
            if (!m_bArmed || hint != HINT_PLACE_INSERTED)
                return;
            auto* dialog = qobject_cast<CTrashProgressDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // Disarmed before the click, so that an update arriving during the click cannot press
            // a second time.
            m_bArmed = false;
            static_cast<QAbstractButton*>(dialog->GetDlgItem(IDCANCEL))->click();
            m_bPressed = true;
        }
        bool m_bArmed = false, m_bPressed = false;
    };

    CQtMessagePump m_pump{m_scope.Queue()};
    CHandlerWnd m_main{m_scope.Queue(), nullptr};
    CTrashDialogsOnScreen m_dialogs{m_scope.Queue()};
    Canceller m_canceller;
};

TEST_F(TrashProgressFixture, TheDialogSaysWhatItDoesAndEndsWithTheJobsResult)
{
    // The rows depend on their order: the first empties the room into the trash, the second brings
    // the three messages back, and the third deletes them from the trash.
    struct Case {
        const char* name;
        int32_t ops;
        const char* status;
        int animation;
        int32_t roomAfter;  // entries left in the room; -1 when its list went
    } cases[] = {
        {"Trash", APPLY_TRASH, "ごみ箱に移動しています...", CTrashProgressDlg::ANIMATION_TRASH, 0},
        {"Restore", APPLY_RESTORE, "元に戻しています...", CTrashProgressDlg::ANIMATION_RESTORE, 3},
        {"DeleteInTheTrash", APPLY_DELETE, "削除しています...", CTrashProgressDlg::ANIMATION_DELETE_IN_TRASH, -1},
    };
    CSplitterFrame* frame = OpenBrowser();
    int32_t place = m_room;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        ASSERT_NE(list, nullptr);
        // The request keeps the list pointer for the job, so the list is released only after Run
        // has returned.
        TrashProgressRequest request{EntryOperation{SELECT_ONE, true, c.ops, 0, -1}, list, true, false};
        CTrashProgressDlg dialog(*m_doc, request, m_scope.Queue(), frame);
        EXPECT_TRUE(dialog.Run());
        m_doc->ReleaseContents(list);
        EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(477))->text(), Screen(c.status));
        EXPECT_EQ(dialog.GetAnimationId(), c.animation);
        EXPECT_EQ(static_cast<QProgressBar*>(dialog.GetDlgItem(475))->value(), 100);
        EXPECT_EQ(Count(m_room), c.roomAfter);
        // The next case works on the list the entries went to.
        place = c.ops == APPLY_TRASH ? TrashCopy(m_room) : m_room;
        if (c.ops == APPLY_RESTORE) {
            // Back in the room; one more trip, to have something to delete in the trash.
            list = m_doc->LoadContentsByIndex(m_room, false);
            ASSERT_TRUE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, true, APPLY_TRASH, 0, -1}, true, true));
            place = TrashCopy(m_room);
        }
    }
    // Accepts both an empty list (0) and no list at all (-1).
    EXPECT_LE(Count(TrashCopy(m_room)), 0) << "nothing left in the trash copy";
}

TEST_F(TrashProgressFixture, CancelStopsTheMoveAfterTheEntryAtHand)
{
    CSplitterFrame* frame = OpenBrowser();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    m_canceller.m_bArmed = true;
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    // Starts at 1, as entry 0 is not one of the messages.
    for (int32_t i = 1; i < list->GetCount(); ++i)
        list->GetItem(i)->m_dwFlags |= ITEM_MARKED;
    // False although one entry moved: the press comes before the first move, that entry is still
    // finished, and the other two stay.
    EXPECT_FALSE(m_doc->DeleteItems(list, -1, SELECT_MARKED, APPLY_TRASH, -1, false, false));
    m_doc->ReleaseContents(list);
    EXPECT_TRUE(m_canceller.m_bPressed);
    EXPECT_EQ(Count(TrashCopy(m_room)), 1) << "entries go from the last: the second message went";
    EXPECT_EQ(Count(m_room), 2);
    // The stopped job used up the request, so nothing is carried over to the next operation.
    EXPECT_FALSE(TakeTrashCancelRequest());
    EXPECT_EQ(m_doc->GetPlaceTree()->CheckPlaceTree(), 0);
}

TEST_F(TrashProgressFixture, ACancelInAForumIsOnlyRememberedForTheNextOperation)
{
    OpenBrowser();
    m_canceller.m_bArmed = true;
    // The unique ID is taken before the move, because the index need not mean the same place
    // afterwards.
    const uint32_t forum = m_doc->GetPlaceTree()->GetUniqueID(m_forum);
    ASSERT_TRUE(m_doc->DeletePlaceTree(m_forum, APPLY_TRASH)) << "a forum goes whole";
    EXPECT_TRUE(m_canceller.m_bPressed);
    EXPECT_LT(m_doc->GetPlaceTree()->FindByUniqueID(forum), 0);

    CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_mail));
    AddEntry(*list, 0, 1, "メール", "本文\r\n", KIND_RECEIVED_MAIL);
    EXPECT_FALSE(m_doc->DeleteItems(list, 1, SELECT_ONE, APPLY_TRASH, -1, false, false))
        << "the Cancel pressed in the forum stops the next one before it starts";
    // The same call now succeeds: the refused one consumed the remembered Cancel and left the
    // entry where it was.
    EXPECT_TRUE(m_doc->DeleteItems(list, 1, SELECT_ONE, APPLY_TRASH, -1, false, false));
    m_doc->ReleaseContents(list);
}

TEST_F(TrashProgressFixture, EmptyingTheTrashAsksAndLeavesNothing)
{
    CSplitterFrame* frame = OpenBrowser();
    // The trash gets a whole folder and a single message, so emptying has to deal with both kinds.
    ASSERT_TRUE(m_doc->DeletePlaceTree(m_folder, APPLY_TRASH));
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_TRUE(m_doc->DeleteItems(list, m_second, SELECT_ONE, APPLY_TRASH, -1, false, false));
    m_doc->ReleaseContents(list);
    ASSERT_TRUE(m_doc->CanEmptyTrash());

    CPlaceView& places = *frame->GetPlaceView();
    // The reply is queued before the command, since the question is answered while the command
    // runs.
    m_scope.Ui().QueueReply(IDNO);
    // True means the command was handled, not that the trash was emptied: it is true after a No as
    // well.
    ASSERT_TRUE(places.OnCmdMsg(ID_EMPTY_TRASH, nullptr));
    EXPECT_FALSE(m_doc->IsTrashEmpty());
    m_scope.Ui().QueueReply(IDYES);
    ASSERT_TRUE(places.OnCmdMsg(ID_EMPTY_TRASH, nullptr));
    EXPECT_TRUE(m_doc->IsTrashEmpty());
    EXPECT_FALSE(m_doc->CanEmptyTrash());
    CCmdUI state(ID_EMPTY_TRASH);
    // With a CCmdUI the call only asks for the command's state, so no third question appears
    // below.
    ASSERT_TRUE(places.OnCmdMsg(ID_EMPTY_TRASH, &state));
    EXPECT_FALSE(state.m_bEnabled);
    const std::vector<CTestUiServices::Asked> asked = m_scope.Ui().GetAsked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(Cp932ToUtf8(asked[0].request.text), "ごみ箱の中身をすべて削除してもよろしいですか?");
    // One of the room's three messages was trashed; emptying must not touch the other two.
    EXPECT_EQ(Count(m_room), 2);
    EXPECT_EQ(m_doc->GetPlaceTree()->CheckPlaceTree(), 0);
}

}  // namespace
