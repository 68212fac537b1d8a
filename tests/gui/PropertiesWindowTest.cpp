// The Properties window over a main window with a browser: the Properties
// command opens it with the pages of what the active view selected, the views
// hand it their selection, and the pages write into the item at once and tell
// the views.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/Hints.h"
#include "framework/TestUiServices.h"
#include "framework/UpdateHint.h"
#include "framework/qt/PropertyFrame.h"
#include "common/CrLf.h"
#include "mailtext/ComDoc.h"
#include "mailtext/MimeMessage.h"
#include "platform/Profile.h"
#include "settings/ItemPage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/PropAdminPages.h"
#include "settings/PropComposedPages.h"
#include "settings/PropDataPages.h"
#include "settings/PropEntryPages.h"
#include "settings/PropFolderPages.h"
#include "settings/PropPlacePages.h"
#include "settings/PropReservePages.h"
#include "settings/PropSpecialPages.h"
#include "shell/BrowserDefaults.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/PropertiesWindow.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/DocSheets.h"
#include "store/ItemArray.h"
#include "store/MailParser.h"
#include "store/PasswordChange.h"
#include "store/Maintenance.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"
#include "store/StoreDocument.h"

namespace {

// A view that draws nothing and keeps a record of the hints the document sends. SetUp adds it to
// the document; a test clears `seen` just before the step it checks and then asks Saw, so hints
// from opening and selecting do not count.
class HintLog : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // A hint without an object, or with one of another type, is recorded with a null owner and
        // index -1. That is why some tests look for exactly nullptr and -1.
        const auto* h = dynamic_cast<CUpdateHint*>(object);
        seen.push_back({static_cast<int32_t>(hint), h ? h->m_pOwner : nullptr, h ? h->m_nIndex : -1});
    }
    // The owner is kept for comparing addresses and is not followed, so a record may outlive the
    // item it names.
    struct Seen {
        int32_t hint;
        CItem* owner;
        int32_t index;
    };
    // One entry must match in all three values; order and repeats do not matter. nullptr and -1
    // are compared like other values and do not stand for "any".
    bool Saw(int32_t hint, const CItem* owner, int32_t index) const
    {
        for (const Seen& s : seen)
            if (s.hint == hint && s.owner == owner && s.index == index)
                return true;
        return false;
    }
    std::vector<Seen> seen;
};

