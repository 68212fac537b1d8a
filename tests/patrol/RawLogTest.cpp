/*
 * Exercises the raw communication log: how its file name is made from mode, folder, name, prefix
 * and date, how opening, writing, toggling and closing change its state, and which failures reach
 * the event log. The fixture gives each test a fresh user folder, a fixed clock and a hook that
 * collects event entries, so names and entries can be compared exactly. Settings have to be made
 * before OpenLog, and a test closes the log before it reads the file back.
 */
#include "patrol/RawLog.h"

#include "platform/Codepage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A time late in the day, so a conversion that moved the clock even a minute forward would show as
// the wrong date in a file name.
FileTime Day(int year, int month, int day)
{
    CalendarTime c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = 23;
    c.minute = 59;
    FileTime t = 0;
    EXPECT_TRUE(CalendarTimeToFileTime(c, t));
    return t;
}

// Read in binary so that CR LF comes back as the two bytes written. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A log in a fresh temporary user folder, dated 8 October 2001, with its
// event-log entries recorded.
class RawLogTest : public ::testing::Test {
protected:
    // The LOG folder is made here because OpenLog does not make a missing folder but fails, as
    // FileThatCannotBeOpenedIsReportedOnce shows. Reset takes the user folder with its closing
    // slash and puts LOG/ behind it.
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "velumin-rawlog-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_user = tmpl;
        fs::create_directory(m_user / "LOG");
        m_log.Reset(m_user.string() + "/");
        m_log.SetClock([] { return Day(2001, 10, 8); });
        // Collects the message number and its argument, so a test can check both that a failure
        // was reported and that nothing else was.
        m_log.SetEventLog([this](int32_t id, const std::string& arg) { m_entries.emplace_back(id, arg); });
    }
    void TearDown() override
    {
        // Closed before its folder is removed; a test may have stopped at a failed assertion with
        // the log still open.
        m_log.CloseLog();
        fs::remove_all(m_user);
    }
    fs::path LogFolder() const { return m_user / "LOG"; }

    fs::path m_user;
    CRawLog m_log;
    std::vector<std::pair<int32_t, std::string>> m_entries;
};

TEST_F(RawLogTest, NewSettingsAreTheFixedFileInTheLogFolder)
{
    EXPECT_EQ(m_log.GetLogMode(), CRawLog::LOG_FIXED);
    EXPECT_EQ(m_log.GetLogFile(), "KAVEX.LOG");
    EXPECT_EQ(m_log.GetLogPrefix(), "KA");
    EXPECT_EQ(m_log.GetLogPath(), m_user.string() + "/LOG/");
    EXPECT_EQ(m_log.GetLogFileName(), (LogFolder() / "KAVEX.LOG").string());
}

// The second opening appends. If it truncated the file, just "second" would be left.
TEST_F(RawLogTest, FixedFileKeepsWhatEarlierConnectionsWrote)
{
    ASSERT_TRUE(m_log.OpenLog());
    m_log.WriteLog("first\r\n", 7);
    m_log.CloseLog();
    EXPECT_FALSE(m_log.IsOpen());
    ASSERT_TRUE(m_log.OpenLog());
    m_log.WriteLog("second\r\n", 8);
    m_log.CloseLog();
    EXPECT_EQ(ReadFile(LogFolder() / "KAVEX.LOG"), "first\r\nsecond\r\n");
    EXPECT_TRUE(m_entries.empty());
}

// The name is the prefix, two digits each for year, month and day, and ".LOG": "KA" on 8 October
// 2001 gives KA011008.LOG, and 2 January 2010 gives 100102 with its leading zeros kept.
TEST_F(RawLogTest, PerDateFileIsNamedByPrefixAndDate)
{
    m_log.SetLogMode(CRawLog::LOG_PER_DATE);
    EXPECT_EQ(m_log.GetLogFileName(), (LogFolder() / "KA011008.LOG").string());
    ASSERT_TRUE(m_log.OpenLog());
    m_log.WriteLog("x", 1);
    m_log.CloseLog();
    EXPECT_EQ(ReadFile(LogFolder() / "KA011008.LOG"), "x");

    // The date is taken at each opening.
    m_log.SetClock([] { return Day(2010, 1, 2); });
    EXPECT_EQ(m_log.GetLogFileName(), (LogFolder() / "KA100102.LOG").string());
}

// The names are the member's text (Shift-JIS); the member reads the log outside
// the program, so its file is named in the system's UTF-8.
TEST_F(RawLogTest, ANameOfTheMembersTextIsUtf8OnDisk)
{
    m_log.SetLogMode(CRawLog::LOG_PER_DATE);
    m_log.SetLogPrefix(Utf8ToCp932("記録"));
    EXPECT_EQ(m_log.GetLogFileName(), (LogFolder() / "記録011008.LOG").string());
    m_log.SetLogMode(CRawLog::LOG_FIXED);
    m_log.SetLogFile(Utf8ToCp932("通信ログ.LOG"));
    EXPECT_EQ(m_log.GetLogFileName(), (LogFolder() / "通信ログ.LOG").string());
}

