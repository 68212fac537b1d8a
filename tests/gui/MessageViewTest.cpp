// The message pane: attribute runs of message lines, the one link rule that
// drawing, clicks, the pointer and the menu share, and what a link from a
// message may open.

#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "GuiTestSupport.h"
#include "framework/TestUiServices.h"
#include "framework/qt/TextView.h"
#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "shell/BrowserDefaults.h"
#include "shell/MessageAttributes.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/StoreDocument.h"

namespace {

using Runs = std::vector<std::pair<int, int>>;

// Pairs the two parallel vectors so that a whole line compares in one EXPECT_EQ. Each pair is the
// byte offset where a run starts and its attribute; the run lasts to the next pair's offset. Text
// before the first pair is plain, and the closing pair has attribute -1 at the line's length, so
// "hello" gives just {5, -1}.
Runs RunsOf(const std::string& line, const MessageAttributeSettings& settings)
{
    AttributeRuns runs;
    FindMessageAttributes(line, settings, runs);
    Runs out;
    for (size_t i = 0; i < runs.starts.size(); ++i)
        out.emplace_back(runs.starts[i], runs.attributes[i]);
    return out;
}

// The settings that the expected numbers below rest on. A word's own number shows up as attribute
// 13 plus that number: "xyz" with 1 is expected as 14, the double-byte word with 2 as 15.
MessageAttributeSettings Defaults()
{
    MessageAttributeSettings s;
    // Sjis() is needed because lines are matched as Shift-JIS bytes; the bar separates the two
    // marks.
    s.m_strQuoteMarks = Sjis(">|》");
    s.m_words = {{"xyz", 1}, {Sjis("注意"), 2}};
    return s;
}

TEST(MessageAttributes, RunsOfTypicalLines)
{
    struct Case {
        const char* name;
        std::string text;
        Runs expected;
    };
    // Offsets count bytes, so a kanji or kana takes two. In the double-byte URL case the link
    // starts at 4 after two characters, runs 12 bytes to 16, and the line ends at 20. Several
    // cases hold near misses that must stay plain: the digits after "x#", the INE and lower-case
    // IDs, LIB#5, and the full stop after the mail address. Two highlighted words in a row keep a
    // run each, {1, 14} and {4, 14}, though the attribute is the same.
    const Case cases[] = {
        {"plain", "hello", {{5, -1}}},
        {"quoted", "> quoted", {{0, 20}, {8, -1}}},
        {"double-byte quote", Sjis("》引用"), {{0, 20}, {6, -1}}},
        {"url", "see http://a.b/c ok", {{4, 6}, {16, 0}, {19, -1}}},
        {"url in a quote", "> http://a", {{0, 20}, {2, 6}, {10, -1}}},
        {"url ends at double-byte", Sjis("見てhttp://x.jp/です"), {{4, 6}, {16, 0}, {20, -1}}},
        {"service link", "KAVEX:FABC/MES/1 x", {{0, 5}, {16, 0}, {18, -1}}},
        {"service link in lower case", "kavex:fabc;rm", {{0, 5}, {10, 0}, {13, -1}}},
        {"numbers", "#12 and x#3", {{0, 9}, {3, 0}, {11, -1}}},
        {"user id", "ABC12345 INE12345 abc12345", {{0, 7}, {8, 0}, {26, -1}}},
        {"mail address", "to foo@bar.jp.", {{3, 8}, {13, 0}, {14, -1}}},
        {"library reference", "DL#3-12 LIB#5", {{0, 10}, {7, 0}, {13, -1}}},
        {"template field", "\x01name\x02 rest", {{0, 12}, {6, 0}, {11, -1}}},
        {"highlighted words in a row", "axyzXYZ y", {{1, 14}, {4, 14}, {7, 0}, {9, -1}}},
        {"double-byte highlighted word", Sjis("要注意です"), {{2, 15}, {6, 0}, {10, -1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsOf(c.text, Defaults()), c.expected) << c.name;
}

TEST(MessageAttributes, TheQueryTextBeforeTheFoundTextBeforeTheHighlightedWords)
{
    MessageAttributeSettings s = Defaults();
    // Both search texts are given in upper case, while the line may be in either case. The query
    // is drawn as 4 and the found text as 3.
    s.m_strQueryUpper = "AGENDA";
    s.m_strFindUpper = "XYZ";
    // Case aside, each occurrence right after the first too; the query wins
    // over the found text and both over the member's words.
    EXPECT_EQ(RunsOf("an Agendaagenda xyz", s), (Runs{{3, 4}, {9, 4}, {15, 0}, {16, 3}, {19, -1}}));
    // All three sources now want the same three bytes: query, found text and the highlighted word.
    // One run with the query's 4 must come out.
    s.m_strQueryUpper = "XYZ";
    EXPECT_EQ(RunsOf("xyz", s), (Runs{{0, 4}, {3, -1}}));
    // A double-byte character's second byte is never the start of a match.
    s.m_strQueryUpper.clear();
    // The katakana is the bytes 0x83 0x41 in Shift-JIS, and 0x41 is also "A". A plain byte search
    // would report a match at offset 1.
    s.m_strFindUpper = "A";
    EXPECT_EQ(RunsOf(Sjis("ア"), s), (Runs{{2, -1}}));
}

TEST(MessageAttributes, EachLinkKindFollowsItsOwnSetting)
{
    // One link of each kind, starting at bytes 0, 9, 17, 20, 29 and 36; the line is 42 bytes long.
    const std::string line = "http://a KAVEX:X #5 ABC12345 a@b.jp DL#1-2";
    // The quote mark and highlighted words of Defaults() stay on, but none occurs in the line, so
    // switching off the link kinds leaves the closing pair alone.
    MessageAttributeSettings none = Defaults();
    none.m_bUrls = none.m_bServiceLinks = none.m_bUserIds = none.m_bMailAddresses = none.m_bNumbers =
        none.m_bLibraryRefs = false;
    EXPECT_EQ(RunsOf(line, none), (Runs{{42, -1}}));
    EXPECT_FALSE(FindLinkAt(line, 1, none));

    // Only the service links: drawn, and found by the same rule that clicks,
    // the pointer and the menu use.
    MessageAttributeSettings service = none;
    service.m_bServiceLinks = true;
    EXPECT_EQ(RunsOf(line, service), (Runs{{9, 5}, {16, 0}, {42, -1}}));
    EXPECT_EQ(FindLinkAt(line, 9, service), (MessageLink{"KAVEX:X", ATTR_SERVICE_LINK}));
    // A link covers its first byte but not the one after its last: KAVEX:X takes 9 to 15, so 15
    // still hits and 16 does not.
    EXPECT_EQ(FindLinkAt(line, 15, service), (MessageLink{"KAVEX:X", ATTR_SERVICE_LINK}));
    EXPECT_FALSE(FindLinkAt(line, 16, service));
    // Byte 1 lies in the http link, whose kind is still off; a link that is not drawn must not be
    // found either.
    EXPECT_FALSE(FindLinkAt(line, 1, service));
}

TEST(MessageAttributes, WhatALinkMayOpen)
{
    struct Case {
        const char* text;
        bool openable;
    };
    // The scheme is compared without regard to case. A scheme with nothing after it is refused,
    // and so is a quotation mark or a space inside the address.
    for (const Case& c : {Case{"http://example.com/", true}, Case{"HTTPS://EXAMPLE.COM/X?Y=1", true},
                          Case{"ftp://host/file", true}, Case{"http://", false}, Case{"file:///etc/passwd", false},
                          Case{"javascript:alert(1)", false}, Case{"http://a\"b", false},
                          Case{"http://a b", false}})
        EXPECT_EQ(IsOpenableUrl(c.text), c.openable) << c.text;
    // The path is what follows the prefix, cut at a semicolon and put in upper case. Empty stands
    // both for a link without a path and for text that is no service link.
    EXPECT_EQ(ServiceLinkPath("KAVEX:FABC/MES/1"), "FABC/MES/1");
    EXPECT_EQ(ServiceLinkPath("kavex:fabc;GO X"), "FABC");
    EXPECT_EQ(ServiceLinkPath("KAVEX:"), "");
    EXPECT_EQ(ServiceLinkPath("http://x"), "");
}

// Gives each test a document in a temporary folder, with a mail folder and a conference room below
// the root and one message with links in the room. URLs that the view would open are collected in
// m_opened.
class MessageViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/velumin-msgview-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        SetUserFolderString(m_dir + "/");
        CComDoc::InstallMaker();
        // These defaults are shared by the whole process; a value set by an earlier test must not
        // carry over.
        GetBrowserDefaults() = BrowserDefaults{};
        m_doc = std::make_unique<CKavDoc>();
        SetStoreDocument(m_doc.get());
        CItemArray& tree = *m_doc->GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        m_mail = tree.InsertItem(0, 0, 0, "~M000001", Sjis("メール").c_str(), KIND_MAIL_FOLDER, 0);
        m_room = tree.InsertItem(0, 1, 0, "FABC", Sjis("会議室").c_str(), KIND_CONFERENCE_ROOM, 0);
        // One level short of the path in the message's service link, FABC/MES/9, so that following
        // the link has to settle for the nearest place.
        tree.SetPath(m_room, "FABC/MES");
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_room));
        ASSERT_NE(list, nullptr);
        // On the first line the http link takes bytes 5 to 23 and the file address starts at 28.
        // The click columns used in the tests, 6 and 30, fall inside these.
        const std::string body = Sjis("見て http://example.com/ と file:///etc/passwd\r\nKAVEX:FABC/MES/9 #1\r\n");
        ASSERT_EQ(list->OpenDataFile(0), 0);
        // Must be read before the text is written: the entry needs the position where its body
        // begins, not where it ends.
        const int64_t offset = list->GetDataPosition();
        list->WriteDataText(body);
        list->CloseDataFile();
        m_entry = list->InsertItemEx(0, 1, static_cast<int32_t>(offset), "", "links", KIND_MESSAGE, 2, 0, "", "", 0, 0);
        // The length is in bytes of the Shift-JIS text, line ends included, and is set on the
        // entry separately from the offset.
        list->GetItem(m_entry)->m_nLength = static_cast<int32_t>(body.size());
        list->m_bModified = 1;
        m_doc->ReleaseContents(list);
        CMsgView::SetUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url.toString().toStdString());
            return true;
        });
        m_area.resize(900, 640);
        m_area.show();
    }
    // The order matters: the frames refer to the document, so they go before it, and the global
    // document pointer is cleared before the document is destroyed. The folder is removed last.
    void TearDown() override
    {
        // The opener captures this fixture and is held statically by the view class, so it must
        // not outlive the test.
        CMsgView::SetUrlOpener(nullptr);
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(m_doc.get()))
            delete frame;
        SetStoreDocument(nullptr);
        m_doc.reset();
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // Selects the place first, since the message is looked up in the list of that place. Uses
    // EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    CSplitterFrame* OpenOnEntry()
    {
        auto* frame = new CSplitterFrame(*m_doc);
        m_area.addSubWindow(frame);
        frame->show();
        RunEventsFor(20);
        EXPECT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
        EXPECT_TRUE(frame->GetSubView()->SelectMessage(m_entry));
        return frame;
    }
    void Click(CMsgView& view, TextPoint at)
    {
        // TextToClient gives the corner of the character cell; the small offset moves the click
        // off the boundary with the neighbouring character or line.
        const QPoint p = view.TextToClient(at) + QPoint(2, 4);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }

    // Declared first, so it is built before the document and the widgets and destroyed after them.
    CTestUiScope m_scope;
    std::string m_dir;
    std::unique_ptr<CKavDoc> m_doc;
    QMdiArea m_area;
    int32_t m_mail = -1, m_room = -1, m_entry = -1;
    std::vector<std::string> m_opened;
};

