/*
 * Runs the mail reader over the .eml fixtures and over small mails built in the tests, and
 * compares bodies, attachment records, subjects and sender names. For the fixtures the expected
 * values come from a Python script: MimeFixtures makes copies with CR LF line ends, AskPython has
 * the script read those copies, and Parse and ScanHeader read the same bytes. Forms without such a
 * reference, single header tokens, attachment names and damaged mails are checked against values
 * written here. Expected Japanese text is typed as UTF-8 and converted by Sjis, since the reader
 * gives code page 932.
 */
#include "mailtext/MimeMessage.h"
#include "mailtext/MimePart.h"

#include "common/CrLf.h"
#include "platform/Codepage.h"
#include "store/AttachmentDecoder.h"
#include "store/EncoderReference.h"
#include "store/MailHeaderScan.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

using encref::FromHex;
using encref::ToHex;

namespace {

namespace fs = std::filesystem;

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

struct Parsed {
    std::string body;
    std::vector<AttachmentRecord> records;
};

// Gives the reader a fresh record list for each mail, so that body and attachments of one call can
// be checked together.
Parsed Parse(std::string_view mail)
{
    Parsed p;
    p.body = ParseMimeMessage(mail, &p.records);
    return p;
}

// A content that does not decode fails the test through EXPECT_TRUE but does not stop it; the
// caller then compares whatever was decoded.
std::string Decoded(const AttachmentRecord& r)
{
    std::string out;
    EXPECT_TRUE(DecodeAttachment(r.m_nEncoding, r.m_strContent, out)) << r.m_strFileName;
    return out;
}

// A name as the program keeps it: blanks go, and what a file name must not
// hold becomes a blank.
std::string AsKept(const std::string& name)
{
    // Blanks have to go before MakeSafeFileName runs, because the blanks it puts in for forbidden
    // characters must stay: "a b?.txt" becomes "ab?.txt" and then "ab .txt". Only those at the
    // ends are trimmed afterwards.
    std::string packed;
    for (char c : name)
        if (c != ' ')
            packed += c;
    return TrimString(MakeSafeFileName(packed, false));
}

// What the Python script reports for one mail. hasBody and the optionals keep "not reported" apart
// from "reported as empty", which the test treats differently.
struct ReferenceMail {
    std::string body;
    bool hasBody = false;
    std::vector<std::pair<std::string, std::string>> attachments;  // name ("" none), bytes
    std::optional<std::string> subject, fromName;
};

// Runs the script once for all files and reads its output as words: a MAIL tag with a path opens a
// mail, and the tags after it fill that mail. The values come as hex, so text with blanks or line
// breaks still arrives as one word. The paths stand in single quotes on the command line and are
// read back with >>, so they must hold neither a quote nor a blank.
std::map<std::string, ReferenceMail> AskPython(const std::vector<fs::path>& files)
{
    std::string command = "timeout 60 python3 '" + std::string(VELUMIN_TEST_TOOLS) + "/mime_reference.py'";
    for (const fs::path& f : files)
        command += " '" + f.string() + "'";
    std::istringstream out(encref::RunCommand(command));
    std::map<std::string, ReferenceMail> mails;
    // Stays valid while more mails are added, since a std::map does not move its elements. Until
    // the first MAIL tag it is null, and the other tags are passed over.
    ReferenceMail* current = nullptr;
    std::string tag;
    while (out >> tag) {
        std::string a, b;
        if (tag == "MAIL") {
            out >> a;
            // Keyed by the bare file name, which is how the test looks a mail up.
            current = &mails[fs::path(a).filename().string()];
        } else if (tag == "BODY" && current) {
            out >> a;
            current->body = FromHex(a);
            current->hasBody = true;
        } else if (tag == "SUBJECT" && current) {
            out >> a;
            current->subject = FromHex(a);
        } else if (tag == "FROMNAME" && current) {
            out >> a;
            current->fromName = FromHex(a);
        } else if (tag == "ATT" && current) {
            out >> a >> b;
            current->attachments.emplace_back(FromHex(a), FromHex(b));
        }
    }
    return mails;
}

// The header scan of a mail file fed the mail's lines, as the store files it.
CMailHeaderScan ScanHeader(std::string_view mail)
{
    CMailHeaderScan scan;
    size_t pos = 0;
    while (pos < mail.size()) {
        // After the last CR LF find returns npos, the largest size_t, so min picks the end of the
        // mail and a last line without a line end is still examined. The pos set below may then
        // lie past the end, which ends the loop.
        const size_t end = std::min(mail.find("\r\n", pos), mail.size());
        scan.Examine(mail.substr(pos, end - pos));
        pos = end + 2;
    }
    return scan;
}

std::vector<fs::path> MailFixtures()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(VELUMIN_TEST_DATA) / "mime"))
        if (e.path().extension() == ".eml")
            files.push_back(e.path());
    // A directory iterator promises no order; sorting gives the same sequence of mails on each
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// Holds the fixtures as copies in a temporary folder named after the process id, so test processes
// running side by side do not share or delete each other's files. The copies keep their file
// names, which the tests use to find a certain mail.
class MimeFixtures : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("velumin-mime-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        for (const fs::path& f : MailFixtures()) {
            const fs::path copy = m_folder / f.filename();
            // The parser and the script must see the same bytes with mail line ends, whatever line
            // ends the fixture has on disk.
            encref::WriteFile(copy, WithCrLf(encref::ReadFile(f)));
            m_mails.push_back(copy);
        }
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
    std::vector<fs::path> m_mails;
};

}  // namespace

