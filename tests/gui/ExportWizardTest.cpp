// The export wizard as the member goes through it from the browser: the pages
// open with what the place and the document hold, HTML skips the order page
// both ways, an existing file is kept unless the member says otherwise, the
// work runs on the worker (with its deletion), Cancel stops it, and the
// document keeps the choices for the next time.

#include "BrowserFixture.h"
#include "SheetTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "framework/Hints.h"
#include "framework/View.h"
#include "framework/qt/QtMessagePump.h"
#include "settings/ExportWizard.h"
#include "settings/SheetText.h"
#include "shell/MainMenu.h"
#include "store/DateTime.h"
#include "store/ShellServices.h"
#include "store/TrashProgress.h"

namespace {

// Stands in for the system's shell: opening a file is recorded in `opened` and reported as a
// success, and the other calls return empty, zero or fixed values, so no program starts during a
// test. The fixture installs it in SetUp and takes it out again in TearDown.
class OpenedFiles : public IShellServices {
public:
    bool OpenWithShell(const std::string& path, const std::string& folder) override
    {
        opened.emplace_back(path, folder);
        return true;
    }
    void OpenWithShellAsync(const std::string&) override {}
    int DeleteToRecycleBin(const std::string&) override { return 0; }
    std::string BrowseForSaveFile(const std::string&, const std::string&) override { return {}; }
    std::string GetKeyName(uint32_t) override { return {}; }
    std::vector<AccelEntry> LoadAccelerators(uint32_t) override { return {}; }
    int GetWheelScrollLines() override { return 3; }

    // Path and folder of each open in call order; an empty list proves that nothing was opened.
    std::vector<std::pair<std::string, std::string>> opened;
};

// Presses the wizard's Cancel when the deletion after the export begins (the
// views are told to let the list go): on the UI thread, before any entry goes.
class Canceller : public CView {
public:
    // Does nothing while `sheet` is null, so the fixture can keep this view attached to the
    // document in every test. Only the cancel test sets the pointer.
    void OnUpdate(CView*, LPARAM hint, CHintObject*) override
    {
        if (sheet == nullptr || hint != HINT_LIST_REPLACED)
            return;
        sheet->PressCancel();
        // Read straight after the press: the worker is still busy at this moment, so the sheet
        // must not have closed yet.
        stayedOpen = sheet->isVisible();
        // Disarms itself, so a later hint of the same kind cannot press Cancel a second time.
        sheet = nullptr;
    }
    CMyPropertySheet* sheet = nullptr;
    bool stayedOpen = false;
};

class ExportWizardFixture : public BrowserFixture {
protected:
    // The base comes first because the document, the data folder and the room used below are its
    // work. Selecting the room last makes it the browser's current place, which the export command
    // then works on.
    void SetUp() override
    {
        BrowserFixture::SetUp();
        GetApp().SetMainWnd(&m_main);
        SetShellServices(&m_shell);
        m_doc->AddView(&m_canceller);
        m_out = m_dir + "/out";
        std::filesystem::create_directory(m_out);
        // The trailing slash matters: the first test expects the folder field to show this text
        // unchanged.
        m_doc->m_szExportPath = m_dir + "/";
        m_frame = OpenBrowser();
        ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(m_room));
    }
    // Takes out the pointers to this fixture's members before the base tears down the document, so
    // nothing is left that could call a view, shell or window about to be destroyed.
    void TearDown() override
    {
        m_doc->RemoveView(&m_canceller);
        SetShellServices(nullptr);
        GetApp().SetMainWnd(nullptr);
        // The event is reached through a free function and outlives the fixture; left set by a
        // cancelled export, it would carry over into the next test.
        GetTrashCancelEvent().ResetEvent();
        BrowserFixture::TearDown();
    }

