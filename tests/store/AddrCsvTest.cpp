// The address book's CSV text: splitting, import of awkward files and
// the round trip, checked against Python's csv module where the two agree.

#include "EncoderReference.h"
#include "common/RunPython.h"
#include "platform/Codepage.h"
#include "store/AddrArray.h"
#include "store/AddrCsv.h"
#include "store/TextUtil.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

using encref::ToHex;

using Fields = std::array<std::string, 5>;  // name, address, company, department, memo

// The order is that of the CSV columns, with the name first, whereas AddEntry takes the address
// before the name.
Fields FieldsOf(const CAddr& a)
{
    return {a.m_strName, a.m_strAddress, a.m_strCompany, a.m_strDepartment, a.m_strMemo};
}

// Starts at 1 to leave out the root. It is meant for imported books, where the entries lie flat
// under the root, and reports a failure for one with another parent.
std::vector<Fields> AddressesOf(const CAddrArray& book)
{
    std::vector<Fields> out;
    for (int32_t i = 1; i < book.GetCount(); ++i) {
        EXPECT_EQ(book.GetAt(i)->m_nParent, 0);
        out.push_back(FieldsOf(*book.GetAt(i)));
    }
    return out;
}

// ExtractCsvField moves the cursor on with each call. It is called five times whatever the line
// holds, so calls past the end must give empty fields, and values after the fifth are never read.
Fields Split(const std::string& line)
{
    const char* cursor = line.c_str();
    Fields f;
    for (std::string& s : f)
        s = ExtractCsvField(&cursor);
    return f;
}

const std::string kTanaka = Utf8ToCp932("田中");   // 93 63 92 86
// In this code page ソ is 83 5C and 表 is 95 5C. 5C alone is a backslash, so code that took single
// bytes for escapes would damage this text.
const std::string kSoft = Utf8ToCp932("ソフト表示");  // trail bytes 0x5C among them

// A book whose fields hold every byte the CSV text must carry over.
CAddrArray AwkwardBook()
{
    // Gives the root, four addresses and, at index 2, a folder that holds two of them. The fields
    // contain commas, quotes, outer blanks, CR LF and a lone LF, and one address is empty
    // throughout.
    CAddrArray book;
    book.AddRoot();
    book.AddEntry(0, CAddr::ADDRESS, 0, "KAV00001", kTanaka, kSoft, "a,b", "say \"hi\"");
    const int32_t folder = book.AddEntry(0, CAddr::FOLDER, 0, {}, "Friends");
    book.AddEntry(folder, CAddr::ADDRESS, 0, "x@y.example", " blank ", "", "\"", "line one\r\nline two");
    book.AddEntry(0, CAddr::ADDRESS, 0, "", "", "", "", "");
    book.AddEntry(folder, CAddr::ADDRESS, 0, "KAV00002", "\"quoted\"", "end,", ",", "lf\nonly");
    return book;
}

}  // namespace

