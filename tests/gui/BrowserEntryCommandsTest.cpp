// The browser's commands on the shown entry, on a member's document laid out
// as a new member's (electronic mail, received and sent mail, templates) with
// a forum room, received mail and a mail folder.

#include "BrowserFixture.h"

#include <QMenu>

#include "framework/CmdTarget.h"
#include "store/TemplateLookup.h"

namespace {

// Sets up a forum with one room, a received mail and a mail folder. The tests pick an entry with
// Show, then call Update for a command's state or Run to carry it out, using the command numbers
// directly.
class EntryCommandsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        StartDocument();
        m_doc->SetUpNewMember();
        CItemArray& tree = *m_doc->GetPlaceTree();
        // The forum goes in through the document, which also makes the conference folder below it.
        // The room is then inserted straight into the tree under that folder, so the folder has to
        // be looked up first.
        m_forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        const int32_t folder = tree.FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
        m_room = tree.InsertItem(folder, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_mailFolder = m_doc->NewMailFolder(PLACE_MAIL);
        ASSERT_GE(m_mailFolder, 0);
        FillRoom();
        // A list taken with LoadContents2 is given back with ReleaseContents, here and in the
        // tests below.
        CItemArray* inbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
        ASSERT_NE(inbox, nullptr);
        m_received = AddEntry(*inbox, 0, 0, "お便り", "Subject: test\r\n\r\nこんにちは\r\n", KIND_RECEIVED_MAIL);
        inbox->GetItem(m_received)->m_strText = "friend@example.com";
        // The list is marked as modified before it is given back, so the added mail counts as a
        // change.
        inbox->m_bModified = 1;
        m_doc->ReleaseContents(inbox);
        m_area.resize(900, 640);
        m_area.show();
    }

    // Without a CCmdUI the frame carries the command out; with one, as in Update, it only reports
    // the state. A failed ASSERT leaves this helper but not the test that called it.
    void Run(CSplitterFrame& frame, uint32_t id) { ASSERT_TRUE(frame.OnCmdMsg(id, nullptr)) << id; }
    CCmdUI Update(CSplitterFrame& frame, uint32_t id)
    {
        CCmdUI ui(id);
        // EXPECT and not ASSERT, because a function that returns a value can't use the ASSERT
        // form.
        EXPECT_TRUE(frame.OnCmdMsg(id, &ui)) << id;
        return ui;
    }
    void Show(CSplitterFrame& frame, int32_t place, int32_t entry)
    {
        // The place is selected first, because the subject pane lists the entries of the selected
        // place and the entry number is meaningful only there. Showing an entry also marks it as
        // read.
        ASSERT_TRUE(frame.GetPlaceView()->SelectItem(place));
        ASSERT_TRUE(frame.GetSubView()->SelectMessage(entry));
        ASSERT_EQ(frame.GetCurrentIndex(), entry);
    }

    // -1 stands for none. Valid entries in a contents list start at 1, as entry 0 is the header.
    int32_t m_mailFolder = -1, m_received = -1;
};

}  // namespace

TEST_F(EntryCommandsTest, MarksOfTheShownPlace)
{
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, m_room, m_first);
    CItemArray& list = *frame.GetCurrentPlace();
    EXPECT_FALSE(Update(frame, 36887).m_bEnabled);  // nothing marked: nothing to clear

    // 32912 marks the shown entry, and its menu check follows. From then on 36887, which clears
    // the marks, has something to do and is enabled.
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
    // The loop starts at 0 to take in the header as well, which must stay unmarked.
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
    // Asked of the header at 0, which answers for the entries below it, so the list as a whole
    // counts as unread again.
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

    // 32785 writes a comment on the shown entry. The new reservation becomes the current entry at
    // once, which is how its number is found.
    Run(frame, 32785);
    CItemArray& list = *frame.GetCurrentPlace();
    const int32_t comment = frame.GetCurrentIndex();
    ASSERT_GE(comment, 1);
    EXPECT_EQ(list.GetKind(comment), KIND_POST);
    // A comment hangs below the message it answers, while a new post made with 32872 hangs below
    // the header, entry 0.
    EXPECT_EQ(list.GetParent(comment), m_first);
    EXPECT_EQ(frame.GetMode(), 2);  // open for writing
    // A reservation is no message to comment on.
    EXPECT_FALSE(Update(frame, 32785).m_bEnabled);

    // Mail places take no post.
    Show(frame, PLACE_RECEIVED_MAIL, m_received);
    EXPECT_FALSE(Update(frame, 32785).m_bEnabled);
    EXPECT_FALSE(Update(frame, 32872).m_bEnabled);
}

