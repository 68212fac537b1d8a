// One run of a patrol in its fixed order: connect, log in, the logged-in steps,
// log out, hang up, report. The patrol thread's function is here too.

#include "patrol/AutoPatrol.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/UiThreadCall.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "store/DateTime.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t kLoginSucceeded = 16858;  // "ﾛｸﾞｲﾝに成功しました"

constexpr int32_t kStepLogout = 204;
// The root's flag: stay logged in after a patrol.
constexpr uint32_t kRootStayOnline = 0x10000000;
// "受信したﾃｷｽﾄのうち %1 ﾊﾞｲﾄを巡回が読み切れずに捨てました" (a string of this version)
constexpr uint32_t IDS_RECEIVED_TEXT_DROPPED = 30302;
// "自動巡回の予約のうち %1 件ができませんでした。次の巡回に残します"
constexpr uint32_t IDS_WORK_LEFT = 30321;

const std::string& LogoutLine()
{
    static const std::string text = Utf8ToCp932("\n        LOG OUT －－－ ");
    return text;
}

const std::string& ThanksText()
{
    static const std::string text = Utf8ToCp932("ご利用誠にありがとうございました。");
    return text;
}

// The endings after which the logout is still attempted.
bool LogsOutAfter(int32_t st)
{
    switch (st) {
    case PATROL_OK:
    case PATROL_RECV_TIMEOUT:
    case PATROL_UNEXPECTED_PROMPT:
    case PATROL_BAD_PASSWORD:
    case PATROL_DOUBLE_LOGIN:
    case PATROL_LOGIN_FAILED:
        return true;
    default:
        return false;
    }
}

}  // namespace

int32_t CAutoPatrol::Run()
{
    HostSessionBlock& block = *m_pBlock;
    if (const int32_t st = block.GetStatus())
        return st;
    Connect();
    if (block.GetStatus() == PATROL_CANCELLED)
        PatrolStatus(28713);
    if (const int32_t st = block.GetStatus())
        return st;  // the connect step has reported its failure; nothing to log out of

    block.m_dwRecvTimeout = block.m_dwTimeout.load();
    Login();
    if (!block.m_bAutoPatrol) {
        // Login only: the line stays open for the member at the terminal.
        // The last word is the login's, not the prompt it answered.
        if (block.GetStatus() == PATROL_OK)
            PatrolStatus(kLoginSucceeded);
        SetStoredLogoutTime(0);
        return block.GetStatus();
    }

    if (m_pDoc)
        m_pDoc->RecordPatrolTime();
    ItemCursor cursor;
    DoSession(cursor);
    m_listDeferred.clear();
    const int32_t result = FinishRun(block.GetStatus());
    if (result != PATROL_OK || m_nFailedSteps == 0)
        return result;
    PatrolStatusText(IDS_WORK_LEFT, std::to_string(m_nFailedSteps).c_str());
    return PATROL_WORK_FAILED;
}

int32_t CAutoPatrol::FinishRun(int32_t st)
{
    HostSessionBlock& block = *m_pBlock;
    if (!LogsOutAfter(st)) {
        // The line is gone, or the member ended the patrol: nobody to log out from.
        PatrolStatus(30214);
        return st;
    }
    if (st == PATROL_UNEXPECTED_PROMPT)
        PatrolStatus(28684);
    if (st == PATROL_OK && m_pDoc && m_pDoc->m_ftFirstPatrol == 0)
        m_pDoc->m_ftFirstPatrol = GetLocalFileTime();

    const CItem* root = m_pPlaceTree && m_pPlaceTree->GetCount() > 0 ? m_pPlaceTree->GetItem(0) : nullptr;
    if (root && (root->m_dwFlags & kRootStayOnline) && !GetApp().m_bExitAfterPatrol &&
        block.GetStatus() == PATROL_OK) {
        PatrolStatus(30213);
        PostToMain<WM_KAV_STAYONLINE>();
        return st;
    }

    block.SetStatus(PATROL_OK);  // so that the logout can send
    Logout(st);
    // Taken before the closing text: the hang-up posted by the logout may take
    // the line offline, and with it the status word, at any moment now.
    const int32_t result = block.GetStatus() == PATROL_CANCELLED ? PATROL_CANCELLED : st;
    PatrolStatus(st != PATROL_OK ? 30214 : 30212);
    return result;
}