// A test selects with SelectPlace or SelectEntry, calls OpenProperties, takes a page with MainPage
// or PageOf and changes it with Type, Choose or a click. It then looks at the item itself, at
// m_hints and at the messages counted by m_scope.
class PropertiesWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Both folders point to temporary directories before the document stores anything, so the
        // lists saved below stay out of the member's real data. TearDown sets them back.
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        SetUserFolderString(m_data.path().toStdString() + "/");
        CComDoc::InstallMaker();
        GetBrowserDefaults() = BrowserDefaults{};
        SetStoreDocument(&m_doc);
        // The same ID is the code of m_ownPatio and the author of m_message, which makes both the
        // member's own. The retitling and patio administration tests depend on that.
        std::strcpy(m_doc.GetHostSession().m_szUserID, "KAV00001");
        CItemArray& tree = *m_doc.GetPlaceTree();
        // The order of these insertions fixes the indices: root 0, electronic mail 1, received
        // mail 2, sent mail 3, templates 4. FillMail opens PLACE_TEMPLATES and the attachment test
        // uses 2 directly, so a place put in earlier would break them.
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        const int32_t mail = tree.InsertItem(0, 0, 0, "", Sjis("電子メール").c_str(), KIND_FOLDER, 0);
        tree.InsertItem(mail, 0, 0, "MAIL", Sjis("受信メール").c_str(), KIND_RECEIVED_MAIL_FOLDER, 0);
        m_sent = tree.InsertItem(mail, 0, 0, "MAIL", Sjis("送信メール").c_str(), KIND_SENT_MAIL_FOLDER, 1);
        tree.InsertItem(0, 0, 0, "~MSGTMPL", Sjis("テンプレート").c_str(), KIND_TEMPLATE_FOLDER, 0);
        m_forum = m_doc.InsertItem(0, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        m_room = tree.InsertItem(m_forum, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_roomFolder = tree.InsertItem(m_forum, 0, 0, "FABC", Sjis("電子会議").c_str(), KIND_CONFERENCE_FOLDER, 0);
        m_ownPatio = m_doc.InsertItem(0, "KAV00001", Sjis("自分のパティオ").c_str(), KIND_PATIO, "PASS0001", 0);
        m_folder = tree.InsertItem(0, 0, 0, "", Sjis("フォルダ").c_str(), KIND_FOLDER, 0);
        m_trash = tree.InsertItem(0, 0, 0, "", Sjis("ごみ箱").c_str(), KIND_TRASH, 0);
        m_trashed = tree.InsertItem(m_trash, 0, 0, "", Sjis("捨てたフォルダ").c_str(), KIND_CONFERENCE_FOLDER, 0);
        // The folder is inserted straight into the trash and not moved there by a delete command,
        // so the flag is set by hand.
        tree.GetItem(m_trashed)->m_dwFlags |= ITEM_IN_TRASH;
        m_maintenance = tree.InsertItem(m_forum, 0, 0, "", Sjis("保守").c_str(), KIND_MAINTENANCE, 0);
        m_library = tree.InsertItem(m_forum, 1, 0, "FABC", Sjis("ライブラリ１").c_str(), KIND_LIBRARY, 0);
        m_patioSom = tree.InsertItem(m_ownPatio, 0, 0, "", Sjis("保守").c_str(), KIND_MAINTENANCE, 0);
        // The two lists below the patio's maintenance place have the same kind and title and
        // differ in the second argument: 1 leads to the applicants' page, 2 to the page of refused
        // IDs.
        m_applicants = tree.InsertItem(m_patioSom, 1, 0, "", Sjis("状況").c_str(), KIND_OWNER_LIST, 0);
        m_refused = tree.InsertItem(m_patioSom, 2, 0, "", Sjis("状況").c_str(), KIND_OWNER_LIST, 0);
        // The lists need the places above and are saved before the browser exists, so its panes
        // find complete contents when they load.
        FillRoom();
        FillMail();
        GetApp().SetCurrentDoc(&m_doc);
        m_doc.AddView(&m_hints);
        m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
        GetApp().SetMainWnd(m_frame.get());
        m_frame->resize(900, 640);
        m_frame->show();
        // The MDI area puts the browser into a subwindow, which is then made active, since the
        // Properties command works on what the active view selected. TearDown deletes the browser
        // itself.
        m_browser = new CSplitterFrame(m_doc);
        QMdiSubWindow* child = m_frame->GetMdiArea()->addSubWindow(m_browser);
        m_browser->show();
        m_frame->GetMdiArea()->setActiveSubWindow(child);
        RunEventsFor(20);
    }
    void TearDown() override
    {
        // Taken down from the outside in: browser, main window, then the messages still waiting in
        // the queue, while the document is still registered. m_hints leaves the document here
        // because it is declared after m_doc and so is destroyed first; the document would
        // otherwise keep a pointer to a dead view.
        delete m_browser;
        GetApp().SetMainWnd(nullptr);
        m_frame.reset();
        m_queue.RunUntilIdle();
        m_doc.RemoveView(&m_hints);
        GetApp().ClearCurrentDoc(&m_doc);
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }

    void FillRoom()
    {
        // The pattern for changing a stored list: load it, change it, mark it modified, save it,
        // release it. Each load is paired with a release.
        CItemArray* list = m_doc.LoadContents2(m_doc.GetItem(m_room));
        ASSERT_NE(list, nullptr);
        // The message has number 7 and m_later has number 9. The advanced mode test needs that
        // order, as it makes the later one a comment on 7 and has 12 refused.
        m_message = list->InsertItemEx(0, 7, 0, "KAV00001", Sjis("最初の発言").c_str(), KIND_MESSAGE, 3, 0,
                                       "KAV00001", Sjis("ハンドル").c_str(), 4, 0);
        // A message shortcut names its target in two parts: the second argument carries the unique
        // id of the room, and m_nOffset carries the unique id of the message in it. The shortcut
        // page builds the target's title and its path from them.
        m_shortcut = list->InsertItem(0, m_doc.GetItem(m_room)->m_nUID, 0, "", Sjis("近道").c_str(),
                                      KIND_MESSAGE_SHORTCUT, 0);
        list->GetItem(m_shortcut)->m_nOffset = static_cast<int32_t>(list->GetUniqueID(m_message));
        m_later = list->InsertItemEx(0, 9, 0, "KAV00002", Sjis("後の発言").c_str(), KIND_MESSAGE, 3, 0, "KAV00002",
                                     Sjis("別の人").c_str(), 0, 0);
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc.SaveContents(list));
        m_doc.ReleaseContents(list);
    }

    // A mail to send in the sent mail, and one template (a new list comes with
    // its header).
    void FillMail()
    {
        CItemArray* templates = m_doc.LoadContents2(m_doc.GetItem(PLACE_TEMPLATES));
        ASSERT_NE(templates, nullptr);
        // The template's name and its text differ on purpose, so a test can tell which of them
        // becomes a mail's title. Its number, 5, is the value that mails and places store when
        // they choose it.
        const int32_t t = templates->InsertItem(0, 5, 0, "", Sjis("挨拶").c_str(), KIND_TEMPLATE, 0);
        templates->SetText(t, Sjis("ご挨拶"));
        templates->m_bModified = 1;
        ASSERT_TRUE(m_doc.SaveContents(templates));
        m_doc.ReleaseContents(templates);
        CItemArray* sent = m_doc.LoadContents2(m_doc.GetItem(m_sent));
        ASSERT_NE(sent, nullptr);
        m_mailToSend = sent->InsertItem(0, 1, 0, "", Sjis("新しいﾒｰﾙ").c_str(), KIND_MAIL_TO_SEND, 0);
        // Marks the title as a provisional one, which a chosen template may replace. The template
        // test expects the flag to be gone afterwards.
        sent->GetItem(m_mailToSend)->m_dwFlags |= ITEM_AUTO_TITLE;
        m_sentMail = sent->InsertItem(0, 2, 0, "", Sjis("送った").c_str(), KIND_SENT_MAIL, 0);
        // With this flag the status page says that the mail could not be sent to every ID.
        sent->GetItem(m_sentMail)->m_dwFlags |= ITEM_ALT_MAIL_ICON;
        sent->m_bModified = 1;
        ASSERT_TRUE(m_doc.SaveContents(sent));
        m_doc.ReleaseContents(sent);
        CItemArray* files = m_doc.LoadContents2(m_doc.GetItem(m_library));
        ASSERT_NE(files, nullptr);
        m_file = files->InsertItem(0, 1, 0, "KAV00001", "photo.jpg", KIND_LIBRARY_FILE_LAST, 0);
        files->m_bModified = 1;
        ASSERT_TRUE(m_doc.SaveContents(files));
        m_doc.ReleaseContents(files);
    }
    // Writes a real file of exactly that many bytes, because the attachment and download pages
    // work with what is on the disk. The file goes away with the temporary folder.
    std::string WriteFile(const char* name, size_t bytes)
    {
        const std::string path = m_data.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }
    // As the member chooses an entry: in the subject tree, which then hands
    // it over (also when the place's first unread entry was it already).
    void SelectEntry(int32_t place, int32_t entry)
    {
        // The place comes first because SelectPlace makes pane 1 active. Done after the switch to
        // pane 2, it would leave the place tree active and the Properties command would show the
        // place instead of the entry.
        SelectPlace(place);
        m_browser->SetActivePane(2);
        CSubView* subject = m_browser->GetSubView();
        ASSERT_TRUE(subject->SelectMessage(entry));
        ShowEntryProperties(subject->GetList(), entry, m_browser);
        RunEventsFor(5);
    }
    // The member's choice in a combo box.
    void Choose(QComboBox* combo, int index)
    {
        // In Qt setCurrentIndex does not emit activated, which is kept for a choice by the user. A
        // page that listens for activated would miss the change, so the signal is sent by hand,
        // after the index is in place.
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    // Looks through the sheet's current pages for the first of the wanted type and brings it to
    // the front. A null result means that the present selection has no such page, which one test
    // uses to show that a page is not offered.
    template <class Page>
    Page* PageOf(CModelessPropSheet* sheet)
    {
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(sheet->GetPage(i))) {
                EXPECT_TRUE(sheet->SetActivePage(i));
                return page;
            }
        return nullptr;
    }

    // The Properties command as the menu gives it.
    CModelessPropSheet* OpenProperties()
    {
        // The command keeps using one sheet, so a test may hold this pointer while it selects
        // other places. The pages follow the selection and are taken again after a change.
        EXPECT_TRUE(m_frame->ExecuteCommand(ID_FILE_PROPERTIES));
        RunEventsFor(10);
        return m_frame->GetPropertiesWindow().Sheet();
    }
    // As the member chooses a place: in the place tree.
    void SelectPlace(int32_t index)
    {
        // Pane 1 must be active for the Properties command to take the place tree's selection. The
        // events run afterwards let the views react before the test looks at the sheet.
        m_browser->SetActivePane(1);
        ASSERT_TRUE(m_browser->GetPlaceView()->SelectItem(index));
        RunEventsFor(5);
    }
    // Null when the main page has another type, so checking the result also checks the kind of
    // page shown. Unlike PageOf, it leaves the active page alone.
    template <class Page>
    Page* MainPage(CModelessPropSheet* sheet)
    {
        return dynamic_cast<Page*>(sheet->GetMainPage());
    }
    QLineEdit* Edit(CItemPage* page, int id) { return qobject_cast<QLineEdit*>(page->GetDlgItem(id)); }
    // What a member's typing ends with (the test's key events know no kana).
    void Type(QLineEdit* edit, const char* utf8)
    {
        // QLineEdit sends textEdited for the user's typing but not for setText, so the signal is
        // emitted here with the full text. A long text thus arrives as one edit and not as one per
        // character.
        edit->setText(Screen(utf8));
        Q_EMIT edit->textEdited(edit->text());
    }
    QString Caption(CModelessPropSheet* sheet) { return sheet->window()->windowTitle(); }

    // Members are destroyed from the last to the first: the frame goes before the document, link
    // and queue it uses, and the temporary folders go at the very end.
    QTemporaryDir m_profile, m_data;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    CTestUiScope m_scope;
    FakeLink m_link;
    CKavDoc m_doc;
    HintLog m_hints;
    std::unique_ptr<CMainFrame> m_frame;
    CSplitterFrame* m_browser = nullptr;
    // Indices into the place tree, set in SetUp and FillRoom's siblings of the same run; the line
    // below holds indices into the lists of the room, the sent mail and the library. -1 means not
    // filled yet.
    int32_t m_forum = -1, m_room = -1, m_roomFolder = -1, m_ownPatio = -1, m_folder = -1, m_trash = -1,
            m_trashed = -1, m_maintenance = -1, m_library = -1, m_patioSom = -1, m_applicants = -1, m_refused = -1;
    int32_t m_message = -1, m_later = -1, m_shortcut = -1, m_sent = -1, m_mailToSend = -1, m_sentMail = -1, m_file = -1;
};