    // The sheet must be the export wizard, since the cast's result is dereferenced without a
    // check.
    static CExportWizard& Wizard(CMyPropertySheet& sheet) { return *dynamic_cast<CExportWizard*>(&sheet); }
    // For steps that are expected to succeed. A test that expects Next to be refused, or the work
    // to start, calls PressNext itself.
    static void Next(CMyPropertySheet& sheet, CMyPropertyPage* expected)
    {
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), expected);
    }
    // The file page with the output folder and the name typed in.
    void TypeFile(CExportWizard& wizard, const char* name)
    {
        CExportWiz3& page = *wizard.FilePage();
        page.FolderEdit()->setText(PathOnScreen(m_out));
        // QLineEdit emits textEdited only for a user's typing, not for setText, so the signal is
        // raised by hand to make the page take the text as typed.
        page.FolderEdit()->textEdited(page.FolderEdit()->text());
        page.NameEdit()->setText(Screen(name));
        page.NameEdit()->textEdited(page.NameEdit()->text());
    }
    // Waits for the work page to hand over to the outcome page.
    static void AwaitOutcome(CExportWizard& wizard)
    {
        // The events must keep running here, because the page changes only once the worker's news
        // reaches the UI thread. On a timeout the assertion leaves this helper alone; the calling
        // test goes on.
        ASSERT_TRUE(RunEventsUntil([&] { return wizard.GetActivePage() == wizard.OutcomePage(); }, 15000));
        EXPECT_EQ(wizard.GetWizardButtons(), PSWIZB_FINISH);
    }
    // The command returns after its wizard has closed, so the answer that drives the wizard has to
    // be queued before this call.
    void RunExport() { ASSERT_TRUE(m_frame->OnCmdMsg(ID_FILE_EXPORT, nullptr)); }
    void MarkFirst()
    {
        CItemArray* list = m_frame->GetCurrentPlace();
        list->SetMark(m_first);
        // The mark on the entry and the flag on its place are set separately, and both are set
        // here before the wizard is opened.
        m_doc->GetItem(m_room)->m_dwFlags |= PLACE_HAS_MARKED;
    }
    int32_t RoomCount()
    {
        CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
        // The list's count is one more than its entries: the room's three entries give 4 - 1 = 3.
        // A list that cannot be loaded gives -1, which keeps it apart from an empty one, 0.
        const int32_t n = list != nullptr ? list->GetCount() - 1 : -1;
        m_doc->ReleaseContents(list);
        return n;
    }
    // Exported text is in code page 932; it is converted so that it can be compared with the
    // literals here.
    std::string Read(const std::string& name) { return Cp932ToUtf8(ReadTextFile(m_out + "/" + name)); }
    static std::string ReadTextFile(const std::string& path)
    {
        // Binary mode keeps the CR LF pairs as written. A missing file reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    CQtMessagePump m_pump{m_scope.Queue()};
    CHandlerWnd m_main{m_scope.Queue(), nullptr};
    OpenedFiles m_shell;
    Canceller m_canceller;
    CSplitterFrame* m_frame = nullptr;
    std::string m_out;
    // Each opened sheet takes the next queued function, and SheetsRun counts them, which shows
    // whether a wizard really came up.
    SheetAnswers m_answers;
};

// The room's three entries joined in number order: the first is the three lines up to the link,
// the second is the comment line with the KAVEX line, the third is the last line. The reverse
// export must give the same blocks from the last to the first.
const char* kRoomText = "こんにちは。\r\n> 引用です\r\nhttp://example.com/ を見て\r\n#1 へのコメント\r\nKAVEX:FABC/MES/1\r\n"
                        "ABC12345 さんへ\r\n";

}  // namespace