void CAutoPatrol::Logout(int32_t st)
{
    HostSessionBlock& block = *m_pBlock;
    const AccessPointRecord* ap = block.m_pAccessPoint;
    if (st != PATROL_BAD_PASSWORD) {
        // A time-out before the password was sent met a login prompt, not the
        // service's menus: there is nobody to say goodbye to yet.
        const bool atLoginPrompt = st == PATROL_RECV_TIMEOUT && !m_bPasswordSent;
        if (atLoginPrompt) {
            block.SetStatus(st);  // the network's goodbye below is not tried either
            PatrolStatus(28679);
        }
        if (st != PATROL_DOUBLE_LOGIN && st != PATROL_LOGIN_FAILED && !atLoginPrompt) {
            // The log tells the time-out when it came, before the goodbye it led to.
            if (st == PATROL_RECV_TIMEOUT)
                PatrolStatus(28679);
            PostPatrolStep(kStepLogout);
            block.m_dwRecvTimeout = 20000;
            SendText("BYE\r", false);
            if (WaitFor1(LogoutLine().c_str(), false) == 0) {
                std::string time;
                CaptureUntil1(time, "\r");
                SetStoredLogoutTime(ParseDateTime(time, 0));
                WaitFor1(ThanksText().c_str(), false);
                PatrolStatus(16860);
            }
            // A cancel during the goodbye stays: the member ended the run.
            if (block.GetStatus() == PATROL_CANCELLED)
                return;
            block.SetStatus(st);
        }

        // The packet network in front of the service wants its own goodbye.
        const int32_t route = ap ? ap->Route : ROUTE_ONLINE;
        if (route != ROUTE_ROAD7 && route != ROUTE_ONLINE) {
            block.m_dwRecvTimeout = 3000;
            if (WaitFor2("\n01+", "\n*", false) == 0) {
                SleepMs(500);
                block.m_dwRecvTimeout = 2000;
                SendText("off", true);
                if (block.GetStatus() == PATROL_OK) {
                    SendText("\r", false);
                    SleepMs(200);
                }
            }
        }
    }
    // The network logout's own time-outs are not the run's result.
    if (block.GetStatus() != PATROL_CANCELLED)
        block.SetStatus(st);
    if (ap && ap->DisconnectAfterLogout)
        HangUpLine();
}

void CAutoPatrol::SetStoredLogoutTime(FileTime time)
{
    // The document's value belongs to the UI thread, which shows and saves it.
    if (CKavDoc* doc = m_pDoc)
        RunOnUiThread([doc, time] { doc->m_ftLastLogin = time; });
}

int32_t PatrolThreadProc(HostSessionBlock* pBlock, const PatrolRunSetup& setup)
{
    int32_t st;
    {
        CAutoPatrol patrol(pBlock, setup.pRequests);
        patrol.m_pDoc = setup.pDoc;
        patrol.m_strPrefixCode = setup.strPrefixCode;
        patrol.m_strHomeAreaCode = setup.strHomeAreaCode;
        st = patrol.Run();
    }
    // Text the line had to drop because the patrol fell behind is told once.
    if (const uint64_t dropped = pBlock->GetOverflowBytes())
        PatrolStatusText(IDS_RECEIVED_TEXT_DROPPED, std::to_string(dropped).c_str());
    // The end is this patrol's: a document's end handler takes only its own.
    if (setup.pEnded)
        setup.pEnded->store(true);
    GetApp().PostToMainWnd(WM_COMMAND, ID_PATROL_END, 0);
    return st;
}
