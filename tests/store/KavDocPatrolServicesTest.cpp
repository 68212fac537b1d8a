// The store's services for the patrol: the handle a place is visited with, and
// the removal of a carried-out reservation with the entries linked to it.

#include "KavDocTestUtil.h"

#include "store/ItemKinds.h"
#include "store/TextUtil.h"

#include <cstring>

namespace {

constexpr const char* kID = "ABC12345";

// Fixture that opens a new member document for each test and closes it again. The doc pointer is
// the one handle on it; trees and lists taken from it in a test are borrowed.
class PatrolServices : public DocFolderFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the document path and the opening rely on what it
        // prepares.
        DocFolderFixture::SetUp();
        doc = CKavDoc::OpenMemberDocument(DocPath(kID));
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override
    {
        // Closed before the base fixture cleans up, the reverse of the order in SetUp.
        doc.reset();
        DocFolderFixture::TearDown();
    }

    void Name(int32_t place, const char* handle)
    {
        SafeStrCopyN(doc->GetPlaceTree()->GetItem(place)->m_szName, handle, 40);
    }

    std::unique_ptr<CKavDoc> doc;
};

// A room, folder or announcement place takes the handle of the forum or patio above it. Where that
// forum has none, and for a place outside any forum such as received mail, the root's handle is
// used.
TEST_F(PatrolServices, EachPlaceIsVisitedWithTheHandleOfItsForumOrPatio)
{
    CItemArray& tree = *doc->GetPlaceTree();
    Name(0, "root handle");
    const int32_t forum = tree.AddForum(0, "FTEST", "forum");
    Name(forum, "forum handle");
    // The folder is looked up, not inserted: AddForum is expected to create a forum's standard
    // children itself.
    const int32_t conf = tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER);
    const int32_t room = tree.InsertItem(conf, 1, 0, "FTEST", "room", KIND_CONFERENCE_ROOM, 0);
    const int32_t ann = tree.FindChildByKind(forum, KIND_ANNOUNCEMENTS);
    // This forum gets no handle, so its room must fall back to "root handle".
    const int32_t bare = tree.AddForum(0, "FBARE", "forum without handle");
    const int32_t bareRoom =
        tree.InsertItem(tree.FindChildByKind(bare, KIND_CONFERENCE_FOLDER), 1, 0, "FBARE", "room", KIND_CONFERENCE_ROOM, 0);
    const int32_t patio = tree.InsertItem(0, 0, 0, "PAT01", "patio", KIND_PATIO, 0);
    Name(patio, "patio handle");
    const int32_t patioRoom = tree.InsertItem(patio, 1, 0, "PAT01", "room", KIND_PATIO_ROOM, 0);
    struct Case {
        int32_t place;
        const char* handle;
    };
    for (const Case& c : {Case{room, "forum handle"}, Case{conf, "forum handle"}, Case{ann, "forum handle"},
                          Case{forum, "forum handle"}, Case{bareRoom, "root handle"}, Case{patioRoom, "patio handle"},
                          Case{patio, "patio handle"}, Case{PLACE_RECEIVED_MAIL, "root handle"}}) {
        // A new cursor for each case, so a handle or item left from the previous one cannot pass
        // the check.
        ItemCursor cursor;
        cursor.m_nIndex = c.place;
        doc->ResolvePatrolCursor(cursor);
        EXPECT_EQ(cursor.m_pItem, tree.GetItem(c.place));
        EXPECT_STREQ(cursor.m_szHandle, c.handle) << tree.GetTitle(c.place);
    }
    // GetCount is one past the last valid index. Such a cursor must get a null item and keep its
    // handle text, which the marker string shows.
    ItemCursor past;
    past.m_nIndex = tree.GetCount();
    std::strcpy(past.m_szHandle, "as it was");
    doc->ResolvePatrolCursor(past);
    EXPECT_EQ(past.m_pItem, nullptr);
    EXPECT_STREQ(past.m_szHandle, "as it was");
}

TEST_F(PatrolServices, RemovingAReplyMailTakesItsShortcutAlongAndKeepsComments)
{
    CItemArray& tree = *doc->GetPlaceTree();
    const int32_t outbox = tree.FindByKind(KIND_SENT_MAIL_FOLDER);
    const int32_t answered = PLACE_RECEIVED_MAIL;
    // The answered place holds the shortcut made for the reply.
    CItemArray* target = doc->LoadContentsAt(answered);
    ASSERT_NE(target, nullptr);
    const int32_t shortcut = target->InsertItem(0, 0, 0, "", "shortcut", KIND_MESSAGE_SHORTCUT, 0);
    // The unique id outlives the release of the list, while the index holds only for this loaded
    // copy.
    const uint32_t shortcutUid = target->GetUniqueID(shortcut);
    // Counted with the shortcut already in, hence one fewer is expected at the end.
    const int32_t countBefore = target->GetCount();
    doc->ReleaseContents(target);

    CItemArray* list = doc->LoadContentsAt(outbox);
    ASSERT_NE(list, nullptr);
    const int32_t reply = list->InsertItem(0, 1, 0, "", "reply", KIND_MAIL_TO_SEND, 0);
    // The reply finds its shortcut by two ids: the first reference names the entry, the second the
    // place whose contents hold it.
    list->SetRef(reply, static_cast<int32_t>(shortcutUid));
    list->SetRef2(reply, static_cast<int32_t>(tree.GetUniqueID(answered)));
    const int32_t comment = list->InsertItem(reply, 2, 0, "", "comment", KIND_MAIL_TO_SEND, 0);
    // Removing the reply shifts indexes, so the comment is found again by id.
    const uint32_t commentUid = list->GetUniqueID(comment);
    ItemCursor cursor;
    cursor.m_pList = list;
    cursor.m_nIndex = reply;
    doc->RemoveReservation(cursor);
    const int32_t kept = list->FindByUniqueID(commentUid);
    // A missing id gives -1 and index 0 is the root, so a surviving comment must lie above 0.
    ASSERT_GT(kept, 0);
    EXPECT_EQ(list->GetParent(kept), 0) << "the comment stays, at the top level";
    doc->ReleaseContents(list);

    // Loaded afresh, since the removal had to reach a list this test had already released.
    target = doc->LoadContentsAt(answered);
    EXPECT_EQ(target->GetCount(), countBefore - 1);
    EXPECT_EQ(target->FindByUniqueID(shortcutUid), -1);
    doc->ReleaseContents(target);
}

}  // namespace