TEST_F(PropertiesWindow, TheCommandOpensThePagesOfTheSelectedPlaceAndTheViewsKeepItCurrent)
{
    // The window is opened once, for the forum. From here on the test just selects places, which
    // shows that the views pass on their selection without another Properties command.
    SelectPlace(m_forum);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(m_frame->GetPropertiesWindow().Frame()->isVisible());
    ASSERT_NE(MainPage<CPropForum>(sheet), nullptr);
    EXPECT_EQ(Caption(sheet), Screen("ﾌｫｰﾗﾑのﾌﾟﾛﾊﾟﾃｨ"));
    EXPECT_EQ(Edit(sheet->GetMainPage(), IDC_PLACE_NAME)->text(), Screen("写真フォーラム"));

    // Each kind its main page; the window follows the place tree.
    struct Case {
        int32_t* place;
        const char* caption;
        // A plain function pointer is enough, since the lambdas capture nothing; each row checks
        // for a different page class.
        bool (*isPage)(CItemPage*);
    };
    const Case cases[] = {
        {&m_room, "電子会議のﾌﾟﾛﾊﾟﾃｨ", [](CItemPage* p) { return dynamic_cast<CPropForumMes*>(p) != nullptr; }},
        {&m_roomFolder, "電子会議ﾌｫﾙﾀﾞのﾌﾟﾛﾊﾟﾃｨ",
         [](CItemPage* p) { return dynamic_cast<CPropForumMesMain*>(p) != nullptr; }},
        {&m_ownPatio, "ﾊﾟﾃｨｵのﾌﾟﾛﾊﾟﾃｨ", [](CItemPage* p) { return dynamic_cast<CPropHP*>(p) != nullptr; }},
        {&m_folder, "ﾌｫﾙﾀﾞのﾌﾟﾛﾊﾟﾃｨ", [](CItemPage* p) { return dynamic_cast<CPropFolder*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        SelectPlace(*c.place);
        EXPECT_TRUE(c.isPage(sheet->GetMainPage())) << c.caption;
        EXPECT_EQ(Caption(sheet), Screen(c.caption));
        // Each newly selected place starts on its main page, whatever page was in front before.
        EXPECT_EQ(sheet->GetActivePage(), sheet->GetMainPage());
    }
    // A closed room (number above 20) shows "閉鎖" and no counts, and cannot be
    // saved closed again.
    m_doc.GetItem(m_room)->m_nNumber = 21;
    // The loop ended on m_folder, so this is a real change of selection and the page reads the new
    // number 21.
    SelectPlace(m_room);
    CItemPage* room = sheet->GetMainPage();
    EXPECT_EQ(Edit(room, 112)->text(), Screen("閉鎖"));
    EXPECT_EQ(Edit(room, 185)->text(), Screen("-"));
    EXPECT_FALSE(room->GetDlgItem(CPropForumMes::IDC_SAVE_CLOSED)->isEnabled());

    // Nothing selected: one page that says so.
    m_frame->GetPropertiesWindow().RefreshEmpty();
    EXPECT_NE(MainPage<CPropNone>(sheet), nullptr);
    EXPECT_EQ(sheet->GetPageCount(), 1);
}

TEST_F(PropertiesWindow, EveryKindOpensItsOwnPagesWithItsCaption)
{
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(sheet, nullptr);
    // Each kind goes straight to the sheet with a bare item and no list, so the tree need not hold
    // a place of each kind, and the pages must cope with an item that has nothing but its kind.
    for (int32_t kind = KIND_MIN; kind <= KIND_MAX; ++kind) {
        CItem item;
        item.m_nKind = kind;
        ItemCursor cursor;
        cursor.m_pItem = &item;
        cursor.m_nSelectionKind = SELECTION_ITEM;
        sheet->SetSelection(cursor);
        ASSERT_GE(sheet->GetPageCount(), 1) << kind;
        // The expected page and caption come from the sheet's own table. A row with a tab name
        // gives that name followed by the common ending; a row without one gives the plain
        // caption.
        const CModelessPropSheet::KindRow row = sheet->LookupKind(kind, &item, nullptr);
        // Kinds without properties of their own say that there are none.
        EXPECT_EQ(sheet->GetMainPage(), sheet->GetItemPage(row.main)) << kind;
        EXPECT_EQ(Caption(sheet), row.tab ? Screen(row.tab) + Screen("のﾌﾟﾛﾊﾟﾃｨ") : Screen("ﾌﾟﾛﾊﾟﾃｨ")) << kind;
    }
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogCount(), 0);  // nothing said to be missing
}

TEST_F(PropertiesWindow, APlaceNameIsWrittenAtEachKeystrokeWithItsHintAndTheListHeaderFollows)
{
    SelectPlace(m_room);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(MainPage<CPropForumMes>(sheet), nullptr);
    // Cleared after the window is open, so that the hints found below come from the typing.
    m_hints.seen.clear();
    Type(Edit(sheet->GetMainPage(), IDC_PLACE_NAME), "新会議室");
    CItem* room = m_doc.GetItem(m_room);
    EXPECT_EQ(std::string(room->m_szTitle), Sjis("新会議室"));
    EXPECT_TRUE(m_hints.Saw(HINT_PLACE_TEXT, room, m_room));
    // Entry 0 of a room's list is its header, which repeats the place's name. A rename has to
    // reach both and mark the list modified, or the header would keep the old name.
    CItemArray* list = m_doc.LoadContents(room, false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->GetTitle(0)), Sjis("新会議室"));
    EXPECT_TRUE(list->m_bModified);
    EXPECT_TRUE(m_hints.Saw(HINT_ITEM_CHANGED, room, 0));
    m_doc.ReleaseContents(list);

    // A title longer than the field is cut at its width.
    Type(Edit(sheet->GetMainPage(), IDC_PLACE_NAME), std::string(80, 'A').c_str());
    // Of the 80 letters 63 remain. The text is shortened without refusing it, unlike the forum's
    // short name, which is rejected when too long.
    EXPECT_EQ(std::string(room->m_szTitle), std::string(63, 'A'));

    // Esc hides the window and changes nothing more.
    const std::string before = room->m_szTitle;
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(m_frame->GetPropertiesWindow().Frame()->isVisible());
    EXPECT_EQ(std::string(room->m_szTitle), before);
    // The next command shows the same window.
    EXPECT_EQ(OpenProperties(), sheet);
}

TEST_F(PropertiesWindow, PatrolBanAndHandleChangeSetTheirFlags)
{
    CItem* folder = m_doc.GetItem(m_roomFolder);
    // A reservation is set beforehand so that its loss can be seen: the ban changes 3 to -1, and
    // lifting the ban clears the flag but does not bring the 3 back.
    folder->m_nReserve = 3;
    SelectPlace(m_roomFolder);
    CModelessPropSheet* sheet = OpenProperties();
    m_hints.seen.clear();
    auto* ban = qobject_cast<QCheckBox*>(sheet->GetMainPage()->GetDlgItem(IDC_PATROL_BAN));
    ASSERT_NE(ban, nullptr);
    ban->click();
    EXPECT_TRUE(folder->m_dwFlags & PLACE_PATROL_BAN);
    EXPECT_EQ(folder->m_nReserve, -1);
    EXPECT_TRUE(m_hints.Saw(HINT_PLACE_STATE, folder, m_roomFolder));
    ban->click();
    EXPECT_FALSE(folder->m_dwFlags & PLACE_PATROL_BAN);
    EXPECT_EQ(folder->m_nReserve, -1);

    // Typing a handle checks "change the handle at the next patrol" by itself.
    SelectPlace(m_forum);
    CItemPage* page = sheet->GetMainPage();
    Type(Edit(page, IDC_HANDLE), "ニックネーム");
    CItem* forum = m_doc.GetItem(m_forum);
    EXPECT_EQ(std::string(forum->m_szName), Sjis("ニックネーム"));
    EXPECT_TRUE(forum->m_dwFlags & ITEM_CHANGE_HANDLE);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(page->GetDlgItem(IDC_CHANGE_HANDLE))->isChecked());

    // A ninth character of the short name is refused and nothing changes.
    m_scope.Ui().Clear();
    // Nine letters against a limit of eight: the code stays FABC, with one message naming the
    // limit. Clearing the record first makes the count belong to this edit alone.
    Type(Edit(page, CPropForum::IDC_SHORT_NAME), "ABCDEFGHI");
    EXPECT_EQ(std::string(forum->m_szCode), "FABC");
    ASSERT_EQ(m_scope.Ui().AskedCount(), 1u);
    EXPECT_EQ(m_scope.Ui().GetAsked()[0].request.text, LengthMessage(8));
}

