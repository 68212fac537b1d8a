/*
 * Checks the reader for read-only data files in INI form. A table of small texts goes through
 * Parse and then Get and HasKey, while the other tests look at file order and at Read on real
 * files. The fixture gives each file test a temporary folder of its own. Expected names and values
 * are written as raw Shift-JIS bytes, since the reader hands bytes back unconverted.
 */
#include "platform/DataIniFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string DataFile(const char* name)
{
    return std::string(VELUMIN_TEST_DATA) + "/" + name;
}

CDataIniFile Parsed(std::string_view text)
{
    CDataIniFile ini;
    ini.Parse(text);
    return ini;
}

// One row of the table: the text to parse, the lookup to make in it and the answer expected. Rows
// with present set to false expect an empty string.
struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
    bool present;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class DataIniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(DataIniLookup, Table)
{
    const LookupCase& c = GetParam();
    const CDataIniFile ini = Parsed(c.text);
    EXPECT_EQ(ini.Get(c.section, c.key), c.expected);
    // Get gives an empty string both for a missing key and for "k=", so only HasKey tells the two
    // apart.
    EXPECT_EQ(ini.HasKey(c.section, c.key), c.present);
}

INSTANTIATE_TEST_SUITE_P(
    DataIniFile, DataIniLookup,
    ::testing::Values(
        LookupCase{"names_without_regard_to_case", "[Init3]\nAbc=AT&F\n", "INIT3", "aBC", "AT&F", true},
        LookupCase{"backslashes_stay_as_they_stand", "[V42]\n1=AT\\N3%C1\n", "V42", "1", "AT\\N3%C1", true},
        LookupCase{"first_of_two_equal_keys_wins", "[S]\nk=first\nK=second\n", "S", "k", "first", true},
        LookupCase{"a_section_written_twice_is_one", "[S]\na=1\n[T]\nb=2\n[s]\nc=3\na=4\n", "S", "c", "3", true},
        LookupCase{"quotes_stripped_when_on_both_ends", "[S]\nk = \" spaced \" \n", "S", "k", " spaced ", true},
        LookupCase{"a_lone_quote_stays", "[S]\nk=\"open\n", "S", "k", "\"open", true},
        LookupCase{"blanks_around_names_and_values", "  [ S ]  \n\t k \t=\t v \t\n", "S", "k", "v", true},
        LookupCase{"cr_lf_line_ends", "[S]\r\nk=v\r\nm=w\r\n", "S", "m", "w", true},
        LookupCase{"last_line_without_an_end", "[S]\nk=v", "S", "k", "v", true},
        LookupCase{"value_keeps_further_equal_signs", "[S]\nk=a=b\n", "S", "k", "a=b", true},
        LookupCase{"empty_value_is_present", "[S]\nk=\n", "S", "k", "", true},
        LookupCase{"comment_line_is_no_key", "[S]\n;k=v\n", "S", ";k", "", false},
        LookupCase{"line_without_equal_sign_is_passed_over", "[S]\njunk\nk=v\n", "S", "junk", "", false},
        LookupCase{"values_before_any_section_belong_to_none", "k=v\n[S]\n", "S", "k", "", false},
        LookupCase{"values_under_a_broken_head_belong_to_none", "[S]\na=1\n[T\nb=2\n", "S", "b", "", false},
        LookupCase{"missing_section", "[S]\nk=v\n", "T", "k", "", false},
        LookupCase{"empty_key_is_passed_over", "[S]\n=v\n", "S", "", "", false},
        // "ゾーン": the trail byte of "ゾ" is ']' and that of "ー" is '['.
        LookupCase{"bracket_as_a_trail_byte_does_not_end_the_head", "[\x83]\x81[\x83\x93]\nk=v\n",
                   "\x83]\x81[\x83\x93", "k", "v", true},
        // "表示": the trail byte of "表" is a backslash.
        LookupCase{"shift_jis_bytes_kept_exactly", "[S]\nname=\x95\\\x8E\xA6\n", "S", "NAME", "\x95\\\x8E\xA6", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataIniFile, SectionsAndKeysInFileOrderAsWritten)
{
    // [name] continues [Name], so its key 2 is added after 1 and 0, while 1=dup repeats a key
    // already there and adds nothing. The spelling of the first head is the one reported.
    const CDataIniFile ini = Parsed("[Name]\n1=b\n0=a\n[Forbidden URL]\nz=1\nA=2\n[name]\n2=c\n1=dup\n");
    EXPECT_EQ(ini.GetSections(), (std::vector<std::string>{"Name", "Forbidden URL"}));
    EXPECT_EQ(ini.GetKeys("NAME"), (std::vector<std::string>{"1", "0", "2"}));
    EXPECT_EQ(ini.GetKeys("forbidden url"), (std::vector<std::string>{"z", "A"}));
    EXPECT_TRUE(ini.GetKeys("none").empty());
}

TEST(DataIniFile, ReadsShippedFileWithBomAndCrLf)
{
    CDataIniFile ini;
    ASSERT_TRUE(ini.Read(DataFile("kavmenu-crlf-bom-sjis.ini")));
    // The first head must be found although a byte order mark stands before it, and no CR may
    // cling to a name.
    EXPECT_EQ(ini.GetSections(), (std::vector<std::string>{"Forbidden URL", "\x83]\x81[\x83\x93"}));
    EXPECT_EQ(ini.GetKeys("Forbidden URL"), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(ini.Get("Forbidden URL", "0"), "http://example.invalid/");
    EXPECT_EQ(ini.Get("Forbidden URL", "1"), "ftp://files.example.invalid/\\pub\\");
    // The literal is split before C, a hex digit that would otherwise be taken into the \x83
    // escape.
    EXPECT_EQ(ini.Get("Forbidden URL", "2"), "\x8B\xD6\x8E~\x83T\x83" "C\x83g");  // 禁止サイト
    EXPECT_EQ(ini.Get("\x83]\x81[\x83\x93", "\x96\xBC\x91O"), "\x95\\\x8E\xA6");  // 名前=表示
}

class DataIniRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not
        // a constant.
        std::string tmpl = (fs::temp_directory_path() / "velumin-dataini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_folder = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(m_folder, ec);
    }
    std::string Write(const char* name, const std::string& bytes)
    {
        const fs::path p = m_folder / name;
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before its path is returned. Binary mode leaves line ends as given.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path m_folder;
};

TEST_F(DataIniRead, SizeBoundIsInclusiveAndALargerFileIsRefused)
{
    const std::string text = "[S]\nk=v\n";
    const std::string path = Write("bound.ini", text);
    CDataIniFile ini;
    // The text is 8 bytes long: a bound of 8 accepts it and a bound of 7 refuses it.
    ASSERT_TRUE(ini.Read(path, text.size()));
    EXPECT_EQ(ini.Get("S", "k"), "v");
    // A refused read leaves nothing of the earlier one behind.
    EXPECT_FALSE(ini.Read(path, text.size() - 1));
    EXPECT_TRUE(ini.GetSections().empty());
    EXPECT_FALSE(ini.HasKey("S", "k"));
}

TEST_F(DataIniRead, LargeFileBeyondTheDefaultBoundIsRefused)
{
    std::string big = "[S]\nk=v\n";
    // One byte over the bound. The file opens with a valid section, so an empty section list shows
    // that nothing was kept from its start.
    big.resize(CDataIniFile::DEFAULT_MAX_BYTES + 1, ';');
    CDataIniFile ini;
    EXPECT_FALSE(ini.Read(Write("big.ini", big)));
    EXPECT_TRUE(ini.GetSections().empty());
}

TEST_F(DataIniRead, MissingFileOrAFolderIsNoFile)
{
    CDataIniFile ini;
    EXPECT_FALSE(ini.Read((m_folder / "absent.ini").string()));
    EXPECT_FALSE(ini.Read(m_folder.string()));
    // An empty file is a successful read with no sections, unlike a missing path or a folder,
    // where Read returns false.
    EXPECT_TRUE(ini.Read(Write("empty.ini", "")));
    EXPECT_TRUE(ini.GetSections().empty());
}

}  // namespace
