/*
 * Tests the settings store, which keeps typed values in named sections of one application file and
 * of one further file per user. Most tests write through a ProfileKey, call SetFolder again to
 * forget what is in memory, then reopen the section and compare, so the answers come from disk.
 * CProfile is a single shared instance, so the fixture must point it at the test's own folder
 * before any key is opened. Other tests replace the file behind the store's back, write from
 * several threads, or check file names, access modes and the default folder.
 */
#include "platform/IniFile.h"
#include "platform/Profile.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every test works in a fresh folder of its own; the real configuration folder
// is never touched.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "velumin-profile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
        // The instance outlives each test and would otherwise still point at the folder the
        // previous test removed.
        CProfile::Instance().SetFolder(m_folder);
    }
    void TearDown() override
    {
        std::error_code ec;
        // Errors go to ec, so a failed cleanup does not throw out of TearDown.
        fs::remove_all(m_folder, ec);
    }

    fs::path AppFile() const { return m_folder / "velumin.ini"; }

    // Returns the raw bytes. A file that cannot be opened gives an empty string, so a check that
    // some text is absent also passes when there is no file.
    std::string ReadFile(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void WriteFile(const fs::path& p, const std::string& text) const
    {
        fs::create_directories(p.parent_path());
        // A new file renamed into place, as another instance would write it.
        const fs::path tmp = p.string() + ".other";
        // The unnamed stream is closed at the end of this statement, so the content is complete
        // before the rename makes it visible.
        std::ofstream(tmp, std::ios::binary) << text;
        fs::rename(tmp, p);
    }

    fs::path m_folder;
};

}  // namespace

TEST_F(ProfileTest, IntegersRoundTrip)
{
    ProfileKey key = CProfile::Instance().OpenSection("Settings");
    const struct {
        const char* name;
        uint32_t value;
    } dwords[] = {{"Zero", 0}, {"One", 1}, {"Max", 0xFFFFFFFFu}, {"Mid", 0x80000000u}};
    for (auto d : dwords)
        ASSERT_TRUE(key.SetDword(d.name, d.value));
    ASSERT_TRUE(key.SetInt("Negative", -12345));
    ASSERT_TRUE(key.SetInt("Min", INT32_MIN));

    CProfile::Instance().SetFolder(m_folder);  // drop the cache: read from the file
    // The section was written as "Settings"; opening it in lower case shows that section names
    // ignore case as value names do.
    key = CProfile::Instance().OpenSection("settings");
    for (auto d : dwords)
        EXPECT_EQ(key.GetDword(d.name, 7), d.value) << d.name;
    EXPECT_EQ(key.GetInt("Negative", 0), -12345);
    EXPECT_EQ(key.GetInt("Min", 0), INT32_MIN);
    EXPECT_EQ(key.GetInt("Max", 0), -1);  // the same 32 bits read as signed
    // The other direction: -12345 comes back as 4294954951, which is 2^32 - 12345.
    EXPECT_EQ(key.GetDword("Negative", 0), static_cast<uint32_t>(-12345));
    EXPECT_EQ(key.GetDword("Missing", 42), 42u);
    EXPECT_EQ(CProfile::Instance().GetProfileInt("Settings", "one", 0), 1);  // names ignore case
}