TEST_F(PropertiesWindow, APlaceInTheTrashIsShownNotEdited)
{
    SelectPlace(m_trashed);
    CModelessPropSheet* sheet = OpenProperties();
    CItemPage* page = sheet->GetMainPage();
    // The trashed folder gets the same page class as the live one; the difference lies in the
    // state of its fields.
    ASSERT_NE(dynamic_cast<CPropForumMesMain*>(page), nullptr);
    EXPECT_TRUE(Edit(page, IDC_PLACE_NAME)->isReadOnly());
    EXPECT_FALSE(page->GetDlgItem(IDC_PATROL_BAN)->isEnabled());
    // Its attribute page goes with the trash: the main page is all there is.
    EXPECT_EQ(sheet->GetPageCount(), 1);
    // Back on a folder outside the trash the name can be edited again, so the read-only state must
    // be set anew for each selection and not left over from the last one.
    SelectPlace(m_roomFolder);
    EXPECT_FALSE(Edit(sheet->GetMainPage(), IDC_PLACE_NAME)->isReadOnly());
}

TEST_F(PropertiesWindow, AnEntryOfAListIsEditedThroughItsListAndTheMainWindowTellsTheViews)
{
    SelectPlace(m_room);
    CSubView* subject = m_browser->GetSubView();
    // This is the very list the subject pane shows. Reading it after an edit proves that the page
    // changed the shared list and not a copy of its own.
    CItemArray* list = subject->GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(subject->SelectMessage(m_message));
    // With pane 2 active the Properties command takes the selected message; with pane 1 it would
    // show the room.
    m_browser->SetActivePane(2);
    RunEventsFor(5);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(MainPage<CPropMes>(sheet), nullptr);
    auto* mes = MainPage<CPropMes>(sheet);
    EXPECT_EQ(mes->Texts()[0], Sjis("最初の発言"));
    EXPECT_EQ(mes->Texts()[4], Sjis("(なし)"));
    EXPECT_EQ(mes->Texts()[5], "4");

    // The message shortcut is renamed in the list; the posted notice becomes
    // the views' hint.
    ASSERT_TRUE(subject->SelectMessage(m_shortcut));
    RunEventsFor(5);
    CItemPage* page = sheet->GetMainPage();
    ASSERT_NE(dynamic_cast<CPropSubjectShortcut*>(page), nullptr);
    EXPECT_EQ(Edit(page, CPropShortcutBase::IDC_TARGET_TITLE)->text(), Screen("最初の発言"));
    EXPECT_EQ(Edit(page, CPropShortcutBase::IDC_TARGET)->text(),
              Screen("写真フォーラム / 会議室１"));
    // Reset by hand, so that the flag found set below can come from the rename alone.
    list->m_bModified = 0;
    m_hints.seen.clear();
    Type(Edit(page, CPropShortcutBase::IDC_SHORTCUT_NAME), "別名");
    EXPECT_EQ(std::string(list->GetTitle(m_shortcut)), Sjis("別名"));
    EXPECT_TRUE(list->m_bModified);
    // An entry's change is posted as a message, and the main window turns it into hints when the
    // queue runs. Before this call the log could still be empty, whereas the place name test sees
    // its hints without it.
    m_queue.RunUntilIdle();
    EXPECT_TRUE(m_hints.Saw(HINT_ITEM_CHANGED, list->GetOwner(), m_shortcut));
    EXPECT_TRUE(m_hints.Saw(HINT_ITEM_HEADER, nullptr, -1));
}

TEST_F(PropertiesWindow, HidingAFolderAndTheTrashOptionsTakeEffectAtOnce)
{
    SelectPlace(m_folder);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_EQ(sheet->GetPageCount(), 2);  // the folder and its attribute page
    ASSERT_TRUE(sheet->SetActivePage(1));
    auto* attr = dynamic_cast<CPropAttr*>(sheet->GetActivePage());
    ASSERT_NE(attr, nullptr);
    m_hints.seen.clear();
    qobject_cast<QCheckBox*>(attr->GetDlgItem(CPropAttr::IDC_HIDDEN))->click();
    EXPECT_TRUE(m_doc.GetItem(m_folder)->m_dwFlags & PLACE_HIDDEN);
    EXPECT_TRUE(m_hints.Saw(HINT_PLACE_HIDDEN, nullptr, -1));
    // The flag is taken back and the tree rebuilt because the folder has to be selectable again a
    // few lines further down.
    m_doc.GetItem(m_folder)->m_dwFlags &= ~PLACE_HIDDEN;
    m_browser->GetPlaceView()->Rebuild();

    SelectPlace(m_trash);
    CItemPage* trash = sheet->GetMainPage();
    ASSERT_NE(dynamic_cast<CPropTrash*>(trash), nullptr);
    auto box = [&](int id) { return qobject_cast<QCheckBox*>(trash->GetDlgItem(id)); };
    // The trash page is already showing, so the test goes to another place and back to make the
    // page read the changed option.
    m_doc.m_bConfirmTrash = false;
    SelectPlace(m_folder);
    SelectPlace(m_trash);
    box(CPropTrash::IDC_DELETE_AT_ONCE)->click();
    EXPECT_TRUE(m_doc.m_bDeleteWithoutTrash);
    // Deleting at once leaves nothing to confirm or to take along.
    EXPECT_FALSE(box(CPropTrash::IDC_CONFIRM)->isEnabled());
    EXPECT_FALSE(box(CPropTrash::IDC_WITH_COMMENTS)->isEnabled());
    box(CPropTrash::IDC_DELETE_AT_ONCE)->click();
    EXPECT_TRUE(box(CPropTrash::IDC_CONFIRM)->isEnabled());
    EXPECT_TRUE(box(CPropTrash::IDC_WITH_COMMENTS)->isEnabled());
    box(CPropTrash::IDC_EMPTY_ON_EXIT)->click();
    EXPECT_TRUE(m_doc.m_bEmptyTrashOnExit);
}

