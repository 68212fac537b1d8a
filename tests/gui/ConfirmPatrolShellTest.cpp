// Before a patrol from the main window the reserved work is checked: a failed
// check stops the patrol and shows the entry in the browser. "予約確認してから
// 自動巡回" then shows the reservation confirmation, whose pages list the
// reserved places and messages, switch them off, jump to one, and start the
// patrol.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/qt/MyChildFrame.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "settings/ConfirmPatrolWizard.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "testhost/TelnetHost.h"

namespace {

// Runs the main window's patrol commands against a scripted telnet host inside the test and
// watches what reaches the member. Each test puts its reservations straight into the document,
// queues the replies to message boxes in ui and the handlers for the sheet in SheetAnswers, and
// then executes the command. Both queues have to be filled first, because the questions and the
// sheet are answered while ExecuteCommand runs. The outcome is read from the document, its event
// log, its patrol thread and the browser frame. A test that gets a patrol going ends it with
// AbortAndWait before it closes the window.
constexpr uint32_t IDS_PATROL_STARTED = 16854;
constexpr uint32_t IDS_TITLE_UNCHANGED = 18307;

class ConfirmPatrolShell : public testing::Test, public ShellFixture {
protected:
    // The connection settings sit behind a global accessor and outlive the fixture, so an access
    // point left in the list could still be there for the next test in the process.
    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    // Member, access point and realLink come before MakeApp and InitInstance, so that the program
    // finds them when it starts. The checks in here are EXPECT because gtest's ASSERT macros need
    // a function returning void; the document may therefore come back null, and each caller
    // asserts on it.
    CKavDoc* Start(CTelnetHost& host)
    {
        CreateMember("KAV00001", "pass1234");
        WriteTelnetAccessPoint(host.Port());
        realLink = true;
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        CKavDoc* doc = app.GetDocument();
        if (doc) {
            // The session belongs to the document, so its times can be set only once InitInstance
            // has opened the member.
            doc->GetHostSession().m_dwIdleTime = 150;
            doc->GetHostSession().m_dwTimeout = 8000;
        }
        return doc;
    }
    // A reserved mail in the sent-mail place with the new mail's own title.
    static int32_t AddUntitledMail(CKavDoc& doc)
    {
        CItemArray* list = doc.LoadContents2(doc.GetItem(PLACE_SENT_MAIL));
        // Stored texts are code page 932, hence the conversion. It is this title that makes the
        // check before the patrol ask IDS_TITLE_UNCHANGED; with another title the tests below
        // would lose their question.
        const int32_t index =
            list->InsertItem(0, 7, 0, "", Utf8ToCp932("新しいﾒｰﾙ").c_str(), KIND_MAIL_TO_SEND, 3);
        list->GetItem(index)->m_nReserve = 5;
        list->GetItem(index)->m_strText = "KAV00002";
        // The item's fields are written directly, so the list has to be marked as changed by hand,
        // and before it is released.
        list->m_bModified = 1;
        // The reservation sits on the message inside the list. The place carries a flag of its own
        // for that, which is set here to keep the two in step.
        doc.GetItem(PLACE_SENT_MAIL)->m_dwFlags |= PLACE_HAS_RESERVED;
        doc.ReleaseContents(list);
        return index;
    }
    // Gives the document's first browser frame, or null when none is open. The cast relies on the
    // frame kind compared just before it.
    static CSplitterFrame* Browser(CKavDoc& doc)
    {
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
            if (frame->GetFrameKind() == FRAME_KIND_BROWSER)
                return static_cast<CSplitterFrame*>(frame);
        return nullptr;
    }
    // Searches the whole log and not just the latest run, so a hit proves something about a
    // command only if the event was known to be absent before it.
    bool HasEvent(CKavDoc& doc, uint32_t id) const
    {
        for (const auto& e : doc.GetEventLog().GetEntries())
            if (e.m_nId == id)
                return true;
        return false;
    }
    // The patrol runs on its own thread and ends some time after the abort command returns. Events
    // are processed until the thread is gone and the line is down, so that the main window is not
    // closed over a running patrol.
    void AbortAndWait(CKavDoc& doc)
    {
        App().GetMainFrame()->ExecuteCommand(ID_COMM_ABORT);
        EXPECT_TRUE(RunEventsUntil([&] { return !doc.HasPatrolThread() && !doc.IsOnline(); }, 20000));
    }
};

// The same mail is met twice: No to the title question ends the attempt before anything is sent,
// Yes lets the patrol start.
TEST_F(ConfirmPatrolShell, APatrolFromTheMenuRunsTheChecksFirstAndStopsWhenTheMemberSaysNo)
{
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    CKavDoc* doc = Start(host);
    ASSERT_NE(doc, nullptr);
    const int32_t mail = AddUntitledMail(*doc);
    CMainFrame& frame = *App().GetMainFrame();

    ui->QueueReply(IDNO);
    // ExecuteCommand returns true here although no patrol follows, so its result does not tell
    // whether one started. The thread and the event log do.
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_AUTOPATROL));
    // Leaves time for a patrol started by mistake to show itself before the checks that nothing
    // happened.
    RunEventsFor(200);
    EXPECT_EQ(ui->AskedIds(), std::vector<uint32_t>{IDS_TITLE_UNCHANGED});
    EXPECT_FALSE(doc->HasPatrolThread());
    EXPECT_FALSE(HasEvent(*doc, IDS_PATROL_STARTED));
    EXPECT_TRUE(host.Transcript().Lines().empty()) << "nothing reached the host";
    // The browser shows the mail that stopped the patrol.
    CSplitterFrame* browser = Browser(*doc);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), PLACE_SENT_MAIL);
    // AddUntitledMail returned the item's index in the sent-mail list, which is the index the sub
    // view selects by.
    EXPECT_EQ(browser->GetSubView()->GetSelectedIndex(), mail);

    // Empties the record of questions, so that the list compared after the second command holds
    // that run's question alone.
    ui->Clear();
    ui->QueueReply(IDYES);
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_AUTOPATROL));
    EXPECT_EQ(ui->AskedIds(), std::vector<uint32_t>{IDS_TITLE_UNCHANGED});
    EXPECT_TRUE(HasEvent(*doc, IDS_PATROL_STARTED));
    EXPECT_TRUE(doc->HasPatrolThread());
    AbortAndWait(*doc);
    EXPECT_TRUE(CloseMainWindow());
}