// Bodies in ISO-2022-JP (half-width katakana too), UTF-8, EUC-JP, Shift-JIS and
// Latin-1 under 7bit, 8bit, base64 and quoted-printable; nested multiparts (a
// boundary the start of another), an enclosed message, names as encoded words
// and RFC 2231 values, a boundary given that way, a stray byte in base64, no
// empty line after the headers; subjects and senders in encoded words of any
// charset, folded or quoted: what Python's email package reads.
TEST_F(MimeFixtures, ReadsEveryMailAsPythonsEmailPackageDoes)
{
    // Without a lower bound an empty or misplaced fixture folder would let the loop below pass
    // with nothing checked.
    ASSERT_GE(m_mails.size(), 21u);
    const auto reference = AskPython(m_mails);
    ASSERT_EQ(reference.size(), m_mails.size()) << "tests/tools/mime_reference.py did not run (python3 is needed)";
    for (const fs::path& mail : m_mails) {
        SCOPED_TRACE(mail.filename().string());
        const ReferenceMail& want = reference.at(mail.filename().string());
        const Parsed got = Parse(encref::ReadFile(mail));
        if (want.hasBody) {
            EXPECT_EQ(ToHex(got.body), ToHex(want.body));
        } else {
            // A mail for which the reference has no body gets this placeholder line, not an empty
            // string.
            EXPECT_EQ(got.body, Sjis("(本文なし)\r\n"));
        }
        // Has to stop the test on a mismatch, because the loop indexes the reference list by the
        // record number.
        ASSERT_EQ(got.records.size(), want.attachments.size());
        for (size_t i = 0; i < got.records.size(); ++i) {
            const auto& [name, bytes] = want.attachments[i];
            // The reference has no name for such a part, so only its bytes are compared here; the
            // names the program makes up are checked in AttachmentsKeepTheirKindAndDefaultNames.
            if (!name.empty()) {
                EXPECT_EQ(Cp932ToUtf8(got.records[i].m_strFileName), Cp932ToUtf8(AsKept(name))) << i;
            }
            // Compared as hex so that a difference in binary data can be read in the failure
            // message.
            EXPECT_EQ(ToHex(Decoded(got.records[i])), ToHex(bytes)) << i;
        }
        const CMailHeaderScan header = ScanHeader(encref::ReadFile(mail));
        EXPECT_EQ(header.HasSubject(), want.subject.has_value());
        if (want.subject) {
            // Both sides are code page 932 and are turned into UTF-8 only to make a failure
            // readable.
            EXPECT_EQ(Cp932ToUtf8(header.GetSubject()), Cp932ToUtf8(*want.subject));
        }
        if (want.fromName) {
            std::string address, name;
            header.GetSender(address, name);
            EXPECT_EQ(Cp932ToUtf8(name), Cp932ToUtf8(*want.fromName));
        }
    }
}

