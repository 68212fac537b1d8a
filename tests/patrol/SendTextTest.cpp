// Uploading a reserved text: what each step answers, and the sent copy that the
// place's body file receives, with and without attached files.

#include "PatrolRig.h"

#include "framework/AppState.h"
#include "mailtext/ComDoc.h"
#include "patrol/SendText.h"
#include "platform/Profile.h"
#include "store/ItemKinds.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

const char kUser[] = "KAV00001";

// Reads the whole file as bytes, so that the CR LF pairs can be compared. A file that cannot be
// opened gives an empty string, the same as an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SendTextCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        CComDoc::InstallMaker();
        root = PatrolRig::MakeDataRoot("send");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(rig.OpenMember(root, kUser));
        folder = root + "/" + kUser + "/";
    }
    void TearDown() override
    {
        rig.CloseMember();
        GetApp().ClearPassword();
        std::system(("rm -rf '" + root + "'").c_str());
    }

    // A reserved mail whose composed text file holds text; its number names the file.
    CItem Reserved(const std::string& text, const std::string& attachments = {})
    {
        CItem entry;
        entry.m_nKind = KIND_MAIL_TO_SEND;
        // The number and the file name below must agree: 7 padded to six digits gives
        // ~C000007.MSG.
        entry.m_nNumber = 7;
        entry.m_nTemplate = -1;
        entry.m_strPath = attachments;
        std::ofstream(folder + "~C000007.MSG", std::ios::binary) << text;
        return entry;
    }

    // Every answer up to and including the final 0.
    std::vector<int32_t> SendAll(CItem& entry, const char* copyPlaceTitle, std::string& copy)
    {
        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        CItem* place = tree.GetItem(tree.FindByKind(KIND_SENT_MAIL_FOLDER));
        CSendText send;
        EXPECT_EQ(send.OpenBodyFile(*rig.m_doc, place), 0) << copyPlaceTitle;
        ItemCursor cursor;
        cursor.m_pItem = &entry;
        EXPECT_EQ(send.OpenSendText(*rig.m_doc, cursor), 1);
        std::vector<int32_t> answers;
        // The limit ends the loop for a sender that never answers 0; the last answer is then not 0
        // and the callers' checks fail.
        for (int i = 0; i < 1000; ++i) {
            answers.push_back(send.SendNextLine(*rig.m_doc));
            if (answers.back() == 0)
                break;
        }
        CItemArray* list = rig.m_doc->LoadContents2(place);
        // send is still alive here, so the copy must be complete in the file by the final 0, not
        // only once the sender is destroyed.
        copy = ReadFile(list->MakeDataFileName());
        rig.m_doc->ReleaseContents(list);
        return answers;
    }

    PatrolRig rig;
    std::string root;
    std::string folder;
};

TEST_F(SendTextCopy, TheLinesOfTheTextAndTheirCopy)
{
    CItem entry = Reserved("abc\nabcde\nab");
    std::string copy;
    // Each answer counts the line with its CR LF: 3 + 2, 5 + 2 and 2 + 2. The last line has no
    // line end in the text but gets one in the copy.
    EXPECT_EQ(SendAll(entry, "sent", copy), (std::vector<int32_t>{5, 7, 4, 0}));
    EXPECT_EQ(copy, "abc\r\nabcde\r\nab\r\n");
}

TEST_F(SendTextCopy, AttachedFilesFollowUuencodedAfterAnEmptyLine)
{
    const std::string a = folder + "a.bin";
    const std::string b = folder + "b.bin";
    std::ofstream(a, std::ios::binary) << "first file";
    std::ofstream(b, std::ios::binary) << "second";
    CItem entry = Reserved("text", a + "\n" + b);
    std::string copy;
    const std::vector<int32_t> answers = SendAll(entry, "sent", copy);
    ASSERT_GE(answers.size(), 4u);
    EXPECT_EQ(answers[0], 6);  // "text"
    EXPECT_EQ(answers[1], 2);  // the empty line before the first file
    EXPECT_EQ(answers.back(), 0);
    // An answer of 2 is a bare CR LF. Even the shortest uuencoded line, a lone length character,
    // would answer 3, so the count finds just the empty lines.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 2), 2) << "one empty line before each file";
    // The header carries the bare file name, though the entry held the full path.
    EXPECT_NE(copy.find("begin 600 a.bin\r\n"), std::string::npos);
    EXPECT_NE(copy.find("begin 600 b.bin\r\n"), std::string::npos);
    EXPECT_NE(entry.m_dwFlags & ITEM_UUENCODED, 0u);
}

TEST_F(SendTextCopy, AnEmptyTextAnswersAtOnce)
{
    CItem entry = Reserved("");
    std::string copy;
    // The 0 comes with no 2 before it: an empty text counts as no line, not as one empty line.
    EXPECT_EQ(SendAll(entry, "sent", copy), std::vector<int32_t>{0});
    EXPECT_TRUE(copy.empty());
}

}  // namespace
