/*
 * Checks how field codes in template text are expanded and how an expanded template is wrapped
 * round the body of a compose document. The first tests call CComDoc::ExpandFields on single lines
 * with a filled CTemplateFields. The next group attaches a template to a body document, edits,
 * saves, and compares the shown text with the file on disk. The last group starts from list items:
 * MakeTemplateFields collects the values from an item and its partner, and AttachTemplateFields
 * puts the result into the document.
 */
#include "ComDocFixture.h"

#include "common/FileTimeAt.h"
#include "framework/Hints.h"
#include "framework/View.h"
#include "mailtext/TemplateFields.h"
#include "res/StringTable.h"
#include "store/ItemKinds.h"
#include "store/KavDocTestUtil.h"

#include <cstring>

namespace {

std::string Field(int kind, const std::string& format = {}) { return MakeFieldCode(kind, format); }

// Without a partner the partner members keep the values CTemplateFields gives them, which the
// table below expects to expand to nothing, and to 0 for the number.
CTemplateFields SampleFields(bool partner)
{
    CTemplateFields f;
    f.m_ftCreation = At(2024, 3, 5, 14, 7, 9);
    f.m_strMyHandle = "me";
    f.m_strMyID = "ABC12345";
    f.m_strSubject = "subject";
    f.m_strFilePath = "/tmp/some/file.txt";
    f.m_strFileName = "file.txt";
    f.m_strFileNameUpper = "FILE.TXT";
    f.m_strFileName83 = "FILE    .TXT";
    f.m_strSearchKey = "key";
    f.m_nFileSize = 1234;
    if (partner) {
        f.m_strPartnerHandle = "you";
        f.m_strPartnerID = "XYZ00001";
        f.m_strPartnerSubject = "Re: hi";
        f.m_ftPartner = At(2023, 12, 31, 9, 0, 1);
        f.m_nPartnerNumber = 42;
        f.m_strPartnerLocation = "room";
    }
    return f;
}

TEST(TemplateFieldsTest, EveryKindExpandsWithAndWithoutAPartner)
{
    struct Case {
        int kind;
        std::string format, withPartner, withoutPartner;
    };
    const Case cases[] = {
        {FIELD_CREATION_DATE, "", "2024/03/05", "2024/03/05"},
        {FIELD_CREATION_DATE, Sjis("標準の長い形式"), Sjis("2024年3月5日"), Sjis("2024年3月5日")},
        {FIELD_CREATION_TIME, Sjis("標準"), "14:07:09", "14:07:09"},
        {FIELD_PARTNER_HANDLE, "", "you", ""},
        {FIELD_PARTNER_ID, "", "XYZ00001", ""},
        {FIELD_PARTNER_SUBJECT, "", "Re: hi", ""},
        {FIELD_PARTNER_DATE, "", "2023/12/31", ""},
        {FIELD_PARTNER_TIME, "", "9:00:01", ""},
        {FIELD_PARTNER_NUMBER, "", "42", "0"},
        {FIELD_MY_HANDLE, "", "me", "me"},
        {FIELD_MY_ID, "", "ABC12345", "ABC12345"},
        {FIELD_SUBJECT, "", "subject", "subject"},
        {FIELD_FILE_PATH, "", "/tmp/some/file.txt", "/tmp/some/file.txt"},
        {FIELD_FILE_NAME, "", "file.txt", "file.txt"},
        {FIELD_FILE_NAME_UPPER, "", "FILE.TXT", "FILE.TXT"},
        {FIELD_FILE_NAME_83, "", "FILE    .TXT", "FILE    .TXT"},
        {FIELD_SEARCH_KEY, "", "key", "key"},
        {FIELD_FILE_SIZE, "", "1234", "1234"},
        {FIELD_VERSION, "", "2.37", "2.37"},
        {FIELD_PARTNER_LOCATION, "", "room", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The brackets prove that the code goes away whole and takes no neighbour with it: an
        // absent partner handle has to leave the two brackets with nothing between them.
        const std::string line = "<" + Field(c.kind, c.format) + ">";
        EXPECT_EQ(CComDoc::ExpandFields(line, SampleFields(true)), "<" + c.withPartner + ">");
        EXPECT_EQ(CComDoc::ExpandFields(line, SampleFields(false)), "<" + c.withoutPartner + ">");
    }
}

TEST(TemplateFieldsTest, OddCodes)
{
    const CTemplateFields f = SampleFields(false);
    const std::string subject = LoadString(FIELD_NAME_STRING_BASE + FIELD_SUBJECT);
    // An unknown name vanishes together with its marks. The literal is split before b because a
    // hex escape takes in every hex digit that follows, and \x02b would be one character.
    EXPECT_EQ(CComDoc::ExpandFields("a\x01unknown\x02" "b", f), "ab");
    EXPECT_EQ(CComDoc::ExpandFields("\x01" + subject + " \x02", f), "subject");
    // A mark without its mate is ordinary text: a lone \x02 here and a lone \x01 in the next check
    // both stay in the line.
    EXPECT_EQ(CComDoc::ExpandFields("a\x02" "b", f), "a\x02" "b");
    EXPECT_EQ(CComDoc::ExpandFields("a\x01" "b", f), "a\x01" "b");
    // A format longer than a field code may hold is cut on a character boundary.
    const std::string code = Field(FIELD_CREATION_DATE, std::string(100, 'y'));
    // The 2 stands for the marks \x01 and \x02 round the content, which is filled to its limit
    // because y is a single byte.
    EXPECT_EQ(code.size(), FIELD_CODE_MAX + 2);
    // Lines are as long as they come.
    EXPECT_EQ(CComDoc::ExpandFields(std::string(60000, 'l') + Field(FIELD_SUBJECT), f).size(), 60007u);
}

// ---- Attached to a compose document

class TemplateAttach : public ComDocFixture {
protected:
    void SetUp() override
    {
        ComDocFixture::SetUp();
        // Head: a greeting with the partner's handle; the body line is line 2.
        OpenWith(m_template, "Dear " + Field(FIELD_PARTNER_HANDLE) + ",\n\nregards\n" + Field(FIELD_MY_HANDLE),
                 "~T000001.MSG");
        OpenWith(m_doc, "body one\nbody two");
        m_fields = SampleFields(true);
        // Template paragraphs 0 and 1, the greeting and the empty line, go above the body, and
        // paragraphs 2 and 3 go below it.
        m_fields.m_nBodyLine = 2;
    }
    CComDoc m_template;
    CComDoc m_doc;
    CTemplateFields m_fields;
};

class HintView : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // The object is cast only after the hint has said what it is, since other hints may come
        // with another object or none.
        if (hint == HINT_COMDOC_EDIT)
            m_kinds.push_back(static_cast<CComDocHint*>(object)->m_nKind);
    }
    std::vector<int32_t> m_kinds;
};

