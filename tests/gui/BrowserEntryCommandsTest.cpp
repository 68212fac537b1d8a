// The browser's commands on the shown entry, on a member's document laid out
// as a new member's (electronic mail, received and sent mail, templates) with
// a forum room, received mail and a mail folder.

#include "BrowserFixture.h"

#include "framework/CmdTarget.h"

namespace {

class EntryCommandsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        StartDocument();
        m_doc->SetUpNewMember();
        CItemArray& tree = *m_doc->GetPlaceTree();
        m_forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        const int32_t folder = tree.FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
        m_room = tree.InsertItem(folder, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_mailFolder = m_doc->NewMailFolder(PLACE_MAIL);
        ASSERT_GE(m_mailFolder, 0);
        FillRoom();
        CItemArray* inbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
        ASSERT_NE(inbox, nullptr);
        m_received = AddEntry(*inbox, 0, 0, "お便り", "Subject: test\r\n\r\nこんにちは\r\n", KIND_RECEIVED_MAIL);
        inbox->GetItem(m_received)->m_strText = "friend@example.com";
        inbox->m_bModified = 1;
        m_doc->ReleaseContents(inbox);
        m_area.resize(900, 640);
        m_area.show();
    }

    void Run(CSplitterFrame& frame, uint32_t id) { ASSERT_TRUE(frame.OnCmdMsg(id, nullptr)) << id; }
    CCmdUI Update(CSplitterFrame& frame, uint32_t id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(frame.OnCmdMsg(id, &ui)) << id;
        return ui;
    }
    void Show(CSplitterFrame& frame, int32_t place, int32_t entry)
    {
        ASSERT_TRUE(frame.GetPlaceView()->SelectItem(place));
        ASSERT_TRUE(frame.GetSubView()->SelectMessage(entry));
        ASSERT_EQ(frame.GetCurrentIndex(), entry);
    }

    int32_t m_mailFolder = -1, m_received = -1;
};

}  // namespace

TEST_F(EntryCommandsTest, MarksOfTheShownPlace)
{
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, m_room, m_first);
    CItemArray& list = *frame.GetCurrentPlace();
    EXPECT_FALSE(Update(frame, 36887).m_bEnabled);  // nothing marked: nothing to clear

    Run(frame, 32912);
    EXPECT_NE(list.GetFlags(m_first) & ITEM_MARKED, 0u);
    EXPECT_EQ(Update(frame, 32912).m_nCheck, 1);
    EXPECT_TRUE(Update(frame, 36887).m_bEnabled);

    Run(frame, 33018);  // invert: the marked one loses it, the others get it
    EXPECT_EQ(list.GetFlags(m_first) & ITEM_MARKED, 0u);
    EXPECT_NE(list.GetFlags(m_comment) & ITEM_MARKED, 0u);
    EXPECT_NE(list.GetFlags(m_second) & ITEM_MARKED, 0u);
    EXPECT_EQ(list.GetFlags(0) & ITEM_MARKED, 0u);  // never the header

    Run(frame, 36887);
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetFlags(i) & ITEM_MARKED, 0u) << i;
    EXPECT_FALSE(Update(frame, 36887).m_bEnabled);

    // The place itself shown (the header): no mark to set.
    ASSERT_TRUE(frame.GetSubView()->SelectMessage(0));
    EXPECT_FALSE(Update(frame, 32912).m_bEnabled);
}

TEST_F(EntryCommandsTest, MakeUnreadShowsTheEntryUnreadAgain)
{
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, m_room, m_comment);
    CItemArray& list = *frame.GetCurrentPlace();
    ASSERT_TRUE(list.IsRead(m_comment));  // showing it read it
    ASSERT_TRUE(Update(frame, 36886).m_bEnabled);
    Run(frame, 36886);
    EXPECT_FALSE(list.IsRead(m_comment));
    EXPECT_TRUE(list.HasUnread(0));

    ASSERT_TRUE(frame.GetSubView()->SelectMessage(0));
    EXPECT_FALSE(Update(frame, 36886).m_bEnabled);
}

