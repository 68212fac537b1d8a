// The conference listings read by byte column: message heads in both forms, the
// second head line, title listings, room and library list lines, and the shape
// of a message text (line count, uuencoded file).

#include "patrol/ConferenceText.h"

#include "platform/Codepage.h"
#include "store/DateTime.h"

#include <gtest/gtest.h>

namespace {

// Expected text is converted to code page 932, where a full-width character takes two bytes,
// because the parsers count columns in bytes.
std::string S(const std::string& utf8)
{
    return Utf8ToCp932(utf8);
}

// Pads the line with blanks to the column.
std::string At(std::string line, size_t column, const std::string& text)
{
    // A line already past the column is not cut: the text is appended at its end and lands further
    // right than asked.
    if (line.size() < column)
        line.resize(column, ' ');
    return line + text;
}

// Short form: ID at byte 10, handle at 20, title at 38.
std::string ShortHead(const std::string& number, const std::string& id, const std::string& handle,
                      const std::string& title)
{
    return At(At(At(number + "/", 10, id), 20, handle), 38, title);
}

// Long form: ID at byte 12, handle at 22, title at 39, which leaves the handle 17 bytes against 18
// in the short form.
std::string LongHead(const std::string& number, const std::string& id, const std::string& handle,
                     const std::string& title)
{
    return At(At(At(number + "/", 12, id), 22, handle), 39, title);
}

TEST(MessageHead, BothFormsAndTheirColumns)
{
    const std::string fw = S("　");  // a full-width blank
    struct Case {
        const char* what;
        std::string line;
        // When false, the parser must refuse the line and the remaining fields of the case are not
        // looked at. The refused lengths sit right at the limit: 37 bytes for the short form and
        // 38 for the long one.
        bool ok;
        bool longForm;
        int32_t number;
        std::string id, handle, title;
    } cases[] = {
        {"short form", ShortHead("123", "KAV00001", S("たろう"), S("こんにちは")), true, false, 123, "KAV00001",
         S("たろう"), S("こんにちは")},
        {"long form", LongHead("12345", "KAV00002", "hanako", "Hello world"), true, true, 12345, "KAV00002", "hanako",
         "Hello world"},
        {"full-width blanks end the handle", ShortHead("  7", "KAV00003", S("じろう") + fw + fw, "T"), true, false, 7,
         "KAV00003", S("じろう"), "T"},
        {"a title in the column before", At(At(At("  9/", 10, "KAV00004"), 20, "h"), 37, S("題名")), true, false, 9,
         "KAV00004", "h", S("題名")},
        {"blanks around the title are trimmed", ShortHead(" 10", "KAV00005", "h", "  spaced  "), true, false, 10,
         "KAV00005", "h", "spaced"},
        {"too short for the short form", std::string("123/") + std::string(33, ' '), false, false, 0, "", "", ""},
        {"no slash", ShortHead("123", "KAV00001", "h", "t").replace(3, 1, " "), false, false, 0, "", "", ""},
        {"long form needs 39 bytes", std::string("12345/") + std::string(32, 'x'), false, false, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        // A fresh head for each case, so a field the parser failed to set can't pass with the
        // value of the case before.
        MessageHead h;
        ASSERT_EQ(ParseMessageHead(c.line, h), c.ok) << c.what;
        if (!c.ok)
            continue;
        EXPECT_EQ(h.longForm, c.longForm) << c.what;
        EXPECT_EQ(h.number, c.number) << c.what;
        EXPECT_EQ(h.id, c.id) << c.what;
        EXPECT_EQ(h.handle, c.handle) << c.what;
        EXPECT_EQ(h.title, c.title) << c.what;
    }
}

TEST(MessageHead, SecondLineRoomDateCommentsAndReference)
{
    MessageHead2 h;
    // The room stands in brackets, the date starts at byte 7, the number commented on ends at byte
    // 27 and the comment count is at byte 54. The outermost call adds nothing, as the line is
    // already 55 bytes long.
    const std::string line = At(At(At("(03)   26/12/20 10:30", 23, "   41"), 54, "2"), 55, "");
    ASSERT_TRUE(ParseMessageHead2(line, h));
    EXPECT_EQ(h.room, 3);
    EXPECT_EQ(h.commentOn, 41);
    EXPECT_EQ(h.comments, 2);
    EXPECT_EQ(h.time, ParseDateTime("26/12/20 10:30", 0));
    // Short lines carry neither number.
    ASSERT_TRUE(ParseMessageHead2("(01)   26/12/20 10:30", h));
    // h still held 41 and 2 from the full line, so these zeros show that the parser clears both
    // fields when a line ends early.
    EXPECT_EQ(h.commentOn, 0);
    EXPECT_EQ(h.comments, 0);
    EXPECT_FALSE(ParseMessageHead2("(01", h));
    EXPECT_FALSE(ParseMessageHead2("x01)   26/12/20 10:30", h));
    // The closing bracket has to follow the two digits directly; a third digit in its place makes
    // the line invalid.
    EXPECT_FALSE(ParseMessageHead2("(012   26/12/20 10:30", h));
}

TEST(MessageText, LinesAndUuencodedFiles)
{
    struct Case {
        const char* what;
        std::string text;
        // The expected value is two more than the lines of text: "one" and "two" give 4, with or
        // without a final line end, and the five lines of the first uuencoded case give 7.
        int32_t lines;
        // True needs a "begin" line and, after it, a line that is exactly "end"; "ending" or the
        // reverse order does not count.
        bool uu;
    } cases[] = {
        {"plain", "one\r\ntwo\r\n", 4, false},
        {"no line end at the end", "one\r\ntwo", 4, false},
        {"begin and end", "see\r\nbegin 644 a.txt\r\nM86)C\r\n`\r\nend\r\n", 7, true},
        {"begin on the first line", "begin 644 a.txt\r\n`\r\nend\r\n", 5, true},
        {"begin without end", "see\r\nbegin 644 a.txt\r\nM86)C\r\n", 5, false},
        {"end without begin", "see\r\nend\r\n", 4, false},
        {"end before begin", "end\r\nbegin 644 a.txt\r\n", 4, false},
        {"end with more on the line", "begin 644 a.txt\r\nending\r\n", 4, false},
    };
    for (const Case& c : cases) {
        const MessageTextShape s = MeasureMessageText(c.text);
        EXPECT_EQ(s.lines, c.lines) << c.what;
        EXPECT_EQ(s.uuencoded, c.uu) << c.what;
    }
}

TEST(TitleListing, ColumnsComeFromTheHeader)
{
    // "番号" + this text + "題名": ID at 6, TO at 29, CO at 34, title at 40.
    const std::string header = S("  ID        日付         TO   CO    ");
    // The text passed in starts after the four bytes of "番号", so the columns are offsets in the
    // whole line: "ID" is at 2 here and is reported as 6. The 36 bytes of text put the title at
    // 40.
    const TitleColumns c = ReadTitleColumns(header);
    EXPECT_EQ(c.id, 6u);
    EXPECT_EQ(c.to, 29u);
    EXPECT_EQ(c.co, 34u);
    EXPECT_EQ(c.title, 40u);
    const TitleColumns none = ReadTitleColumns("    ");
    // A label missing from the header comes out as column 3, not 0.
    EXPECT_EQ(none.id, 3u);
    EXPECT_EQ(none.to, 3u);
    EXPECT_EQ(none.co, 3u);

    // The lines are read with the columns found above. Numbers are right-aligned under their
    // labels, so TO starts at 29 while its last digit is at 32. A line that stops there has no
    // comments and an empty title, and a date running straight on from the ID is still read.
    struct Case {
        const char* what;
        std::string line;
        int32_t number, commentOn, comments;
        std::string id, title;
        bool dated;
    } cases[] = {
        {"full line", "  12  KAV00001  12/20 10:30     0    2  Title here", 12, 0, 2, "KAV00001", "Title here", true},
        {"a comment", "  13  KAV00002  12/20 11:00    12    0  Re: x", 13, 12, 0, "KAV00002", "Re: x", true},
        {"32 bytes: no title", "  14  KAV00003  12/20 11:00     0", 14, 0, 0, "KAV00003", "", true},
        {"date at 14", "  15  KAV0000412/20 11:00       0    0  t", 15, 0, 0, "KAV00004", "t", true},
        {"no date", "  16  KAV00005  --------------  0    0  untimed", 16, 0, 0, "KAV00005", "untimed", false},
    };
    for (const Case& k : cases) {
        const ListedTitle t = ParseTitleLine(k.line, c);
        EXPECT_EQ(t.number, k.number) << k.what;
        EXPECT_EQ(t.id, k.id) << k.what;
        EXPECT_EQ(t.commentOn, k.commentOn) << k.what;
        EXPECT_EQ(t.comments, k.comments) << k.what;
        EXPECT_EQ(t.title, k.title) << k.what;
        // The listing gives month and day without a year, so only whether a time was read is
        // checked. Dashes in place of the date give 0 and leave the other fields intact.
        EXPECT_EQ(t.time != 0, k.dated) << k.what;
    }
}

TEST(PlaceListLines, RoomsAndLibrariesByColumn)
{
    ListedPlace p;
    // 28 bytes: no room; 29 bytes: a one-byte name.
    const std::string room28 = " 3     120 (   5)   12/20   ";
    // The name begins at byte 28, so a line of exactly that length has none and is refused. The
    // check keeps the sample at that limit if it is edited.
    ASSERT_EQ(room28.size(), 28u);
    EXPECT_FALSE(ParseRoomListLine(room28, p));
    ASSERT_TRUE(ParseRoomListLine(room28 + "A", p));
    EXPECT_EQ(p.number, 3);
    EXPECT_EQ(p.count, 120);
    EXPECT_EQ(p.count2, 5);
    EXPECT_EQ(p.name, "A");
    EXPECT_NE(p.time, 0u);
    ASSERT_TRUE(ParseRoomListLine(room28 + S("雑談の部屋　　  "), p));
    // Full-width and plain blanks are both trimmed from the end of the name, even when mixed.
    EXPECT_EQ(p.name, S("雑談の部屋"));

    // Same layout up to the name at byte 28, but the second count stands without brackets.
    const std::string lib = "   2    45     40   12/19   " + S("ソフト");
    ASSERT_TRUE(ParseLibraryListLine(lib, p));
    EXPECT_EQ(p.number, 2);
    EXPECT_EQ(p.count, 45);
    EXPECT_EQ(p.count2, 40);
    EXPECT_EQ(p.name, S("ソフト"));
    EXPECT_FALSE(ParseLibraryListLine("   0    45     40   12/19   x", p)) << "number 0 is no library";
    // A line that ends before the name is refused, as with rooms.
    EXPECT_FALSE(ParseLibraryListLine("   2    45     40   12/19   ", p));
}

TEST(HostDecimal, LeadingBlanksThenDigits)
{
    EXPECT_EQ(ReadHostDecimal("  42x"), 42);
    EXPECT_EQ(ReadHostDecimal(""), 0);
    // The minus sign is not a digit, so reading stops before the 3 and the result is 0, not -3.
    EXPECT_EQ(ReadHostDecimal(" -3"), 0);
    // A number too large for 32 bits is held at the maximum instead of wrapping round.
    EXPECT_EQ(ReadHostDecimal("99999999999"), INT32_MAX);
}

}  // namespace