TEST_F(TemplateAttach, HeadAndTailSurroundTheBodyAndAreNotSaved)
{
    m_doc.AttachTemplate(&m_template, m_fields);
    EXPECT_EQ(AllText(m_doc), "Dear you,\n\nbody one\nbody two\nregards\nme");
    EXPECT_EQ(m_doc.GetTemplateHeadCount(), 2);
    EXPECT_EQ(m_doc.GetTemplateTailCount(), 2);
    EXPECT_TRUE(m_doc.IsInTemplateLines(1));
    EXPECT_FALSE(m_doc.IsInTemplateLines(2));
    EXPECT_FALSE(m_doc.IsInTemplateLines(3));
    EXPECT_TRUE(m_doc.IsInTemplateLines(4));
    ASSERT_TRUE(m_doc.DoFileSave());
    EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), "body one\nbody two");
    // Attaching again replaces the lines; removing them leaves the body.
    m_doc.AttachTemplate(&m_template, m_fields);
    // Two body paragraphs plus four from the template. Had the second attach stacked on the first,
    // there would be ten.
    EXPECT_EQ(m_doc.GetParagraphCount(), 6);
    m_doc.RemoveTemplate();
    EXPECT_EQ(AllText(m_doc), "body one\nbody two");
}

TEST_F(TemplateAttach, TypingInTheHeadMakesTheTemplateOrdinaryText)
{
    m_doc.AttachTemplate(&m_template, m_fields);
    HintView view;
    m_doc.AttachView(&view);
    m_doc.InsertChar({0, 0}, '!');
    EXPECT_FALSE(m_doc.HasTemplate());
    // The detach hint has to be the first one the view gets, ahead of any hint for the inserted
    // character.
    EXPECT_EQ(view.m_kinds.front(), COMDOC_TEMPLATE_DETACHED);
    // The view lives on the stack and m_doc outlives it, so it must be detached before the test
    // returns. No DoFileSave is called here, yet the file is expected to hold the text once the
    // view is gone.
    m_doc.DetachView(&view, false);
    EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), "!Dear you,\n\nbody one\nbody two\nregards\nme");
}

