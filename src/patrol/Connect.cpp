// The connect step with its redials, the modem dialogue, the telephony and telnet
// sequences as the patrol thread sees them, and the login. Every dialling action
// runs on the UI thread; this side only sends requests and waits on the block.

#include "patrol/AutoPatrol.h"

#include "patrol/AccessPointRecord.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolRequests.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "store/KavDoc.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// Animations of the patrol bar.
constexpr int32_t kStepConnect = 182;
constexpr int32_t kStepLogin = 183;

// Every step of a connect on the UI thread reports within this.
constexpr uint32_t kConnectWaitMs = 120000;
constexpr uint32_t kReconnectWaitMs = 30000;
// A redial pause longer than a day is a damaged setting.
constexpr int kMaxRedialPauseSeconds = 24 * 60 * 60;
// The modem takes command lines of this many characters.
constexpr size_t kMaxInitLength = 127;
constexpr int kNetworkTries = 11;
constexpr int kTelnetLoginTries = 10;

constexpr const char kServiceIdPrompt[] = "n-ID  --->";
constexpr const char kRetryIdPrompt[] = "r-ID  --->";
constexpr const char kPasswordPrompt[] = "d --->";

const std::string& ServiceBusyText()
{
    static const std::string text =
        Utf8ToCp932("現在、サービスは大変混雑しています。後ほどのご利用をお願いします。");
    return text;
}

// The position of the next "]" that is a character of its own (not the trail
// byte of a double-byte character), or npos.
size_t FindClosingBracket(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); i += IsSjisLeadByte(text[i]) ? 2 : 1)
        if (text[i] == ']')
            return i;
    return std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- helpers

int CAutoPatrol::Request(int nCode)
{
    return m_pRequests ? m_pRequests->Request(nCode, 0) : 0;
}

void CAutoPatrol::Pause(uint32_t ms)
{
    m_pBlock->m_hCancelEvent.Wait(ms);
}

// ---------------------------------------------------------------- connect

void CAutoPatrol::Connect()
{
    HostSessionBlock& block = *m_pBlock;
    if (block.m_bOnline) {
        // A login-only run left the line open: no dialling, no network step.
        if (block.m_pAccessPoint)
            block.m_pAccessPoint->Route = ROUTE_ONLINE;
        return;
    }
    block.m_bDialling = true;
    PostPatrolStep(kStepConnect);
    while (block.m_bDialling) {
        // A cancel that came while the last attempt ended must not be wiped out
        // by the fresh start of the next one.
        if (block.GetStatus() == PATROL_CANCELLED)
            break;
        block.SetStatus(PATROL_OK);
        if (block.m_hCancelEvent.IsSet()) {
            block.SetStatus(PATROL_CANCELLED);
            break;
        }
        const AccessPointRecord* ap = block.m_pAccessPoint;
        if (!ap) {
            block.SetStatusIfOk(PATROL_CONNECT_FAILED);
            break;
        }
        PatrolStatusText(1061, ap->APName.c_str());
        switch (ap->Line) {
        case LINE_COMPORT:
            ConnectModem();
            break;
        case LINE_TELNET:
            ConnectTelnet();
            break;
        default:
            ConnectTapi();
            break;
        }
        const int32_t st = block.GetStatus();
        if (st == PATROL_OK || st == PATROL_CANCELLED)
            break;
        if (!RedialWait())
            break;
    }
    block.m_bDialling = false;
}

bool CAutoPatrol::RedialWait()
{
    const int seconds = std::min(Request(KAV_COMM_NEXTAP), kMaxRedialPauseSeconds);
    if (seconds <= 0)
        return false;
    if (m_pBlock->m_hCancelEvent.Wait(static_cast<uint32_t>(seconds) * 1000u)) {
        m_pBlock->m_hCancelEvent.ResetEvent();
        return false;
    }
    return true;
}

void CAutoPatrol::ConnectTapi()
{
    HostSessionBlock& block = *m_pBlock;
    block.m_hDataEvent.ResetEvent();
    // The call's handlers set the event, and on failure the status word.
    if (Request(KAV_COMM_DIALTAPI) && block.m_hDataEvent.Wait(kConnectWaitMs))
        return;
    block.SetStatusIfOk(PATROL_CONNECT_FAILED);
}

