// Child windows of the main window: their placement comes back from the
// member's document at the next start, a damaged record is not applied, the
// habit of maximised windows carries over, titles number the windows of one
// document, and the templates make documents and frames as the window commands
// need them.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/Document.h"
#include "framework/TestUiServices.h"
#include "framework/qt/FramePlacement.h"
#include "framework/qt/MyChildFrame.h"
#include "framework/qt/MyMultiDocTemplate.h"
#include "framework/qt/PropertyFrame.h"
#include "framework/qt/TextLayout.h"
#include "platform/Profile.h"
#include "shell/BrowserDefaults.h"
#include "shell/EventLogFrame.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/ShellWindows.h"
#include "store/KavDoc.h"

namespace {

// Plays through several runs of the program in one test. Start and Quit bracket a run, and
// EditDocument and StoredRecords open the member's document between runs, when no program has it
// open. Window records are thus written by one run or by the test, and read by the next.
class ChildFrames : public testing::Test, public ShellFixture {
protected:
    // A member whose last start left no windows open.
    void SetUp() override
    {
        // The show state is static and outlives a test, so a maximised window in one test would
        // otherwise affect the next.
        CMyChildFrame::SetNextShowState(SW_SHOWNORMAL);
        CreateMember("KAV00001", "pass1234");
        Start();
        // The windows opened by the first start are removed before Quit saves, so each test begins
        // with an empty record list.
        for (CMyChildFrame* f : CMyChildFrame::FramesOf(App().GetDocument()))
            delete f;
        Quit();
    }

    // Logs in with "id;password" and gives the main window a fixed size that has room for the
    // placements used below. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    CShellApp& Start()
    {
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        EXPECT_NE(app.GetDocument(), nullptr);
        app.GetMainFrame()->resize(1000, 700);
        RunEventsFor(20);
        return app;
    }

    // Changes the member's document while the program is not running.
    void EditDocument(const std::function<void(CKavDoc&)>& edit)
    {
        // No program is started here to supply the data root and the password, so they are put
        // into the global state before the document is opened.
        GetApp().SetBasePath(DataRoot());
        GetApp().SetPassword("pass1234");
        std::unique_ptr<CKavDoc> doc = CKavDoc::OpenMemberDocument(DataRoot() + "/KAV00001/KAV00001.KAV");
        ASSERT_NE(doc, nullptr);
        edit(*doc);
        ASSERT_TRUE(doc->SaveDocumentFile(doc->GetPathName()));
        // The next Start finds 1 here whatever the profile held before the edit.
        CProfile::Instance().OpenUserSection("KAV00001").SetDword("CloseSuccess", 1);
    }

    // Keeps the order of FramesOf, in which an older window comes before a newer one; the tests
    // rely on this when they use at(0) and at(1).
    std::vector<CEventLogFrame*> EventLogWindows()
    {
        std::vector<CEventLogFrame*> out;
        for (CMyChildFrame* f : CMyChildFrame::FramesOf(App().GetDocument()))
            if (auto* e = dynamic_cast<CEventLogFrame*>(f))
                out.push_back(e);
        return out;
    }

    // Ends the program as the member would, which saves the document.
    void Quit()
    {
        // Closing comes first because it saves the document. After DestroyApp, pointers to the
        // application, its document and its frames are no longer valid.
        EXPECT_TRUE(CloseMainWindow());
        DestroyApp();
    }

