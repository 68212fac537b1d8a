// The main window's toolbars: the button table and the predefined set, the
// stored set across runs (and what a damaged one gives), the toolbar list and
// customise dialogs, and the patrol status bar.

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <set>

#include "GuiTestSupport.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/ItemArray.h"
#include "patrol/PatrolNotices.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/qt/QtMessagePump.h"
#include "platform/Profile.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PatrolBar.h"
#include "shell/ToolBarButtons.h"
#include "shell/ToolBarCustomizeDlg.h"
#include "shell/ToolBarListDlg.h"
#include "store/KavDoc.h"

namespace {

// A link whose abort command is always there, so the bar's button can be seen
// to reach the document.
class AbortLink : public FakeLink {
public:
    // Returning true only for the abort id leaves the other commands unhandled by the link. The
    // comparison adds 1 or 0, so only an abort raises the count.
    bool OnDocCommand(CKavDoc&, uint32_t id) override
    {
        aborts += id == ID_COMM_ABORT;
        return id == ID_COMM_ABORT;
    }
    // Enables the abort command and disables any other id it is asked about, so a button's state
    // matches what OnDocCommand accepts.
    void OnUpdateDocCommand(CKavDoc&, CCmdUI& cmdUI) override { cmdUI.Enable(cmdUI.m_nID == ID_COMM_ABORT); }
    int aborts = 0;
};

// Tests must call NewFrame before Titles or Shown, because m_frame stays null until then and both
// dereference it.
class ToolBars : public testing::Test {
protected:
    // The profile is a singleton, so it is pointed at the temporary folder before a frame exists.
    // Otherwise the tests would read and overwrite the toolbars saved in the default folder.
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        std::strcpy(m_doc.GetHostSession().m_szUserID, "ABC12345");
        GetApp().SetCurrentDoc(&m_doc);
    }
    // The order matters: the document is taken away while the frame still stands, then the frame
    // goes, then messages still queued are run. The profile folder is put back last, so anything
    // written on the way out lands in the temporary folder.
    void TearDown() override
    {
        GetApp().ClearCurrentDoc(&m_doc);
        m_frame.reset();
        m_queue.RunUntilIdle();
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    // A new main window, as at the next start, with its toolbars loaded.
    CMainFrame& NewFrame()
    {
        // Destroys the old window first. The assignment below evaluates its right side first, so
        // without this the new frame would be built while the old one was still alive.
        m_frame.reset();
        m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
        m_frame->show();
        // The toolbars load in this call, and only when a document is current; without one the
        // count stays 0.
        m_frame->OnDocumentChanged();
        return *m_frame;
    }
    std::vector<QString> Titles() const
    {
        std::vector<QString> titles;
        for (int i = 0; i < m_frame->GetToolBarCount(); ++i)
            titles.push_back(m_frame->GetToolBar(i)->windowTitle());
        return titles;
    }
    std::vector<bool> Shown() const
    {
        std::vector<bool> shown;
        // Asks whether the bar would show if the frame did, so the answer does not depend on the
        // state of the frame itself.
        for (int i = 0; i < m_frame->GetToolBarCount(); ++i)
            shown.push_back(m_frame->GetToolBar(i)->isVisibleTo(m_frame.get()));
        return shown;
    }

    // Members are destroyed in reverse order: the frame goes before the link and the queue it was
    // built with, and this folder, with its profile files, goes last.
    QTemporaryDir m_profile;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    AbortLink m_link;
    CKavDoc m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST(ToolBarButtonTable, EveryButtonIsOnceInTheTableAndEveryPredefinedButtonIsInIt)
{
    std::set<uint32_t> ids;
    for (int i = 0; i < kToolBarButtonCount; ++i)
        ids.insert(GetToolBarButton(i).id);
    // The set merges equal ids, so its size reaches the button count only if no id occurs twice.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kToolBarButtonCount));
    // The strip: 15 common images, 12 history images, then the program's 88.
    EXPECT_EQ(ButtonStripPosition(GetToolBarButton(FindToolBarButton(57635))), 0);
    // Positions count from 0: the last history image is 15 + 11 = 26, and the program's last
    // image, checked next, is 27 + 87 = 114.
    EXPECT_EQ(ButtonStripPosition(GetToolBarButton(FindToolBarButton(32841))), 15 + 11);
    EXPECT_EQ(ButtonStripPosition(GetToolBarButton(FindToolBarButton(36895))), 27 + 87);
    EXPECT_EQ(FindToolBarButton(12345), -1);
    ASSERT_EQ(PredefinedToolBars().size(), 8u);
    // The sets hold indexes into the button table, not command ids, with the separator as the one
    // value allowed outside the table's range.
    for (const PredefinedToolBar& bar : PredefinedToolBars())
        for (int b : bar.buttons)
            EXPECT_TRUE(b == kToolBarSeparator || (b >= 0 && b < kToolBarButtonCount)) << bar.title;
    EXPECT_EQ(PredefinedToolBars()[0].buttons.size(), 32u);
}

TEST(ToolBarButtonTable, TheStoredButtonsComeBackAndDamagedOnesAreDropped)
{
    // 104 is the highest index that survives unpacking, as 105 is dropped below, so this covers
    // both ends of the range and the separator.
    const std::vector<int> buttons{0, kToolBarSeparator, 104, 7};
    EXPECT_EQ(UnpackToolBarButtons(PackToolBarButtons(buttons)), buttons);
    // 105 and -2 are no buttons; an odd last byte is no value.
    const std::vector<uint8_t> damaged{3, 0, 105, 0, 0xFE, 0xFF, 0xFF, 0xFF, 9};
    // The bytes are read in pairs, low byte first: 3 is kept, 105 and -2 are dropped, -1 is the
    // separator and is kept, and the lone 9 is ignored.
    EXPECT_EQ(UnpackToolBarButtons(damaged), (std::vector<int>{3, kToolBarSeparator}));
}

TEST_F(ToolBars, AtTheFirstStartOnlyTheBasicToolBarShows)
{
    CMainFrame& frame = NewFrame();
    ASSERT_EQ(frame.GetToolBarCount(), 8);
    EXPECT_EQ(Titles()[0], Screen("ﾍﾞｰｼｯｸ"));
    EXPECT_EQ(Titles()[7], Screen("ﾏｰｸ"));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(frame.GetToolBar(i)->GetControlId(), kFirstToolBarId + static_cast<uint32_t>(i));
    // A button is the frame's one action of its command.
    EXPECT_EQ(frame.GetToolBar(0)->actions()[0], frame.GetAction(144));
    // ButtonText takes a table index, so the command id goes through FindToolBarButton first.
    EXPECT_EQ(frame.GetToolBar(0)->ButtonText(FindToolBarButton(ID_FILE_PROPERTIES)), Screen("ﾌﾟﾛﾊﾟﾃｨ"));
}

TEST_F(ToolBars, TheMembersToolBarsComeBackAtTheNextStart)
{
    CMainFrame& frame = NewFrame();
    // The bars behind the deleted one move down a place, so index 2 is now the former bar 3, and
    // the later calls use the new positions.
    frame.DeleteToolBar(2);
    EXPECT_EQ(frame.GetToolBar(2)->GetControlId(), kFirstToolBarId + 2);  // renumbered
    frame.GetToolBar(0)->setWindowTitle(Screen("私の道具"));
    frame.GetToolBar(1)->SetButtons({5, kToolBarSeparator, 6});
    frame.GetToolBar(0)->hide();
    frame.GetToolBar(3)->show();
    const int added = frame.CreateToolBar(Screen("空"), {});
    // Eight bars less the deleted one leave indexes 0 to 6, so the new bar gets 7.
    EXPECT_EQ(added, 7);
    frame.SaveToolBars();
    const std::vector<QString> titles = Titles();
    const std::vector<bool> shown = Shown();

    // This destroys the first window, so the reference taken above is dead from here on and the
    // checks go through m_frame. Titles and shown states were copied beforehand for the same
    // reason.
    NewFrame();
    EXPECT_EQ(Titles(), titles);
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(m_frame->GetToolBar(1)->GetButtons(), (std::vector<int>{5, kToolBarSeparator, 6}));
    EXPECT_TRUE(m_frame->GetToolBar(7)->GetButtons().empty());
}

TEST_F(ToolBars, AStoredSetOfAnotherVersionOrCountGivesThePredefinedOnes)
{
    struct Case {
        int version;
        int count;
    };
    // Each case has one fault: a version other than 10 with a usable count, a count one above the
    // limit of 32, and a negative count.
    for (const Case c : {Case{9, 2}, Case{10, 33}, Case{10, -5}}) {
        CProfile::Instance().WriteProfileInt("Settings", "ControlBarsVersion", c.version);
        CProfile::Instance().WriteProfileInt("ToolBar", "ToolBarsCount", c.count);
        // If the stored set were used after all, this title would turn up on the first bar, so the
        // title check below tells the two sets apart.
        CProfile::Instance().WriteProfileString("ToolBar", "Title0", "X");
        NewFrame();
        EXPECT_EQ(m_frame->GetToolBarCount(), 8) << c.version << " " << c.count;
        EXPECT_EQ(Titles()[0], Screen("ﾍﾞｰｼｯｸ"));
    }
    // No toolbars saved at all is a set of none, not the predefined ones.
    CProfile::Instance().WriteProfileInt("Settings", "ControlBarsVersion", 10);
    CProfile::Instance().WriteProfileInt("ToolBar", "ToolBarsCount", 0);
    NewFrame();
    EXPECT_EQ(m_frame->GetToolBarCount(), 0);
}

TEST_F(ToolBars, NothingIsLoadedWhileTheWindowIsMinimisedOrBeforeAMembersDataOpens)
{
    // Cleared before the frame is made, so that the OnDocumentChanged call inside NewFrame finds
    // no document.
    GetApp().ClearCurrentDoc(&m_doc);
    CMainFrame& frame = NewFrame();
    EXPECT_EQ(frame.GetToolBarCount(), 0);
    EXPECT_FALSE(frame.QueryCommandState(ID_VIEW_TOOLBARS).m_bEnabled);
    frame.SaveToolBars();  // writes nothing over the saved set
    // -1 is the default passed here, so getting it back means that no count was written.
    EXPECT_EQ(CProfile::Instance().GetProfileInt("ToolBar", "ToolBarsCount", -1), -1);
    GetApp().SetCurrentDoc(&m_doc);
    frame.OnDocumentChanged();
    EXPECT_EQ(frame.GetToolBarCount(), 8);
    EXPECT_TRUE(frame.QueryCommandState(ID_VIEW_TOOLBARS).m_bEnabled);
}

TEST_F(ToolBars, TheListShowsHidesRenamesAddsAndDeletes)
{
    CMainFrame& frame = NewFrame();
    // Set before the dialog is built, so the list is filled from the long title.
    frame.GetToolBar(1)->setWindowTitle(QString(45, QChar('x')));
    CToolBarListDlg dialog(frame);
    QTreeWidget* list = dialog.GetList();
    ASSERT_EQ(list->topLevelItemCount(), 8);
    EXPECT_EQ(dialog.GetSelected(), 0);
    EXPECT_EQ(list->topLevelItem(1)->text(0).size(), 40);  // cut in the list only
    EXPECT_EQ(frame.GetToolBar(1)->windowTitle().size(), 45);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);

    // The dialog works on the live toolbars: each change reaches the frame at once, not when the
    // dialog closes.
    dialog.ToggleRow(0);
    EXPECT_FALSE(frame.GetToolBar(0)->isVisibleTo(&frame));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    // Setting the mark or the text from code makes the tree widget emit the same change signal as
    // the user's own edit, so these two steps stand in for the mouse and the keyboard.
    list->topLevelItem(2)->setCheckState(0, Qt::Checked);  // a click on the mark
    EXPECT_TRUE(frame.GetToolBar(2)->isVisibleTo(&frame));
    list->topLevelItem(3)->setText(0, Screen("改名"));  // an ended label edit
    EXPECT_EQ(frame.GetToolBar(3)->windowTitle(), Screen("改名"));

    list->setCurrentItem(list->topLevelItem(7));
    dialog.DeleteSelected();
    EXPECT_EQ(frame.GetToolBarCount(), 7);
    EXPECT_EQ(dialog.GetSelected(), 6);  // the last row now
    // Ends only because each deletion selects a remaining row. If the selection were lost while
    // bars remained, nothing more would be deleted and the loop would not finish.
    while (frame.GetToolBarCount() > 0)
        dialog.DeleteSelected();
    EXPECT_EQ(dialog.GetSelected(), -1);
    EXPECT_FALSE(dialog.GetDlgItem(IDC_TOOLBAR_DELETE)->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_TOOLBAR_CUSTOMIZE)->isEnabled());