TEST_F(MessageViewFixture, OnlyInternetLinksOfTheAllowedSchemesOpenAndOnlyThroughTheDesktop)
{
    CSplitterFrame* frame = OpenOnEntry();
    CMsgView& view = *frame->GetMsgView();
    // Makes sure that the message is really on show, since a click in an empty pane would open
    // nothing either.
    ASSERT_EQ(frame->GetMessageLine(0).substr(0, 4), Sjis("見て"));
    Click(view, {6, 0});
    Click(view, {30, 0});  // the file link is no link
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://example.com/"}));
}

TEST_F(MessageViewFixture, ADoubleClickOnALinkOpensItAndSelectsNothing)
{
    // With this set a single click on a link does nothing, which the first click below checks.
    m_doc->m_bDoubleClickOnly = true;
    CSplitterFrame* frame = OpenOnEntry();
    CMsgView& view = *frame->GetMsgView();
    Click(view, {6, 0});
    EXPECT_TRUE(m_opened.empty());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.TextToClient({6, 0}) + QPoint(2, 4));
    EXPECT_EQ(m_opened, (std::vector<std::string>{"http://example.com/"}));
    EXPECT_FALSE(view.HasSelection());
    // Elsewhere a double-click selects the word.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.TextToClient({0, 0}) + QPoint(2, 4));
    EXPECT_EQ(view.GetSelectedText(false), Sjis("見"));  // the kanji, not the kana after it
}