    // The document file's window records, read by a document of its own.
    std::vector<FrameState> StoredRecords()
    {
        // The records are copied by value, since the document that owns them is destroyed when
        // EditDocument returns. The document is also saved again, unchanged.
        std::vector<FrameState> out;
        EditDocument([&out](CKavDoc& doc) {
            for (const auto& r : doc.m_listFrameStates)
                out.push_back(*r);
        });
        return out;
    }
};

TEST_F(ChildFrames, AMovedWindowComesBackAtItsPlacementAfterARestart)
{
    CShellApp& app = Start();
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    std::vector<CEventLogFrame*> frames = EventLogWindows();
    ASSERT_EQ(frames.size(), 2u);
    // Two different rectangles, with the second window in front, let the order of the records be
    // read from the geometry after the restart.
    frames[0]->setGeometry(QRect(30, 40, 420, 260));
    frames[1]->setGeometry(QRect(120, 90, 380, 240));
    app.GetMainFrame()->GetMdiArea()->setActiveSubWindow(frames[1]);
    RunEventsFor(20);
    Quit();

    const std::vector<FrameState> records = StoredRecords();
    ASSERT_EQ(records.size(), 2u);
    for (const FrameState& r : records)
        EXPECT_EQ(r.m_nKind, FRAME_KIND_EVENTLOG);

    Start();
    frames = EventLogWindows();
    ASSERT_EQ(frames.size(), 2u);
    std::vector<QRect> rects;
    for (CEventLogFrame* f : frames)
        rects.push_back(f->geometry());
    // The front window was recorded first and is opened first.
    EXPECT_EQ(rects[0], QRect(120, 90, 380, 240));
    EXPECT_EQ(rects[1], QRect(30, 40, 420, 260));
    // A record is taken off the list once its window has been opened; otherwise the next save
    // would hold it twice, once from the list and once from the window.
    EXPECT_TRUE(App().GetDocument()->m_listFrameStates.empty());
}

TEST_F(ChildFrames, AMaximisedWindowComesBackMaximisedWithItsNormalPlacement)
{
    CShellApp& app = Start();
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    CEventLogFrame* frame = EventLogWindows().at(0);
    // The normal rectangle is set before maximising, because the record keeps it beside the show
    // command and showNormal must bring it back after the restart.
    frame->setGeometry(QRect(50, 60, 400, 250));
    frame->showMaximized();
    RunEventsFor(20);
    Quit();

    Start();
    frame = EventLogWindows().at(0);
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();
    RunEventsFor(20);
    EXPECT_EQ(frame->geometry(), QRect(50, 60, 400, 250));
}

// A record that has been damaged in the file opens the window as a new one.
struct DamagedPlacement {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    size_t offset;  // where a 32-bit value is put over the good record
    // Written over four bytes at the offset, lowest byte first. The offsets follow the Win32
    // WINDOWPLACEMENT: length at 0, show command at 8, and left, top, right and bottom from 28 to
    // 40.
    int32_t value;
};

// GoogleTest finds this through the namespace of the parameter's type and prints the case's name
// in place of its raw bytes.
void PrintTo(const DamagedPlacement& c, std::ostream* os)
{
    *os << c.name;
}

class ChildFramesDamaged : public ChildFrames, public testing::WithParamInterface<DamagedPlacement> {};

// Damage to one field discards the whole placement but not the record: its kind still opens one
// event log window, placed like a new one. The size 333 by 222 serves as the telltale, as it would
// appear only if the placement had been applied.
TEST_P(ChildFramesDamaged, IsIgnoredNotApplied)
{
    const DamagedPlacement& c = GetParam();
    EditDocument([&c](CKavDoc& doc) {
        auto record = std::make_unique<FrameState>();
        record->m_nKind = FRAME_KIND_EVENTLOG;
        std::vector<uint8_t> bytes = MakeFramePlacementBytes({SW_SHOWNORMAL, QRect(200, 150, 333, 222)});
        // The value is made unsigned before the shift, so negative ones are split into bytes as
        // well. For show_command, 77 goes to offset 8, and bytes 8 to 11 become 4D 00 00 00 in
        // hexadecimal.
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(c.value) >> (8 * i));
        std::copy(bytes.begin(), bytes.end(), record->m_placement.begin());
        doc.m_listFrameStates.push_back(std::move(record));
    });
    Start();
    const std::vector<CEventLogFrame*> frames = EventLogWindows();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NE(frames[0]->geometry().size(), QSize(333, 222));
    EXPECT_FALSE(frames[0]->isMinimized());
    EXPECT_TRUE(frames[0]->isVisible());
}

// Each case breaks one rule of a good record. The length 40 differs from the structure's 44, and
// the right edge 100 lies left of the left edge 200. The two far edges give a height or width of
// about two billion, which still fits into 32 bits and keeps its sign, so only a range check can
// refuse them.
INSTANTIATE_TEST_SUITE_P(
    Table, ChildFramesDamaged,
    testing::Values(DamagedPlacement{"length", 0, 40}, DamagedPlacement{"show_command", 8, 77},
                    DamagedPlacement{"right_before_left", 36, 100}, DamagedPlacement{"bottom_far_away", 40, 0x7FFFFFF0},
                    DamagedPlacement{"left_far_away", 28, -2000000000}),
    [](const testing::TestParamInfo<DamagedPlacement>& info) { return std::string(info.param.name); });