TEST_F(ExportWizardFixture, TheFirstPagesOfferWhatThePlaceHoldsAndOneWizardAtATime)
{
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWizard& w = Wizard(sheet);
        EXPECT_EQ(sheet.windowTitle(), Screen("ｴｸｽﾎﾟｰﾄ"));
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_NEXT);
        CExportWiz1& first = *w.ChoicePage();
        EXPECT_TRUE(first.AllButton()->isChecked());
        EXPECT_FALSE(first.MarkedButton()->isEnabled());
        EXPECT_FALSE(first.CommentsBox()->isEnabled());
        EXPECT_TRUE(first.TextButton()->isChecked());
        // While this one is open the command opens no other.
        RunExport();
        Next(sheet, w.OrderPage());
        EXPECT_TRUE(w.OrderPage()->SortButton(1)->isChecked()) << "number order at first";
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
        Next(sheet, w.FilePage());
        // Place name, today's date and the extension; the date is formatted at run time with the
        // same helper, so no fixed day is built into the test.
        const std::string offered = "会議室１" + FormatFileTimeString(FFT_YYMMDD, GetLocalFileTime()) + ".LOG";
        EXPECT_EQ(w.FilePage()->NameEdit()->text(), Screen(offered.c_str()));
        EXPECT_EQ(w.FilePage()->FolderEdit()->text(), PathOnScreen(m_dir + "/"));
        EXPECT_FALSE(w.FilePage()->ExistingButton(2)->isEnabled()) << "no such file yet";
        EXPECT_TRUE(w.FilePage()->ExistingButton(2)->isChecked());
        EXPECT_TRUE(w.FilePage()->DeleteBox()->isEnabled());
        // isVisibleTo asks whether the note would show if its page did, so the answer doesn't
        // depend on which page is in front.
        EXPECT_FALSE(w.FilePage()->Note()->isVisibleTo(w.FilePage()));
        EXPECT_TRUE(SavePagePictures(sheet, "export-wizard"));
        sheet.PressCancel();
    });
    RunExport();
    EXPECT_EQ(m_answers.SheetsRun(), 1);
    EXPECT_FALSE(IsExportWizardOpen());

    MarkFirst();
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWiz1& first = *Wizard(sheet).ChoicePage();
        EXPECT_TRUE(first.MarkedButton()->isChecked());
        EXPECT_TRUE(first.CommentsBox()->isEnabled());
        EXPECT_TRUE(first.CommentsBox()->isChecked());
        // Goes to all entries and back: the comments box must follow the choice each time, and the
        // marked choice has to stand again before Next, because the note on the file page is
        // expected with it.
        first.AllButton()->setChecked(true);
        EXPECT_FALSE(first.CommentsBox()->isEnabled());
        first.MarkedButton()->setChecked(true);
        Next(sheet, Wizard(sheet).OrderPage());
        Next(sheet, Wizard(sheet).FilePage());
        EXPECT_TRUE(Wizard(sheet).FilePage()->Note()->isVisibleTo(Wizard(sheet).FilePage()));
        sheet.PressCancel();
    });
    RunExport();
    EXPECT_EQ(m_answers.SheetsRun(), 2);
}

TEST_F(ExportWizardFixture, AnExistingFileStopsTheTextExportUnlessTheMemberAppends)
{
    {
        // The inner block closes the stream, so the old line is on disk before the wizard looks at
        // the file.
        std::ofstream old(m_out + "/room.LOG", std::ios::binary);
        old << "old\r\n";
    }
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWizard& w = Wizard(sheet);
        Next(sheet, w.OrderPage());
        w.OrderPage()->SortButton(0)->setChecked(true);
        w.OrderPage()->ReverseBox()->setChecked(true);
        Next(sheet, w.FilePage());
        TypeFile(w, "room.LOG");
        EXPECT_TRUE(w.FilePage()->ExistingButton(2)->isEnabled());
        // Choice 2 is still selected, so Next must put message 1107 and stay. Choice 1 below
        // appends and lets the work start.
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), w.FilePage()) << "abort keeps the page";
        EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{1107});
        w.FilePage()->ExistingButton(1)->setChecked(true);
        sheet.PressNext();
        AwaitOutcome(w);
        EXPECT_EQ(w.WorkPage()->ExportBar()->value(), 100);
        EXPECT_FALSE(w.WorkPage()->DeleteBar()->isVisibleTo(w.WorkPage()));
        EXPECT_EQ(w.OutcomePage()->Outcome()->text(), Screen("ｴｸｽﾎﾟｰﾄが終了しました。"));
        EXPECT_FALSE(w.OutcomePage()->OpenBox()->isEnabled());
        EXPECT_FALSE(w.OutcomePage()->OpenBox()->isChecked());
        sheet.PressFinish();
    });
    RunExport();
    ASSERT_EQ(m_answers.SheetsRun(), 1);
    // Appended in reverse registration order.
    EXPECT_EQ(Read("room.LOG"), std::string("old\r\nABC12345 さんへ\r\n#1 へのコメント\r\nKAVEX:FABC/MES/1\r\n") +
                                    "こんにちは。\r\n> 引用です\r\nhttp://example.com/ を見て\r\n");
    EXPECT_EQ(RoomCount(), 3);
    EXPECT_TRUE(m_shell.opened.empty());
    // The document keeps the order and the folder, not the existing-file mode.
    EXPECT_EQ(m_doc->m_exportChoices.sortKey, 0);
    EXPECT_TRUE(m_doc->m_exportChoices.reverse);
    // This run used choice 1, yet 2 is what remains, so the next export stops at an existing file
    // again.
    EXPECT_EQ(m_doc->m_exportChoices.existingMode, 2);
    // The folder was typed without a trailing slash and is kept with one.
    EXPECT_EQ(m_doc->m_szExportPath, m_out + "/");
}

