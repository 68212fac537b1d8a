// The main window: its menus and commands, the status panes and timers, the
// relay of the workers' requests and notices to the document, and pictures of
// the windows with their Japanese texts.

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/Messages.h"
#include "framework/View.h"
#include "store/Maintenance.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PatrolLink.h"
#include "patrol/PatrolRequests.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/Item.h"
#include "shell/QtShellServices.h"
#include "shell/VersionDlg.h"
#include "store/KavDoc.h"

namespace {

// One hint as a view received it, flattened so that whole sequences can be compared with ==.
// hasObject separates a hint sent without an object from one whose object happens to hold the same
// default values.
struct SeenHint {
    LPARAM hint;
    CItem* owner;
    int32_t first;
    int32_t index;
    int32_t flag;
    bool hasObject;
    bool operator==(const SeenHint&) const = default;
};

class RecordingView : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // The event log's own hints are the event-log view's business.
        if (hint >= HINT_EVENTLOG && hint <= HINT_EVENTLOG_ROLLED)
            return;
        // An object that is missing or of another type gives a null cast. The record then has no
        // owner, index -1 and zeros, and hasObject is false.
        const auto* h = dynamic_cast<CUpdateHint*>(object);
        seen.push_back({hint, h ? h->m_pOwner : nullptr, h ? h->m_nFirst : 0, h ? h->m_nIndex : -1,
                        h ? h->m_nFlag : 0, h != nullptr});
    }
    std::vector<SeenHint> seen;
};

// A main window over a document that is current but not opened from a file.
class MainFrame : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        // The view is attached to the document from the start, but the document is not current
        // until a test calls OpenDoc(). Hints can thus be shown to be absent as well as present.
        m_doc.AddView(&m_view);
    }
    void TearDown() override
    {
        // The frame is destroyed after the document has stopped being current and before the queue
        // is drained, so messages left over are run without a frame.
        GetApp().ClearCurrentDoc(&m_doc);
        m_frame.reset();
        m_queue.RunUntilIdle();
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    // The frame is made on first use, so a test decides whether it is built before or after the
    // document becomes current.
    CMainFrame& Frame()
    {
        if (!m_frame)
            m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
        return *m_frame;
    }
    // No file is read: the user ID is put into the host session and the document made current,
    // which is what the title and the commands look at.
    void OpenDoc()
    {
        std::strcpy(m_doc.GetHostSession().m_szUserID, "ABC12345");
        GetApp().SetCurrentDoc(&m_doc);
    }

    QTemporaryDir m_profile;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    FakeLink m_link;
    CKavDoc m_doc;
    RecordingView m_view;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrame, HintRelaysGiveTheHintsOfTheirMessage)
{
    OpenDoc();
    CItemArray* tree = m_doc.GetPlaceTree();
    tree->InsertItem(-1, 0, 0, "", "KAVEX SERVE", KIND_ROOT, 0);
    tree->InsertItem(0, 0, 0, "", "place", KIND_FORUM, 0);
    CItem* owner = tree->GetItem(1);
    // The unique id names the place independently of its position in the tree, which is 1 here.
    const LPARAM uid = owner->m_nUID;
    struct Case {
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<SeenHint> hints;
    };
    // The entry notices name their list's owner by its unique id, the place
    // notices by its unique id or, where sent, by its record or tree index.
    const Case cases[] = {
        {WM_KAV_ITEMRENAMED, 3, uid, {{24, owner, 0, 3, 0, true}, {65, nullptr, 0, -1, 0, false}}},
        {WM_KAV_ITEMEDITED, 4, uid, {{24, owner, 0, 4, 1, true}, {65, nullptr, 0, -1, 0, false}}},
        {WM_KAV_ITEMSTATE, 5, uid, {{25, owner, 0, 5, 0, true}}},
        {WM_KAV_ITEMSTATE, 5, uid + 1000, {}},  // the owner left the tree
        {WM_KAV_ITEMRESERVED, 6, uid, {{25, owner, 0, 6, 1, true}}},
        {WM_KAV_LISTITEMEDITED, 7, uid, {{26, owner, 0, 7, 1, true}}},
        {WM_KAV_PLACELOADED, reinterpret_cast<WPARAM>(owner), 0, {{33, owner, 0, -1, 0, true}}},
        {WM_KAV_SELECTITEM, static_cast<WPARAM>(uid), 0, {{40, owner, 0, -1, 0, true}}},
        {WM_KAV_SELECTITEM, static_cast<WPARAM>(uid), 1, {{47, owner, 0, -1, 0, true}}},
        {WM_KAV_PLACEUNREAD, 1, 0, {{41, owner, 0, 1, 0, true}}},
        {WM_KAV_PLACEUNREAD, 12, 0, {{41, nullptr, 0, 12, 0, true}}},
        {WM_KAV_LISTRELOAD, static_cast<WPARAM>(uid), 0, {{44, owner, 0, 1, 0, true}}},
        {WM_KAV_LISTRELOAD, 0, 0, {{44, nullptr, 0, -1, 0, false}}},
        {WM_KAV_PATROLCOUNT, 0, 0, {{52, nullptr, 0, -1, 0, false}}},
    };
    for (const Case& c : cases) {
        // The record is emptied for each case, so a notice that wrongly sends an extra hint fails
        // in its own case.
        m_view.seen.clear();
        EXPECT_EQ(Frame().SendMessage(c.message, c.wParam, c.lParam), 0) << c.message;
        EXPECT_EQ(m_view.seen, c.hints) << c.message - WM_USER;
    }
}

