// The query as the member runs it: the browser's query command opens the
// sheet, the search runs on its worker, the result window lists what it found
// and walks the browser through it; a bad date range or a search without
// results keeps the sheet open.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/Codepage.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/QueryFrame.h"
#include "shell/QuerySheet.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/Query.h"

namespace {

// The tests hand these numbers to the main window as they are, so they must stay equal to the ones
// it answers to.
constexpr uint32_t ID_QUERY = 32996;
constexpr uint32_t ID_NEXT_RESULT = 32997;
constexpr uint32_t ID_PREVIOUS_RESULT = 32998;

// Each test gets a fresh member from SetUp() and then calls Open() itself, so a test can add more
// entries before the sheet is run.
class QueryWindow : public testing::Test, public ShellFixture {
protected:
    void SetUp() override { CreateMember("KAV00001", "pass1234"); }

    // Logs in as the member SetUp() created and stores three received mails, two of which contain
    // "agenda" in differing case. Returns null when no document came up, so callers assert the
    // result before using it.
    CKavDoc* Open()
    {
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        CKavDoc* doc = app.GetDocument();
        if (doc == nullptr)
            return nullptr;
        // The list is borrowed: every LoadContents2 in these tests is matched by a ReleaseContents
        // once the entries are in.
        CItemArray* list = doc->LoadContents2(doc->GetItem(PLACE_RECEIVED_MAIL));
        m_meeting = AddMail(*list, 1, "Meeting", "The AGENDA is attached.\r\n");
        m_lunch = AddMail(*list, 2, "Lunch", "one agenda item\r\n");
        AddMail(*list, 3, "Other", "nothing here\r\n");
        list->m_bModified = 1;
        doc->SaveContents(list);
        doc->ReleaseContents(list);
        return doc;
    }
    // Writes the body to the data file and inserts an entry that points at it. The returned index
    // is what the tests later compare with the browser's selected entry.
    static int32_t AddMail(CItemArray& list, int32_t number, const char* title, const char* body)
    {
        const std::string text = Sjis(body);
        EXPECT_EQ(list.OpenDataFile(0), 0);
        // Read after opening and before writing, so it is where the body starts; read after
        // WriteDataText it would point behind the text.
        const int64_t offset = list.GetDataPosition();
        list.WriteDataText(text);
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(0, number, static_cast<int32_t>(offset), "", title, KIND_RECEIVED_MAIL,
                                            0, 0, "", "sender", 0, 0);
        // The length counts bytes of the converted text, line end included: "one agenda item\r\n"
        // gives 17.
        list.GetItem(i)->m_nLength = static_cast<int32_t>(text.size());
        return i;
    }
    // The document may have child frames of other types, so the first one that is a CSplitterFrame
    // is taken; null if there is none.
    CSplitterFrame* Browser(CKavDoc& doc)
    {
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(&doc))
            if (auto* browser = dynamic_cast<CSplitterFrame*>(frame))
                return browser;
        return nullptr;
    }
    // Types the word and starts; the search's end is waited for.
    static void Search(CQuerySheet& sheet, const char* word)
    {
        sheet.WordPage()->WordBox()->setEditText(Screen(word));
        sheet.PressStart();
        // Waiting by running events, not by blocking, lets the window thread go on serving the
        // sheet while the worker searches. A search that is not over within the limit fails the
        // test but does not end it.
        EXPECT_TRUE(RunEventsUntil([&] { return !sheet.IsSearching(); }, 10000));
    }
    // Can be null while no results have been shown. Rows() goes through it unchecked, so call that
    // only after a search that found something.
    CQueryFrame* Results() { return App().GetMainFrame()->GetQueryFrame(); }
    // Gives the titles in the order of the rows, so that a comparison checks the sorting as well
    // as the content.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> titles;
        const CQueryListModel& model = Results()->GetList()->GetModel();
        for (int r = 0; r < model.RowCount(); ++r)
            titles.push_back(model.RowAt(r)->title);
        return titles;
    }
    // Takes the state from the main window's own command query, so no menu has to be opened to
    // read it.
    bool Enabled(uint32_t id)
    {
        const CCmdUI state = App().GetMainFrame()->QueryCommandState(id);
        return state.m_bEnabled;
    }

    // Indexes in the received mail list, -1 until Open() has filled them in.
    int32_t m_meeting = -1, m_lunch = -1;
};

using Titles = std::vector<std::string>;

}  // namespace

