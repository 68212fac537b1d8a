/*
 * Sets up the process-wide application, profile and connection settings around one document, and
 * lets the test's thread stand in for the UI thread. Notices pass through the recording relay,
 * which notes them and then hands them on, so a test can count them afterwards. The waits work by
 * running the queue, without which posted notices would not be served. Because the state is
 * global, the constructor resets what an earlier test may have left and the destructor unhooks the
 * rig again.
 */
#include "PatrolRig.h"

#include "framework/AppState.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/PatrolHandlers.h"
#include "patrol/PatrolRequests.h"
#include "platform/Profile.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstdio>

// ---------------------------------------------------------------- relay

LRESULT CRecordingRelay::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    {
        // The lock ends before the message is passed on, so a handler that asks for Notices or
        // Count does not deadlock on this mutex.
        std::lock_guard lock(m_mutex);
        m_notices.push_back({message, wParam, lParam});
    }
    return CMainFrameRelay::WindowProc(message, wParam, lParam);
}

std::vector<Notice> CRecordingRelay::Notices() const
{
    // Returns a copy, so the caller can walk it while more notices are recorded.
    std::lock_guard lock(m_mutex);
    return m_notices;
}

int CRecordingRelay::Count(uint32_t message, WPARAM wParam) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_notices.begin(), m_notices.end(), [&](const Notice& n) {
        return n.message == message && n.wParam == wParam;
    }));
}

// Matches the code in lParam and ignores wParam, unlike Count.
int CRecordingRelay::CountSerial(LPARAM code) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_notices.begin(), m_notices.end(), [&](const Notice& n) {
        return n.message == WM_KAV_SERIALNOTIFY && n.lParam == code;
    }));
}

// ---------------------------------------------------------------- rig

std::string PatrolRig::MakeDataRoot(const char* name)
{
    std::string dir = std::string("/tmp/velumin-") + name + "-XXXXXX";
    // The name is completed in place, so dir holds the real path from here on. On failure the
    // profile and application are left as they were.
    if (!::mkdtemp(dir.data()))
        return {};
    std::filesystem::create_directories(dir + "/profile");
    CProfile::Instance().SetFolder(dir + "/profile");
    GetApp().SetBasePath(dir);
    GetApp().SetPassword("pass1234");
    GetApp().m_bOpenFromCommandLine = false;
    return dir;
}

bool PatrolRig::OpenMember(const std::string& root, const std::string& id)
{
    // Each member has a folder of its own: root "/tmp/x" and id "KAV00001" give
    // "/tmp/x/KAV00001/KAV00001.KAV".
    m_doc = CKavDoc::OpenMemberDocument(root + "/" + id + "/" + id + ".KAV");
    if (!m_doc)
        return false;
    GetApp().SetCurrentDoc(m_doc.get());
    return true;
}

void PatrolRig::CloseMember()
{
    // The application lets go of the old document before the assignment below destroys it. The new
    // one does not get the user id, password and time limits that the constructor sets.
    GetApp().SetCurrentDoc(nullptr);
    m_doc = std::make_unique<CKavDoc>();
    GetApp().SetCurrentDoc(m_doc.get());
}

PatrolRig::PatrolRig()
{
    CVeluminApp& app = GetApp();
    app.m_bExitAfterPatrol = false;
    app.m_bCloseRequest = false;
    ConnectionSettings& settings = GetConnectionSettings();
    settings.GetList().RemoveAll();
    settings.Redial = 0;
    settings.RedialInterval = 1;
    settings.RedialMaxCount = 3;
    settings.PrefixCode.clear();
    settings.PlaceAreaCode.clear();

    m_doc = std::make_unique<CKavDoc>();
    app.SetMainWnd(&m_relay);
    app.SetCurrentDoc(m_doc.get());
    SetPatrolHandlers(m_relay);
    HostSessionBlock& block = Block();
    std::snprintf(block.m_szUserID, sizeof block.m_szUserID, "%s", "KAV00001");
    std::snprintf(block.m_szPassword, sizeof block.m_szPassword, "%s", "pass1234");
    // Small, with margins against a loaded machine and the sanitizers.
    block.m_dwIdleTime = 150;
    // These limits belong to this document's block, so a document opened later by OpenMember does
    // not inherit them.
    block.m_dwTimeout = 8000;
}

PatrolRig::~PatrolRig()
{
    // A patrol still running is ended before anything it uses goes.
    if (m_doc->HasPatrolThread()) {
        m_doc->AbortPatrol();
        // The end of the patrol is noticed through the queue, so the wait has to run it and not
        // merely sleep.
        WaitPatrolEnd(30000);
    }
    // The document goes first, with the main window still there to serve the
    // reader's last notice.
    m_doc.reset();
    // The relay is a member of the rig and is about to go, so the application must not keep its
    // address.
    GetApp().SetMainWnd(nullptr);
    GetConnectionSettings().GetList().RemoveAll();
}

AccessPointRecord& PatrolRig::AddModemAccessPoint(const std::string& device, const std::string& name,
                                                  const std::string& number)
{
    auto ap = std::make_unique<AccessPointRecord>();
    ap->Line = LINE_COMPORT;
    ap->Port = 1;
    ap->Flow = 0;
    ap->PortDevice = device;
    ap->APName = name;
    ap->PhoneNumber = number;
    AccessPointList& list = GetConnectionSettings().GetList();
    // The list owns the record by now. The reference lets a test adjust it further and is good
    // only while the entry stays in the list.
    return *list.GetAt(list.Add(std::move(ap)));
}

bool PatrolRig::RunUntil(const std::function<bool()>& condition, uint32_t timeoutMs)
{
    const uint32_t start = GetTickCount32();
    // The condition is tested before any queue time is spent, so one that already holds returns
    // true at once. The limit is checked between slices of 10 ms, so a wait can overrun it
    // slightly.
    while (!condition()) {
        if (GetTickCount32() - start > timeoutMs)
            return false;
        Queue().RunFor(10);
    }
    return true;
}

bool PatrolRig::WaitPatrolEnd(uint32_t timeoutMs)
{
    return RunUntil([this] { return !m_doc->HasPatrolThread(); }, timeoutMs);
}

std::vector<uint32_t> PatrolRig::EventIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& e : m_doc->GetEventLog().GetEntries())
        ids.push_back(e.m_nId);
    return ids;
}

bool PatrolRig::HasEvent(uint32_t id) const
{
    const auto ids = EventIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