TEST_F(TemplateAttach, JoiningTheFirstBodyLineWithTheHeadDetachesFirst)
{
    m_doc.AttachTemplate(&m_template, m_fields);
    // Points are column first, then line, so this is the start of the body, and the break after
    // the empty head line goes. The change touches both sides of the border, which is why the
    // template must become ordinary text; the saved file has one line break fewer.
    m_doc.Backspace({0, 2});
    EXPECT_FALSE(m_doc.HasTemplate());
    ASSERT_TRUE(m_doc.DoFileSave());
    EXPECT_EQ(ReadFile(PathOf("~C000001.MSG")), "Dear you,\nbody one\nbody two\nregards\nme");
}

TEST_F(TemplateAttach, ExpandedLinesThatWrapCountAsTemplateLines)
{
    m_fields.m_strPartnerHandle = std::string(100, 'h');  // the greeting takes three lines
    m_doc.AttachTemplate(&m_template, m_fields);
    // Three lines of greeting plus the empty line. The head still has two paragraphs;
    // GetTemplateHeadLines counts lines after wrapping.
    EXPECT_EQ(m_doc.GetTemplateHeadLines(), 4);
    for (int32_t line = 0; line < 4; ++line)
        EXPECT_TRUE(m_doc.IsInTemplateLines(line)) << line;
    EXPECT_FALSE(m_doc.IsInTemplateLines(4));
    // Typing on the first body line stays in the body and is saved.
    m_doc.InsertChar({0, 4}, '*');
    EXPECT_TRUE(m_doc.HasTemplate());
    m_doc.RemoveTemplate();
    EXPECT_EQ(AllText(m_doc), "*body one\nbody two");
}

TEST_F(TemplateAttach, UndoAcrossAttachAndRemove)
{
    m_doc.InsertChar({0, 0}, '1');
    m_doc.AttachTemplate(&m_template, m_fields);
    m_doc.InsertChar({0, 3}, '2');
    m_doc.RemoveTemplate();
    EXPECT_EQ(AllText(m_doc), "1body one\n2body two");
    m_doc.UndoRedo(false);
    m_doc.UndoRedo(false);
    EXPECT_EQ(AllText(m_doc), "body one\nbody two");
}

TEST_F(TemplateAttach, AnEmptyBodyWithItsTemplateDeletesTheFile)
{
    CComDoc empty;
    OpenWith(empty, "", "~C000002.MSG");
    empty.AttachTemplate(&m_template, m_fields);
    // The template lines count as content for IsEmpty, while saving looks at the body alone and
    // removes the file.
    EXPECT_FALSE(empty.IsEmpty());
    ASSERT_TRUE(empty.DoFileSave());
    EXPECT_FALSE(std::filesystem::exists(PathOf("~C000002.MSG")));
}

TEST_F(TemplateAttach, LockedDocumentTakesNoTemplate)
{
    m_doc.m_bLocked = true;
    m_doc.AttachTemplate(&m_template, m_fields);
    EXPECT_FALSE(m_doc.HasTemplate());
    EXPECT_EQ(m_doc.GetParagraphCount(), 2);
}

TEST_F(TemplateAttach, BodyLineZeroPutsEverythingBelow)
{
    m_fields.m_nBodyLine = 0;
    m_doc.AttachTemplate(&m_template, m_fields);
    EXPECT_EQ(m_doc.GetTemplateHeadCount(), 0);
    EXPECT_EQ(AllText(m_doc), "body one\nbody two\nDear you,\n\nregards\nme");
}

// ---- Through the member's document

class TemplateOfItem : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        CComDoc::InstallMaker();
        m_doc->DeleteContents();
        m_doc->SetUpNewMember();
        std::strcpy(m_doc->GetHostSession().m_szUserID, "ABC12345");
        m_list.SetOwner(&m_owner);
        std::strcpy(m_owner.m_szTitle, "room");
        m_list.InsertItemEx(-1, 0, 0, "", "header", -2, 0, 0, "", "", 0, 0);
        m_message = m_list.InsertItemEx(-1, 7, 0, "XYZ00001", "question", -3, 0, At(2023, 1, 2, 3, 4, 5), "",
                                        "asker", 0, 0);
        // Inserted under m_message, which makes that item the partner whose number 7, subject and
        // handle the test looks for.
        m_reply = m_list.InsertItemEx(m_message, 1, 0, "", "answer", KIND_POST_OFFLINE, 0, 0, "", "", 0, 0);
        m_list.GetItem(m_reply)->m_nTemplate = 1;
    }
    CItem m_owner;
    CItemArray m_list;
    int32_t m_message = -1;
    int32_t m_reply = -1;
};

