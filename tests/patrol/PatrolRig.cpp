/*
 * Joins a patrol thread to a test. A request from the patrol is sent to the main window, whose
 * handler records the message and then answers it from the test's hook, the serial line or the
 * document. The line has a reader thread of its own that feeds received bytes into the host block
 * and can report a lost carrier through it. Since the handler depends on the test thread running
 * the queue, a test has to wait with RunUntil or WaitPatrolEnd and must not block while a patrol
 * runs.
 */
#include "PatrolRig.h"

#include "framework/AppState.h"
#include "framework/Messages.h"
#include "patrol/ConnectionSettings.h"

#include <algorithm>

namespace {

// What the line is read with: short reads, so that a stop is seen at once.
constexpr uint32_t kReadSliceMs = 20;
constexpr const char kNoCarrier[] = "NO CARRIER";

}  // namespace

// ---------------------------------------------------------------- relay

int MainWndRelay::Request(int nCode, intptr_t nArg)
{
    return static_cast<int>(GetApp().SendToMainWnd(WM_KAV_COMM, static_cast<WPARAM>(nCode), nArg));
}

// ---------------------------------------------------------------- line

bool PtyLine::Open(const std::string& path)
{
    // An open line keeps its reader and its tail; a second Start on the same thread object is
    // avoided.
    if (m_port.IsOpen())
        return true;
    if (m_port.Open(path) != SerialResult::Ok)
        return false;
    SerialTimeouts timeouts;
    timeouts.readTotalConstantMs = kReadSliceMs;
    timeouts.writeTotalConstantMs = 5000;
    m_port.SetTimeouts(timeouts);
    // Close leaves the flag set, so it has to be cleared before the reader starts, or the new
    // reader would end at once.
    m_bStop = false;
    m_recent.clear();
    m_reader.Start([this] { Read(); }, ThreadPriority::Normal);
    return true;
}

void PtyLine::Close()
{
    // The order matters: the reader uses the port until Join returns, so the port is closed last.
    // The destructor runs these steps too, even after an explicit Close.
    m_bStop = true;
    m_reader.Join();
    m_port.Close();
}

void PtyLine::Send(const std::string& text)
{
    size_t written = 0;
    m_port.Write(text.data(), text.size(), written);
}

void PtyLine::Read()
{
    char buf[1024];
    while (!m_bStop) {
        size_t n = 0;
        const SerialResult r = m_port.Read(buf, sizeof buf, n);
        // A failed read does not end the loop; the pause keeps it from spinning until Close sets
        // the flag.
        if (r != SerialResult::Ok) {
            SleepMs(kReadSliceMs);
            continue;
        }
        if (n == 0)
            continue;
        // The bytes go to the engine before the carrier check, so the text that came with the loss
        // is there when the status changes.
        m_block.AppendToEngine(buf, n);
        m_recent.append(buf, n);
        // The word stays in the tail for some reads after it was found; exchange lets the first
        // sighting alone change the block.
        if (m_bWatchCarrier && m_recent.find(kNoCarrier) != std::string::npos && !m_bCarrierLost.exchange(true)) {
            // What the line layer does when the carrier goes off.
            m_block.m_bOnline = false;
            m_block.SetStatus(PATROL_CONNECT_FAILED);
        }
        // 64 characters are more than the ten of the searched word, so a part of it at the end of
        // one read survives until the next.
        if (m_recent.size() > 64)
            m_recent.erase(0, m_recent.size() - 64);
    }
}

// ---------------------------------------------------------------- rig

PatrolRig::PatrolRig()
{
    m_mainWnd = std::make_unique<CHandlerWnd>(
        m_queue, [this](uint32_t message, WPARAM wParam, LPARAM lParam) { return Handle(message, wParam, lParam); });
    GetApp().SetMainWnd(m_mainWnd.get());
    GetApp().m_pUiServices = &m_ui;
    GetApp().m_bExitAfterPatrol = false;
    GetApp().m_bCloseRequest = false;
    // The settings are shared by the whole process, so what an earlier test left there is cleared
    // before the document is built.
    GetConnectionSettings().GetList().RemoveAll();
    GetConnectionSettings().Redial = 0;
    GetConnectionSettings().RedialInterval = 1;
    GetConnectionSettings().RedialMaxCount = 3;
    GetConnectionSettings().PrefixCode.clear();
    GetConnectionSettings().PlaceAreaCode.clear();

    m_doc = std::make_unique<CKavDoc>();
    m_doc->m_pPatrolRequests = &m_relay;
    m_line = std::make_unique<PtyLine>(m_doc->GetHostSession());
    HostSessionBlock& block = Block();
    std::snprintf(block.m_szUserID, sizeof block.m_szUserID, "%s", "KAV00001");
    std::snprintf(block.m_szPassword, sizeof block.m_szPassword, "%s", "pass1234");
    // Small, with margins against a loaded machine and the sanitizers.
    block.m_dwIdleTime = 150;
    block.m_dwTimeout = 8000;
}