    dialog.ResetAll();
    EXPECT_EQ(list->topLevelItemCount(), 8);
    EXPECT_EQ(Titles()[0], Screen("ﾍﾞｰｼｯｸ"));
    // Fills up through the frame rather than the dialog, from the eight predefined bars to the
    // limit, so that the next request is the first one too many.
    while (frame.GetToolBarCount() < kMaxToolBars)
        frame.CreateToolBar(QStringLiteral("n"), {});
    dialog.NewToolBar();  // a 33rd is refused without a word
    EXPECT_EQ(frame.GetToolBarCount(), kMaxToolBars);
}

TEST_F(ToolBars, ANewToolBarIsNamedThenFilled)
{
    CMainFrame& frame = NewFrame();
    CToolBarListDlg dialog(frame);
    // The lambda only creates the bar and names it; it never asks for customising. The result
    // shows that ending the name edit closes the dialog with the customise command's id.
    const int result = AnswerDialog(dialog, [&] {
        dialog.NewToolBar();
        QTreeWidget* list = dialog.GetList();
        list->currentItem()->setText(0, Screen("新しい名前"));
    });
    EXPECT_EQ(result, IDC_TOOLBAR_CUSTOMIZE);
    // The new bar comes after the eight predefined ones, at index 8.
    EXPECT_EQ(dialog.GetSelected(), 8);
    EXPECT_EQ(frame.GetToolBar(8)->windowTitle(), Screen("新しい名前"));
    EXPECT_TRUE(frame.GetToolBar(8)->isVisibleTo(&frame));
}

