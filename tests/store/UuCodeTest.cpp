/*
 * Checks uuencoded text in both directions: bytes to lines and files, and lines, whole attachments
 * and blocks inside a message text back to bytes. A CUudecoder learns its alphabet and its kind of
 * line check from the lines it accepts and holds later lines to them, so the tests take a new
 * decoder wherever an earlier line must not count. ExtractAttachments cuts blocks out of a text
 * and yields content in the form that DecodeAttachment takes. Tests that compare with Python's
 * output call REQUIRE_REFERENCE before they touch the reference files.
 */
#include "store/AttachmentDecoder.h"
#include "store/UuCode.h"
#include "store/Uudecoder.h"

#include "EncoderReference.h"

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

using encref::FromHex;

namespace {

// A failed line (-1) and a line of no bytes (0) both come back as an empty string, so a caller
// that must tell them apart passes result.
std::string Decode(CUudecoder& d, std::string_view line, int* result = nullptr)
{
    uint8_t buf[CUudecoder::MAX_LINE_BYTES];
    const int n = d.UudecodeLine(line, buf, sizeof buf);
    if (result)
        *result = n;
    return n < 0 ? std::string() : std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

// A full line of 45 bytes takes one count character and 60 data characters, 61 in all, so 64
// leaves room for the closing NUL, which the returned length does not count.
std::string EncodeLine(const std::string& bytes)
{
    char line[64];
    const size_t n = UuencodeLine(bytes.size(), bytes.data(), line, sizeof line);
    return std::string(line, n);
}

// Appends to each data line the character whose value is the sum of its decoded
// bytes modulo 64, as some writers do.
std::string WithCheckCharacters(const std::string& block)
{
    std::string out;
    size_t pos = 0;
    while (pos < block.size()) {
        size_t end = block.find("\r\n", pos);
        if (end == std::string::npos)
            end = block.size();
        std::string line = block.substr(pos, end - pos);
        // The closing lines stay bare: the decoder wants no check character on a line of no bytes,
        // and "end" is no data line.
        if (line != "end" && line != "`") {
            // The input lines carry no check character yet, so a new decoder reads each one on its
            // own terms.
            CUudecoder d;
            const std::string bytes = Decode(d, line);
            // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 = 2 groups, filled up with two
            // zero bytes, which leave the sum as it is.
            const size_t groups = (bytes.size() + 2) / 3;
            unsigned sum = 0;
            std::string padded = bytes + std::string(groups * 3 - bytes.size(), '\0');
            // Unsigned, so that bytes from 0x80 up add their full value instead of a negative one.
            for (unsigned char c : padded)
                sum += c;
            sum %= 64;
            // For "abc" the sum is 294, 294 % 64 = 38, and 0x20 + 38 is "F". Zero is written as a
            // grave accent, since 0x20 alone would be a blank at the end of the line.
            line += static_cast<char>(sum == 0 ? '`' : 0x20 + sum);
        }
        out += line;
        if (end < block.size())
            out += "\r\n";
        // Steps over the CRLF. After a last line without one this lands past the end, which also
        // stops the loop.
        pos = end + 2;
    }
    return out;
}

}  // namespace

TEST(Uuencode, LinesMatchPythonBinascii)
{
    REQUIRE_REFERENCE();
    const auto rows = encref::Reference::Get().Table("uu_lines.tsv");
    ASSERT_EQ(rows.size(), 46u * 3);
    for (const auto& row : rows) {
        const std::string data = FromHex(row[0]);
        EXPECT_EQ(EncodeLine(data), row[1]) << row[0];
        // Made anew for each row, so that nothing learnt from one row can decide how the next is
        // read.
        CUudecoder fresh;
        EXPECT_EQ(Decode(fresh, row[1]), data) << row[1];
    }
}

TEST(Uuencode, ShortLines)
{
    EXPECT_EQ(EncodeLine(""), "`");
    EXPECT_EQ(EncodeLine("abc"), "#86)C");
    // Filled beforehand, so that the NUL checked below must have been written by the failing call.
    // "#86)C" is five characters and needs a sixth byte for its NUL.
    char small[5] = "####";
    EXPECT_EQ(UuencodeLine(3, "abc", small, sizeof small), 0u);  // needs six bytes
    EXPECT_EQ(small[0], '\0');
}

TEST(Uuencode, FileMatchesPythonAndNamesOnlyTheFile)
{
    REQUIRE_REFERENCE();
    const auto& ref = encref::Reference::Get();
    const std::string uu = UuencodeFile(ref.File("payload.bin").string());
    // The reference holds only the data lines and "end", with CRLF line ends, while UuencodeFile
    // writes its own begin line and ends lines with a lone CR. The loop drops the LF of each pair
    // to match.
    std::string expected = "begin 600 payload.bin\r" + encref::ReadFile(ref.File("payload.uu")) + "\r";
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;)
        expected.erase(at + 1, 1);
    EXPECT_EQ(uu, expected);
    EXPECT_THROW(UuencodeFile(ref.File("no-such-file").string()), std::system_error);

