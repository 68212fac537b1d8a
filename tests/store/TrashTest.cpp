// Deleting to the trash and restoring: entries and places go into copies of
// their places below the trash and come back to the places they came from
// (made again when they are gone), with their bodies, their comments and a
// store that passes its checks after every step.

#include "TrashFixture.h"

namespace {

// The room as SetUp fills it, in the form Entries() returns: leading dots for the depth, then
// title, a bar and body, all in UTF-8. Items 0 and 1 are the message and its comment, which move
// together; item 2 is the second message.
const std::vector<std::string> kRoomEntries = {"最初の発言|こんにちは。\r\n", ".コメント|#1 へのコメント\r\n",
                                               "二番目|二番目の本文\r\n"};

// Empties the room in two moves, then restores from the copy in one, so that making the copy
// chain, reusing it and clearing it are all seen on the same places.
TEST_F(TrashFixture, AnEntryWithCommentsGoesIntoACopyChainMadeOnceAndComesBack)
{
    // Only the message is named, yet its comment goes with it: the copy ends up with items 0 and 1
    // and the room keeps item 2.
    ASSERT_TRUE(TrashEntry(m_room, m_message));
    const int32_t copy = CopyOf(m_room);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(TrashPath(copy), (std::vector<std::string>{"ﾌｫｰﾗﾑ", "写真フォーラム", "電子会議", "会議室３"}));
    EXPECT_NE(Tree().GetFlags(copy) & ITEM_IN_TRASH, 0u);
    EXPECT_EQ(Entries(copy), (std::vector<std::string>{kRoomEntries[0], kRoomEntries[1]}));
    EXPECT_EQ(Entries(m_room), (std::vector<std::string>{kRoomEntries[2]}));
    ExpectConsistent();

    // The count is taken after the first move, when the chain of copies already stands. An equal
    // count after the second move proves that no second chain was built beside it.
    const int32_t places = Tree().GetCount();
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    // With the message and its comment gone, the second message has moved up to index 1, so the
    // index it had in SetUp can't be used here.
    ASSERT_TRUE(m_doc->DeleteItems(list, 1, SELECT_ONE, APPLY_TRASH, -1, false, false));
    m_doc->ReleaseContents(list);
    EXPECT_EQ(Tree().GetCount(), places) << "the second entry finds the copies made for the first";
    EXPECT_EQ(Entries(m_room), std::vector<std::string>{});
    ExpectConsistent();

    // No ReleaseContents follows the restore: once the copy's list is emptied and dropped, the
    // pointer is no longer ours to release. The removed flag is how a caller learns this.
    CItemArray* trashed = m_doc->LoadContentsByIndex(copy, false);
    bool removed = false;
    ASSERT_TRUE(m_doc->DoDeleteItems(trashed, EntryOperation{SELECT_ONE, true, APPLY_RESTORE, 0, -1}, true, true, &removed));
    EXPECT_TRUE(removed) << "the emptied copy's list goes, and the use held of it";
    EXPECT_FALSE(m_doc->ContentsFileExists(copy));
    EXPECT_EQ(Entries(m_room), kRoomEntries);
    ExpectConsistent();
}

// The room's entries go to the trash first and the forum is then deleted outright, so the copies
// in the trash are all that is left to rebuild the forum from.
TEST_F(TrashFixture, RestoringARoomWhoseForumWasDeletedMakesTheForumAgain)
{
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_TRUE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, true, APPLY_TRASH, 0, -1}, true, true));
    ASSERT_GE(CopyOf(m_room), 0);
    ASSERT_TRUE(m_doc->DeletePlaceTree(m_forum, APPLY_DELETE));
    EXPECT_LT(Tree().FindByPathName("FABC"), 0);
    ExpectConsistent();

    ASSERT_TRUE(m_doc->DeletePlaceTree(Tree().GetFirstChild(m_trash), APPLY_RESTORE)) << "the forum folder's copy";
    // Places are looked up again by path, since m_forum and m_room are indexes of places that were
    // deleted.
    const int32_t forum = Tree().FindByPathName("FABC");
    ASSERT_GE(forum, 0);
    EXPECT_EQ(Tree().GetKind(forum), KIND_FORUM);
    EXPECT_EQ(Tree().GetParent(forum), PLACE_FORUMS);
    // Only the conference folder had a copy in the trash, yet all five standard children are
    // expected, in this order: the forum is made as a new one would be, not just as the path down
    // to the room.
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

