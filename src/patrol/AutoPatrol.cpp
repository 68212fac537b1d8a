/*
 * Carries the patrol's conversation with the host: text is sent as requests, and answers are
 * awaited in the receive buffer shared through the session block. The named waits reduce to
 * WaitForStrings, which returns the index of the string that ended the wait, the status word, or
 * STEP_REFUSED. Strings flagged as prompts count only after the line stays quiet for the idle
 * time; others end the wait at once. Sending first discards text still waiting, so an answer must
 * be captured before the next send. Once the status word is set, waits and sends return
 * immediately and callers can run to their end.
 */
#include "patrol/AutoPatrol.h"

#include "framework/AppState.h"
#include "platform/DataIniFile.h"
#include "patrol/HostPrompts.h"
#include "patrol/CommRequestTable.h"
#include "patrol/HostStep.h"
#include "patrol/Navigation.h"
#include "platform/Thread.h"
#include "store/ItemArray.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// The text before the match: the capture holds the first bytes of the stream
// scanned in this call, up to the limit, so the match start is a stream offset.
// Once the limit was reached it may lie beyond what was kept; then everything
// kept stays.
void CutCapture(std::string* pCapture, size_t nMatchStart)
{
    if (pCapture && nMatchStart < pCapture->size())
        pCapture->resize(nMatchStart);
}

void AppendCapture(std::string* pCapture, const char* pData, size_t nLen)
{
    // Bytes over the limit are dropped without an error, while scanning goes on unaffected.
    if (pCapture && pCapture->size() < CAutoPatrol::CAPTURE_LIMIT)
        pCapture->append(pData, std::min(nLen, CAutoPatrol::CAPTURE_LIMIT - pCapture->size()));
}

}  // namespace

// The block must not be null and must outlive the engine, whose destructor ends on it the patrol
// attached here. Waits have no time limit until another value is set.
CAutoPatrol::CAutoPatrol(HostSessionBlock* pBlock, IPatrolRequests* pRequests)
    : m_pBlock(pBlock), m_pPlaceTree(pBlock->m_pPlaceTree), m_pRequests(pRequests)
{
    // An empty or absent place tree leaves no current place.
    m_pCurrent = m_pPlaceTree && m_pPlaceTree->GetCount() > 0 ? m_pPlaceTree->GetItem(0) : nullptr;
    m_pBlock->m_dwRecvTimeout = INFINITE_WAIT;
    m_pBlock->SetStatus(PATROL_OK);
    m_pBlock->AttachPatrol();
    m_listForbidden = ReadForbiddenList(GetApp().GetKavMenuIniPath());
}

std::vector<std::string> CAutoPatrol::ReadForbiddenList(const std::string& iniPath)
{
    constexpr int kLastKey = 9999;
    std::vector<std::string> list;
    CDataIniFile file;
    if (iniPath.empty() || !file.Read(iniPath))
        return list;
    // Keys count up from 0 without gaps: with 0, 1 and 3 present the list holds two entries,
    // because the empty key 2 ends it.
    for (int key = 0; key <= kLastKey; ++key) {
        const std::string entry = file.Get("Forbidden URL", std::to_string(key));
        if (entry.empty())
            break;
        char bounded[256];  // 255 bytes and the NUL
        // The returned length builds the string, so an entry of 300 bytes is kept as its first
        // 255.
        list.emplace_back(bounded, SafeStrCopyN(bounded, entry.c_str(), sizeof bounded));
    }
    return list;
}

CAutoPatrol::~CAutoPatrol()
{
    m_pBlock->EndPatrol();
}

CNavigation& CAutoPatrol::Navigation()
{
    // Created on first use and kept for the engine's life.
    if (!m_pNavigation)
        m_pNavigation = std::make_unique<CNavigation>(*this);
    return *m_pNavigation;
}

int CAutoPatrol::GoToPlace(ItemCursor& target, std::string* capture)
{
    return Navigation().GoToPlace(target, capture);
}

