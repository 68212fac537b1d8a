/*
 * Runs ValidatePath against real directories and checks its result, what is on disk afterwards and
 * how often the user was asked. Each test has its own temporary folder and test UI, so neither
 * folders nor counts carry over. The path goes in by reference and can come back changed, so the
 * tests hand over a copy where they still need the original.
 */
#include "store/ValidatePath.h"

#include "framework/TestUiServices.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ValidatePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/velumin-validate-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string m_dir;
    CTestUiScope m_ui;
};

}  // namespace

TEST_F(ValidatePathTest, ExistingFolderGainsItsSlash)
{
    std::string folder = m_dir;
    EXPECT_TRUE(ValidatePath(folder, VALIDATE_ASK, 0));
    EXPECT_EQ(folder, m_dir + "/");
    EXPECT_EQ(m_ui.Ui().AskedCount(), 0u);
}

TEST_F(ValidatePathTest, MissingFolderByQuietLevel)
{
    struct Case { ValidatePathQuiet quiet; int reply; bool ok; bool made; size_t asked; } cases[] = {
        {VALIDATE_CREATE, 0, true, true, 0},
        {VALIDATE_ASK, IDYES, true, true, 1},
        {VALIDATE_ASK, IDNO, false, false, 1},
        {VALIDATE_SILENT, 0, false, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        m_ui.Ui().Clear();
        if (c.reply)
            m_ui.Ui().QueueReply(c.reply);
        // Two levels are missing, so creating has to make the parent too. n is raised here: a
        // failure message of 1 belongs to case0.
        const std::string target = m_dir + "/case" + std::to_string(n++) + "/LOG/";
        std::string folder = target;
        EXPECT_EQ(ValidatePath(folder, c.quiet, 0), c.ok) << n;
        EXPECT_EQ(fs::is_directory(target), c.made) << n;
        EXPECT_EQ(m_ui.Ui().AskedCount(), c.asked) << n;
    }
}

TEST_F(ValidatePathTest, EmptyShortAndFileAreRefused)
{
    std::string empty, shortText = "/a";
    EXPECT_FALSE(ValidatePath(empty, VALIDATE_CREATE, 0));
    EXPECT_FALSE(ValidatePath(shortText, VALIDATE_CREATE, 0));
    std::string tooLong = "/" + std::string(300, 'x');
    EXPECT_FALSE(ValidatePath(tooLong, VALIDATE_CREATE, 0));
    const std::string file = m_dir + "/plain";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // call.
    std::ofstream(file) << "x";
    std::string notFolder = file;
    EXPECT_FALSE(ValidatePath(notFolder, VALIDATE_CREATE, 0));
    EXPECT_EQ(m_ui.Ui().AskedCount(), 4u);  // each said so
    std::string quiet = file;
    EXPECT_FALSE(ValidatePath(quiet, VALIDATE_SILENT, 0));
    EXPECT_EQ(m_ui.Ui().AskedCount(), 4u);
}

TEST_F(ValidatePathTest, LittleFreeSpaceWarnsAndGoesOn)
{
    std::string folder = m_dir;
    // 2^53 - 1, more than the test disk has free, and even times 1024 still below 2^64.
    EXPECT_TRUE(ValidatePath(folder, VALIDATE_CREATE, UINT64_MAX / 2048));
    EXPECT_EQ(m_ui.Ui().AskedCount(), 1u);
}
