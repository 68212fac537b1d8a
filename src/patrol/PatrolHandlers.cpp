/*
 * Connects the requests and messages that reach the main window with the operations of the
 * document. Request codes are registered through SetComm and separate window messages through
 * SetMessageHandler; each handler unpacks its arguments, calls the document or the shared
 * send-text object, and returns the number the sender receives. SetPatrolHandlers ends by calling
 * SetTelnetHandlers, so one call registers both groups.
 */
#include "patrol/PatrolHandlers.h"

#include "framework/MessageTable.h"
#include "mailtext/MimeMailWriter.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/MainFrameRelay.h"
#include "patrol/SendText.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <filesystem>

namespace {

constexpr size_t kMimePathBuffer = 260;

// Returns 1 with the path of the built mail in pathBuffer, or 0. The buffer must hold
// kMimePathBuffer bytes, since the copy is bounded by that size and not by the caller's.
LRESULT BuildMimeMail(CKavDoc& doc, ItemCursor* request, char* pathBuffer)
{
    if (!request || !pathBuffer)
        return 0;
    // The writer gets its addresses through this callback. It holds the document by reference,
    // which is sound because the writer is local to this call.
    CMimeMailWriter writer(doc, [&doc](const std::string& list) {
        std::string resolved;
        doc.ResolveMailAddresses(resolved, list);
        return resolved;
    });
    std::string path;
    const bool built = writer.Build(*request, path);
    // The terminator needs a byte too, so 259 bytes is the longest path accepted. On failure the
    // requester never learns the path, so a file already begun is removed here; after success it
    // is left for the requester.
    if (!built || path.size() >= kMimePathBuffer) {
        if (!path.empty())
            std::filesystem::remove(path);
        return 0;
    }
    SafeStrCopyN(pathBuffer, path.c_str(), kMimePathBuffer);
    return 1;
}

}  // namespace

void SetPatrolHandlers(CMainFrameRelay& relay)
{
    relay.SetComm<KAV_COMM_NEXTAP>([](CKavDoc& doc, Unused) { return doc.NextAccessPoint(); });
    relay.SetComm<KAV_COMM_DIALTAPI>([](CKavDoc& doc, Unused) { return doc.DialTapi(); });
    relay.SetComm<KAV_COMM_DIALRAS>([](CKavDoc& doc, Unused) { return doc.DialRas(); });
    relay.SetPatrolEndHandler([](CKavDoc& doc) { doc.OnPatrolThreadEnd(); });
    relay.SetComm<KAV_COMM_OPENBODYFILE>([](CKavDoc& doc, Pointer<CItem> place) -> LRESULT {
        return GetSendText().OpenBodyFile(doc, place.value);
    });
    // A request without a cursor answers 0, the same as a text that could not be opened.
    relay.SetComm<KAV_COMM_OPENSENDTEXT>([](CKavDoc& doc, Pointer<ItemCursor> cursor) -> LRESULT {
        return cursor.value ? GetSendText().OpenSendText(doc, *cursor.value) : 0;
    });
    relay.SetComm<KAV_COMM_SENDNEXTLINE>([](CKavDoc& doc, Unused) -> LRESULT { return GetSendText().SendNextLine(doc); });
    // The answer is 0 whether or not a cursor came, so the sender cannot tell the two apart.
    relay.SetComm<KAV_COMM_RESERVEDSENT>([](CKavDoc& doc, Pointer<ItemCursor> cursor) -> LRESULT {
        if (cursor.value)
            GetSendText().OnReservedSent(doc, *cursor.value);
        return 0;
    });
    relay.SetComm<KAV_COMM_REMOVERESERVATION>([](CKavDoc& doc, Pointer<ItemCursor> cursor) -> LRESULT {
        if (cursor.value)
            doc.RemoveReservation(*cursor.value);
        return 0;
    });
    // Only the forum's tree index is passed on; the rest of the cursor is not used.
    relay.SetComm<KAV_COMM_CREATERECORD>([](CKavDoc& doc, Pointer<ItemCursor> forum) -> LRESULT {
        if (forum.value)
            doc.CreateMaintenanceRecord(forum.value->m_nIndex);
        return 0;
    });
    relay.SetMessageHandler(WM_KAV_BUILDMIME, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        return BuildMimeMail(doc, ReadW<WM_KAV_BUILDMIME>(w).value, ReadL<WM_KAV_BUILDMIME>(l).value);
    });
    relay.SetMessageHandler(WM_KAV_XFERNOTIFY, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        return doc.OnTransferNotify(static_cast<uintptr_t>(ReadW<WM_KAV_XFERNOTIFY>(w).value),
                                    ReadL<WM_KAV_XFERNOTIFY>(l).value);
    });
    // The mail send asks for the resolved recipients of the entry it sends; the
    // buffer is the sender's, of CKavDoc::RESOLVED_ADDRESSES_SIZE bytes.
    relay.SetMessageHandler(WM_KAV_RESOLVEADDR, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        return doc.ResolveMailAddresses(ReadW<WM_KAV_RESOLVEADDR>(w).value, ReadL<WM_KAV_RESOLVEADDR>(l).value);
    });
    // The owner maintenance's records of the forums the member keeps.
    for (uint32_t message = WM_KAV_RECORDUPDATE; message <= WM_KAV_RECORDPASSWORD; ++message)
        relay.SetMessageHandler(message, [message](CKavDoc& doc, WPARAM w, LPARAM l) {
            // The message number is captured by value, because the handler runs after the loop
            // variable is gone. The loop registers each number from WM_KAV_RECORDUPDATE to
            // WM_KAV_RECORDPASSWORD inclusive, so the record messages must stay consecutive.
            return CKavDoc::DispatchRecordMessage(&doc, message, w, l);
        });
    SetTelnetHandlers(relay);
}

