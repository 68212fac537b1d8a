// The connection's side of a patrol: starting it, the access points of its
// connect step, the member's abort and skip, and the end of the patrol thread.
// UI thread only.

#include "patrol/DocConnection.h"

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/MainFrameRequests.h"
#include "store/DocSheets.h"

namespace {

// The pause before the next access point of the same pass.
constexpr int kNextAccessPointSeconds = 5;

const AccessPointRecord* FindEnabled(const AccessPointList& list, int from, int32_t& index)
{
    for (int i = from; i < list.GetCount(); ++i) {
        const AccessPointRecord* ap = list.GetAt(i);
        if (ap && ap->Enable) {
            index = i;
            return ap;
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- starting

void CDocConnection::StartPatrolIfIdle()
{
    HostSessionBlock& block = *m_pHostSession;
    if (block.m_bAutoPatrol || m_doc.m_pPatrolThread || IsDialupHangUpRunning())
        return;
    block.SetStatus(PATROL_OK);
    m_doc.SaveBeforeAndAfterPatrol();
    if (!m_doc.CheckOutgoingMail() || !m_doc.CheckReservationsBeforePatrol())
        return;
    StartAutoPatrol();
}

void CDocConnection::StartAutoPatrol()
{
    HostSessionBlock& block = *m_pHostSession;
    m_doc.AddEventLog(16854);
    if (m_doc.m_bTapiClosing) {
        block.m_bAutoPatrol = false;
        return;
    }
    block.m_bAutoPatrol = true;
    StartPatrol();
}

void CDocConnection::OnLoginOnly()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!block.m_bOnline && !block.m_bDialling) {
        if (block.m_bAutoPatrol || m_doc.m_pPatrolThread || IsDialupHangUpRunning() || m_doc.m_bTapiClosing)
            return;
        StartPatrol();
        return;
    }
    const bool dialling = block.m_bDialling;
    const bool modemDialogue = Line().HasModemDialogue();
    Disconnect();
    if (dialling && modemDialogue)
        block.m_hDataEvent.SetEvent();  // the modem dialogue stops waiting
}

bool CDocConnection::StartPatrol()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!FirstAccessPoint())
        return false;
    static CMainFrameRequests s_mainFrameRequests;
    MinimizeTerminals();
    if (m_doc.m_bShowPatrolBar && m_doc.m_lineHooks.showPatrolBar)
        m_doc.m_lineHooks.showPatrolBar();
    const ConnectionSettings& settings = GetConnectionSettings();
    SetPatrolAccessPoint(settings.GetList().GetAt(m_nAccessPoint));

    {
        CSingleLock lock(m_pCommPort->m_csPort);
        m_pCommPort->m_nSend = 0;
    }
    block.BeginPatrol();
    // The walk reads the threshold from the block: the member's choice from
    // the menu or the command line's "a" to "e".
    block.m_nPriority.store(m_doc.m_nPriorityFilter);
    // A cancel of an earlier patrol must not end this one's first redial pause.
    block.m_hCancelEvent.ResetEvent();

    PatrolRunSetup setup;
    setup.pDoc = &m_doc;
    setup.pRequests = m_doc.m_pPatrolRequests ? m_doc.m_pPatrolRequests : &s_mainFrameRequests;
    setup.strPrefixCode = settings.PrefixCode;
    setup.strHomeAreaCode = settings.PlaceAreaCode;
    m_doc.m_bPatrolThreadEnded = false;
    setup.pEnded = &m_doc.m_bPatrolThreadEnded;
    auto thread = std::make_unique<CThread>();
    HostSessionBlock* pBlock = m_pHostSession;
    CKavDoc* doc = &m_doc;
    const bool started = thread->Start(
        [doc, pBlock, setup] { doc->m_nPatrolThreadResult = PatrolThreadProc(pBlock, setup); }, ThreadPriority::Normal);
    if (!started) {
        block.m_bAutoPatrol = false;
        return false;
    }
    m_doc.m_pPatrolThread = std::move(thread);
    return true;
}

// ---------------------------------------------------------------- the end

void CDocConnection::OnPatrolThreadEnd()
{
    // An end posted by a patrol of a document that has gone since is not this
    // one's: it would join this document's patrol while it runs.
    if (!m_doc.m_pPatrolThread || !m_doc.m_bPatrolThreadEnded)
        return;
    // The thread has posted its end as its last step, so it ends at once; but
    // the UI thread still serves sends while it waits, never blocking a sender.
    CWnd* wnd = GetApp().GetMainWnd();
    CMessageQueue* queue = wnd ? wnd->GetQueue() : nullptr;
    CThread& thread = *m_doc.m_pPatrolThread;
    if (queue && queue->IsQueueThread())
        queue->WaitServingSends([&thread] { return !thread.IsRunning(); }, INFINITE_WAIT);
    thread.Join();
    m_doc.m_pPatrolThread.reset();
    m_doc.m_nLastPatrolResult = m_doc.m_nPatrolThreadResult;

    HostSessionBlock& block = *m_pHostSession;
    // A cancelled patrol neither logs out nor hangs up, and one that failed (a
    // time-out, a menu it did not expect) may have found nobody to say goodbye
    // to; a line left open would keep the member connected (and the program
    // from closing) with nobody driving it, so such an end ends the connection
    // too, with a transfer still running on it.
    const int32_t result = m_doc.m_nLastPatrolResult;
    if (block.m_bAutoPatrol && result != PATROL_OK && result != PATROL_WORK_FAILED && m_doc.IsOnline()) {
        HangUp(true);
        GetBinaryTransfer().StopAndWait();
    }
    if (!block.m_bAutoPatrol)
        ShowTerminal();
    block.m_bAutoPatrol = false;
    m_doc.SaveBeforeAndAfterPatrol();
    if (m_doc.m_lineHooks.hidePatrolBar)
        if (const int32_t wasVisible = m_doc.m_lineHooks.hidePatrolBar(true); wasVisible >= 0)
            m_doc.m_bShowPatrolBar = wasVisible;
    CVeluminApp& app = GetApp();
    if (app.m_bExitAfterPatrol && m_doc.m_nLastPatrolResult != PATROL_CANCELLED) {
        app.m_bExitAfterPatrol = false;
        app.m_bCloseRequest = true;
    }
}