TEST_F(EntryCommandsTest, APostInARoomNeverReadMakesItsListAndTheEntry)
{
    const int32_t folder = m_doc->GetPlaceTree()->FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
    // The room goes into the tree alone, so it has no contents file and selecting it gives no
    // list. Posting must be possible all the same.
    const int32_t unread =
        m_doc->GetPlaceTree()->InsertItem(folder, 2, 0, "FABC", Sjis("会議室２").c_str(), KIND_CONFERENCE_ROOM, 0);
    ASSERT_FALSE(m_doc->ContentsFileExists(unread));
    CSplitterFrame& frame = *OpenBrowser();
    ASSERT_TRUE(frame.GetPlaceView()->SelectItem(unread));
    ASSERT_EQ(frame.GetCurrentPlace(), nullptr);  // nothing was ever read here
    ASSERT_TRUE(Update(frame, 32872).m_bEnabled);

    Run(frame, 32872);
    CItemArray* list = frame.GetCurrentPlace();
    ASSERT_NE(list, nullptr);
    // The new list belongs to the room's item in the tree, which ties it to the right place when
    // the contents are saved.
    EXPECT_EQ(list->GetOwner(), m_doc->GetItem(unread));
    const int32_t post = frame.GetCurrentIndex();
    ASSERT_GE(post, 1);
    EXPECT_EQ(list->GetKind(post), KIND_POST);
    EXPECT_EQ(list->GetParent(post), 0);
    EXPECT_EQ(frame.GetMode(), 2);  // open for writing
    EXPECT_EQ(frame.GetPlaceView()->GetSelectedIndex(), unread);
    // The place is known to hold reserved work, and the list reaches its file.
    EXPECT_NE(m_doc->GetItem(unread)->m_dwFlags & PLACE_HAS_RESERVED, 0u);
    ASSERT_TRUE(m_doc->SaveAllContents());
    EXPECT_TRUE(m_doc->ContentsFileExists(unread));

    // A second post goes into the same list.
    ASSERT_TRUE(frame.GetSubView()->SelectMessage(0));
    Run(frame, 32872);
    // The same pointer shows that the second post found the existing list and did not make
    // another, and its higher number that it was added after the first.
    EXPECT_EQ(frame.GetCurrentPlace(), list);
    EXPECT_GT(frame.GetCurrentIndex(), post);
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
    // The kinds tell the commands apart: 32786 starts a new mail, 32915 a binary mail, 32988 a
    // reply and 32883 a forward.
    const Case cases[] = {{32786, KIND_MAIL_TO_SEND}, {32915, KIND_BINARY_MAIL}, {32988, KIND_MAIL_TO_SEND},
                          {32883, KIND_FORWARD_MAIL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The received mail is shown again in each round, because the command before it moved the
        // selection to the sent mail.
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

    // 32844 makes a new template, so it leads to the templates and not to the sent mail.
    Run(frame, 32844);
    EXPECT_EQ(frame.GetPlaceView()->GetSelectedIndex(), PLACE_TEMPLATES);
    EXPECT_EQ(frame.GetCurrentPlace()->GetKind(frame.GetCurrentIndex()), KIND_TEMPLATE);
}

TEST_F(EntryCommandsTest, BackToTheReceivedMail)
{
    // The move gives the mail a new number in the target folder. The test uses that number from
    // here on, as m_received referred to the received mail.
    const int32_t moved = m_doc->MoveItems(PLACE_RECEIVED_MAIL, m_received, m_mailFolder);
    ASSERT_GE(moved, 1);
    CSplitterFrame& frame = *OpenBrowser();
    Show(frame, m_mailFolder, moved);
    ASSERT_TRUE(Update(frame, 32954).m_bEnabled);
    Run(frame, 32954);
    EXPECT_EQ(frame.GetCurrentPlace()->GetCount(), 1);  // the header alone stays
    CItemArray* inbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
    ASSERT_NE(inbox, nullptr);
    // Two entries are the header and the mail that came back. In the folder only the header is
    // left, a count of 1.
    ASSERT_EQ(inbox->GetCount(), 2);
    EXPECT_EQ(inbox->GetKind(1), KIND_RECEIVED_MAIL);
    m_doc->ReleaseContents(inbox);

    // A message of a room is no mail.
    Show(frame, m_room, m_first);
    EXPECT_FALSE(Update(frame, 32954).m_bEnabled);
}

namespace {

// The quote decision: the template the new reservation is made with, or the
// document's choice when it is made without one.
struct QuoteCase {
    const char* name;
    // When this is false the template's own setting plays no part and the document's choice
    // decides.
    bool withTemplate;
    bool templateQuotes;
    bool documentQuotes;
    bool quoted;
};
// In the last two rows the document says the opposite of the template, so they pass only if the
// template wins.
const QuoteCase kQuoteCases[] = {
    {"no template, the document quotes", false, false, true, true},
    {"no template, the document does not", false, false, false, false},
    {"a quoting template", true, true, false, true},
    {"a template that does not quote", true, false, true, false},
};

}  // namespace

TEST_F(EntryCommandsTest, ACommentQuotesTheAnsweredTextWhenItsTemplateOrTheDocumentSaysSo)
{
    CItemArray* room = m_doc->LoadContents2(m_doc->GetItem(m_room));
    ASSERT_NE(room, nullptr);
    // The first three lines are date, sender and title, and the quote leaves them out. Of the five
    // lines the last two are quoted, each with > in front and ending in a plain LF.
    const int32_t answered = AddEntry(*room, 0, 9, "長い発言", "日付\r\n送信者\r\n題名\r\n本文です\r\nhttp://x/ 二行目\r\n");
    m_doc->ReleaseContents(room);
    const int32_t created = m_doc->NewTemplate();
    CItemArray* templates = m_doc->LoadTemplateList();
    ASSERT_NE(templates, nullptr);
    // The room names its template by number, not by its index in the list, so the number is
    // fetched once here.
    const int32_t templateNumber = templates->GetNumber(created);
    for (const QuoteCase& c : kQuoteCases) {
        SCOPED_TRACE(c.name);
        // The last argument is a mask: only the quote flag is set or cleared, and the template's
        // other flags stay as they are.
        templates->SetItemFlags(created, c.templateQuotes ? TEMPLATE_FLAG_QUOTE : 0, TEMPLATE_FLAG_QUOTE);
        m_doc->m_bQuoteWithoutTemplate = c.documentQuotes;
        // -1 in this field means that the room has no template.
        m_doc->GetItem(m_room)->m_nExtra2 = c.withTemplate ? templateNumber : -1;
        CSplitterFrame& frame = *OpenBrowser();
        Show(frame, m_room, answered);
        Run(frame, 32785);
        ASSERT_EQ(frame.GetMode(), 2);
        EXPECT_EQ(frame.GetComDoc()->GetText(),
                  c.quoted ? Sjis(">本文です\n>http://x/ 二行目\n") : std::string());
        // The window is deleted at the end of the round, so the next case opens its own and
        // doesn't start in this one's writing mode.
        delete &frame;
    }
    // The template list stays loaded through the cases, since each round sets the flag in it, and
    // is given back only now.
    m_doc->ReleaseContents(templates);
}

TEST_F(EntryCommandsTest, AReplyQuotesFromTheLineItsFormStartsAt)
{
    struct Case {
        const char* name;
        int32_t place;
        uint32_t flags;
        std::string quote;
    };
    CItemArray* inbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
    ASSERT_NE(inbox, nullptr);
    // Four short lines, so the quote shows where it began: from the fourth line for a plain
    // received mail, from the first for one shown with its header.
    const int32_t mail = AddEntry(*inbox, 0, 0, "長い便り", "一\r\n二\r\n三\r\n四\r\n", KIND_RECEIVED_MAIL);
    inbox->GetItem(mail)->m_strText = "friend@example.com";
    m_doc->ReleaseContents(inbox);
    CItemArray* room = m_doc->LoadContents2(m_doc->GetItem(m_room));
    ASSERT_NE(room, nullptr);
    const int32_t message = AddEntry(*room, 0, 9, "発言", "日付\r\n送信者\r\n題名\r\n本文\r\n");
    m_doc->ReleaseContents(room);
    const Case cases[] = {
        {"a received mail quotes its body", PLACE_RECEIVED_MAIL, 0, Sjis(">四")},
        {"one shown with its header quotes it whole", PLACE_RECEIVED_MAIL, ITEM_MIME_PARTS,
         Sjis(">一\n>二\n>三\n>四\n")},
        {"a message quotes its text below its header", m_room, 0, Sjis(">本文")},
    };
    // The document's choice is switched on, so that a reply made without a template quotes at all.
    m_doc->m_bQuoteWithoutTemplate = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplitterFrame& frame = *OpenBrowser();
        const int32_t entry = c.place == m_room ? message : mail;
        ASSERT_TRUE(frame.GetPlaceView()->SelectItem(c.place));
        // The place has to be selected before this, as the flag is set in the list the window has
        // loaded. It is set before Show picks the entry, so the entry is displayed in the form the
        // case asks for.
        frame.GetCurrentPlace()->SetItemFlags(entry, c.flags, ITEM_MIME_PARTS);
        Show(frame, c.place, entry);
        Run(frame, 32988);
        ASSERT_EQ(frame.GetMode(), 2);
        // A quote of the body alone ends without a line break, while the whole mail ends with one.
        EXPECT_EQ(frame.GetComDoc()->GetText(), c.quote);
        delete &frame;
    }
}

TEST_F(EntryCommandsTest, TheMoveToPopupOffersTheMailFoldersAndMovesTheShownMail)
{
    CItemArray& tree = *m_doc->GetPlaceTree();
    // This makes two levels: a plain folder under the mail place and a mail folder inside it. The
    // mail folder from SetUp stands beside the plain one.
    const int32_t folder = tree.InsertItem(PLACE_MAIL, 0, 0, "", Sjis("保管").c_str(), KIND_FOLDER, 0);
    const int32_t inner = m_doc->NewMailFolder(folder);
    ASSERT_GE(inner, 0);
    CSplitterFrame& frame = *OpenBrowser();
    // Builds an entry menu whose submenu holds a placeholder with the id ID_MOVE_TO_FIRST, then
    // lets the frame fill it. The caller keeps the returned menu, because the submenus and their
    // actions are destroyed with it.
    const auto popupOf = [&frame] {
        auto menu = std::make_unique<QMenu>();
        QMenu* popup = menu->addMenu(QStringLiteral("move"));
        popup->addAction(QStringLiteral("placeholder"))->setData(ID_MOVE_TO_FIRST);
        popup->addSeparator();
        frame.FillEntryPopups(*menu);
        return menu;
    };

    // A message of a room is no mail: the folders are offered greyed.
    Show(frame, m_room, m_first);
    std::unique_ptr<QMenu> greyed = popupOf();
    QMenu& offered = *greyed->actions()[0]->menu();
    // Three and not four: the placeholder is gone and the two folders stand in its place, ahead of
    // the separator.
    ASSERT_EQ(offered.actions().size(), 3);  // the mail folder, the folder, the separator
    EXPECT_FALSE(offered.actions()[0]->isEnabled());

    Show(frame, PLACE_RECEIVED_MAIL, m_received);
    std::unique_ptr<QMenu> menu = popupOf();
    QMenu& popup = *menu->actions()[0]->menu();
    ASSERT_EQ(popup.actions().size(), 3);
    EXPECT_EQ(Utf8ToCp932(popup.actions()[1]->text().toStdString()), Sjis("保管"));
    // A plain folder can't take mail itself, so it becomes a submenu that offers the mail folder
    // inside it.
    QMenu* sub = popup.actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_TRUE(sub->actions()[0]->isEnabled());
    // Triggering the action moves the shown mail, just as a click would. The menu is still held by
    // the local pointer at this point.
    sub->actions()[0]->trigger();
    CItemArray* moved = m_doc->LoadContents2(m_doc->GetItem(inner));
    ASSERT_NE(moved, nullptr);
    // The header and the moved mail make two, so the mail is entry 1.
    ASSERT_EQ(moved->GetCount(), 2);
    EXPECT_STREQ(moved->GetItem(1)->m_szTitle, Sjis("お便り").c_str());
    m_doc->ReleaseContents(moved);
}