    // A file of no bytes still gets its closing line and "end", which DecodeAttachment needs to
    // accept it.
    const auto empty = ref.Scratch().Path() / "empty.dat";
    encref::WriteFile(empty, "");
    EXPECT_EQ(UuencodeFile(empty.string()), "begin 600 empty.dat\r`\rend\r");
}

TEST(Uudecode, WholeAttachmentsInBothAlphabets)
{
    REQUIRE_REFERENCE();
    const auto& ref = encref::Reference::Get();
    const std::string payload = encref::ReadFile(ref.File("payload.bin"));
    for (const char* name : {"payload.uu", "payload.xx"}) {
        std::string out;
        EXPECT_TRUE(DecodeAttachment(1, encref::ReadFile(ref.File(name)), out)) << name;
        EXPECT_EQ(out, payload) << name;
    }
    std::string out;
    EXPECT_TRUE(DecodeAttachment(1, WithCheckCharacters(encref::ReadFile(ref.File("payload.uu"))), out));
    EXPECT_EQ(out, payload);
}

TEST(Uudecode, AlphabetIsLearntPerDecoder)
{
    CUudecoder xx;
    int n = 0;
    // In the xxencode alphabet "h" stands for 45 and "+" for 0, so 60 of them make 15 groups of
    // zero bytes. "h" lies outside the uuencode range, which settles the alphabet with this one
    // line.
    EXPECT_EQ(Decode(xx, "h" + std::string(60, '+'), &n), std::string(45, '\0'));  // an xxencode line
    EXPECT_EQ(n, 45);
    EXPECT_EQ(xx.GetAlphabet(), CUudecoder::ALPHABET_XX);
    Decode(xx, "#86)C", &n);  // a uuencode line no longer reads
    EXPECT_EQ(n, -1);

    CUudecoder uu;  // another attachment at the same time is not affected
    EXPECT_EQ(Decode(uu, "#86)C"), "abc");
    EXPECT_EQ(uu.GetAlphabet(), CUudecoder::ALPHABET_UU);

    xx.ResetUudecode();
    EXPECT_EQ(xx.GetAlphabet(), CUudecoder::ALPHABET_UNKNOWN);
    EXPECT_EQ(Decode(xx, "#86)C"), "abc");
}