TEST_F(MainFrame, WithoutADocumentNothingIsRelayedAndTheDefaultsAnswer)
{
    EXPECT_EQ(Frame().SendMessage(WM_KAV_ITEMSTATE, 1, 0x1000), 0);
    EXPECT_EQ(Frame().SendMessage(WM_KAV_COMM, 101, 0), 0);
    // The serial and socket notices answer 1 even with no document, the others 0; neither the view
    // nor the link may hear of any of them.
    EXPECT_EQ(Frame().SendMessage(WM_KAV_SERIALNOTIFY, 0, 101), 1);
    EXPECT_EQ(Frame().SendMessage(WM_KAV_SOCKET, 0, 1), 1);
    EXPECT_TRUE(m_view.seen.empty());
    EXPECT_TRUE(m_link.requests.empty());
}

TEST_F(MainFrame, ThePatrolsRequestsReachTheDocumentThroughTheLink)
{
    OpenDoc();
    // Other threads reach the frame only through this pointer. It is cleared at the end of the
    // test, before the frame is destroyed.
    GetApp().SetMainWnd(&Frame());
    LRESULT answer = 0;
    std::thread patrol([&] { answer = GetApp().SendToMainWnd(WM_KAV_COMM, 104, 0); });
    // The patrol thread is held in its send until this thread handles the message, so the events
    // come first and the join after.
    EXPECT_TRUE(RunEventsUntil([&] { return !m_link.requests.empty(); }));
    patrol.join();
    EXPECT_EQ(m_link.requests, std::vector<WPARAM>{104});
    // The fake link answers 1000 more than the request it was given, so 1104 shows that the link's
    // own answer travelled back to the sending thread.
    EXPECT_EQ(answer, 1104);

    // The end of the patrol thread comes as a posted command.
    EXPECT_TRUE(GetApp().PostToMainWnd(WM_COMMAND, ID_PATROL_END, 0));
    EXPECT_TRUE(RunEventsUntil([&] { return m_link.patrolEnds == 1; }));
    GetApp().SetMainWnd(nullptr);
}

