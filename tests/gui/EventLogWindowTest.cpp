// The event log window: its rows follow the document's log through the hints
// (in order, the oldest dropped at the limit, emptied in every window), the
// selected entry is copied as one line, a picture is written for a person to
// look at, and a real patrol against the test host fills an open window while
// it runs.

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/MyChildFrame.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "platform/Profile.h"
#include "res/StringTable.h"
#include "framework/TestUiServices.h"
#include "framework/AppState.h"
#include "shell/EventLogFrame.h"
#include "shell/EventLogModel.h"
#include "shell/EventLogView.h"
#include "shell/MainFrame.h"
#include "store/KavDoc.h"
#include "testhost/TelnetHost.h"

namespace {

constexpr uint32_t IDS_OPENED_FOR = 16857;  // "%1" is the user ID
constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;
constexpr uint32_t IDS_PATROL_ENDED = 30212;

QString RowText(const CEventLogView& view, int row)
{
    return view.GetModel().data(view.GetModel().index(row, CEventLogModel::kTextColumn), Qt::DisplayRole).toString();
}

QString EntryText(const CEventLog& log, int index)
{
    return QString::fromStdString(Cp932ToUtf8(log.GetEventLogEntry(index)->m_strText));
}

class EventLogWindow : public testing::Test {
protected:
    void SetUp() override { doc = std::make_unique<CKavDoc>(); }

    void Add(const char* utf8) { doc->GetEventLog().AddEventLogFormat(IDS_OPENED_FOR, Sjis(utf8)); }

    // Every row shows the entry of its index.
    void ExpectRowsFollowTheLog(const CEventLogView& view)
    {
        const CEventLog& log = doc->GetEventLog();
        ASSERT_EQ(view.GetModel().rowCount(), log.GetEventLogCount());
        for (int i = 0; i < log.GetEventLogCount(); ++i)
            EXPECT_EQ(RowText(view, i), EntryText(log, i)) << i;
    }