TEST(Uudecode, LineChecks)
{
    // "#86)C" decodes to abc: byte sum 294 % 64 = 38 ("F"), code sum 56+54+41+67 = 218 % 64 = 26 (":").
    CUudecoder d;
    int n;
    Decode(d, "#86)CF", &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d.GetLineCheck(), CUudecoder::CHECK_CHAR);
    // ":" is 0x20 + 26, the sum over the character codes. The decoder remembers that a check
    // character is present, not which of the two sums the first line used.
    Decode(d, "#86)C:", &n);
    EXPECT_EQ(n, 3);  // either sum will do
    Decode(d, "#86)C", &n);
    EXPECT_EQ(n, -1);  // a line that lacks it fails
    Decode(d, "`", &n);
    EXPECT_EQ(n, 0);   // except the closing line of no bytes

    CUudecoder wrong;
    // "G" stands for 39, which is neither 38 nor 26.
    Decode(wrong, "#86)CG", &n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(wrong.GetLineCheck(), CUudecoder::CHECK_UNKNOWN);  // a failed line decides nothing

    CUudecoder lower;
    Decode(lower, "#86)Cx", &n);  // "x" is no uuencode character: a sequence letter
    EXPECT_EQ(n, 3);
    EXPECT_EQ(lower.GetLineCheck(), CUudecoder::CHECK_LOWER);
    Decode(lower, "#86)C", &n);
    EXPECT_EQ(n, -1);

    CUudecoder none;
    // The line end is no check character. A first line without one settles that there is none, so
    // the "F" that was right for the decoder above is one character too many here.
    Decode(none, "#86)C\r\n", &n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(none.GetLineCheck(), CUudecoder::CHECK_NONE);
    Decode(none, "#86)CF", &n);
    EXPECT_EQ(n, -1);
}

TEST(Uudecode, MalformedLinesNeverOverrun)
{
    // "M" and the xxencode "h" both declare 45 bytes and so need 60 data characters, far more than
    // follow. The literal with \x80 is split because the "C" would otherwise be read as another
    // hex digit of the escape.
    const char* lines[] = {"", "M", "M86)C", "#86)", "#86\x80" "C", "#86)C  junk", "\xFF", "h+++"};
    for (const char* line : lines) {
        CUudecoder d;
        int n;
        Decode(d, line, &n);
        EXPECT_EQ(n, -1) << line;
    }
    // A destination too small for the groups the count declares.
    CUudecoder d;
    // "$" declares 4 bytes, which take two groups. Decoding works in groups of three, so the
    // destination is measured against 6 bytes although only 4 are reported.
    uint8_t three[3];
    EXPECT_EQ(d.UudecodeLine("$86)C86)C", three, sizeof three), -1);
    uint8_t six[6];
    EXPECT_EQ(d.UudecodeLine("$86)C86)C", six, sizeof six), 4);
}

TEST(Uudecode, BrokenAttachmentsGiveNothing)
{
    struct Case { const char* content; bool ok; const char* bytes; } cases[] = {
        {"#86)C\r\n`\r\nend", true, "abc"},
        {"#86)C\r\n`\r\nend\r\n", true, "abc"},
        {"#86)C\n`\nend", true, "abc"},       // LF line ends
        {"#86)C\r\n`\r\n", false, ""},        // no "end"
        {"#86)C\r\nM86\r\nend", false, ""},   // truncated line
        {"#86)C\r\n\r\nend", false, ""},      // empty line
        {"`\r\nend", true, ""},               // an empty file: its closing line comes first
        {" \r\nend\r\n", true, ""},           // the same with a blank for the count
        {"+\r\nend", true, ""},               // and in xxencode
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // The old text must be gone even after a failure: in the truncated case "abc" has already
        // been decoded when the bad line turns up, and neither it nor "old" may remain.
        std::string out = "old";
        EXPECT_EQ(DecodeAttachment(1, c.content, out), c.ok) << c.content;
        EXPECT_EQ(out, c.bytes) << c.content;
    }
}

TEST(UuencodedPart, BeginLines)
{
    // A begin line needs the lower-case word, blanks, an octal mode (the 8 in 648 rules it out),
    // blanks again and a name. A lone CR does not count as a name.
    struct { const char* line; bool ok; } cases[] = {
        {"begin 644 a.txt", true}, {"begin  0644  a.txt\r", true}, {"begin 644 ", false},
        {"begin 644 \r", false},   {"begin 648 a", false},          {"begin 644a", false},
        {"Begin 644 a", false},    {"begin a.txt", false},          {"begin", false},
    };
    for (auto c : cases)
        EXPECT_EQ(IsUuencodeBeginLine(c.line), c.ok) << c.line;
}

TEST(UuencodedPart, ExtractsBlocksAndKeepsTheText)
{
    const std::string text =
        "Hello\r\nbegin 644 one.txt\r\n#86)C\r\n`\r\nend\r\nbetween\r\n"
        "begin the meeting\r\n"                                  // prose, not a block
        "begin 600 dir/\x1B$B$\"\x1B(B.bin\r\n#86)C\r\n`\r\nend\r\ntail";
    std::vector<AttachmentRecord> list;
    // Each block goes together with the CRLF before it, while the one after "end" stays, so the
    // lines around it join with a single break. A block at the very start has none before it,
    // hence the leading CRLF in the last case below.
    const std::string rest = ExtractAttachments(text, &list);
    EXPECT_EQ(rest, "Hello\r\nbetween\r\nbegin the meeting\r\ntail");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_strFileName, "one.txt");
    // The content starts after the begin line and runs through "end", without which
    // DecodeAttachment would reject it.
    EXPECT_EQ(list[0].m_strContent, "#86)C\r\n`\r\nend");
    EXPECT_EQ(list[0].m_nEncoding, ATTACH_UUENCODE);
    EXPECT_EQ(list[1].m_strFileName, "\x82\xA0.bin");  // JIS name in Shift-JIS, folder dropped
    std::string out;
    EXPECT_TRUE(DecodeAttachment(list[1].m_nEncoding, list[1].m_strContent, out));
    EXPECT_EQ(out, "abc");

    // Without a list the blocks are still cut out, so a caller can ask for the text alone.
    EXPECT_EQ(ExtractAttachments(text, nullptr), rest);

    // A block at the very start, found at the cursor itself.
    list.clear();
    EXPECT_EQ(ExtractAttachments("begin 644 a\r\n#86)C\r\n`\r\nend\r\nafter", &list), "\r\nafter");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_strFileName, "a");
}