TEST_F(MainFrame, TheLineLayersRelayTakesThePatrolsMessages)
{
    OpenDoc();
    CItemArray* tree = m_doc.GetPlaceTree();
    tree->InsertItem(-1, 0, 0, "", "KAVEX SERVE", -1, 0);
    CItem* root = tree->GetItem(0);
    // This test needs the real link, so it builds its own frame and leaves the fixture's unmade.
    // The link is declared first and therefore outlives the frame.
    CPatrolLink link(m_queue);
    CMainFrame frame(m_queue, link);
    GetApp().SetMainWnd(&frame);

    const int32_t logged = m_doc.GetEventLog().GetEventLogCount();
    LRESULT next = -1;
    std::thread patrol([&] {
        // The string is passed as a bare pointer. That works because a sent message is finished
        // before the call returns; a posted one could be read later.
        GetApp().SendToMainWnd(WM_KAV_STATUSTEXT, 16857, reinterpret_cast<LPARAM>("KAV00001"));
        next = GetApp().SendToMainWnd(WM_KAV_COMM, KAV_COMM_NEXTAP, 0);
        GetApp().PostToMainWnd(WM_KAV_PLACEADDED, root->m_nUID, 0);
        // This notice is posted after the valid one, so the wait for the first hint can end before
        // it is handled. The short event run below gives it the time to show that it adds no hint.
        GetApp().PostToMainWnd(WM_KAV_PLACEADDED, root->m_nUID + 1000, 0);  // a place that has gone
    });
    EXPECT_TRUE(RunEventsUntil([&] { return !m_view.seen.empty(); }));
    patrol.join();
    RunEventsFor(20);
    // The status text also adds one entry to the event log, counted from where the log stood
    // before the thread began.
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogCount(), logged + 1);
    EXPECT_EQ(next, 0);  // no access point to go on with
    ASSERT_EQ(m_view.seen.size(), 1u);
    EXPECT_EQ(m_view.seen[0].hint, HINT_PLACE_INSERTED);
    EXPECT_EQ(m_view.seen[0].owner, root);
    // With the thread ended and no line up, the link has no reason to hold back the closing of the
    // window.
    EXPECT_TRUE(link.CanCloseNow(m_doc));
    GetApp().SetMainWnd(nullptr);
}

TEST_F(MainFrame, TheTimersCallTheDocument)
{
    OpenDoc();
    Frame();
    // The communication tick runs from the construction of the frame, while the break timer has to
    // be started.
    EXPECT_TRUE(Frame().HasTimer(TIMER_COMM_TICK));
    Frame().StartBreakTimer();
    EXPECT_TRUE(RunEventsUntil([&] { return m_link.breakEnds == 1; }, 3000));
    EXPECT_FALSE(Frame().HasTimer(TIMER_BREAK));
    EXPECT_TRUE(RunEventsUntil([&] { return m_link.commTicks >= 1; }, 3000));
    // The extra time would let a repeating break timer fire again; the count must stay at 1.
    RunEventsFor(100);
    EXPECT_EQ(m_link.breakEnds, 1);
}

TEST_F(MainFrame, TheConnectionTimePaneKeepsTheLastDuration)
{
    // Minutes are padded with blanks to three places and seconds with a zero to two: 125 seconds
    // are 2 * 60 + 5. The minutes grow beyond three places and are not cut, as 60000 / 60 = 1000
    // shows.
    EXPECT_EQ(CMainFrame::FormatConnectTime(125), Sjis("  2分05秒"));
    EXPECT_EQ(CMainFrame::FormatConnectTime(0), Sjis("  0分00秒"));
    EXPECT_EQ(CMainFrame::FormatConnectTime(60000), Sjis("1000分00秒"));
    Frame().UpdateIdleCommands();
    EXPECT_FALSE(Frame().IsPaneEnabled(2));  // never connected
    // Panes change only in an update pass, so each step is followed by UpdateIdleCommands() before
    // the pane is read.
    Frame().StartConnectTimer();
    Frame().UpdateIdleCommands();
    EXPECT_TRUE(Frame().IsPaneEnabled(2));
    EXPECT_EQ(Frame().GetPaneText(2), Screen("  0分00秒"));
    // Stopping ends the counting but keeps the pane enabled with its last value, unlike the state
    // before the first connection.
    Frame().StopConnectTimer();
    Frame().UpdateIdleCommands();
    EXPECT_TRUE(Frame().IsPaneEnabled(2));  // after the line dropped
    EXPECT_EQ(Frame().GetPaneText(2), Screen("  0分00秒"));
    EXPECT_FALSE(Frame().IsPaneEnabled(1));  // no text view has a caret
}