TEST_F(PropertiesWindow, APlaceTakesAReservationDefinitionAStartingNumberAndARule)
{
    CReserveArray* defs = m_doc.GetReserveArray(KIND_CONFERENCE_ROOM);
    ASSERT_NE(defs, nullptr);
    // AddNew returns the definition's id, and the combo box keeps that id as item data. Looking
    // the row up by id does not depend on the order of the definitions; row 0 stands for none, so
    // a real one lies above it.
    const uint32_t id = defs->AddNew(Sjis("全部読む"), 0, 1, 0);
    SelectPlace(m_room);
    CModelessPropSheet* sheet = OpenProperties();
    auto* reserve = PageOf<CPropReservePlace>(sheet);
    ASSERT_NE(reserve, nullptr);
    const int at = reserve->Combo()->findData(static_cast<qint64>(id));
    ASSERT_GT(at, 0);
    m_hints.seen.clear();
    Choose(reserve->Combo(), at);
    CItem* room = m_doc.GetItem(m_room);
    EXPECT_EQ(room->m_nReserve, static_cast<int32_t>(id));
    EXPECT_EQ(reserve->Priority()->text(), Screen("B"));
    EXPECT_TRUE(m_hints.Saw(HINT_PLACE_ICON_ONLY, room, m_room));
    // A definition that is gone shows as none.
    room->m_nReserve = static_cast<int32_t>(id + 100);
    SelectPlace(m_folder);
    SelectPlace(m_room);
    reserve = PageOf<CPropReservePlace>(sheet);
    EXPECT_EQ(reserve->Combo()->currentIndex(), 0);
    EXPECT_TRUE(reserve->Priority()->text().isEmpty());

    auto* once = PageOf<CPropReserveForumMes>(sheet);
    ASSERT_NE(once, nullptr);
    auto* start = qobject_cast<QLineEdit*>(once->GetDlgItem(CPropReserveForumMes::IDC_START));
    auto* change = qobject_cast<QCheckBox*>(once->GetDlgItem(CPropReserveForumMes::IDC_CHANGE_START));
    EXPECT_FALSE(start->isEnabled());
    // setText also works on a disabled field. Checking the box then reads the 250 into m_nRef2 and
    // enables the field; unchecking it clears both the flag and the number.
    start->setText("250");
    change->click();
    EXPECT_TRUE(room->m_dwFlags & ROOM_READ_MARK_CHANGED);
    EXPECT_EQ(room->m_nRef2, 250);
    EXPECT_TRUE(start->isEnabled());
    change->click();
    EXPECT_FALSE(room->m_dwFlags & ROOM_READ_MARK_CHANGED);
    EXPECT_EQ(room->m_nRef2, 0);

    auto* rule = PageOf<CPropDelete>(sheet);
    ASSERT_NE(rule, nullptr);
    // Row 1 is the explicit "none", stored as -1. Without a rule there is nothing to carry out, so
    // the delete button is off.
    Choose(rule->Combo(), 1);
    EXPECT_EQ(room->m_nDeleteRule, -1);
    EXPECT_EQ(rule->Description()->text(), Screen("(なし)"));
    EXPECT_FALSE(rule->DeleteNowButton()->isEnabled());
}

TEST_F(PropertiesWindow, AMessageTakesAReservationStateWithItsTextAndTheViewsHearOfIt)
{
    m_doc.GetItem(m_forum)->m_dwFlags |= PLACE_MAINTAINED_FORUM;
    SelectEntry(m_room, m_message);
    CModelessPropSheet* sheet = OpenProperties();
    auto* sub = PageOf<CPropReserveSub>(sheet);
    ASSERT_NE(sub, nullptr);
    // The combo box keeps the state's number as item data, so retitling is found by 11 and not by
    // its row. Row 0 means no reservation and is stored as -1.
    const int retitle = sub->Combo()->findData(11);
    ASSERT_GT(retitle, 0) << "retitling is offered for the member's own message";
    CItemArray* list = m_browser->GetSubView()->GetList();
    CItem* message = list->GetItem(m_message);
    m_hints.seen.clear();
    Choose(sub->Combo(), retitle);
    // No text yet: the title is offered as the new one.
    EXPECT_EQ(message->m_nReserve, 11);
    EXPECT_EQ(message->m_strText, Sjis("最初の発言"));
    EXPECT_EQ(qobject_cast<QLabel*>(sub->GetDlgItem(CPropReserveSub::IDC_TEXT_LABEL))->text(), Screen("新しい題名(&N)"));
    EXPECT_TRUE(sub->GetDlgItem(CPropReserveSub::IDC_TEXT)->isEnabled());
    // The item has changed already, but its hint waits in the queue until this call.
    m_queue.RunUntilIdle();
    EXPECT_TRUE(m_hints.Saw(HINT_ITEM_STATE, list->GetOwner(), m_message));
    // Back to none: a text that is only the title goes.
    Choose(sub->Combo(), 0);
    EXPECT_EQ(message->m_nReserve, -1);
    EXPECT_TRUE(message->m_strText.empty());
    EXPECT_FALSE(sub->GetDlgItem(CPropReserveSub::IDC_TEXT)->isEnabled());
}

TEST_F(PropertiesWindow, AMailToSendTakesATemplateItsTitleAndAddressesFromTheAddressBook)
{
    SelectEntry(m_sent, m_mailToSend);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = MainPage<CPropWrite>(sheet);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->RecipientsEdit()->isEnabled());  // the list is the "MAIL" place's
    // Two rows: no template, and the one made in FillMail.
    ASSERT_EQ(page->TemplateCombo()->count(), 2);
    CItemArray* list = m_browser->GetSubView()->GetList();
    CItem* mail = list->GetItem(m_mailToSend);
    m_hints.seen.clear();
    // The mail stores the template's number 5 and not the row 1. The title comes from the
    // template's text, and as it is no longer provisional, ITEM_AUTO_TITLE is cleared.
    Choose(page->TemplateCombo(), 1);
    EXPECT_EQ(mail->m_nTemplate, 5);
    EXPECT_EQ(std::string(mail->m_szTitle), Sjis("ご挨拶"));
    EXPECT_FALSE(mail->m_dwFlags & ITEM_AUTO_TITLE);
    m_queue.RunUntilIdle();
    EXPECT_TRUE(m_hints.Saw(HINT_LISTITEM_EDITED, list->GetOwner(), m_mailToSend));
    EXPECT_TRUE(m_hints.Saw(HINT_ITEM_CHANGED, list->GetOwner(), m_mailToSend));

    // A typed title stays when another template is chosen; it is cut at 40 bytes.
    Type(page->TitleEdit(), std::string(45, 'T').c_str());
    EXPECT_EQ(std::string(mail->m_szTitle), std::string(40, 'T'));
    EXPECT_TRUE(mail->m_dwFlags & COMPOSED_TITLE_TYPED);
    Choose(page->TemplateCombo(), 0);
    EXPECT_EQ(mail->m_nTemplate, 0);
    EXPECT_EQ(std::string(mail->m_szTitle), std::string(40, 'T'));

    // Two addresses from the address book, the second selected.
    EXPECT_TRUE(sheet->InsertAddress("a@example.com"));
    EXPECT_TRUE(sheet->InsertAddress("b@example.com"));
    EXPECT_EQ(mail->m_strText, "a@example.com,b@example.com");
    EXPECT_EQ(page->RecipientsEdit()->selectedText(), QString("b@example.com"));
    EXPECT_TRUE(list->m_bModified);

    // A page without recipients takes none.
    SelectPlace(m_forum);
    m_scope.Ui().Clear();
    // The forum's page has no recipients field, so the sheet returns false and beeps. No message
    // box is expected here, just the one beep since the record was cleared.
    EXPECT_FALSE(sheet->InsertAddress("c@example.com"));
    EXPECT_EQ(m_scope.Ui().BeepCount(), 1u);
}

TEST_F(PropertiesWindow, APlaceChoosesItsTemplatesByKind)
{
    SelectPlace(m_room);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = PageOf<CPropTemplateMes>(sheet);
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(page->Combo(i)->count(), 3);  // "(通常)", "(なし)" and the one template
        EXPECT_FALSE(page->Combo(i)->isHidden());
    }
    CItem* room = m_doc.GetItem(m_room);
    // The three rows give three kinds of value: row 2 stores the template's number 5, row 1 "(なし)"
    // stores -1, and row 0 "(通常)" stores 0. The boxes write to m_nExtra, m_nExtra2 and m_nTemplate
    // in that order.
    Choose(page->Combo(0), 2);
    Choose(page->Combo(1), 1);
    Choose(page->Combo(2), 0);
    EXPECT_EQ(room->m_nExtra, 5);
    EXPECT_EQ(room->m_nExtra2, -1);
    EXPECT_EQ(room->m_nTemplate, 0);
    // The standard sent-mail folder has one template, for new mail.
    SelectPlace(m_sent);
    page = PageOf<CPropTemplateMes>(sheet);
    ASSERT_NE(page, nullptr);
    // isHidden reports whether the box itself was hidden, while isVisible would also depend on the
    // windows around it.
    EXPECT_FALSE(page->Combo(0)->isHidden());
    EXPECT_TRUE(page->Combo(1)->isHidden());
    EXPECT_TRUE(page->Combo(2)->isHidden());
}