TEST_F(ExportWizardFixture, HtmlSkipsTheOrderPageAndWritesTheSiteUnderTheNameWithoutItsExtension)
{
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWizard& w = Wizard(sheet);
        w.ChoicePage()->HtmlButton()->setChecked(true);
        Next(sheet, w.FilePage());
        EXPECT_EQ(w.FilePage()->NameEdit()->text(), QStringLiteral("file"));
        EXPECT_FALSE(w.FilePage()->DeleteBox()->isEnabled());
        // The pages and their stylesheet go to a folder of their own, not
        // among the member's data files.
        const std::string folder = PathFromScreen(w.FilePage()->FolderEdit()->text());
        // rfind from position 0 returns 0 only when the folder begins with the data folder, so any
        // other result means it lies elsewhere.
        EXPECT_NE(folder.rfind(m_dir, 0), 0u) << folder;
        const std::string offered = "/velumin-html/会議室１" + FormatFileTimeString(FFT_YYMMDD, GetLocalFileTime());
        // The expected name makes the same trip to screen text and back as the field's text, so
        // both sides have passed the same conversions.
        EXPECT_NE(folder.find(PathFromScreen(Screen(offered.c_str()))), std::string::npos) << folder;
        sheet.PressBack();
        EXPECT_EQ(sheet.GetActivePage(), w.ChoicePage());
        Next(sheet, w.FilePage());
        TypeFile(w, "site.htm");
        // A chosen file gives its folder and its name without the extension.
        w.FilePage()->TakeChosenFile(m_out + "/chosen.html");
        EXPECT_EQ(w.FilePage()->NameEdit()->text(), QStringLiteral("chosen"));
        TypeFile(w, "site.htm");
        // Next also cuts the typed extension: "site.htm" becomes "site" in the field, and the
        // files are named from that.
        sheet.PressNext();
        AwaitOutcome(w);
        EXPECT_EQ(w.FilePage()->NameEdit()->text(), QStringLiteral("site"));
        EXPECT_TRUE(w.OutcomePage()->OpenBox()->isEnabled());
        EXPECT_TRUE(w.OutcomePage()->OpenBox()->isChecked());
        sheet.PressFinish();
    });
    RunExport();
    ASSERT_EQ(m_answers.SheetsRun(), 1);
    for (const char* name : {"site_frm.htm", "site_cnt.htm", "site_style.css", "site_welc.htm", "site_00001.htm"})
        EXPECT_TRUE(std::filesystem::exists(m_out + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(m_out + "/site.htm_frm.htm"));
    ASSERT_EQ(m_shell.opened.size(), 1u);
    // The frame page is what gets opened, once, because the open box was left checked at Finish.
    EXPECT_EQ(m_shell.opened[0], std::make_pair(m_out + "/site_frm.htm", m_out + "/"));
    EXPECT_EQ(m_doc->m_exportChoices.format, 1);

    // The next wizard starts in HTML and offers "file" again.
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWizard& w = Wizard(sheet);
        EXPECT_TRUE(w.ChoicePage()->HtmlButton()->isChecked());
        Next(sheet, w.FilePage());
        EXPECT_EQ(w.FilePage()->NameEdit()->text(), QStringLiteral("file"));
        sheet.PressCancel();
    });
    RunExport();
}

