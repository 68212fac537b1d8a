// New messages, comments, files and templates written offline: the list that
// receives them, their kind, title, flags, template and reservation.

#include "KavDocTestUtil.h"

#include "store/ItemKinds.h"
#include "store/TextUtil.h"

#include <cstring>

namespace {

constexpr const char* kID = "ABC12345";
constexpr int32_t kSubjectTemplate = 50;   // a template with a subject of its own
constexpr int32_t kNumberedTemplate = 51;  // no subject, numbered reply titles

// Gives each test a member document holding two templates, one with a subject and one with the
// flag for numbered reply titles. The tests reach all lists through doc: a list is loaded, used
// and handed back with ReleaseContents, and pointers to its entries are not used after that.
class NewItems : public DocFolderFixture {
protected:
    void SetUp() override
    {
        DocFolderFixture::SetUp();
        doc = CKavDoc::OpenMemberDocument(DocPath(kID));
        ASSERT_NE(doc, nullptr);
        // Slot n gets the number 100 + n, so an expected template of 104 says that slot 4 was
        // used. As no templates with these numbers exist, a default never brings in a subject or a
        // title style of its own.
        for (size_t slot = 0; slot < doc->m_nDefaultTemplate.size(); ++slot)
            doc->m_nDefaultTemplate[slot] = 100 + static_cast<int32_t>(slot);  // no such template
        CItemArray* templates = doc->LoadTemplateList();
        ASSERT_NE(templates, nullptr);
        const int32_t s = templates->InsertItem(0, kSubjectTemplate, 0, "", "t1", KIND_TEMPLATE, 0);
        // The subject for new items is kept in m_strText. The template's own title, "t1", must not
        // turn up in an item.
        templates->GetItem(s)->m_strText = Sjis("定例会のお知らせ");
        const int32_t n = templates->InsertItem(0, kNumberedTemplate, 0, "", "t2", KIND_TEMPLATE, 0);
        // This flag asks for counted replies, so an answer to "RE:Hello" becomes "RE^2:Hello" and
        // not "RE:Hello" again.
        templates->GetItem(n)->m_dwFlags = 0x1000;
        doc->ReleaseContents(templates);
    }
    void TearDown() override
    {
        // The document goes before the base class tears down, in the reverse order of SetUp, so
        // that it does not outlive what the base class prepared.
        doc.reset();
        DocFolderFixture::TearDown();
    }
    std::unique_ptr<CKavDoc> doc;
};

TEST_F(NewItems, MessagesCommentsAndFilesAsEachPlaceMakesThem)
{
    enum Answer { NONE, PLAIN, REPLIED };  // the answered entry: none, "Hello", "RE:Hello"
    struct Case {
        const char* what;
        int32_t placeKind;
        Answer answer;
        // A value here wins over the slot's default: with 77 and 88, a new item gets 77 and a
        // reply 88. A template with a subject also replaces the usual title, for new items and
        // comments alike.
        int32_t extra, extra2;  // the place's own templates for new items and replies
        // With -1 the slot names no template, and the item is expected to carry 0.
        int32_t slotDefault;    // 0: leave the slot's default as it is
        // Decides the reservation: the rows expect 6 when it is set and 1 when it is not.
        bool checkOnWrite;
        int32_t kind;
        const char* title;
        // 0x2 is set in each row and 0x20 in the library rows. 0x10 accompanies the plain
        // "RE:Hello" title outside the library; a comment titled by its template's subject or by a
        // counted "RE^2:" goes without it.
        uint32_t flags;
        int32_t templ;
        int32_t reserve;
    };
    const Case cases[] = {
        {"room, new", KIND_CONFERENCE_ROOM, NONE, 0, 0, 0, true, KIND_POST, "新しいﾒｯｾｰｼﾞ", 0x2, 103, 6},
        {"room, comment", KIND_CONFERENCE_ROOM, PLAIN, 0, 0, 0, true, KIND_POST, "RE:Hello", 0x12, 104, 6},
        {"patio room, new", KIND_PATIO_ROOM, NONE, 0, 0, 0, true, KIND_POST, "新しいﾒｯｾｰｼﾞ", 0x2, 105, 6},
        {"patio room, comment", KIND_PATIO_ROOM, PLAIN, 0, 0, 0, false, KIND_POST, "RE:Hello", 0x12, 106, 1},
        {"home party, new", KIND_HOME_PARTY, NONE, 0, 0, 0, true, KIND_POST, "新しいﾒｯｾｰｼﾞ", 0x2, 107, 6},
        {"home party, comment", KIND_HOME_PARTY, PLAIN, 0, 0, 0, true, KIND_POST, "RE:Hello", 0x12, 108, 6},
        {"library, file", KIND_LIBRARY, NONE, 0, 0, 0, true, KIND_UPLOAD_FILE, "新しいﾌｧｲﾙ", 0x22, 109, 6},
        {"library, comment", KIND_LIBRARY, PLAIN, 0, 0, 0, true, KIND_UPLOAD_FILE, "RE:Hello", 0x22, 109, 6},
        {"board outside a forum", KIND_BOARD, NONE, 0, 0, 0, true, KIND_POST_OFFLINE, "新しいﾒｯｾｰｼﾞ", 0x2, 111, 6},
        {"forum board", KIND_FORUM_BOARD, NONE, 0, 0, 0, true, KIND_POST_OFFLINE, "新しいﾒｯｾｰｼﾞ", 0x2, 112, 6},
        {"patio itself", KIND_PATIO, NONE, 0, 0, 0, true, KIND_POST, "新しいｵｰﾌﾟﾆﾝｸﾞﾒｯｾｰｼﾞ", 0x2, 113, 6},
        {"place's own new-item template", KIND_CONFERENCE_ROOM, NONE, 77, 88, 0, true, KIND_POST, "新しいﾒｯｾｰｼﾞ",
         0x2, 77, 6},
        {"place's own reply template", KIND_CONFERENCE_ROOM, PLAIN, 77, 88, 0, true, KIND_POST, "RE:Hello", 0x12, 88,
         6},
        {"slot default none", KIND_CONFERENCE_ROOM, NONE, 0, 0, -1, true, KIND_POST, "新しいﾒｯｾｰｼﾞ", 0x2, 0, 6},
        {"template subject, new", KIND_CONFERENCE_ROOM, NONE, kSubjectTemplate, 0, 0, true, KIND_POST,
         "定例会のお知らせ", 0x2, kSubjectTemplate, 6},
        {"template subject, comment", KIND_CONFERENCE_ROOM, PLAIN, 0, kSubjectTemplate, 0, true, KIND_POST,
         "定例会のお知らせ", 0x2, kSubjectTemplate, 6},
        {"numbered reply title", KIND_CONFERENCE_ROOM, REPLIED, 0, kNumberedTemplate, 0, true, KIND_POST,
         "RE^2:Hello", 0x2, kNumberedTemplate, 6},
        {"unnumbered reply title", KIND_CONFERENCE_ROOM, REPLIED, 0, 0, 0, true, KIND_POST, "RE:Hello", 0x12, 104,
         6},
    };
    CItemArray& tree = *doc->GetPlaceTree();
    int32_t code = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh code for each row, PL1, PL2 and so on, so that each place has a list of its own
        // and no row sees the entries of another.
        const std::string placeCode = "PL" + std::to_string(++code);
        const int32_t place = tree.InsertItem(0, 1, 0, placeCode.c_str(), "place", c.placeKind, 0);
        ASSERT_GE(place, 0);
        tree.GetItem(place)->m_nExtra = c.extra;
        tree.GetItem(place)->m_nExtra2 = c.extra2;
        // The slots of a conference room, 3 for a new message and 4 for a comment. The one row
        // that changes a default is for such a room, so other slots need no handling.
        const size_t slot = static_cast<size_t>(c.answer == NONE ? 3 : 4);
        // Kept so that it can be put back at the end of the row, because the rows share one
        // document.
        const int32_t oldDefault = doc->m_nDefaultTemplate[slot];
        if (c.slotDefault != 0)
            doc->m_nDefaultTemplate[slot] = c.slotDefault;
        doc->m_bCheckReservationOnWrite = c.checkOnWrite;

        CItemArray* list = doc->LoadContents2(tree.GetItem(place));
        ASSERT_NE(list, nullptr);
        const int32_t answered =
            c.answer == NONE ? 0
                             : list->InsertItem(0, 7, 0, "", c.answer == PLAIN ? "Hello" : "RE:Hello", KIND_MESSAGE, 0);
        // A value that no row expects, so the comparison below proves that NewMessage wrote the
        // number of the template it used.
        int32_t used = -5;
        const int32_t index = doc->NewMessage(list, answered, place, used);
        ASSERT_GT(index, 0);
        const CItem& item = *list->GetItem(index);
        EXPECT_EQ(item.m_nKind, c.kind);
        EXPECT_EQ(std::string(item.m_szTitle), Sjis(c.title));
        EXPECT_EQ(item.m_dwFlags, c.flags);
        EXPECT_EQ(item.m_nTemplate, c.templ);
        EXPECT_EQ(used, c.templ);
        EXPECT_EQ(item.m_nReserve, c.reserve);
        // An item is tied to its answer's target twice: the parent is the index in the list, and
        // m_nRef2 is the message number, 7 here. Without a target both are 0.
        EXPECT_EQ(item.m_nParent, answered);
        EXPECT_EQ(item.m_nRef2, c.answer == NONE ? 0 : 7);
        EXPECT_GT(item.m_nNumber, 0);
        doc->ReleaseContents(list);
        doc->m_nDefaultTemplate[slot] = oldDefault;
    }
}