void CAutoPatrol::ConnectTelnet()
{
    HostSessionBlock& block = *m_pBlock;

    // A dial-up connection first, when the access point names one.
    block.m_hDataEvent.ResetEvent();
    if (!Request(KAV_COMM_DIALRAS)) {
        block.SetStatusIfOk(PATROL_CONNECT_FAILED);
        return;
    }
    if (!block.m_hDataEvent.Wait(kConnectWaitMs)) {
        block.SetStatusIfOk(PATROL_CONNECT_FAILED);
        return;
    }
    if (block.GetStatus() != PATROL_OK)
        return;

    block.m_hResolvedEvent.ResetEvent();
    if (!Request(KAV_COMM_RESOLVEHOST)) {
        block.SetStatusIfOk(PATROL_CONNECT_FAILED);
        return;
    }
    if (block.GetStatus() != PATROL_OK)
        return;
    // The look-ups report on their own event, which a cancel does not set.
    if (CEvent::WaitForAny({&block.m_hResolvedEvent, &block.m_hCancelEvent}, kConnectWaitMs) == WAIT_TIMED_OUT) {
        block.SetStatusIfOk(PATROL_CONNECT_FAILED);
        Request(KAV_COMM_CLEANUPWINSOCK);
        return;
    }
    if (block.GetStatus() != PATROL_OK)
        return;

    // The event also comes from a clean-up; then the address or the port is
    // still unknown. (The UI thread wrote them before it set the event.)
    if (!m_pDoc || m_pDoc->GetTelnetAddress() == 0 || m_pDoc->GetTelnetPort() == 0) {
        PatrolStatusText(28701, block.m_pAccessPoint ? block.m_pAccessPoint->TelnetName.c_str() : "");
        block.SetStatusIfOk(PATROL_CONNECT_FAILED);
        Request(KAV_COMM_CLEANUPWINSOCK);
        return;
    }
    block.m_hDataEvent.ResetEvent();
    if (!Request(KAV_COMM_CONNECTTELNET) || !block.m_hDataEvent.Wait(kConnectWaitMs))
        block.SetStatusIfOk(PATROL_CONNECT_FAILED);
}

void CAutoPatrol::ConnectModem()
{
    HostSessionBlock& block = *m_pBlock;
    const AccessPointRecord& ap = *block.m_pAccessPoint;
    if (!Request(KAV_COMM_OPENPORT)) {
        block.SetStatusIfOk(PATROL_MODEM_ERROR);
        return;
    }
    // A modem that never answers must not hold the patrol until the member
    // cancels: its answers are bounded by the member's time-out too.
    block.m_dwRecvTimeout = block.m_dwTimeout.load();
    m_pBlock->m_bModemCommandPhase = true;

    for (const std::string* init : {&ap.Init1, &ap.Init2, &ap.Init3}) {
        if (init->empty())
            continue;
        char command[kMaxInitLength + 2];  // the characters, CR and NUL
        const size_t n = SafeStrCopyN(command, init->c_str(), kMaxInitLength + 1);
        command[n] = '\r';
        command[n + 1] = '\0';
        SendText(command, false);
        if (WaitFor2("\nOK", "\nERROR", false) == 1) {
            block.SetStatusIfOk(PATROL_MODEM_ERROR);
            PatrolStatus(28681);
            m_pBlock->m_bModemCommandPhase = false;
            return;
        }
    }
    if (block.GetStatus() != PATROL_OK) {
        m_pBlock->m_bModemCommandPhase = false;
        return;
    }

    const bool mnpRoute = ap.Route == ROUTE_ROAD1 || ap.Route == ROUTE_ROAD2;
    std::string dial = "AT";
    dial += mnpRoute ? ap.MNP + ap.NoCompress : ap.V42 + ap.Compress;
    dial += "D";
    if (ap.DialType == DIAL_TONE)
        dial += "T";
    else if (ap.DialType == DIAL_PULSE)
        dial += "P";
    dial += MakeDialNumber(ap.PhoneNumber, ap.AreaCode, m_strPrefixCode, m_strHomeAreaCode);
    dial += "\r";
    SendText(dial.c_str(), false);
    Pause(1000);
    m_pBlock->m_bModemCommandPhase = false;

    switch (WaitFor6("CONNECT", "BUSY", "NO ", "FORBIDDEN", "DELAYED", "ERROR", false)) {
    case 0:
        // Where the carrier line cannot report the call, the main window marks
        // the line online on this; only a call that did connect may do so.
        PostModemConnect();
        break;
    case 1:
        block.SetStatusIfOk(PATROL_LINE_BUSY);
        PatrolStatus(28682);
        break;
    case 2:
    case 3:
    case 4:
        block.SetStatusIfOk(PATROL_NO_CONNECT);
        PatrolStatus(30215);
        break;
    case 5:
        block.SetStatusIfOk(PATROL_MODEM_ERROR);
        PatrolStatus(28681);
        break;
    default:
        break;  // a time-out or a cancel: the wait's status stands
    }
}

