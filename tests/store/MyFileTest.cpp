/*
 * Checks the line reader CMyFile: what it returns for each line, how it ends, and how the caller's
 * line buffer grows. ReadLine gives the length of a line without its line end, or a negative
 * marker once the data is used up. Small cases come from fixtures, and the long lines are written
 * to temporary files. The reader keeps bytes it has read ahead, so the later tests check that
 * these are dropped when the same object opens another file.
 */
#include "store/MyFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string Data(const char* name) { return std::string(VELUMIN_TEST_DATA) + "/" + name; }

// Every result and line until the end, with the end marker included.
struct Reading {
    // One longer than the lines, because the closing negative result is recorded here too.
    std::vector<int32_t> results;
    std::vector<std::string> lines;
};

Reading ReadAll(CMyFile& f, std::vector<char>& line)
{
    Reading r;
    // Stops a reader that never reports the end, which would otherwise hang the test.
    for (int guard = 0; guard < 100; ++guard) {
        const int32_t n = f.ReadLine(line);
        r.results.push_back(n);
        if (n < 0)
            break;
        // Built from the returned length and not up to the first NUL, so a NUL byte left inside a
        // line would show in the comparison.
        r.lines.emplace_back(line.data(), static_cast<size_t>(n));
        // The buffer must be longer than the line, since a NUL follows the last byte.
        EXPECT_EQ(line[static_cast<size_t>(n)], '\0');
    }
    return r;
}

