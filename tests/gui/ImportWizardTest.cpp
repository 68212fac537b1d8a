// The import wizard as the member goes through it: from the main window every
// place the captured screens show, from the browser the selected place alone
// or a new conference room of its forum, Cancel during the import (the wizard
// waits for its worker), and one sent mail typed in.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "common/CapturedLog.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "settings/ImportWizard.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "framework/Hints.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <filesystem>
#include <fstream>

namespace {

// Each test queues a function that plays the member, then starts the import. The wizard runs
// inside that call and the queued function drives its pages, so the queue has to be filled first.
// Results that live on a page are copied to locals while the sheet is still there.
class ImportWizard : public testing::Test, public ShellFixture {
protected:
    // The member has to exist before Open, which logs on with this same number and password.
    void SetUp() override { CreateMember("KAV00001", "pass1234"); }

    // Starts the program and gives the document a forum FABC with a conference room 3. On failure
    // it returns null and m_folder and m_room stay -1, so a test checks the pointer before
    // anything else.
    CKavDoc* Open()
    {
        CShellApp& app = MakeApp();
        // An ASSERT would not compile here, because it returns without a value; the null document
        // is left to the caller.
        EXPECT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        CKavDoc* doc = app.GetDocument();
        if (doc) {
            CItemArray& tree = *doc->GetPlaceTree();
            const int32_t forum = doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真").c_str(), KIND_FORUM, "", 0);
            m_folder = tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER);
            m_room = tree.InsertItem(m_folder, 3, 0, "FABC", Sjis("会議室３").c_str(), KIND_CONFERENCE_ROOM, 0);
            // The room went straight into the tree, so the views are told to reload before a test
            // selects it in the browser.
            doc->UpdateAllViews(HINT_PLACE_RELOADED, nullptr);
        }
        return doc;
    }
    static std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8); }
    std::string WriteLog(const char* name, const std::string& text)
    {
        const std::string path = DataRoot() + "/" + name;
        // Binary mode keeps the Shift-JIS bytes and line ends as given. The temporary stream
        // closes at the end of this statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string ForumLog()
    {
        // The store's tests keep the captured screens.
        const std::filesystem::path data = std::filesystem::path(VELUMIN_TEST_DATA).parent_path().parent_path();
        // The data folder's path loses its last two parts: tests/gui/data would become tests, and
        // the log is then looked for under tests/store/data.
        return ReadCapturedLog((data / "store/data/log-two-forums-rooms-and-banners.txt").string());
    }
    static CSplitterFrame* Browser(CKavDoc& doc)
    {
        // The frame kind is what makes the downcast valid. Null means the document has no browser
        // open.
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
            if (frame->GetFrameKind() == FRAME_KIND_BROWSER)
                return static_cast<CSplitterFrame*>(frame);
        return nullptr;
    }
    // Counts a place's entries by loading its list. One item of the list is not an entry, so a
    // list of 3 items gives 2. A list that can't be loaded gives -1, which keeps it apart from an
    // empty place's 0.
    static int32_t Entries(CKavDoc& doc, int32_t place)
    {
        CItemArray* list = doc.LoadContents2(doc.GetItem(place));
        const int32_t n = list ? list->GetCount() - 1 : -1;
        // A loaded list has to be given back, and there is nothing to give back when loading
        // failed.
        if (list)
            doc.ReleaseContents(list);
        return n;
    }
    static int32_t RoomOf(const CKavDoc& doc, int32_t folder, int32_t number)
    {
        const CItemArray& tree = *doc.GetPlaceTree();
        for (int32_t i = tree.GetFirstChild(folder); i >= 0; i = tree.GetNextSibling(i))
            if (tree.GetNumber(i) == number)
                return i;
        return -1;
    }
    // The files page with the file added, then the details page, then the
    // import; true when the last page came.
    static bool ImportFiles(CImportWizard& wizard, const std::string& path)
    {
        CMyPropertySheet& sheet = wizard;
        // The caller must already have pressed Next on the page before this one.
        if (sheet.GetActivePage() != wizard.FilesPage())
            return false;
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_BACK);  // nothing to import yet
        wizard.FilesPage()->AddChosenFiles({QString::fromStdString(path)});
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
        sheet.PressNext();
        sheet.PressNext();
        // The import runs in a worker, so the event loop has to turn for the last page to come.
        // After 15 seconds the answer is false.
        return RunEventsUntil([&] { return sheet.GetActivePage() == wizard.EndPage(); }, 15000);
    }

    int32_t m_folder = -1, m_room = -1;
};