TEST_F(QueryWindow, TheBrowsersQueryListsWhatItFoundAndWalksThroughIt)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    CSplitterFrame* browser = Browser(*doc);
    ASSERT_NE(browser, nullptr);
    browser->ActivateFrame();
    // The query starts from this place; the walk below has to move the selection to the received
    // mail by itself.
    ASSERT_TRUE(browser->GetPlaceView()->SelectItem(0));
    SheetAnswers answers;
    // Queued before the command, because the sheet runs inside ExecuteCommand: when that returns,
    // the answer has been used and SheetsRun() is already 1.
    answers.Queue([&](CMyPropertySheet& base) {
        auto* sheet = dynamic_cast<CQuerySheet*>(&base);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), Screen("ｸｴﾘｰ"));
        EXPECT_FALSE(sheet->OkButton()->isVisible());
        EXPECT_EQ(sheet->CancelButton()->text(), Screen("閉じる"));
        EXPECT_TRUE(sheet->StartButton()->isDefault());
        EXPECT_FALSE(sheet->AbortButton()->isEnabled());
        EXPECT_EQ(sheet->KindPage()->KindBox()->count(), QUERY_KIND_COUNT);
        EXPECT_TRUE(SavePagePictures(*sheet, "query-sheet"));
        // No button is pressed after this: a search with results closes the sheet by itself. One
        // without results leaves it open, and the answer then has to cancel it.
        Search(*sheet, "agenda");
    });
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_QUERY));
    ASSERT_EQ(answers.SheetsRun(), 1);

    ASSERT_NE(Results(), nullptr);
    EXPECT_TRUE(Results()->isVisible());
    EXPECT_EQ(Results()->windowTitle(), Screen("ｸｴﾘｰ結果 - \"agenda\" (2個見つかりました)"));
    // "Meeting" has the word as "AGENDA", so its row shows that case is ignored. The two rows
    // agree with the count of 2 in the title.
    EXPECT_EQ(Rows(), (Titles{"Meeting", "Lunch"}));
    EXPECT_EQ(doc->m_listSearchWords.front(), "agenda");
    EXPECT_EQ(doc->m_bSearchActive, 1);
    EXPECT_TRUE(Snapshot(*Results()).save(OutputPath("query-results.png")));

    // The walk: the first result, then the next; nothing before the first.
    EXPECT_TRUE(Enabled(ID_NEXT_RESULT));
    EXPECT_FALSE(Enabled(ID_PREVIOUS_RESULT));
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_NEXT_RESULT));
    EXPECT_EQ(browser->GetPlaceView()->GetSelectedIndex(), PLACE_RECEIVED_MAIL);
    EXPECT_EQ(browser->GetSubView()->GetSelectedIndex(), m_meeting);
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_NEXT_RESULT));
    EXPECT_EQ(browser->GetSubView()->GetSelectedIndex(), m_lunch);
    // "Lunch" is the second of two results, so the walk is at its end and only the way back is
    // left.
    EXPECT_FALSE(Enabled(ID_NEXT_RESULT));
    EXPECT_TRUE(Enabled(ID_PREVIOUS_RESULT));
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_PREVIOUS_RESULT));
    EXPECT_EQ(browser->GetSubView()->GetSelectedIndex(), m_meeting);

    // Sorted by title, the selection stays on its result; the mark and the copy.
    CQueryListCtrl* list = Results()->GetList();
    ASSERT_TRUE(list->OnCmdMsg(ID_QUERY_SORT_TITLE, nullptr));
    EXPECT_EQ(Rows(), (Titles{"Lunch", "Meeting"}));
    // Sorting moves "Meeting" from row 0 to row 1. The selection must follow the result and not
    // stay on the row number.
    EXPECT_EQ(list->SelectedRow()->title, "Meeting");
    ASSERT_TRUE(list->OnCmdMsg(ID_QUERY_MARK, nullptr));
    EXPECT_EQ(list->SelectedRow()->overlay, 3);
    ASSERT_TRUE(list->OnCmdMsg(ID_QUERY_COPY, nullptr));
    // Five fields parted by tabs, the third of them empty. The last is the name of the place,
    // which the document holds in code page 932, so it is converted before the comparison.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString("Meeting\tsender\t\t1\t") +
                  QString::fromStdString(Cp932ToUtf8(doc->GetItemName(PLACE_RECEIVED_MAIL))));

    // The highlight goes with its command; closing only hides the window.
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_EDIT_CLEAR_HIGHLIGHT));
    EXPECT_EQ(doc->m_bSearchActive, 0);
    ASSERT_TRUE(list->OnCmdMsg(ID_QUERY_CLOSE, nullptr));
    EXPECT_FALSE(Results()->isVisible());
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_EDIT_QUERY_RESULTS));
    EXPECT_TRUE(Results()->isVisible());
    // Showing the results again also turns the highlight back on, which the clear command had set
    // to 0.
    EXPECT_EQ(doc->m_bSearchActive, 1);
    // Escape in the main window hides it; with nothing to hide it goes on.
    QTest::keyClick(browser->GetSubView(), Qt::Key_Escape);
    EXPECT_FALSE(Results()->isVisible());
    // The second press finds the window already hidden and must not bring it back, as a toggle
    // would.
    QTest::keyClick(browser->GetSubView(), Qt::Key_Escape);
    EXPECT_FALSE(Results()->isVisible());
}