TEST(UuencodedPart, UnfinishedBlocksAreLeftInTheText)
{
    const char* texts[] = {
        "begin 644 a\r\n#86)C\r\n",            // no end line
        "begin 644 a",                          // no CR after the name
        "x\r\nbegin 644 a\r\n#86)C\r\nendless", // "end" must be a line of its own
        "",
    };
    for (const char* t : texts) {
        std::vector<AttachmentRecord> list;
        EXPECT_EQ(ExtractAttachments(t, &list), t);
        EXPECT_TRUE(list.empty()) << t;
        // A search that finds nothing also clears the name, so one left from an earlier block
        // can't be taken for a new find.
        size_t cursor = 0, begin = 0;
        std::string name = "stale";
        EXPECT_TRUE(FindUuencodedPart(t, cursor, name, begin).empty());
        EXPECT_EQ(name, "");
    }
}

TEST(AttachmentDecoder, KindsAndFiles)
{
    encref::ScratchDir dir;
    const auto path = (dir.Path() / "out.bin").string();
    // Kind 2 is read as base64 and kind 3 as quoted-printable, where the "=" at the line end joins
    // lines and so drops the CRLF. Kind 4 passes unchanged and kind 5 is refused. Bytes with NULs
    // are given with their length, or the string would stop at the first one.
    struct Case { int kind; std::string content; bool ok; std::string bytes; } cases[] = {
        {2, "AGFi\r\nAA==", true, std::string("\0ab\0", 4)},
        {2, "", false, ""},
        {2, "AG*i", false, ""},
        {3, "=00a=00b=\r\n", true, std::string("\0a\0b", 4)},  // written whole, NULs included
        {4, "plain\r\n", true, "plain\r\n"},
        {1, "#86)C\r\n`\r\nend", true, "abc"},
        {5, "x", false, ""},
    };
    for (const auto& c : cases) {
        // Written again for each case, so that a file left alone can be told from one that was
        // emptied or still holds the last result.
        encref::WriteFile(path, "previous");
        EXPECT_EQ(DecodeAttachmentToFile(c.kind, path, c.content), c.ok) << c.kind << " " << c.content;
        // A content that does not decode leaves the file as it was.
        EXPECT_EQ(encref::ReadFile(path), c.ok ? c.bytes : std::string("previous"));
    }
    // Even content that needs no decoding gives false when the file can't be created, and no
    // exception leaves the call.
    EXPECT_FALSE(DecodeAttachmentToFile(4, (dir.Path() / "no-dir" / "x").string(), "x"));
}
