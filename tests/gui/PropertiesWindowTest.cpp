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
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/Hints.h"
#include "framework/TestUiServices.h"
#include "framework/UpdateHint.h"
#include "framework/qt/PropertyFrame.h"
#include "mailtext/ComDoc.h"
#include "platform/Profile.h"
#include "settings/ItemPage.h"
#include "settings/ModelessPropSheet.h"
#include "settings/PropEntryPages.h"
#include "settings/PropFolderPages.h"
#include "settings/PropPlacePages.h"
#include "settings/PropSpecialPages.h"
#include "shell/BrowserDefaults.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/PropertiesWindow.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/StoreDocument.h"

namespace {

class HintLog : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        const auto* h = dynamic_cast<CUpdateHint*>(object);
        seen.push_back({static_cast<int32_t>(hint), h ? h->m_pOwner : nullptr, h ? h->m_nIndex : -1});
    }
    struct Seen {
        int32_t hint;
        CItem* owner;
        int32_t index;
    };
    bool Saw(int32_t hint, const CItem* owner, int32_t index) const
    {
        for (const Seen& s : seen)
            if (s.hint == hint && s.owner == owner && s.index == index)
                return true;
        return false;
    }
    std::vector<Seen> seen;
};

class PropertiesWindow : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        SetUserFolderString(m_data.path().toStdString() + "/");
        CComDoc::InstallMaker();
        GetBrowserDefaults() = BrowserDefaults{};
        SetStoreDocument(&m_doc);
        std::strcpy(m_doc.GetHostSession().m_szUserID, "KAV00001");
        CItemArray& tree = *m_doc.GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        m_forum = m_doc.InsertItem(0, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        m_room = tree.InsertItem(m_forum, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_roomFolder = tree.InsertItem(m_forum, 0, 0, "FABC", Sjis("電子会議").c_str(), KIND_CONFERENCE_FOLDER, 0);
        m_ownPatio = m_doc.InsertItem(0, "KAV00001", Sjis("自分のパティオ").c_str(), KIND_PATIO, "PASS0001", 0);
        m_folder = tree.InsertItem(0, 0, 0, "", Sjis("フォルダ").c_str(), KIND_FOLDER, 0);
        m_trash = tree.InsertItem(0, 0, 0, "", Sjis("ごみ箱").c_str(), KIND_TRASH, 0);
        m_trashed = tree.InsertItem(m_trash, 0, 0, "", Sjis("捨てたフォルダ").c_str(), KIND_CONFERENCE_FOLDER, 0);
        tree.GetItem(m_trashed)->m_dwFlags |= ITEM_IN_TRASH;
        m_maintenance = tree.InsertItem(m_forum, 0, 0, "", Sjis("保守").c_str(), KIND_MAINTENANCE, 0);
        FillRoom();
        GetApp().SetCurrentDoc(&m_doc);
        m_doc.AddView(&m_hints);
        m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
        GetApp().SetMainWnd(m_frame.get());
        m_frame->resize(900, 640);
        m_frame->show();
        m_browser = new CSplitterFrame(m_doc);
        QMdiSubWindow* child = m_frame->GetMdiArea()->addSubWindow(m_browser);
        m_browser->show();
        m_frame->GetMdiArea()->setActiveSubWindow(child);
        RunEventsFor(20);
    }
    void TearDown() override
    {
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
        CItemArray* list = m_doc.LoadContents2(m_doc.GetItem(m_room));
        ASSERT_NE(list, nullptr);
        list->InsertItem(-1, 0, 0, "", Sjis("会議室１").c_str(), KIND_LIST_HEADER, 0);
        m_message = list->InsertItemEx(0, 7, 0, "ABC00001", Sjis("最初の発言").c_str(), KIND_MESSAGE, 3, 0,
                                       "ABC00001", Sjis("ハンドル").c_str(), 4, 0);
        m_shortcut = list->InsertItem(0, m_doc.GetItem(m_room)->m_nUID, 0, "", Sjis("近道").c_str(),
                                      KIND_MESSAGE_SHORTCUT, 0);
        list->GetItem(m_shortcut)->m_nOffset = static_cast<int32_t>(list->GetUniqueID(m_message));
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc.SaveContents(list));
        m_doc.ReleaseContents(list);
    }

    // The Properties command as the menu gives it.
    CModelessPropSheet* OpenProperties()
    {
        EXPECT_TRUE(m_frame->ExecuteCommand(ID_FILE_PROPERTIES));
        RunEventsFor(10);
        return m_frame->GetPropertiesWindow().Sheet();
    }
    void SelectPlace(int32_t index)
    {
        ASSERT_TRUE(m_browser->GetPlaceView()->SelectItem(index));
        RunEventsFor(5);
    }
    template <class Page>
    Page* MainPage(CModelessPropSheet* sheet)
    {
        return dynamic_cast<Page*>(sheet->GetMainPage());
    }
    QLineEdit* Edit(CItemPage* page, int id) { return qobject_cast<QLineEdit*>(page->GetDlgItem(id)); }
    // What a member's typing ends with (the test's key events know no kana).
    void Type(QLineEdit* edit, const char* utf8)
    {
        edit->setText(Screen(utf8));
        Q_EMIT edit->textEdited(edit->text());
    }
    QString Caption(CModelessPropSheet* sheet) { return sheet->window()->windowTitle(); }

    QTemporaryDir m_profile, m_data;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    CTestUiScope m_scope;
    FakeLink m_link;
    CKavDoc m_doc;
    HintLog m_hints;
    std::unique_ptr<CMainFrame> m_frame;
    CSplitterFrame* m_browser = nullptr;
    int32_t m_forum = -1, m_room = -1, m_roomFolder = -1, m_ownPatio = -1, m_folder = -1, m_trash = -1,
            m_trashed = -1, m_maintenance = -1;
    int32_t m_message = -1, m_shortcut = -1;
};