TEST_F(ProfileTest, StringsRoundTripExactly)
{
    // Values that a plain "name=value" line would damage: line ends, blanks at the edges, control
    // bytes, bytes that are no complete character. "LiteralEscapeText" already looks like an
    // escape and must come back as the same characters, not decoded. "Controls" passes its length
    // of 7 because the NUL inside would otherwise end the string early.
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"Empty", ""},
        {"Ascii", "FORUM.USR"},
        {"Japanese", "\x8F\x84\x89\xF1\x92\x86 \x83\x81\x81\x5B\x83\x8B"},  // 巡回中 メール
        {"TrailInLeadRange", "\x88\x9F\x83\x81"},                            // 亜メ
        {"Backslashes", "C:\\Velumin Users\\\x95\x5C\\"},                    // 表 ends in 0x5C
        {"LiteralEscapeText", "\\x41 \\n"},
        {"LineEnds", "one\r\ntwo\nthree\r"},
        {"EdgeBlanks", "  padded  "},
        {"Tab", "\ta\tb\t"},
        {"Controls", std::string("a\x01" "b\x7F" "c\0d", 7)},
        {"Semicolon", ";not a comment=really"},
        {"Brackets", "[Section]"},
        {"DuplicateCode", "\xED\x40"},  // a code page duplicate that UTF-8 cannot carry back
        {"LoneLead", "abc\x88"},
        {"HalfWidthKana", "\xDB\xB8\xDE\xB2\xDD"},  // ﾛｸﾞｲﾝ
    };
    ProfileKey key = CProfile::Instance().OpenSection("Strings");
    for (const auto& c : cases)
        ASSERT_TRUE(key.SetString(c.name, c.value)) << c.name;
    CProfile::Instance().SetFolder(m_folder);
    key = CProfile::Instance().OpenSection("Strings");
    // The "Empty" row must give "" and not the default, so a stored empty string stays distinct
    // from a missing value.
    for (const auto& c : cases)
        EXPECT_EQ(key.GetString(c.name, "default"), c.value) << c.name;
    EXPECT_EQ(key.GetString("Missing", "default"), "default");
    // Japanese text is readable in the file.
    EXPECT_NE(ReadFile(AppFile()).find("Japanese=巡回中 メール"), std::string::npos);
}

TEST_F(ProfileTest, BinaryValuesRoundTripAsHex)
{
    ProfileKey key = CProfile::Instance().OpenSection("AP0");
    // Every byte value once, so no byte can be mishandled by the hex form unnoticed.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(key.SetBinary("TAPIDeviceConfig", all.data(), all.size()));
    // A null pointer is accepted together with size 0 and stores a value that is present but
    // empty.
    ASSERT_TRUE(key.SetBinary("Empty", nullptr, 0));
    CProfile::Instance().SetFolder(m_folder);
    key = CProfile::Instance().OpenSection("AP0");
    // Filled beforehand so that the comparison fails if GetBinary appends to the vector instead of
    // replacing its content.
    std::vector<uint8_t> out{1, 2, 3};
    ASSERT_TRUE(key.GetBinary("TAPIDeviceConfig", out));
    EXPECT_EQ(out, all);
    ASSERT_TRUE(key.GetBinary("Empty", out));
    EXPECT_TRUE(out.empty());
    // A missing value returns false, whereas the empty one above returned true.
    EXPECT_FALSE(key.GetBinary("Missing", out));
    EXPECT_NE(ReadFile(AppFile()).find("TAPIDeviceConfig=000102"), std::string::npos);
}

TEST_F(ProfileTest, UserSectionsAreKeptApart)
{
    CProfile& profile = CProfile::Instance();
    ProfileKey a = profile.OpenUserSection("ABC12345");
    ProfileKey b = profile.OpenUserSection("XYZ00001");
    RegSetDword(a, "CloseSuccess", 1);
    RegSetDword(b, "CloseSuccess", 0);
    RegSetString(a, "DownPath", "/data/ABC12345/DOWN/");
    // The ID in lower case must reach the same file, which is named in upper case.
    EXPECT_EQ(RegGetDword(profile.OpenUserSection("abc12345"), "CloseSuccess", 9), 1u);
    EXPECT_EQ(RegGetDword(b, "CloseSuccess", 9), 0u);
    EXPECT_EQ(RegGetString(b, "DownPath", "none"), "none");
    EXPECT_TRUE(fs::exists(m_folder / "users" / "ABC12345.ini"));
    EXPECT_TRUE(fs::exists(m_folder / "users" / "XYZ00001.ini"));
    EXPECT_FALSE(fs::exists(AppFile()));  // the application profile is untouched
    // The user's section carries the ID as its name.
    EXPECT_EQ(ReadFile(m_folder / "users" / "ABC12345.ini").rfind("[ABC12345]\n", 0), 0u);
}