TEST_F(ChildFrames, ARecordWithoutAShowCommandOpensWithTheMaximisedHabit)
{
    EditDocument([](CKavDoc& doc) {
        auto record = std::make_unique<FrameState>();
        record->m_nKind = FRAME_KIND_EVENTLOG;
        // Show command 0 names no state to open in, so the habit decides. This differs from the
        // damaged value 77, which makes the whole placement void.
        const std::vector<uint8_t> bytes = MakeFramePlacementBytes({0, QRect(10, 10, 300, 200)});
        std::copy(bytes.begin(), bytes.end(), record->m_placement.begin());
        doc.m_listFrameStates.push_back(std::move(record));
    });
    // Set between the edit and the start, since SetUp has put the habit back to normal.
    CMyChildFrame::SetNextShowState(SW_SHOWMAXIMIZED);
    Start();
    ASSERT_EQ(EventLogWindows().size(), 1u);
    EXPECT_TRUE(EventLogWindows()[0]->isMaximized());
}

TEST_F(ChildFrames, ATerminalComesBackAndRecordsOfUnknownKindsAreKept)
{
    EditDocument([](CKavDoc& doc) {
        auto terminal = std::make_unique<FrameState>();
        terminal->m_nKind = FRAME_KIND_TERMINAL;
        doc.m_listFrameStates.push_back(std::move(terminal));
        auto unknown = std::make_unique<FrameState>();
        // No window kind has this number. The record opens nothing, but it has to survive the run
        // and be saved again, so that data from a kind this program does not know is not lost.
        unknown->m_nKind = 9;
        doc.m_listFrameStates.push_back(std::move(unknown));
    });
    Start();
    EXPECT_TRUE(EventLogWindows().empty());
    int terminals = 0;
    for (CMyChildFrame* f : CMyChildFrame::FramesOf(App().GetDocument()))
        terminals += f->GetFrameKind() == FRAME_KIND_TERMINAL;
    EXPECT_EQ(terminals, 1);
    Quit();
    const std::vector<FrameState> records = StoredRecords();
    ASSERT_EQ(records.size(), 2u);
    // The record of the open window stands before the one that was merely kept.
    EXPECT_EQ(records[0].m_nKind, FRAME_KIND_TERMINAL);
    EXPECT_EQ(records[1].m_nKind, 9);
}

TEST_F(ChildFrames, ABrowserWindowComesBackWithItsLayoutAndPlace)
{
    EditDocument([](CKavDoc& doc) {
        auto browser = std::make_unique<FrameState>();
        browser->m_nKind = FRAME_KIND_BROWSER;
        const std::vector<uint8_t> bytes = MakeFramePlacementBytes({1, QRect(20, 20, 700, 500)});
        std::copy(bytes.begin(), bytes.end(), browser->m_placement.begin());
        BrowserDefaults state;
        state.m_nLayout = 2;
        state.m_nPaneA = 130;
        state.m_nPaneB = 90;
        state.m_nPlaceIndex = 1;
        // The record keeps the browser's values in an order of its own, so they are converted on
        // the way in here and converted back with BrowserStateInStoredOrder when they are read
        // below.
        SetBrowserStateFromStoredOrder(*browser, BrowserStateValues(state));
        doc.m_listFrameStates.push_back(std::move(browser));
    });
    Start();
    std::vector<CSplitterFrame*> browsers;
    for (CMyChildFrame* f : CMyChildFrame::FramesOf(App().GetDocument()))
        if (auto* b = dynamic_cast<CSplitterFrame*>(f))
            browsers.push_back(b);
    ASSERT_EQ(browsers.size(), 1u);
    EXPECT_EQ(browsers[0]->GetLayout(), 2);
    EXPECT_EQ(browsers[0]->GetPaneSizes(), std::make_pair(130, 90));
    EXPECT_EQ(browsers[0]->GetPlaceView()->GetSelectedIndex(), 1);
    EXPECT_EQ(browsers[0]->GetPlacement().normal, QRect(20, 20, 700, 500));
    // New sizes are set before quitting, so the 140 and 95 found later must come from the window
    // and not from the old record with its 130 and 90.
    browsers[0]->SetPaneSizes(140, 95);
    Quit();
    const std::vector<FrameState> records = StoredRecords();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].m_nKind, FRAME_KIND_BROWSER);
    BrowserDefaults stored;
    // The result is asserted because values that are not accepted would leave nothing worth
    // comparing in stored.
    ASSERT_TRUE(TakeBrowserStateValues(BrowserStateInStoredOrder(records[0]), stored));
    EXPECT_EQ(stored.m_nLayout, 2);
    EXPECT_EQ(stored.m_nPaneA, 140);
    EXPECT_EQ(stored.m_nPaneB, 95);
    EXPECT_EQ(stored.m_nPlaceIndex, 1);
}