TEST_F(PropertiesWindow, TheCommandOpensThePagesOfTheSelectedPlaceAndTheViewsKeepItCurrent)
{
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
        EXPECT_EQ(sheet->GetActivePage(), sheet->GetMainPage());
    }
    // A closed room (number above 20) shows "閉鎖" and no counts, and cannot be
    // saved closed again.
    m_doc.GetItem(m_room)->m_nNumber = 21;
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

TEST_F(PropertiesWindow, AKindWithoutPagesInThisVersionSaysSoOnItsPageAndInTheEventLog)
{
    SelectPlace(m_maintenance);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(sheet, nullptr);
    ASSERT_GE(sheet->GetPageCount(), 1);
    const QList<QLabel*> labels = sheet->GetMainPage()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.front()->text().startsWith(Screen("保守のﾌﾟﾛﾊﾟﾃｨ")));
    const int32_t logged = m_doc.GetEventLog().GetEventLogCount();
    EXPECT_GE(logged, 1);
    // Once per kind of page, not at every selection.
    SelectPlace(m_folder);
    SelectPlace(m_maintenance);
    EXPECT_EQ(m_doc.GetEventLog().GetEventLogCount(), logged);
}

TEST_F(PropertiesWindow, APlaceNameIsWrittenAtEachKeystrokeWithItsHintAndTheListHeaderFollows)
{
    SelectPlace(m_room);
    CModelessPropSheet* sheet = OpenProperties();
    ASSERT_NE(MainPage<CPropForumMes>(sheet), nullptr);
    m_hints.seen.clear();
    Type(Edit(sheet->GetMainPage(), IDC_PLACE_NAME), "新会議室");
    CItem* room = m_doc.GetItem(m_room);
    EXPECT_EQ(std::string(room->m_szTitle), Sjis("新会議室"));
    EXPECT_TRUE(m_hints.Saw(HINT_PLACE_TEXT, room, m_room));
    CItemArray* list = m_doc.LoadContents(room, false);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->GetTitle(0)), Sjis("新会議室"));
    EXPECT_TRUE(list->m_bModified);
    EXPECT_TRUE(m_hints.Saw(HINT_ITEM_CHANGED, room, 0));
    m_doc.ReleaseContents(list);

    // A title longer than the field is cut at its width.
    Type(Edit(sheet->GetMainPage(), IDC_PLACE_NAME), std::string(80, 'A').c_str());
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
    ASSERT_NE(dynamic_cast<CPropForumMesMain*>(page), nullptr);
    EXPECT_TRUE(Edit(page, IDC_PLACE_NAME)->isReadOnly());
    EXPECT_FALSE(page->GetDlgItem(IDC_PATROL_BAN)->isEnabled());
    // Its attribute page goes with the trash: the main page is all there is.
    EXPECT_EQ(sheet->GetPageCount(), 1);
    SelectPlace(m_roomFolder);
    EXPECT_FALSE(Edit(sheet->GetMainPage(), IDC_PLACE_NAME)->isReadOnly());
}

TEST_F(PropertiesWindow, AnEntryOfAListIsEditedThroughItsListAndTheMainWindowTellsTheViews)
{
    SelectPlace(m_room);
    CSubView* subject = m_browser->GetSubView();
    CItemArray* list = subject->GetList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(subject->SelectMessage(m_message));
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
    list->m_bModified = 0;
    m_hints.seen.clear();
    Type(Edit(page, CPropShortcutBase::IDC_SHORTCUT_NAME), "別名");
    EXPECT_EQ(std::string(list->GetTitle(m_shortcut)), Sjis("別名"));
    EXPECT_TRUE(list->m_bModified);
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
    m_doc.GetItem(m_folder)->m_dwFlags &= ~PLACE_HIDDEN;
    m_browser->GetPlaceView()->Rebuild();

    SelectPlace(m_trash);
    CItemPage* trash = sheet->GetMainPage();
    ASSERT_NE(dynamic_cast<CPropTrash*>(trash), nullptr);
    auto box = [&](int id) { return qobject_cast<QCheckBox*>(trash->GetDlgItem(id)); };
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

TEST_F(PropertiesWindow, TheEventLogPageSetsTheLimitOnlyWithinItsRange)
{
    CModelessPropSheet* sheet = OpenProperties();
    ShowWindowProperties(SELECTION_EVENTLOG);
    auto* page = MainPage<CPropEventLog>(sheet);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Caption(sheet), Screen("ｲﾍﾞﾝﾄ ﾛｸﾞのﾌﾟﾛﾊﾟﾃｨ"));
    const int32_t limit = m_doc.GetEventLog().GetEventLogLimit();
    m_scope.Ui().Clear();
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
    qobject_cast<QCheckBox*>(term->GetDlgItem(CPropLineLimit::IDC_ALLOW_INPUT))->click();
    EXPECT_EQ(m_doc.m_bTermInputDuringPatrol, 1);
}

}  // namespace
