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
#include "platform/Thread.h"
#include "settings/HowToConnectSheet.h"
#include "settings/SheetText.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_FILE_CHECK = 1158;  // "ﾌｧｲﾙのﾁｪｯｸ"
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
    GetSheet()->SetWizardButtons(PSWIZB_NEXT);
    return true;
}

// ---------------------------------------------------------------- the check

CCheckWiz2::CCheckWiz2(CKavDoc& doc, const CCheckWiz1& options, CMessageQueue& queue, CEvent* cancel)
    : CMyPropertyPage(IDD, CHECK_WIZARD_CAPTION),
      m_doc(doc),
      m_options(options),
      m_pCancel(cancel ? cancel : &m_ownCancel),
      m_pReceiver(std::make_unique<CHandlerWnd>(
          queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) { return OnWorkerMessage(message, wParam, lParam); }))
{
    QVBoxLayout* layout = PageLayout(this);
    Text(this, layout, Tr("ﾌｧｲﾙの整合性をﾁｪｯｸしています..."));
    m_ctlProgress = new QProgressBar(this);
    SetControlId(m_ctlProgress, IDC_PROGRESS);
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setValue(0);
    layout->addWidget(m_ctlProgress);
    layout->addStretch(1);
    Text(this, layout, Tr("[ｷｬﾝｾﾙ] を押すと、ﾌｧｲﾙのﾁｪｯｸを中止します。"));
}

// A worker still running is stopped and waited for before the page goes.
CCheckWiz2::~CCheckWiz2() = default;

const HelpIdPair* CCheckWiz2::GetHelpIds() const
{
    return kNoHelp;
}

bool CCheckWiz2::OnSetActive()
{
    GetSheet()->SetWizardButtons(0);
    if (IsChecking())
        return true;
    m_doc.BeginFileCheck();
    m_ctlProgress->setRange(0, 100);
    m_ctlProgress->setValue(0);
    m_bLog = m_options.m_bLog;
    m_bChecking = true;
    const bool log = m_bLog != 0;
    CKavDoc& doc = m_doc;
    if (!m_worker.Start(m_pReceiver.get(), m_pCancel,
                        [&doc, log](CWorkerContext& context) { return FileCheckThreadProc(doc, context, log); })) {
        // No thread: the check ends as stopped, and the page says so.
        m_pReceiver->PostMessage(WM_KAV_WORKDONE, PackW<WM_KAV_WORKDONE>(Code{-1}), PackL<WM_KAV_WORKDONE>(Code{0}));
    }
    return true;
}

bool CCheckWiz2::OnQueryCancel()
{
    if (!IsChecking())
        return true;
    // The worker runs below normal: this thread steps back until it has stopped.
    m_worker.Cancel();
    SetCurrentThreadPriority(ThreadPriority::BelowNormal);
    return false;
}

LRESULT CCheckWiz2::OnWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KAV_WORKPROGRESS) {
        m_ctlProgress->setValue(static_cast<int>(ReadL<WM_KAV_WORKPROGRESS>(lParam).value));
    } else if (message == WM_KAV_WORKDONE) {
        m_nFound = static_cast<int>(ReadW<WM_KAV_WORKDONE>(wParam).value);
        m_nRepaired = static_cast<int>(ReadL<WM_KAV_WORKDONE>(lParam).value);
        m_worker.Join();
        m_bChecking = false;
        GetApp().RestoreThreadPriority();
        GetSheet()->SetActivePage(GetSheet()->FindPageByTemplate(CCheckWiz3::IDD));
        m_doc.UpdateAllViews(HINT_END_BULK, nullptr);
    }
    return 0;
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
    m_pOptions = new CCheckWiz1;
    m_pCheck = new CCheckWiz2(doc, *m_pOptions, queue, cancel);
    m_pOutcome = new CCheckWiz3(doc, *m_pCheck);
    AddPage(m_pOptions);
    AddPage(m_pCheck);
    AddPage(m_pOutcome);
}

int RunFileCheckWizard(CKavDoc& doc, QWidget* parent)
{
    CWnd* main = GetApp().GetMainWnd();
    if (main == nullptr || main->GetQueue() == nullptr)
        return IDCANCEL;
    SheetGuard guard;
    if (!guard.Acquired())
        return IDCANCEL;
    CCheckWizard wizard(doc, parent, *main->GetQueue(), GetConnectionSettings().GetFileCheckCancelEvent());
    return wizard.DoModal();
}
