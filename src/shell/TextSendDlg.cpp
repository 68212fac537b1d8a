/*
 * Each send is a modeless window driven by the host's answers. Start enters the dialog in a map
 * keyed by document and hooks the document's received text, so a line feed reaches OnReceived,
 * which has SendNextLine take one part from m_source and pass it to SendToHost. The first part has
 * no line feed to wait for, so OnInitDialog queues it on a timer. Finishing, failing and
 * cancelling all meet in PostClose, and CloseNow then queues the deletion; the destructor takes
 * the send out of the map and unhooks it.
 */
#include "shell/TextSendDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <map>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "shell/HostInput.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_TEXT_SEND_STARTED = 16839;  // "ﾃｷｽﾄ送信が開始しました"
constexpr uint32_t IDS_TEXT_SEND_ENDED = 16840;    // "ﾃｷｽﾄ送信が終了しました"
constexpr uint32_t IDS_READ_FAILED = 18210;        // "%1 の読み込みに失敗しました。"
constexpr uint32_t IDS_FILE_EMPTY = 18211;         // "%1 は空です。"
constexpr uint32_t IDS_CANNOT_READ = 18299;        // "%1\n読み込みエラー"

// The pointers own nothing: Start puts an entry in and the destructor removes it.
std::map<const CKavDoc*, CTextSendDlg*>& RunningSends()
{
    static std::map<const CKavDoc*, CTextSendDlg*> running;
    return running;
}

QString FromSjis(const std::string& sjis)
{
    return QString::fromStdString(Cp932ToUtf8(sjis));
}

}  // namespace

CTextSendDlg* CTextSendDlg::GetRunning(const CKavDoc& doc)
{
    const auto it = RunningSends().find(&doc);
    return it == RunningSends().end() ? nullptr : it->second;
}

CTextSendDlg* CTextSendDlg::StartTextSend(CKavDoc& doc, const std::string& fileName)
{
    if (IsRunning(doc))
        return nullptr;
    return Start(new CTextSendDlg(doc, fileName, {}, false, false));
}

CTextSendDlg* CTextSendDlg::SendTextFromMemory(CKavDoc& doc, std::string text, bool fromClipboard)
{
    if (IsRunning(doc))
        return nullptr;
    return Start(new CTextSendDlg(doc, {}, std::move(text), true, fromClipboard));
}

CTextSendDlg* CTextSendDlg::Start(CTextSendDlg* dialog)
{
    CKavDoc& doc = dialog->m_doc;
    doc.AddEventLog(IDS_TEXT_SEND_STARTED);
    // Entry and hook are in place before show(), so whatever showing the window sets off already
    // finds the send running.
    RunningSends()[&doc] = dialog;
    doc.m_lineHooks.textSendReceived = [dialog](const char* text, size_t n) { dialog->OnReceived(text, n); };
    dialog->show();
    return dialog;
}

CTextSendDlg::CTextSendDlg(CKavDoc& doc, std::string fileName, std::string text, bool fromMemory, bool fromClipboard)
    : CMyDialog(IDD_TEXT_SEND, nullptr), m_doc(doc), m_strFileName(std::move(fileName)), m_bFromMemory(fromMemory),
      m_bFromClipboard(fromClipboard), m_strPendingText(std::move(text)),
      m_nLineDelay(doc.GetHostSession().m_dwDelayAfterCr)
{
    // CloseNow deletes the window with deleteLater, so Qt must not delete it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(false);
    setWindowTitle(QString::fromUtf8("ﾃｷｽﾄを送信"));
    m_pName = new QLabel(this);
    SetControlId(m_pName, IDC_TEXT_SEND_NAME);
    m_pSent = new QLabel(QStringLiteral("0"), this);
    SetControlId(m_pSent, IDC_TEXT_SEND_SENT);
    m_pTotal = new QLabel(this);
    SetControlId(m_pTotal, IDC_TEXT_SEND_TOTAL);
    m_pProgress = new QProgressBar(this);
    SetControlId(m_pProgress, IDC_TEXT_SEND_PROGRESS);
    m_pProgress->setTextVisible(false);
    m_pPercent = new QLabel(QStringLiteral("0"), this);
    SetControlId(m_pPercent, IDC_TEXT_SEND_PERCENT);
    m_pSkip = new QPushButton(QString::fromUtf8("ｽｷｯﾌﾟ(&S)"), this);
    SetControlId(m_pSkip, IDC_TEXT_SEND_SKIP);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    SetControlId(cancel, 2);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pName, 0, 0, 1, 6);
    grid->addWidget(m_pSent, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("/"), this), 1, 1);
    grid->addWidget(m_pTotal, 1, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("ﾊﾞｲﾄ"), this), 1, 3);
    grid->addWidget(m_pProgress, 2, 0, 1, 4);
    grid->addWidget(m_pPercent, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 2, 5);
    grid->addWidget(m_pSkip, 3, 2, 1, 2);
    grid->addWidget(cancel, 3, 4, 1, 2);
    connect(m_pSkip, &QPushButton::clicked, this, [this] { Skip(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

CTextSendDlg::~CTextSendDlg()
{
    m_source.Close();
    // Only the registered dialog cleans up. The hook holds a raw pointer to it, so it has to be
    // cleared before the object is gone.
    if (GetRunning(m_doc) == this) {
        RunningSends().erase(&m_doc);
        m_doc.m_lineHooks.textSendReceived = nullptr;
        m_doc.AddEventLog(IDS_TEXT_SEND_ENDED);
    }
}

bool CTextSendDlg::OnInitDialog()
{
    m_pName->setText(FromSjis(m_strFileName));
    if (m_strFileName.empty() && m_bFromClipboard) {
        setWindowTitle(QString::fromUtf8("貼り付け"));
        m_pName->setText(QString::fromUtf8("ｸﾘｯﾌﾟﾎﾞｰﾄﾞ"));
    }
    if (m_bFromMemory) {
        m_source.SetText(std::move(m_strPendingText));
        // No percentage can be shown of nothing: an empty text is refused as
        // an empty file is.
        if (m_source.GetTotal() == 0) {
            // Refused without a message but marked as cancelled; returning here also keeps the
            // first part's timer from being started.
            m_bCancelled = true;
            PostClose();
            return true;
        }
    } else if (!m_source.OpenFile(m_strFileName)) {
        Fail(IDS_CANNOT_READ, MB_ICONERROR);
        return true;
    } else if (m_source.GetTotal() == 0) {
        Fail(IDS_FILE_EMPTY, MB_ICONEXCLAMATION);
        return true;
    }
    m_pTotal->setText(QString::number(m_source.GetTotal()));
    // The total is above zero here, which matters because a QProgressBar with the range 0 to 0
    // shows a busy bar instead of progress.
    m_pProgress->setRange(0, static_cast<int>(m_source.GetTotal()));
    // The first part goes once the window has been drawn.
    QTimer::singleShot(0, this, [this] { SendNextLine(); });
    return true;
}

void CTextSendDlg::Fail(uint32_t messageId, uint32_t icon)
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(messageId, icon, 0, m_strFileName);
    m_bCancelled = true;
    PostClose();
}

void CTextSendDlg::OnReceived(const char* bytes, size_t n)
{
    // Only line feed bytes count, so it makes no difference how the host's text is split between
    // calls: "a\nb\n" releases two parts. Once SendNextLine returns false the remaining bytes are
    // passed over.
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] == '\n' && !SendNextLine())
            break;
}

