// Deleting to the trash and restoring: entries and places go into copies of
// their places below the trash and come back to the places they came from
// (made again when they are gone), with their bodies, their comments and a
// store that passes its checks after every step.

#include "KavDocTestUtil.h"

#include "store/ItemKinds.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <functional>

namespace {

class TrashFixture : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        m_doc->SetListFileStore(nullptr);  // real files: bodies are cut and appended on disk
        SetStoreDocument(m_doc.get());
        m_doc->SetUpNewMember();
        m_doc->m_bConfirmTrash = false;
        CItemArray& tree = Tree();
        m_trash = m_doc->GetTrashIndex();
        m_forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        const int32_t folder = tree.FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
        m_room = tree.InsertItem(folder, 3, 0, "FABC", Sjis("会議室３").c_str(), KIND_CONFERENCE_ROOM, 0);
        tree.SetPath(m_room, "FABC/MES/3");
        CItemArray* list = Load(m_room);
        m_message = AddEntry(*list, 0, 1, 0, "最初の発言", "こんにちは。\r\n");
        AddEntry(*list, m_message, 2, 1, "コメント", "#1 へのコメント\r\n");
        AddEntry(*list, 0, 3, 0, "二番目", "二番目の本文\r\n");
        m_doc->ReleaseContents(list);
    }
    void TearDown() override
    {
        SetStoreDocument(nullptr);
        ScratchDocFixture::TearDown();
    }

    CItemArray& Tree() { return *m_doc->GetPlaceTree(); }
    CItemArray* Load(int32_t place) { return m_doc->LoadContents2(m_doc->GetItem(place)); }

    int32_t AddEntry(CItemArray& list, int32_t parent, int32_t number, int32_t answers, const char* title,
                     const char* body, int32_t kind = KIND_MESSAGE)
    {
        const std::string text = Sjis(body);
        EXPECT_EQ(list.OpenDataFile(0), 0);
        const int64_t offset = list.GetDataPosition();
        list.WriteData(text.data(), text.size());
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(parent, number, static_cast<int32_t>(offset), "", Sjis(title).c_str(),
                                            kind, 0, 0, "ABC00001", "", 0, 0);
        list.GetItem(i)->m_nLength = static_cast<int32_t>(text.size());
        list.SetRef2(i, answers);
        list.m_bModified = 1;
        return i;
    }

    // Every list of the tree and the tree itself pass the store's checks.
    void ExpectConsistent()
    {
        EXPECT_EQ(Tree().CheckPlaceTree(), 0);
        for (int32_t p = 0; p < Tree().GetCount(); ++p) {
            if (!m_doc->ContentsFileExists(p))
                continue;
            CItemArray* list = m_doc->LoadContentsByIndex(p, false);
            ASSERT_NE(list, nullptr) << p;
            EXPECT_EQ(list->CheckList(), 0) << Tree().GetTitle(p);
            m_doc->ReleaseContents(list);
        }
    }

    // Title and body of each entry, depth first in number order (as the subject
    // tree shows them), the depth as leading dots.
    std::vector<std::string> Entries(int32_t place)
    {
        std::vector<std::string> out;
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        if (list == nullptr)
            return out;
        std::function<void(int32_t, int)> walk = [&](int32_t parent, int depth) {
            std::vector<int32_t> children;
            for (int32_t c = list->GetFirstChild(parent); c >= 0; c = list->GetNextSibling(c))
                children.push_back(c);
            std::sort(children.begin(), children.end(),
                      [&](int32_t a, int32_t b) { return list->GetNumber(a) < list->GetNumber(b); });
            for (const int32_t c : children) {
                out.push_back(std::string(static_cast<size_t>(depth), '.') + Cp932ToUtf8(list->GetTitle(c)) + "|" +
                              Cp932ToUtf8(list->ReadBody(c)));
                walk(c, depth + 1);
            }
        };
        walk(0, 0);
        m_doc->ReleaseContents(list);
        return out;
    }

    // The titles from the trash down to the place's copy.
    std::vector<std::string> TrashPath(int32_t copy)
    {
        std::vector<std::string> path;
        for (int32_t p = copy; p >= 0 && p != m_trash; p = Tree().GetParent(p))
            path.insert(path.begin(), Cp932ToUtf8(Tree().GetTitle(p)));
        return path;
    }

    int32_t CopyOf(int32_t place) { return Tree().FindTrashCopy(*Tree().GetItem(place)); }
    int32_t CopyOfPath(const std::string& path)
    {
        for (int32_t i = 0; i < Tree().GetCount(); ++i)
            if ((Tree().GetFlags(i) & ITEM_IN_TRASH) != 0 && Tree().GetPathName(i) == path)
                return i;
        return -1;
    }

    bool TrashEntry(int32_t place, int32_t entry)
    {
        CItemArray* list = m_doc->LoadContentsByIndex(place, false);
        const bool ok = m_doc->DeleteItems(list, entry, SELECT_ONE, APPLY_TRASH, -1, false, false);
        m_doc->ReleaseContents(list);
        return ok;
    }

    int32_t m_trash = -1, m_forum = -1, m_room = -1, m_message = -1;
};