// Two runs of the wizard over one reserved mail. The first switches the mail off and leaves by the
// jump, which starts no patrol; the second goes through to Finish.
TEST_F(ConfirmPatrolShell, TheConfirmationListsSwitchesJumpsAndStartsThePatrol)
{
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    CKavDoc* doc = Start(host);
    ASSERT_NE(doc, nullptr);
    const int32_t mail = AddUntitledMail(*doc);
    CMainFrame& frame = *App().GetMainFrame();
    SheetAnswers answers;

    // Places and messages listed; a message switched off; a jump to it.
    answers.Queue([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8("予約の確認"));
        ASSERT_EQ(sheet.GetPageCount(), 3);
        auto* places = PageOf<CConfirmPlacePage>(sheet);
        ASSERT_NE(places, nullptr);
        QTreeWidget* rows = places->List();
        // The rows carry the place's index in the tree as user data. The list may be empty at this
        // point, and the check of the all-on button covers both cases.
        std::vector<int> listed;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            listed.push_back(rows->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        for (int index : listed) {
            const CItem* place = doc->GetItem(index);
            EXPECT_TRUE(place->m_nReserve > 0) << index;
        }
        EXPECT_EQ(places->AllOnButton()->isEnabled(), !listed.empty());
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_NEXT);
        sheet.PressNext();
        auto* messages = PageOf<CConfirmSubPage>(sheet);
        ASSERT_EQ(messages->List()->topLevelItemCount(), 1);
        QTreeWidgetItem* row = messages->List()->topLevelItem(0);
        EXPECT_EQ(row->text(2), QString::fromUtf8("このﾒｯｾｰｼﾞをﾒｰﾙで送る"));
        // Switching writes to the item at once: ITEM_SKIP_ONCE is found on the mail after the
        // sheet has closed without Finish. Cancel could not take that back, which is why its
        // button is relabelled.
        messages->SwitchRow(row, CConfirmListPage::Switch::Off);
        EXPECT_TRUE(sheet.IsCancelRelabelled());
        // The jump goes to the current row, so one has to be current before the button is clicked.
        // The click also ends the sheet.
        messages->List()->setCurrentItem(row);
        messages->JumpButton()->click();
    });
    ui->QueueReply(IDYES);  // the unchanged title
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_CONFIRM_PATROL));
    RunEventsFor(200);
    EXPECT_EQ(answers.SheetsRun(), 1);
    CItemArray* list = doc->LoadContentsByIndex(PLACE_SENT_MAIL, false);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetItem(mail)->m_dwFlags & ITEM_SKIP_ONCE);
    doc->ReleaseContents(list);
    CSplitterFrame* browser = Browser(*doc);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetSubView()->GetSelectedIndex(), mail);
    EXPECT_FALSE(doc->HasPatrolThread());

    // The options page, then Finish: the options are the document's and the
    // patrol starts.
    ui->Clear();
    // The mail is still reserved, so a reply stands ready for the title question; whether it is
    // asked in this run is not checked.
    ui->QueueReply(IDYES);
    answers.Queue([&](CMyPropertySheet& sheet) {
        sheet.PressNext();
        sheet.PressNext();
        auto* misc = PageOf<CConfirmMiscPage>(sheet);
        ASSERT_NE(misc, nullptr);
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_FALSE(misc->ChangeHandleBox()->isChecked());
        // Key events are sent in place of setText, which does not emit Qt's textEdited signal.
        // Typing a handle has to tick the box by itself, and selecting all first makes the new
        // name replace the old one.
        misc->HandleEdit()->setFocus();
        misc->HandleEdit()->selectAll();
        QTest::keyClicks(misc->HandleEdit(), "Hanako");
        EXPECT_TRUE(misc->ChangeHandleBox()->isChecked());
        sheet.PressFinish();
    });
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_CONFIRM_PATROL));
    EXPECT_EQ(answers.SheetsRun(), 2);
    // Item 0 is the root of the tree; the handle and the flag asking for its change are both kept
    // there.
    EXPECT_STREQ(doc->GetItem(0)->m_szName, "Hanako");
    EXPECT_TRUE(doc->GetItem(0)->m_dwFlags & ROOT_CHANGE_HANDLE);
    EXPECT_TRUE(HasEvent(*doc, IDS_PATROL_STARTED));
    EXPECT_TRUE(doc->HasPatrolThread());
    AbortAndWait(*doc);
    EXPECT_TRUE(CloseMainWindow());
}


