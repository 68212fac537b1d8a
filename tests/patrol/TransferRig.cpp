/*
 * Joins a member's document to a scripted host peer and judges a transfer from both ends. Scenario
 * builds host handlers that read the shared plan when a command arrives and write the outcome back
 * into it; Transfer clears the old state, types the command and pumps the queue until host and
 * document are both done. The constructor sets up one of two lines, and Doc and RunUntil then go
 * by which pointer is set. Call Ready before Transfer, and fill in the plan before the command is
 * typed.
 */
#include "TransferRig.h"

#include "patrol/BinaryTransfer.h"
#include "patrol/DocConnection.h"
#include "patrol/PatrolHandlers.h"
#include "patrol/ReceivePath.h"
#include "store/EventLog.h"
#include "testhost/HostSession.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

const char* TransferLineName(TransferLine line)
{
    return line == TransferLine::Telnet ? "telnet" : "modem";
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& data)
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be read straight after.
    std::ofstream(path, std::ios::binary) << data;
}

CHostScenario CTransferRig::Scenario()
{
    CHostScenario sc = CHostScenario::Standard();
    // The handlers keep this pointer for as long as the host lives. It stays good because the rig
    // cannot be copied and its destructor drops the hosts before its members go.
    PeerPlan* p = &plan;
    auto finish = [p](CHostSession& s, CBPlusPeer& peer, bool ok) {
        bool trailer = false;
        {
            std::lock_guard lock(p->mutex);
            p->stats = peer.Stats();
            trailer = !p->trailer.empty();
        }
        // The result is stored before finished is raised, since Transfer's wait takes finished as
        // the sign that ok, stats and received can be read.
        p->ok = ok;
        if (trailer)
            s.NoPrompt();
        p->finished = true;
    };
    // The plan is read under its lock: the test thread wrote it before it typed
    // the command (see Start), and a socket between them is no ordering a race
    // checker sees.
    auto plannedPeer = [p](CHostSession& s) {
        std::lock_guard lock(p->mutex);
        auto peer = std::make_unique<CBPlusPeer>(s.Channel(), p->options);
        if (p->askIdentification)
            peer->AskIdentification();
        return peer;
    };
    // Takes a pointer to a member and returns a copy made under the lock, so the peer works on its
    // own strings and the mutex is free during the transfer.
    auto planned = [p](std::string PeerPlan::*field) {
        std::lock_guard lock(p->mutex);
        return p->*field;
    };
    sc.AddMenu(HostMenu::Make("XFER", kPrompt)
                   .On("GET", [=](CHostSession& s, const std::string&) {
                       auto peer = plannedPeer(s);
                       const bool ok = peer->Download(planned(&PeerPlan::hostName), planned(&PeerPlan::data),
                                                      planned(&PeerPlan::trailer));
                       finish(s, *peer, ok);
                   })
                   .On("PUT", [=](CHostSession& s, const std::string&) {
                       auto peer = plannedPeer(s);
                       std::string received;
                       const bool ok = peer->Upload(planned(&PeerPlan::hostName), received);
                       {
                           std::lock_guard lock(p->mutex);
                           p->received = received;
                       }
                       finish(s, *peer, ok);
                   }));
    sc.telnetStart = "XFER";
    sc.modemStart = "XFER";
    return sc;
}

CTransferRig::CTransferRig(TransferLine line) : m_line(line)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array. If it fails,
    // folder stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/velumin-bplus-XXXXXX";
    if (const char* made = ::mkdtemp(pattern))
        folder = std::string(made) + "/";
    if (line == TransferLine::Telnet) {
        m_telnetHost = std::make_unique<CTelnetHost>(Scenario());
        m_harness = std::make_unique<TelnetDocHarness>();
    } else {
        m_modem = std::make_unique<CModemHost>(Scenario());
        m_bench = std::make_unique<CLineBench>();
        // The modem has to exist first, because the bench opens the device path it supplies. Ready
        // does the opening later.
        m_bench->UseDevice(m_modem->SlavePath());
        SetPatrolHandlers(m_bench->Relay());
        InstallReceivePath(m_bench->Doc());
        m_bench->Host().AttachPatrol();
    }
    Doc().m_szDownPath = folder;
    Doc().m_szUpPath = folder;
}

CTransferRig::~CTransferRig()
{
    // A transfer still running ends on the abort, its notices served meanwhile.
    Doc().GetCommPort().m_bAbort = true;
    // This wait needs the document and its queue, so it comes before the resets below. After 20
    // seconds the teardown goes on regardless.
    RunUntil([this] { return !GetDocConnection(Doc()).GetBinaryTransfer().IsRunning(); }, 20000);
    if (m_bench)
        m_bench->Doc().HangUp(true);
    // The document's side is dropped before the hosts at the other end of its line. Resetting the
    // pair that was never made does nothing.
    m_harness.reset();
    m_bench.reset();
    m_telnetHost.reset();
    m_modem.reset();
    if (!folder.empty())
        std::system(("rm -rf '" + folder + "'").c_str());
}

