#pragma once
// The patrol object: made by the patrol thread for one run and deleted at its
// end. This file holds the host-dialogue engine on which every patrol procedure
// is built: waits for one of several strings, captures, line reads, sends and
// uploads, and the prompt sets that several procedures share.
//
// Every operation returns at once with the status word when it is not 0; an
// index result counts from 0 in the order the strings are given, a negative
// result is the status word.

#include "store/HostSessionBlock.h"
#include "patrol/PlaceProcedures.h"
#include "patrol/StringMatcher.h"
#include "platform/FileTime.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CItem;
class CItemArray;
class CKavDoc;
class CHostStep;
class CNavigation;
class IPatrolRequests;
struct ItemCursor;
struct PatrolBanner;

class CAutoPatrol {
public:
    // A capture never grows beyond this; matching still sees every byte.
    static constexpr size_t CAPTURE_LIMIT = 59999;
    // What every wait of a step the host refused returns (HostStep.h); never a
    // status word.
    static constexpr int STEP_REFUSED = -100;

    CAutoPatrol(HostSessionBlock* pBlock, IPatrolRequests* pRequests);
    ~CAutoPatrol();
    CAutoPatrol(const CAutoPatrol&) = delete;
    CAutoPatrol& operator=(const CAutoPatrol&) = delete;

    // nCount strings (1 to 10) with one prompt flag each. A string without the
    // flag matches as soon as its last byte arrives; a prompt matches only when it
    // is the last text received and the host then stays quiet for m_dwIdleTime.
    // With bCapture, *pCapture receives the text before the match.
    int WaitForStrings(int nCount, const char* const pszStrings[], const bool pbPrompt[], bool bCapture,
                       std::string* pCapture);

    int WaitFor1(const char* s1, bool bPrompt);
    int WaitFor2(const char* s1, const char* s2, bool bPrompt);
    int WaitFor3(const char* s1, const char* s2, const char* s3, bool bPrompt);
    int WaitFor4(const char* s1, const char* s2, const char* s3, const char* s4, bool bPrompt);
    int WaitFor5(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5, bool bPrompt);
    int WaitFor6(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5, const char* s6,
                 bool bPrompt);

    int CaptureUntil1(std::string& out, const char* s1);
    int CaptureUntil2(std::string& out, const char* s1, const char* s2);
    int CaptureUntil3(std::string& out, const char* s1, const char* s2, const char* s3);
    int CaptureUntil4(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4);
    int CaptureUntil5(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4,
                      const char* s5);
    int CaptureUntil7(std::string& out, const char* s1, const char* s2, const char* s3, const char* s4,
                      const char* s5, const char* s6, const char* s7);

    // 0 when a line ended ("\r\n", at once); 1 to 5 for the further strings, which
    // are prompts and must be given without gaps.
    int ReadLine(std::string& out, const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
                 const char* s4 = nullptr, const char* s5 = nullptr);

    // Throws away the text still waiting, hands the text to the line and, with
    // bEcho, waits for the host to echo it. Sends nothing while the status word
    // is set.
    void SendText(const char* pszText, bool bEcho);

    // Uploads the entry's text line by line: m_nSendAhead lines go out before the
    // first echo is awaited, with m_dwDelayAfterCr before the text and after each
    // line. Returns the number of lines sent; nBytes the bytes sent with them.
    int SendTextFile(CItemArray* pList, CItem* pEntry, const char* pszPlaceName, int32_t& nBytes);

    int WaitLibPrompt(std::string& out);
    int WaitRoomPrompt(std::string& out, bool bPatio);
    int WaitMailPrompt(std::string& out);
    int WaitForumEntryPrompt(std::string& out);
    int WaitJoinPrompt(std::string& out);
    // Pages through a forum's opening texts up to the forum prompt (0), the
    // membership menu (1) or "\r\n＞" (2); out collects the pages, bounded like a
    // capture.
    int SkipForumIntro(std::string& out);