// The queued functions get the sheet by its base type. A sheet of another type is reported here
// and comes back as null, and the caller's ASSERT then ends its function.
CImportWizard* WizardOf(CMyPropertySheet& sheet)
{
    auto* wizard = dynamic_cast<CImportWizard*>(&sheet);
    EXPECT_NE(wizard, nullptr);
    return wizard;
}

}  // namespace

TEST_F(ImportWizard, TheMainWindowsCommandImportsIntoEveryPlaceAndTheChoicesAreKept)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    // The log is written three times over, yet room 3 must end with 2 entries, as it does from a
    // single copy in the next test: repeated messages are not added again.
    const std::string path = WriteLog("KA261220.LOG", ForumLog() + ForumLog() + ForumLog());
    // Starting from 1 makes the 0 expected at the end proof that the member's change was stored.
    doc->m_bImportRecycle = 1;
    SheetAnswers answers;
    QString outcome;
    answers.Queue([&](CMyPropertySheet& sheet) {
        CImportWizard* wizard = WizardOf(sheet);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(sheet.windowTitle(), Screen("ｲﾝﾎﾟｰﾄ"));
        CImportWiz1& kind = *wizard->KindPage();
        EXPECT_TRUE(kind.ModeButton(CImportWiz1::MODE_ALL)->isChecked());
        // The command comes from the main window, which names no place for these three choices to
        // work on.
        for (int mode : {CImportWiz1::MODE_ONE, CImportWiz1::MODE_NEW_ROOM, CImportWiz1::MODE_SENT_MAIL})
            EXPECT_FALSE(kind.ModeButton(mode)->isEnabled()) << mode;
        sheet.PressNext();
        // The last run's choice is offered; the member keeps the files this time.
        EXPECT_TRUE(wizard->FilesPage()->RecycleBox()->isChecked());
        wizard->FilesPage()->RecycleBox()->setChecked(false);
        ASSERT_TRUE(ImportFiles(*wizard, path));
        EXPECT_EQ(wizard->FilesPage()->FileList()->topLevelItem(0)->text(1), QStringLiteral("1KB"));
        EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_FINISH);
        EXPECT_EQ(wizard->ImportPage()->m_ctlProgress->value(), 100);
        outcome = wizard->EndPage()->OutcomeText()->text();
        sheet.PressFinish();
    });
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_IMPORT));
    // Without this count a wizard that did not open would go unnoticed, as the checks above would
    // simply not run.
    EXPECT_EQ(answers.SheetsRun(), 1);
    EXPECT_EQ(outcome, Screen("ｲﾝﾎﾟｰﾄが終了しました。"));
    EXPECT_EQ(Entries(*doc, m_room), 2);
    // Open makes no FTRAVEL forum, so a folder found under that code came from the log.
    const int32_t made = doc->GetPlaceTree()->FindByCodeAndKind("FTRAVEL", KIND_CONFERENCE_FOLDER);
    ASSERT_GE(made, 0);
    CSplitterFrame* browser = Browser(*doc);
    ASSERT_NE(browser, nullptr);
    browser->GetPlaceView()->SelectItem(made);  // the browser's tree shows what the import made
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), made);
    EXPECT_EQ(doc->m_nImportMode, 0);
    EXPECT_EQ(doc->m_bImportRecycle, 0);
    // The folder is remembered, with its closing slash and without the file name.
    EXPECT_EQ(doc->m_szImportPath, DataRoot() + "/");
}