TEST(AddrCsv, SplitsLinesIntoFiveFields)
{
    // Quotes around a field are dropped and a doubled quote within gives one. Text after the
    // closing quote still belongs to the field up to the next comma, so "ab"cd becomes abcd.
    const struct {
        std::string line;
        Fields fields;
    } cases[] = {
        {"\"a,b\",c", {"a,b", "c", "", "", ""}},
        {"one", {"one", "", "", "", ""}},
        {"", {"", "", "", "", ""}},
        {"a,,c,", {"a", "", "c", "", ""}},
        {"1,2,3,4,5,6,7", {"1", "2", "3", "4", "5"}},
        {"\"ab\"cd,e", {"abcd", "e", "", "", ""}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x", "", "", ""}},
        // A quote inside a field is kept, but it hides the commas up to the next one.
        {"x\"y\",z", {"x\"y\"", "z", "", "", ""}},
        {"x\"y,z", {"x\"y,z", "", "", "", ""}},
        {"\"open,never closed", {"open,never closed", "", "", "", ""}},
        {" a , b ", {" a ", " b ", "", "", ""}},
        {kTanaka + "," + kSoft, {kTanaka, kSoft, "", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line), c.fields) << c.line;
}

TEST(AddrCsv, ImportsEveryLineUnderTheRoot)
{
    // A line break inside closed quotes belongs to the field, but a quote that never closes ends
    // with its own line, so "next,y" is still read as a line. An empty line counts as an entry. In
    // the last case the second t becomes t~1, so the third, already called t~1, gets a suffix of
    // its own: t~1~1.
    const struct {
        const char* what;
        std::string text;
        std::vector<Fields> addresses;
    } cases[] = {
        {"empty file", "", {}},
        {"one line", "n,a,c,d,m\r\n", {{"n", "a", "c", "d", "m"}}},
        {"no last line end", "n,a\r\nm,b", {{"n", "a", "", "", ""}, {"m", "b", "", "", ""}}},
        {"empty lines", "\r\n\r\n", {{"", "", "", "", ""}, {"~1", "", "", "", ""}}},
        {"LF only", "n,a\nm,b\n", {{"n", "a", "", "", ""}, {"m", "b", "", "", ""}}},
        {"line break in quotes", "n,a,c,d,\"one\r\ntwo\"\r\nm\r\n",
         {{"n", "a", "c", "d", "one\r\ntwo"}, {"m", "", "", "", ""}}},
        {"damaged line keeps the rest", "\"open,x\r\nnext,y\r\n",
         {{"open,x", "", "", "", ""}, {"next", "y", "", "", ""}}},
        {"extra fields", "n,a,c,d,m,extra,more\r\n", {{"n", "a", "c", "d", "m"}}},
        {"Shift-JIS", kTanaka + "," + kSoft + "\r\n", {{kTanaka, kSoft, "", "", ""}}},
        {"names made unique", "t\r\nt\r\nt~1\r\n", {{"t", "", "", "", ""}, {"t~1", "", "", "", ""}, {"t~1~1", "", "", "", ""}}},
    };
    for (const auto& c : cases) {
        CAddrArray book;
        book.AddRoot();
        EXPECT_EQ(ImportAddrCsv(book, c.text), static_cast<int>(c.addresses.size())) << c.what;
        EXPECT_EQ(AddressesOf(book), c.addresses) << c.what;
        EXPECT_EQ(book.CheckLinks(), 0) << c.what;
    }
}

TEST(AddrCsv, ImportNextToExistingNamesAddsSuffixes)
{
    // The root, Tanaka and the folder take indices 0 to 2, so the imported lines become 3 and 4.
    // The folder already uses Tanaka~1, so counting goes on at ~2 and then ~3.
    CAddrArray book;
    book.AddRoot();
    book.AddEntry(0, CAddr::ADDRESS, 0, "A", "Tanaka");
    book.AddEntry(0, CAddr::FOLDER, 0, {}, "Tanaka~1");
    ASSERT_EQ(ImportAddrCsv(book, "Tanaka,B\r\nTanaka,C\r\n"), 2);
    EXPECT_EQ(book.GetAt(3)->m_strName, "Tanaka~2");
    EXPECT_EQ(book.GetAt(4)->m_strName, "Tanaka~3");
    EXPECT_EQ(book.GetAt(4)->m_strAddress, "C");
}

TEST(AddrCsv, ExportThenImportKeepsEveryAddress)
{
    const CAddrArray book = AwkwardBook();
    const std::string text = ExportAddrCsv(book);
    // Fields are quoted where they need it: a,b for its comma, and say "hi" for its quotes, which
    // are also doubled.
    const std::string first = kTanaka + ",KAV00001," + kSoft + ",\"a,b\",\"say \"\"hi\"\"\"\r\n";
    EXPECT_EQ(text.substr(0, first.size()), first) << "name first, no header";

    CAddrArray fresh;
    fresh.AddRoot();
    // Four and not five, because the folder is not exported; the addresses inside it come back
    // directly under the root.
    ASSERT_EQ(ImportAddrCsv(fresh, text), 4);
    std::vector<Fields> expected;
    for (int32_t i = 1; i < book.GetCount(); ++i)
        if (book.GetKind(i) == CAddr::ADDRESS)
            expected.push_back(FieldsOf(*book.GetAt(i)));
    EXPECT_EQ(AddressesOf(fresh), expected);
}

TEST(AddrCsv, ExportMatchesPythonCsv)
{
    const CAddrArray book = AwkwardBook();
    // Builds a Python list of rows in which each field is a call of h on its hex digits, so
    // quotes, line breaks and Shift-JIS bytes need no escaping in the script.
    std::string rows;
    for (int32_t i = 1; i < book.GetCount(); ++i) {
        if (book.GetKind(i) != CAddr::ADDRESS)
            continue;
        rows += "[";
        for (const std::string& f : FieldsOf(*book.GetAt(i)))
            rows += "h(\"" + ToHex(f) + "\"),";
        rows += "],";
    }
    const std::string text = ExportAddrCsv(book);
    // latin-1 maps each byte to one character and back, so the bytes pass through Python
    // unchanged. The empty newline argument keeps CR LF and the lone LF from being translated. The
    // script prints what Python's writer makes of the rows, then what its reader makes of our
    // text, one row a line.
    const auto written = RunPython("import csv, io\n"
                                   "h = lambda x: bytes.fromhex(x).decode(\"latin-1\")\n"
                                   "s = io.StringIO(newline=\"\")\n"
                                   "csv.writer(s, lineterminator=\"\\r\\n\").writerows([" + rows + "])\n"
                                   "print(s.getvalue().encode(\"latin-1\").hex())\n"
                                   "for r in csv.reader(io.StringIO(h(\"" + ToHex(text) + "\"), newline=\"\")):\n"
                                   "    print(\"|\".join(f.encode(\"latin-1\").hex() for f in r))\n");
    if (!written)
        GTEST_SKIP() << "no python3";
    // The first line demands that both writers agree byte for byte. The "|" between fields cannot
    // be mistaken for content, since the fields are hex digits.
    std::string expected = ToHex(text) + "\n";
    for (int32_t i = 1; i < book.GetCount(); ++i) {
        if (book.GetKind(i) != CAddr::ADDRESS)
            continue;
        const Fields f = FieldsOf(*book.GetAt(i));
        expected += ToHex(f[0]) + "|" + ToHex(f[1]) + "|" + ToHex(f[2]) + "|" + ToHex(f[3]) + "|" + ToHex(f[4]) + "\n";
    }
    EXPECT_EQ(*written, expected);
}

TEST(AddrCsv, FilesCarryTheExactBytes)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("addrcsv-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/book.csv";
    const CAddrArray book = AwkwardBook();
    ASSERT_TRUE(ExportAddrCsvFile(book, path));

    CAddrArray back;
    back.AddRoot();
    // Starts at a value no import gives, so the 4 below must have been set by the call.
    int added = -1;
    ASSERT_TRUE(ImportAddrCsvFile(back, path, added));
    EXPECT_EQ(added, 4);
    // The texts are compared and not the books, since the import has flattened the folder.
    EXPECT_EQ(ExportAddrCsv(back), ExportAddrCsv(book));

    // A file that cannot be read sets the count back from 4 to 0 and leaves the root and the four
    // addresses in place.
    EXPECT_FALSE(ImportAddrCsvFile(back, folder + "/missing.csv", added));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(back.GetCount(), 5);
    // The export does not create missing folders; it reports failure.
    EXPECT_FALSE(ExportAddrCsvFile(book, folder + "/no/such/folder.csv"));
    std::filesystem::remove_all(folder);
}