    // ---- Captured host text (CapturedText.cpp)
    // Cleans the text (forum leading lines and conference status, the first line
    // and trailing lines as asked, the line ends) and stores it as messages of the
    // place in parts of 3,000 lines, unless the same text is already the place's
    // last capture; an owner list routed to a file gets the text in that file.
    void StoreCapturedText(std::string text, CItem* place, int skipFirstLine, int trailingLines,
                           const std::string& title, bool append);
    void StoreOpeningMessage(std::string text, CItem* place, int skipFirstLine, int trailingLines);
    static void CleanCapturedText(std::string& text, const CItem& place, int skipFirstLine, int trailingLines);

    // The four terminal options a patrol needs, each answered by the main prompt.
    void SetTerminalOptions(bool echo = false);

    // ---- Navigation (Navigation.h): where the patrol stands and how it moves.
    CNavigation& Navigation();
    int GoToPlace(ItemCursor& target, std::string* capture = nullptr);

    // ---- Connect and log in (Connect.cpp)
    // Dials the access point by its line kind and redials over the access points;
    // afterwards the status word is 0 (connected) or the last failure.
    void Connect();
    // The network step of the access point's route, then the service's ID and
    // password prompts. The banner that follows is left for the logged-in steps.
    void Login();

    // ---- The run (AutoPatrolRun.cpp)
    // Connect, log in, the logged-in steps of a full patrol, log out and hang up,
    // with the result in the event log. Returns the run's result: the status
    // word as the run left it, which the line going offline after the hang-up
    // no longer changes, or PATROL_WORK_FAILED for a normal end after which
    // reserved work is left because a step of it failed.
    int32_t Run();
    // The end of a full patrol that came back from the logged-in steps with st:
    // the logout exchange, the network logout and the hang-up where st allows
    // them, and the closing text. Returns the run's result: st, or
    // PATROL_CANCELLED when the member cancelled the logout.
    int32_t FinishRun(int32_t st);

    // ---- The logged-in steps (LoggedInSteps.cpp)
    // Between the login and the logout of a full patrol: the banner, the opening
    // message, the host's terminal options, the account steps, the mail phase,
    // every place of the tree by kind, then the patios put off. The status word
    // tells the outcome.
    void DoSession(ItemCursor& cursor);
    // The cursor's place through the procedure of its kind (the dispatch table).
    void DoPlace(ItemCursor& cursor);
    // The place's option flags and priority from its reservation definition (0
    // and PATROL_PRIORITY_NONE without one). Unless peeking, a place passed over
    // once gets its flag cleared and a definition used once is forgotten.
    void GetPatrolPriority(ItemCursor& cursor, uint32_t& flags, int32_t& priority, bool peek);
    // The priority is not above the member's threshold.
    bool PriorityPasses(int32_t priority) const;
    // The place's priority, taken as the walk takes it, passes the threshold.
    bool IsPriorityDue(ItemCursor& cursor);

    // The place has a reserved entry in its list (flag 0x200).
    bool HasReservations(const ItemCursor& cursor) const;
    // Resolves the cursor to the place at the tree index (none when outside).
    void SetCursor(ItemCursor& cursor, int32_t index) const;
    // What a procedure not built yet does: it says in the event log that the
    // place was passed over, and the patrol goes on with the next place.
    void PassOverPlace(ItemCursor& cursor);
    // A reserved step that this version does not carry out; it stays reserved
    // and counts as failed work.
    void StepNotDone(const std::string& step);
    // A reserved step that failed while the patrol goes on: the event log tells
    // what failed and why, the caller leaves the reservation for the next
    // patrol, and the run, ending normally otherwise, ends as PATROL_WORK_FAILED.
    void ReportFailedStep(const std::string& step, const std::string& reason);
    int FailedSteps() const { return m_nFailedSteps; }

    // The procedures of this run, reached by place kind through the dispatch
    // table (PlaceProcedures.h).
    CPlaceProcedures m_procedures;