PatrolRig::~PatrolRig()
{
    // A patrol still running is ended before anything it uses goes.
    if (m_doc && m_doc->HasPatrolThread()) {
        // The abort needs the queue to run before the patrol's end is handled, hence the wait
        // after it.
        m_doc->AbortPatrol();
        WaitPatrolEnd(30000);
    }
    // The reader writes into a block owned by the document, so the line goes first. The document
    // goes next, by hand, because m_relay is declared after it and would otherwise be destroyed
    // before it.
    m_line.reset();
    m_doc.reset();
    GetApp().m_pUiServices = nullptr;
    GetApp().SetMainWnd(nullptr);
    m_mainWnd.reset();
    GetConnectionSettings().GetList().RemoveAll();
}

AccessPointRecord& PatrolRig::AddModemAccessPoint(const std::string& device, const std::string& name,
                                                  const std::string& number)
{
    auto ap = std::make_unique<AccessPointRecord>();
    ap->Line = LINE_COMPORT;
    ap->Port = 1;
    ap->PortDevice = device;
    ap->APName = name;
    ap->PhoneNumber = number;
    AccessPointList& list = GetConnectionSettings().GetList();
    // The list owns the record now; the reference is good until the list is emptied.
    return *list.GetAt(list.Add(std::move(ap)));
}

bool PatrolRig::RunUntil(const std::function<bool()>& condition, uint32_t timeoutMs)
{
    const uint32_t start = GetTickCount32();
    while (!condition()) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32. The condition is tested before the time, so one that already holds succeeds
        // even with a time-out of 0.
        if (GetTickCount32() - start > timeoutMs)
            return false;
        m_queue.RunFor(10);
    }
    return true;
}

bool PatrolRig::WaitPatrolEnd(uint32_t timeoutMs)
{
    return RunUntil([this] { return !m_doc->HasPatrolThread(); }, timeoutMs);
}

LRESULT PatrolRig::Handle(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // The text is copied below because lParam points to a string of the sender; for other messages
    // it is no string and must not be read as one.
    Notice notice{message, wParam, {}};
    if (message == WM_KAV_STATUSTEXT && lParam)
        notice.text = *reinterpret_cast<const std::string*>(lParam);
    {
        std::lock_guard lock(m_mutex);
        // The lock covers just this step. The mutex is not recursive, so a hook called further
        // down can still use Notices or Count.
        m_notices.push_back(notice);
    }
    switch (message) {
    case WM_KAV_STATUSTEXT:
        m_doc->GetEventLog().AddEventLog(static_cast<uint32_t>(wParam), notice.text);
        return 0;
    case WM_KAV_SERIALNOTIFY:
        Block().m_bOnline = true;  // the carrier-on notice of a modem that keeps its carrier line on
        return 1;
    case WM_KAV_COMM:
        return HandleRequest(static_cast<int>(wParam), lParam);
    case WM_COMMAND:
        if (wParam == ID_PATROL_END) {
            // Called before the lock is taken, so that a message the document sends back to this
            // window can be recorded.
            m_doc->OnPatrolThreadEnd();
            std::lock_guard lock(m_mutex);
            ++m_nEnds;
        }
        return 0;
    default:
        return 0;
    }
}

int PatrolRig::HandleRequest(int code, intptr_t arg)
{
    if (m_onRequest) {
        // A nonzero answer ends the request here. With 0 the normal handling follows, so a hook
        // that merely watches returns 0.
        if (const int r = m_onRequest(code, arg))
            return r;
    }
    HostSessionBlock& block = Block();
    switch (code) {
    case KAV_COMM_SENDTEXT:
        m_line->Send(reinterpret_cast<const char*>(arg));
        return 0;
    case KAV_COMM_OPENPORT:
        return block.m_pAccessPoint && m_line->Open(block.m_pAccessPoint->PortDevice) ? 1 : 0;
    case KAV_COMM_HANGUP:
        // Close returns after the reader has ended, so no late bytes reach the block after the
        // hang-up.
        m_line->Close();
        block.m_bOnline = false;
        return 0;
    case KAV_COMM_NEXTAP:
        return m_doc->NextAccessPoint();
    case KAV_COMM_DIALTAPI:
        return m_doc->DialTapi();
    case KAV_COMM_DIALRAS:
        return m_doc->DialRas();
    case KAV_COMM_RESOLVEHOST:
        return m_doc->ResolveTelnetHost();
    case KAV_COMM_CONNECTTELNET:
        return m_doc->ConnectTelnet();
    default:
        return 0;
    }
}

std::vector<Notice> PatrolRig::Notices() const
{
    std::lock_guard lock(m_mutex);
    return m_notices;
}

int PatrolRig::Count(uint32_t message, WPARAM wParam) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_notices.begin(), m_notices.end(), [&](const Notice& n) {
        return n.message == message && n.wParam == wParam;
    }));
}

std::vector<uint32_t> PatrolRig::EventIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& e : m_doc->GetEventLog().m_entries)
        ids.push_back(e.id);
    return ids;
}

bool PatrolRig::HasEvent(uint32_t id) const
{
    const auto ids = EventIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