Reading ReadFile(const std::string& path)
{
    CMyFile f;
    EXPECT_TRUE(f.Open(path, CFile::modeRead | CFile::typeBinary)) << path;
    std::vector<char> line;
    return ReadAll(f, line);
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes)
    {
        // A writable array, because mkstemp puts the final name in place of the X characters.
        char path[] = "/tmp/velumin-myfile-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        m_path = path;
    }
    ~TempFile() { unlink(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

TEST(MyFile, SmallFixtures)
{
    struct { const char* file; std::vector<std::string> lines; } cases[] = {
        {"line-crlf.txt", {"abc", "def"}},
        {"line-cr-inside.txt", {"ab"}},
        {"line-lf-only.txt", {"one", "two", "", "four"}},
        {"line-nul-and-tab.txt", {"a b", "c\td", "plain"}},
        // The last line has no LF and is handed out all the same.
        {"line-no-final-lf.txt", {"first", "xyz"}},
        {"empty.txt", {}},
    };
    for (const auto& c : cases) {
        const Reading r = ReadFile(Data(c.file));
        EXPECT_EQ(r.lines, c.lines) << c.file;
        ASSERT_FALSE(r.results.empty());
        EXPECT_EQ(r.results.back(), CMyFile::LINE_END_OF_DATA) << c.file;
        EXPECT_EQ(r.results.size(), c.lines.size() + 1) << c.file;
    }
}

TEST(MyFile, EndOfDataStaysEnd)
{
    CMyFile f;
    ASSERT_TRUE(f.Open(Data("line-no-final-lf.txt"), CFile::modeRead));
    std::vector<char> line;
    // Lengths of "first" and "xyz". After that the end marker is repeated on each call and the
    // buffer holds an empty string, not the last line.
    EXPECT_EQ(f.ReadLine(line), 5);
    EXPECT_EQ(f.ReadLine(line), 3);
    EXPECT_STREQ(line.data(), "xyz");
    EXPECT_EQ(f.ReadLine(line), CMyFile::LINE_END_OF_DATA);
    EXPECT_STREQ(line.data(), "");
    EXPECT_EQ(f.ReadLine(line), CMyFile::LINE_END_OF_DATA);
}

TEST(MyFile, TabFlagIsOnlyEverSet)
{
    CMyFile f;
    ASSERT_TRUE(f.Open(Data("line-nul-and-tab.txt"), CFile::modeRead));
    std::vector<char> line;
    // The second line has a tab and sets the flag; the third has none and leaves it at 1. A caller
    // who wants an answer for each line must clear it before the call.
    int32_t tabs = 0;
    EXPECT_EQ(f.ReadLineEx(line, tabs), 3);
    EXPECT_EQ(tabs, 0);
    EXPECT_EQ(f.ReadLineEx(line, tabs), 3);
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(f.ReadLineEx(line, tabs), 5);
    EXPECT_EQ(tabs, 1);
}

TEST(MyFile, LongLinesGrowTheLineBuffer)
{
    // The buffer sizes are multiples of 50,000 and must leave room for the NUL: 49,999 bytes and a
    // NUL just fit, while 50,000 bytes need 50,001 and so take the next size, 100,000.
    struct { size_t length; const char* ending; size_t bufferAfter; } cases[] = {
        {49'999, "\n", 50'000},
        {50'000, "\n", 100'000},  // full before its LF: grown once, the NUL after byte 50,000
        {50'000, "", 100'000},
        {99'999, "\r\n", 100'000},  // CR at the end of one read block, LF at the start of the next
        {120'000, "\r\n", 150'000},
        {250'001, "", 300'000},
    };
    for (const auto& c : cases) {
        std::string line(c.length, 'x');
        // Puts a varying letter at every 997th byte, so that a block repeated, lost or moved while
        // reading is noticed. A line of equal letters would hide it.
        for (size_t i = 0; i < c.length; i += 997)
            line[i] = static_cast<char>('a' + i % 26);
        // Without a line end there can be no second line: "next" would run on into the long one.
        TempFile file(*c.ending ? line + c.ending + "next\n" : line);
        CMyFile f;
        ASSERT_TRUE(f.Open(file.Path(), CFile::modeRead));
        std::vector<char> buffer;
        ASSERT_EQ(f.ReadLine(buffer), static_cast<int32_t>(c.length)) << c.length;
        EXPECT_EQ(buffer.size(), c.bufferAfter) << c.length;
        // Reads up to the NUL, so this also proves that the terminator stands right after the
        // line.
        EXPECT_EQ(std::string(buffer.data()), line) << c.length;
        if (*c.ending) {
            EXPECT_EQ(f.ReadLine(buffer), 4);
            EXPECT_STREQ(buffer.data(), "next");
        }
        EXPECT_EQ(f.ReadLine(buffer), CMyFile::LINE_END_OF_DATA);
        EXPECT_EQ(buffer.size(), c.bufferAfter) << "no growth for a short line";
    }
}

TEST(MyFile, LineBufferHasABound)
{
    // Starts one step below the bound. The first growth reaches it exactly, and the second is
    // refused and leaves the size as it was.
    std::vector<char> line(CMyFile::MAX_LINE_BUFFER - CMyFile::LINE_BUFFER_STEP);
    EXPECT_TRUE(CMyFile::GrowLineBuffer(line));
    EXPECT_EQ(line.size(), CMyFile::MAX_LINE_BUFFER);
    EXPECT_FALSE(CMyFile::GrowLineBuffer(line));
    EXPECT_EQ(line.size(), CMyFile::MAX_LINE_BUFFER);
}

TEST(MyFile, CloseForgetsTheBufferedBytes)
{
    CMyFile f;
    std::vector<char> line;
    ASSERT_TRUE(f.Open(Data("line-lf-only.txt"), CFile::modeRead));
    EXPECT_EQ(f.ReadLine(line), 3);  // the rest of the file now waits in the read buffer
    f.Close();
    ASSERT_TRUE(f.Open(Data("line-crlf.txt"), CFile::modeRead));
    const Reading r = ReadAll(f, line);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"abc", "def"}));

    // Opening anew without Close starts clean as well.
    ASSERT_TRUE(f.Open(Data("line-lf-only.txt"), CFile::modeRead));
    // If the old bytes were kept, the next ReadLine would return "two" from this file and not "ab"
    // from the one opened after it.
    EXPECT_EQ(f.ReadLine(line), 3);
    ASSERT_TRUE(f.Open(Data("line-cr-inside.txt"), CFile::modeRead));
    EXPECT_EQ(f.ReadLine(line), 2);
    EXPECT_STREQ(line.data(), "ab");
}

TEST(MyFile, MissingFileDoesNotOpen)
{
    CMyFile f;
    EXPECT_FALSE(f.Open(Data("no-such-file.txt"), CFile::modeRead));
    EXPECT_FALSE(f.IsOpen());
}

}  // namespace
