/*
 * Checks how a stored mail is read back and how a mail file is taken into a list. Each read test
 * files a body through AddMail, which sets the flags and sender, then asks the list for a header
 * block, a reply address or a display text. Which form of body is assumed depends on the flags,
 * the leading form-feed line and the sender. A recording parser, installed for the length of a
 * scope, shows what text the list hands over and supplies fixed answers. The import tests go the
 * other way: they append a fixture to an open data file and compare the bytes written and the
 * fields filled in.
 */
#include "ItemTestUtil.h"
#include "ReadingTestUtil.h"

#include "platform/Codepage.h"
#include "store/MailParser.h"

#include <gtest/gtest.h>

namespace {

// A line holding just a form feed, three bytes long. The tests put it in front of a mail stored as
// a whole message, and the import writes it ahead of the file's own lines, which is why lengths
// there are 3 plus the body.
const std::string FF = "\x0c\r\n";

// Records what the store handed over and answers with canned values.
struct RecordingParser : IMailParser {
    std::vector<std::string> messages;
    std::vector<std::string> dates;
    // Adds one empty attachment and answers a text that occurs in none of the bodies, so a result
    // of "shown" proves that the parser was asked and its answer passed on.
    std::string ParseMimeMessage(std::string_view message, std::vector<AttachmentRecord>& attachments) override
    {
        messages.emplace_back(message);
        attachments.push_back(AttachmentRecord{});
        return "shown";
    }
    // Gives the same time for any text, even an empty one. An entry whose time is still 0 was
    // therefore never dated.
    FileTime ParseMailDate(std::string_view text) override
    {
        dates.emplace_back(text);
        return 123456789;
    }
};

// Installs a parser for one scope. Leaving the scope sets null and not the parser that was there
// before, so scopes must not be nested. Declare it after the parser it points to: locals are
// destroyed in reverse order, so the pointer is withdrawn while the parser still exists.
class ParserScope {
public:
    explicit ParserScope(IMailParser* p) { SetMailParser(p); }
    ~ParserScope() { SetMailParser(nullptr); }
};

struct MailList : ReadingList {
    MailList() : ReadingList(KIND_RECEIVED_MAIL_FOLDER, "~M000001") {}
    // Files the body first and then completes the entry. The flags are added to those the entry
    // already has, and the sender goes into m_strText. The result is the entry's index, which the
    // read methods take.
    int32_t AddMail(const std::string& body, uint32_t flags, const std::string& sender, int32_t kind = KIND_RECEIVED_MAIL)
    {
        const int32_t i = AddWithBody(0, kind, body);
        list.GetItem(i)->m_dwFlags |= flags;
        list.GetItem(i)->m_strText = sender;
        return i;
    }
};

TEST(MailText, HeaderBlockByHowTheMailWasStoredAndWhoSentIt)
{
    struct Case {
        const char* name;
        uint32_t flags;
        const char* sender;
        std::string body;
        // Passed as the second argument of GetMailHeader. When it is true, a mail with no real
        // header still yields its leading date and sender lines.
        bool always;
        std::string expected;
    };
    // One body with two blank lines, used for both answers. Without "always" the result is what
    // lies between the first and second blank line (Reply-To and X); with it, the result is the
    // date and address lines before the first.
    const std::string inetBody = "96/01/02 10:00\r\nyamada@example.jp\r\n\r\nReply-To: x@y.jp\r\nX: 1\r\n\r\ntext\r\n";
    // In the last row the sender's bytes are 81 40 82 40. Each 40 is the code of "@" but also the
    // second byte of a double-byte character, so a plain byte search would wrongly take this
    // member for an Internet address. The rows also show that the line end before a blank line
    // belongs to the result and the blank line does not.
    const Case cases[] = {
        {"whole message: up to the blank line", ITEM_FORWARDED, "ABC12345",
         FF + "From: a@b.jp\r\nSubject: s\r\n\r\ntext\r\n", false, "From: a@b.jp\r\nSubject: s\r\n"},
        {"whole message without a blank line", ITEM_FORWARDED, "ABC12345", FF + "From: a@b.jp\r\n", false,
         "From: a@b.jp\r\n"},
        {"whole message shorter than its form feed", ITEM_FORWARDED, "ABC12345", "\x0c\r", false, ""},
        {"member's mail, not always", 0, "ABC12345", "96/01/02 10:00\r\nABC12345\r\ntext\r\n", false, ""},
        {"gateway mail: the block after the first blank line", 0, "yamada@example.jp", inetBody, false,
         "Reply-To: x@y.jp\r\nX: 1\r\n"},
        {"gateway mail without a second blank line", 0, "a@b.jp", "d\r\n\r\nX: 1\r\n", false, "X: 1\r\n"},
        {"gateway mail without any blank line", 0, "a@b.jp", "d\r\nX: 1\r\n", false, ""},
        {"gateway mail, always: the lines before the blank line", 0, "yamada@example.jp", inetBody, true,
         "96/01/02 10:00\r\nyamada@example.jp\r\n"},
        {"gateway mail, always, one line only", 0, "a@b.jp", "96/01/02\r\n", true, "96/01/02\r\n"},
        {"member's mail, always: date and sender lines", 0, "ABC12345",
         "96/01/02 10:00\r\nABC12345\r\ntext\r\n", true, "96/01/02 10:00\r\nABC12345\r\n"},
        {"member's mail, always, no date", 0, "ABC12345", "text\r\nmore\r\n", true, ""},
        {"member's mail, always, too short", 0, "ABC12345", "9", true, ""},
        {"an at sign inside a double-byte character is no address", 0, "\x81\x40\x82@", "9\r\n", false, ""},
    };
    for (const Case& c : cases) {
        MailList f;
        const int32_t i = f.AddMail(c.body, c.flags, c.sender);
        EXPECT_EQ(f.list.GetMailHeader(i, c.always), c.expected) << c.name;
    }
    MailList f;
    // As a received mail this body would yield its From line. The kind alone makes the answer
    // empty, even with "always" set.
    const int32_t sent = f.AddMail(FF + "From: a\r\n\r\n", ITEM_FORWARDED, "a@b.jp", KIND_SENT_MAIL);
    EXPECT_EQ(f.list.GetMailHeader(sent, true), "") << "not a received mail";
}

TEST(MailText, ReplyToAddressFromTheHeader)
{
    struct Case {
        const char* name;
        std::string header;
        std::string expected;
    };
    // The value may be followed by a name in parentheses or enclosed in brackets, and what is
    // returned is the address alone. Without a usable pair of brackets the whole decoded value is
    // the answer, as in "a>b<c", where the closing bracket comes first.
    const Case cases[] = {
        {"name and address in angle brackets", "From: a@b.jp\r\nReply-To: Yamada <yamada@example.jp>\r\n",
         "yamada@example.jp"},
        {"address and name in parentheses", "Reply-To:  yamada@example.jp (Yamada)\r\n", "yamada@example.jp"},
        {"folded onto a tab line, any letter case", "reply-TO: Yamada\r\n\t<yamada@example.jp>\r\nX: 1\r\n",
         "yamada@example.jp"},
        {"a continuation after another header is not taken", "X: 1\r\n <no@example.jp>\r\nReply-To: a@b.jp\r\n",
         "a@b.jp"},
        {"the header ends for good at the next field",
         "Reply-To: first@b.jp\r\nX: 1\r\nReply-To: second@b.jp\r\n", "first@b.jp"},
        {"encoded name", "Reply-To: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\r\n", Utf8ToCp932("山田")},
        {"brackets the wrong way round", "Reply-To: a>b<c\r\n", "a>b<c"},
        {"no Reply-To", "From: a@b.jp\r\nSubject: x\r\n", ""},
    };
    for (const Case& c : cases) {
        MailList f;
        // The header is wrapped as a whole message, so it ends at the blank line added here. The
        // entry's sender is an address too, yet the row without a Reply-To expects an empty
        // answer: the sender is no fallback.
        const int32_t i = f.AddMail(FF + c.header + "\r\nbody\r\n", ITEM_FORWARDED, "a@b.jp");
        EXPECT_EQ(f.list.GetReplyToAddress(i), c.expected) << c.name;
    }
    MailList f;
    // "X: 1" with its line end is exactly 6 bytes, the upper edge of the range that is given up at
    // once.
    const int32_t tiny = f.AddMail(FF + "X: 1\r\n\r\n", ITEM_FORWARDED, "a@b.jp");
    EXPECT_EQ(f.list.GetReplyToAddress(tiny), "") << "a header of 6 bytes or less";
}

TEST(MailText, DisplayTextByTheFormTheMailWasStoredIn)
{
    // Shared by all the mails below, so the number of recorded messages tells which of them
    // reached the parser: one after the whole message, two after the stored parts, and still two
    // after the bodies that are handed back as they are.
    RecordingParser parser;
    ParserScope scope(&parser);
    MailList f;
    std::vector<AttachmentRecord> attachments;

    const int32_t whole = f.AddMail(FF + "Subject: s\r\n\r\nbody\r\n", ITEM_FORWARDED, "a@b.jp");
    EXPECT_EQ(f.list.GetMailText(whole, attachments), "shown");
    ASSERT_EQ(parser.messages.size(), 1u);
    EXPECT_EQ(parser.messages[0], "Subject: s\r\n\r\nbody\r\n");
    EXPECT_EQ(attachments.size(), 1u);

    // Parts stored without the header line that names their boundary.
    const int32_t parts = f.AddMail("96/01/02\r\na@b.jp\r\n\r\nSubject: s\r\nX: 1\r\n\r\n--BND\r\npart\r\n",
                                    ITEM_MIME_PARTS, "a@b.jp");
    // The boundary is the path without its first two characters, so "xxBND" gives "BND".
    f.list.GetItem(parts)->m_strPath = "xxBND";
    EXPECT_EQ(f.list.GetMailText(parts, attachments), "shown");
    ASSERT_EQ(parser.messages.size(), 2u);
    // The message is put together again from the body: the lines up to the first blank line are
    // dropped, and a Content-Type line naming the boundary is set in at the end of the header,
    // before the second blank line.
    EXPECT_EQ(parser.messages[1],
              "Subject: s\r\nX: 1\r\nContent-Type: MultiPart/Mixed;Boundary=\"BND\"\r\n\r\n--BND\r\npart\r\n");

    // Too short a path, or a missing blank line: the body itself.
    const int32_t shortPath = f.AddMail("a\r\n\r\nb\r\n\r\nc", ITEM_MIME_PARTS, "a@b.jp");
    // Two characters leave nothing for a boundary. The body does have both blank lines, so the
    // path is the sole cause of the fallback.
    f.list.GetItem(shortPath)->m_strPath = "xx";
    EXPECT_EQ(f.list.GetMailText(shortPath, attachments), "a\r\n\r\nb\r\n\r\nc");
    // The reverse case: the path is long enough, but with one blank line the end of the header
    // cannot be found.
    const int32_t oneBlank = f.AddMail("a\r\n\r\nb", ITEM_MIME_PARTS, "a@b.jp");
    f.list.GetItem(oneBlank)->m_strPath = "xxBND";
    EXPECT_EQ(f.list.GetMailText(oneBlank, attachments), "a\r\n\r\nb");
    EXPECT_EQ(parser.messages.size(), 2u);

    // The calls above left entries in this vector. Emptying it makes the count of 1 below belong
    // to the uuencoded mail alone.
    attachments.clear();
    const int32_t uu = f.AddMail("see\r\nbegin 644 a.bin\r\n#86)C\r\n`\r\nend\r\nbye\r\n", ITEM_UUENCODED, "ABC12345");
    const std::string text = f.list.GetMailText(uu, attachments);
    // The block from "begin" to "end" leaves the text and becomes an attachment, while the line
    // after it stays.
    EXPECT_EQ(text.find("begin"), std::string::npos);
    EXPECT_NE(text.find("bye"), std::string::npos);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].m_strFileName, "a.bin");

    const int32_t plain = f.AddMail("just text\r\n", 0, "ABC12345");
    EXPECT_EQ(f.list.GetMailText(plain, attachments), "just text\r\n");
}

