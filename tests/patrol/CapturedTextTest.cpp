// Captured host text stored as messages of a place: the parts of 3,000 lines,
// the same capture not stored twice, the line ends, and the forum's own
// leading lines and conference status.

#include "PatrolRig.h"

#include "patrol/AutoPatrol.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Stands in for the request interface that the patrol is constructed with. Both calls do nothing
// and return 0, so the tests can call the storing methods directly with no handler behind them.
class NoRequests : public IPatrolRequests {
public:
    int Request(int, intptr_t) override { return 0; }
    int OpenSendText(CItemArray*, CItem*, const char*) override { return 0; }
};

// Builds a place tree with a root and one forum under it, and a patrol joined to the same document
// and session block. The tests hand text to the patrol and read it back through Stored(), so they
// check what reached the document rather than what a call returned.
class CapturedText : public ::testing::Test {
protected:
    CapturedText()
    {
        // mkdtemp writes the unique name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/velumin-capture-XXXXXX";
        folder = ::mkdtemp(dir);
        // The user folder is set with a trailing slash, while the member keeps the path without
        // one for building file names and for the removal at the end.
        SetUserFolderString(folder + "/");
        SetStoreDocument(rig.m_doc.get());
        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        // The tests rely on this root being index 0: the forum is added under 0, and Place(0) is
        // the place most of them store into.
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        forum = tree.AddForum(0, "FTEST", "test");
        rig.Block().m_pPlaceTree = &tree;
        patrol = std::make_unique<CAutoPatrol>(&rig.Block(), &requests);
        patrol->m_pDoc = rig.m_doc.get();
    }
    ~CapturedText() override
    {
        // The patrol goes first, while the document, the folder and the global settings it was set
        // up with are still in place.
        patrol.reset();
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    CItem* Place(int32_t index) { return rig.m_doc->GetPlaceTree()->GetItem(index); }

    // The stored entries of the place: title and body.
    std::vector<std::pair<std::string, std::string>> Stored(int32_t index)
    {
        std::vector<std::pair<std::string, std::string>> out;
        CItemArray* list = rig.m_doc->LoadContents2(Place(index));
        // Entry 0 of the list is passed over, so the sizes the tests expect count from entry 1. A
        // null list gives an empty result.
        for (int32_t i = 1; list && i < list->GetCount(); ++i)
            out.emplace_back(list->GetTitle(i), list->ReadBody(i));
        rig.m_doc->ReleaseContents(list);
        return out;
    }

    PatrolRig rig;
    NoRequests requests;
    // Declared after rig and requests because it is given raw pointers into both; members are
    // destroyed in reverse order, so the patrol can't outlive them.
    std::unique_ptr<CAutoPatrol> patrol;
    std::string folder;
    int32_t forum = -1;
};

TEST_F(CapturedText, ALongTextIsStoredInPartsOfThreeThousandLines)
{
    std::string text;
    // 7,000 lines make two full parts of 3,000 and a last one of 1,000, which covers both the cut
    // and the remainder.
    for (int i = 0; i < 7000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    patrol->StoreCapturedText(text, Place(0), 0, 0, "statement", false);
    const auto stored = Stored(0);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].first, "statement [1]");
    EXPECT_EQ(stored[1].first, "statement [2]");
    EXPECT_EQ(stored[2].first, "statement [3]");
    EXPECT_EQ(std::count(stored[0].second.begin(), stored[0].second.end(), '\n'), 3000);
    EXPECT_EQ(std::count(stored[2].second.begin(), stored[2].second.end(), '\n'), 1000);
    // Joining the bodies must give back the input byte for byte, so no line may be lost, repeated
    // or altered where one part ends and the next begins.
    EXPECT_EQ(stored[0].second + stored[1].second + stored[2].second, text);
}

TEST_F(CapturedText, TheSameOpeningMessageIsStoredOnce)
{
    patrol->StoreOpeningMessage("welcome\r\nsecond line", Place(0), 0, 0);
    // The text passed in has no final line end but the stored body does, so recognising the repeat
    // has to allow for that difference.
    patrol->StoreOpeningMessage("welcome\r\nsecond line", Place(0), 0, 0);
    const auto stored = Stored(0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, Utf8ToCp932("ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ"));
    EXPECT_EQ(stored[0].second, "welcome\r\nsecond line\r\n") << "a final CR LF is added";
    // A changed message is added beside the earlier one and does not replace it.
    patrol->StoreOpeningMessage("changed\r\n", Place(0), 0, 0);
    EXPECT_EQ(Stored(0).size(), 2u);
}

TEST_F(CapturedText, TextIsCleanedBeforeItIsStored)
{
    struct Case {
        const char* name;
        bool atForum;
        std::string text;
        int skipFirst;
        // Not a plain count of visible lines to drop: in the third case a value of 2 removes only
        // "tail", and "b" before it stays.
        int trailing;
        std::string stored;
    };
    // The heading carries its own CR LF and the head count follows on the next line. The case
    // using it expects both lines to go while "top" and "rest" stay.
    const std::string status = Utf8ToCp932("リアルタイム会議ステータスチャンネル (人数)\r\n");
    const std::vector<Case> cases = {
        {"an empty last line is dropped", false, "a\r\nb\r\n\r\n", 0, 0, "a\r\nb\r\n"},
        {"a leading line end is dropped", false, "\r\na\r\n", 0, 0, "a\r\n"},
        {"the first line and a trailing line", false, "head\r\na\r\nb\r\ntail\r\n", 1, 2, "a\r\nb\r\n"},
        {"a forum's leading lines", true, "\r\n\r\nwelcome\r\n", 0, 0, "welcome\r\n"},
        {"a forum's conference status", true, "top\r\n" + status + " 3 people\r\nrest\r\n", 0, 0, "top\r\nrest\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleaning edits the string in place, so each case works on a copy.
        std::string text = c.text;
        CAutoPatrol::CleanCapturedText(text, *Place(c.atForum ? forum : 0), c.skipFirst, c.trailing);
        EXPECT_EQ(text, c.stored);
    }
}

TEST_F(CapturedText, AnOwnerListRoutedToAFileIsWrittenThereNotStored)
{
    CItemArray& tree = *rig.m_doc->GetPlaceTree();
    const int32_t list = tree.InsertItem(forum, 0, 0, "FTEST", "members", KIND_OWNER_LIST, 0);
    const std::string path = folder + "/members.txt";
    tree.GetItem(list)->m_strText = path;
    tree.SetItemFlags(list, 0x800, 0x800);
    patrol->StoreCapturedText("one\r\n", Place(list), 0, 0, "members", false);
    // Only the last argument differs in kind from the call before. With true the text is added
    // after "one", as the file holding both lines shows.
    patrol->StoreCapturedText("two\r\n", Place(list), 0, 0, "members", true);
    // Binary mode keeps the CR LF pairs as they were written, so the comparison is exact.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\ntwo\r\n");
    EXPECT_TRUE(Stored(list).empty());
}

}  // namespace