TEST_F(QueryWindow, TheRelayCommandOpensTheSheetLater)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    Browser(*doc)->ActivateFrame();
    SheetAnswers answers;
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });
    // The command only arranges for the sheet: it returns with SheetsRun() still 0, and the sheet
    // opens once events run. The answers object must live until then, since its destructor puts
    // the former runner back.
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(36879));
    EXPECT_EQ(answers.SheetsRun(), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return answers.SheetsRun() == 1; }));
}

TEST_F(QueryWindow, BadDatesAndASearchWithoutResultsKeepTheSheetOpen)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& base) {
        auto* sheet = dynamic_cast<CQuerySheet*>(&base);
        ASSERT_NE(sheet, nullptr);
        // From after to: refused, the from edit to mend, no search.
        ASSERT_TRUE(sheet->SetActivePage(1));
        CQueryDatePage* dates = sheet->DatePage();
        dates->ModeButton(QUERY_DATE_RANGE)->setChecked(true);
        EXPECT_TRUE(dates->FromEdit()->isEnabled());
        EXPECT_FALSE(dates->MonthsEdit()->isEnabled());
        dates->FromEdit()->setText("2026/3/5");
        dates->ToEdit()->setText("2026/3/1");
        sheet->PressStart();
        // The start is refused before any worker runs: the message is asked for, IsSearching()
        // stays false and the start button stays usable.
        EXPECT_TRUE(ui->WasAsked(1117));
        EXPECT_FALSE(sheet->IsSearching());
        EXPECT_TRUE(sheet->StartButton()->isEnabled());
        // A widget has the focus only in an active window, and a test window may not become active
        // on every desktop, so the focus counts only when the sheet is active.
        EXPECT_TRUE(dates->FromEdit()->hasFocus() || !sheet->isActiveWindow());
        // Only "to" missing: the to edit is the one to mend.
        dates->ToEdit()->clear();
        // Forgets the message of the first try. Without this the next check would pass even if the
        // second start asked nothing.
        ui->Clear();
        sheet->PressStart();
        EXPECT_TRUE(ui->WasAsked(1117));
        EXPECT_FALSE(sheet->IsSearching());

        // With all dates allowed the edits no longer matter, so the search can start although "to"
        // is still empty.
        dates->ModeButton(QUERY_DATE_ALL)->setChecked(true);
        Search(*sheet, "no such words");
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->StatusText()->text(), Screen("検索結果は0個でした"));
        // The date page was in front when the search started; an empty result brings the word page
        // forward.
        EXPECT_EQ(sheet->GetActivePage(), sheet->WordPage());
        // A search switches the inputs off, and switching them back on has to respect the date
        // mode: the word box is usable again, while the from edit stays off.
        EXPECT_FALSE(sheet->DatePage()->FromEdit()->isEnabled());  // mode 0 again
        EXPECT_TRUE(sheet->WordPage()->WordBox()->isEnabled());
        sheet->PressCancel();
    });
    // Search() types over "preset" before starting, so only "no such words" gets into the word
    // history. The result is IDCANCEL although a search was run, as it found nothing.
    EXPECT_EQ(OnQuery(*doc, 0, "preset"), IDCANCEL);
    EXPECT_EQ(answers.SheetsRun(), 1);
    EXPECT_EQ(doc->m_arrSearchResults.size(), 0u);
    EXPECT_EQ(doc->m_listSearchWords.front(), "no such words");
    // The window may never have been made or may be hidden; both mean that no results are shown.
    EXPECT_TRUE(App().GetMainFrame()->GetQueryFrame() == nullptr ||
                !App().GetMainFrame()->GetQueryFrame()->isVisible());

    // The sheet comes back with the word, the date mode and the kind left.
    answers.Queue([&](CMyPropertySheet& base) {
        auto* sheet = dynamic_cast<CQuerySheet*>(&base);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->WordPage()->WordBox()->currentText(), Screen("no such words"));
        EXPECT_EQ(sheet->WordPage()->WordBox()->count(), 1);
        sheet->PressCancel();
    });
    // Called with an empty word, the sheet offers the last one searched. The box has a single
    // entry because "preset" was never searched.
    EXPECT_EQ(OnQuery(*doc, 0, ""), IDCANCEL);
}