TEST_F(ChildFrames, TheMaximisedHabitCarriesOverToNewWindowsUntilOneIsRestored)
{
    CShellApp& app = Start();
    CMainFrame& main = *app.GetMainFrame();
    ASSERT_TRUE(main.ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    EventLogWindows().at(0)->showMaximized();
    RunEventsFor(10);
    // Maximising a visible window is enough to set the habit; the next window then opens maximised
    // without being told to.
    EXPECT_EQ(CMyChildFrame::NextShowState(), SW_SHOWMAXIMIZED);
    ASSERT_TRUE(main.ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    RunEventsFor(10);
    EXPECT_TRUE(EventLogWindows().at(1)->isMaximized());
    // With the first window deleted, at(0) is the second one, and restoring it ends the habit.
    delete EventLogWindows().at(0);
    EventLogWindows().at(0)->showNormal();
    RunEventsFor(10);
    EXPECT_EQ(CMyChildFrame::NextShowState(), SW_SHOWNORMAL);
    ASSERT_TRUE(main.ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    RunEventsFor(10);
    EXPECT_FALSE(EventLogWindows().at(1)->isMaximized());

    // A window maximised while hidden says nothing of the member's habit.
    CEventLogFrame* hidden = new CEventLogFrame(*App().GetDocument());
    // The frame has not been shown at this point. Its own state changes, but the habit must stay
    // at normal.
    hidden->setWindowState(Qt::WindowMaximized);
    RunEventsFor(10);
    EXPECT_TRUE(hidden->isMaximized());
    EXPECT_EQ(CMyChildFrame::NextShowState(), SW_SHOWNORMAL);
    delete hidden;
}

// A window that is alone bears the plain title. A second one makes both carry a number, so the
// first is retitled too, and deleting one takes the number off the other.
TEST_F(ChildFrames, TitlesNumberTheWindowsOfOneDocument)
{
    CShellApp& app = Start();
    CMainFrame& main = *app.GetMainFrame();
    ASSERT_TRUE(main.ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    EXPECT_EQ(EventLogWindows().at(0)->windowTitle(), Screen("ｲﾍﾞﾝﾄ ﾛｸﾞ"));
    ASSERT_TRUE(main.ExecuteCommand(ID_WINDOW_NEW_EVENTLOG));
    EXPECT_EQ(EventLogWindows().at(0)->windowTitle(), Screen("ｲﾍﾞﾝﾄ ﾛｸﾞ:1"));
    EXPECT_EQ(EventLogWindows().at(1)->windowTitle(), Screen("ｲﾍﾞﾝﾄ ﾛｸﾞ:2"));
    // "Window > event log" activates the first one instead of opening another.
    ASSERT_TRUE(main.ExecuteCommand(ID_WINDOW_EVENTLOG));
    EXPECT_EQ(EventLogWindows().size(), 2u);
    EXPECT_EQ(main.GetActiveChild(), EventLogWindows().at(0));
    delete EventLogWindows().at(1);
    EXPECT_EQ(EventLogWindows().at(0)->windowTitle(), Screen("ｲﾍﾞﾝﾄ ﾛｸﾞ"));
}

// A text view to give the caret pane something to show.
class TwoLines : public ITextLayout {
public:
    int GetLineCount() const override { return 2; }
    std::string GetLine(int line) const override { return line == 0 ? "first" : Sjis("二行目です"); }
};

TEST_F(ChildFrames, TheCaretPaneShowsTheActiveTextViewsCaret)
{
    CShellApp& app = Start();
    CMainFrame& main = *app.GetMainFrame();
    // The view is given only the address of this object, so it has to outlive the view, which goes
    // when the frame is deleted.
    TwoLines lines;
    auto* frame = new CMyChildFrame(App().GetDocument());
    auto* view = new CLayoutTextView;
    view->SetLayout(&lines);
    frame->setWidget(view);
    main.GetMdiArea()->addSubWindow(frame);
    frame->ActivateFrame();
    view->setFocus();
    // Focus arrives through the event loop, so the test waits for it, for two seconds at most,
    // before it relies on the view being the active one.
    ASSERT_TRUE(RunEventsUntil([&] { return view->hasFocus(); }, 2000));
    view->SetCaretPos({3, 1});  // inside 行: the caret stands before it
    main.UpdateIdleCommands();
    EXPECT_EQ(main.GetPaneText(1), Screen("    2行,  3桁"));
    EXPECT_TRUE(main.IsPaneEnabled(1));
    delete frame;
    // The pane follows the caret only when the idle commands are updated, so this is also the step
    // that notices the view has gone.
    main.UpdateIdleCommands();
    EXPECT_FALSE(main.IsPaneEnabled(1));
}

// ---- Templates ----

class OpenableDoc : public CDocument {
public:
    // The path "bad" stands for a file that cannot be opened.
    bool OnOpenDocument(const std::string& path) override { return path != "bad"; }
};

TEST(DocTemplate, MakesUntitledDocumentsAndDropsTheFrameOfOneThatFailsToOpen)
{
    CMessageQueue queue;
    CTestUiServices ui(queue);
    // The global pointer refers to a local object, so it is set back to null before the test ends.
    GetApp().m_pUiServices = &ui;
    QMdiArea area;
    int framesMade = 0;
    CMyMultiDocTemplate t(9, Sjis("ｲﾍﾞﾝﾄ ﾛｸﾞ"), [] { return std::make_unique<OpenableDoc>(); },
                          [&](CDocument& doc) {
                              ++framesMade;
                              auto* frame = new CMyChildFrame(&doc);
                              frame->setWidget(new QLabel(QStringLiteral("x")));
                              return frame;
                          });
    // The area is set before anything is opened, because new frames are placed in it.
    t.SetMdiArea(&area);
    std::unique_ptr<CDocument> a = t.OpenDocumentFile(nullptr, true);
    std::unique_ptr<CDocument> b = t.OpenDocumentFile(nullptr, true);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTitle(), Sjis("ｲﾍﾞﾝﾄ ﾛｸﾞ1"));
    EXPECT_EQ(b->GetTitle(), Sjis("ｲﾍﾞﾝﾄ ﾛｸﾞ2"));
    EXPECT_EQ(t.GetUntitledCount(), 2);
    EXPECT_EQ(area.subWindowList().size(), 2);

    const std::string bad = "bad";
    EXPECT_EQ(t.OpenDocumentFile(&bad, true), nullptr);
    // The frame is made before the document is read: the third one was created and then dropped
    // when opening failed, so the area still holds two.
    EXPECT_EQ(framesMade, 3);
    EXPECT_EQ(area.subWindowList().size(), 2);

    // Without a frame: the document alone, no window.
    const std::string good = "good";
    std::unique_ptr<CDocument> c = t.OpenDocumentFile(&good, true, false);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetPathName(), "good");
    EXPECT_EQ(area.subWindowList().size(), 2);

    // A template that cannot make the frame says so.
    CMyMultiDocTemplate noFrame(5, "x", [] { return std::make_unique<OpenableDoc>(); }, nullptr);
    // With no function to make a frame, opening returns null and the user is told by message.
    EXPECT_EQ(noFrame.OpenDocumentFile(nullptr, true), nullptr);
    EXPECT_TRUE(ui.WasAsked(IDS_FAILED_TO_CREATE_DOC));
    // The frames were built on documents a and b, which are destroyed before the area because they
    // were declared after it. Deleting the windows here lets them go while their documents still
    // exist.
    for (QMdiSubWindow* w : area.subWindowList())
        delete w;
    GetApp().m_pUiServices = nullptr;
}

TEST(PropertyFrame, TheCloseBoxOnlyHidesItAndTheSameSheetComesBack)
{
    QWidget owner;
    // Declared after its parent, so it is destroyed first; the owner would otherwise try to delete
    // an object that is not on the heap.
    CPropertyFrame frame(&owner, true);
    QWidget* made = nullptr;
    ASSERT_TRUE(frame.Create([&](QWidget* parent, bool pinned) {
        // The flag given to the constructor is passed on to the function that makes the sheet.
        EXPECT_TRUE(pinned);
        made = new QLabel(QStringLiteral("sheet"), parent);
        made->resize(200, 120);
        return made;
    }));
    frame.show();
    RunEventsFor(10);
    // The frame takes its size from the sheet, here 200 by 120.
    EXPECT_EQ(frame.size(), made->frameGeometry().size());
    // Either answer from close() will do, a refusal or an acceptance, as long as the frame ends up
    // hidden.
    EXPECT_TRUE(frame.close() == false || !frame.isVisible());
    EXPECT_FALSE(frame.isVisible());
    frame.show();
    // The same pointer shows that closing neither destroyed the sheet nor had a new one made.
    EXPECT_EQ(frame.GetSheet(), made);

    CPropertyFrame failing(&owner);
    // A function that yields no sheet makes Create fail.
    EXPECT_FALSE(failing.Create([](QWidget*, bool) { return nullptr; }));
}

}  // namespace