// Requests answer 1 for success and 0 for failure, except the clean-up, which answers 0 in any
// case.
void SetTelnetHandlers(CMainFrameRelay& relay)
{
    relay.SetComm<KAV_COMM_RESOLVEHOST>([](CKavDoc& doc, Unused) -> LRESULT {
        // Without a current access point there is no host name to look up, so the answer is 0.
        const AccessPointRecord* ap = doc.GetHostSession().m_pAccessPoint;
        return ap && doc.ResolveTelnetHost(ap->TelnetName, ap->TelnetPort) ? 1 : 0;
    });
    relay.SetComm<KAV_COMM_CONNECTTELNET>([](CKavDoc& doc, Unused) -> LRESULT {
        return doc.ConnectTelnet(doc.GetHostSession().m_pAccessPoint) ? 1 : 0;
    });
    relay.SetComm<KAV_COMM_RECONNECT>([](CKavDoc& doc, Unused) -> LRESULT { return doc.Reconnect() ? 1 : 0; });
    relay.SetComm<KAV_COMM_CLEANUPWINSOCK>([](CKavDoc& doc, Unused) -> LRESULT {
        doc.CleanupWinsock();
        return 0;
    });
    // The main window answers every socket notice with 1, whoever's it was.
    relay.SetMessageHandler(WM_KAV_SOCKET, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        doc.OnSocketNotice(ReadW<WM_KAV_SOCKET>(w).value, ReadL<WM_KAV_SOCKET>(l).value);
        return 1;
    });
    // The result of a look-up arrives as a message of its own, separate from the
    // KAV_COMM_RESOLVEHOST request that asks for one.
    relay.SetMessageHandler(WM_KAV_HOSTRESOLVED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        doc.OnHostResolved(ReadW<WM_KAV_HOSTRESOLVED>(w).value, ReadL<WM_KAV_HOSTRESOLVED>(l).value);
        return 0;
    });
    relay.SetMessageHandler(WM_KAV_SERVRESOLVED, [](CKavDoc& doc, WPARAM w, LPARAM l) -> LRESULT {
        doc.OnServiceResolved(ReadW<WM_KAV_SERVRESOLVED>(w).value, ReadL<WM_KAV_SERVRESOLVED>(l).value);
        return 0;
    });
}