TEST_F(ToolBars, TheCustomiseDialogAddsRemovesAndMovesButtons)
{
    CMainFrame& frame = NewFrame();
    CFlatToolBar& bar = *frame.GetToolBar(frame.CreateToolBar(QStringLiteral("c"), {}));
    CToolBarCustomizeDlg dialog(frame, bar);
    EXPECT_EQ(dialog.GetAvailable()->count(), kToolBarButtonCount + 1);  // and the separator
    // The arguments are the row in the available list and the position in the bar. Row 0 is the
    // separator, so button 0 stands in row 1.
    dialog.AddButton(1, 0);  // button 0
    dialog.AddButton(0, 1);  // a separator after it
    dialog.AddButton(1, 2);  // button 1, now the first button left
    EXPECT_EQ(bar.GetButtons(), (std::vector<int>{0, kToolBarSeparator, 1}));
    // The two buttons left the list when they were added; the separator stays, since it can be
    // used again.
    EXPECT_EQ(dialog.GetAvailable()->count(), kToolBarButtonCount + 1 - 2);
    dialog.MoveButton(2, -1);
    EXPECT_EQ(bar.GetButtons(), (std::vector<int>{0, 1, kToolBarSeparator}));
    dialog.MoveButton(0, -1);  // nowhere to go
    EXPECT_EQ(bar.GetButtons(), (std::vector<int>{0, 1, kToolBarSeparator}));
    dialog.RemoveButton(0);
    EXPECT_EQ(bar.GetButtons(), (std::vector<int>{1, kToolBarSeparator}));
    // The separator is an action of the bar too, so one button and one separator make two.
    EXPECT_EQ(bar.actions().size(), 2);
    // The old count is also the index of the next entry, which is how the new message is found
    // below.
    const int before = m_doc.GetEventLog().GetEventLogCount();
    dialog.RefuseCommand();
    ASSERT_EQ(m_doc.GetEventLog().GetEventLogCount(), before + 1);
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogEntry(before)->m_strText, Sjis("このｺﾏﾝﾄﾞは利用できません"));
}

