// The page and sheet bases: the help table of a page, the sheet's remembered
// page and its one-time relabelled Cancel, a page that refuses to be left, the
// wizard's buttons and results, and the modeless sheet's pin and hiding.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "shell/MainFrame.h"
#include "framework/TestUiServices.h"
#include "framework/qt/PropertyFrame.h"
#include "settings/ModelessSheetHost.h"
#include "settings/MyModelessSheet.h"
#include "settings/MyPropertyPage.h"
#include "settings/MyPropertySheet.h"

namespace {

// Control 12 is left out, so that the first test can see what a page answers for a control without
// a row.
const HelpIdPair kHelp[] = {{11, 0x700}, {IDC_RESET, HELP_RESET}, {0, 0}};

// A page with one checked number and one plain edit. It counts the calls the sheet makes, and its
// fields are public so that a test can set them before the sheet runs and read them afterwards.
class NumberPage : public CMyPropertyPage {
public:
    // The second argument is what OnWizardNext() answers: 0 goes on to the following page, any
    // other number is the id of the page to go to.
    explicit NumberPage(uint32_t id, int next = 0) : CMyPropertyPage(id, "page"), m_nNext(next)
    {
        auto* layout = new QVBoxLayout(this);
        // The range is 16 to 79, so 79 is the last number accepted and 80 the first one refused.
        edit = new CSpinEdit(16, 79, this);
        SetControlId(edit, 11);
        other = new QLineEdit(this);
        SetControlId(other, 12);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(MakeResetButton());
    }
    const HelpIdPair* GetHelpIds() const override { return kHelp; }
    // With save true the number goes from the edit into value, with false from value into the
    // edit. A false return means the number was bad, and the page is then not left.
    bool DoDataExchange(bool save) override { return ExchangeInt(edit, value, save); }
    bool OnSetActive() override
    {
        ++activations;
        // Set each time the page comes to the front, so a test may still change the page's buttons
        // after making it.
        GetSheet()->SetWizardButtons(buttons);
        return true;
    }
    int OnWizardNext() override { return m_nNext; }
    void OnReset() override
    {
        value = 70;
        DoDataExchange(false);
    }
    void OnOK() override { ++oks; }