// Scans waiting text, and when nothing matched sleeps until more arrives, then scans on with the
// matcher's positions kept, so a string split over two deliveries is still found. On success the
// capture holds the text before the match.
int CAutoPatrol::WaitForStrings(int nCount, const char* const pszStrings[], const bool pbPrompt[], bool bCapture,
                                std::string* pCapture)
{
    HostSessionBlock& block = *m_pBlock;
    std::string* capture = bCapture ? pCapture : nullptr;
    // Cleared before the early returns, so a failed wait does not leave an older capture behind.
    if (capture)
        capture->clear();
    if (const int32_t st = block.GetStatus())
        return st;
    if (m_pStep && m_pStep->Refused())
        return STEP_REFUSED;
    const int refusal = SetupMatcher(nCount, pszStrings, pbPrompt);

    size_t scanned = 0;  // bytes of the stream consumed by this call so far
    for (;;) {
        uint64_t seen = 0;
        uint64_t timeoutSeq = 0;
        int matched = CStringMatcher::NO_MATCH;
        {
            CSingleLock lock(block.m_csRecv);
            // Consuming moves waiting text in from the pending queue: scan until
            // the buffer stays empty.
            while (matched == CStringMatcher::NO_MATCH && block.RecvCountLocked() > 0) {
                const char* data = block.RecvDataLocked();
                const size_t n = block.RecvCountLocked();
                AppendCapture(capture, data, n);
                size_t used = 0;
                matched = m_matcher.Scan(data, n, used);
                if (matched != CStringMatcher::NO_MATCH) {
                    // With 100 bytes scanned earlier and a 2-byte match ending at byte 12 of this
                    // block, the match starts at 110 and the capture is cut there. A match begun
                    // in the previous block works out the same way.
                    CutCapture(capture, scanned + used - m_matcher.Length(matched));
                    // Only the bytes up to the match's end are consumed; what follows stays for
                    // the next wait.
                    block.ConsumeLocked(used);
                } else {
                    scanned += n;
                    block.ConsumeLocked(n);
                }
            }
            if (matched == CStringMatcher::NO_MATCH) {
                // The event is reset and the sequence numbers are read under the lock that saw the
                // buffer empty. Data arriving after the lock is released therefore differs from
                // seen and cannot be slept through.
                block.m_hDataEvent.ResetEvent();
                seen = block.DataSeqLocked();
                timeoutSeq = block.TimeoutSeqLocked();
            }
        }
        // Both values can be NO_MATCH, when no notice is listened for, so the first test is needed
        // to avoid a false refusal.
        if (matched != CStringMatcher::NO_MATCH && matched == refusal) {
            m_pStep->Refuse();
            return STEP_REFUSED;
        }
        if (matched != CStringMatcher::NO_MATCH)
            return matched;

        const int prompt = m_matcher.CompletedPrompt();
        if (prompt != CStringMatcher::NO_MATCH) {
            const size_t promptLen = m_matcher.Position(prompt);
            const bool arrived = block.WaitForData(seen, block.m_dwIdleTime);
            if (const int32_t st = block.GetStatus())
                return st;
            if (!arrived) {
                // The prompt's bytes were already consumed as unmatched text: after 80 bytes
                // ending in a 2-byte prompt, 78 are kept.
                CutCapture(capture, scanned - promptLen);
                return prompt;
            }
            continue;  // text followed the prompt: scan it with the same positions
        }

        // A transfer that starts during the wait owns the line with a time-out
        // of its own: the wait then goes on without one, and from the
        // transfer's end under the limit its end set.
        const uint32_t timeout = block.m_dwRecvTimeout;
        if (!block.WaitForReceive(seen, timeoutSeq, timeout) && timeout != INFINITE_WAIT)
            return block.SetStatusIfOk(PATROL_RECV_TIMEOUT);
        if (const int32_t st = block.GetStatus())
            return st;
    }
}

// Returns the index of the added notice string, or NO_MATCH when none was added.
int CAutoPatrol::SetupMatcher(int nCount, const char* const pszStrings[], const bool pbPrompt[])
{
    // Within a step the host may refuse, its notice ends the wait as well,
    // unless the wait looks for notices itself.
    const bool listening =
        m_pStep && nCount < CStringMatcher::MAX_STRINGS &&
        std::none_of(pszStrings, pszStrings + nCount,
                     [](const char* s) { return s && std::strstr(s, HOST_NOTICE_MARK) != nullptr; });
    if (!listening) {
        m_matcher.Setup(nCount, pszStrings, pbPrompt);
        return CStringMatcher::NO_MATCH;
    }
    const char* strings[CStringMatcher::MAX_STRINGS];
    bool prompts[CStringMatcher::MAX_STRINGS];
    std::copy(pszStrings, pszStrings + nCount, strings);
    std::copy(pbPrompt, pbPrompt + nCount, prompts);
    // The notice goes behind the caller's strings, so their indexes keep their meaning. It is no
    // prompt and ends the wait at once.
    strings[nCount] = HOST_NOTICE_LINE;
    prompts[nCount] = false;
    m_matcher.Setup(nCount + 1, strings, prompts);
    return nCount;
}