TEST_F(MainFrame, CommandsNeedADocumentAndThePriorityIsARadioChoice)
{
    EXPECT_FALSE(Frame().QueryCommandState(ID_FILE_SAVE_ALL).m_bEnabled);
    EXPECT_FALSE(Frame().QueryCommandState(ID_COMM_PRIORITY_AB).m_bEnabled);
    OpenDoc();
    EXPECT_TRUE(Frame().QueryCommandState(ID_FILE_SAVE_ALL).m_bEnabled);
    EXPECT_FALSE(Frame().QueryCommandState(ID_COMM_AUTOPATROL).m_bEnabled);  // the patrol's own say
    // The filter is set directly in the document, so the marks are seen to follow its value and
    // not the last command run. With 2 set, only the third of the five choices is checked.
    m_doc.m_nPriorityFilter = 2;
    for (int32_t filter = 0; filter < 5; ++filter) {
        const CCmdUI state = Frame().QueryCommandState(PriorityCommand(filter));
        EXPECT_TRUE(state.m_bRadio);
        EXPECT_EQ(state.m_nCheck, filter == 2 ? 1 : 0) << filter;
    }
    EXPECT_TRUE(Frame().ExecuteCommand(ID_COMM_PRIORITY_ALL));
    // The command for all priorities is the last of the five choices and stores 4.
    EXPECT_EQ(m_doc.m_nPriorityFilter, 4);
    // A disabled command is refused also when run by id, not just greyed in the menu.
    EXPECT_FALSE(Frame().ExecuteCommand(ID_COMM_AUTOPATROL));
}

TEST_F(MainFrame, TheMenuBarHasTheProgramsMenus)
{
    QStringList titles;
    for (QAction* a : Frame().menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{Screen("ﾌｧｲﾙ(&F)"), Screen("編集(&E)"), Screen("表示(&V)"), Screen("挿入(&I)"),
                                   Screen("通信(&C)"), Screen("ｵﾌﾟｼｮﾝ(&O)"), Screen("ｳｨﾝﾄﾞｳ(&W)"),
                                   Screen("ﾍﾙﾌﾟ(&H)")}));
    // The shortcuts are compared as key sequences, so the spelling in the command table does not
    // matter.
    EXPECT_EQ(Frame().GetAction(ID_COMM_AUTOPATROL)->shortcut(), QKeySequence(QStringLiteral("F4")));
    EXPECT_EQ(Frame().GetAction(ID_COMM_ABORT)->shortcut(), QKeySequence(QStringLiteral("Shift+F5")));
    EXPECT_EQ(Frame().GetAction(ID_COMM_LOGIN_ONLY)->text(), Screen("ﾛｸﾞｲﾝのみ/切断(&L)"));
}

TEST_F(MainFrame, APlacementRecordIsFortyFourBytesAndComesBack)
{
    const std::vector<uint8_t> bytes = CMainFrame::MakePlacement(QRect(10, 20, 300, 200), 3);
    ASSERT_EQ(bytes.size(), PLACEMENT_BYTES);
    QRect rect;
    int show = 0;
    ASSERT_TRUE(CMainFrame::ReadPlacement(bytes, rect, show));
    EXPECT_EQ(rect, QRect(10, 20, 300, 200));
    EXPECT_EQ(show, 3);
    // One byte short is enough for refusal: a record of any other origin or length must not be
    // read as a position.
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    EXPECT_FALSE(CMainFrame::ReadPlacement(shorter, rect, show));

    // A stored placement is taken; a minimised one shows normally.
    const std::vector<uint8_t> minimised = CMainFrame::MakePlacement(QRect(30, 40, 500, 300), 2);
    CProfile::Instance().WriteProfileBinary("Settings", "MainFrame", minimised.data(), minimised.size());
    Frame().RestorePlacement();
    EXPECT_FALSE(Frame().isMinimized());
    EXPECT_EQ(Frame().geometry().size(), QSize(500, 300));
}

TEST_F(MainFrame, AnotherInstancesQuestionIsAnsweredWithoutRegardToCase)
{
    EXPECT_FALSE(Frame().IsUserIdOpen("ABC12345"));  // nothing open
    OpenDoc();
    EXPECT_TRUE(Frame().IsUserIdOpen("abc12345"));
    // The first 8 characters match, so the rest is ignored. "ABC1234" has only 7 and differs at
    // the eighth, and an empty ID matches nothing.
    EXPECT_TRUE(Frame().IsUserIdOpen("ABC12345XYZ"));  // at most 8 characters are compared
    EXPECT_FALSE(Frame().IsUserIdOpen("ABC1234"));
    EXPECT_FALSE(Frame().IsUserIdOpen(""));
    Frame().UpdateFrameTitle();
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Velumin - ABC12345"));
}