bool CTextSendDlg::SendNextLine()
{
    if (m_bCancelled || m_bClosing || !m_source.IsOpen())
        return false;
    std::string part;
    uint32_t sentBefore = 0;
    if (!m_source.TakeNextPart(part, sentBefore)) {
        if (m_source.ReadFailed()) {
            // With the file closed first, IsOpen is false, so a line feed handled while the
            // message is up cannot read on.
            m_source.Close();
            Fail(IDS_READ_FAILED, MB_ICONERROR);
            return false;
        }
        // Reached when the file gives no further line although IsExhausted had not said so, for
        // example because it became shorter after it was opened.
        ShowProgress(m_source.GetTotal());
        m_bFinished = true;
        PostClose();
        return false;
    }
    // The figure is what went before this part, so it stands at 0 for the first part and reaches
    // the total only when the source is exhausted.
    ShowProgress(sentBefore);
    // Skip calls this same method, so its button is off until the part has been handed over.
    // m_bCancelled is read again afterwards in case Cancel ran during the call.
    m_pSkip->setEnabled(false);
    if (!SendToHost(m_doc, part) || m_bCancelled)
        return false;
    m_pSkip->setEnabled(true);
    if (m_nLineDelay != 0)
        QThread::msleep(m_nLineDelay);
    // Checked straight after sending, so the last part ends the send without waiting for one more
    // line feed.
    if (m_source.IsExhausted()) {
        ShowProgress(m_source.GetTotal());
        m_bFinished = true;
        PostClose();
        return false;
    }
    return true;
}

void CTextSendDlg::ShowProgress(uint32_t value)
{
    if (!isMinimized())
        m_pSent->setText(QString::number(value));
    m_pProgress->setValue(static_cast<int>(value));
    const uint32_t total = m_source.GetTotal();
    // The 64-bit factor keeps the product from overflowing: 50,000,000 bytes times 100 no longer
    // fits in 32 bits. The division rounds down, so 1999 of 2000 shows 99.
    m_pPercent->setText(QString::number(total == 0 ? 0 : static_cast<uint32_t>(value * 100ULL / total)));
}

void CTextSendDlg::changeEvent(QEvent* event)
{
    // ShowProgress leaves the sent label alone while minimized, so it is brought up to date here.
    // The read position includes the whole current line and can be ahead of the figure
    // ShowProgress gives.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        m_pSent->setText(QString::number(m_source.GetReadPosition()));
    CMyDialog::changeEvent(event);
}

void CTextSendDlg::Cancel()
{
    m_bCancelled = true;
    PostClose();
}

void CTextSendDlg::closeEvent(QCloseEvent* event)
{
    // The close box must not close the window directly; it takes the same deferred way out as the
    // cancel button.
    event->ignore();
    Cancel();
}

void CTextSendDlg::PostClose()
{
    if (m_bClosing)
        return;
    // The flag lets only one close be queued and stops further parts. The zero timer lets callers
    // still on the stack, such as the loop in OnReceived, return before the window goes.
    m_bClosing = true;
    QTimer::singleShot(0, this, [this] { CloseNow(); });
}

void CTextSendDlg::CloseNow()
{
    m_source.Close();
    hide();
    // The destructor runs later from the event loop; until then IsRunning stays true and a new
    // send for the document is refused.
    deleteLater();
}

QString CTextSendDlg::GetSourceName() const
{
    return m_pName->text();
}

QString CTextSendDlg::GetSentText() const
{
    return m_pSent->text();
}

int CTextSendDlg::GetPercent() const
{
    return m_pPercent->text().toInt();
}