TEST_F(ToolBars, ThePatrolBarFollowsThePatrolsSteps)
{
    CMainFrame& frame = NewFrame();
    CPatrolBar* bar = frame.GetPatrolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisibleTo(&frame));
    EXPECT_EQ(bar->AbortTip(), Screen("巡回中止 (Shift+F5)"));

    frame.ShowPatrolBar();
    EXPECT_TRUE(bar->isVisibleTo(&frame));
    // The steps are posted to the application's main window, so it has to be set before the first
    // post. It is cleared again below, before the frame is destroyed.
    GetApp().SetMainWnd(&frame);
    struct Step {
        uint32_t id;
        const char* caption;
    };
    for (const Step s : {Step{182, "接続中"}, Step{183, "ﾛｸﾞｲﾝ中"}, Step{209, "巡回中"}}) {
        PostToMain<WM_KAV_PATROLSTEP>(Code{s.id});
        // The step is posted, not handled on the spot, so the test runs events until the bar has
        // taken it; the caption is checked only after that.
        ASSERT_TRUE(RunEventsUntil([&] { return bar->GetAnimation() == s.id; }, 3000));
        EXPECT_EQ(bar->GetCaption(), Screen(s.caption));
    }
    // The places done of the places due and the place the patrol is in.
    CItemArray& tree = *m_doc.GetPlaceTree();
    // The room is inserted with reference to item 0, so an empty tree needs its root first.
    if (tree.GetCount() == 0)
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
    const int32_t room = tree.InsertItem(0, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
    PostPatrolProgress(1, 3, &tree, room);
    ASSERT_TRUE(RunEventsUntil([&] { return bar->GetProgressBar()->isVisibleTo(bar); }, 3000));
    EXPECT_EQ(bar->GetProgressBar()->value(), 1);
    EXPECT_EQ(bar->GetProgressBar()->maximum(), 3);
    EXPECT_EQ(bar->GetPlace(), Screen("会議室１"));
    // An index of -1 stands for no place: the counts move on and the place text is emptied.
    PostPatrolProgress(2, 3, &tree, -1);
    ASSERT_TRUE(RunEventsUntil([&] { return bar->GetProgressBar()->value() == 2; }, 3000));
    EXPECT_TRUE(bar->GetPlace().isEmpty()) << "between places";
    GetApp().SetMainWnd(nullptr);
    // The bar has a row of its own, below the toolbars, and a text longer than
    // the row ends in "..." with the whole text kept.
    EXPECT_TRUE(frame.toolBarBreak(bar));
    const QString longText(400, QChar(0x5de1));
    frame.SetPatrolBarText(Utf8ToCp932(longText.toStdString()));
    RunEventsFor(20);
    // GetText gives back the whole text, while the label below holds only the shortened one.
    EXPECT_EQ(bar->GetText(), longText);
    auto* label = bar->findChild<QLabel*>(QStringLiteral("PatrolText%1").arg(IDC_PATROL_TEXT));
    ASSERT_NE(label, nullptr);
    // Allows one pixel over the label's width for rounding in the text measurement.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 1);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    frame.SetPatrolBarText(Sjis("ﾛｸﾞｲﾝしました"));
    EXPECT_EQ(bar->GetText(), Screen("ﾛｸﾞｲﾝしました"));
    // The click has to travel through the frame's command handling to the link; a count of 1 shows
    // that it arrives exactly once.
    bar->GetAbortButton()->click();
    EXPECT_EQ(m_link.aborts, 1);

    // The result tells what happened: 1 when a visible bar was hidden, 0 when it was hidden
    // already, and -1, in the next test, when the window is minimised.
    EXPECT_EQ(frame.HidePatrolBar(true), 1);
    EXPECT_EQ(bar->GetAnimation(), 0u);
    EXPECT_EQ(frame.HidePatrolBar(false), 0);
    EXPECT_TRUE(frame.ExecuteCommand(ID_VIEW_PATROL_STATUS));  // by hand
    EXPECT_TRUE(bar->isVisibleTo(&frame));
    EXPECT_EQ(frame.QueryCommandState(ID_VIEW_PATROL_STATUS).m_nCheck, 1);
}

