/*
 * Makes one receive path for each document and ties it to the line, the transfer and the views
 * through callbacks. Received bytes come in through the line's convertReceived hook and pass to
 * the conversion. Telnet filtering, replies and transfer starts go back out through the document.
 * Opening and closing the raw log and the caret tick hang on the same line hooks.
 */
#include "patrol/ReceivePath.h"

#include "framework/UpdateHint.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/DocConnection.h"
#include "patrol/TelnetLine.h"
#include "store/KavDoc.h"

CReceivePath::CReceivePath(CKavDoc& doc) : m_conversion(doc.m_TermRing, &m_rawLog) {}

namespace {

// The raw log takes the member's settings as they are when a line opens, so a
// change in the settings sheet applies from the next connection on.
void OpenRawLog(CKavDoc& doc, CRawLog& log)
{
    // The four settings go in before OpenLog, so the log opens with this connection's mode, file,
    // prefix and path.
    log.SetLogMode(doc.m_nLogMode);
    log.SetLogFile(doc.m_strLogFile);
    log.SetLogPrefix(doc.m_strLogPrefix);
    log.SetLogPath(doc.m_szLogPath);
    log.OpenLog();
}

}  // namespace

CReceivePath& InstallReceivePath(CKavDoc& doc)
{
    CDocConnection& connection = GetDocConnection(doc);
    // An existing path is returned before any hook is set, so pointers already held by the hooks
    // stay good.
    if (connection.m_pReceivePath)
        return *connection.m_pReceivePath;
    connection.m_pReceivePath = std::make_unique<CReceivePath>(doc);
    CReceivePath& path = *connection.m_pReceivePath;
    CKavDoc* d = &doc;

    // Rows of the ring beyond 16 bits travel whole as the hint object's first value.
    doc.m_TermRing.SetViewUpdate([d](int32_t hint, int32_t value) {
        CUpdateHint object(value, 0, 0);
        d->UpdateAllViews(nullptr, hint, &object);
    });
    path.m_rawLog.SetEventLog([d](int32_t id, const std::string& arg) {
        d->AddEventLogFormat(static_cast<uint32_t>(id), arg);
    });

    ReceiveHooks hooks;
    hooks.telnetFilter = [d](uint8_t b) { return d->TelnetFilter(b); };
    hooks.sendBytes = [d](const uint8_t* data, size_t n) { return d->SendBytes(data, n); };
    hooks.startTransfer = [d] { d->StartBinaryTransfer(); };
    SetPatrolTransfer(&connection.GetBinaryTransfer());
    path.m_conversion.SetHooks(std::move(hooks));

    // The hooks below keep plain pointers into the path. The connection owns it through a
    // unique_ptr and it can't be copied, so these addresses hold until the connection drops or
    // replaces it.
    CReceiveConversion* conversion = &path.m_conversion;
    CRawLog* log = &path.m_rawLog;
    doc.m_lineHooks.convertReceived = [conversion](char* out, size_t cap, const char* in, size_t n) {
        return conversion->ConvertReceived(out, cap, in, n);
    };
    doc.m_lineHooks.openRawLog = [d, log] { OpenRawLog(*d, *log); };
    doc.m_lineHooks.closeRawLog = [log] { log->CloseLog(); };
    doc.m_lineHooks.caretTick = [d] { d->m_TermRing.OnCaretTimer(); };
    connection.GetTelnetLine().m_showLocalText = [conversion](const std::string& text) {
        conversion->ShowLocalText(text.data(), text.size());
    };
    return path;
}