// ---- The desktop services ----

TEST(QtShellServices, OnlyLinksOfKnownSchemesAreHandedOn)
{
    struct Case {
        const char* path;
        const char* url;  // empty: refused
    };
    // Web and mail links pass unchanged. A plain path becomes a file link with its ".." resolved,
    // so /tmp/x/../y.txt turns into /tmp/y.txt. The two schemes at the end give an empty link,
    // which means refused.
    const Case cases[] = {
        {"https://example.com/a?b=1", "https://example.com/a?b=1"},
        {"mailto:abc12345@example.com", "mailto:abc12345@example.com"},
        {"/tmp/x/file.txt", "file:///tmp/x/file.txt"},
        {"/tmp/x/../y.txt", "file:///tmp/y.txt"},
        {"javascript:alert(1)", ""},
        {"smb://host/share", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CQtShellServices::UrlOf(c.path).toString(), QString::fromUtf8(c.url)) << c.path;
}

TEST(QtShellServices, OpensThroughTheDesktopAndReportsAFailure)
{
    CMessageQueue queue;
    CTestUiServices ui(queue);
    // The application keeps only a pointer to this local object, so it is set back to null before
    // the test returns.
    GetApp().m_pUiServices = &ui;
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/a.txt";
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    CQtShellServices services;
    std::vector<QUrl> opened;
    // The opener stands in for the desktop: nothing is launched, and the links that would have
    // been opened are collected.
    services.SetOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(services.OpenWithShell(file, {}));
    // The missing file is refused before the opener is reached; the single entry in opened
    // confirms it for this call and for the refused scheme below.
    EXPECT_FALSE(services.OpenWithShell(file + ".missing", {}));
    // The asynchronous form returns no result. Its failure comes as message 1105 through the user
    // interface services, once events have run.
    services.OpenWithShellAsync("javascript:alert(1)");
    EXPECT_TRUE(RunEventsUntil([&] { return ui.WasAsked(1105); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(file)));
    GetApp().m_pUiServices = nullptr;
}

TEST(QtShellServices, KeyNamesFiltersAndTheBuiltInKeys)
{
    CQtShellServices services;
    // The numbers are Windows virtual key codes; for letters the code is the character itself. A
    // code without a key gives an empty name.
    EXPECT_EQ(services.GetKeyName(0x73), "F4");
    EXPECT_EQ(services.GetKeyName('A'), "A");
    EXPECT_EQ(services.GetKeyName(0x11), "Ctrl");
    EXPECT_FALSE(services.GetKeyName(0x21).empty());  // Page Up
    EXPECT_TRUE(services.GetKeyName(0xFF).empty());
    EXPECT_EQ(CQtShellServices::QtFilterOf(Sjis("すべてのﾌｧｲﾙ (*.*) |*.*||")), Screen("すべてのﾌｧｲﾙ (*.*) (*.*)"));
    // The Windows filter is a list of text and pattern pairs split by "|". Each pair becomes a
    // text with its patterns in brackets, ";" turns into a blank and the pairs are joined by ";;".
    // Brackets already in the text are kept, which is why the case above shows its pattern twice.
    EXPECT_EQ(CQtShellServices::QtFilterOf("Text|*.txt;*.log|All|*.*||"), QStringLiteral("Text (*.txt *.log);;All (*.*)"));
    const std::vector<AccelEntry> keys = services.LoadAccelerators(102);
    // The flags must match exactly: a plain F5 entry would not be taken for Shift+F5, whose flags
    // are FVIRTKEY and FSHIFT together.
    const auto has = [&](uint8_t flags, uint16_t key, uint32_t cmd) {
        for (const AccelEntry& e : keys)
            if (e.fVirt == flags && e.key == key && e.cmd == cmd)
                return true;
        return false;
    };
    EXPECT_TRUE(has(FVIRTKEY, 0x73, ID_COMM_AUTOPATROL));
    EXPECT_TRUE(has(FVIRTKEY | FSHIFT, 0x74, ID_COMM_ABORT));
    EXPECT_GT(services.GetWheelScrollLines(), 0);
}

// ---- Pictures ----

class Pictures : public testing::Test, public ShellFixture {};

TEST_F(Pictures, TheMainWindowTheLoginAndTheVersionDialog)
{
    // Two members are created so that the login dialog has a choice of IDs in its picture.
    CreateMember("ABC12345", "pw");
    CreateMember("XYZ00001", "pw");
    realLink = true;  // the menus as the program enables them
    CShellApp& app = MakeApp();
    // InitInstance() brings up the login, so the hook that answers it is set beforehand. The
    // picture is taken after the fields are filled and before OK is clicked, as the click ends the
    // dialog.
    login = [&](CLoginDlg& dialog) {
        return AnswerDialog(dialog, [&] {
            dialog.IdBox()->setCurrentIndex(0);
            dialog.PasswordEdit()->setText(QStringLiteral("pw"));
            dialog.resize(420, 150);
            const QImage picture = Snapshot(dialog);
            EXPECT_TRUE(picture.save(OutputPath("shell-login.png")));
            // The share of drawn pixels is only a floor against a blank picture. What the window
            // looks like is left to whoever opens the saved file.
            EXPECT_GT(DrawnShare(picture), 0.05);
            dialog.OkButton()->click();
        });
    };
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    frame->resize(720, 460);
    frame->SetStatusText(Sjis("ﾚﾃﾞｨ"));
    frame->StartConnectTimer();
    // The idle pass is run by hand, so that the panes and buttons are up to date in the picture
    // without waiting for the event loop.
    frame->RunIdle();
    const QImage window = Snapshot(*frame);
    EXPECT_TRUE(window.save(OutputPath("shell-mainframe.png")));
    EXPECT_GT(DrawnShare(window), 0.03);

    QMenu* comm = frame->FindMenu(Sjis("通信(&C)"));
    ASSERT_NE(comm, nullptr);
    // The menu is opened without blocking, so the picture can be taken while it stands open;
    // showing it also updates the state of its items.
    comm->popup(frame->mapToGlobal(QPoint(120, 24)));
    const QImage menu = Snapshot(*comm);
    EXPECT_TRUE(menu.save(OutputPath("shell-menu-comm.png")));
    comm->hide();

    CVersionDlg about(frame);
    about.show();
    const QImage version = Snapshot(about);
    EXPECT_TRUE(version.save(OutputPath("shell-version.png")));
    EXPECT_GT(DrawnShare(version), 0.03);
    about.close();
    // The window is closed through the fixture, and the test requires that the closing is not
    // refused.
    EXPECT_TRUE(CloseMainWindow());
}

}  // namespace

TEST_F(MainFrame, TheProgramsLinkTakesTheRecordMessagesAndTheTelnetNotices)
{
    OpenDoc();
    CPatrolLink link(m_queue);
    CMainFrame frame(m_queue, link);
    // The patrol's thread finds the frame by this pointer, so it must be set before the thread
    // starts.
    GetApp().SetMainWnd(&frame);
    // A refused ID reserved for addition, sent to the own patio's block (no key)
    // and found again, both from the patrol's side.
    auto* added = new MaintenanceEntry;
    added->m_nValue = 2;
    added->m_szID = "XYZ00001";
    std::atomic<LRESULT> found{0};  // set by the patrol's side, read by this one
    std::thread patrol([&] {
        // The entry crosses the threads as a pointer in lParam. The send returns only after it has
        // been handled, so the search that follows is certain to come after the addition.
        GetApp().SendToMainWnd(WM_KAV_RECORDADD, 0, reinterpret_cast<LPARAM>(added));
        int32_t pos = 0;
        // pos lives on the patrol thread's stack, which is still there because the sender waits
        // for the answer. That answer is itself a pointer to the entry found, or zero for none.
        found = GetApp().SendToMainWnd(WM_KAV_RECORDFIND2, 0, reinterpret_cast<LPARAM>(&pos));
    });
    // Events run until the second answer is stored; the join then cannot wait on an unhandled
    // message.
    EXPECT_TRUE(RunEventsUntil([&] { return found != 0; }));
    patrol.join();
    EXPECT_EQ(reinterpret_cast<MaintenanceEntry*>(found.load())->m_szID, "XYZ00001");
    // A socket notice that names no socket of the document is taken and ignored.
    EXPECT_EQ(frame.SendMessage(WM_KAV_SOCKET, 12345, 1), 1);
    GetApp().SetMainWnd(nullptr);
}