// Gives the strings one common prompt flag. The count must not exceed MAX_STRINGS, the size of the
// flag array.
int CAutoPatrol::WaitList(int nCount, const char* const pszStrings[], bool bPrompt, std::string* pCapture)
{
    bool prompts[CStringMatcher::MAX_STRINGS];
    std::fill(std::begin(prompts), std::end(prompts), bPrompt);
    return WaitForStrings(nCount, pszStrings, prompts, pCapture != nullptr, pCapture);
}

// This and its longer forms return the zero-based position of the string found, in argument order,
// and discard the text before it.
int CAutoPatrol::WaitFor1(const char* s1, bool bPrompt)
{
    const char* s[] = {s1};
    return WaitList(1, s, bPrompt, nullptr);
}

int CAutoPatrol::WaitFor2(const char* s1, const char* s2, bool bPrompt)
{
    const char* s[] = {s1, s2};
    return WaitList(2, s, bPrompt, nullptr);
}

int CAutoPatrol::WaitFor3(const char* s1, const char* s2, const char* s3, bool bPrompt)
{
    const char* s[] = {s1, s2, s3};
    return WaitList(3, s, bPrompt, nullptr);
}

int CAutoPatrol::WaitFor4(const char* s1, const char* s2, const char* s3, const char* s4, bool bPrompt)
{
    const char* s[] = {s1, s2, s3, s4};
    return WaitList(4, s, bPrompt, nullptr);
}

int CAutoPatrol::WaitFor5(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                          bool bPrompt)
{
    const char* s[] = {s1, s2, s3, s4, s5};
    return WaitList(5, s, bPrompt, nullptr);
}

int CAutoPatrol::WaitFor6(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                          const char* s6, bool bPrompt)
{
    const char* s[] = {s1, s2, s3, s4, s5, s6};
    return WaitList(6, s, bPrompt, nullptr);
}

// The capturing forms do not treat their strings as prompts: the first occurrence ends the wait,
// even in the middle of running text.
int CAutoPatrol::CaptureUntil1(std::string& out, const char* s1)
{
    const char* s[] = {s1};
    return WaitList(1, s, false, &out);
}

int CAutoPatrol::CaptureUntil2(std::string& out, const char* s1, const char* s2)
{
    const char* s[] = {s1, s2};
    return WaitList(2, s, false, &out);
}

int CAutoPatrol::CaptureUntil3(std::string& out, const char* s1, const char* s2, const char* s3)
{
    const char* s[] = {s1, s2, s3};
    return WaitList(3, s, false, &out);
}

int CAutoPatrol::CaptureUntil4(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4)
{
    const char* s[] = {s1, s2, s3, s4};
    return WaitList(4, s, false, &out);
}

int CAutoPatrol::CaptureUntil5(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4,
                               const char* s5)
{
    const char* s[] = {s1, s2, s3, s4, s5};
    return WaitList(5, s, false, &out);
}

int CAutoPatrol::CaptureUntil7(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4,
                               const char* s5, const char* s6, const char* s7)
{
    const char* s[] = {s1, s2, s3, s4, s5, s6, s7};
    return WaitList(7, s, false, &out);
}

// Result 0 is a complete line, with its CR LF removed; 1 to 5 are s1 to s5, which count as
// prompts.
int CAutoPatrol::ReadLine(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4,
                          const char* s5)
{
    const char* s[] = {"\r\n", s1, s2, s3, s4, s5};
    const bool prompts[] = {false, true, true, true, true, true};
    int n = 1;
    // The first null ends the list, so strings after a gap are ignored. Two given strings make n
    // 3.
    while (n < 6 && s[n])
        ++n;
    return WaitForStrings(n, s, prompts, true, &out);
}

void CAutoPatrol::SendText(const char* pszText, bool bEcho)
{
    if (m_pBlock->GetStatus() != PATROL_OK || (m_pStep && m_pStep->Refused()))
        return;
    if (!pszText)
        pszText = "";
    {
        CSingleLock lock(m_pBlock->m_csRecv);
        // Old text is thrown away before sending, so the following wait cannot match a prompt from
        // an earlier answer.
        m_pBlock->DiscardLocked();
    }
    // Throwing away the text of a line that has gone sets the lost line's status.
    if (m_pBlock->GetStatus() != PATROL_OK)
        return;
    SendRequest<KAV_COMM_SENDTEXT>(*m_pRequests, {pszText});
    // Waiting for the echo keeps the text just typed out of later captures. A failure here is not
    // returned; it shows in the status word or the step.
    if (bEcho && *pszText)
        WaitFor1(pszText, false);
}

