// Renaming an entry's file: which of the two files exist decides what the
// member is told and whether the entry may take the new name.

#include "KavDocTestUtil.h"

#include "store/AttachedFileRename.h"

namespace {

class AttachedFileRenameTest : public DocFolderFixture {
protected:
    // Files live below the fixture's own root folder, so the names used here cannot meet files
    // elsewhere.
    std::string Path(const char* name) const { return m_root + "/" + name; }
};

}  // namespace

TEST_F(AttachedFileRenameTest, EachStateOfTheTwoFiles)
{
    // Each row gives the two files before the call, the member's answer, and the result, message
    // and contents expected afterwards.
    struct Case {
        const char* what;
        bool oldThere, newThere;
        int reply;  // to a question; 0 for none
        bool result;
        uint32_t told;  // 0: nothing asked
        const char* oldAfter;
        const char* newAfter;  // what each file holds afterwards; null: missing
    };
    const Case cases[] = {
        {"plain move", true, false, 0, true, 0, nullptr, "old"},
        {"both missing", false, false, 0, false, 1106, nullptr, nullptr},
        {"new taken as the downloaded file", false, true, IDYES, true, 1108, nullptr, "new"},
        {"new refused", false, true, IDNO, false, 1108, nullptr, "new"},
        {"both there: nothing changes", true, true, 0, false, 1107, "old", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string from = Path("a.bin"), to = Path("b.bin");
        // The cases share one folder, and a case can leave files behind: after "new refused",
        // b.bin still exists and would change the start of the next one.
        std::remove(from.c_str());
        std::remove(to.c_str());
        if (c.oldThere)
            WriteTextFile(from, "old");
        if (c.newThere)
            WriteTextFile(to, "new");
        if (c.reply != 0)
            m_scope.Ui().QueueReply(c.reply);
        // The count of asked messages grows over the cases, so each case compares with the count
        // before its own call.
        const size_t askedBefore = m_scope.Ui().AskedCount();

        EXPECT_EQ(RenameAttachedFile(from, to), c.result);

        const std::vector<uint32_t> asked = m_scope.Ui().AskedIds();
        if (c.told == 0) {
            EXPECT_EQ(asked.size(), askedBefore);
        } else {
            // Exactly one message may be added, and this must hold before back() is taken as the
            // one from this case.
            ASSERT_EQ(asked.size(), askedBefore + 1);
            EXPECT_EQ(asked.back(), c.told);
            // Whichever message is shown, its first argument is the new path.
            EXPECT_EQ(m_scope.Ui().GetAsked().back().request.args.at(0), to);
        }
        EXPECT_EQ(ReadTextFile(from), c.oldAfter ? c.oldAfter : "");
        EXPECT_EQ(ReadTextFile(to), c.newAfter ? c.newAfter : "");
        // Reading a missing file gives the same "" as an empty one, so the old file's existence is
        // tested separately.
        EXPECT_EQ(::access(from.c_str(), F_OK) == 0, c.oldAfter != nullptr);
    }
}

TEST_F(AttachedFileRenameTest, FailedMoveSaysSo)
{
    const std::string from = Path("a.bin");
    WriteTextFile(from, "old");
    // The target folder does not exist, so the move itself fails. The old file must keep its
    // contents, as the entry still refers to it.
    EXPECT_FALSE(RenameAttachedFile(from, Path("no-such-folder/b.bin")));
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1109});
    EXPECT_EQ(ReadTextFile(from), "old");
}