    CSpinEdit* edit;
    QLineEdit* other;
    int32_t value = 20;
    int activations = 0, oks = 0;
    uint32_t buttons = PSWIZB_NEXT;
    int m_nNext;
};

class SheetBases : public testing::Test {
protected:
    // The application object outlives the fixture, so TearDown() clears the pointer again; left in
    // place it would point at a destroyed m_ui.
    void SetUp() override { GetApp().m_pUiServices = &m_ui; }
    void TearDown() override { GetApp().m_pUiServices = nullptr; }
    // Must be declared before m_ui, which is built from it; members are made in the order of their
    // declaration.
    CMessageQueue m_queue;
    CTestUiServices m_ui{m_queue};
};

TEST_F(SheetBases, APageAnswersHelpFromItsTableAndNamesOtherControlsByTheirId)
{
    CMyPropertySheet sheet(QStringLiteral("sheet"), nullptr);
    auto* page = new NumberPage(1);
    sheet.AddPage(page);
    AnswerDialog(sheet, [&] {
        EXPECT_EQ(page->HelpModeId(11), 0x700u);
        EXPECT_EQ(page->HelpModeId(IDC_RESET), HELP_RESET);
        // An id without a row is answered with 0x10000 added, so 12 gives 0x1000C. Id 0 means no
        // control and stays 0.
        EXPECT_EQ(page->HelpModeId(12), 0x10000u + 12);
        EXPECT_EQ(page->HelpModeId(0), 0u);
        page->GetDlgItem(IDC_RESET)->setFocus();
        qobject_cast<QPushButton*>(page->GetDlgItem(IDC_RESET))->click();
        // The click ends in OnReset(), which sets value to 70 and writes it into the edit by
        // DoDataExchange(false).
        EXPECT_EQ(page->edit->value(), 70);
    });
}

TEST_F(SheetBases, ASheetKeepsItsLastPageRefusesABadNumberAndRelabelsCancelOnce)
{
    // The last argument is the index of the page to open with, here the second one.
    CMyPropertySheet sheet(QStringLiteral("sheet"), nullptr, 1);
    auto* first = new NumberPage(1);
    auto* second = new NumberPage(2);
    sheet.AddPage(first);
    sheet.AddPage(second);
    const int result = AnswerDialog(sheet, [&] {
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(sheet.OkButton()->text(), QStringLiteral("OK"));
        // The text is put into the inner edit, as typing would do, so that a number beyond the
        // range can get in at all.
        second->edit->Edit()->setText(QStringLiteral("80"));
        EXPECT_FALSE(sheet.SetActivePage(0));  // the page keeps the focus
        EXPECT_EQ(m_ui.AskedCount(), 1u);
        EXPECT_TRUE(second->edit->hasFocus() || !sheet.isActiveWindow());
        second->edit->Edit()->setText(QStringLiteral("79"));
        EXPECT_TRUE(sheet.SetActivePage(0));
        sheet.CancelToClose();
        // Called a second time to show that repeating it changes nothing.
        sheet.CancelToClose();
        EXPECT_EQ(sheet.CancelButton()->text(), Screen("閉じる"));
        EXPECT_TRUE(sheet.IsCancelRelabelled());
        sheet.PressOk();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(second->value, 79);
    // One OnOK() for each of the two pages.
    EXPECT_EQ(first->oks + second->oks, 2);
    // The last change of page went to index 0, and that is what the sheet remembers after it has
    // closed.
    EXPECT_EQ(sheet.GetLastActivePage(), 0);
}

TEST_F(SheetBases, AWizardGoesByItsPagesAnswersAndEndsWithFinish)
{
    CMyPropertySheet sheet(QString(), nullptr);
    sheet.SetWizardMode();
    // 103 is a page id and not an index: from index 0 the wizard goes to index 2, and the page
    // between is never activated.
    auto* one = new NumberPage(101, 103);  // skips the second page
    auto* two = new NumberPage(102);
    auto* three = new NumberPage(103);
    one->SetCaption(QStringLiteral("wizard page"));
    // Works although the page is already made, because the buttons are read only when the page is
    // activated.
    three->buttons = PSWIZB_BACK | PSWIZB_FINISH;
    sheet.AddPage(one);
    sheet.AddPage(two);
    sheet.AddPage(three);
    const int result = AnswerDialog(sheet, [&] {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("wizard page"));
        EXPECT_FALSE(sheet.BackButton()->isEnabled());
        EXPECT_TRUE(sheet.NextButton()->isVisible());
        sheet.PressNext();
        EXPECT_EQ(sheet.GetActiveIndex(), 2);
        EXPECT_EQ(two->activations, 0);
        EXPECT_TRUE(sheet.FinishButton()->isVisible());
        EXPECT_FALSE(sheet.NextButton()->isVisible());
        sheet.PressBack();
        // Back goes by the order of the pages and not by the way taken, so it lands on page 102,
        // which had been skipped. That page answers 0, so Next leads to 103 and its Finish button.
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        sheet.PressNext();
        sheet.PressFinish();
    });
    // Finish ends a wizard with its own result, not with IDOK.
    EXPECT_EQ(result, ID_WIZFINISH);
}

TEST_F(SheetBases, AModelessSheetHidesItsHostAndHidingOrEscUnpinsIt)
{
    auto* host = new QWidget;
    auto* sheet = new CMyModelessSheet(host);
    sheet->AddPage(new NumberPage(1));
    host->show();
    sheet->show();
    RunEventsFor(10);
    EXPECT_EQ(CMyModelessSheet::ToolTipText(ID_SHEET_PIN), Screen("ずっと表示"));
    EXPECT_EQ(CMyModelessSheet::ToolTipText(ID_SHEET_HELP), Screen("ﾍﾙﾌﾟ"));
    sheet->PinAction()->trigger();
    EXPECT_TRUE(sheet->IsPinned());
    sheet->KeepSheet();
    EXPECT_TRUE(sheet->IsKeptVisible());
    sheet->Hide();
    EXPECT_FALSE(sheet->IsPinned());
    // Hide() takes away the whole host window, not just the sheet inside it, and drops the pin.
    EXPECT_FALSE(host->isVisible());
    // Esc hides and unpins too.
    host->show();
    sheet->Pin();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet, so the result does not depend on which window has the focus.
    QApplication::sendEvent(sheet, &esc);
    EXPECT_FALSE(sheet->IsPinned());
    EXPECT_FALSE(host->isVisible());
    // The sheet was made with the host as parent and goes with it.
    delete host;
}

// These tests need the real main window, since the sheet treats going back to it differently from
// going to any other window.
class ModelessSheetOverTheMainWindow : public testing::Test, public ShellFixture {};

TEST_F(ModelessSheetOverTheMainWindow, GoingBackToTheMainWindowHidesItUnlessPinnedOrKept)
{
    CreateMember("KAV00001", "pw");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pw"}));
    QWidget* main = app.GetMainFrame();
    QWidget other;
    auto* host = new QWidget;
    auto* sheet = new CMyModelessSheet(host);
    sheet->AddPage(new NumberPage(1));
    host->show();
    RunEventsFor(10);
    sheet->OnDeactivate(&other);  // towards another window: nothing changes
    EXPECT_TRUE(host->isVisible());
    sheet->Pin();
    sheet->OnDeactivate(main);
    EXPECT_TRUE(host->isVisible());
    sheet->PinAction()->trigger();  // unpinned
    sheet->KeepSheet();  // a help pop-up of the sheet took the focus
    sheet->OnDeactivate(main);
    EXPECT_TRUE(host->isVisible());
    // Being kept lasts for one deactivation only. This one used it up and left the host visible;
    // the next one hides it.
    EXPECT_FALSE(sheet->IsKeptVisible());
    sheet->OnDeactivate(main);  // the next time it goes
    EXPECT_FALSE(host->isVisible());
    delete host;
    EXPECT_TRUE(CloseMainWindow());
}

TEST_F(ModelessSheetOverTheMainWindow, ItsHostHidesItOnCloseAndItsHelpButtonStartsTheMainWindowsHelpMode)
{
    CreateMember("KAV00001", "pw");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pw"}));
    CMainFrame* main = app.GetMainFrame();
    // The host calls this function with its own frame to get the sheet made inside it. The
    // argument before it is the pinned state that the sheet starts with.
    CPropertyFrame* host = CreateModelessSheetHost(main, true, [](QWidget* frame) {
        auto* sheet = new CMyModelessSheet(frame);
        sheet->AddPage(new NumberPage(1));
        return sheet;
    });
    ASSERT_NE(host, nullptr);
    auto* sheet = dynamic_cast<CMyModelessSheet*>(host->GetSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(host->parentWidget(), main);
    EXPECT_TRUE(sheet->IsPinned());  // handed on by the host
    host->show();
    RunEventsFor(10);

    sheet->HelpAction()->trigger();
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    EXPECT_TRUE(sheet->IsKeptVisible());
    // The button follows the help mode only when the main window runs its idle work, so RunIdle()
    // is needed after entering the mode and again after leaving it.
    main->RunIdle();
    EXPECT_TRUE(sheet->IsHelpModeShown());
    EXPECT_TRUE(sheet->HelpAction()->isChecked());
    // The mode belongs to the whole application and would otherwise stay on after the test.
    QWhatsThis::leaveWhatsThisMode();
    main->RunIdle();
    EXPECT_FALSE(sheet->IsHelpModeShown());
    EXPECT_FALSE(sheet->HelpAction()->isChecked());

    // Closing the host hides the sheet, unpinned, and keeps it for the next showing.
    EXPECT_FALSE(host->close());
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(sheet->IsPinned());
    host->show();
    EXPECT_EQ(host->GetSheet(), sheet);
    EXPECT_TRUE(CloseMainWindow());
}

}  // namespace