TEST_F(TemplateOfItem, AttachesTheItemsTemplateWithItsPartner)
{
    CComDoc* doc = CComDoc::From(m_doc->GetComDoc(1, KIND_POST_OFFLINE));
    ASSERT_NE(doc, nullptr);
    ItemCursor cursor;
    cursor.m_pItem = m_list.GetItem(m_reply);
    cursor.m_pList = &m_list;
    std::strcpy(cursor.m_szHandle, "mine");
    int32_t bodyLine = 0;
    CComDoc* tmpl = CComDoc::From(m_doc->GetComDocByIndex(1, bodyLine));
    ASSERT_NE(tmpl, nullptr);

    const int32_t caret = AttachTemplateFields(*m_doc, cursor, doc);
    EXPECT_TRUE(doc->HasTemplate());
    // The caret is the number of the first body line, so typing starts below the head.
    EXPECT_EQ(caret, doc->GetTemplateHeadLines());
    // Every template line came, with the member's handle filled in.
    EXPECT_EQ(doc->GetParagraphCount(), tmpl->GetParagraphCount() + 1);
    EXPECT_NE(AllText(*doc).find("mine"), std::string::npos);
    EXPECT_EQ(doc->GetText(), "");

    const CTemplateFields fields = MakeTemplateFields(*m_doc, cursor);
    EXPECT_EQ(fields.m_strPartnerHandle, "asker");
    EXPECT_EQ(fields.m_strPartnerID, "XYZ00001");
    EXPECT_EQ(fields.m_strPartnerSubject, "question");
    EXPECT_EQ(fields.m_nPartnerNumber, 7);
    EXPECT_EQ(fields.m_strPartnerLocation, "room");
    EXPECT_EQ(fields.m_strMyID, "ABC12345");
    EXPECT_EQ(fields.m_strSubject, "answer");

    doc->m_bLocked = true;
    EXPECT_EQ(AttachTemplateFields(*m_doc, cursor, doc), 0);
}

// A reply and a forward name the shortcut made under the mail they answer; the
// partner is that mail, never the shortcut.
TEST_F(TemplateOfItem, AReplyAndAForwardTakeThePartnerFromTheMailTheyAnswer)
{
    CItemArray* received = m_doc->LoadContents2(m_doc->GetItem(PLACE_RECEIVED_MAIL));
    ASSERT_NE(received, nullptr);
    // The index stays usable after the list has been released; the pointer received must not be
    // used past that.
    const int32_t mail = received->InsertItemEx(0, 0, 0, "KV000005", "hello", KIND_RECEIVED_MAIL, 0,
                                                At(2023, 2, 3, 4, 5, 6), "", "sender", 0, 0);
    m_doc->ReleaseContents(received);
    int32_t templ = 0;
    const int32_t reply = m_doc->NewReplyMail(false, PLACE_RECEIVED_MAIL, mail, false, templ, "KV000005");
    const int32_t forward = m_doc->NewForwardMail(PLACE_RECEIVED_MAIL, mail);
    CItemArray* outbox = m_doc->LoadContents2(m_doc->GetItem(PLACE_SENT_MAIL));
    ASSERT_NE(outbox, nullptr);
    for (const int32_t entry : {reply, forward}) {
        SCOPED_TRACE(entry == reply ? "reply" : "forward");
        ASSERT_GT(entry, 0);
        ItemCursor cursor;
        cursor.m_nIndex = entry;
        cursor.m_pItem = outbox->GetItem(entry);
        cursor.m_pList = outbox;
        const CTemplateFields fields = MakeTemplateFields(*m_doc, cursor);
        EXPECT_EQ(fields.m_strPartnerHandle, "sender");
        EXPECT_EQ(fields.m_strPartnerSubject, "hello");
        EXPECT_EQ(fields.m_ftPartner, At(2023, 2, 3, 4, 5, 6));
    }
    m_doc->ReleaseContents(outbox);
}

}  // namespace
