#include "framework/File.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(File, WriteSeekReadAndLength)
{
    char path[] = "/tmp/velumin-file-XXXXXX";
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

}  // namespace