// The place page lists the places whose reservation the priority filter
// takes; rooms above 20 and closed places never; switching a place off keeps
// its reservation and marks it; Cancel keeps the document's filter.
TEST_F(ConfirmPatrolShell, ThePlacePageFollowsThePriorityFilter)
{
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    CKavDoc* doc = Start(host);
    ASSERT_NE(doc, nullptr);
    CItemArray& tree = *doc->GetPlaceTree();
    for (int32_t i = 0; i < tree.GetCount(); ++i)
        tree.GetItem(i)->m_nReserve = 0;  // only the places below
    // The third argument is the priority counted from 0: 0 is A and 2 is C. Each kind of place has
    // its own reserve array, so the id given to a place must come from the array of its kind.
    const uint32_t readA = doc->GetReserveArray(KIND_CONFERENCE_ROOM)->AddNew("A read", 0, 0, 0);
    const uint32_t readC = doc->GetReserveArray(KIND_LIBRARY)->AddNew("C list", 0, 2, 0);
    // Adds a place under the forums and returns its tree index. The room's index is used after
    // three more inserts, so a place added to this test must not land ahead of it.
    const auto place = [&](int32_t kind, int32_t number, uint32_t reserve, uint32_t flags) {
        const int32_t index = tree.InsertItem(PLACE_FORUMS, number, 0, "F1", "place", kind, 0);
        // m_nReserve holds the id of an entry in the reserve array, not a yes or no; 0 means not
        // reserved.
        tree.GetItem(index)->m_nReserve = static_cast<int32_t>(reserve);
        tree.GetItem(index)->m_dwFlags |= flags;
        return index;
    };
    const int32_t room = place(KIND_CONFERENCE_ROOM, 1, readA, 0);
    place(KIND_CONFERENCE_ROOM, 21, readA, 0);  // a room of the host's own
    place(KIND_CONFERENCE_ROOM, 2, readA, ITEM_ALT_ICON);  // closed
    const int32_t library = place(KIND_LIBRARY, 3, readC, 0);
    doc->m_nPriorityFilter = 4;
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& sheet) {
        auto* places = PageOf<CConfirmPlacePage>(sheet);
        // Rows are sorted by tree index because their order on the page depends on its sort
        // column.
        const auto listed = [&] {
            std::vector<int> rows;
            for (int i = 0; i < places->List()->topLevelItemCount(); ++i)
                rows.push_back(places->List()->topLevelItem(i)->data(0, Qt::UserRole).toInt());
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        EXPECT_EQ(listed(), (std::vector<int>{room, library}));
        // The handler is called by hand, since setCurrentIndex does not emit the combo box's
        // activated signal. With filter 0 only priority 0 passes, so the room stays and the
        // library with its 2 drops out; filter 4 takes both.
        places->PriorityCombo()->setCurrentIndex(0);  // "A"
        places->OnPriorityChanged();
        EXPECT_EQ(listed(), std::vector<int>{room});
        places->PriorityCombo()->setCurrentIndex(4);  // "A-E" again
        places->OnPriorityChanged();
        EXPECT_EQ(listed(), (std::vector<int>{room, library}));
        places->SwitchAll(false);
        EXPECT_TRUE(sheet.IsCancelRelabelled());
        // Moves the filter away from 4 once more, so that Cancel has a change to discard.
        places->PriorityCombo()->setCurrentIndex(1);
        places->OnPriorityChanged();
        sheet.PressCancel();
    });
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_COMM_CONFIRM_PATROL));
    EXPECT_EQ(answers.SheetsRun(), 1);
    EXPECT_EQ(doc->m_nPriorityFilter, 4);
    // Cancel gives up the filter but not the switches, which were already written to the places.
    EXPECT_TRUE(tree.GetItem(room)->m_dwFlags & ITEM_SKIP_ONCE);
    EXPECT_TRUE(tree.GetItem(library)->m_dwFlags & ITEM_SKIP_ONCE);
    EXPECT_EQ(tree.GetItem(library)->m_nReserve, static_cast<int32_t>(readC));
    EXPECT_FALSE(doc->HasPatrolThread());
    EXPECT_TRUE(CloseMainWindow());
}