// No parser is installed here, and this relies on earlier scopes having set null again; a leftover
// one would answer "shown". The fallback skips the form-feed line and the header up to its blank
// line.
TEST(MailText, WithoutAParserAWholeMessageShowsItsBody)
{
    MailList f;
    std::vector<AttachmentRecord> attachments;
    const int32_t whole = f.AddMail(FF + "Subject: s\r\n\r\nbody\r\n", ITEM_FORWARDED, "a@b.jp");
    EXPECT_EQ(f.list.GetMailText(whole, attachments), "body\r\n");
}

// ---- Import of a mail file

struct ImportCase {
    const char* fixture;
    int32_t kind;
    std::string expectedBody;  // after the form-feed line
    uint32_t flags;
    // Both in code page 932. "before" is the value the entry had going in, so it stands for a
    // field the import must leave alone.
    std::string name, title;
    // True when a Date line was found, even one without a value: the parser is then still asked,
    // with an empty text.
    bool dated;
    std::string dateText;
};

class MailImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(MailImport, FilesTheLinesWithCrLfAndFillsTheEntry)
{
    const ImportCase& c = GetParam();
    RecordingParser parser;
    ParserScope scope(&parser);
    MailList f;
    CItem mail;
    mail.m_nKind = c.kind;
    mail.SetName("before");
    mail.SetTitle("before");
    ASSERT_EQ(f.list.OpenDataFile(0), 0);
    // With two bytes already in the file, the position of 2 and the "xy" in front of the result
    // show that the import appends and overwrites nothing.
    f.list.WriteData("xy", 2);  // an earlier body
    const int64_t offset = f.list.GetDataPosition();
    const int32_t n = f.list.ImportMailFile(std::string(VELUMIN_TEST_DATA) + "/" + c.fixture, &mail);
    f.list.CloseDataFile();
    EXPECT_EQ(offset, 2);
    // The result counts the bytes written, form-feed line included. For the empty fixture that is
    // 3 + 0 = 3, so 0 is left to mean failure.
    EXPECT_EQ(n, static_cast<int32_t>(3 + c.expectedBody.size()));
    EXPECT_EQ(f.folder.Read("~M000001.BDY"), "xy" + FF + c.expectedBody);
    EXPECT_EQ(mail.m_dwFlags, c.flags);
    EXPECT_EQ(FieldText(mail.m_szName), c.name);
    EXPECT_EQ(FieldText(mail.m_szTitle), c.title);
    EXPECT_EQ(mail.m_ftTime, c.dated ? FileTime{123456789} : FileTime{0});
    if (c.dated) {
        ASSERT_EQ(parser.dates.size(), 1u);
        EXPECT_EQ(parser.dates[0], c.dateText);
    }
}