TEST_F(NewItems, EachNewItemHasAComposedTextNumberOfItsOwn)
{
    CItemArray& tree = *doc->GetPlaceTree();
    const int32_t place = tree.InsertItem(0, 1, 0, "ROOM1", "room", KIND_CONFERENCE_ROOM, 0);
    CItemArray* list = doc->LoadContents2(tree.GetItem(place));
    ASSERT_NE(list, nullptr);
    int32_t used = 0;
    const int32_t a = doc->NewMessage(list, 0, place, used);
    // The first reservation is itself the message answered. The two must not share a number, or
    // they would refer to the same composed text.
    const int32_t b = doc->NewMessage(list, a, place, used);  // a comment on the reservation itself
    ASSERT_GT(b, 0);
    EXPECT_NE(list->GetItem(a)->m_nNumber, list->GetItem(b)->m_nNumber);
    EXPECT_EQ(list->GetItem(b)->m_nParent, a);
    // Without a list there is nowhere to put the item, and -1 tells the caller so. It cannot be
    // mistaken for an index.
    EXPECT_EQ(doc->NewMessage(nullptr, 0, place, used), -1);
    doc->ReleaseContents(list);
}

TEST_F(NewItems, ANewTemplateIsReadAndNumberedAfterTheLast)
{
    const int32_t index = doc->NewTemplate();
    ASSERT_GT(index, 0);
    CItemArray* templates = doc->LoadTemplateList();
    ASSERT_NE(templates, nullptr);
    // A reference into the loaded list, read again after the second NewTemplate below. The list is
    // not released until the last check.
    const CItem& t = *templates->GetItem(index);
    EXPECT_EQ(t.m_nKind, KIND_TEMPLATE);
    EXPECT_EQ(std::string(t.m_szTitle), Sjis("新しいﾃﾝﾌﾟﾚｰﾄ"));
    EXPECT_TRUE(templates->IsRead(index));
    EXPECT_EQ(t.m_nParent, 0);
    EXPECT_GT(t.m_nNumber, 0);
    const int32_t second = doc->NewTemplate();
    // The list was loaded before the second template was made and yet shows it, so NewTemplate
    // works on the same loaded list and not on a copy.
    EXPECT_EQ(templates->GetItem(second)->m_nNumber, t.m_nNumber + 1);
    doc->ReleaseContents(templates);
}