TEST_F(PropertiesWindow, AComposedItemsAttachmentsAreAddedAndRemoved)
{
    SelectEntry(m_sent, m_mailToSend);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = PageOf<CPropWriteEnclosure>(sheet);
    ASSERT_NE(page, nullptr);
    CItemArray* list = m_browser->GetSubView()->GetList();
    CItem* mail = list->GetItem(m_mailToSend);
    // 2100 bytes show as 2KB. The third column follows from 45 bytes to a line, rounded up, plus
    // 4: (2100 + 44) / 45 is 47, which makes 51.
    const std::string present = WriteFile("photo.bin", 2100);
    const std::string missing = m_data.path().toStdString() + "/gone.bin";
    page->AddFile(present);
    // A path with no file behind it is accepted and listed with zero size and zero lines, so the
    // member can see it and take it out.
    page->AddFile(missing);
    // m_strPath holds the paths in the order they were added, each closed by a line feed, the last
    // one too.
    EXPECT_EQ(mail->m_strPath, present + "\n" + missing + "\n");
    QTreeWidget* rows = page->ListControl();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(0)->text(1), QString("2KB"));
    EXPECT_EQ(rows->topLevelItem(0)->text(2), QString::number((2100 + 44) / 45 + 4));
    EXPECT_EQ(rows->topLevelItem(1)->text(1), QString("0KB"));
    EXPECT_EQ(rows->topLevelItem(1)->text(2), QString("0"));
    rows->setCurrentItem(rows->topLevelItem(0));
    // Removes the row and its path together. The row that moves up becomes the current one, so a
    // further removal has something to work on.
    page->RemoveSelected();
    EXPECT_EQ(mail->m_strPath, missing + "\n");
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(0));
    EXPECT_TRUE(list->m_bModified);
}

TEST_F(PropertiesWindow, ADownloadedFileIsRenamedOnlyOverNoOtherFile)
{
    const std::string stored = WriteFile("photo.jpg", 10);
    const std::string other = WriteFile("other.jpg", 10);
    CItemArray* files = m_doc.LoadContents(m_doc.GetItem(m_library), false);
    // The library entry was made without a path. It gets one before the file is selected, so the
    // page starts from a file that exists.
    files->GetItem(m_file)->m_strPath = stored;
    files->m_bModified = 1;
    m_doc.ReleaseContents(files);
    SelectEntry(m_library, m_file);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = PageOf<CPropFileDown>(sheet);
    ASSERT_NE(page, nullptr);
    CItem* file = m_browser->GetSubView()->GetList()->GetItem(m_file);
    auto* name = Edit(page, CPropFileDown::IDC_FILE_NAME);
    auto* rename = qobject_cast<QPushButton*>(page->GetDlgItem(CPropFileDown::IDC_RENAME));
    Type(name, other.c_str());
    EXPECT_TRUE(rename->isEnabled());
    m_scope.Ui().Clear();
    // The name typed belongs to another file: one message appears, the entry and the file on the
    // disk stay, and the field returns to the stored path.
    rename->click();
    EXPECT_EQ(m_scope.Ui().AskedCount(), 1u);  // "ﾌｧｲﾙ %1 は既に存在します。"
    EXPECT_EQ(file->m_strPath, stored);
    EXPECT_TRUE(std::filesystem::exists(stored));
    EXPECT_EQ(name->text().toStdString(), stored);
    const std::string renamed = m_data.path().toStdString() + "/renamed.jpg";
    Type(name, renamed.c_str());
    // With a free name the file is moved on the disk and the entry's path follows. The field then
    // equals the stored path, so there is nothing left to rename and the button goes off.
    rename->click();
    EXPECT_EQ(file->m_strPath, renamed);
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(stored));
    EXPECT_FALSE(rename->isEnabled());
}

TEST_F(PropertiesWindow, SentMailShowsItsStatusAndAdvancedModeItsStoredData)
{
    SelectEntry(m_sent, m_sentMail);
    CModelessPropSheet* sheet = OpenProperties();
    auto* status = PageOf<CPropStatus>(sheet);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Edit(status, 120)->text(), Screen("すべてのID宛には送信できませんでした"));
    // The same sheet has no page for the stored data as long as advanced mode is off.
    EXPECT_EQ(PageOf<CPropAdvanced>(sheet), nullptr);

    GetApp().m_bAdvancedMode = true;
    SelectEntry(m_room, m_message);
    auto* advanced = PageOf<CPropAdvanced>(sheet);
    // The mode belongs to the application and would reach later tests. It is needed while the
    // entry's pages are chosen and is switched off before the ASSERT, which would leave the test
    // early on a failure.
    GetApp().m_bAdvancedMode = false;
    ASSERT_NE(advanced, nullptr);
    CItemArray* list = m_browser->GetSubView()->GetList();
    m_hints.seen.clear();
    qobject_cast<CSpinEdit*>(advanced->GetDlgItem(CPropAdvanced::IDC_OFFSET))->setValue(12);
    qobject_cast<CSpinEdit*>(advanced->GetDlgItem(CPropAdvanced::IDC_LENGTH))->setValue(34);
    // The two numbers are written to the message when Apply is clicked. The reload hint is
    // expected right away, without running the queue.
    qobject_cast<QPushButton*>(advanced->GetDlgItem(CPropAdvanced::IDC_APPLY))->click();
    EXPECT_EQ(list->GetItem(m_message)->m_nOffset, 12);
    EXPECT_EQ(list->GetItem(m_message)->m_nLength, 34);
    EXPECT_TRUE(m_hints.Saw(HINT_MESSAGE_RELOAD, list->GetOwner(), m_message));
}