void CDocConnection::AbortPatrol()
{
    HostSessionBlock& block = *m_pHostSession;
    if (block.m_bDialling && !Disconnect())
        return;
    block.m_hDataEvent.SetEvent();
    block.SetStatus(PATROL_CANCELLED);
    block.m_hCancelEvent.SetEvent();
}

void CDocConnection::OnSkip()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!block.m_bDialling)
        return;
    HangUp(false);
    // A failure already on its way to the redial stands; the skip only ends an
    // attempt still in progress.
    block.SetStatusIfOk(PATROL_SKIPPED);
    if (Line().HasModemDialogue())
        block.m_hDataEvent.SetEvent();
    m_doc.AddEventLog(16837);
}

bool CDocConnection::CanStartPatrol() const
{
    return !m_pHostSession->m_bAutoPatrol && !m_doc.m_pPatrolThread && !m_doc.m_bTapiClosing && !IsDialupHangUpRunning();
}

// ---------------------------------------------------------------- access points

void CDocConnection::SetPatrolAccessPoint(const AccessPointRecord* ap)
{
    m_pPatrolAccessPoint = ap ? std::make_unique<AccessPointRecord>(*ap) : nullptr;
    m_pHostSession->m_pAccessPoint = m_pPatrolAccessPoint.get();
}

bool CDocConnection::FirstAccessPoint()
{
    m_nRedialCount = 0;
    m_nAccessPoint = 0;
    if (FindEnabled(GetConnectionSettings().GetList(), 0, m_nAccessPoint))
        return true;
    m_nAccessPoint = 0;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(18194, MB_ICONEXCLAMATION);
    m_pHostSession->m_bAutoPatrol = false;
    DoConnectionSheet();
    return false;
}

int CDocConnection::NextAccessPoint()
{
    const ConnectionSettings& settings = GetConnectionSettings();
    const AccessPointList& list = settings.GetList();
    if (const AccessPointRecord* ap = FindEnabled(list, m_nAccessPoint + 1, m_nAccessPoint)) {
        SetPatrolAccessPoint(ap);
        return kNextAccessPointSeconds;
    }
    SetPatrolAccessPoint(nullptr);
    if (!settings.Redial || m_nRedialCount >= settings.RedialMaxCount)
        return 0;
    m_nAccessPoint = 0;
    ++m_nRedialCount;
    const AccessPointRecord* ap = FindEnabled(list, 0, m_nAccessPoint);
    if (!ap)
        return 0;
    SetPatrolAccessPoint(ap);
    m_doc.AddEventLog(1112);
    // A pause of 0 would read as "give up": a pass always waits a second at least.
    return std::max(1, static_cast<int>(settings.RedialInterval));
}

// TODO(telephony line): dials through the telephony interface. Until it exists
// an access point of that kind cannot be dialled.
int CDocConnection::DialTapi()
{
    m_doc.AddEventLog(18288);
    return 0;
}

// TODO(dial-up networking): dials the access point's dial-up entry first. Until
// it exists only access points without one can connect.
int CDocConnection::DialRas()
{
    const AccessPointRecord* ap = m_pHostSession->m_pAccessPoint;
    if (!ap || ap->DialupName.empty()) {
        m_pHostSession->m_hDataEvent.SetEvent();  // nothing to dial
        return 1;
    }
    m_doc.AddEventLog(30215);
    return 0;
}

// ---------------------------------------------------------------- seams

// TODO(dial-up networking): whether a dial-up hang-up is running.
bool CDocConnection::IsDialupHangUpRunning() const
{
    return false;
}

void CDocConnection::MinimizeTerminals()
{
    if (m_doc.m_bMinimizeTerminal && m_doc.m_lineHooks.minimizeTerminals)
        m_doc.m_lineHooks.minimizeTerminals();
}

void CDocConnection::ShowTerminal()
{
    if (m_doc.m_lineHooks.showTerminal)
        m_doc.m_lineHooks.showTerminal();
}

// A patrol that found no enabled access point lets the member set one up.
void CDocConnection::DoConnectionSheet()
{
    if (IDocSheets* sheets = GetDocSheets(); sheets && m_doc.IsUiThread())
        sheets->RunConnectionSheet();
}
