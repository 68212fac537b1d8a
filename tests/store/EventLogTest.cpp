/*
 * Drives CEventLog with a fixed clock and with callbacks that record what it would show, play or
 * announce. An add turns an id and an optional argument into a code page 932 text; the id then
 * decides which of the status bar, patrol bar, sound player and entry list it reaches, and a kept
 * entry is announced by a hint with its index. The tests compare these recordings with the entries
 * left in the log. They also cover the entry limit, clearing after a question, the stored form and
 * adds from worker threads. Callbacks may run on those workers, so they share one mutex, and the
 * tests read the recordings once the workers are joined.
 */
#include "store/EventLog.h"

#include "framework/AppState.h"
#include "framework/Archive.h"
#include "framework/Document.h"
#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/TestUiServices.h"
#include "framework/View.h"
#include "platform/Codepage.h"
#include "store/KavDocSettings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr FileTime kClock = 0x01DB123456789ABCull;

// The literals here are UTF-8 while the log's texts are in code page 932, so expected texts go
// through this first.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

struct Hint {
    LPARAM hint;
    int32_t index;
    bool operator==(const Hint&) const = default;
};

// An event log with every effect recorded instead of shown or played.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each slot gets its own file name, so a recorded name tells which sound index was played:
        // "s9.wav" is index 9.
        for (size_t i = 0; i < CKavDocSettings::kSoundCount; ++i)
            m_settings.m_strSoundFiles[i] = "s" + std::to_string(i) + ".wav";
        m_settings.m_bEnableSound = true;
        // The sound device belongs to the application object that all tests share, so TearDown
        // puts the old value back.
        m_savedDevice = GetApp().m_nSoundDevice;
        GetApp().m_nSoundDevice = 1;
        m_log.SetHintCallback([this](LPARAM h, int32_t i) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_hints.push_back({h, i});
            // Kept in step with m_hints, to show on which thread each hint was sent.
            m_hintThreads.push_back(std::this_thread::get_id());
        });
        m_log.SetStatusBarCallback([this](const std::string& t) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_status.push_back(t);
        });
        m_log.SetPatrolBarCallback([this](const std::string& t) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_patrolBar.push_back(t);
        });
        m_log.SetSoundPlayer([this](const std::string& f) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sounds.push_back(f);
        });
        m_log.SetClock([] { return kClock; });
    }
    void TearDown() override { GetApp().m_nSoundDevice = m_savedDevice; }

    // The texts carry the numbers 0 to n - 1, so a test can tell from them which entries survived.
    void AddNumbered(int n)
    {
        for (int i = 0; i < n; ++i)
            m_log.AddEventLogFormat(16857, std::to_string(i));
    }
    // value() throws for an index without an entry, which fails the test instead of reading
    // nothing.
    std::string Text(int32_t index) const { return m_log.GetEventLogEntry(index).value().m_strText; }
    // Clears the recordings only: the log's entries and m_hintThreads stay. It takes no lock, so
    // no worker may be adding meanwhile.
    void Forget()
    {
        m_hints.clear();
        m_status.clear();
        m_patrolBar.clear();
        m_sounds.clear();
    }

    // Must stand before m_log, which is initialised from it; members are built in the order of
    // their declaration.
    CKavDocSettings m_settings;
    CEventLog m_log{m_settings};
    std::mutex m_mutex;
    std::vector<Hint> m_hints;
    std::vector<std::thread::id> m_hintThreads;
    std::vector<std::string> m_status, m_patrolBar, m_sounds;
    int32_t m_savedDevice = 0;
};

}  // namespace

