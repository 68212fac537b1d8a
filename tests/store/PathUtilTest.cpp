#include "store/PathUtil.h"

#include "platform/Codepage.h"
#include "platform/Cp932.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

#define HYOU "\x95\x5C"  // 表, its trail byte is a backslash
#define SO "\x83\x5C"    // ソ, the same
#define A_KANJI "\x88\x9F"

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class TempFolder {
public:
    TempFolder()
    {
        std::string t = (fs::temp_directory_path() / "velumin-path-XXXXXX").string();
        m_path = ::mkdtemp(t.data());
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string Touch(const std::string& name) const
    {
        const std::string p = (m_path / name).string();
        std::ofstream(p) << "x";
        return p;
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

}  // namespace

TEST(EnvExpansion, Table)
{
    ScopedEnv a("VELUMIN_TEST_DIR", "/opt/vlm");
    ScopedEnv b("VELUMIN_TEST_PCT", "%VELUMIN_TEST_DIR%");
    ::unsetenv("VELUMIN_TEST_UNSET");
    const struct {
        const char* text;
        const char* expect;
    } cases[] = {
        {"%VELUMIN_TEST_DIR%/log", "/opt/vlm/log"},
        {"a%VELUMIN_TEST_DIR%b%VELUMIN_TEST_DIR%", "a/opt/vlmb/opt/vlm"},
        {"%VELUMIN_TEST_UNSET%/x", "%VELUMIN_TEST_UNSET%/x"},
        {"%VELUMIN_TEST_UNSET%VELUMIN_TEST_DIR%", "%VELUMIN_TEST_UNSET/opt/vlm"},
        {"%VELUMIN_TEST_PCT%", "%VELUMIN_TEST_DIR%"},  // a value is not expanded again
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironment(c.text), c.expect) << c.text;
}

TEST(Paths, NameAndFolderOfPath)
{
    const struct {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"/home/u/file.txt", "file.txt", "/home/u/"},
        {"C:\\dir\\" HYOU ".txt", HYOU ".txt", "C:\\dir\\"},
        {"dir/" SO SO, SO SO, "dir/"},  // the trail bytes are no separators
        // "/" and ":" are never trail bytes: a lead byte before one does not hide it.
        {"a\x81/b", "b", "a\x81/"},
        {"a\x81:b", "b", "a\x81:/"},
        {"C:file", "file", "C:/"},
        {"plain", "plain", ""},
        {"trailing/", "", "trailing/"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNameOfPath(c.path), c.name) << c.path;
        EXPECT_EQ(GetFolderOfPath(c.path), c.folder) << c.path;
    }
    ScopedEnv env("VELUMIN_TEST_FILE", "sub/real.wav");
    EXPECT_EQ(GetFileNameOfPath("%VELUMIN_TEST_FILE%"), "real.wav");
}

TEST(Paths, MakeFullPath)
{
    ScopedEnv env("VELUMIN_TEST_DIR", "/opt/vlm");
    const struct {
        const char* folder;
        const char* name;
        const char* expect;
    } cases[] = {
        {"/data/ABC12345", "~M000001.IDX  ", "/data/ABC12345/~M000001.IDX"},
        {"/data/", "a.txt", "/data/a.txt"},
        {"", "a.txt ", "a.txt"},
        {"/data", "/abs/a.txt", "/abs/a.txt"},
        {"/data", "sub\\a.txt", "sub\\a.txt"},
        {"/data", HYOU ".txt", "/data/" HYOU ".txt"},  // 表 holds 0x5C but no separator
        {"/data", "\x81/a.txt", "\x81/a.txt"},  // a path of its own
        {"%VELUMIN_TEST_DIR%", "a", "/opt/vlm/a"},
        {"/data", "%VELUMIN_TEST_DIR%", "/data/%VELUMIN_TEST_DIR%"},  // names are not expanded
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFullPath(c.folder, c.name), c.expect) << c.folder << " + " << c.name;
}

TEST(Paths, SafeChildPathStaysInTheFolder)
{
    const struct {
        const char* name;
        const char* expect;
    } cases[] = {
        {"report.pdf", "/tmp/x/report.pdf"},
        {"../../etc/passwd", "/tmp/x/passwd"},
        {"..", "/tmp/x/_"},
        {".", "/tmp/x/_"},
        {"", "/tmp/x/_"},
        {"dir/", "/tmp/x/_"},
        {"C:\\Windows\\evil.exe", "/tmp/x/evil.exe"},
        {"a:..", "/tmp/x/_"},
        {"/abs/name ", "/tmp/x/name"},
        {HYOU, "/tmp/x/" HYOU},
        {"\x81/..", "/tmp/x/_"},
        {"\x81/sub/..", "/tmp/x/_"},
        {"\xE0/name", "/tmp/x/name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSafeChildPath("/tmp/x", c.name), c.expect) << c.name;
}

// Names longer than a folder holds are cut on a character boundary, their
// extension kept, so that the file, and a numbered one beside it, can be made;
// the bound counts the name in UTF-8, where a Shift-JIS character takes more.
TEST(Paths, LongNamesAreCutOnCharacterBoundariesAndStillMakeFiles)
{
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const struct {
        const char* what;
        std::string name;
        const char* ending;
    } cases[] = {
        {"ASCII", repeat("a", 300) + ".lzh", ".lzh"},
        {"double-byte", repeat(HYOU, 200) + ".txt", ".txt"},
        {"half-width katakana", repeat("\xB1", 300), "\xB1"},
        {"long extension", "a." + repeat("b", 300), "b"},
        {"blank at the cut", repeat("a", 200) + repeat(" ", 100) + "b", "a"},
    };
    char dir[] = "/tmp/velumin-names-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string leaf = MakeSafeLeafName(c.name);
        EXPECT_LE(Cp932ToUtf8(leaf).size() + 8, NAME_BYTES_MAX);
        EXPECT_EQ(Cp932CutLength(leaf, leaf.size()), leaf.size()) << "no character cut in two";
        EXPECT_TRUE(leaf.size() >= std::strlen(c.ending) &&
                    leaf.compare(leaf.size() - std::strlen(c.ending), std::string::npos, c.ending) == 0);
        EXPECT_EQ(MakeSafeChildPath(dir, c.name), std::string(dir) + "/" + leaf);
        // The name as it would lie on disk in UTF-8, and a numbered one beside it.
        const std::string onDisk = std::string(dir) + "/" + Cp932ToUtf8(leaf);
        EXPECT_TRUE(std::ofstream(onDisk).good());
        const std::string numbered = MakeNumberedFileName(onDisk);
        EXPECT_TRUE(std::ofstream(numbered).good()) << numbered.size();
    }
    fs::remove_all(dir);
}

TEST(Paths, ContentsFileNumberAnd83Names)
{
    EXPECT_EQ(ParseContentsFileNumber("~M000001.MB0"), 0 * 26 + 1);
    EXPECT_EQ(ParseContentsFileNumber("~C000002.XC3"), 3 * 26 + 2);
    EXPECT_EQ(ParseContentsFileNumber("NOEXT"), -1);
    EXPECT_EQ(ParseContentsFileNumber("A.LONG"), -1);
    const struct {
        const char* name;
        const char* expect;
    } cases[] = {
        {"README.TXT", "README  .TXT"},
        {"VERYLONGNAME.HTML", "VERYLONG.HTM"},
        {"A.B", "A       .B"},
        {"NOEXT", "NOEXT   ."},
        {"", ""},
        {"1234567" A_KANJI ".TXT", "1234567 .TXT"},  // no half character at the cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileName83(c.name), c.expect) << c.name;
}

TEST(Paths, ExistingAndNumberedFiles)
{
    TempFolder dir;
    const std::string file = dir.Touch("down.lzh");
    EXPECT_TRUE(IsExistingFile(file));
    EXPECT_FALSE(IsExistingFile(dir.Path().string()));  // a folder is no file
    EXPECT_FALSE(IsExistingFile(file + ".none"));
    EXPECT_FALSE(IsExistingFile(""));

    const std::string fresh = (dir.Path() / "new.txt").string();
    EXPECT_EQ(MakeNumberedFileName(fresh), fresh);
    EXPECT_EQ(MakeNumberedFileName(file), (dir.Path() / "down.1.lzh").string());
    dir.Touch("down.1.lzh");
    EXPECT_EQ(MakeNumberedFileName(file), (dir.Path() / "down.2.lzh").string());
    // Without an extension, and with a dot only in the folder's name.
    fs::create_directory(dir.Path() / "a.b");
    const std::string bare = dir.Touch("a.b/log");
    EXPECT_EQ(MakeNumberedFileName(bare), bare + ".1");
}

TEST(SafeFileName, Table)
{
    const struct {
        std::string source;
        bool shortForm;
        std::string expect;
    } cases[] = {
        {"a/b:c", false, "a b c"},
        {"My Report 2024.txt", true, "MyReport20"},  // cut at 12 bytes comes first
        {"AB.C D.TXT", true, "AB.C"},
        {"x<y>z|\"*?\\", false, "x y z     "},
        {" .$%'-_@~`!(){}^#&+,;=[]", false, " .$%'-_@~`!(){}^#&+,;=[]"},
        {"\x95\x5C\x88\x9F.txt", false, "\x95\x5C\x88\x9F.txt"},  // double-byte characters whole
        {"\x81/../x", false, "\x81 .. x"},   // "/" after a lead byte is no trail byte
        {"\xB1\xB2\xB3", false, "\xB1\xB2\xB3"},  // half-width kana kept
        {"\x80\x7F", false, "  "},
        {"..", false, "__"},
        {".", false, "_"},
        {"...", false, "..."},
        {"12345678901" "\x88\x9F" "x", true, "12345678901"},  // 12th byte a lead byte: cut at 11
        {"ABCDEFGH.TXT", true, "ABCDEFGH.TXT"},
        {"  lead.txt  ", true, "lead.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSafeFileName(c.source, c.shortForm), c.expect) << c.source;

    char small[8];
    MakeSafeFileName(small, sizeof small, "abcdef\x88\x9Fxyz", false);
    EXPECT_STREQ(small, "abcdef");  // bounded, and no half character
}

// A name for a file outside the program: its last part, in the system's UTF-8,
// within the 255 bytes of a name, cut on a character's end with its extension.
TEST(SafeFileName, OutsideNamesAreUtf8AndFitTheFileSystem)
{
    const struct {
        std::string sjis;
        std::string expect;
    } cases[] = {
        {HYOU SO ".txt", "表ソ.txt"},  // trail bytes of "\\" part nothing
        {"dir/../" A_KANJI ".log", "亜.log"},
        {"dir\\sub\\" HYOU, "表"},
        {"\xB1\xB2\xB3", "ｱｲｳ"},
        {"..", ".."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutsideFileName(c.sjis), c.expect) << c.sjis;
    std::string longSjis;
    for (int i = 0; i < 200; ++i)
        longSjis += HYOU;  // 400 bytes here, 600 in UTF-8
    const std::string cut = OutsideFileName(longSjis + ".LOG");
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".LOG");
    EXPECT_EQ(cut.substr(0, cut.size() - 4).size() % 3, 0u) << "a character cut in half";
    EXPECT_EQ(OutsideFileName(std::string(300, 'x')).size(), 255u);
}
