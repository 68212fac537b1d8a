#include "patrol/XferPort.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "platform/PlainFile.h"
#include "store/CommPort.h"
#include "store/PathUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Waits for input and for room in the serial queue are cut into slices this
// long, so an abort is seen at once however long the wait may be.
constexpr uint32_t kAbortSliceMs = 50;
// A name the host leaves empty still gives a file.
constexpr const char* kUnnamedDownload = "download.bin";

}  // namespace

LRESULT SendTransferNotice(WPARAM code, LPARAM value)
{
    return SendToMain<WM_KAV_XFERNOTIFY>(Code{static_cast<intptr_t>(code)}, Code{value});
}

CXferPort::CXferPort(CommPort& port, TransferSetup setup) : m_port(port), m_setup(std::move(setup))
{
    if (!m_setup.notify)
        m_setup.notify = SendTransferNotice;
}

CXferPort::~CXferPort()
{
    HandBack();
}

void CXferPort::HandBack()
{
    // The host's next prompt may already sit here or in the staging buffer: all
    // of it goes back. It is copied out under the lock and handed on outside it,
    // because the UI thread's receive path takes the same lock. The line's bytes
    // stay the transfer's until nothing is left to hand back: bytes read after
    // the hand-back would otherwise reach the patrol before it (a prompt before
    // the failure notice that it follows).
    std::vector<char> rest(m_abInput + m_nInputPos, m_abInput + m_nInputPos + m_nInputLeft);
    m_nInputLeft = 0;
    for (;;) {
        {
            CSingleLock lock(m_port.m_csPort);
            rest.insert(rest.end(), m_port.m_abStaging, m_port.m_abStaging + m_port.m_nStaged);
            m_port.m_nStaged = 0;
            if (rest.empty()) {
                m_port.m_bTransfer = false;
                return;
            }
        }
        Notify(XFER_RETURNLENGTH, static_cast<LPARAM>(rest.size()));
        Notify(XFER_RETURNTEXT, reinterpret_cast<LPARAM>(rest.data()));
        rest.clear();
    }
}

LRESULT CXferPort::Notify(WPARAM code, LPARAM value)
{
    return m_setup.notify ? m_setup.notify(code, value) : 0;
}

bool CXferPort::IsAborted() const
{
    return m_port.m_bAbort.load();
}

// ---- Input

int CXferPort::GetByte(uint32_t milliseconds)
{
    if (IsAborted())
        return XFER_ABORTED;
    if (m_nInputLeft == 0) {
        m_nInputPos = 0;
        const int got = Refill(milliseconds);
        if (got < 0)
            return got;
    }
    --m_nInputLeft;
    return m_abInput[m_nInputPos++];
}

int CXferPort::Refill(uint32_t milliseconds)
{
    const uint32_t start = GetTickCount32();
    for (;;) {
        if (IsAborted())
            return XFER_ABORTED;
        {
            CSingleLock lock(m_port.m_csPort);
            if (m_port.m_nStaged > 0) {
                const size_t count = static_cast<size_t>(m_port.m_nStaged);
                std::memcpy(m_abInput, m_port.m_abStaging, count);
                m_port.m_nStaged = 0;
                m_nInputPos = 0;
                m_nInputLeft = count;
            }
        }
        if (m_nInputLeft > 0) {
            if (m_nInputLeft == CommPort::STAGING_SIZE && m_setup.inputTaken)
                m_setup.inputTaken();
            return static_cast<int>(m_nInputLeft);
        }
        const uint32_t spent = GetTickCount32() - start;
        if (milliseconds == 0 || spent >= milliseconds)
            return XFER_TIMEOUT;
        if (m_port.m_hRecvEvent.Wait(std::min(kAbortSliceMs, milliseconds - spent)))
            m_port.m_hRecvEvent.ResetEvent();
    }
}

// ---- Output

bool CXferPort::SocketSend(const uint8_t* data, size_t count)
{
    return m_setup.socketSend && m_setup.socketSend(data, count);
}

bool CXferPort::WaitOutputQueue(size_t limit)
{
    for (;;) {
        if (IsAborted())
            return false;
        const SerialResult result = m_port.m_hComm.WaitOutputQueue(limit, kAbortSliceMs);
        if (result == SerialResult::Ok)
            return true;
        if (result == SerialResult::CarrierLost || result == SerialResult::Hangup || result == SerialResult::Closed) {
            m_port.m_bAbort = true;
            return false;
        }
        if (result != SerialResult::TimedOut)
            return false;
    }
}