const std::vector<std::string> kRoomEntries = {"最初の発言|こんにちは。\r\n", ".コメント|#1 へのコメント\r\n",
                                               "二番目|二番目の本文\r\n"};

TEST_F(TrashFixture, AnEntryWithCommentsGoesIntoACopyChainMadeOnceAndComesBack)
{
    ASSERT_TRUE(TrashEntry(m_room, m_message));
    const int32_t copy = CopyOf(m_room);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(TrashPath(copy), (std::vector<std::string>{"ﾌｫｰﾗﾑ", "写真フォーラム", "電子会議", "会議室３"}));
    EXPECT_NE(Tree().GetFlags(copy) & ITEM_IN_TRASH, 0u);
    EXPECT_EQ(Entries(copy), (std::vector<std::string>{kRoomEntries[0], kRoomEntries[1]}));
    EXPECT_EQ(Entries(m_room), (std::vector<std::string>{kRoomEntries[2]}));
    ExpectConsistent();

    const int32_t places = Tree().GetCount();
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_TRUE(m_doc->DeleteItems(list, 1, SELECT_ONE, APPLY_TRASH, -1, false, false));
    m_doc->ReleaseContents(list);
    EXPECT_EQ(Tree().GetCount(), places) << "the second entry finds the copies made for the first";
    EXPECT_EQ(Entries(m_room), std::vector<std::string>{});
    ExpectConsistent();

    CItemArray* trashed = m_doc->LoadContentsByIndex(copy, false);
    bool removed = false;
    ASSERT_TRUE(m_doc->DoDeleteItems(trashed, EntryOperation{SELECT_ONE, true, APPLY_RESTORE, 0, -1}, true, &removed));
    EXPECT_TRUE(removed) << "the emptied copy's list goes, and the use held of it";
    EXPECT_FALSE(m_doc->ContentsFileExists(copy));
    EXPECT_EQ(Entries(m_room), kRoomEntries);
    ExpectConsistent();
}

