/*
 * Runs one file transfer at a time on its own thread and feeds returned bytes back into the
 * session's text. Paths are armed beforehand; Start gathers them with the document's settings into
 * a setup that the thread takes over, and the path it records is collected afterwards with
 * TakeReceivedPath. The mutex guards the armed and recorded paths, because recordPath writes while
 * the transfer runs.
 */
#include "patrol/BinaryTransfer.h"

#include "framework/MessageQueue.h"
#include "patrol/DocConnection.h"
#include "patrol/ReceivePath.h"
#include "patrol/TelnetLine.h"
#include "patrol/TransferThread.h"
#include "platform/Thread.h"
#include "store/KavDoc.h"

#include <algorithm>
#include <vector>

namespace {

// Returned bytes are converted in pieces of the staging buffer's size, so the
// conversion's output (at most one byte per byte) always fits.
constexpr size_t kHandBackPiece = CommPort::STAGING_SIZE;
// Limits how long sends are served while stopping; Join follows even when this time runs out.
constexpr uint32_t kJoinMs = 10000;

}  // namespace

CBinaryTransfer::CBinaryTransfer(CKavDoc& doc) : m_doc(doc) {}

CBinaryTransfer::~CBinaryTransfer()
{
    // Set before the wait, so that notices the ending thread still raises return 0 instead of
    // being sent.
    m_bClosing = true;
    if (GetPatrolTransfer() == this)
        SetPatrolTransfer(nullptr);
    StopAndWait();
}

void CBinaryTransfer::StopAndWait()
{
    if (!m_pThread)
        return;
    if (m_pThread->IsRunning())
        m_doc.GetCommPort().m_bAbort = true;
    // The thread may be inside a sent notice: serve the sends while waiting.
    if (CMessageQueue* queue = QueueOfThisThread())
        queue->WaitServingSends([this] { return !m_pThread->IsRunning(); }, kJoinMs);
    m_pThread->Join();
    m_pThread.reset();
}

void CBinaryTransfer::ArmDownload(const std::string& folder, const std::string& baseName)
{
    std::lock_guard lock(m_mutex);
    m_strDownloadFolder = folder;
    m_strDownloadName = baseName;
    // Drops the path of an earlier download, so it can't be taken for the result of this one.
    m_strReceived.clear();
}

// Also disarms the folder and name, so the next download falls back to the document's download
// path unless armed again.
std::string CBinaryTransfer::TakeReceivedPath()
{
    std::lock_guard lock(m_mutex);
    std::string path = std::move(m_strReceived);
    m_strReceived.clear();
    m_strDownloadFolder.clear();
    m_strDownloadName.clear();
    return path;
}

void CBinaryTransfer::ArmUpload(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_strUploadPath = path;
}

bool CBinaryTransfer::IsRunning() const
{
    return m_pThread && m_pThread->IsRunning();
}

// The callbacks keep plain pointers to this object, the port and the socket, so all three must
// outlive the transfer.
TransferSetup CBinaryTransfer::MakeSetup()
{
    TransferSetup setup;
    {
        std::lock_guard lock(m_mutex);
        setup.downloadFolder = m_strDownloadFolder.empty() ? m_doc.m_szDownPath : m_strDownloadFolder;
        setup.downloadName = m_strDownloadName;
        setup.uploadPath = m_strUploadPath;
        // An upload is announced for one transfer only.
        m_strUploadPath.clear();
    }
    setup.uploadFolder = m_doc.m_szUpPath;
    setup.packetTimeoutMs = m_nPacketTimeoutMs;
    setup.commandTimeoutMs = m_nCommandTimeoutMs;
    setup.resume = m_bResume;
    setup.notify = [this](WPARAM code, LPARAM value) -> LRESULT {
        return m_bClosing ? 0 : SendTransferNotice(code, value);
    };
    CommPort* port = &m_doc.GetCommPort();
    // Without a transfer socket, socketSend and inputTaken stay unset.
    if (CTcpSocket* socket = GetDocConnection(m_doc).Line().TransferSocket()) {
        setup.socketSend = [socket, port](const uint8_t* data, size_t size) {
            // A send that fails means the connection is lost: the transfer stops
            // at once, and the socket's close notice ends the line.
            if (socket->Send(data, size, CTelnetLine::SEND_TIMEOUT_MS) == SocketSendResult::Sent)
                return true;
            port->m_bAbort = true;
            return false;
        };
        setup.inputTaken = [socket] { socket->RearmRead(); };
    }
    setup.recordPath = [this](const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_strReceived = path;
    };
    return setup;
}

bool CBinaryTransfer::Start()
{
    if (IsRunning())
        return false;
    if (m_pThread)
        m_pThread->Join();  // the last one has sent its end notice already
    m_pThread = std::make_unique<CThread>();
    CommPort* port = &m_doc.GetCommPort();
    // The setup is built on the calling thread, so arming a path after this point affects only a
    // later transfer.
    auto setup = std::make_shared<TransferSetup>(MakeSetup());
    return m_pThread->Start([port, setup] { TransferThreadProc(*port, std::move(*setup)); },
                            ThreadPriority::BelowNormal);
}

// Converts the bytes piece by piece and offers each result first to the text-send hook, then to
// the session's engine.
void CBinaryTransfer::HandBack(const char* data, size_t size)
{
    std::vector<char> text(2 * kHandBackPiece + 1);
    for (size_t pos = 0; pos < size; pos += kHandBackPiece) {
        const size_t n = std::min(kHandBackPiece, size - pos);
        CReceivePath* receive = GetDocConnection(m_doc).m_pReceivePath.get();
        // Without a receive path the bytes are copied unconverted, and the comma expression yields
        // their count n.
        const size_t len = receive ? receive->m_conversion.ConvertReturned(text.data(), text.size(), data + pos, n)
                                   : (std::copy(data + pos, data + pos + n, text.begin()), n);
        if (len == 0)
            continue;
        if (m_doc.m_lineHooks.textSendReceived)
            m_doc.m_lineHooks.textSendReceived(text.data(), len);
        // An absent patrolRunning hook counts as yes; an installed one that returns false keeps
        // the text from the engine, though the hook above has already had it.
        if (!m_doc.m_lineHooks.patrolRunning || m_doc.m_lineHooks.patrolRunning())
            m_doc.GetHostSession().AppendToEngine(text.data(), len);
    }
}