// The field name in small letters and the extra blanks before the value must not hide the
// multipart type. The folded subject comes out joined, with its tab turned into one blank.
const std::string kFoldedBody =
    "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\r\n"
    "Subject: =?ISO-2022-JP?B?GyRCMnE1RCROGyhC?=\r\n\tagenda\r\n"
    "Date: Tue, 2 Jan 1996 10:20:30 +0900\r\n"
    "content-type:   Multipart/Mixed; boundary=\"xx\"\r\n\r\nbody line\r\n";

// The folded fixture is used twice, as a received and as a sent mail, so the case names are taken
// from the index: case0 to case5.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MailImport,
    ::testing::Values(
        ImportCase{"mail-folded-subject-multipart.txt", KIND_RECEIVED_MAIL, kFoldedBody, ITEM_MULTIPART,
                   Utf8ToCp932("山田"), Utf8ToCp932("会議の") + " agenda", true,
                   "Tue, 2 Jan 1996 10:20:30 +0900"},
        ImportCase{"mail-uuencoded-lf-ends.txt", KIND_RECEIVED_MAIL,
                   "From: a@example.jp\r\nSubject: file\r\n\r\nhere it is\r\nbegin 644 a.bin\r\n#86)C\r\n`\r\nend\r\n",
                   ITEM_UUENCODED, "a@example.jp", "file", false, ""},
        // Header lines that are no longer than their names: nothing is read past
        // their ends, and the values are empty.
        ImportCase{"mail-header-names-only.txt", KIND_RECEIVED_MAIL,
                   "From:\r\nSubject:\r\nDate:\r\nContent-Type:\r\n\r\nb\r\n", 0, "", "", true, ""},
        ImportCase{"mail-lines-shorter-than-names.txt", KIND_RECEIVED_MAIL,
                   "Fr\r\nSu\r\nDa\r\nContent-Typ\r\nb\r\n\r\n", 0, "before", "before", false, ""},
        // Only a received mail is examined.
        ImportCase{"mail-folded-subject-multipart.txt", KIND_SENT_MAIL, kFoldedBody, 0, "before", "before",
                   false, ""},
        ImportCase{"empty.txt", KIND_RECEIVED_MAIL, "", 0, "before", "before", false, ""}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return "case" + std::to_string(info.index); });