// Returns the number of lines sent and puts the byte count into nBytes. Up to m_nSendAhead lines
// go out before the first echo is awaited, after which one echo is awaited per line.
int CAutoPatrol::SendTextFile(CItemArray* pList, CItem* pEntry, const char* pszPlaceName, int32_t& nBytes)
{
    nBytes = 0;
    if (m_pBlock->GetStatus() != PATROL_OK || (m_pStep && m_pStep->Refused()))
        return 0;
    if (const uint32_t delay = m_pBlock->m_dwDelayAfterCr)
        SleepMs(delay);
    if (!m_pRequests->OpenSendText(pList, pEntry, pszPlaceName))
        return 0;

    // Once the status word is set the waits return at once and the rest of the
    // text still goes out: the host gets the whole text or the line is gone.
    const uint32_t sendAhead = m_pBlock->m_nSendAhead;
    uint32_t ahead = sendAhead;
    int lines = 0;
    for (;;) {
        const int sent = SendRequest<KAV_COMM_SENDNEXTLINE>(*m_pRequests);
        if (sent < 1)
            break;
        if (ahead > 0)
            --ahead;
        else
            WaitFor1("\n", false);  // the echo of an earlier line
        nBytes += sent;
        ++lines;
        if (const uint32_t delay = m_pBlock->m_dwDelayAfterCr)
            SleepMs(delay);
    }
    for (uint32_t k = ahead; k < sendAhead; ++k)
        WaitFor1("\n", false);
    return lines;
}

int CAutoPatrol::WaitLibPrompt(std::string& out)
{
    const char* s[] = {HOST_PROMPT_COLON, HOST_PROMPT_LIB};
    const bool p[] = {true, true};
    return WaitForStrings(2, s, p, true, &out);
}

// Result 0 is the erase text, which ends the wait at once; 1 and 2 are the P and N prompts of the
// patio or of the other room kind.
int CAutoPatrol::WaitRoomPrompt(std::string& out, bool bPatio)
{
    const char* s[] = {HOST_ROOM_ERASE, bPatio ? HOST_PROMPT_PATIO_P : HOST_PROMPT_CCS_P,
                       bPatio ? HOST_PROMPT_PATIO_N : HOST_PROMPT_CCS_N};
    const bool p[] = {false, true, true};
    return WaitForStrings(3, s, p, true, &out);
}

int CAutoPatrol::WaitMailPrompt(std::string& out)
{
    const char* s[] = {HOST_PROMPT_COLON, HOST_PROMPT_MAIL, HOST_PROMPT_GT, HOST_PROMPT_FORUM};
    const bool p[] = {false, false, true, true};
    const int r = WaitForStrings(4, s, p, true, &out);
    // The regular time-out is put back whatever the outcome, so a special one set before the call
    // applies to this wait alone.
    m_pBlock->m_dwRecvTimeout = m_pBlock->m_dwTimeout.load();
    return r;
}

int CAutoPatrol::WaitForumEntryPrompt(std::string& out)
{
    const char* s[] = {HOST_PROMPT_FORUM_LINE, HOST_PROMPT_JOIN_MENU, HOST_PROMPT_GT_LINE, HOST_PROMPT_MORE,
                       HOST_TEXT_CONTINUED};
    const bool p[] = {false, true, true, true, false};
    return WaitForStrings(5, s, p, true, &out);
}

// The first two questions end the wait at once, while the plain ">" must be followed by silence,
// as it may also occur within text.
int CAutoPatrol::WaitJoinPrompt(std::string& out)
{
    const char* s[] = {HOST_PROMPT_JOIN_PASSWORD, HOST_PROMPT_JOIN_AGREE, HOST_PROMPT_GT};
    const bool p[] = {false, false, true};
    return WaitForStrings(3, s, p, true, &out);
}

// Pages through the text before a forum's entry prompt. Results 3 and 4 mean more text follows;
// anything lower, failures included, is handed back. If the waits give 3, 4 and 0, out holds three
// pages and 0 is returned.
int CAutoPatrol::SkipForumIntro(std::string& out)
{
    out.clear();
    std::string page;
    for (;;) {
        const int r = WaitForumEntryPrompt(page);
        // Each wait overwrites page, so the pages are joined here, up to the capture limit.
        AppendCapture(&out, page.data(), page.size());
        if (r < 3)
            return r;
        // The continuation text is not itself a prompt; its full-width mark must arrive before the
        // empty line is sent.
        if (r == 4)
            WaitFor1(HOST_FULLWIDTH_GT, false);
        SendText("\r", false);
    }
}