    HostSessionBlock* m_pBlock;
    CItemArray* m_pPlaceTree;
    IPatrolRequests* m_pRequests;
    // The document whose patrol this is, for the few document values the run
    // reads and sets (patrol count, logout time, options); none in engine tests.
    CKavDoc* m_pDoc = nullptr;
    // Where the patrol stands on the host: the service root at the start.
    CItem* m_pCurrent = nullptr;
    // Tree indexes of the patios met in the place loop, visited after it.
    std::list<int32_t> m_listDeferred;
    // Host paths that a patrol must not enter, read from the program's menu file
    // at construction.
    std::vector<std::string> m_listForbidden;
    // The "Forbidden URL" entries of that file: keys "0", "1", ... in order up to
    // the first missing or empty one (key 9999 at the latest), each at most 255
    // bytes. Empty when the file cannot be read.
    static std::vector<std::string> ReadForbiddenList(const std::string& iniPath);
    // The connection settings' outside-line prefix and home area code, copied
    // at the patrol start (the settings themselves belong to the UI thread).
    std::string m_strPrefixCode;
    std::string m_strHomeAreaCode;

    // The host's last-logout time matched the one stored at the previous logout.
    bool m_bLogoutMatched = false;
    // The document's stored last-logout time, set on the UI thread.
    void SetStoredLogoutTime(FileTime time);

    // The innermost step that a host's error answer ends (HostStep.h), or none.
    CHostStep* m_pStep = nullptr;

    // The opening message the banner carried (kept for the step that stores it).
    std::string m_strOpeningMessage;
    // The login came as far as the password: before that the host shows login
    // prompts, where a "BYE" would only be taken for an ID.
    bool m_bPasswordSent = false;

private:
    // One attempt by line kind; each leaves its result in the status word.
    void ConnectModem();
    void ConnectTapi();
    void ConnectTelnet();
    // Asks for the next access point and waits the pause it names; false when
    // there is none or the member cancelled during the pause.
    bool RedialWait();
    // false when the login gave up (the status word says why).
    bool NetworkStep(int32_t route);
    // The packet network's call of the service, retried while it is not ready.
    bool CallService();
    void SelectService(int32_t route);
    void RunLoginScript(const std::string& script);
    bool TelnetLoginRetry();
    // Leaves the status word at st unless the member cancelled meanwhile.
    void Logout(int32_t st);

    // The request's result, or 0 when no requests object is set.
    int Request(int nCode);
    // Sleeps, but ends at once when the member cancels.
    void Pause(uint32_t ms);

    // ---- The logged-in steps (LoggedInSteps.cpp)
    void ReadBanner(ItemCursor& cursor, PatrolBanner& banner);
    void DoAccountSteps(ItemCursor& cursor);
    void DoMailPhase(ItemCursor& cursor, const PatrolBanner& banner);

    int WaitList(int nCount, const char* const pszStrings[], bool bPrompt, std::string* pCapture);
    // Sets the matcher up for one wait; returns the index of the step's
    // refusal among its strings, or NO_MATCH when the wait does not listen for it.
    int SetupMatcher(int nCount, const char* const pszStrings[], const bool pbPrompt[]);

    // Captured host text, one part at a time (CapturedText.cpp).
    bool IsLastCapture(CItemArray& list, std::string_view text);
    bool StoreCapturedPart(CItemArray*& list, CItem& place, std::string_view text, const std::string& title, int part);
    void WriteOwnerListFile(const std::string& text, const CItem& place, bool append);

    CStringMatcher m_matcher;
    std::unique_ptr<CNavigation> m_pNavigation;
    // Reserved steps of this run that failed or were not carried out.
    int m_nFailedSteps = 0;
};

// What the patrol thread is started with besides the host block.
struct PatrolRunSetup {
    CKavDoc* pDoc = nullptr;
    IPatrolRequests* pRequests = nullptr;
    std::string strPrefixCode;
    std::string strHomeAreaCode;
    // Set by the thread just before it posts its end.
    std::atomic<bool>* pEnded = nullptr;
};

// The patrol thread: one run of a patrol object, then ID_PATROL_END to the main
// window. Returns the final status word.
int32_t PatrolThreadProc(HostSessionBlock* pBlock, const PatrolRunSetup& setup);