TEST_F(ToolBars, APatrolBarRequestWhileMinimisedWaitsForTheRestore)
{
    CMainFrame& frame = NewFrame();
    CPatrolBar* bar = frame.GetPatrolBar();
    frame.showMinimized();
    // Window state changes may arrive later through the event loop, so each one is waited for
    // before the bar is asked anything.
    ASSERT_TRUE(RunEventsUntil([&] { return frame.isMinimized(); }, 3000));
    // The request is remembered, not lost: the bar stays hidden now and appears once the window is
    // restored.
    frame.ShowPatrolBar();
    EXPECT_FALSE(bar->isVisibleTo(&frame));
    frame.showNormal();
    ASSERT_TRUE(RunEventsUntil([&] { return !frame.isMinimized(); }, 3000));
    EXPECT_TRUE(RunEventsUntil([&] { return bar->isVisibleTo(&frame); }, 3000));
    frame.showMinimized();
    ASSERT_TRUE(RunEventsUntil([&] { return frame.isMinimized(); }, 3000));
    // Hiding is put off in the same way, so the bar disappears only after the restore below.
    EXPECT_EQ(frame.HidePatrolBar(true), -1);
    frame.showNormal();
    EXPECT_TRUE(RunEventsUntil([&] { return !bar->isVisibleTo(&frame); }, 3000));
}

}  // namespace
