/*
 * Checks file access against real temporary files: open modes, seeking, reading, lengths, and
 * copying a range from one file to another. Each step reopens by path what an earlier step wrote,
 * so the result is judged by what reached the file. The files are unlinked at the end.
 */
#include "framework/File.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(File, WriteSeekReadAndLength)
{
    char path[] = "/tmp/velumin-file-XXXXXX";
    // mkstemp fills in the X's and creates the file; its descriptor is closed at once because only
    // the name is needed.
    close(mkstemp(path));
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
        EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
        // The zero fill ends the text for the string comparison, since Read stores just the 5
        // bytes left after offset 6.
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
        EXPECT_STREQ(buf, "world");
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
        EXPECT_EQ(f.GetPosition(), 11u);
        EXPECT_EQ(f.SeekToEnd(), 11u);
    }
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeWrite | CFile::modeCreate));
        EXPECT_EQ(f.GetLength(), 0u);  // created anew without modeNoTruncate
        EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
    }
    unlink(path);
    CFile missing;
    EXPECT_FALSE(missing.Open(path, CFile::modeRead));
}


// A range copied between two files on one file system (the kernel copies it)
// and between /tmp and /dev/shm (through a buffer, where the kernel refuses),
// appended at the target's position; a range past the source's end gives what
// is there.
TEST(File, CopyFromAppendsARangeOfAnotherFile)
{
    std::string source;
    for (int i = 0; i < 300000; ++i)
        source += static_cast<char>('a' + i % 26);
    for (const char* folder : {"/tmp", "/dev/shm"}) {
        // The process id keeps test runs going on at the same time from sharing files.
        const std::string from = std::string("/tmp/velumin-copy-from-") + std::to_string(::getpid());
        const std::string to = std::string(folder) + "/velumin-copy-to-" + std::to_string(::getpid());
        {
            CFile f;
            ASSERT_TRUE(f.Open(from, CFile::modeCreate | CFile::modeWrite));
            f.Write(source.data(), source.size());
        }
        CFile in, out;
        ASSERT_TRUE(in.Open(from, CFile::modeRead));
        if (!out.Open(to, CFile::modeCreate | CFile::modeReadWrite))
            continue;  // no /dev/shm here
        out.Write("head:", 5);
        EXPECT_EQ(out.CopyFrom(in, 1000, 250000), 250000u);
        // The source has 300000 bytes, so 10 remain from 299990; the next range starts past the
        // end and copies nothing.
        EXPECT_EQ(out.CopyFrom(in, 299990, 50), 10u);
        EXPECT_EQ(out.CopyFrom(in, 400000, 50), 0u);
        out.Close();
        // Larger than the 250015 bytes expected (5 + 250000 + 10), so surplus output would show up
        // in the comparison instead of being cut off.
        std::string got(400000, '\0');
        CFile back;
        ASSERT_TRUE(back.Open(to, CFile::modeRead));
        got.resize(back.Read(got.data(), got.size()));
        EXPECT_EQ(got, "head:" + source.substr(1000, 250000) + source.substr(299990)) << folder;
        ::unlink(from.c_str());
        ::unlink(to.c_str());
    }
}

}  // namespace