TEST_F(MessageViewFixture, OneRuleForDrawingClicksPointerStatusAndMenu)
{
    // Everything that can make a link is off except the service links, so the first line of the
    // message has none and the second has one.
    m_doc->m_bUrlOpensBrowser = m_doc->m_bIdReservesMail = m_doc->m_bNumberJumps = m_doc->m_bDlReserves =
        m_doc->m_bAddressReservesMail = false;
    m_doc->m_bServiceUrlJumps = true;
    CSplitterFrame* frame = OpenOnEntry();
    CMsgView& view = *frame->GetMsgView();
    // The Internet link is not drawn, so nothing else treats it as one.
    AttributeRuns runs;
    view.ParseLineAttributes(view.GetExpandedLine(0), runs);
    // Just the closing pair: the whole line is plain.
    EXPECT_EQ(runs.attributes, (std::vector<int>{-1}));
    EXPECT_EQ(view.StatusTextAt({6, 0}), "");
    Click(view, {6, 0});
    EXPECT_TRUE(m_opened.empty());

    // The service link is drawn, and the pointer, the status bar, the menu and
    // a click all know it.
    runs = {};
    view.ParseLineAttributes(view.GetExpandedLine(1), runs);
    // The second line begins with the link, so its run is the first one, at offset 0.
    EXPECT_EQ(runs.attributes.front(), ATTR_SERVICE_LINK);
    EXPECT_EQ(view.StatusTextAt({3, 1}), "KAVEX:FABC/MES/9" + Sjis(" を表示"));
    view.SetMenuPoint({3, 1});
    ASSERT_TRUE(view.GetMenuLink().has_value());
    EXPECT_EQ(view.GetMenuLink()->m_nKind, ATTR_SERVICE_LINK);
    // Leaves the message for the mail folder and returns through the history, so that the click
    // below acts on an entry that GoBack restored.
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_mail));
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(m_entry));
    frame->GetPlaceView()->SelectItem(m_mail);
    frame->GoBack();
    ASSERT_EQ(frame->GetCurrentIndex(), m_entry);
    Click(view, {3, 1});
    // The link's path goes deeper than the tree: its nearest place is shown.
    EXPECT_EQ(frame->GetPlaceView()->GetSelectedIndex(), m_room);
}

