#include "mailtext/MimeMailWriter.h"

#include "platform/Codepage.h"
#include "store/EncoderReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using encref::ToHex;

namespace {

namespace fs = std::filesystem;

std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }

class MimeMailReadBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("velumin-mimewrite-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A file of that name (file-system bytes) holding bytes; its path.
    std::string AddFile(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_folder / name;
        encref::WriteFile(path, bytes);
        return path.string();
    }
    std::string Write(const OutgoingMail& mail)
    {
        std::ostringstream out;
        EXPECT_TRUE(CMimeMailWriter::Write(mail, mail.files.empty() ? "" : "__0123456789abcdefghijklmnopq", out));
        return out.str();
    }
    // Python's reading of the mail, one "KEY value" line each.
    std::string ReadBack(const std::string& mail)
    {
        const fs::path file = m_folder / "mail.eml";
        encref::WriteFile(file, mail);
        return encref::RunCommand("timeout 60 python3 '" + std::string(VELUMIN_TEST_TOOLS) + "/mime_readback.py' '" +
                                  file.string() + "'");
    }

    fs::path m_folder;
};

std::string Hex(const std::string& utf8) { return utf8.empty() ? "-" : ToHex(utf8); }

std::string FileLine(const std::string& utf8Name, const std::string& bytes)
{
    return "FILE " + Hex(utf8Name) + " " + Hex(utf8Name) + " " + Hex(bytes) + "\n";
}

// Every header line within what a mail line may hold, and every line ended
// by CR LF.
void ExpectSoundLines(const std::string& mail)
{
    size_t start = 0;
    while (start < mail.size()) {
        const size_t end = mail.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF";
        EXPECT_LE(end - start, 998u);
        EXPECT_EQ(mail.substr(start, end - start).find_first_of("\r\n"), std::string::npos);
        start = end + 2;
    }
}

}  // namespace

// ISO-2022-JP where JIS X 0208 holds the text (half-width katakana widened,
// a letter with its voiced mark as one letter); file names of the file system
// (UTF-8, long ones, one with quotes, one still in Shift-JIS) read back whole.
TEST_F(MimeMailReadBack, AJisMailAndItsFileNamesReadBackAsWritten)
{
    OutgoingMail mail;
    mail.from = Sjis("山田 太郎 <KAV00001@kavex-serve.example>");
    mail.to = "KAV00002,taro@example.com";
    mail.subject = Sjis("会議のお知らせ（第二回）");
    mail.lines = {Sjis("本文の一行目"), Sjis("ﾀﾞｲｶﾞｸﾉﾊﾟﾝﾌﾚｯﾄｦｳﾞｨｰ"), ""};
    const std::string longJapanese = "とても長い名前の添付ファイルは折り返されても一文字も欠けずに届くべきです.pdf";
    const std::string longAscii = std::string(150, 'n') + ".txt";
    const std::string sjisName = Sjis("旧い名前.txt");
    const std::pair<std::string, std::string> files[] = {
        {"report.pdf", "PDF"},
        {"見積書（改訂版）.xlsx", std::string("\0\1\2\3", 4)},
        {longJapanese, "long"},
        {longAscii, "ascii"},
        {"say \"hi\" \\ now.txt", "quoted"},
        {sjisName, "sjis"},
    };
    std::string want = "FROM " + Hex("山田 太郎") + "\nSUBJECT " + Hex("会議のお知らせ（第二回）") + "\nTO " +
                       Hex("KAV00002, taro@example.com") + "\nTEXT " +
                       Hex("本文の一行目\r\nダイガクノパンフレットヲヴィー\r\n\r\n") + "\n";
    for (const auto& [name, bytes] : files) {
        mail.files.push_back(AddFile(name, bytes));
        want += FileLine(name == sjisName ? Cp932ToUtf8(name) : name, bytes);
    }
    const std::string text = Write(mail);
    ExpectSoundLines(text);
    EXPECT_NE(text.find("charset=iso-2022-jp"), std::string::npos);
    EXPECT_EQ(ReadBack(text), want) << text;
}

// Text that JIS X 0208 cannot hold (the code page's circled digits and Roman
// numerals, a rare kanji) makes the whole mail UTF-8: nothing the member wrote
// is lost, half-width katakana stay as typed.
TEST_F(MimeMailReadBack, TextBeyondJisGoesAsUtf8AndKeepsEveryCharacter)
{
    struct Case {
        const char* where;
        std::string from, subject;
        std::vector<std::string> lines;
    } cases[] = {
        {"body", "Taro <KAV00001@kavex-serve.example>", "plain", {"①と②", "Ⅱ期 ﾀﾞｲｶﾞｸ"}},
        {"subject", "Taro <KAV00001@kavex-serve.example>", "髙橋さんの件①", {"本文"}},
        {"sender", "髙橋 <KAV00001@kavex-serve.example>", "件名", {"本文"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        OutgoingMail mail;
        mail.from = Sjis(c.from.c_str());
        mail.to = "a@example.com";
        mail.subject = Sjis(c.subject.c_str());
        std::string body;
        for (const std::string& line : c.lines) {
            mail.lines.push_back(Sjis(line.c_str()));
            body += line + "\r\n";
        }
        const std::string text = Write(mail);
        ExpectSoundLines(text);
        EXPECT_NE(text.find("charset=UTF-8"), std::string::npos);
        const std::string name = c.from.substr(0, c.from.find(" <"));
        EXPECT_EQ(ReadBack(text), "FROM " + Hex(name) + "\nSUBJECT " + Hex(c.subject) + "\nTO " +
                                      Hex("a@example.com") + "\nTEXT " + Hex(body) + "\n")
            << text;
    }
}

TEST_F(MimeMailReadBack, AFileThatCannotBeReadWritesNoMail)
{
    OutgoingMail mail;
    mail.to = "a@example.com";
    mail.subject = "s";
    mail.files = {(m_folder / "gone.bin").string()};
    std::ostringstream out;
    EXPECT_FALSE(CMimeMailWriter::Write(mail, "__b", out));
}