// Having no log is a setting and not a failure: opening and toggling answer false, but no event
// entry is made and no file appears.
TEST_F(RawLogTest, NoLogModeOpensNothing)
{
    m_log.SetLogMode(CRawLog::LOG_NONE);
    EXPECT_EQ(m_log.GetLogFileName(), "");
    EXPECT_FALSE(m_log.OpenLog());
    EXPECT_FALSE(m_log.ToggleLog());
    m_log.WriteLog("x", 1);
    EXPECT_TRUE(m_entries.empty());
    EXPECT_TRUE(fs::is_empty(LogFolder()));
}

// ToggleLog answers the state it leaves behind, true for open and false for closed.
// GetOpenFileName is empty while the log is closed, unlike GetLogFileName, which gives the name
// the next opening would use.
TEST_F(RawLogTest, ToggleOpensAClosedLogAndClosesAnOpenOne)
{
    EXPECT_TRUE(m_log.ToggleLog());
    EXPECT_EQ(m_log.GetOpenFileName(), (LogFolder() / "KAVEX.LOG").string());
    EXPECT_FALSE(m_log.ToggleLog());
    EXPECT_EQ(m_log.GetOpenFileName(), "");
    m_log.WriteLog("lost", 4);  // closed: nothing written
    EXPECT_EQ(ReadFile(LogFolder() / "KAVEX.LOG"), "");
}

TEST_F(RawLogTest, NamesFromTheSettingsStayInsideTheLogFolder)
{
    struct {
        int32_t mode;
        const char* setting;
        const char* leaf;
    } cases[] = {
        {CRawLog::LOG_FIXED, "../../escaped.log", "escaped.log"},
        {CRawLog::LOG_FIXED, "/etc/passwd", "passwd"},
        {CRawLog::LOG_FIXED, "..\\..\\win.log", "win.log"},
        {CRawLog::LOG_FIXED, "..", "_"},
        {CRawLog::LOG_FIXED, "", "_"},
        {CRawLog::LOG_PER_DATE, "../../x", "x011008.LOG"},
        {CRawLog::LOG_PER_DATE, "/tmp/", "011008.LOG"},
        {CRawLog::LOG_PER_DATE, "a:b", "b011008.LOG"},
    };
    for (const auto& c : cases) {
        m_log.SetLogMode(c.mode);
        if (c.mode == CRawLog::LOG_FIXED)
            m_log.SetLogFile(c.setting);
        else
            m_log.SetLogPrefix(c.setting);
        const fs::path name = m_log.GetLogFileName();
        EXPECT_EQ(name, LogFolder() / c.leaf) << c.setting;
        // Opened for real as well, so the test sees where the file lands and not just what name is
        // reported.
        ASSERT_TRUE(m_log.OpenLog()) << c.setting;
        m_log.CloseLog();
        EXPECT_TRUE(fs::exists(LogFolder() / c.leaf)) << c.setting;
    }
    // Where "../../escaped.log" would lead from the LOG folder: one step up to the user folder, a
    // second to its parent.
    EXPECT_FALSE(fs::exists(m_user.parent_path() / "escaped.log"));
    EXPECT_TRUE(m_entries.empty());
}

TEST_F(RawLogTest, FileThatCannotBeOpenedIsReportedOnce)
{
    m_log.SetLogPath((m_user / "missing").string() + "/");
    EXPECT_FALSE(m_log.OpenLog());
    EXPECT_FALSE(m_log.IsOpen());
    ASSERT_EQ(m_entries.size(), 1u);
    // The entry carries the full path that was tried, not the bare file name.
    EXPECT_EQ(m_entries[0], std::make_pair(IDS_LOG_OPEN_FAILED, (m_user / "missing" / "KAVEX.LOG").string()));

    // A folder by the log's name cannot be written either.
    m_entries.clear();
    // With the path set to the user folder, the name "LOG" is that of the folder made in SetUp, so
    // opening it for writing fails.
    m_log.SetLogPath(m_user.string() + "/");
    m_log.SetLogFile("LOG");
    EXPECT_FALSE(m_log.OpenLog());
    ASSERT_EQ(m_entries.size(), 1u);
    EXPECT_EQ(m_entries[0].first, IDS_LOG_OPEN_FAILED);
}

// On Linux /dev/full can be opened but refuses each write for lack of space. The log is found
// closed right after WriteLog, so the error has to surface in that call and not wait in a buffer
// until CloseLog.
TEST_F(RawLogTest, WriteErrorClosesTheLogWithAnEntry)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    m_log.SetLogPath("/dev/");
    m_log.SetLogFile("full");
    ASSERT_TRUE(m_log.OpenLog());
    m_log.WriteLog("data", 4);
    EXPECT_FALSE(m_log.IsOpen());
    ASSERT_EQ(m_entries.size(), 1u);
    EXPECT_EQ(m_entries[0], std::make_pair(IDS_LOG_WRITE_FAILED, std::string("/dev/full")));
    m_log.WriteLog("more", 4);  // closed now: no second entry
    EXPECT_EQ(m_entries.size(), 1u);
}

}  // namespace