TEST_F(PropertiesWindow, TheOwnPatiosAdministrationIsPreparedForTheNextPatrol)
{
    OwnPatioMaintenance& own = m_doc.m_OwnMaintenance;
    // The lists own their entries through unique_ptr, so each one is moved in. They are filled
    // before the places are selected, since the pages show what they find then.
    for (const char* id : {"ABC10001", "ABC10002"}) {
        auto entry = std::make_unique<MaintenanceEntry>();
        entry->m_szID = id;
        own.m_arrApplicants.push_back(std::move(entry));
    }
    auto refused = std::make_unique<MaintenanceEntry>();
    refused->m_szID = "XYZ00001";
    own.m_arrRefused.push_back(std::move(refused));

    SelectPlace(m_patioSom);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(MainPage<CPropPlaceSom>(sheet), nullptr);
    auto* setup = PageOf<CPropPatioSetup>(sheet);
    ASSERT_NE(setup, nullptr);
    auto* approve = setup->GetDlgItem(CPropPatioSetup::IDC_APPROVE_EXISTING);
    EXPECT_FALSE(approve->isEnabled());
    // Row 3 is stored as m_nModeChange 3, and with it the question about the existing applicants
    // becomes available.
    Choose(qobject_cast<QComboBox*>(setup->GetDlgItem(CPropPatioSetup::IDC_SETUP)), 3);
    EXPECT_EQ(own.m_nModeChange, 3);
    EXPECT_TRUE(approve->isEnabled());

    // Applicants of a patio step past the welcome mail, which patios do not send.
    SelectPlace(m_applicants);
    auto* accept = PageOf<CPropAccept>(sheet);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->ListControl()->topLevelItemCount(), 2);
    // One step from a new entry lands on 2 and leaves out 1.
    accept->StepState(0);
    EXPECT_EQ(own.m_arrApplicants[0]->m_nValue, 2);
    accept->SetAll(2);
    EXPECT_EQ(own.m_arrApplicants[1]->m_nValue, 2);
    auto* assist = PageOf<CPropAcceptAssist>(sheet);
    ASSERT_NE(assist, nullptr);
    EXPECT_TRUE(assist->GetDlgItem(CPropAcceptAssist::IDC_WELCOME)->isHidden());
    qobject_cast<QCheckBox*>(assist->GetDlgItem(CPropAcceptAssist::IDC_AT_ONCE))->click();
    EXPECT_EQ(own.m_nAssistant, 1);

    // Refused IDs: a new one is checked as a user ID and goes again at once;
    // one registered at the host is marked to be released.
    SelectPlace(m_refused);
    auto* reject = PageOf<CPropReject>(sheet);
    ASSERT_NE(reject, nullptr);
    // The new entry goes to the end of the list with value 2, which marks it as not yet known to
    // the host.
    reject->Add();
    ASSERT_EQ(own.m_arrRefused.size(), 2u);
    EXPECT_EQ(own.m_arrRefused[1]->m_nValue, 2);
    m_scope.Ui().Clear();
    // The ID is put in capitals before it is stored. A valid one raises no message; "bad" raises
    // one and is stored as BAD all the same.
    reject->Rename(1, "abc12345");
    EXPECT_EQ(own.m_arrRefused[1]->m_szID, "ABC12345");
    EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
    reject->Rename(1, "bad");
    EXPECT_EQ(m_scope.Ui().AskedCount(), 1u);
    EXPECT_EQ(own.m_arrRefused[1]->m_szID, "BAD");  // kept for the member to correct
    reject->ListControl()->setCurrentItem(reject->ListControl()->topLevelItem(1));
    // What removal does depends on the entry's state. The added ID, with value 2, is erased at
    // once; XYZ00001 stays in the list and its value becomes 1, and one more step takes it back to
    // 0.
    reject->RemoveSelected();
    EXPECT_EQ(own.m_arrRefused.size(), 1u);
    reject->ListControl()->setCurrentItem(reject->ListControl()->topLevelItem(0));
    reject->RemoveSelected();
    EXPECT_EQ(own.m_arrRefused[0]->m_nValue, 1);
    reject->StepState(0);
    EXPECT_EQ(own.m_arrRefused[0]->m_nValue, 0);
}

namespace {

// The password dialogs, filled in as the member would.
class MaintenancePasswordSheets : public IDocSheets {
public:
    // The interface demands this method; the password test does not use it, so it answers as a
    // cancelled dialog.
    int RunDefinitionsSheet(DefinitionsSheetData&) override { return IDCANCEL; }
    // Notes which form of the dialog was asked for, then fills in the prepared answers. The two
    // flags let the test see whether the page wanted the current password.
    int RunChangePasswordDialog(ChangePasswordRequest& request) override
    {
        seenShort = request.m_bShort;
        seenNoCurrent = request.m_bNoCurrent;
        request.m_strCurrent = current;
        request.m_strNew = next;
        return IDOK;
    }
    // Repeats `next`, so the confirmation agrees with the new password and a refusal in the test
    // comes from the current one.
    int RunConfirmPasswordDialog(std::string& text) override
    {
        text = next;
        return IDOK;
    }
    std::string current, next;
    bool seenShort = false, seenNoCurrent = false;
};

}  // namespace

// The first maintenance password is set at once; a later one waits for the
// next patrol, and only with the right current password. A forum whose record
// is missing offers no change.
TEST_F(PropertiesWindow, TheMaintenancePasswordIsSetThenReservedForThePatrol)
{
    MaintenancePasswordSheets dialogs;
    // The registered object is a local of this test, so the pointer is taken back at the end,
    // before the object goes out of scope.
    SetDocSheets(&dialogs);
    SelectPlace(m_patioSom);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = MainPage<CPropPlaceSom>(sheet);
    ASSERT_NE(page, nullptr);
    OwnPatioMaintenance& own = m_doc.m_OwnMaintenance;
    ASSERT_TRUE(page->ChangeButton()->isEnabled());
    // No password is stored yet, so the current one is not asked for and the new one goes straight
    // into m_szPassword.
    dialogs.next = "som123";
    page->ChangeButton()->click();
    EXPECT_TRUE(dialogs.seenShort);
    EXPECT_TRUE(dialogs.seenNoCurrent);
    EXPECT_EQ(own.m_szPassword, "som123");
    EXPECT_EQ(own.m_szNewPassword, "");

    // The stored password is som123, so som124 is wrong: a message appears and no new password is
    // reserved.
    dialogs.current = "som124";
    dialogs.next = "som456";
    page->ChangeButton()->click();
    EXPECT_FALSE(dialogs.seenNoCurrent);
    EXPECT_TRUE(m_scope.Ui().WasAsked(28685));
    EXPECT_EQ(own.m_szNewPassword, "");
    // With the right current password som456 waits in m_szNewPassword, while m_szPassword keeps
    // the value that is valid until the patrol.
    dialogs.current = "som123";
    page->ChangeButton()->click();
    EXPECT_EQ(own.m_szPassword, "som123");
    EXPECT_EQ(own.m_szNewPassword, "som456");

    SelectPlace(m_maintenance);
    auto* forumPage = MainPage<CPropPlaceSom>(sheet);
    ASSERT_NE(forumPage, nullptr);
    EXPECT_FALSE(forumPage->ChangeButton()->isEnabled());
    SetDocSheets(nullptr);
}