TEST_F(MessageViewFixture, AComposedEntryOpensInItsComposeDocument)
{
    CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_mail));
    ASSERT_NE(list, nullptr);
    // The number ties the two together: the list entry carries it, and GetComDoc finds the compose
    // document by it.
    const int32_t number = 7;
    const int32_t entry = list->InsertItem(0, number, 0, "", Sjis("送るメール").c_str(), KIND_MAIL_TO_SEND, 0);
    CComDoc* text = CComDoc::From(m_doc->GetComDoc(number, KIND_MAIL_TO_SEND));
    ASSERT_NE(text, nullptr);
    text->InsertTextBlock({0, 0}, Sjis("下書きの本文\r\n二行目"), false);
    list->m_bModified = 1;
    // The new entry is saved before the list is released, since the frame opened below looks the
    // entry up for itself.
    ASSERT_TRUE(m_doc->SaveContents(list));
    m_doc->ReleaseContents(list);

    auto* frame = new CSplitterFrame(*m_doc);
    m_area.addSubWindow(frame);
    frame->show();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_mail));
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(entry));
    EXPECT_EQ(frame->GetMode(), 2);
    // The same object and not a copy of its text, so the pane shows the unsaved text just
    // inserted.
    EXPECT_EQ(frame->GetComDoc(), text);
    EXPECT_EQ(frame->GetMessageLine(0), Sjis("下書きの本文"));
    EXPECT_EQ(frame->GetMessageLineCount(), text->GetLineCount());
    // Moving on lets the compose document go.
    frame->GetSubView()->SelectMessage(0);
    EXPECT_EQ(frame->GetComDoc(), nullptr);
}

}  // namespace
