/*
 * Stands in for the main window around one document on a loopback telnet line. The constructor
 * enters the document and its relay in program-wide places and the destructor takes them out
 * again, so two harnesses must not overlap. Socket notices and patrol requests are served only
 * while RunUntil turns the queue; Connect and the destructor rely on it. The remaining methods
 * read the event log or drain the received text.
 */
#include "TelnetDocHarness.h"

#include "framework/AppState.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/DocConnection.h"
#include "patrol/PatrolHandlers.h"
#include "patrol/ReceivePath.h"
#include "patrol/TelnetLine.h"
#include "platform/Thread.h"
#include "store/StoreDocument.h"

#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TelnetDocHarness::TelnetDocHarness()
{
    char dir[] = "/tmp/velumin-harness-XXXXXX";
    if (::mkdtemp(dir))
        folder = dir;
    SetUserFolderString(folder + "/");
    SetStoreDocument(&doc);
    GetApp().SetMainWnd(&relay);
    GetApp().SetCurrentDoc(&doc);
    SetPatrolHandlers(relay);
    doc.m_pPatrolRequests = &requests;

    // The program's own receive path, with the negotiation log lines noted too.
    CReceivePath& path = InstallReceivePath(doc);
    // This takes the place of the line's own callback, so it must pass the text on itself or the
    // terminal would lose it. It captures this, so the harness must outlive its use.
    GetDocConnection(doc).GetTelnetLine().m_showLocalText = [this, &path](const std::string& line) {
        logLines.push_back(line);
        path.m_conversion.ShowLocalText(line.data(), line.size());
    };
    doc.GetHostSession().AttachPatrol();
    UseAccessPoint("127.0.0.1", "23");
}

TelnetDocHarness::~TelnetDocHarness()
{
    // A patrol still running ends at once on a cancel; its end is served here.
    if (doc.HasPatrolThread()) {
        // The status is set before the event, so that the woken patrol already finds the reason.
        doc.GetHostSession().SetStatus(PATROL_CANCELLED);
        doc.GetHostSession().m_hCancelEvent.SetEvent();
        RunUntil([this] { return !doc.HasPatrolThread(); });
    }
    doc.CleanupWinsock();
    doc.GetHostSession().m_pAccessPoint = nullptr;
    GetApp().SetMainWnd(nullptr);
    GetApp().SetCurrentDoc(nullptr);
    SetStoreDocument(nullptr);
    SetUserFolderString({});
    if (!folder.empty())
        std::system(("rm -rf '" + folder + "'").c_str());
}

void TelnetDocHarness::UseAccessPoint(const std::string& host, const std::string& service)
{
    ap.Line = LINE_TELNET;
    ap.Route = 5;
    ap.Enable = 1;
    ap.APName = "loopback";
    ap.TelnetName = host;
    ap.TelnetPort = service;
    doc.GetHostSession().m_pAccessPoint = &ap;
}

// The condition is tested before the first turn and once per turn, so it may collect text as it
// goes. The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
// ms.
bool TelnetDocHarness::RunUntil(const std::function<bool()>& condition, uint32_t ms)
{
    const uint32_t start = GetTickCount32();
    while (!condition()) {
        if (GetTickCount32() - start > ms)
            return false;
        queue.RunFor(5);
    }
    return true;
}

bool TelnetDocHarness::Connect(uint16_t port)
{
    HostSessionBlock& block = doc.GetHostSession();
    block.m_hResolvedEvent.ResetEvent();
    // A dotted address with a numeric port is resolved within the request, so the event must be
    // set without a turn of the queue.
    if (!doc.ResolveTelnetHost("127.0.0.1", std::to_string(port)) || !block.m_hResolvedEvent.Wait(0))
        return false;
    block.m_hDataEvent.ResetEvent();
    if (!doc.ConnectTelnet(&ap))
        return false;
    // A refused connect sets the data event too; m_bOnline tells the two apart.
    return RunUntil([&] { return block.m_hDataEvent.Wait(0); }) && block.m_bOnline;
}

bool TelnetDocHarness::HasEvent(uint32_t id) const
{
    for (const auto& e : const_cast<CKavDoc&>(doc).GetEventLog().GetEntries())
        if (e.m_nId == id)
            return true;
    return false;
}

// The first entry with the id counts. An empty result means either no such entry or an empty
// argument.
std::string TelnetDocHarness::EventArg(uint32_t id) const
{
    for (const auto& e : const_cast<CKavDoc&>(doc).GetEventLog().GetEntries())
        if (e.m_nId == id)
            return e.m_strArg;
    return {};
}

std::vector<uint32_t> TelnetDocHarness::EventIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& e : const_cast<CKavDoc&>(doc).GetEventLog().GetEntries())
        ids.push_back(e.m_nId);
    return ids;
}

std::string TelnetDocHarness::TakeEngineText()
{
    HostSessionBlock& block = doc.GetHostSession();
    // One lock covers the copy and the consuming, so bytes arriving meanwhile are neither lost nor
    // returned twice. A prompt may be split over several calls, so callers add the pieces up.
    CSingleLock lock(block.m_csRecv);
    std::string text(block.RecvDataLocked(), block.RecvCountLocked());
    block.ConsumeLocked(text.size());
    return text;
}

uint16_t UnusedLoopbackPort()
{
    // The port stays 0 in the bind, which lets the kernel choose a free one; getsockname then
    // tells which.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // nothing listens there now
    return ntohs(addr.sin_port);
}

void UseOnlyLoopbackAccessPoint(uint16_t port)
{
    auto ap = std::make_unique<AccessPointRecord>();
    ap->Line = LINE_TELNET;
    ap->Route = 5;
    ap->Enable = 1;
    ap->APName = "loopback";
    ap->TelnetName = "127.0.0.1";
    ap->TelnetPort = std::to_string(port);
    ap->DisconnectAfterLogout = 1;
    ConnectionSettings& settings = GetConnectionSettings();
    // The list is program-wide and outlives a harness, so entries of an earlier test are removed
    // first.
    settings.GetList().RemoveAll();
    settings.GetList().Add(std::move(ap));
    settings.Redial = 0;
}