    std::unique_ptr<CKavDoc> doc;
};

TEST_F(EventLogWindow, RowsFollowTheLogAndTheLimitDropsTheOldest)
{
    CEventLogView view(*doc);
    view.OnInitialUpdate();
    Add("ABC00001");
    Add("ABC00002");
    ExpectRowsFollowTheLog(view);
    EXPECT_NE(RowText(view, 1).indexOf(QStringLiteral("ABC00002")), -1);

    doc->GetEventLog().SetEventLogLimit(4);
    for (int i = 3; i <= 9; ++i)
        Add(("ABC0000" + std::to_string(i)).c_str());
    EXPECT_EQ(view.GetModel().rowCount(), 4);
    EXPECT_NE(RowText(view, 0).indexOf(QStringLiteral("ABC00006")), -1);
    EXPECT_NE(RowText(view, 3).indexOf(QStringLiteral("ABC00009")), -1);
    ExpectRowsFollowTheLog(view);

    // Lowering the limit drops the oldest at once.
    doc->GetEventLog().SetEventLogLimit(2);
    ExpectRowsFollowTheLog(view);
    EXPECT_NE(RowText(view, 0).indexOf(QStringLiteral("ABC00008")), -1);

    // A second window opened now shows the same rows; clearing empties both.
    CEventLogView second(*doc);
    second.OnInitialUpdate();
    ExpectRowsFollowTheLog(second);
    doc->GetEventLog().RemoveAllEntries();
    EXPECT_EQ(view.GetModel().rowCount(), 0);
    EXPECT_EQ(second.GetModel().rowCount(), 0);
}

TEST_F(EventLogWindow, TheClearCommandAsksFirstAndEmptiesEveryWindow)
{
    CMessageQueue queue;
    CTestUiServices ui(queue);
    GetApp().m_pUiServices = &ui;
    CEventLogView a(*doc), b(*doc);
    a.OnInitialUpdate();
    b.OnInitialUpdate();
    Add("ABC00001");
    ui.QueueReply(IDNO);
    EXPECT_TRUE(a.OnCmdMsg(ID_EVENTLOG_CLEAR, nullptr));
    EXPECT_EQ(b.GetModel().rowCount(), 1);
    ui.QueueReply(IDYES);
    EXPECT_TRUE(a.OnCmdMsg(ID_EVENTLOG_CLEAR, nullptr));
    EXPECT_TRUE(ui.WasAsked(IDS_CONFIRM_CLEAR_EVENTLOG));
    EXPECT_EQ(a.GetModel().rowCount(), 0);
    EXPECT_EQ(b.GetModel().rowCount(), 0);
    GetApp().m_pUiServices = nullptr;
}

TEST_F(EventLogWindow, CopyTakesTheSelectedEntryAsOneLineAndNothingWithoutOne)
{
    CEventLogView view(*doc);
    view.OnInitialUpdate();
    Add("ABC00001");
    // An argument far longer than the copy block, of double-byte characters.
    std::string wide;
    for (int i = 0; i < 700; ++i)
        wide += "漢";
    Add(wide.c_str());

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    CCmdUI state(ID_EDIT_COPY);
    ASSERT_TRUE(view.OnCmdMsg(ID_EDIT_COPY, &state));
    EXPECT_FALSE(state.m_bEnabled);
    view.OnEditCopy();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    view.setCurrentIndex(view.GetModel().index(0, 0));
    const CEventLogEntry first = *doc->GetEventLog().GetEventLogEntry(0);
    view.OnEditCopy();
    EXPECT_EQ(clipboard->text().toStdString(),
              Cp932ToUtf8(CEventLogModel::FormatTime(first) + "\t" + first.m_strText));

    view.setCurrentIndex(view.GetModel().index(1, 1));
    const std::string line = view.GetSelectedLine();
    EXPECT_LE(line.size(), COPY_BLOCK_BYTES - 1);
    EXPECT_GT(line.size(), COPY_BLOCK_BYTES - 3);
    EXPECT_NE(Cp932ByteTypeAt(line, line.size() - 1), CP932_LEAD);
    view.OnEditCopy();
    EXPECT_EQ(clipboard->text().toStdString(), Cp932ToUtf8(line));
}

// The picture says what kind of event it was: good news is not drawn as an
// error although the log files it under the errors' category and sound.
TEST(EventLogPicture, ByWhatTheEntryTells)
{
    struct Case {
        uint32_t id;
        int32_t category;
        const char* icon;
    };
    for (const Case c : {Case{30219, EVENTLOG_CATEGORY_ERROR, "list-add"}, Case{30361, EVENTLOG_CATEGORY_ERROR, "list-add"},
                         Case{18322, EVENTLOG_CATEGORY_INFO, "list-add"},
                         Case{30221, EVENTLOG_CATEGORY_ERROR, "dialog-warning"},
                         Case{28679, EVENTLOG_CATEGORY_ERROR, "dialog-error"},
                         Case{16860, EVENTLOG_CATEGORY_INFO, "dialog-information"},
                         // Read from the file: the id is gone, the category stays.
                         Case{0, EVENTLOG_CATEGORY_ERROR, "dialog-error"},
                         Case{0, EVENTLOG_CATEGORY_INFO, "dialog-information"}}) {
        CEventLogEntry entry;
        entry.m_nId = c.id;
        entry.m_nCategory = c.category;
        EXPECT_STREQ(CEventLogModel::IconName(entry), c.icon) << c.id;
    }
}

TEST_F(EventLogWindow, PictureWithJapaneseEntries)
{
    CEventLogView view(*doc);
    view.OnInitialUpdate();
    for (const char* id : {"KAV00001", "接続しました", "ﾒｰﾙを受信しました", "巡回を終了しました"})
        Add(id);
    view.resize(760, 200);
    view.show();
    const QImage image = Snapshot(view);
    EXPECT_TRUE(image.save(OutputPath("eventlog-window.png")));
    EXPECT_GT(DrawnShare(image), 0.02);
}

// ---- During a real patrol ----

class EventLogDuringPatrol : public testing::Test, public ShellFixture {
protected:
    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

};

TEST_F(EventLogDuringPatrol, AnOpenWindowFillsInOrderWhileThePatrolRuns)
{
    // The member's first start opens the event log window; its record brings
    // it back for the patrol.
    CreateMember("KAV00001", "pass1234");
    CTelnetHost host(CHostScenario::Standard("KAV00001", "pass1234"));
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(DataRoot() + "/KAV00001/LOG")));

    realLink = true;
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"/x", "KAV00001;pass1234"}));
    CKavDoc* doc = app.GetDocument();
    ASSERT_NE(doc, nullptr);
    doc->GetHostSession().m_dwIdleTime = 150;
    doc->GetHostSession().m_dwTimeout = 8000;
    // The first start also opened a browser window; the event log is one of
    // the windows brought back.
    std::vector<CEventLogFrame*> frames;
    for (CMyChildFrame* frame : CMyChildFrame::FramesOf(doc))
        if (auto* eventLog = dynamic_cast<CEventLogFrame*>(frame))
            frames.push_back(eventLog);
    ASSERT_EQ(frames.size(), 1u);
    CEventLogView& view = frames[0]->GetView();

    // What each new row shows, and whether the patrol was still running then.
    struct Seen {
        QString text;
        bool patrolRunning;
    };
    std::vector<Seen> seen;
    QObject::connect(&view.GetModel(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int) {
        seen.push_back({RowText(view, first), doc->HasPatrolThread()});
    });
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(RunEventsUntil([&] { return !main->isVisible(); }, 120000));
    EXPECT_EQ(doc->GetLastPatrolResult(), PATROL_OK);

    const CEventLog& log = doc->GetEventLog();
    ASSERT_EQ(view.GetModel().rowCount(), log.GetEventLogCount());
    for (int i = 0; i < log.GetEventLogCount(); ++i)
        EXPECT_EQ(RowText(view, i), EntryText(log, i)) << i;
    // The rows came one by one as the entries were made, the login's while the
    // patrol still ran.
    const QString login = QString::fromStdString(Cp932ToUtf8(LoadString(IDS_LOGIN_SUCCEEDED)));
    bool loginSeenRunning = false;
    for (const Seen& s : seen)
        loginSeenRunning = loginSeenRunning || (s.patrolRunning && s.text.startsWith(login.left(4)));
    EXPECT_TRUE(loginSeenRunning);
    EXPECT_GE(seen.size(), 4u);
    std::vector<uint32_t> ids;
    for (const auto& e : log.GetEntries())
        ids.push_back(e.m_nId);
    EXPECT_NE(std::find(ids.begin(), ids.end(), IDS_PATROL_ENDED), ids.end());
    DestroyApp();
}

}  // namespace