TEST_F(ExportWizardFixture, DeletingEverythingWithoutTheTrashRemovesThePlacesList)
{
    m_doc->m_bDeleteWithoutTrash = true;
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWizard& w = Wizard(sheet);
        Next(sheet, w.OrderPage());
        Next(sheet, w.FilePage());
        TypeFile(w, "all.LOG");
        w.FilePage()->DeleteBox()->setChecked(true);
        sheet.PressNext();
        AwaitOutcome(w);
        // Mode 5 comes from exporting all entries with deletion on while the document bypasses the
        // trash.
        EXPECT_EQ(w.WorkPage()->m_params.deleteMode, 5);
        EXPECT_EQ(w.WorkPage()->ExportLabel()->text(), Screen("ｴｸｽﾎﾟｰﾄが終了しました"));
        EXPECT_TRUE(w.WorkPage()->DeleteLabel()->isVisibleTo(w.WorkPage()));
        EXPECT_EQ(w.WorkPage()->DeleteBar()->value(), 100);
        sheet.PressFinish();
    });
    RunExport();
    ASSERT_EQ(m_answers.SheetsRun(), 1);
    EXPECT_EQ(Read("all.LOG"), kRoomText);
    EXPECT_FALSE(m_doc->ContentsFileExists(m_room));
    // Either outcome of RoomCount will do: -1 when no list loads, 0 when an empty one does.
    EXPECT_LE(RoomCount(), 0);
    EXPECT_TRUE(m_doc->m_exportChoices.deleteAfter);
}

TEST_F(ExportWizardFixture, CancelDuringTheWorkStopsItAndTheOutcomeSaysSo)
{
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        CExportWizard& w = Wizard(sheet);
        Next(sheet, w.OrderPage());
        Next(sheet, w.FilePage());
        TypeFile(w, "cancel.LOG");
        // Needed for the cancel to happen at all: the canceller waits for the hint that the
        // deletion sends.
        w.FilePage()->DeleteBox()->setChecked(true);
        // Armed just before the Next that starts the work.
        m_canceller.sheet = &sheet;
        sheet.PressNext();
        AwaitOutcome(w);
        EXPECT_EQ(w.WorkPage()->m_nResult, 0);
        EXPECT_EQ(w.OutcomePage()->Outcome()->text(), Screen("ｴｸｽﾎﾟｰﾄは中止されました"));
        sheet.PressFinish();
    });
    RunExport();
    ASSERT_EQ(m_answers.SheetsRun(), 1);
    EXPECT_TRUE(m_canceller.stayedOpen) << "the wizard waits for its worker";
    EXPECT_EQ(Read("cancel.LOG"), kRoomText) << "the text was written before the deletion began";
    EXPECT_EQ(RoomCount(), 3) << "nothing was moved to the trash";
}

TEST_F(ExportWizardFixture, TheCommandSitsInTheFileMenuAndNotOnTemplatesOrSendRecords)
{
    bool inFileMenu = false;
    const std::vector<MenuEntry> menus = MainFrameMenus();
    for (const MenuEntry& e : menus.front().children)
        inFileMenu = inFileMenu || e.id == ID_FILE_EXPORT;
    EXPECT_TRUE(inFileMenu);
    // The ordinary room is the counter-check: without it, a CanExport that always refused would
    // pass the loop below.
    EXPECT_TRUE(m_frame->CanExport());
    CItemArray& tree = *m_doc->GetPlaceTree();
    for (const int32_t kind : {KIND_TEMPLATE_FOLDER, KIND_MAIL_SEND_RECORD}) {
        const int32_t place = tree.InsertItem(0, 0, 0, "", "x", kind, 0);
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(place));
        ASSERT_NE(list, nullptr);
        m_frame->ShowPlace(list);
        EXPECT_FALSE(m_frame->CanExport()) << kind;
        // The frame lets go of the list before it is released, so it never shows a list the test
        // has given back.
        m_frame->ShowPlace(nullptr);
        m_doc->ReleaseContents(list);
    }
}