TEST_F(ImportWizard, TheBrowsersCommandOffersThePlaceAloneAndANewRoomOfItsForum)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    CSplitterFrame* browser = Browser(*doc);
    ASSERT_NE(browser, nullptr);
    // The browser's command takes the selected place, so the selection comes before it.
    browser->GetPlaceView()->SelectItem(m_room);
    ASSERT_EQ(browser->GetPlaceView()->GetSelectedIndex(), m_room);
    const std::string path = WriteLog("room.log", ForumLog());
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& sheet) {
        CImportWizard* wizard = WizardOf(sheet);
        ASSERT_NE(wizard, nullptr);
        CImportWiz1& kind = *wizard->KindPage();
        EXPECT_TRUE(kind.ModeButton(CImportWiz1::MODE_ONE)->isEnabled());
        EXPECT_TRUE(kind.ModeButton(CImportWiz1::MODE_NEW_ROOM)->isEnabled());
        EXPECT_FALSE(kind.ModeButton(CImportWiz1::MODE_SENT_MAIL)->isEnabled());
        kind.ModeButton(CImportWiz1::MODE_ONE)->click();
        EXPECT_FALSE(kind.RoomNameEdit()->isEnabled());
        sheet.PressNext();
        ASSERT_TRUE(ImportFiles(*wizard, path));
        sheet.PressFinish();
    });
    ASSERT_TRUE(browser->OnCmdMsg(ID_FILE_IMPORT, nullptr));
    EXPECT_EQ(answers.SheetsRun(), 1);
    EXPECT_EQ(Entries(*doc, m_room), 2);  // room 3's messages only
    // The same log brings FTRAVEL when all places are imported; with one place chosen, that forum
    // must not appear.
    EXPECT_LT(doc->GetPlaceTree()->FindByCodeAndKind("FTRAVEL", KIND_CONFERENCE_FOLDER), 0);
    EXPECT_EQ(doc->m_nImportMode, CImportWiz1::MODE_ONE);
}

TEST_F(ImportWizard, ANewRoomNeedsANumberUpTo20OrTheClosedRoomCheckAndAName)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    const std::string path = WriteLog("old.log", ForumLog());
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& sheet) {
        CImportWizard* wizard = WizardOf(sheet);
        ASSERT_NE(wizard, nullptr);
        CImportWiz1& kind = *wizard->KindPage();
        kind.ModeButton(CImportWiz1::MODE_NEW_ROOM)->click();
        EXPECT_TRUE(kind.RoomNumberEdit()->isEnabled());
        // The limit is 20, so 21 is the first number refused, and Next leaves the wizard on this
        // page.
        kind.RoomNumberEdit()->setText("21");
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), &kind);
        // The closed room needs no typed number, so the field goes grey and the 21 in it no longer
        // blocks. The next press is refused for the missing name instead.
        kind.ClosedRoomBox()->click();
        EXPECT_FALSE(kind.RoomNumberEdit()->isEnabled());
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), &kind);
        kind.RoomNameEdit()->setText(Screen("過去ログ"));
        sheet.PressNext();
        ASSERT_TRUE(ImportFiles(*wizard, path));
        EXPECT_EQ(wizard->EndPage()->OutcomeText()->text(), Screen("ｲﾝﾎﾟｰﾄが終了しました。"));
        sheet.PressFinish();
    });
    doc->DoImport(m_room, true, m_folder);
    EXPECT_EQ(answers.SheetsRun(), 1);
    // One message for each refused press, in order: the number first, then the name.
    EXPECT_EQ(ui->AskedIds(), (std::vector<uint32_t>{1184, 1185}));
    // The closed room gets number 21, just past the numbers a member can type.
    const int32_t closed = RoomOf(*doc, m_folder, 21);
    ASSERT_GE(closed, 0);
    EXPECT_EQ(doc->GetItem(closed)->m_szTitle, Sjis("過去ログ"));
    EXPECT_EQ(Entries(*doc, closed), 4);  // a closed room takes every room's messages
}