TEST_F(NewItems, NewMailGoesToTheOutboxOrTheChosenSentFolder)
{
    CItemArray& tree = *doc->GetPlaceTree();
    // Index of the outbox in the place tree. The second sent folder is inserted below it.
    constexpr int32_t outbox = 3;
    const int32_t folder = tree.InsertItem(outbox, 1, 0, "SENT2", "sent folder", KIND_SENT_MAIL_FOLDER, 0);
    // The two places get different names because a new plain mail takes over the name of the place
    // it is filed in. The name thus confirms the target.
    SafeStrCopyN(tree.GetItem(outbox)->m_szName, "OUTBOX NAME", 40);
    SafeStrCopyN(tree.GetItem(folder)->m_szName, "FOLDER NAME", 40);
    tree.GetItem(folder)->m_nExtra = 0;
    struct Case {
        const char* what;
        bool binary;
        // These decide the target as well: with recipients given, the mail goes to the outbox even
        // when the current place is a sent folder.
        const char* recipients;
        const char* title;
        int32_t current;
        // Counts when the current place is a mail place. In the forum row it is ignored and the
        // slot default of 100 is used.
        int32_t currentTemplate;  // the current place's template for new items
        bool checkOnWrite;
        int32_t target;
        int32_t kind;
        uint32_t flags;
        const char* name;
        const char* expectTitle;
        int32_t templ;
        int32_t reserve;
    };
    // The binary row differs most: although it starts in a sent folder that has a template, it is
    // filed in the outbox with no name, template 0 and the standard title.
    const Case cases[] = {
        {"plain from the received mail", false, "", "", PLACE_RECEIVED_MAIL, 0, true, outbox, KIND_MAIL_TO_SEND, 0x2,
         "OUTBOX NAME", "新しいﾒｰﾙ", 100, 5},
        {"plain in a sent folder", false, "", "", folder, 0, true, folder, KIND_MAIL_TO_SEND, 0x2, "FOLDER NAME",
         "新しいﾒｰﾙ", 100, 5},
        {"with recipients in a sent folder", false, "ABC00001", "Hi", folder, 0, false, outbox, KIND_MAIL_TO_SEND,
         0x2, "OUTBOX NAME", "Hi", 100, 1},
        {"the place's template", false, "", "", PLACE_RECEIVED_MAIL, kSubjectTemplate, true, outbox,
         KIND_MAIL_TO_SEND, 0x2, "OUTBOX NAME", "定例会のお知らせ", kSubjectTemplate, 5},
        {"a forum's template is not a mail place's", false, "", "", PLACE_FORUMS, kSubjectTemplate, true, outbox,
         KIND_MAIL_TO_SEND, 0x2, "OUTBOX NAME", "新しいﾒｰﾙ", 100, 5},
        {"binary", true, "", "", folder, kSubjectTemplate, true, outbox, KIND_BINARY_MAIL, 0x22, "", "新しいﾒｰﾙ", 0,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.GetItem(c.current)->m_nExtra = c.currentTemplate;
        doc->m_bCheckReservationOnWrite = c.checkOnWrite;
        const int32_t index = doc->NewMail(c.binary, c.recipients, Sjis(c.title), c.current);
        ASSERT_GT(index, 0);
        // The tree is shared by the rows and the sent folder serves in several, so the template
        // must not stay behind for the next one.
        tree.GetItem(c.current)->m_nExtra = 0;
        CItemArray* list = doc->LoadContentsAt(c.target);
        ASSERT_NE(list, nullptr);
        // The index is valid for the list the mail was filed in. This check comes first so that a
        // mail filed elsewhere fails here and is not looked up beyond the end.
        ASSERT_LT(index, list->GetCount());
        const CItem& item = *list->GetItem(index);
        EXPECT_EQ(item.m_nParent, 0);
        EXPECT_EQ(item.m_nKind, c.kind);
        EXPECT_EQ(item.m_dwFlags, c.flags);
        EXPECT_EQ(item.m_strText, c.recipients);
        EXPECT_STREQ(item.m_szName, c.name);
        EXPECT_EQ(std::string(item.m_szTitle), Sjis(c.expectTitle));
        EXPECT_EQ(item.m_nTemplate, c.templ);
        EXPECT_EQ(item.m_nReserve, c.reserve);
        EXPECT_GT(item.m_nNumber, 0);
        doc->ReleaseContents(list);
    }
}

TEST_F(NewItems, RepliesAndForwardsAreTiedToTheMailTheyAnswer)
{
    constexpr int32_t outbox = 3;
    CItemArray& tree = *doc->GetPlaceTree();
    CItemArray* inbox = doc->LoadContentsAt(PLACE_RECEIVED_MAIL);
    ASSERT_NE(inbox, nullptr);
    const int32_t mail = inbox->InsertItem(0, 1, 0, "", "Hello", KIND_RECEIVED_MAIL, 0);
    // The sender of a received mail, which becomes the recipient of the reply. The next mail has
    // none, so the answer to it is left without a recipient.
    inbox->GetItem(mail)->m_strText = "SENDER01";
    const int32_t silent = inbox->InsertItem(0, 2, 0, "", "Nobody", KIND_RECEIVED_MAIL, 0);
    const int32_t multipart = inbox->InsertItem(0, 3, 0, "", "Pictures", KIND_RECEIVED_MAIL, 0);
    // The mark of a stored multipart mail. Forwarding keeps it and adds the usual flags: 0x800000
    // and 0x12 make 0x800012.
    inbox->GetItem(multipart)->m_dwFlags = 0x800000;
    // Taken before any answer exists. Each successful answer adds a shortcut to this list, so the
    // count serves as the base for the final comparison.
    const int32_t inboxCount = inbox->GetCount();
    // Slot 1 serves ordinary replies. With -1 in it the used template comes back as 0, overwriting
    // the 9 set below.
    doc->m_nDefaultTemplate[1] = -1;  // replies: no template

    int32_t used = 9;
    const int32_t reply = doc->NewReplyMail(false, PLACE_RECEIVED_MAIL, mail, false, used, "");
    ASSERT_GT(reply, 0);
    EXPECT_EQ(used, 0);
    int32_t usedSilent = 9;
    // Passing true as the fourth argument selects slot 10 and not slot 1, hence 100 + 10 = 110.
    const int32_t toNobody = doc->NewReplyMail(false, PLACE_RECEIVED_MAIL, silent, true, usedSilent, "");
    EXPECT_EQ(usedSilent, 110);  // the mail-to-poster slot's default
    // Two shortcuts have been added by now, so the last index is inboxCount + 1, and inboxCount +
    // 5 is still past the end. The call must add nothing, which the final count confirms.
    const int32_t removed = doc->NewReplyMail(false, PLACE_RECEIVED_MAIL, inboxCount + 5, false, used, "");
    EXPECT_EQ(removed, -1) << "a reply to a message that is gone";
    const int32_t forward = doc->NewForwardMail(PLACE_RECEIVED_MAIL, mail);
    const int32_t forwardParts = doc->NewForwardMail(PLACE_RECEIVED_MAIL, multipart);

    CItemArray* sent = doc->LoadContentsAt(outbox);
    ASSERT_NE(sent, nullptr);
    const CItem& r = *sent->GetItem(reply);
    EXPECT_EQ(r.m_strText, "SENDER01");
    EXPECT_EQ(std::string(r.m_szTitle), "RE:Hello");
    EXPECT_EQ(r.m_nKind, KIND_MAIL_TO_SEND);
    EXPECT_EQ(r.m_dwFlags, 0x2u);
    EXPECT_EQ(r.m_nTemplate, 0);
    EXPECT_EQ(r.m_nReserve, 5);
    EXPECT_EQ(sent->GetItem(toNobody)->m_strText, "");
    const CItem& f = *sent->GetItem(forward);
    EXPECT_EQ(f.m_nKind, KIND_FORWARD_MAIL);
    EXPECT_EQ(f.m_dwFlags, 0x12u);
    EXPECT_EQ(std::string(f.m_szTitle), "FW:Hello");
    EXPECT_GT(f.m_nNumber, 0);
    const CItem& fp = *sent->GetItem(forwardParts);
    EXPECT_EQ(fp.m_dwFlags, 0x800012u);
    EXPECT_EQ(fp.m_nNumber, 0) << "a stored multipart mail has no composed text";
    EXPECT_EQ(fp.m_nTemplate, 0);

    // Each answer is linked to a shortcut below the mail it answers.
    struct Link {
        int32_t answer;
        int32_t answered;
        const char* title;
    };
    for (const Link& l : {Link{reply, mail, "返信ﾒｰﾙへのｼｮｰﾄｶｯﾄ"}, Link{toNobody, silent, "発言者へのﾒｰﾙのｼｮｰﾄｶｯﾄ"},
                          Link{forward, mail, "転送ﾒｰﾙへのｼｮｰﾄｶｯﾄ"}, Link{forwardParts, multipart, "転送ﾒｰﾙへのｼｮｰﾄｶｯﾄ"}}) {
        SCOPED_TRACE(l.title);
        const CItem& answer = *sent->GetItem(l.answer);
        // The link runs both ways by unique id. The answer holds the id of the mail's place in
        // m_nRef2 and that of the shortcut in m_nRef; the shortcut holds the id of the outbox in
        // m_nNumber and that of the answer in m_nOffset. Unlike indexes, ids do not depend on an
        // entry's position in its list.
        EXPECT_EQ(static_cast<uint32_t>(answer.m_nRef2), tree.GetUniqueID(PLACE_RECEIVED_MAIL));
        const int32_t shortcut = inbox->FindByUniqueID(static_cast<uint32_t>(answer.m_nRef));
        ASSERT_GT(shortcut, 0);
        const CItem& s = *inbox->GetItem(shortcut);
        EXPECT_EQ(s.m_nKind, KIND_MESSAGE_SHORTCUT);
        EXPECT_EQ(s.m_nParent, l.answered);
        EXPECT_EQ(std::string(s.m_szTitle), Sjis(l.title));
        EXPECT_EQ(static_cast<uint32_t>(s.m_nNumber), tree.GetUniqueID(outbox));
        EXPECT_EQ(static_cast<uint32_t>(s.m_nOffset), answer.m_nUID);
    }
    // Four answers were made, so four shortcuts were added; the refused reply left none.
    EXPECT_EQ(inbox->GetCount(), inboxCount + 4);

    // Sending the reply (its removal) takes its shortcut along.
    const uint32_t shortcutUid = static_cast<uint32_t>(sent->GetItem(reply)->m_nRef);
    ItemCursor cursor;
    cursor.m_pList = sent;
    cursor.m_nIndex = reply;
    doc->RemoveReservation(cursor);
    // The inbox is still the list loaded at the start, so the removal must reach the loaded list
    // itself. -1 means that no entry has this id.
    EXPECT_EQ(inbox->FindByUniqueID(shortcutUid), -1);
    doc->ReleaseContents(sent);
    doc->ReleaseContents(inbox);
}

}  // namespace
