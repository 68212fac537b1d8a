// The one writer of whole files: the target holds the old bytes or the new
// ones, never a cut file, and no temporary file outlives a save.

#include "platform/WholeFile.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-whole-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    // Write permission comes back first, in case a test ended with the folder read-only; rm could
    // not delete the entries otherwise.
    void TearDown() override
    {
        ::chmod(m_dir.c_str(), 0700);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // A file that cannot be opened reads as an empty string, so a comparison with real content
    // also proves that the file is there.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // readdir gives no fixed order, hence the sort. Names that begin with a dot are left out,
    // which drops "." and ".." along with any hidden file.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        DIR* d = ::opendir(m_dir.c_str());
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_dir;
};

}  // namespace

TEST_F(WholeFileTest, ReplacesTheFileAndLeavesNothingElse)
{
    const std::string path = m_dir + "/A.KAV";
    ASSERT_TRUE(WriteWholeFile(path, std::string_view("first")));
    std::string seenBeforeRename;
    WholeFileOptions options;
    // Reads the target by its own name at the last moment before the new file takes its place.
    options.beforeRename = [&] { seenBeforeRename = Read("A.KAV"); };
    ASSERT_TRUE(WriteWholeFile(path, std::string_view("second, longer"), options));
    EXPECT_EQ(seenBeforeRename, "first");  // the old file stays until the new one is complete
    EXPECT_EQ(Read("A.KAV"), "second, longer");
    // A temporary file left beside the target would show up as a second name.
    EXPECT_EQ(Names(), std::vector<std::string>{"A.KAV"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WholeFileTest, AFailedSaveKeepsTheOldFile)
{
    const std::string path = m_dir + "/A.KAV";
    ASSERT_TRUE(WriteWholeFile(path, std::string_view("old")));
    if (::geteuid() != 0) {  // root writes into a read-only folder anyway
        ::chmod(m_dir.c_str(), 0500);
        EXPECT_FALSE(WriteWholeFile(path, std::string_view("new")));
        ::chmod(m_dir.c_str(), 0700);
        EXPECT_EQ(Read("A.KAV"), "old");
    }
    // Into a folder that does not exist: nothing written anywhere.
    EXPECT_FALSE(WriteWholeFile(m_dir + "/none/A.KAV", std::string_view("new")));
    // With noReplace an existing target is refused with EEXIST and keeps its bytes, while the same
    // options create B.key, whose name is still free.
    WholeFileOptions once;
    once.noReplace = true;
    EXPECT_FALSE(WriteWholeFile(path, std::string_view("new"), once));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read("A.KAV"), "old");
    EXPECT_TRUE(WriteWholeFile(m_dir + "/B.key", std::string_view("key"), once));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.KAV", "B.key"}));
}

// Content made part by part: every part in order, or the old file untouched.
TEST_F(WholeFileTest, APartByPartSaveWritesEveryPartOrNothing)
{
    const std::string path = m_dir + "/A.KAV";
    ASSERT_TRUE(WriteWholeFile(path, std::string_view("old")));
    // Hands over "ne" and "w" and then returns the flag. With false all the bytes have already
    // been accepted, so it is the producer's result alone that must stop the save from replacing
    // the old file.
    const auto parts = [](bool complete) {
        return [complete](const WholeFileSink& sink) {
            return sink(reinterpret_cast<const uint8_t*>("ne"), 2) && sink(reinterpret_cast<const uint8_t*>("w"), 1) &&
                   complete;
        };
    };
    EXPECT_FALSE(WriteWholeFileFrom(path, parts(false)));
    EXPECT_EQ(Read("A.KAV"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"A.KAV"});
    EXPECT_TRUE(WriteWholeFileFrom(path, parts(true)));
    EXPECT_EQ(Read("A.KAV"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"A.KAV"});
}

TEST_F(WholeFileTest, LeftoverTempFilesAreRemovedByName)
{
    for (const char* name : {"A.KAV.~tmpAbC123", "A.KAV.~tmpXyZ789", "A.LA0.~tmp000000", "A.KAV", "A.KAV.~tmpshort",
                             "A.KAV.BK1"})
        std::ofstream(m_dir + "/" + name) << "x";
    // Given a name, it takes that file's leftovers and no others: the two with six characters
    // after "A.KAV.~tmp". "short" has five and stays, and so does the leftover of A.LA0.
    EXPECT_EQ(RemoveLeftoverTempFiles(m_dir, "A.KAV"), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.KAV", "A.KAV.BK1", "A.KAV.~tmpshort", "A.LA0.~tmp000000"}));
    // Without a name, leftovers of any file go, here the one of A.LA0; "A.KAV.~tmpshort" still
    // does not match.
    EXPECT_EQ(RemoveLeftoverTempFiles(m_dir), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.KAV", "A.KAV.BK1", "A.KAV.~tmpshort"}));
}