TEST(ProfileUserFile, IdsCannotReachOutsideTheUsersFolder)
{
    // In these rows letters are put in upper case, and dots, slashes, blanks, backslashes and
    // bytes above 0x7F become % and two hex digits. "a/b" gives "A%2FB.ini", so neither a
    // separator nor ".." is left for the file system to act on.
    const struct {
        const char* id;
        const char* file;
    } cases[] = {
        {"ABC12345", "ABC12345.ini"},
        {"abc12345", "ABC12345.ini"},
        {"../../evil", "%2E%2E%2F%2E%2E%2FEVIL.ini"},
        {"a/b", "A%2FB.ini"},
        {"..", "%2E%2E.ini"},
        {"x y\\z", "X%20Y%5CZ.ini"},
        {"\x88\x9F", "%88%9F.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileUserFileName(c.id), c.file) << c.id;
}

TEST_F(ProfileTest, OddUserIdStaysInsideTheFolder)
{
    ProfileKey key = CProfile::Instance().OpenUserSection("../escape");
    ASSERT_TRUE(key.SetDword("CloseSuccess", 1));
    EXPECT_TRUE(fs::exists(m_folder / "users" / "%2E%2E%2FESCAPE.ini"));
    // This is where "users/../escape.ini" would land if the ID were used as it stands.
    EXPECT_FALSE(fs::exists(m_folder / "escape.ini"));
    EXPECT_FALSE(CProfile::Instance().OpenUserSection(""));  // no ID: the null key
}

TEST_F(ProfileTest, MissingFileGivesDefaults)
{
    // Opening a section that does not exist yet still gives a usable key and creates no file.
    ProfileKey key = CProfile::Instance().OpenSection("Load");
    EXPECT_EQ(key.GetDword("TAPI", 1), 1u);
    EXPECT_EQ(key.GetString("BasePath", "dflt"), "dflt");
    std::vector<uint8_t> out;
    EXPECT_FALSE(key.GetBinary("Placement", out));
    EXPECT_FALSE(key.HasValue("TAPI"));
    EXPECT_TRUE(key.DeleteValue("TAPI"));  // nothing to delete is no failure
    EXPECT_FALSE(fs::exists(AppFile()));   // reading and no-op deletes create nothing
}

TEST_F(ProfileTest, NamesOfBlanksOnlySurviveARewrite)
{
    // Names that a reader trimming blanks would read as empty, and so lose when
    // the file is next rewritten: half- and full-width blanks, tabs, line ends.
    const char* names[] = {" ", "\t", " \t ", "\r", "\x0B", "\x0C", "\x81\x40", "\x81\x40\x81\x40",
                           "\x81\x40 ", "\t\x81\x40\t", " a "};
    ProfileKey key = CProfile::Instance().OpenSection("Blanks");
    // Each name stores its place in the list, counted from 1. The last loop reads with default 0,
    // so a lost name shows as 0 and two names merged into one show as a wrong number.
    int n = 0;
    for (const char* name : names)
        ASSERT_TRUE(key.SetDword(name, static_cast<uint32_t>(++n))) << n;
    CProfile::Instance().SetFolder(m_folder);
    key = CProfile::Instance().OpenSection("Blanks");
    ASSERT_TRUE(key.SetString("Other", "x"));  // the file is written again from what was read
    CProfile::Instance().SetFolder(m_folder);
    key = CProfile::Instance().OpenSection("Blanks");
    n = 0;
    for (const char* name : names)
        EXPECT_EQ(key.GetDword(name, 0), static_cast<uint32_t>(++n)) << n;
}

TEST_F(ProfileTest, ValueWithoutANameIsRefused)
{
    // The file form has no room for an empty name ("=x" is no value line), so
    // such a write would be lost; it is refused instead of reported as done.
    ProfileKey key = CProfile::Instance().OpenSection("Settings");
    EXPECT_FALSE(key.SetString("", "x"));
    EXPECT_FALSE(key.SetDword("", 1));
    // The refused writes must leave no trace in memory either, and the key stays usable for the
    // valid write that follows.
    EXPECT_FALSE(key.HasValue(""));
    EXPECT_TRUE(key.SetString("Name", "x"));
    EXPECT_EQ(key.GetString("Name", ""), "x");
}

// A name of blanks and a CR trims to nothing: such a line reads the same
// before the file is rewritten and after (not read now and lost then).
TEST_F(ProfileTest, AValueWhoseNameTrimsToNothingReadsAsTheRewriteKeepsIt)
{
    const fs::path path = m_folder / "trimmed.ini";
    // Both odd names consist only of blanks, a tab or a CR, so trimming leaves an empty name
    // before the equals sign.
    WriteFile(path, "[S]\r\n \r=lost\r\n\t\r=lost too\r\nA=1\r\n");
    CIniFile ini(path);
    // The test does not settle whether an empty name is found. It only demands the same answer
    // before and after the rewrite.
    const std::optional<std::string> before = ini.Get("S", "");
    // Adding an unrelated value makes the object write the file anew from what it read.
    ASSERT_TRUE(ini.Change("S", "B", std::string("2")));
    // A second object starts from the file and cannot answer from the memory of the first.
    CIniFile again(path);
    EXPECT_EQ(again.Get("S", ""), before);
    EXPECT_EQ(again.Get("S", "A"), std::optional<std::string>("1"));
    EXPECT_EQ(again.Get("S", "B"), std::optional<std::string>("2"));
}

TEST_F(ProfileTest, NullKeyGivesDefaultsAndWritesNothing)
{
    // A default-constructed key refers to no section and converts to false.
    const ProfileKey none;
    EXPECT_FALSE(none);
    EXPECT_EQ(RegGetDword(none, "Timeout", 120000), 120000u);
    EXPECT_EQ(RegGetString(none, "LogPath", "x"), "x");
    RegSetDword(none, "Timeout", 1);
    RegSetString(none, "LogPath", "y");
    EXPECT_FALSE(none.SetBinary("B", "ab", 2));
    // The folder must stay empty, so not even a lock file may appear for a null key.
    EXPECT_TRUE(fs::is_empty(m_folder));
}

TEST_F(ProfileTest, DamagedLinesAreSkippedAndTheRestIsRead)
{
    // The damage sits between good lines to show that reading goes on after it. "basepath" equals
    // "BasePath" when case is ignored, and the first one wins. "[Broken" has no closing bracket,
    // so the value below it must not turn up under "Broken". [Load] uses CR LF while the lines
    // before it use LF alone.
    WriteFile(AppFile(), "orphan=before any section\n"
                         "[Settings]\n"
                         "BasePath=/data\n"
                         "this line has no equals sign\n"
                         "=no name\n"
                         "Number=12abc\n"
                         "Big=99999999999\n"
                         "Hex=0G\n"
                         "Odd=ABC\n"
                         "  Spaced  =  value  \n"
                         "basepath=second one loses\n"
                         "; a comment\n"
                         "[Broken\n"
                         "Lost=1\n"
                         "[Load]\r\n"
                         "TAPI=0\r\n"
                         "\xFF\xFE garbage bytes\n");
    CProfile& p = CProfile::Instance();
    EXPECT_EQ(p.GetProfileString("Settings", "BasePath", ""), "/data");
    EXPECT_EQ(p.GetProfileString("Settings", "Spaced", ""), "value");
    // The whole text has to be a number: "12abc" gives the default and not 12.
    EXPECT_EQ(p.GetProfileInt("Settings", "Number", -1), -1);
    // 99999999999 does not fit in 32 bits, and the default is returned instead of a cut-off
    // number.
    EXPECT_EQ(p.GetProfileInt("Settings", "Big", -1), -1);
    std::vector<uint8_t> out;
    // G is no hex digit, and "ABC" below has an odd number of digits, so neither is a row of whole
    // bytes.
    EXPECT_FALSE(p.GetProfileBinary("Settings", "Hex", out));
    EXPECT_FALSE(p.GetProfileBinary("Settings", "Odd", out));
    EXPECT_EQ(p.GetProfileString("Settings", "orphan", "none"), "none");
    EXPECT_EQ(p.GetProfileString("Broken", "Lost", "none"), "none");
    EXPECT_EQ(p.GetProfileInt("Load", "TAPI", 1), 0);

    // A write keeps every readable value and drops what could not be read.
    ASSERT_TRUE(p.WriteProfileInt("Load", "RASAPI", 0));
    CProfile::Instance().SetFolder(m_folder);
    EXPECT_EQ(p.GetProfileString("Settings", "BasePath", ""), "/data");
    EXPECT_EQ(p.GetProfileInt("Load", "TAPI", 1), 0);
    // The default differs from the stored 0, so a value lost in the rewrite would show.
    EXPECT_EQ(p.GetProfileInt("Load", "RASAPI", 1), 0);
    EXPECT_EQ(ReadFile(AppFile()).find("garbage"), std::string::npos);
}

TEST_F(ProfileTest, WriteReplacesTheFileWholeAndLeavesNoTemporary)
{
    CProfile& p = CProfile::Instance();
    ASSERT_TRUE(p.WriteProfileString("Settings", "LastUser", "ABC12345"));
    struct stat before {};
    ASSERT_EQ(::stat(AppFile().c_str(), &before), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(before.st_mode & 0777, 0600u);
    ASSERT_TRUE(p.WriteProfileString("Settings", "LastUser", "XYZ00001"));
    struct stat after {};
    ASSERT_EQ(::stat(AppFile().c_str(), &after), 0);
    // The old file still exists while its replacement is being written, so the two cannot share an
    // inode number.
    EXPECT_NE(before.st_ino, after.st_ino);  // renamed into place, not rewritten
    // Besides the profile only its lock file may remain; any other name is a leftover of the
    // write.
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "velumin.ini" || name == "velumin.ini.lock") << name;
    }
}

TEST_F(ProfileTest, ChangesOfAnotherInstanceAreKept)
{
    CProfile& p = CProfile::Instance();
    ASSERT_TRUE(p.WriteProfileInt("Settings", "Mine", 1));
    // This read brings the value into memory, so the next one has to notice that the file was
    // replaced.
    EXPECT_EQ(p.GetProfileInt("Settings", "Mine", 0), 1);
    // Another running instance replaces the file with a value of its own.
    WriteFile(AppFile(), "[Settings]\nMine=1\nTheirs=2\n");
    EXPECT_EQ(p.GetProfileInt("Settings", "Theirs", 0), 2);
    // The write must build on the file as it now stands: Mine becomes 3 and Theirs keeps its 2.
    ASSERT_TRUE(p.WriteProfileInt("Settings", "Mine", 3));
    CProfile::Instance().SetFolder(m_folder);
    EXPECT_EQ(p.GetProfileInt("Settings", "Theirs", 0), 2);
    EXPECT_EQ(p.GetProfileInt("Settings", "Mine", 0), 3);
}

TEST_F(ProfileTest, DeletingValuesAndSections)
{
    ProfileKey key = CProfile::Instance().OpenSection("ToolBar");
    ASSERT_TRUE(key.SetInt("ToolBarsCount", 2));
    ASSERT_TRUE(key.SetString("Title0", "a"));
    ASSERT_TRUE(CProfile::Instance().OpenSection("Keep").SetInt("X", 1));
    ASSERT_TRUE(key.DeleteValue("Title0"));
    EXPECT_FALSE(key.HasValue("Title0"));
    EXPECT_TRUE(key.HasValue("ToolBarsCount"));
    ASSERT_TRUE(key.DeleteSection());
    EXPECT_FALSE(key.HasValue("ToolBarsCount"));
    EXPECT_EQ(CProfile::Instance().GetProfileInt("Keep", "X", 0), 1);
    // The search text is also the start of "ToolBarsCount", so this covers the section head and
    // the value in one go.
    EXPECT_EQ(ReadFile(AppFile()).find("ToolBar"), std::string::npos);
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing)
{
    // Four threads store 25 values each, 100 in all. Threads 0 and 2 write to "Even", 1 and 3 to
    // "Odd", so writers meet within one section as well as within one file. Each name holds the
    // thread and the index, so no two writes aim at the same value.
    constexpr int THREADS = 4, VALUES = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            // Half the threads share one key object, half open their own.
            ProfileKey key = CProfile::Instance().OpenSection(t % 2 ? "Odd" : "Even");
            for (int i = 0; i < VALUES; ++i)
                key.SetInt("T" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    }
    // All writers must have finished before SetFolder resets the shared instance.
    for (auto& th : threads)
        th.join();
    CProfile::Instance().SetFolder(m_folder);
    // The threads do not check what SetInt returns; a failed or overwritten write shows up here as
    // -1, which no thread stores.
    for (int t = 0; t < THREADS; ++t)
        for (int i = 0; i < VALUES; ++i)
            EXPECT_EQ(CProfile::Instance().GetProfileInt(t % 2 ? "Odd" : "Even",
                                                         "T" + std::to_string(t) + "_" + std::to_string(i), -1),
                      i);
}

TEST(ProfileFolder, FollowsXdgConfigHome)
{
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    // The checks here are EXPECT and not ASSERT: a fatal failure would leave the test before the
    // variable is restored and so affect later tests.
    EXPECT_EQ(CProfile::DefaultFolder(), fs::path("/somewhere/config/velumin"));
    // A relative value is not a base folder by the rules of the desktop.
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // Only the last two parts are compared, since the home folder above them differs between
    // machines.
    EXPECT_EQ(CProfile::DefaultFolder().filename(), "velumin");
    EXPECT_EQ(CProfile::DefaultFolder().parent_path().filename(), ".config");
    // A variable that was not set before is removed again rather than left as an empty string.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ProfileTest, FoldersAreMadeForTheUserOnly)
{
    // Neither level exists yet, so the write has to create both of them and "users" as well.
    CProfile::Instance().SetFolder(m_folder / "config" / "velumin");
    ASSERT_TRUE(CProfile::Instance().OpenUserSection("ABC12345").SetDword("CloseSuccess", 0));
    for (const fs::path& p : {m_folder / "config", m_folder / "config" / "velumin",
                              m_folder / "config" / "velumin" / "users"}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        // Each newly made level is checked, not just the innermost, because a parent could
        // otherwise be left open to other users.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
}

TEST_F(ProfileTest, OversizedFileIsReadButNeverReplaced)
{
    std::string big = "[Settings]\nFirst=1\n[Padding]\n";
    const std::string line = "Filler=" + std::string(1000, 'x') + "\n";
    // Each line is 1008 bytes long; the loop ends once the text has reached 17 MiB, which is
    // 17825792 bytes.
    while (big.size() < (17u << 20))
        big += line;
    big += "[Tail]\nLast=1\n";
    WriteFile(AppFile(), big);
    CProfile& p = CProfile::Instance();
    EXPECT_EQ(p.GetProfileInt("Settings", "First", 0), 1);
    // The refusal is reported as false, so a caller can tell that the new value was not stored.
    EXPECT_FALSE(p.WriteProfileInt("Settings", "First", 2));
    // The size is that of the text written above, so the padding and the [Tail] section are still
    // there.
    EXPECT_EQ(fs::file_size(AppFile()), big.size());
}

TEST_F(ProfileTest, BatchWritesTheFileOnceAtItsEnd)
{
    ProfileKey settings = CProfile::Instance().OpenSection("Settings");
    ProfileKey ap = CProfile::Instance().OpenSection("AP0");
    {
        // The batch is opened on the "Settings" key while the values go through the "AP0" key: it
        // holds back writes for the whole file, not for one section. The inner braces matter,
        // because the file is written when the batch is destroyed at their end.
        CProfileBatch batch(settings);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(ap.SetInt("Value" + std::to_string(i), i));
        EXPECT_EQ(ap.GetInt("Value150", -1), 150);  // visible inside the batch
        EXPECT_FALSE(fs::exists(AppFile()));       // but not yet written
        // A file another instance writes meanwhile does not wipe the batch's values.
        WriteFile(AppFile(), "[Other]\nx=1\n");
        // Normally a replaced file is read again, but here the value exists only in memory and
        // must survive that.
        EXPECT_EQ(ap.GetInt("Value7", -1), 7);
    }
    // Must come after the block: the values reach the file only when the batch ends, and this call
    // drops what is in memory.
    CProfile::Instance().SetFolder(m_folder);
    ap = CProfile::Instance().OpenSection("AP0");
    EXPECT_EQ(ap.GetInt("Value0", -1), 0);
    EXPECT_EQ(ap.GetInt("Value199", -1), 199);
}