TEST_F(TrashFixture, RestoringARoomWhoseForumWasDeletedMakesTheForumAgain)
{
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_TRUE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, true, APPLY_TRASH, 0, -1}, true));
    ASSERT_GE(CopyOf(m_room), 0);
    ASSERT_TRUE(m_doc->DeletePlaceTree(m_forum, APPLY_DELETE));
    EXPECT_LT(Tree().FindByPathName("FABC"), 0);
    ExpectConsistent();

    ASSERT_TRUE(m_doc->DeletePlaceTree(Tree().GetFirstChild(m_trash), APPLY_RESTORE)) << "the forum folder's copy";
    const int32_t forum = Tree().FindByPathName("FABC");
    ASSERT_GE(forum, 0);
    EXPECT_EQ(Tree().GetKind(forum), KIND_FORUM);
    EXPECT_EQ(Tree().GetParent(forum), PLACE_FORUMS);
    std::vector<int32_t> kinds;
    for (int32_t c = Tree().GetFirstChild(forum); c >= 0; c = Tree().GetNextSibling(c))
        kinds.push_back(Tree().GetKind(c));
    EXPECT_EQ(kinds, (std::vector<int32_t>{KIND_ANNOUNCEMENTS, KIND_FORUM_BOARD, KIND_CONFERENCE_FOLDER,
                                           KIND_LIBRARY_FOLDER, KIND_MAIL_TO_ID}));
    const int32_t room = Tree().FindByPathName("FABC/MES/3");
    ASSERT_GE(room, 0);
    EXPECT_EQ(Tree().GetParent(room), Tree().FindByPathName("FABC/MES"));
    EXPECT_STREQ(Tree().GetCodePtr(room), "FABC");
    EXPECT_EQ(Entries(room), kRoomEntries);
    EXPECT_EQ(Tree().GetFirstChild(m_trash), -1) << "every copy went with the restore";
    EXPECT_TRUE(m_doc->IsTrashEmpty());
    ExpectConsistent();
}

TEST_F(TrashFixture, APlaceGoesToTheTrashWithItsEntriesAndComesBack)
{
    const uint32_t roomFiles = Tree().GetUniqueID(m_room);
    ASSERT_TRUE(m_doc->DeletePlaceTree(m_room, APPLY_TRASH));
    EXPECT_LT(Tree().FindByUniqueID(roomFiles), 0);
    const int32_t copy = Tree().FindByPathName("FABC/MES/3") < 0 ? CopyOfPath("FABC/MES/3") : -1;
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Entries(copy), kRoomEntries);
    ExpectConsistent();

    ASSERT_TRUE(m_doc->DeletePlaceTree(copy, APPLY_RESTORE));
    const int32_t room = Tree().FindByPathName("FABC/MES/3");
    ASSERT_GE(room, 0);
    EXPECT_EQ(Tree().GetParent(room), Tree().FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER));
    EXPECT_EQ(Entries(room), kRoomEntries);
    EXPECT_LT(CopyOfPath("FABC/MES/3"), 0);
    ExpectConsistent();
}

// Places that go to the trash empty and come back as their kind is made.
TEST_F(TrashFixture, EmptyPlacesComeBackAsTheirKindIsMade)
{
    CItemArray& tree = Tree();
    const int32_t mailFolder = m_doc->NewMailFolder(PLACE_MAIL);
    const int32_t oldNumber = tree.GetRef2(mailFolder);
    const int32_t patio = m_doc->InsertItem(PLACE_PATIOS, "XYZ12345", Sjis("パティオ").c_str(), KIND_PATIO, "PW", 0);
    tree.SetPath(patio, "PATIOID/XYZ12345");
    const int32_t closed = tree.InsertItem(tree.GetParent(m_room), 25, 0, "FABC", Sjis("閉鎖").c_str(),
                                           KIND_CONFERENCE_ROOM, 0);
    tree.SetPath(closed, "FABC/MES/25");

    const uint32_t uids[] = {tree.GetUniqueID(mailFolder), tree.GetUniqueID(patio), tree.GetUniqueID(closed)};
    for (const uint32_t uid : uids)
        ASSERT_TRUE(m_doc->DeletePlaceTree(tree.FindByUniqueID(uid), APPLY_TRASH));
    ExpectConsistent();
    const int32_t closedCopy = CopyOfPath("FABC/MES/25");
    ASSERT_GE(closedCopy, 0);
    EXPECT_EQ(tree.GetNumber(closedCopy), 21) << "a closed room's copy takes the first free number";

    for (const char* path : {"PATIOID/XYZ12345", "FABC/MES/25"})
        ASSERT_TRUE(m_doc->DeletePlaceTree(CopyOfPath(path), APPLY_RESTORE)) << path;
    int32_t mailCopy = -1;
    for (int32_t i = 0; i < tree.GetCount(); ++i)
        if (tree.GetKind(i) == KIND_MAIL_FOLDER && (tree.GetFlags(i) & ITEM_IN_TRASH) != 0)
            mailCopy = i;
    ASSERT_TRUE(m_doc->DeletePlaceTree(mailCopy, APPLY_RESTORE));

    const int32_t restoredPatio = tree.FindByPathName("PATIOID/XYZ12345");
    ASSERT_GE(restoredPatio, 0);
    EXPECT_STREQ(tree.GetCodePtr(restoredPatio), "XYZ12345");
    EXPECT_EQ(tree.GetKind(restoredPatio), KIND_PATIO);
    const int32_t restoredMail = tree.FindByTitleAndKind(Sjis("新しいﾒｰﾙ ﾌｫﾙﾀﾞ").c_str(), KIND_MAIL_FOLDER);
    ASSERT_GE(restoredMail, 0);
    EXPECT_NE(tree.GetRef2(restoredMail), oldNumber) << "a restored mail folder has a new number";
    EXPECT_EQ(tree.GetParent(restoredMail), PLACE_MAIL);
    EXPECT_GE(tree.FindByPathName("FABC/MES/25"), 0);
    ExpectConsistent();
}