// Unlike the tests that move entries, the room itself leaves the tree here, so its copy can't be
// found through the live item with CopyOf() and is found by its path.
TEST_F(TrashFixture, APlaceGoesToTheTrashWithItsEntriesAndComesBack)
{
    const uint32_t roomFiles = Tree().GetUniqueID(m_room);
    ASSERT_TRUE(m_doc->DeletePlaceTree(m_room, APPLY_TRASH));
    EXPECT_LT(Tree().FindByUniqueID(roomFiles), 0);
    // The copy keeps the room's path, but FindByPathName passes over places in the trash. A live
    // room still found under the path therefore gives -1 and fails the next check.
    const int32_t copy = Tree().FindByPathName("FABC/MES/3") < 0 ? CopyOfPath("FABC/MES/3") : -1;
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Entries(copy), kRoomEntries);
    ExpectConsistent();

    ASSERT_TRUE(m_doc->DeletePlaceTree(copy, APPLY_RESTORE));
    const int32_t room = Tree().FindByPathName("FABC/MES/3");
    ASSERT_GE(room, 0);
    // The forum was never deleted, so the room must return to the folder that is already there and
    // not to a second one.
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

    // Unique IDs are noted before the first deletion and turned into an index just before each
    // use, because a tree index is not relied on across a deletion.
    const uint32_t uids[] = {tree.GetUniqueID(mailFolder), tree.GetUniqueID(patio), tree.GetUniqueID(closed)};
    for (const uint32_t uid : uids)
        ASSERT_TRUE(m_doc->DeletePlaceTree(tree.FindByUniqueID(uid), APPLY_TRASH));
    ExpectConsistent();
    const int32_t closedCopy = CopyOfPath("FABC/MES/25");
    ASSERT_GE(closedCopy, 0);
    // The number changes from 25 to 21 but the path still ends in 25, which is why the copy is
    // found, and later restored, by path.
    EXPECT_EQ(tree.GetNumber(closedCopy), 21) << "a closed room's copy takes the first free number";

    for (const char* path : {"PATIOID/XYZ12345", "FABC/MES/25"})
        ASSERT_TRUE(m_doc->DeletePlaceTree(CopyOfPath(path), APPLY_RESTORE)) << path;
    // The mail folder was given no path in this test, so its copy is picked out by kind and trash
    // flag. The scan runs after the two restores above, so the index is current when it is used.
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

// The root can't be removed, so deleting it moves just its entries. They land directly in the list
// of the trash, with no copy of the root made below it.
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

// Both cases ask for APPLY_TRASH through TrashEntry() and both end as a real deletion. That brings
// up a question even though m_bConfirmTrash is off, so a reply must be queued before each call.
TEST_F(TrashFixture, DeletingInTheTrashDeletesAndAMessageShortcutIsOnlyDeleted)
{
    ASSERT_TRUE(TrashEntry(m_room, m_message));
    const int32_t copy = CopyOf(m_room);
    CItemArray* trashed = m_doc->LoadContentsByIndex(copy, false);
    // The message is found by its number because its index in the copy's list need not be the one
    // it had in the room.
    const int32_t message = trashed->FindByNumber(1);
    m_doc->ReleaseContents(trashed);
    m_scope.Ui().QueueReply(IDYES);
    EXPECT_TRUE(TrashEntry(copy, message)) << "a move to the trash inside the trash deletes";
    EXPECT_TRUE(m_scope.Ui().WasAsked(1063)) << "asked as a delete, with its comments";
    EXPECT_EQ(Entries(copy), std::vector<std::string>{});
    ExpectConsistent();

    CItemArray* list = Load(m_room);
    // The parent, index 1, is the second message, the one entry left in the room. The number field
    // of the shortcut holds the unique ID of a place, here the room itself.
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