TEST_F(ImportWizard, CancelDuringTheImportWaitsForTheWorkerAndTheLastPageSaysItStopped)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    std::string big = ForumLog();
    std::string body;
    // A line is 18 bytes of text and 2 of line end, so this adds 4,000,000 bytes, to keep the
    // worker busy until Cancel is pressed.
    for (int i = 0; i < 200000; ++i)
        body += Sjis("長い本文の行です。") + "\r\n";
    // The marker must occur in the log: if it is not found, insert throws on the position npos.
    big.insert(big.find(Sjis("北へ。")), body);
    const std::string path = WriteLog("big.log", big);
    SheetAnswers answers;
    QString outcome;
    bool stayed = false;
    answers.Queue([&](CMyPropertySheet& sheet) {
        CImportWizard* wizard = WizardOf(sheet);
        ASSERT_NE(wizard, nullptr);
        // The steps are written out because ImportFiles would wait for the last page, and Cancel
        // has to come before that.
        sheet.PressNext();
        wizard->FilesPage()->AddChosenFiles({QString::fromStdString(path)});
        sheet.PressNext();
        sheet.PressNext();
        ASSERT_EQ(sheet.GetActivePage(), wizard->ImportPage());
        EXPECT_EQ(sheet.GetWizardButtons(), 0u);
        sheet.PressCancel();
        // Read right after Cancel, before events run again: the sheet must not close while the
        // worker is still busy.
        stayed = sheet.isVisible();
        ASSERT_TRUE(RunEventsUntil([&] { return sheet.GetActivePage() == wizard->EndPage(); }, 15000));
        outcome = wizard->EndPage()->OutcomeText()->text();
        sheet.PressFinish();
    });
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_IMPORT));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(outcome, Screen("ｲﾝﾎﾟｰﾄは中止されました"));
    EXPECT_EQ(doc->m_nImportMode, 0);
}

TEST_F(ImportWizard, OneSentMailIsTypedIntoTheSentMailAndAThreeThousandLineBodyIsRefused)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetItem(PLACE_SENT_MAIL)->m_nKind, KIND_SENT_MAIL_FOLDER);
    // Taken before the import, so the test does not depend on the sent mail being empty at the
    // start.
    const int32_t before = Entries(*doc, PLACE_SENT_MAIL);
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& sheet) {
        CImportWizard* wizard = WizardOf(sheet);
        ASSERT_NE(wizard, nullptr);
        CImportWiz1& kind = *wizard->KindPage();
        ASSERT_TRUE(kind.ModeButton(CImportWiz1::MODE_SENT_MAIL)->isEnabled());
        kind.ModeButton(CImportWiz1::MODE_SENT_MAIL)->click();
        sheet.PressNext();
        CImportWizByOne& mail = *wizard->SentMailPage();
        ASSERT_EQ(sheet.GetActivePage(), &mail);
        mail.SubjectEdit()->setText(Screen("昔のメール"));
        mail.DateEdit()->setText("2001/2/3 10:20");
        mail.ToEdit()->setText("ABC00002");
        mail.FromEdit()->setText(Screen("一郎"));
        QString lines;
        for (int i = 0; i < 2999; ++i)
            lines += QStringLiteral("line\n");
        mail.BodyEdit()->setPlainText(lines);  // 3,000 lines with the empty last one
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActivePage(), &mail);
        // Dropping the last line break removes the empty 3,000th line. The 2,999 left are
        // accepted, and the entry's m_nNew holds that number.
        lines.chop(1);
        mail.BodyEdit()->setPlainText(lines);
        sheet.PressNext();
        ASSERT_EQ(sheet.GetActivePage(), wizard->EndPage());
        EXPECT_EQ(wizard->EndPage()->OutcomeText()->text(), Screen("ｲﾝﾎﾟｰﾄが終了しました。"));
        sheet.PressFinish();
    });
    doc->DoImport(PLACE_SENT_MAIL, false, -1);
    EXPECT_EQ(answers.SheetsRun(), 1);
    CItemArray* list = doc->LoadContents2(doc->GetItem(PLACE_SENT_MAIL));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount() - 1, before + 1);
    // The new mail is the last item. With no earlier mail the list has 2 items and the mail is at
    // index 1.
    const int32_t added = list->GetCount() - 1;
    const CItem& entry = *list->GetItem(added);
    EXPECT_EQ(entry.m_nKind, KIND_SENT_MAIL);
    EXPECT_EQ(entry.m_szTitle, Sjis("昔のメール"));
    EXPECT_EQ(entry.m_szName, Sjis("一郎"));
    EXPECT_EQ(entry.m_strText, "ABC00002");
    EXPECT_EQ(entry.m_nNew, 2999);
    EXPECT_NE(entry.m_ftTime, 0);
    // The edit's single line feeds are stored as CR LF, so the first two lines take 6 bytes each,
    // 12 together.
    const std::string body = list->ReadBody(added);
    EXPECT_EQ(body.substr(0, 12), "line\r\nline\r\n");
    // The list is released last, because entry refers to an item inside it.
    doc->ReleaseContents(list);
}
