// The document's side of a patrol: starting it, the access points of its connect
// step, the member's abort and skip, and the end of the patrol thread. UI thread
// only, except RecordPatrolTime, which the patrol thread calls.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "framework/UiThreadCall.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/MainFrameRequests.h"
#include "store/DateTime.h"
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

void CKavDoc::StartPatrolIfIdle()
{
    HostSessionBlock& block = *m_pHostSession;
    if (block.m_bAutoPatrol || m_pPatrolThread || IsDialupHangUpRunning())
        return;
    block.SetStatus(PATROL_OK);
    SaveBeforeAndAfterPatrol();
    if (!CheckOutgoingMail() || !CheckReservationsBeforePatrol())
        return;
    AddEventLog(16854);
    if (m_bTapiClosing) {
        block.m_bAutoPatrol = false;
        return;
    }
    block.m_bAutoPatrol = true;
    StartPatrol();
}

void CKavDoc::OnLoginOnly()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!block.m_bOnline && !block.m_bDialling) {
        if (block.m_bAutoPatrol || m_pPatrolThread || IsDialupHangUpRunning() || m_bTapiClosing)
            return;
        StartPatrol();
        return;
    }
    const bool dialling = block.m_bDialling;
    const bool comPort = block.m_pAccessPoint && block.m_pAccessPoint->Line == LINE_COMPORT;
    Disconnect();
    if (dialling && comPort)
        block.m_hDataEvent.SetEvent();  // the modem dialogue stops waiting
}

bool CKavDoc::StartPatrol()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!FirstAccessPoint())
        return false;
    static CMainFrameRequests s_mainFrameRequests;
    MinimizeTerminals();
    // TODO(main frame): show the patrol bar when m_bShowPatrolBar says it was
    // visible at the end of the last patrol.
    const ConnectionSettings& settings = GetConnectionSettings();
    SetPatrolAccessPoint(settings.GetList().GetAt(m_nAccessPoint));

    {
        CSingleLock lock(m_pCommPort->m_csPort);
        m_pCommPort->m_nSend = 0;
    }
    block.BeginPatrol();
    // The walk reads the threshold from the block: the member's choice from
    // the menu or the command line's "a" to "e".
    block.m_nPriority.store(m_nPriorityFilter);
    // A cancel of an earlier patrol must not end this one's first redial pause.
    block.m_hCancelEvent.ResetEvent();

    PatrolRunSetup setup;
    setup.pDoc = this;
    setup.pRequests = m_pPatrolRequests ? m_pPatrolRequests : &s_mainFrameRequests;
    setup.strPrefixCode = settings.PrefixCode;
    setup.strHomeAreaCode = settings.PlaceAreaCode;
    m_bPatrolThreadEnded = false;
    setup.pEnded = &m_bPatrolThreadEnded;
    auto thread = std::make_unique<CThread>();
    HostSessionBlock* pBlock = m_pHostSession.get();
    const bool started = thread->Start(
        [this, pBlock, setup] { m_nPatrolThreadResult = PatrolThreadProc(pBlock, setup); }, ThreadPriority::Normal);
    if (!started) {
        block.m_bAutoPatrol = false;
        return false;
    }
    m_pPatrolThread = std::move(thread);
    return true;
}

// ---------------------------------------------------------------- the end

void CKavDoc::OnPatrolThreadEnd()
{
    // An end posted by a patrol of a document that has gone since is not this
    // one's: it would join this document's patrol while it runs.
    if (!m_pPatrolThread || !m_bPatrolThreadEnded)
        return;
    // The thread has posted its end as its last step, so it ends at once; but
    // the UI thread still serves sends while it waits, never blocking a sender.
    CWnd* wnd = GetApp().GetMainWnd();
    CMessageQueue* queue = wnd ? wnd->GetQueue() : nullptr;
    CThread& thread = *m_pPatrolThread;
    if (queue && queue->IsQueueThread())
        queue->WaitServingSends([&thread] { return !thread.IsRunning(); }, INFINITE_WAIT);
    thread.Join();
    m_pPatrolThread.reset();
    m_nLastPatrolResult = m_nPatrolThreadResult;

    HostSessionBlock& block = *m_pHostSession;
    // A cancelled patrol neither logs out nor hangs up; a line left open would
    // keep the member connected (and the program from closing) with nobody
    // driving it, so the cancel ends the connection too.
    if (block.m_bAutoPatrol && m_nLastPatrolResult == PATROL_CANCELLED && IsOnline())
        HangUp(true);
    if (!block.m_bAutoPatrol)
        ShowTerminal();
    block.m_bAutoPatrol = false;
    SaveBeforeAndAfterPatrol();
    // TODO(main frame): hide the patrol bar and remember its visibility in
    // m_bShowPatrolBar when it reports one.
    CVeluminApp& app = GetApp();
    if (app.m_bExitAfterPatrol && m_nLastPatrolResult != PATROL_CANCELLED) {
        app.m_bExitAfterPatrol = false;
        app.m_bCloseRequest = true;
    }
}