TEST_F(EventLogTest, EntryFromIdWithItsArgument)
{
    m_log.AddEventLogFormat(30217, Sjis("ﾌｧｲﾙ交換"));
    const std::string expected = Sjis("電子会議名が 'ﾌｧｲﾙ交換' に変更されました");
    ASSERT_EQ(m_log.GetEventLogCount(), 1);
    const CEventLogEntry e = *m_log.GetEventLogEntry(0);
    EXPECT_EQ(e.m_strText, expected);
    EXPECT_EQ(e.m_ftTime, kClock);
    EXPECT_EQ(e.m_nCategory, EVENTLOG_CATEGORY_ERROR);
    EXPECT_EQ(m_hints, (std::vector<Hint>{{HINT_EVENTLOG, 0}}));
    EXPECT_EQ(m_status, std::vector<std::string>{expected});
    EXPECT_EQ(m_patrolBar, std::vector<std::string>{expected});
    // 30217 has sound index 9 in the table of CategoryAndSoundPerId.
    EXPECT_EQ(m_sounds, std::vector<std::string>{"s9.wav"});
    // One past the last entry and a negative index both give no entry rather than an error.
    EXPECT_FALSE(m_log.GetEventLogEntry(1).has_value());
    EXPECT_FALSE(m_log.GetEventLogEntry(-1).has_value());
}

TEST_F(EventLogTest, ArgumentIsTakenAsItStands)
{
    // A host text holding "%1" is not expanded again, and one without "%1" in its
    // pattern leaves no placeholder behind.
    m_log.AddEventLogFormat(30219, "%1%2");
    m_log.AddEventLog(30209);
    EXPECT_EQ(Text(0), Sjis("新しい電子会議 '%1%2' を追加しました"));
    EXPECT_EQ(Text(1), Sjis("ﾛｸﾞｱｳﾄ時刻が一致していません。"));
}

TEST_F(EventLogTest, OverlongArgumentIsCutOnACharacterBoundary)
{
    // The argument is kMaxArgument + 1 bytes long: single-byte letters, then one character of two
    // bytes. A cut at exactly kMaxArgument would keep only the first half of that character, so
    // the whole character has to go.
    const std::string arg = std::string(CEventLog::kMaxArgument - 1, 'a') + Sjis("表");
    m_log.AddEventLogFormat(30219, arg);
    const std::string expected = Sjis("新しい電子会議 '") + std::string(CEventLog::kMaxArgument - 1, 'a') +
                                 Sjis("' を追加しました");
    EXPECT_EQ(Text(0), expected);
}

TEST_F(EventLogTest, CategoryAndSoundPerId)
{
    const struct {
        uint32_t id;
        int32_t category;
        int32_t sound;  // -1 none
        bool patrolBar;
    } cases[] = {
        {30208, 14, 0, true},   {30209, 15, 1, true},    {30210, 14, 2, true},   {30213, 14, 5, true},
        {30214, 15, 6, true},   {30215, 15, 7, true},    {30216, 14, 8, true},   {30217, 15, 9, true},
        {30222, 15, 14, true},  {30223, 14, -1, true},   {30207, 14, -1, true},  {1151, 15, 15, true},
        {1150, 14, -1, true},   {1193, 15, 15, true},    {28679, 15, 15, true},  {28680, 14, -1, true},
        {28681, 15, 15, true},  {28685, 15, 15, true},   {28687, 15, 15, true},  {28688, 14, -1, true},
        {28689, 15, 15, false}, {28704, 15, 15, true},   {28705, 14, -1, true},  {28711, 14, -1, true},
        {28712, 15, 15, true},  {28735, 15, 15, true},   {28736, 14, -1, true},  {28743, 15, 15, true},
        {28744, 14, -1, true},  {28748, 15, 15, true},   {28749, 15, 15, true},  {28750, 14, -1, true},
        {28753, 15, 15, true},  {28754, 15, 15, true},   {28755, 14, -1, true},  {16857, 14, -1, true},
        {1055, 14, -1, false},  {1058, 14, -1, false},   {1065, 14, -1, false},  {1072, 14, -1, false},
        {1085, 14, -1, false},  {16840, 14, -1, false},  {16837, 14, -1, true},
        // A new patio room is the new room's event under a text of its own.
        {30219, 15, 11, true},  {30361, 15, 11, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetEventLogCategory(c.id), c.category);
        EXPECT_EQ(GetEventSoundIndex(c.id), c.sound);
        EXPECT_EQ(ShowsInPatrolBar(c.id), c.patrolBar);

        Forget();
        // Id 16837 holds the patrol bar. Without this release the rows after it, 30219 and 30361,
        // would find the bar held and record nothing there.
        m_log.ReleasePatrolBar();
        m_log.AddEventLog(c.id);
        EXPECT_EQ(m_log.GetEntries().back().m_nCategory, c.category);
        // A row with sound -1 expects no call of the player at all, not a call with an empty name.
        const std::vector<std::string> sound =
            c.sound < 0 ? std::vector<std::string>{} : std::vector<std::string>{m_settings.GetSoundFile(c.sound)};
        EXPECT_EQ(m_sounds, sound);
        EXPECT_EQ(m_patrolBar.size(), c.patrolBar ? 1u : 0u);
        // The status bar gets the text of every id in the table, also of those kept off the patrol
        // bar.
        EXPECT_EQ(m_status.size(), 1u);
    }
}

