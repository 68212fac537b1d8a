/*
 * Checks the coding of header text between Shift-JIS and MIME encoded words, along with file
 * names, unique names and the removal of header fields. Two tests run over tables of reference
 * results; the others use cases written out here. The encoder takes a limit on its output and
 * answers how many source bytes it used, so a long text is coded by calling it again from where it
 * stopped. Decoding the pieces one by one and joining them must give the text back.
 */
#include "store/Jis.h"
#include "store/MimeHeader.h"

#include "EncoderReference.h"

#include <gtest/gtest.h>

#include <set>

using encref::FromHex;

namespace {

// "日本語" in Shift-JIS and as one encoded word.
const std::string kNihongo = "\x93\xFA\x96\x7B\x8C\xEA";
// This word is 34 characters long: 16 in front, 16 of base64 and 2 at the end. The room limits in
// the tests below are chosen around such lengths.
const std::string kNihongoWord = "=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=";

}  // namespace

TEST(MimeHeader, DecodesWhatPythonEncodes)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("mime_decode.tsv");
    // Pins the size of the table. Without it an empty table would let the loop pass with nothing
    // compared.
    ASSERT_EQ(rows.size(), 32u);
    for (const auto& row : rows)
        EXPECT_EQ(encref::ToHex(DecodeMimeHeader(FromHex(row[0]))), row[1]) << FromHex(row[0]);
}

TEST(MimeHeader, EncodesAsPythonDoes)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("mime_encode.tsv");
    ASSERT_EQ(rows.size(), 32u);
    for (const auto& row : rows) {
        // The first column is the source text and the second the encoded header, both in hex.
        const std::string text = FromHex(row[0]);
        std::string out;
        // The room of 1000 is ample for the rows, so one call must use up the whole text. The
        // decoding below must then return it unchanged, which rules out rows with half-width
        // katakana, since those come back widened.
        EXPECT_EQ(EncodeMimeHeader(out, text, 1000), text.size());
        EXPECT_EQ(out, FromHex(row[1]));
        EXPECT_EQ(DecodeMimeHeader(out), text);
    }
}

TEST(MimeHeader, DecoderReadsEveryCharsetAndKeepsWhatIsNoWord)
{
    struct Case { std::string text, decoded; } cases[] = {
        {kNihongoWord + " " + kNihongoWord, kNihongo + kNihongo},  // the blank between two words goes
        {kNihongoWord + " and " + kNihongoWord, kNihongo + " and " + kNihongo},
        {kNihongoWord + kNihongoWord, kNihongo + kNihongo},
        {"=?iso-2022-jp?b?GyRCRnxLXDhsGyhC?=", kNihongo},
        {"Price=?", "Price=?"},
        {"=?UTF-8?B?5pel5pys?=", kNihongo.substr(0, 4)},
        {"=?Shift_JIS?B?k/qWe4zq?=", kNihongo},
        {"=?euc-jp?Q?=C6=FC=CB=DC_x?=", kNihongo.substr(0, 4) + " x"},
        {"=?ISO-2022-JP?Q?abc?=", "abc"},
        {"=?no-such-set?B?YWJj?=", "abc"},  // read as ISO-2022-JP, which passes ASCII
        {"=?ISO-2022-JP?B?GyRCRnxLXDhs", "=?ISO-2022-JP?B?GyRCRnxLXDhs"},  // no "?="
        {"=?ISO-2022-JP?B?" "?=", "=?ISO-2022-JP?B?" "?="},                  // no bytes
        {"=?ISO-2022-JP?B?*?=", "=?ISO-2022-JP?B?*?="},                    // not base64
        {"=?ISO-2022-JP?B?" + kNihongoWord, "=?ISO-2022-JP?B?" + kNihongo},  // the next word still counts
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMimeHeader(c.text), c.decoded) << c.text;
}

TEST(MimeHeader, EncoderCopiesAsciiAndKeepsItsRoom)
{
    std::string out;
    EXPECT_EQ(EncodeMimeHeader(out, "Plain subject", 100), 13u);
    EXPECT_EQ(out, "Plain subject");
    // The output is replaced and not added to: the text from the call before is gone. The result
    // counts source bytes, here the five that fitted.
    EXPECT_EQ(EncodeMimeHeader(out, "Plain subject", 5), 5u);
    EXPECT_EQ(out, "Plain");
    // An answer of 0 means that no progress was made, so a caller that loops has to check for it.
    EXPECT_EQ(EncodeMimeHeader(out, kNihongo, 32), 0u);  // no room for a word
    EXPECT_EQ(out, "");
    // A half-width katakana goes out widened.
    EXPECT_EQ(EncodeMimeHeader(out, "\xB1", 100), 1u);
    EXPECT_EQ(DecodeMimeHeader(out), "\x83\x41");
}