// Names and encodings are compared in the order of the records, so a change in the order of the
// parts fails too. Parts without a name of their own get a default one, with the ending .htm or
// .txt.
TEST_F(MimeFixtures, AttachmentsKeepTheirKindAndDefaultNames)
{
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, int>> records;
    } cases[] = {
        {"mixed-jis-text-and-base64-file.eml", {{"report-2024.bin", ATTACH_BASE64}}},
        {"alternative-plain-then-html.eml", {{Sjis("添付されたﾃｷｽﾄ.htm"), ATTACH_QUOTED_PRINTABLE}}},
        {"nested-mixed-alternative-and-files.eml",
         {{Sjis("添付されたﾃｷｽﾄ.htm"), ATTACH_PLAIN}, {"picture.png", ATTACH_BASE64}, {Sjis("見積書.pdf"), ATTACH_BASE64}}},
        {"rfc822-enclosed-message.eml", {{Sjis("添付されたﾃｷｽﾄ.txt"), ATTACH_PLAIN}}},
        {"first-part-image.eml", {{"photo.jpg", ATTACH_BASE64}, {Sjis("添付されたﾃｷｽﾄ.txt"), ATTACH_PLAIN}}},
        {"missing-closing-delimiter.eml", {{"tail.bin", ATTACH_BASE64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Parsed got = Parse(encref::ReadFile(m_folder / c.file));
        ASSERT_EQ(got.records.size(), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(got.records[i].m_strFileName, c.records[i].first) << i;
            EXPECT_EQ(got.records[i].m_nEncoding, c.records[i].second) << i;
        }
    }
}

// Forms the reference has no counterpart for: uuencode, BinHex, the failures
// of a header scan.
TEST(MimeMessage, UuencodeBinHexAndBrokenHeaders)
{
    // The first character of a uuencoded line gives its byte count: '%' is 37, less 32 makes 5.
    // The eight characters after it carry six bytes, so the decoder must drop the sixth to arrive
    // at "hello". The text has CR LF already and is therefore joined on after WithCrLf has run.
    const std::string uuText = "begin 644 hello.txt\r\n%:&5L;&\\*\r\n`\r\nend\r\n";
    {
        const Parsed p = Parse(WithCrLf("Subject: uu\n\nSee below.\n") + uuText + "Bye.\r\n");
        // The block from "begin" to "end" is taken out of the running text, and the lines before
        // and after it close up.
        EXPECT_EQ(p.body, "See below.\r\nBye.\r\n");
        ASSERT_EQ(p.records.size(), 1u);
        EXPECT_EQ(p.records[0].m_strFileName, "hello.txt");
        EXPECT_EQ(p.records[0].m_nEncoding, ATTACH_UUENCODE);
        EXPECT_EQ(Decoded(p.records[0]), "hello");
    }
    {
        const Parsed p = Parse(WithCrLf("Content-Type: multipart/mixed; boundary=b\n\n--b\n\ntext\n--b\n"
                                        "Content-Type: application/octet-stream\n"
                                        "Content-Transfer-Encoding: x-uuencode\n\n") +
                               uuText + "\r\n--b--\r\n");
        ASSERT_EQ(p.records.size(), 1u);
        // The part's headers give no name, so it comes from the "begin" line.
        EXPECT_EQ(p.records[0].m_strFileName, "hello.txt");
        EXPECT_EQ(Decoded(p.records[0]), "hello");
    }
    {
        const Parsed p = Parse(WithCrLf("Content-Type: multipart/mixed; boundary=b\n\n--b\n\ntext\n--b\n"
                                        "Content-Type: application/mac-binhex40\n\n(This file must be converted)\n--b--\n"));
        ASSERT_EQ(p.records.size(), 1u);
        // The BinHex name is built around the default name the part would otherwise have.
        EXPECT_EQ(p.records[0].m_strFileName, Sjis("BinHexでｴﾝｺｰﾄﾞされたﾌｧｲﾙ(添付されたﾌｧｲﾙ.txt).hqx"));
        // The content stays undecoded, and the line break before the closing delimiter is not part
        // of it.
        EXPECT_EQ(p.records[0].m_strContent, "(This file must be converted)");
    }
    {
        // A MIME-Version that is not 1.0 ends the scan before the type: the
        // mail is one file of what follows its headers.
        const Parsed p = Parse(WithCrLf("MIME-Version: 2.0\nContent-Type: text/plain\n\nbody\n"));
        EXPECT_EQ(p.body, Sjis("(本文なし)\r\n"));
        ASSERT_EQ(p.records.size(), 1u);
        EXPECT_EQ(p.records[0].m_strFileName, Sjis("添付されたﾌｧｲﾙ.txt"));
        EXPECT_EQ(p.records[0].m_strContent, "body\r\n");
    }
    {
        // Comments and a final ";" are no failure.
        const Parsed p = Parse(WithCrLf("Content-Type: text/plain; charset=us-ascii; (sent by hand)\n"
                                        "Content-Transfer-Encoding: base64 (wrapped)\n\naGVsbG8=\n"));
        EXPECT_EQ(p.body, "hello");
    }
    {
        // A part with no headers at all begins right behind its delimiter line.
        const Parsed p = Parse(WithCrLf("Content-Type: multipart/mixed; boundary=b\n\n--b\n\nfirst\n\nline\n--b--\n"));
        // The first empty line ends the part's empty header and is dropped, the second is text,
        // and the CR LF before "--b--" counts with the delimiter.
        EXPECT_EQ(p.body, "first\r\n\r\nline");
    }
}

TEST(MimeHeaderToken, ReadsEachKindOfToken)
{
    // mime selects the set of separators: with it "/" stands alone, without it "." does. next is
    // the offset behind the token, counting skipped blanks, quotes and brackets that out leaves
    // off: "  text/plain" gives "text" and 2 + 4 = 6. An unterminated quote or comment gives the
    // rest of the text and its full length. In the katakana row the byte 0x22 between the escape
    // sequences becomes 0x22 + 0x80 = 0xA2 and does not close the string.
    struct Case {
        bool mime;
        std::string text;
        int type;
        std::string out;
        size_t next;
    } cases[] = {
        {true, "  text/plain", TOKEN_TOKEN, "text", 6},
        {true, "/plain", TOKEN_TSPECIAL, "/", 1},
        {false, "1.0", TOKEN_ATOM, "1", 1},
        {false, ".0", TOKEN_SPECIAL, ".", 1},
        {true, "\"a \\\"b\\\" c\";", TOKEN_QUOTED, "a \"b\" c", 11},
        {true, "\"\x1B$BF|K\\\x1B(B.txt\"", TOKEN_QUOTED, Sjis("日本") + ".txt", 16},  // the JIS bytes hold '\'
        {true, "\"\x83\x5C.txt\"", TOKEN_QUOTED, "\x83\x5C.txt", 8},                  // and so does Shift-JIS
        {true, "\"\x1B(I\x22\x1B(B\"", TOKEN_QUOTED, "\xA2", 9},  // and half-width katakana a '"'
        {true, "\"open", TOKEN_UNTERMINATED, "open", 5},
        {true, "(a (nested) comment) x", TOKEN_COMMENT, "a (nested) comment", 20},
        {true, "(open (comment)", TOKEN_UNTERMINATED, "open (comment)", 15},
        {true, "[10.0.0.1]", TOKEN_DOMAIN_LITERAL, "10.0.0.1", 10},
        {true, "\x01rest", TOKEN_CONTROL, "\x01", 1},
        {true, "   ", TOKEN_END, "", 3},
    };
    for (const Case& c : cases) {
        std::string out;
        int type = 0;
        const size_t next = GetHeaderToken(c.mime, c.text, 0, out, type);
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(next, c.next) << c.text;
    }
    std::string out;
    int type = 0;
    // A limit of 16 gives at most 15 characters, one less than the number passed.
    GetHeaderToken(true, std::string(5000, 'x'), 0, out, type, 16);
    EXPECT_EQ(out.size(), 15u);
}

// Names come from outside: whatever a mail says, the name is one plain
// component that stays inside the folder it is saved in.
TEST(MimeMessage, AttachmentNamesAreSafeFileNames)
{
    // The folders must be cut off after quoting, encoded words and percent signs are undone, or a
    // separator hidden in them would survive: "%2E%2E%2F%2E%2E%2Fsecret" is "../../secret" and
    // leaves "secret". A name of nothing but ".." becomes "__", and one with nothing left after
    // the last separator gets the default name.
    struct Case {
        std::string parameter;
        std::string name;
    } cases[] = {
        {"filename=\"../../etc/passwd\"", "passwd"},
        {"filename=\"..\\\\..\\\\autoexec.bat\"", "autoexec.bat"},
        {"filename=\"..\"", "__"},
        {"filename=\"C:/Windows/evil.exe\"", "evil.exe"},
        {"filename=\"=?UTF-8?B?Li4vLi4vZXRjL3Bhc3N3ZA==?=\"", "passwd"},  // "../../etc/passwd" encoded
        {"filename*=utf-8''%2E%2E%2F%2E%2E%2Fsecret", "secret"},
        {"filename=\"a\x01\x02|b?.txt\"", "a   b .txt"},
        {"filename=\"/\"", Sjis("添付されたﾌｧｲﾙ.txt")},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(WithCrLf("Content-Type: multipart/mixed; boundary=b\n\n--b\n\ntext\n--b\n"
                                        "Content-Type: application/octet-stream; " +
                                        c.parameter + "\nContent-Transfer-Encoding: base64\n\nAAAA\n--b--\n"));
        ASSERT_EQ(p.records.size(), 1u) << c.parameter;
        EXPECT_EQ(p.records[0].m_strFileName, c.name) << c.parameter;
        EXPECT_TRUE(IsPlainNamePart(p.records[0].m_strFileName)) << c.parameter;
    }
    // This name comes from the Content-Type's name parameter and has 2004 characters; it must be
    // cut to ATTACHMENT_NAME_MAX.
    const Parsed p = Parse(WithCrLf("Content-Type: multipart/mixed; boundary=b\n\n--b\n"
                                    "Content-Type: application/octet-stream; name=\"" +
                                    std::string(2000, 'n') + ".bin\"\n\nx\n--b--\n"));
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_LE(p.records[0].m_strFileName.size(), ATTACHMENT_NAME_MAX);
}

// A damaged mail never crashes the reader and gives names that are plain file
// names; what a cut-off mail held is still there.
TEST_F(MimeFixtures, DamagedMailIsReadAsFarAsItGoes)
{
    for (const fs::path& mail : m_mails) {
        const std::string text = encref::ReadFile(mail);
        // Steps of three bytes put cuts inside headers, encoded words, delimiters and CR LF pairs.
        // The first cut is at 0, so the empty mail is tried as well.
        for (size_t cut = 0; cut <= text.size(); cut += 3) {
            const Parsed p = Parse(std::string_view(text).substr(0, cut));
            for (const AttachmentRecord& r : p.records)
                ASSERT_TRUE(IsPlainNamePart(r.m_strFileName) && !r.m_strFileName.empty()) << mail << " " << cut;
        }
    }
    // The checks after the loop take entries 1 and 6 by number, so new cases belong at the end.
    // The entry with a NUL byte passes its length, 33, because the string would otherwise stop at
    // the NUL.
    struct Case {
        const char* what;
        std::string mail;
    } broken[] = {
        {"deep nesting", [] {
             std::string m;
             for (int i = 0; i < 20000; ++i)
                 m += "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n";
             return m;
         }()},
        {"many parts", "Content-Type: multipart/mixed; boundary=b\r\n\r\n" + [] {
             std::string m;
             for (int i = 0; i < 30000; ++i)
                 m += "--b\r\n";
             return m + "tail\r\n";
         }()},
        {"header without end", "Content-Type: multipart/mixed; boundary=\"b"},
        {"empty boundary", "Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\nx\r\n"},
        {"closing first", "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b--\r\n--b\r\nx\r\n"},
        {"NUL bytes", std::string("Content-Type: text/plain\r\n\r\na\0b\r\n", 33)},
        {"bad base64", "Content-Transfer-Encoding: base64\r\n\r\n@@@@aGk=\r\n"},
        {"unterminated comment", "Content-Type: text/plain (oops\r\n\r\nbody\r\n"},
    };
    // Getting through each mail is the main check here; the names are looked at where a mail
    // yields attachments.
    for (const Case& c : broken) {
        const Parsed p = Parse(c.mail);
        for (const AttachmentRecord& r : p.records)
            EXPECT_TRUE(IsPlainNamePart(r.m_strFileName)) << c.what;
    }
    // 30000 delimiter lines must not make 30000 parts. The tree is built directly because Parse
    // does not show the number of parts.
    const CMimeTree many(broken[1].mail);
    EXPECT_LE(many.GetPartCount(), CMimeTree::MAX_PARTS);
    // The last part of a mail cut short runs to its end.
    const Parsed cut = Parse(encref::ReadFile(m_folder / "missing-closing-delimiter.eml"));
    ASSERT_EQ(cut.records.size(), 1u);
    EXPECT_EQ(Decoded(cut.records[0]), "the tail that must not be lost");
    // "@" is not in the base64 alphabet, so the four in front are skipped and "aGk=" alone gives
    // "hi".
    EXPECT_EQ(Parse(broken[6].mail).body, "hi");
}