TEST_F(EventLogTest, SoundPlaysOnlyWhenEverythingAllowsIt)
{
    // The first row meets every condition, and each later row breaks just one of them.
    const struct {
        const char* what;
        bool enabled;
        int32_t device;
        const char* file;
        bool plays;
    } cases[] = {
        {"all set", true, 1, "new.wav", true},
        {"sounds off", false, 1, "new.wav", false},
        {"no device", true, 0, "new.wav", false},
        {"no file chosen", true, 1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forget();
        m_settings.m_bEnableSound = c.enabled;
        GetApp().m_nSoundDevice = c.device;
        // Slot 3 is the one 30211 plays. The other slots keep their names from SetUp, so the last
        // row is silent only because this one is empty.
        m_settings.m_strSoundFiles[3] = c.file;
        m_log.AddEventLog(30211);
        EXPECT_EQ(m_sounds.size(), c.plays ? 1u : 0u);
        // c must be a reference into the array for this to give the row's index. One entry is
        // added per row, so after row 0 the log holds 1.
        EXPECT_EQ(m_log.GetEventLogCount(), static_cast<int32_t>(&c - cases) + 1);  // the entry in every case
    }
}

// The program's own player search (no player of the test's): with no player
// program on PATH the first sound that is due says so once; silence after.
TEST_F(EventLogTest, AMissingPlayerIsOneLogLine)
{
    // A log of its own, without SetSoundPlayer, so that the search for a player program really
    // runs. Sound is on and a device is set by SetUp; otherwise no sound would be due.
    CEventLog log(m_settings);
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/velumin-noplayer-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const char* oldPath = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", folder, 1);
    log.AddEventLog(30211);
    log.AddEventLog(30212);
    log.AddEventLog(16857);  // no sound: nothing to report
    ::setenv("PATH", saved.c_str(), 1);
    ::rmdir(folder);
    std::vector<uint32_t> ids;
    for (const CEventLogEntry& e : log.GetEntries())
        ids.push_back(e.m_nId);
    // The report comes right behind the entry whose sound was due. 30212 has a sound too, yet adds
    // no second report.
    EXPECT_EQ(ids, (std::vector<uint32_t>{30211, IDS_NO_SOUND_PLAYER, 30212, 16857}));
}

TEST_F(EventLogTest, TransferByteCountIsShownButNotKept)
{
    // This id reaches both bars but makes no entry, and with no entry there is no hint.
    m_log.AddEventLogFormat(16862, "4096");
    EXPECT_EQ(m_log.GetEventLogCount(), 0);
    EXPECT_TRUE(m_hints.empty());
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_EQ(m_status, std::vector<std::string>{Sjis("4096 ﾊﾞｲﾄが転送されました")});
    EXPECT_EQ(m_patrolBar, m_status);
}

TEST_F(EventLogTest, SkippingHoldsThePatrolBarUntilReleased)
{
    // This id shows its own text and then holds the patrol bar. The next two texts reach only the
    // status bar, which is why three are counted there against one here.
    m_log.AddEventLog(16837);
    m_log.AddEventLog(30212);
    m_log.AddEventLog(30215);
    EXPECT_EQ(m_patrolBar, std::vector<std::string>{Sjis("ｽｷｯﾌﾟしています")});
    EXPECT_EQ(m_status.size(), 3u);
    EXPECT_TRUE(m_log.IsPatrolBarHeld());

    m_log.ReleasePatrolBar();  // a connection or a patrol starts
    m_log.AddEventLog(30212);
    EXPECT_EQ(m_patrolBar.back(), Sjis("自動巡回が終了しました"));

    m_log.AddEventLog(16837);
    // A reset lifts the hold as well, without a call of ReleasePatrolBar.
    m_log.ResetEventLog();  // a new document
    EXPECT_FALSE(m_log.IsPatrolBarHeld());
}

TEST_F(EventLogTest, FullLogDropsTheOldest)
{
    m_log.SetEventLogLimit(3);
    AddNumbered(3);
    m_hints.clear();
    m_log.AddEventLogFormat(16857, "3");
    // The log held 0, 1 and 2. Adding 3 drops 0 and moves the others down by one, so the new entry
    // sits at index 2. The separate hint tells a view that the indexes it knew have shifted.
    EXPECT_EQ(m_hints, (std::vector<Hint>{{HINT_EVENTLOG_ROLLED, 2}}));
    ASSERT_EQ(m_log.GetEventLogCount(), 3);
    EXPECT_EQ(Text(0), Sjis("ﾕｰｻﾞｰ ID: 1 を開きました"));
    EXPECT_EQ(Text(2), Sjis("ﾕｰｻﾞｰ ID: 3 を開きました"));
}

TEST_F(EventLogTest, LoweringTheLimit)
{
    const struct {
        int entries;
        int32_t limit;
        int32_t left;
        bool hint;
    } cases[] = {
        {25, 10, 10, true},   // the 15 oldest go
        {5, 10, 5, false},    // nothing to drop
        {25, 100, 25, false},  // the same limit: nothing at all
        {25, 0, 0, true},
        {25, -5, 0, true},    // counts as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Also brings back the default limit. Without it the third row would still have the limit
        // 10 of the rows before, and its 25 entries would not fit.
        m_log.ResetEventLog();
        AddNumbered(c.entries);
        // Drops the hints of the adds, so that what is counted below comes from the change of
        // limit alone.
        m_hints.clear();
        m_log.SetEventLogLimit(c.limit);
        EXPECT_EQ(m_log.GetEventLogCount(), c.left);
        EXPECT_EQ(m_hints.size(), c.hint ? 1u : 0u);
        if (c.hint) {
            EXPECT_EQ(m_hints[0].hint, HINT_EVENTLOG_TRIMMED);
        }
        if (c.left > 0) {  // the newest stay
            // With 25 entries cut to 10, index 9 must hold number 24, the last one added.
            const std::string newest = "ﾕｰｻﾞｰ ID: " + std::to_string(c.entries - 1) + " を開きました";
            EXPECT_EQ(Text(c.left - 1), Sjis(newest.c_str()));
        }
    }
}

TEST_F(EventLogTest, RaisingTheLimitKeepsEveryEntry)
{
    m_log.SetEventLogLimit(5);
    AddNumbered(5);
    m_hints.clear();
    m_log.SetEventLogLimit(50);
    AddNumbered(10);
    EXPECT_EQ(m_log.GetEventLogCount(), 15);
    // The five entries already there keep indexes 0 to 4, so the first new one is announced as an
    // ordinary add at index 5.
    EXPECT_EQ(m_hints.front(), (Hint{HINT_EVENTLOG, 5}));
}

TEST_F(EventLogTest, LimitZeroKeepsNothingAndNeverDropsFromAnEmptyLog)
{
    m_log.SetEventLogLimit(0);
    m_log.AddEventLog(30215);
    m_log.AddEventLog(30212);
    EXPECT_EQ(m_log.GetEventLogCount(), 0);
    // An empty log with limit 0 is already full, but there is nothing to roll out, so not even a
    // rolled hint may be sent.
    EXPECT_TRUE(m_hints.empty());
    // The rest of an entry still happens.
    EXPECT_EQ(m_status.size(), 2u);
    EXPECT_EQ(m_sounds, (std::vector<std::string>{"s7.wav", "s4.wav"}));
}

TEST_F(EventLogTest, MoreEntriesThanTheLimitFromAFile)
{
    // A file saved with a higher limit than its limit value says: the next add
    // brings the log down to the limit.
    CKavDocSettings settings;
    CEventLog source(settings);
    source.SetClock([] { return kClock; });
    for (int i = 0; i < 6; ++i)
        source.AddEventLogFormat(16857, std::to_string(i));
    CArchive out = CArchive::ForStoring();
    source.Serialize(out);

    // Sets the limit without trimming, and loading does not trim either: all six entries stay and
    // no hint is sent until the next add.
    m_log.SetEventLogLimitForLoad(3);
    CArchive in = CArchive::ForLoading(out.TakeBytes());
    m_log.Serialize(in);
    EXPECT_EQ(m_log.GetEventLogCount(), 6);
    EXPECT_TRUE(m_hints.empty());
    m_log.AddEventLogFormat(16857, "6");
    EXPECT_EQ(m_log.GetEventLogCount(), 3);
    // Six loaded entries and the new one make seven. Numbers 0 to 3 go in one step and 4, 5 and 6
    // stay, so a single hint with index 2 covers the whole drop.
    EXPECT_EQ(m_hints, (std::vector<Hint>{{HINT_EVENTLOG_ROLLED, 2}}));
    EXPECT_EQ(Text(0), Sjis("ﾕｰｻﾞｰ ID: 4 を開きました"));
}

TEST_F(EventLogTest, ResetEmptiesAndRestoresTheLimit)
{
    m_log.SetEventLogLimit(7);
    AddNumbered(3);
    m_hints.clear();
    // Empties the log silently, unlike ClearEventLog, which sends HINT_EVENTLOG_CLEARED.
    m_log.ResetEventLog();
    EXPECT_EQ(m_log.GetEventLogCount(), 0);
    EXPECT_EQ(m_log.GetEventLogLimit(), CEventLog::kNewLimit);
    EXPECT_TRUE(m_hints.empty());
}

TEST_F(EventLogTest, ClearAsksFirst)
{
    CMessageQueue queue;
    CTestUiServices ui(queue);
    // The test's services are a local object, so the shared pointer must be put back before the
    // function ends.
    CUiServices* saved = GetApp().m_pUiServices;
    GetApp().m_pUiServices = &ui;
    AddNumbered(4);
    m_hints.clear();

    // The reply has to be queued before the call, because ClearEventLog asks its question while it
    // runs.
    ui.QueueReply(IDNO);
    m_log.ClearEventLog();
    EXPECT_EQ(m_log.GetEventLogCount(), 4);
    EXPECT_TRUE(m_hints.empty());

    ui.QueueReply(IDYES);
    m_log.ClearEventLog();
    EXPECT_EQ(m_log.GetEventLogCount(), 0);
    // Index -1, because the hint is about the whole log and no single entry.
    EXPECT_EQ(m_hints, (std::vector<Hint>{{HINT_EVENTLOG_CLEARED, -1}}));
    EXPECT_EQ(ui.AskedIds(), (std::vector<uint32_t>{1059, 1059}));
    EXPECT_EQ(ui.GetAsked()[0].request.style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(ui.GetAsked()[0].request.style & MB_TYPEMASK, MB_YESNO);
    GetApp().m_pUiServices = saved;
}

TEST_F(EventLogTest, HintsReachTheDocumentsViews)
{
    struct RecordingView : CView {
        std::vector<Hint> seen;
        void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
        {
            auto* h = dynamic_cast<CUpdateHint*>(object);
            // -99 marks a hint that came without a CUpdateHint. No expected value holds it, so
            // such a hint fails the comparison.
            seen.push_back({hint, h ? h->m_nIndex : -99});
        }
    };
    CDocument doc;
    RecordingView view;
    doc.AddView(&view);
    m_log.SetHintTarget(&doc);
    m_log.SetEventLogLimit(2);
    AddNumbered(3);
    // With limit 2 the first two adds land at 0 and 1. The third rolls the log and lands at 1
    // again.
    EXPECT_EQ(view.seen, (std::vector<Hint>{{HINT_EVENTLOG, 0}, {HINT_EVENTLOG, 1}, {HINT_EVENTLOG_ROLLED, 1}}));
    // view is declared after doc and so destroyed before it; it is taken out first so that doc
    // does not keep a pointer to it.
    doc.RemoveView(&view);
}

TEST_F(EventLogTest, AddsFromSeveralThreadsAtOnce)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 300;
    // Exactly the number of adds, 2400, so that nothing is dropped and every entry can be checked.
    m_log.SetEventLogLimit(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i)
                m_log.AddEventLogFormat(16857, std::to_string(t) + ":" + std::to_string(i));
        });
    for (std::thread& th : threads)
        th.join();

    ASSERT_EQ(m_log.GetEventLogCount(), kThreads * kEach);
    // Each thread's entries in its own order, and one hint per entry with the
    // entry's index, in order.
    std::map<int, int> next;
    const std::string prefix = Sjis("ﾕｰｻﾞｰ ID: ");
    for (const CEventLogEntry& e : m_log.GetEntries()) {
        // Takes the argument out of the text: from the end of the prefix to the next space. The
        // search starts behind the prefix because that holds spaces itself. An argument "3:17"
        // gives thread 3 and its entry 17.
        const std::string arg = e.m_strText.substr(prefix.size(), e.m_strText.find(' ', prefix.size()) - prefix.size());
        const int t = std::stoi(arg.substr(0, arg.find(':')));
        const int i = std::stoi(arg.substr(arg.find(':') + 1));
        // A thread not seen before starts at 0 in the map. A lost, repeated or reordered entry
        // breaks the count of its thread.
        EXPECT_EQ(i, next[t]++);
    }
    ASSERT_EQ(m_hints.size(), static_cast<size_t>(kThreads * kEach));
    // Holds only if an entry gets its index and sends its hint as one step. Otherwise two threads
    // could announce their entries in swapped order.
    for (size_t k = 0; k < m_hints.size(); ++k)
        EXPECT_EQ(m_hints[k], (Hint{HINT_EVENTLOG, static_cast<int32_t>(k)}));
}