TEST_F(EntryCommandsTest, CommentAndPostTests)
{
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, m_room, m_first);
    EXPECT_TRUE(Update(frame, 32785).m_bEnabled);
    EXPECT_TRUE(Update(frame, 32872).m_bEnabled);

    Run(frame, 32785);
    CItemArray& list = *frame.GetCurrentPlace();
    const int32_t comment = frame.GetCurrentIndex();
    ASSERT_GE(comment, 1);
    EXPECT_EQ(list.GetKind(comment), KIND_POST);
    EXPECT_EQ(list.GetParent(comment), m_first);
    EXPECT_EQ(frame.GetMode(), 2);  // open for writing
    // A reservation is no message to comment on.
    EXPECT_FALSE(Update(frame, 32785).m_bEnabled);

    // Mail places take no post.
    Show(frame, PLACE_RECEIVED_MAIL, m_received);
    EXPECT_FALSE(Update(frame, 32785).m_bEnabled);
    EXPECT_FALSE(Update(frame, 32872).m_bEnabled);
}

TEST_F(EntryCommandsTest, NewMailReplyAndForwardGoToTheSentMail)
{
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, PLACE_RECEIVED_MAIL, m_received);
    EXPECT_TRUE(Update(frame, 32988).m_bEnabled);
    EXPECT_TRUE(Update(frame, 32883).m_bEnabled);

    struct Case {
        uint32_t id;
        int32_t kind;
    };
    const Case cases[] = {{32786, KIND_MAIL_TO_SEND}, {32915, KIND_BINARY_MAIL}, {32988, KIND_MAIL_TO_SEND},
                          {32883, KIND_FORWARD_MAIL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Show(frame, PLACE_RECEIVED_MAIL, m_received);
        Run(frame, c.id);
        EXPECT_EQ(frame.GetPlaceView()->GetSelectedIndex(), PLACE_SENT_MAIL);
        ASSERT_NE(frame.GetCurrentPlace(), nullptr);
        EXPECT_EQ(frame.GetCurrentPlace()->GetKind(frame.GetCurrentIndex()), c.kind);
    }
    // The reply left its shortcut below the answered mail.
    CItemArray* inbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
    ASSERT_NE(inbox, nullptr);
    const int32_t child = inbox->GetFirstChild(m_received);
    ASSERT_GE(child, 0);
    EXPECT_EQ(inbox->GetKind(child), KIND_MESSAGE_SHORTCUT);
    m_doc->ReleaseContents(inbox);

    Run(frame, 32844);
    EXPECT_EQ(frame.GetPlaceView()->GetSelectedIndex(), PLACE_TEMPLATES);
    EXPECT_EQ(frame.GetCurrentPlace()->GetKind(frame.GetCurrentIndex()), KIND_TEMPLATE);
}

TEST_F(EntryCommandsTest, BackToTheReceivedMail)
{
    const int32_t moved = m_doc->MoveItems(PLACE_RECEIVED_MAIL, m_received, m_mailFolder);
    ASSERT_GE(moved, 1);
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, m_mailFolder, moved);
    ASSERT_TRUE(Update(frame, 32954).m_bEnabled);
    Run(frame, 32954);
    EXPECT_EQ(frame.GetCurrentPlace()->GetCount(), 1);  // the header alone stays
    CItemArray* inbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
    ASSERT_NE(inbox, nullptr);
    ASSERT_EQ(inbox->GetCount(), 2);
    EXPECT_EQ(inbox->GetKind(1), KIND_RECEIVED_MAIL);
    m_doc->ReleaseContents(inbox);

    // A message of a room is no mail.
    Show(frame, m_room, m_first);
    EXPECT_FALSE(Update(frame, 32954).m_bEnabled);
}