TEST_F(QueryWindow, AbortStopsTheSearchAndKeepsTheSheetOpenWithWhatItFound)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    // Enough entries to read that the search is still under way when the
    // member stops it.
    constexpr int kMails = 3000;
    CItemArray* list = doc->LoadContents2(doc->GetItem(PLACE_RECEIVED_MAIL));
    for (int i = 0; i < kMails; ++i)
        AddMail(*list, 10 + i, "bulk", "a needle in the text\r\n");
    list->m_bModified = 1;
    doc->ReleaseContents(list);
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& base) {
        auto* sheet = dynamic_cast<CQuerySheet*>(&base);
        ASSERT_NE(sheet, nullptr);
        sheet->WordPage()->WordBox()->setEditText("needle");
        sheet->PressStart();
        // No events are run between PressStart() and these checks, so they see the sheet just as
        // the start left it.
        EXPECT_TRUE(sheet->IsSearching());
        EXPECT_EQ(sheet->StatusText()->text(), Screen("検索しています..."));
        EXPECT_FALSE(sheet->StartButton()->isEnabled());
        EXPECT_FALSE(sheet->CancelButton()->isEnabled());
        EXPECT_FALSE(sheet->WordPage()->WordBox()->isEnabled());
        sheet->PressCancel();  // nothing closes the sheet meanwhile
        sheet->PressAbort();
        // The search is not over as soon as PressAbort() returns, so events are run until the
        // sheet says so.
        ASSERT_TRUE(RunEventsUntil([&] { return !sheet->IsSearching(); }, 20000));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->StartButton()->isEnabled());
        EXPECT_FALSE(sheet->AbortButton()->isEnabled());
        EXPECT_TRUE(sheet->WordPage()->WordBox()->isEnabled());
        // How many were found before the stop depends on timing, so only the upper bound can be
        // checked: fewer than 3000 means the search did not run to its end.
        EXPECT_LT(doc->m_arrSearchResults.size(), static_cast<size_t>(kMails));
        sheet->PressCancel();
    });
    EXPECT_EQ(OnQuery(*doc, PLACE_RECEIVED_MAIL, ""), IDCANCEL);
    EXPECT_EQ(answers.SheetsRun(), 1);
}

TEST_F(QueryWindow, AComposedTextIsSearchedFromTheWorkerThroughTheWindowThread)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    CItemArray* list = doc->LoadContents2(doc->GetItem(PLACE_SENT_MAIL));
    // This entry's text goes into a file of its own, named after the entry's number: 77 becomes
    // 000077.
    const int32_t draft = list->InsertItem(0, 77, 0, "", "draft", KIND_MAIL_TO_SEND, 0);
    list->m_bModified = 1;
    doc->ReleaseContents(list);
    {
        // The inner braces close the stream, and so write out the text, before the search reads
        // the file. Binary mode keeps the line ends as bare \n on every platform.
        std::ofstream text(doc->MakeDataPath("~C000077.MSG"), std::ios::binary);
        text << "first line\nthe DraftWord is here\n";
    }
    SheetAnswers answers;
    answers.Queue([&](CMyPropertySheet& base) {
        auto* sheet = dynamic_cast<CQuerySheet*>(&base);
        ASSERT_NE(sheet, nullptr);
        Search(*sheet, "draftword");
    });
    // IDOK, as the search found something and the sheet closed by itself.
    EXPECT_EQ(OnQuery(*doc, 0, ""), IDOK);
    ASSERT_EQ(doc->m_arrSearchResults.size(), 1u);
    EXPECT_EQ(Rows(), (Titles{"draft"}));
    QueryTarget target;
    // Turns result number 0 back into its place, its entry and a loaded list. That list is the
    // caller's to release, as the last line of the test does.
    ASSERT_TRUE(FindQueryTarget(*doc, 0, target));
    EXPECT_EQ(target.place, PLACE_SENT_MAIL);
    EXPECT_EQ(target.entry, draft);
    doc->ReleaseContents(target.list);
}