TEST_F(EventLogTest, FullLogUnderSeveralThreads)
{
    m_log.SetEventLogLimit(50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([this] { AddNumbered(200); });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(m_log.GetEventLogCount(), 50);
    // 1200 adds go through a log of 50. An index counted before the oldest entry is dropped would
    // show up here as 50.
    for (const Hint& h : m_hints)
        EXPECT_LT(h.index, 50);
}

TEST_F(EventLogTest, WorkersAreRelayedToTheUiThread)
{
    // With a main window, an add on a worker becomes WM_KAV_STATUSTEXT, and the
    // entry (with its hint) is made on the UI thread.
    CMessageQueue queue;
    CHandlerWnd frame(queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_KAV_STATUSTEXT ? m_log.OnStatusText(wParam, lParam) : 0;
    });
    GetApp().SetMainWnd(&frame);
    // Atomic, because the worker sets it while this thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_log.AddEventLogFormat(30219, Sjis("新会議"));
        m_log.AddEventLog(30212);
        done = true;
    });
    // This thread has to serve the worker's messages while it waits, since OnStatusText runs here.
    // Joining first would leave nobody to handle them.
    EXPECT_TRUE(queue.WaitServingSends([&] { return done.load(); }, 10000));
    worker.join();
    m_log.AddEventLog(30214);  // on the UI thread: made at once
    // frame is a local object, so the application must let go of it before the test returns.
    GetApp().SetMainWnd(nullptr);

    ASSERT_EQ(m_log.GetEventLogCount(), 3);
    EXPECT_EQ(Text(0), Sjis("新しい電子会議 '新会議' を追加しました"));
    EXPECT_EQ(Text(1), Sjis("自動巡回が終了しました"));
    // Covers the two relayed adds as well as the direct one.
    for (const std::thread::id& id : m_hintThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

namespace {

// Serialize both loads and stores, depending on the archive, and so is not const. The archive here
// is a storing one.
std::vector<uint8_t> Stored(const CEventLog& log)
{
    CArchive ar = CArchive::ForStoring();
    const_cast<CEventLog&>(log).Serialize(ar);
    return ar.TakeBytes();
}

}  // namespace

TEST_F(EventLogTest, StoredFormByteForByte)
{
    // The two halves of the time differ, 1 in the low one and 2 in the high one, so the expected
    // bytes show that the low half comes first.
    m_log.SetClock([] { return FileTime{0x0000000200000001ull}; });
    m_log.AddEventLog(30215);
    const std::string text = Sjis("接続できませんでした");
    // A 32-bit count of entries with the low byte first, then for the entry a one-byte text
    // length, the text, eight bytes of time and a 32-bit category, here 15. The id is not among
    // the stored bytes.
    std::vector<uint8_t> expected = {1, 0, 0, 0, static_cast<uint8_t>(text.size())};
    expected.insert(expected.end(), text.begin(), text.end());
    for (uint8_t b : {1, 0, 0, 0, 2, 0, 0, 0, 15, 0, 0, 0})
        expected.push_back(b);
    EXPECT_EQ(Stored(m_log), expected);
}

TEST_F(EventLogTest, ArchiveRoundTrip)
{
    // The top bit is set, so a time handled as signed or cut to 32 bits would not come back the
    // same. Each add takes the next value, which tells the entries apart.
    FileTime t = 0xFFFFFFFF00000001ull;
    m_log.SetClock([&t] { return t++; });
    m_log.AddEventLogFormat(30217, std::string(300, 'x'));  // a text with the three-byte length
    m_log.AddEventLog(16857);
    m_log.AddEventLogFormat(30219, "");
    const std::vector<uint8_t> bytes = Stored(m_log);

    CKavDocSettings settings;
    CEventLog loaded(settings);
    loaded.SetClock([] { return kClock; });
    loaded.AddEventLog(30212);  // loading appends behind what is there
    CArchive in = CArchive::ForLoading(bytes);
    loaded.Serialize(in);
    EXPECT_EQ(in.Remaining(), 0u);

    std::vector<CEventLogEntry> want = m_log.GetEntries();
    std::vector<CEventLogEntry> got = loaded.GetEntries();
    ASSERT_EQ(got.size(), 4u);
    // The entry that was there before loading stands first. Without it the rest must match the
    // saved entries in content and order.
    got.erase(got.begin());
    EXPECT_EQ(got, want);
    EXPECT_EQ(want[1].m_ftTime, 0xFFFFFFFF00000002ull);
}

TEST_F(EventLogTest, EveryTruncationIsAnError)
{
    // The long text brings the longer length form into the data, so the cuts below also fall
    // inside that.
    m_log.AddEventLogFormat(30217, std::string(300, 'x'));
    m_log.AddEventLog(30215);
    const std::vector<uint8_t> bytes = Stored(m_log);
    // Stops one byte short of the full size, because the complete data must load. n = 0 is an
    // archive without even a count.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        CKavDocSettings settings;
        CEventLog loaded(settings);
        CArchive in = CArchive::ForLoading(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        EXPECT_THROW(loaded.Serialize(in), CArchiveException);
        EXPECT_EQ(loaded.GetEventLogCount(), 0);  // nothing half read is kept
    }
}

TEST_F(EventLogTest, CountBeyondTheFileIsRefused)
{
    CArchive out = CArchive::ForStoring();
    // The count claims over four thousand million entries while one follows. That one is complete,
    // a text, two words of time and a category, so only the count can cause the error, and even
    // this entry must not be kept.
    out.WriteUInt32(0xFFFFFFFFu);
    out.WriteString("x");
    out.WriteUInt32(0);
    out.WriteUInt32(0);
    out.WriteUInt32(14);
    CArchive in = CArchive::ForLoading(out.TakeBytes());
    EXPECT_THROW(m_log.Serialize(in), CArchiveException);
    EXPECT_EQ(m_log.GetEventLogCount(), 0);
}