TEST_F(TrashFixture, TheRootStaysAndItsEntriesGoIntoTheTrashsOwnList)
{
    CItemArray* root = Load(0);
    AddEntry(*root, 0, 0, 0, "お知らせ", "本文\r\n", KIND_MESSAGE);
    m_doc->ReleaseContents(root);
    ASSERT_TRUE(m_doc->DeletePlace(0, APPLY_TRASH));
    EXPECT_EQ(Tree().GetKind(0), KIND_ROOT);
    EXPECT_EQ(Entries(m_trash), (std::vector<std::string>{"お知らせ|本文\r\n"}));
    EXPECT_FALSE(m_doc->IsTrashEmpty());
    ExpectConsistent();

    m_doc->EmptyTrash();
    EXPECT_TRUE(m_doc->IsTrashEmpty());
    ExpectConsistent();
}

TEST_F(TrashFixture, DeletingInTheTrashDeletesAndAMessageShortcutIsOnlyDeleted)
{
    ASSERT_TRUE(TrashEntry(m_room, m_message));
    const int32_t copy = CopyOf(m_room);
    CItemArray* trashed = m_doc->LoadContentsByIndex(copy, false);
    const int32_t message = trashed->FindByNumber(1);
    m_doc->ReleaseContents(trashed);
    m_scope.Ui().QueueReply(IDYES);
    EXPECT_TRUE(TrashEntry(copy, message)) << "a move to the trash inside the trash deletes";
    EXPECT_TRUE(m_scope.Ui().WasAsked(1063)) << "asked as a delete, with its comments";
    EXPECT_EQ(Entries(copy), std::vector<std::string>{});
    ExpectConsistent();

    CItemArray* list = Load(m_room);
    const int32_t shortcut = list->InsertItemEx(1, static_cast<int32_t>(Tree().GetUniqueID(m_room)), 0, "",
                                                Sjis("リンク").c_str(), KIND_MESSAGE_SHORTCUT, 0, 0, "", "", 0, 0);
    m_doc->ReleaseContents(list);
    m_scope.Ui().QueueReply(IDNO);
    EXPECT_FALSE(TrashEntry(m_room, shortcut)) << "declined";
    EXPECT_EQ(Entries(m_room).size(), 2u);
    m_scope.Ui().QueueReply(IDYES);
    EXPECT_TRUE(TrashEntry(m_room, shortcut));
    EXPECT_EQ(Entries(m_room), std::vector<std::string>{"二番目|二番目の本文\r\n"});
    ExpectConsistent();
}

}  // namespace
