/*
 * Runs a trash job on a worker thread while a modal dialog shows its progress. RunTrashProgress
 * builds the dialog, Run enters the modal loop, and OnInitDialog starts the worker, which calls
 * back through ITrashProgress. Progress and the end of the job return as messages that OnMessage
 * handles, while place names go to the label as queued calls. Only the end message closes the
 * dialog; cancelling merely asks the job to stop.
 */
#include "shell/TrashProgressDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr int IDC_STATUS = 477;
constexpr int IDC_ANIMATION = 411;
constexpr int IDC_PROGRESS = 475;
constexpr int IDC_PLACE = 576;

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

}  // namespace

CTrashProgressDlg::CTrashProgressDlg(CKavDoc& doc, const TrashProgressRequest& request, CMessageQueue& queue,
                                     QWidget* parent)
    : CMyDialog(IDD, parent),
      m_doc(doc),
      m_request(request),
      m_receiver(queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) {
          return OnMessage(message, wParam, lParam);
      })
{
    setWindowTitle(QStringLiteral("Velumin"));
    auto* layout = new QVBoxLayout(this);
    m_pPicture = new QLabel(this);
    m_pStatus = new QLabel(Text("削除しています..."), this);
    m_pBar = new QProgressBar(this);
    m_pPlace = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    SetControlId(m_pPicture, IDC_ANIMATION);
    SetControlId(m_pStatus, IDC_STATUS);
    SetControlId(m_pBar, IDC_PROGRESS);
    SetControlId(m_pPlace, IDC_PLACE);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    for (QWidget* w : {static_cast<QWidget*>(m_pPicture), static_cast<QWidget*>(m_pStatus),
                       static_cast<QWidget*>(m_pBar), static_cast<QWidget*>(m_pPlace),
                       static_cast<QWidget*>(buttons)})
        layout->addWidget(w);
    m_pPlace->setMinimumWidth(320);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTrashProgressDlg::reject);
}

// Members go in reverse order of declaration, so the worker is destroyed before the receiver it
// reports to.
CTrashProgressDlg::~CTrashProgressDlg() = default;

bool CTrashProgressDlg::Run()
{
    DoModal();
    return m_bResult;
}

// A move to the trash wins over a delete when both bits are set, and work with neither bit counts
// as a restore. A delete gets the in-trash kind only if the list's owner is the trash or lies in
// it and the run is not the auto-delete; a missing list or owner gives the plain delete.
int CTrashProgressDlg::ChooseAnimation() const
{
    const int32_t ops = m_request.m_op.m_nOps;
    if (ops & APPLY_TRASH)
        return ANIMATION_TRASH;
    if (!(ops & APPLY_DELETE))
        return ANIMATION_RESTORE;
    const CItem* owner = m_request.m_pList != nullptr ? m_request.m_pList->GetOwner() : nullptr;
    const bool inTrash = owner != nullptr && ((owner->m_dwFlags & ITEM_IN_TRASH) != 0 || owner->m_nKind == KIND_TRASH);
    return !m_request.m_bAutoDelete && inTrash ? ANIMATION_DELETE_IN_TRASH : ANIMATION_DELETE;
}

bool CTrashProgressDlg::OnInitDialog()
{
    const int32_t ops = m_request.m_op.m_nOps;
    // A plain delete matches neither branch and keeps the text set in the constructor.
    if (ops & APPLY_RESTORE)
        m_pStatus->setText(Text("元に戻しています..."));
    else if (ops & APPLY_TRASH)
        m_pStatus->setText(Text("ごみ箱に移動しています..."));
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    // The clips of the original work are pictures of their own; a still picture
    // of the kind of work stands for them.
    m_nAnimation = ChooseAnimation();
    const QStyle::StandardPixmap picture =
        m_nAnimation == ANIMATION_RESTORE ? QStyle::SP_ArrowBack : QStyle::SP_TrashIcon;
    m_pPicture->setPixmap(style()->standardIcon(picture).pixmap(32, 32));
    CKavDoc* doc = &m_doc;
    // Copied into the job, so the worker reads its own request and not the dialog's member.
    const TrashProgressRequest request = m_request;
    const bool started = m_worker.Start(&m_receiver, &GetTrashCancelEvent(), [this, doc, request](CWorkerContext& c) {
        // Set on the worker before the job begins, so that ReportProgress, called from within the
        // job, finds it.
        m_pContext = &c;
        return static_cast<WPARAM>(doc->TrashThreadProc(request, this) ? 1 : 0);
    });
    if (!started)
        m_receiver.PostMessage(WM_KAV_WORKDONE, 0, 0);
    return true;
}

void CTrashProgressDlg::ReportProgress(int percent)
{
    if (m_pContext != nullptr)
        m_pContext->ReportProgress(percent);
}

void CTrashProgressDlg::ShowPlace(const std::string& title)
{
    const QString text = QString::fromStdString(Cp932ToUtf8(title));
    // Called on the job's thread, where widgets must not be touched. The finished text is captured
    // by value and set later on the label's own thread.
    QMetaObject::invokeMethod(m_pPlace, [label = m_pPlace, text] { label->setText(text); }, Qt::QueuedConnection);
}

LRESULT CTrashProgressDlg::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KAV_WORKPROGRESS) {
        m_pBar->setValue(static_cast<int>(lParam));
    } else if (message == WM_KAV_WORKDONE) {
        // The thread is joined first, so the job is over before the result is stored and the
        // dialog can be destroyed.
        m_worker.Join();
        GetApp().RestoreThreadPriority();
        m_bResult = wParam != 0;
        // Accepted even for a failed job, as Run ignores the dialog code and returns m_bResult.
        // Closing goes through done, because reject is overridden to cancel only.
        QDialog::done(QDialog::Accepted);
    }
    return 0;
}

// Does not call the base class, which would close the dialog under a running job. The request
// decides whether the worker itself or the trash's own cancel request is used.
void CTrashProgressDlg::reject()
{
    if (m_request.m_bInterruptible)
        m_worker.Cancel();
    else
        RequestTrashCancel();
}

bool CTrashDialogsOnScreen::RunTrashProgress(CKavDoc& doc, const TrashProgressRequest& request)
{
    // The worker reaches the store through the main window; without one its
    // changes would run on the worker itself, beside the UI thread.
    if (GetApp().GetMainWnd() == nullptr)
        return doc.TrashThreadProc(request, nullptr);
    CTrashProgressDlg dialog(doc, request, m_queue, m_pParent);
    return dialog.Run();
}