bool CXferPort::WriteSerial(const uint8_t* data, size_t count)
{
    const size_t limit = m_port.m_nOutputLimit;
    if (!WaitOutputQueue(limit > count ? limit - count : 0))
        return false;
    size_t written = 0;
    return m_port.m_hComm.Write(data, count, written) == SerialResult::Ok && written == count && !IsAborted();
}

bool CXferPort::WriteOut(const uint8_t* data, size_t count)
{
    if (IsAborted())
        return false;
    return m_port.m_bTelnet ? SocketSend(data, count) && !IsAborted() : WriteSerial(data, count);
}

bool CXferPort::Collect(uint8_t byte)
{
    const bool doubled = m_port.m_bTelnet && byte == 0xFF;
    const size_t need = doubled ? 2 : 1;
    if (m_nOutput + need > OUTPUT_SIZE) {
        if (!Flush())
            return false;
        m_bBuffered = true;
    }
    m_abOutput[m_nOutput++] = byte;
    if (doubled)
        m_abOutput[m_nOutput++] = byte;
    return true;
}

bool CXferPort::PutByte(uint8_t byte)
{
    if (m_bBuffered)
        return Collect(byte) && !IsAborted();
    const uint8_t wire[2] = {byte, byte};
    return WriteOut(wire, m_port.m_bTelnet && byte == 0xFF ? 2 : 1);
}

bool CXferPort::PutBytes(const uint8_t* data, size_t count)
{
    const bool wasBuffered = m_bBuffered;
    if (m_nOutput > 0 && !Flush())
        return false;
    m_bBuffered = true;
    for (size_t i = 0; i < count; ++i) {
        if (!Collect(data[i]))
            return false;
    }
    const bool ok = Flush();
    m_bBuffered = wasBuffered;
    return ok;
}

bool CXferPort::Flush()
{
    const size_t count = m_nOutput;
    m_nOutput = 0;
    m_bBuffered = false;
    if (IsAborted())
        return false;
    return count == 0 || WriteOut(m_abOutput, count);
}

// ---- File names

bool CXferPort::DownloadName(std::string& name)
{
    m_nMode = XFER_MODE_DOWNLOAD;
    // The host's name never reaches outside the download folder: only its last
    // component counts, and a name the patrol armed replaces it. Either is the
    // host's Shift-JIS; the file is the member's, named in the system's UTF-8.
    std::string base = OutsideFileName(m_setup.downloadName.empty() ? name : m_setup.downloadName);
    if (base.empty())
        base = kUnnamedDownload;
    name = MakeSafeChildPath(m_setup.downloadFolder, base);
    // A file of that name is kept: the download takes the first free numbered
    // name beside it (a mail with the same subject must not replace another's
    // file). With resume on, an existing plain file is continued instead; a
    // link or anything else of the name is never written through.
    if ((!m_setup.resume || !IsPlainFile(name)) && IsTakenName(name)) {
        const std::string numbered = MakeNumberedFileName(name);
        if (!numbered.empty())
            name = numbered;
    }
    return !IsAborted();
}

bool CXferPort::UploadName(std::string& name)
{
    m_nMode = XFER_MODE_UPLOAD;
    if (IsAborted())
        return false;
    // Only the file the patrol announced goes out: the host's name must be its
    // path (as the patrol typed it) or its bare name, so the host cannot pick
    // any other file of the upload folder or beyond.
    const std::string& announced = m_setup.uploadPath;
    if (announced.empty() || (name != announced && name != GetFileNamePart(announced)))
        return false;
    name = announced;
    return true;
}

void CXferPort::RecordReceivedPath(const std::string& path)
{
    if (m_setup.recordPath)
        m_setup.recordPath(path);
}

// ---- Notices

void CXferPort::NotifyStart()
{
    Notify(XFER_BEGIN, 0);
}

void CXferPort::NotifyProgress(uint32_t bytes)
{
    const uint32_t before = m_port.m_nXferDone.exchange(bytes);
    Notify(XFER_PROGRESS, before == 0 ? 1 : 0);
}

void CXferPort::ReportText(const std::string& text)
{
    if (!text.empty())
        Notify(XFER_STATUSTEXT, reinterpret_cast<LPARAM>(text.c_str()));
}

void CXferPort::SetTotalSize(uint32_t bytes)
{
    m_port.m_nXferTotal = bytes;
    m_port.m_nXferDone = 0;
    m_port.m_nXferResumed = 0;
    Notify(XFER_FILESIZE, 0);
}

void CXferPort::SetResumeOffset(uint32_t bytes)
{
    m_port.m_nXferResumed = bytes;
}

void CXferPort::PassChar(uint8_t byte)
{
    Notify(XFER_RETURNBYTE, static_cast<LPARAM>(static_cast<int8_t>(byte)));
}