void CKavDoc::AbortPatrol()
{
    HostSessionBlock& block = *m_pHostSession;
    if (block.m_bDialling && !Disconnect())
        return;
    block.m_hDataEvent.SetEvent();
    block.SetStatus(PATROL_CANCELLED);
    block.m_hCancelEvent.SetEvent();
}

void CKavDoc::OnSkip()
{
    HostSessionBlock& block = *m_pHostSession;
    if (!block.m_bDialling)
        return;
    HangUp(false);
    // A failure already on its way to the redial stands; the skip only ends an
    // attempt still in progress.
    block.SetStatusIfOk(PATROL_SKIPPED);
    if (block.m_pAccessPoint && block.m_pAccessPoint->Line == LINE_COMPORT)
        block.m_hDataEvent.SetEvent();
    AddEventLog(16837);
}

bool CKavDoc::CanStartPatrol() const
{
    return !m_pHostSession->m_bAutoPatrol && !m_pPatrolThread && !m_bTapiClosing && !IsDialupHangUpRunning();
}

bool CKavDoc::CanSkip() const
{
    return m_pHostSession->m_bDialling;
}

bool CKavDoc::IsAutoPatrol() const
{
    return m_pHostSession->m_bAutoPatrol;
}

// ---------------------------------------------------------------- access points

void CKavDoc::SetPatrolAccessPoint(const AccessPointRecord* ap)
{
    m_pPatrolAccessPoint = ap ? std::make_shared<AccessPointRecord>(*ap) : nullptr;
    m_pHostSession->m_pAccessPoint = m_pPatrolAccessPoint.get();
}

bool CKavDoc::FirstAccessPoint()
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

int CKavDoc::NextAccessPoint()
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
    AddEventLog(1112);
    // A pause of 0 would read as "give up": a pass always waits a second at least.
    return std::max(1, static_cast<int>(settings.RedialInterval));
}

// TODO(telephony line): dials through the telephony interface. Until it exists
// an access point of that kind cannot be dialled.
int CKavDoc::DialTapi()
{
    AddEventLog(18288);
    return 0;
}

// TODO(dial-up networking): dials the access point's dial-up entry first. Until
// it exists only access points without one can connect.
int CKavDoc::DialRas()
{
    const AccessPointRecord* ap = m_pHostSession->m_pAccessPoint;
    if (!ap || ap->DialupName.empty()) {
        m_pHostSession->m_hDataEvent.SetEvent();  // nothing to dial
        return 1;
    }
    AddEventLog(30215);
    return 0;
}

// ---------------------------------------------------------------- patrol record

void CKavDoc::RecordPatrolTime()
{
    // The count and the times belong to the UI thread, which shows and saves them.
    RunOnUiThread([this] {
        ++m_nPatrol;
        for (size_t i = m_ftPatrols.size() - 1; i > 0; --i)
            m_ftPatrols[i] = m_ftPatrols[i - 1];
        m_ftPatrols[0] = GetLocalFileTime();
    });
    SendToMain<WM_KAV_PATROLCOUNT>();
}

// ---------------------------------------------------------------- seams

// The patrol starts and ends on the UI thread, with no patrol thread holding a list.
bool CKavDoc::SaveBeforeAndAfterPatrol()
{
    const std::string path = GetPathName();
    if (path.empty())
        return true;  // a document of no member folder (a test's) has no file to keep
    if (OnSaveDocument(path))
        return true;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(28731, MB_ICONEXCLAMATION, 0, path);
    return false;
}

// TODO(pre-patrol checks): the reserved outgoing mail and the reservations.
bool CKavDoc::CheckOutgoingMail()
{
    return true;
}

bool CKavDoc::CheckReservationsBeforePatrol()
{
    return true;
}

// TODO(dial-up networking): whether a dial-up hang-up is running.
bool CKavDoc::IsDialupHangUpRunning() const
{
    return false;
}

// TODO(document commands): minimises the terminal windows when the member chose so.
void CKavDoc::MinimizeTerminals() {}

// TODO(document commands): shows the terminal window.
void CKavDoc::ShowTerminal() {}

// A patrol that found no enabled access point lets the member set one up.
void CKavDoc::DoConnectionSheet()
{
    if (IDocSheets* sheets = GetDocSheets(); sheets && IsUiThread())
        sheets->RunConnectionSheet();
}