TEST(MailImportFailures, MissingFileWritesNothingAndAnswers0)
{
    MailList f;
    CItem mail;
    mail.m_nKind = KIND_RECEIVED_MAIL;
    ASSERT_EQ(f.list.OpenDataFile(0), 0);
    EXPECT_EQ(f.list.ImportMailFile(f.folder.Path("missing.txt"), &mail), 0);
    // The form-feed line must not be written before the source file is known to open, or a failed
    // import would leave three stray bytes behind.
    EXPECT_EQ(f.list.GetDataLength(), 0);
    // The file exists and would give 3 with an entry, so the missing entry is what makes the
    // answer 0.
    EXPECT_EQ(f.list.ImportMailFile(std::string(VELUMIN_TEST_DATA) + "/empty.txt", nullptr), 0);
    f.list.CloseDataFile();
    // Without an open append handle there is nowhere to file it.
    EXPECT_EQ(f.list.ImportMailFile(std::string(VELUMIN_TEST_DATA) + "/empty.txt", &mail), 0);
}

TEST(MailImportFailures, FromFieldsAreCutToTheirRecordSizesOnCharacterBoundaries)
{
    MailList f;
    // 24 letters and ten double-byte characters make 24 + 20 = 44 bytes. A cut at 39 would fall
    // inside the eighth character, so the name keeps 24 + 7 * 2 = 38. The title has single-byte
    // letters and is cut at its full 63.
    const std::string longName = Utf8ToCp932(std::string(24, 'a') + "山田山田山田山田山田");  // 44 bytes
    const std::string longTitle(80, 't');
    const std::string path =
        f.folder.Write("long.txt", "From: " + longName + " <a@b.jp>\nSubject: " + longTitle + "\n\nx\n");
    CItem mail;
    mail.m_nKind = KIND_RECEIVED_MAIL;
    ASSERT_EQ(f.list.OpenDataFile(0), 0);
    EXPECT_GT(f.list.ImportMailFile(path, &mail), 0);
    f.list.CloseDataFile();
    EXPECT_EQ(FieldText(mail.m_szName), longName.substr(0, 38));  // 39 would split a character
    EXPECT_EQ(FieldText(mail.m_szTitle), longTitle.substr(0, 63));
}

}  // namespace
