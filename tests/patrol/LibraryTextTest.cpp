// The library texts by byte column: file list lines (every type letter, the
// hold mark, no date, short lines, lines that name no file) and the labelled
// lines of a description, each read only at its own line.

#include "patrol/LibraryText.h"

#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/Item.h"

#include <gtest/gtest.h>

namespace {

// The parsers count columns in CP932 bytes, where a kanji takes two, so text with Japanese in it
// is converted first.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

TEST(LibraryFileLine, ColumnsTypesAndLinesWithoutAFile)
{
    // Counted from 0, the number ends at byte 3, the hold mark is at 4, the ID starts at 6 and the
    // date at 15, the size ends at 30 and the references at 35, the type letter is at 37 and the
    // title starts at 39. Keep these when adding a row.
    const struct {
        const char* name;
        std::string line;
        bool file;
        int32_t number;
        bool registered;
        const char* id;
        // Tells only whether a date was read: blanks between the slashes must leave the time at 0,
        // yet the line still counts as a file.
        bool dated;
        int32_t size;
        int32_t refs;
        int32_t kind;
        std::string title;
    } cases[] = {
        {"text", "   1* KAV00001 26/12/20    1234   12 T " + S("説明書"), true, 1, true, "KAV00001", true, 1234, 12,
         KIND_LIBRARY_TEXT, S("説明書")},
        {"jpeg held back", "  12  KAV00002 26/12/21      10    0 J photo.jpg", true, 12, false, "KAV00002", true, 10,
         0, KIND_LIBRARY_JPEG, "photo.jpg"},
        {"naplps without date", "9999* KAV003     /  /         1    1 N pic", true, 9999, true, "KAV003", false, 1, 1,
         KIND_LIBRARY_NAPLPS, "pic"},
        {"binary, title cut short", "   3* KAV00004 26/12/20       5    2 B", true, 3, true, "KAV00004", true, 5, 2,
         KIND_LIBRARY_BINARY, ""},
        {"other letter is binary", "   4* KAV00004 26/12/20       5    2 X x  ", true, 4, true, "KAV00004", true, 5, 2,
         KIND_LIBRARY_BINARY, "x"},
        {"empty line", "", false, 0, false, "", false, 0, 0, 0, ""},
        {"a header", S("番号  ID       日付     バイト 参照 種 データ名"), false, 0, false, "", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        ListedFile f;
        ASSERT_EQ(ParseLibraryFileLine(c.line, f), c.file) << c.name;
        if (!c.file)
            continue;
        EXPECT_EQ(f.number, c.number) << c.name;
        EXPECT_EQ(f.registered, c.registered) << c.name;
        EXPECT_EQ(f.id, c.id) << c.name;
        EXPECT_EQ(f.time != 0, c.dated) << c.name;
        EXPECT_EQ(f.size, c.size) << c.name;
        EXPECT_EQ(f.refs, c.refs) << c.name;
        EXPECT_EQ(f.kind, c.kind) << c.name;
        EXPECT_EQ(f.title, c.title) << c.name;
    }
}

TEST(LibraryFileDescription, EachLabelAtItsOwnLine)
{
    // Each label fills ten bytes with its padding and colon (the ID's is 6 + 2 + 2), so the values
    // line up at byte 10.
    const std::string text = S("データ名：readme.txt\r\n　　　ID：KAV00007\r\n登録日付：26/12/20\r\n"
                               "　　属性：テキスト\r\n　バイト：4096\r\n　　参照：33\r\n説明です。");
    CItem e;
    // Starts as a different kind, so the text kind expected below can only come from the attribute
    // line.
    e.m_nKind = KIND_LIBRARY_BINARY;
    ReadFileDescription(text, e);
    EXPECT_STREQ(e.m_szTitle, "readme.txt");
    EXPECT_STREQ(e.m_szCode, "KAV00007");
    EXPECT_EQ(e.m_ftTime, ParseDateTime("26/12/20", PDT_DATE_ONLY));
    // Two zero times would pass the comparison above.
    EXPECT_NE(e.m_ftTime, 0u);
    EXPECT_EQ(e.m_nKind, KIND_LIBRARY_TEXT);
    EXPECT_EQ(e.m_nValue, 4096);
    EXPECT_EQ(e.m_nRef, 33);

    const struct {
        const char* attribute;
        int32_t kind;
    } kinds[] = {{"テキスト", KIND_LIBRARY_TEXT}, {"バイナリ", KIND_LIBRARY_BINARY}, {"JPEG", KIND_LIBRARY_JPEG},
                 {"NAPLPS", KIND_LIBRARY_NAPLPS}};
    for (const auto& k : kinds) {
        CItem f;
        ReadFileDescription(S(std::string("データ名：a\r\n　　　ID：b\r\n登録日付：c\r\n　　属性：") + k.attribute + "\r\n"), f);
        EXPECT_EQ(f.m_nKind, k.kind) << k.attribute;
    }

    // A label out of its place, or one without a value, is not read.
    CItem g;
    g.SetTitle("kept");
    g.m_nRef = 5;
    // The empty title line keeps "kept" but still counts as line one, so the ID on line two is
    // read. The references stand on line three, the date's place, instead of line six, so 99 is
    // ignored.
    ReadFileDescription(S("データ名：\r\n　　　ID：KAV1\r\n　　参照：99\r\n"), g);
    EXPECT_STREQ(g.m_szTitle, "kept");
    EXPECT_EQ(g.m_nRef, 5);
    EXPECT_STREQ(g.m_szCode, "KAV1");
    // The last line without its CR carries no value.
    CItem h;
    ReadFileDescription(S("データ名：cut"), h);
    EXPECT_STREQ(h.m_szTitle, "");
}

}  // namespace