// Nothing reserved: empty lists with their all-buttons off, and the wizard
// still goes to Finish. The sort column chosen in one run is the next run's,
// also after Cancel.
TEST_F(ConfirmPatrolShell, NothingReservedStillFinishesAndTheSortColumnIsKept)
{
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    CKavDoc* doc = Start(host);
    ASSERT_NE(doc, nullptr);
    CItemArray& tree = *doc->GetPlaceTree();
    for (int32_t i = 0; i < tree.GetCount(); ++i)
        tree.GetItem(i)->m_nReserve = 0;
    SheetAnswers answers;
    // Both handlers are queued up front and used in order, one for each sheet opened.
    answers.Queue([&](CMyPropertySheet& sheet) {
        auto* places = PageOf<CConfirmPlacePage>(sheet);
        EXPECT_EQ(places->List()->topLevelItemCount(), 0);
        EXPECT_FALSE(places->AllOnButton()->isEnabled());
        EXPECT_FALSE(places->AllOffButton()->isEnabled());
        EXPECT_FALSE(places->JumpButton()->isEnabled());
        // The two pages get different columns, 2 here and 1 on the messages page, so a column kept
        // for the wrong page would show in the second run.
        places->SortBy(2);
        sheet.PressNext();
        auto* messages = PageOf<CConfirmSubPage>(sheet);
        EXPECT_EQ(messages->List()->topLevelItemCount(), 0);
        EXPECT_FALSE(messages->AllOffButton()->isEnabled());
        messages->SortBy(1);
        sheet.PressCancel();
    });
    answers.Queue([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(PageOf<CConfirmPlacePage>(sheet)->m_nSortColumn, 2);
        EXPECT_EQ(PageOf<CConfirmSubPage>(sheet)->m_nSortColumn, 1);
        sheet.PressNext();
        sheet.PressNext();
        sheet.PressFinish();
    });
    CMainFrame& frame = *App().GetMainFrame();
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_CONFIRM_PATROL));
    // The first command took the handler that cancels, so a patrol thread seen after the next
    // command can only come from Finish.
    EXPECT_FALSE(doc->HasPatrolThread());
    ASSERT_TRUE(frame.ExecuteCommand(ID_COMM_CONFIRM_PATROL));
    EXPECT_EQ(answers.SheetsRun(), 2);
    EXPECT_TRUE(HasEvent(*doc, IDS_PATROL_STARTED));
    EXPECT_TRUE(doc->HasPatrolThread());
    AbortAndWait(*doc);
    EXPECT_TRUE(CloseMainWindow());
}

}  // namespace