// ---------------------------------------------------------------- login

void CAutoPatrol::Login()
{
    HostSessionBlock& block = *m_pBlock;
    if (block.GetStatus() != PATROL_OK)
        return;
    PostPatrolStep(kStepLogin);
    const int32_t route = block.m_pAccessPoint ? block.m_pAccessPoint->Route : ROUTE_ONLINE;
    if (route != ROUTE_ONLINE)
        PatrolStatus(1235);
    if (!NetworkStep(route) || block.GetStatus() != PATROL_OK)
        return;
    if (route != ROUTE_MODEM_SCRIPT && route != ROUTE_TELNET_SCRIPT && route != ROUTE_ONLINE)
        PatrolStatus(1234);

    SelectService(route);
    // The host may ask again ("User-ID") before its login prompt; after the
    // second service name it shows either prompt.
    if (WaitFor2(kServiceIdPrompt, kRetryIdPrompt, false) == 1) {
        SendText("SVC\r", false);
        WaitFor2(kServiceIdPrompt, kRetryIdPrompt, false);
    }

    const std::string idLine =
        std::string(block.m_szUserID, strnlen(block.m_szUserID, sizeof block.m_szUserID)) + "\r";
    SendText(idLine.c_str(), false);
    if (WaitFor2(kPasswordPrompt, ServiceBusyText().c_str(), false) == 1) {
        block.SetStatusIfOk(PATROL_LOGIN_FAILED);
        PatrolStatus(28718);
        return;
    }
    // One buffer, wiped after the send, so that no copy of the password is left.
    const size_t length = strnlen(block.m_szPassword, sizeof block.m_szPassword);
    std::string secret;
    secret.reserve(length + 1);
    secret.assign(block.m_szPassword, length);
    secret += '\r';
    SendText(secret.c_str(), false);
    std::fill(secret.begin(), secret.end(), '\0');
    m_bPasswordSent = block.GetStatus() == PATROL_OK;
}

bool CAutoPatrol::NetworkStep(int32_t route)
{
    HostSessionBlock& block = *m_pBlock;
    switch (route) {
    case ROUTE_ROAD1:
        Pause(3000);
        SendText(".00+", false);
        WaitFor1(kServiceIdPrompt, true);
        return true;
    case ROUTE_ROAD2:
        Pause(3000);
        SendText("@P\r", false);
        WaitFor1("*", true);
        if (block.GetStatus() != PATROL_OK)
            return false;
        return CallService();
    case ROUTE_ROAD3:
        return CallService();
    case ROUTE_ROAD7:
        WaitFor1("n: ", false);
        SendText("KAVEX\r", true);
        WaitFor1("d: ", false);
        SendText("\r", false);
        WaitFor1(kServiceIdPrompt, false);
        return true;
    case ROUTE_CIS:
        Pause(2000);
        SendText("\r", false);
        WaitFor1("e", false);
        Pause(2000);
        SendText("KAVEX\r", false);
        WaitFor1(kServiceIdPrompt, false);
        return true;
    case ROUTE_MODEM_SCRIPT:
    case ROUTE_TELNET_SCRIPT:
        if (block.m_pAccessPoint)
            RunLoginScript(block.m_pAccessPoint->Script);
        Pause(2000);
        return true;
    case ROUTE_TELNET:
        WaitFor1(">", false);
        return true;
    default:
        return true;  // already online
    }
}