CKavDoc& CTransferRig::Doc()
{
    return m_harness ? m_harness->doc : m_bench->Doc();
}

void CTransferRig::TakeText()
{
    HostSessionBlock& block = Doc().GetHostSession();
    CSingleLock lock(block.m_csRecv);
    // One lock covers the append and the consume, so the count removed is the count copied and
    // text arriving in between is not lost.
    m_engine.append(block.RecvDataLocked(), block.RecvCountLocked());
    block.ConsumeLocked(block.RecvCountLocked());
}

bool CTransferRig::RunUntil(const std::function<bool()>& condition, uint32_t ms)
{
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0
    // to 0x10 is 32 ms.
    const uint32_t start = GetTickCount32();
    for (;;) {
        // Text is taken before each test, so a condition that searches m_engine sees what the last
        // slice brought. The condition is tested at least once, even with a limit of 0.
        TakeText();
        if (condition())
            return true;
        if (GetTickCount32() - start > ms)
            return false;
        if (m_harness)
            m_harness->queue.RunFor(5);
        else
            m_bench->Queue().RunFor(5);
    }
}

bool CTransferRig::Ready()
{
    if (m_harness) {
        if (!m_harness->Connect(m_telnetHost->Port()))
            return false;
    } else {
        // The modem line must be dialled before the host answers, while the telnet line is online
        // once Connect returns true. Both then wait for the same prompt.
        if (!m_bench->Open() || !Doc().SendString("ATDT1\r"))
            return false;
    }
    return RunUntil([this] { return m_engine.find(kPrompt) != std::string::npos; });
}

bool CTransferRig::Start(const std::string& command)
{
    {
        std::lock_guard lock(plan.mutex);  // publishes the plan to the host's thread
    }
    return Doc().SendString((command + "\r").c_str());
}

bool CTransferRig::Transfer(const std::string& command, bool needPrompt, uint32_t ms)
{
    // Both resets come before the command is typed: a finished flag or a prompt left from the
    // previous transfer would end the wait at once.
    plan.finished = false;
    // With a trailer the host prints no prompt, so the trailer is the text to wait for.
    const std::string after = plan.trailer.empty() ? std::string(kPrompt) : plan.trailer;
    m_engine.clear();
    if (!Start(command))
        return false;
    return RunUntil(
        [&] {
            // The host may finish before the member's side does, so the document's own state is
            // checked as well. The result says only that things ended; whether the transfer
            // succeeded is in plan.ok.
            return plan.finished && !GetDocConnection(Doc()).GetBinaryTransfer().IsRunning() && Doc().m_nTransferMode == 0 &&
                   (!needPrompt || m_engine.find(after) != std::string::npos);
        },
        ms);
}

std::string CTransferRig::Describe()
{
    // Held to the end of the function for the stats, so a caller must not already hold the plan's
    // mutex.
    std::lock_guard lock(plan.mutex);
    const BPlusPeerStats& s = plan.stats;
    std::string text = "host finished " + std::to_string(plan.finished.load()) + " ok " +
                       std::to_string(plan.ok.load()) + ", transfer running " +
                       std::to_string(GetDocConnection(Doc()).GetBinaryTransfer().IsRunning()) + " mode " +
                       std::to_string(Doc().m_nTransferMode) + ", host sent " + std::to_string(s.packetsSent) +
                       " resent " + std::to_string(s.resent) + " NAKs " + std::to_string(s.naksReceived) +
                       " ENQs " + std::to_string(s.enquiries) + " failure '" + s.failure + "', engine text '" +
                       m_engine.substr(0, 200) + "', log:";
    const CEventLog& log = Doc().GetEventLog();
    for (int32_t i = 0; i < log.GetEventLogCount(); ++i) {
        if (const auto entry = log.GetEventLogEntry(i))
            text += " | " + entry->m_strText;
    }
    return text;
}

bool CTransferRig::Logged(uint32_t id, const std::string& part) const
{
    CKavDoc& doc = const_cast<CTransferRig*>(this)->Doc();
    const std::string pattern = LoadString(id);
    // Only the text before the first argument is compared: "Sent %1 bytes" gives "Sent ". Without
    // a "%1", find returns npos and the whole string is used. An empty part matches every entry.
    const std::string head = pattern.substr(0, pattern.find("%1"));
    const CEventLog& log = doc.GetEventLog();
    for (int32_t i = 0; i < log.GetEventLogCount(); ++i) {
        const auto entry = log.GetEventLogEntry(i);
        if (entry && entry->m_strText.find(head) != std::string::npos && entry->m_strText.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void CTransferRig::ShortLimits(uint32_t packetMs, uint32_t commandMs)
{
    GetDocConnection(Doc()).GetBinaryTransfer().m_nPacketTimeoutMs = packetMs;
    GetDocConnection(Doc()).GetBinaryTransfer().m_nCommandTimeoutMs = commandMs;
}