// A received mail's attachments as the browser holds them: opened and saved
// decoded; a damaged one is reported and nothing is opened or written.
TEST_F(PropertiesWindow, AReceivedMailsAttachmentsAreOpenedAndSavedDecoded)
{
    SetMailParser(&GetMimeMailParser());
    // Reads in binary mode, so the decoded bytes are compared without any change to line ends.
    const auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    FakeShell shell;
    SetShellServices(&shell);
    // The mail starts with a line of its own, a form feed, ahead of the headers. It has a text
    // part, a good attachment whose base64 runs over two lines, and one whose data uses a
    // character outside the base64 alphabet.
    const std::string body = "\x0c\r\n" + WithCrLf("From: Taro <taro@example.jp>\n"
                                                   "Subject: files\n"
                                                   "MIME-Version: 1.0\n"
                                                   "Content-Type: multipart/mixed; boundary=\"b1\"\n"
                                                   "\n"
                                                   "--b1\n"
                                                   "Content-Type: text/plain; charset=us-ascii\n"
                                                   "\n"
                                                   "Two files.\n"
                                                   "--b1\n"
                                                   "Content-Type: application/octet-stream; name=\"one.bin\"\n"
                                                   "Content-Transfer-Encoding: base64\n"
                                                   "\n"
                                                   "aGVsbG8g\n"
                                                   "d29ybGQ=\n"
                                                   "--b1\n"
                                                   "Content-Type: application/octet-stream; name=\"broken.bin\"\n"
                                                   "Content-Transfer-Encoding: base64\n"
                                                   "\n"
                                                   "@@@@\n"
                                                   "--b1--\n");
    // The index that the received mail folder gets from the insertion order in SetUp.
    constexpr int32_t kReceivedMail = 2;
    CItemArray* list = m_doc.LoadContents2(m_doc.GetItem(kReceivedMail));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->OpenDataFile(0), 0);
    // The position is taken before the text is written, because it is where the mail begins. Entry
    // and data belong together through this offset and the length in bytes set below, which counts
    // the form feed line as well.
    const int64_t offset = list->GetDataPosition();
    list->WriteDataText(body);
    list->CloseDataFile();
    const int32_t mail = list->InsertItemEx(0, 0, static_cast<int32_t>(offset), "", "files", KIND_RECEIVED_MAIL, 1, 0,
                                            "ABC00001", "Taro", 0, 0);
    list->GetItem(mail)->m_nLength = static_cast<int32_t>(body.size());
    list->GetItem(mail)->m_dwFlags |= ITEM_FORWARDED;  // kept whole, as it came
    list->m_bModified = 1;
    ASSERT_TRUE(m_doc.SaveContents(list));
    m_doc.ReleaseContents(list);

    SelectEntry(kReceivedMail, mail);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = PageOf<CPropReadEnclosure>(sheet);
    ASSERT_NE(page, nullptr);
    QTreeWidget* rows = page->ListControl();
    // The mail has three parts but two rows: the plain text is the message itself and not an
    // attachment.
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(0)->text(0), QStringLiteral("one.bin"));
    // The size is rounded down, so the 11 bytes of the decoded file show as 0KB.
    EXPECT_EQ(rows->topLevelItem(0)->text(1), QStringLiteral("0KB"));
    EXPECT_EQ(rows->topLevelItem(0)->text(2), QStringLiteral("3"));  // one CR between its two lines, and two
    EXPECT_EQ(rows->topLevelItem(1)->text(0), QStringLiteral("broken.bin"));
    // Opening and saving need a chosen row, and none is chosen yet.
    EXPECT_FALSE(page->OpenButton()->isEnabled());
    EXPECT_FALSE(page->SaveButton()->isEnabled());

    rows->setCurrentItem(rows->topLevelItem(0));
    ASSERT_TRUE(page->OpenButton()->isEnabled());
    page->OpenButton()->click();
    ASSERT_EQ(shell.opened.size(), 1u);
    // Just the file name is compared, as the folder for opened attachments is the program's
    // choice. The file is removed by the test after its contents are checked.
    EXPECT_EQ(std::filesystem::path(shell.opened[0]).filename(), "one.bin");
    EXPECT_EQ(readAll(shell.opened[0]), "hello world");
    std::filesystem::remove(shell.opened[0]);

    const std::string saved = m_data.path().toStdString() + "/saved.bin";
    // The fake shell answers the save dialog with `chosen` and records the suggested name in
    // `offered`.
    shell.chosen = saved;
    page->SaveButton()->click();
    EXPECT_EQ(shell.offered, "one.bin");
    EXPECT_EQ(readAll(saved), "hello world");
    shell.chosen.clear();  // the save dialog cancelled
    page->SaveButton()->click();
    // Neither the good attachment nor the cancelled dialog may lead to the message about damaged
    // data.
    EXPECT_FALSE(m_scope.Ui().WasAsked(1148));

    rows->setCurrentItem(rows->topLevelItem(1));
    page->OpenButton()->click();
    EXPECT_TRUE(m_scope.Ui().WasAsked(1148));
    // Still the one file opened before: the damaged attachment was not handed to the shell.
    EXPECT_EQ(shell.opened.size(), 1u);
    // Cleared so that the next check finds the message of the save and not the one from opening.
    m_scope.Ui().Clear();
    shell.chosen = m_data.path().toStdString() + "/broken.bin";
    page->SaveButton()->click();
    EXPECT_TRUE(m_scope.Ui().WasAsked(1148));
    EXPECT_FALSE(std::filesystem::exists(shell.chosen));

    // Both services are global, and the shell is a local object, so they are withdrawn before it
    // goes out of scope.
    SetShellServices(nullptr);
    SetMailParser(nullptr);
}

TEST_F(PropertiesWindow, InAdvancedModeAMessageIsCorrectedAndMovesBelowTheMessageItCommentsOn)
{
    GetApp().m_bAdvancedMode = true;
    SelectEntry(m_room, m_later);
    CModelessPropSheet* sheet = OpenProperties();
    auto* page = MainPage<CPropMes>(sheet);
    // The page was built in advanced mode and keeps its editable fields after the mode is switched
    // off, so the rest of the test does not need the flag.
    GetApp().m_bAdvancedMode = false;
    ASSERT_NE(page, nullptr);
    QLineEdit* commentOf = page->Field(4);
    EXPECT_FALSE(commentOf->isReadOnly());
    CItemArray* list = m_browser->GetSubView()->GetList();
    // A move renumbers the list: the message is found by its unique id.
    const uint32_t uid = list->GetUniqueID(m_later);
    const auto later = [&] { return list->GetItem(list->FindByUniqueID(uid)); };
    // Selects the message again by its unique id before each change, because the last change may
    // have moved it to another index. The title field is touched when a title is given.
    const auto apply = [&](const char* utf8, const char* title = nullptr) {
        SelectEntry(m_room, list->FindByUniqueID(uid));
        commentOf->setText(Screen(utf8));
        if (title)
            page->Field(0)->setText(Screen(title));
        page->Apply();
    };
    m_hints.seen.clear();
    // Message 9 becomes a comment on 7. Its m_nRef2 holds that number, and m_nParent is the index
    // of the entry with number 7, so the two are checked separately. The hint carries index -1
    // because the move changes the list as a whole.
    apply("7", "直した題名");
    EXPECT_EQ(later()->m_nRef2, 7);
    EXPECT_EQ(list->GetItem(later()->m_nParent)->m_nNumber, 7);
    EXPECT_EQ(std::string(later()->m_szTitle), Sjis("直した題名"));
    EXPECT_TRUE(m_hints.Saw(HINT_LIST_REPLACED, list->GetOwner(), -1));
    // A comment on a later message is refused.
    m_scope.Ui().Clear();
    // 12 is higher than the message's own number 9, so one message appears and the reference stays
    // at 7.
    apply("12");
    EXPECT_EQ(m_scope.Ui().AskedCount(), 1u);
    EXPECT_EQ(later()->m_nRef2, 7);
    // None: back to the top of the list.
    apply("(なし)");
    EXPECT_EQ(later()->m_nRef2, 0);
    // Without a reference the message hangs below entry 0, the header of the list.
    EXPECT_EQ(later()->m_nParent, 0);
}

TEST_F(PropertiesWindow, TheEventLogPageSetsTheLimitOnlyWithinItsRange)
{
    CModelessPropSheet* sheet = OpenProperties();
    // The event log is a window without an item, so its page is requested by the kind of
    // selection.
    ShowWindowProperties(SELECTION_EVENTLOG);
    auto* page = MainPage<CPropEventLog>(sheet);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Caption(sheet), Screen("ｲﾍﾞﾝﾄ ﾛｸﾞのﾌﾟﾛﾊﾟﾃｨ"));
    const int32_t limit = m_doc.GetEventLog().GetEventLogLimit();
    m_scope.Ui().Clear();
    // The field itself takes the 5, and the range is checked when Apply is clicked: the old limit
    // stays and one message appears. 50 lies within the range and becomes the new limit.
    page->LinesEdit()->setValue(5);
    page->ApplyButton()->click();
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogLimit(), limit);
    EXPECT_EQ(m_scope.Ui().AskedCount(), 1u);
    page->LinesEdit()->setValue(50);
    page->ApplyButton()->click();
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogLimit(), 50);

    ShowWindowProperties(SELECTION_TERMINAL);
    auto* term = MainPage<CPropTerm>(sheet);
    ASSERT_NE(term, nullptr);
    // The terminal's option is written at the click, with no Apply button in between.
    qobject_cast<QCheckBox*>(term->GetDlgItem(CPropLineLimit::IDC_ALLOW_INPUT))->click();
    EXPECT_EQ(m_doc.m_bTermInputDuringPatrol, 1);
}

}  // namespace