bool CAutoPatrol::CallService()
{
    HostSessionBlock& block = *m_pBlock;
    // "*" is the packet network saying that it is not ready for the call yet.
    for (int i = 1; i <= kNetworkTries; ++i) {
        SendText("C KAV\r", false);
        const int r = WaitFor2(kServiceIdPrompt, "*", true);
        if (r == 0)
            return true;
        if (r < 0 && i < kNetworkTries)
            return false;
    }
    SendText("off\r", true);
    if (block.GetStatus() == PATROL_OK) {
        SendText("\r", false);
        SleepMs(200);
    }
    HangUpLine();
    PatrolStatus(28718);
    if (block.GetStatus() != PATROL_CANCELLED)
        block.SetStatus(PATROL_CONNECT_FAILED);
    return false;
}

void CAutoPatrol::SelectService(int32_t route)
{
    HostSessionBlock& block = *m_pBlock;
    if (route == ROUTE_ONLINE) {
        SetStoredLogoutTime(0);
        SendText("LOG\r", true);
        return;
    }
    if (route == ROUTE_TELNET) {
        SleepMs(100);
        SendText("SVC\r", false);
        if (block.GetStatus() == PATROL_OK && m_pDoc && m_pDoc->m_bRetryTelnetLogin)
            TelnetLoginRetry();
        return;
    }
    SendText("SVC\r", false);
}

bool CAutoPatrol::TelnetLoginRetry()
{
    HostSessionBlock& block = *m_pBlock;
    block.m_dwRecvTimeout = 10000;
    bool ok = true;
    for (int i = 0; i < kTelnetLoginTries; ++i) {
        const int r = WaitFor1("SVC\r", false);
        if (r == 0)
            break;
        if (r != PATROL_RECV_TIMEOUT) {
            if (block.GetStatus() != PATROL_OK)
                break;  // a cancel or a lost line: no further tries
            continue;
        }
        // The gateway swallowed the service name: connect anew and try again,
        // unless a cancel came just now (it must stand).
        if (!block.ClearStatusIf(PATROL_RECV_TIMEOUT))
            break;
        PatrolStatus(1165);
        block.m_hDataEvent.ResetEvent();
        if (!Request(KAV_COMM_RECONNECT) || !block.m_hDataEvent.Wait(kReconnectWaitMs)) {
            block.SetStatusIfOk(PATROL_CONNECT_FAILED);
            ok = false;
            break;
        }
        block.m_dwRecvTimeout = 20000;
        WaitFor1(">", false);
        block.m_dwRecvTimeout = 10000;
        PatrolStatus(1234);
        SleepMs(100);
        SendText("SVC\r", false);
    }
    block.m_dwRecvTimeout = block.m_dwTimeout.load();
    return ok;
}

void CAutoPatrol::RunLoginScript(const std::string& script)
{
    const std::string s = DecodeCaretNotation(script);
    size_t i = 0;
    while (i < s.size() && m_pBlock->GetStatus() == PATROL_OK) {
        const char c = s[i];
        if (c == '[') {
            const size_t end = FindClosingBracket(s, i + 1);
            if (end == std::string::npos)
                return;
            const std::string text = s.substr(i + 1, end - i - 1);
            if (!text.empty())
                WaitFor1(text.c_str(), false);
            i = end + 1;
        } else if (c == '\'') {
            SendText("\r", false);
            ++i;
        } else if (c == '*') {
            SleepMs(500);
            ++i;
        } else {
            const size_t len = IsSjisLeadByte(c) && i + 1 < s.size() ? 2 : 1;
            SendText(s.substr(i, len).c_str(), false);
            i += len;
        }
    }
}