TEST(MimeHeader, LongTextsGoOnFromWhereTheyStopped)
{
    std::string text;
    // Each round adds 4 + 18 + 5 = 27 bytes, 324 in all, with changes between ASCII and Japanese
    // so that the cuts fall in both.
    for (int i = 0; i < 12; ++i)
        text += "Re: " + kNihongo + kNihongo + kNihongo + " and ";
    for (size_t room : {33u, 40u, 60u, 76u, 200u}) {
        std::string joined;
        size_t pos = 0;
        int lines = 0;
        while (pos < text.size()) {
            std::string line;
            const size_t used = EncodeMimeHeader(line, std::string_view(text).substr(pos), room);
            // Without progress the loop would never end. The limit on lines below guards against
            // pieces that are far too small.
            ASSERT_GT(used, 0u) << room;
            EXPECT_LE(line.size(), room);
            // Each line is decoded by itself, so an encoded word must be complete within its line
            // and no character may be divided between two lines.
            joined += DecodeMimeHeader(line);
            pos += used;
            ASSERT_LT(++lines, 1000);
        }
        EXPECT_EQ(joined, text) << room;
    }
}

TEST(MimeHeader, AddressInAngleBracketsIsNeverSplit)
{
    const std::string text = "Taro " + kNihongo + " <taro.yamada@example.co.jp>";
    std::string out;
    const size_t stop = EncodeMimeHeader(out, text, 50);
    // The first part takes 5 + 34 + 1 = 40 characters. The bracketed address has 27 more, which
    // would pass the room of 50, so the cut moves back to the "<" and the next call takes the
    // address whole.
    EXPECT_EQ(stop, text.find('<'));
    EXPECT_EQ(out, "Taro " + kNihongoWord + " ");
    EXPECT_EQ(EncodeMimeHeader(out, text.substr(stop), 50), text.size() - stop);
    // A "<" at the very start is not a place to cut at.
    EXPECT_EQ(EncodeMimeHeader(out, "<taro.yamada@example.co.jp>", 10), 10u);
}

TEST(MimeHeader, FileNameFromAParameter)
{
    // Stands in for the maker of safe names. The rows show the order of work: blanks in the source
    // are dropped first, so "report 2.doc" closes up, while a blank made here from "*" stays
    // inside the name and is trimmed at its end.
    const SafeFileNameMaker starsToBlanks = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c == '*' || c == '?')
                c = ' ';
        return out;
    };
    struct Case { std::string text, name; } cases[] = {
        {"=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=.txt", kNihongo + ".txt"},
        {"=?ISO-2022-JP?B?GyRCRnxL\r\n XDhsGyhC?=.txt", kNihongo + ".txt"},  // folded inside the word
        {" report 2.doc ", "report2.doc"},
        {"C:\\Windows\\..\\evil.exe", "evil.exe"},
        {"../../etc/passwd", "passwd"},
        {"a*b.txt*", "a b.txt"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMimeHeaderField(c.text, starsToBlanks), c.name) << c.text;
    // A name holds at most 259 bytes. In the next check two letters and 128 double-byte characters
    // make 258, and one more byte would be half a character.
    EXPECT_EQ(DecodeMimeHeaderField(std::string(1000, 'x'), starsToBlanks).size(), 259u);
    // A cut never leaves half a double-byte character.
    EXPECT_EQ(DecodeMimeHeaderField("xx" + std::string(300, '\x88'), starsToBlanks).size(), 258u);
}

TEST(MimeHeader, UniqueNamesUseTheBoundaryAlphabet)
{
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-";
    std::set<std::string> names;
    std::set<char> seen;
    for (int i = 0; i < 200; ++i) {
        // The name is one character shorter than the argument, which is why 0 and 1 both give an
        // empty name and 3 gives just the two underscores.
        const std::string name = MakeUniqueName(17);
        ASSERT_EQ(name.size(), 16u);
        EXPECT_EQ(name.substr(0, 2), "__");
        for (char c : name.substr(2)) {
            EXPECT_NE(alphabet.find(c), std::string::npos) << name;
            seen.insert(c);
        }
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 200u);
    // 200 names with 14 free characters each make 2800 draws, enough for all 64 characters to turn
    // up if they are drawn evenly.
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(MakeUniqueName(28).size(), 27u);
    EXPECT_EQ(MakeUniqueName(0), "");
    EXPECT_EQ(MakeUniqueName(1), "");
    EXPECT_EQ(MakeUniqueName(2), "_");
    EXPECT_EQ(MakeUniqueName(3), "__");
}

TEST(MimeHeader, RemoveHeaderFields)
{
    // A removed field takes its continuation lines along, and a kept one keeps them. Names match
    // in any letter case. The "To:" after the blank line is body text and must survive.
    const std::string mail =
        "Received: from a\r\n\tby b\r\n  with c\r\n"
        "X-Mailer: test\r\n"
        "SUBJECT: hello\r\n"
        "Resent-To: x@example.com\r\n"
        "Resent-Reply-To: y@example.com\r\n"
        "Reply-To: z@example.com\r\n"
        "X-Note: kept\r\n continued\r\n"
        "\r\n"
        "To: this is body text\r\n"
        "\tand stays\r\n";
    // With a body present, the result ends in one more line end than the mail had.
    EXPECT_EQ(RemoveHeaderFields(mail),
              "X-Mailer: test\r\n"
              "X-Note: kept\r\n continued\r\n"
              "\r\n"
              "To: this is body text\r\n"
              "\tand stays\r\n"
              "\r\n");
    // Without a body nothing is added; bare LF line ends are lines too.
    EXPECT_EQ(RemoveHeaderFields("From: a\nX-A: b"), "X-A: b\r\n");
    EXPECT_EQ(RemoveHeaderFields(""), "");
}
