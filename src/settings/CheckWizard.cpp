/*
 * Runs the consistency check of the data files as a three-page wizard: options, progress and
 * outcome. The later pages hold const references to the earlier ones: the check page takes the log
 * choice from the options page, and the outcome page reads the counts from the check page. Showing
 * the check page starts the work, and its completion, not a button, moves the wizard on to the
 * outcome.
 */
#include "settings/CheckWizard.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "patrol/ConnectionSettings.h"
#include "settings/HowToConnectSheet.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_FILE_CHECK = 1158;  // "ﾌｧｲﾙのﾁｪｯｸ"
// Holds nothing but the end pair, so the pages can return a valid table that names no topic.
const HelpIdPair kNoHelp[] = {{0, 0}};

// The three pages share one size, large enough for their longest line.
QVBoxLayout* PageLayout(QWidget* page)
{
    page->setMinimumSize(400, 170);
    return new QVBoxLayout(page);
}

QLabel* Text(QWidget* parent, QVBoxLayout* layout, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- options

CCheckWiz1::CCheckWiz1() : CMyPropertyPage(IDD, CHECK_WIZARD_CAPTION)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, Tr("ﾃﾞｰﾀ ﾌｧｲﾙの整合性をﾁｪｯｸします。"));
    m_pLog = new QCheckBox(Tr("ﾛｸﾞを記録する(&L)"), this);
    SetControlId(m_pLog, IDC_LOG);
    layout->addWidget(m_pLog);
    layout->addStretch(1);
    Text(this, layout, Tr("[次へ] を押すと、ﾌｧｲﾙのﾁｪｯｸを開始します。"));
}

const HelpIdPair* CCheckWiz1::GetHelpIds() const
{
    return kNoHelp;
}

bool CCheckWiz1::DoDataExchange(bool save)
{
    ExchangeCheck(m_pLog, m_bLog, save);
    return true;
}

bool CCheckWiz1::OnSetActive()
{
    // Only Next is offered, as no page comes before this one.
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return true;
}

// ---------------------------------------------------------------- the check

CCheckWiz2::CCheckWiz2(CKavDoc& doc, const CCheckWiz1& options, CMessageQueue& queue, CEvent* cancel)
    : CWorkerPage(IDD, CHECK_WIZARD_CAPTION, queue, cancel), m_doc(doc), m_options(options)
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, Tr("ﾌｧｲﾙの整合性をﾁｪｯｸしています..."));
    SetControlId(m_ctlProgress, IDC_PROGRESS);
    layout->addWidget(m_ctlProgress);
    layout->addStretch(1);
    Text(this, layout, Tr("[ｷｬﾝｾﾙ] を押すと、ﾌｧｲﾙのﾁｪｯｸを中止します。"));
}

const HelpIdPair* CCheckWiz2::GetHelpIds() const
{
    return kNoHelp;
}

bool CCheckWiz2::OnSetActive()
{
    // No wizard button is offered while the check runs; the page's text points to Cancel as the
    // way to stop it.
    GetSheet()->SetWizardButtons(0);
    // If the page is activated again during a check, this keeps a second one from starting on the
    // same document.
    if (IsWorking())
        return true;
    m_doc.BeginFileCheck();
    // Copied once at the start, so the outcome page reports with the setting the check really ran
    // with.
    m_bLog = m_options.m_bLog;
    const bool log = m_bLog != 0;
    // The work captures the document by reference and the log choice by value, so it does not read
    // the page's members while running. The document must outlive the work.
    CKavDoc& doc = m_doc;
    // No thread: the check ends as stopped, and the page says so.
    StartWork([&doc, log](CWorkerContext& context) { return FileCheckThreadProc(doc, context, log); },
              PackW<WM_KAV_WORKDONE>(Code{-1}));
    return true;
}

void CCheckWiz2::OnWorkDone(WPARAM result, LPARAM second)
{
    // Both counts are stored before the page switch below, since the outcome page reads them from
    // here when it initialises.
    m_nFound = static_cast<int>(ReadW<WM_KAV_WORKDONE>(result).value);
    m_nRepaired = static_cast<int>(ReadL<WM_KAV_WORKDONE>(second).value);
    GetSheet()->SetActivePage(GetSheet()->FindPageByTemplate(CCheckWiz3::IDD));
    m_doc.UpdateAllViews(HINT_END_BULK, nullptr);
}

// ---------------------------------------------------------------- the outcome

CCheckWiz3::CCheckWiz3(CKavDoc& doc, const CCheckWiz2& check)
    : CMyPropertyPage(IDD, CHECK_WIZARD_CAPTION), m_doc(doc), m_check(check)
{
    QVBoxLayout* layout = PageLayout(this);
    m_pOutcome = Text(this, layout, Tr("ﾌｧｲﾙのﾁｪｯｸが終了しました。異常は見つかりませんでした。"));
    SetControlId(m_pOutcome, IDC_OUTCOME);
    layout->addStretch(1);
    Text(this, layout, Tr("[完了] を押すと、このｳｨｻﾞｰﾄﾞを終了します。"));
}

const HelpIdPair* CCheckWiz3::GetHelpIds() const
{
    return kNoHelp;
}

bool CCheckWiz3::OnInitDialog()
{
    // An empty report leaves the constructor's sentence standing, which says that nothing wrong
    // was found.
    const std::string text = m_doc.ReportFileCheckOutcome(m_check.m_nFound, m_check.m_nRepaired, m_check.m_bLog != 0);
    if (!text.empty())
        m_pOutcome->setText(ScreenSjis(text));
    return CMyPropertyPage::OnInitDialog();
}

bool CCheckWiz3::OnSetActive()
{
    GetSheet()->SetWizardButtons(PSWIZB_FINISH);
    return true;
}

// ---------------------------------------------------------------- the sheet

CCheckWizard::CCheckWizard(CKavDoc& doc, QWidget* parent, CMessageQueue& queue, CEvent* cancel)
    : CMyPropertySheet(TrId(IDS_FILE_CHECK), parent)
{
    SetWizardMode();
    // Each page takes a reference to the one created before it, so this order of construction
    // matters.
    m_pOptions = new CCheckWiz1;
    m_pCheck = new CCheckWiz2(doc, *m_pOptions, queue, cancel);
    m_pOutcome = new CCheckWiz3(doc, *m_pCheck);
    AddPage(m_pOptions);
    AddPage(m_pCheck);
    AddPage(m_pOutcome);
}

int RunFileCheckWizard(CKavDoc& doc, QWidget* parent)
{
    // The check reports back through the main window's queue, so without one the wizard is not
    // opened. The caller gets IDCANCEL, the same as for a cancelled wizard.
    CWnd* main = GetApp().GetMainWnd();
    if (main == nullptr || main->GetQueue() == nullptr)
        return IDCANCEL;
    // Declared before the wizard and therefore destroyed after it, so the guard is held for the
    // whole modal run.
    SheetGuard guard;
    if (!guard.Acquired())
        return IDCANCEL;
    CCheckWizard wizard(doc, parent, *main->GetQueue(), GetConnectionSettings().GetFileCheckCancelEvent());
    return wizard.DoModal();
}
