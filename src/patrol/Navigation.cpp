// Navigation: the command lines that take the patrol from where it stands on
// the host to the target place, and the prompts that prove the arrival.

#include "patrol/Navigation.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <cstring>
#include <vector>

namespace {

// Status texts.
constexpr uint32_t IDS_AT_FORUM = 16868;            // "ﾌｫｰﾗﾑ '%1' へ移動しました"
constexpr uint32_t IDS_AT_PATIO = 16869;            // "ﾊﾟﾃｨｵ '%1' へ移動しました"
constexpr uint32_t IDS_AT_MAIL = 16871;             // "ﾒｰﾙへ移動しました"
constexpr uint32_t IDS_BOARD_UNREACHABLE = 16887;   // "掲示板 '%1' へ移動できませんでした"
constexpr uint32_t IDS_AT_ANNOUNCEMENTS = 16897;    // "お知らせ '%1' へ移動しました"
constexpr uint32_t IDS_AT_CONFERENCE = 16898;       // "電子会議 '%1' へ移動しました"
constexpr uint32_t IDS_AT_LIBRARY = 16899;          // "ﾗｲﾌﾞﾗﾘ '%1' へ移動しました"
constexpr uint32_t IDS_AT_FORUM_CONFERENCE = 16900; // "ﾌｫｰﾗﾑ '%1' の電子会議へ移動しました"
constexpr uint32_t IDS_AT_FORUM_ANNOUNCEMENTS = 16901;
constexpr uint32_t IDS_AT_FORUM_LIBRARY = 16902;    // "ﾌｫｰﾗﾑ '%1' のﾗｲﾌﾞﾗﾘへ移動しました"
constexpr uint32_t IDS_AT_CLIPPING = 16904;         // "ｸﾘｯﾋﾟﾝｸﾞ ｻｰﾋﾞｽへ移動しました"
constexpr uint32_t IDS_FORUM_UNREACHABLE = 28690;   // "ﾌｫｰﾗﾑ '%1' へ移動できませんでした"
constexpr uint32_t IDS_PATIO_UNREACHABLE = 28691;   // "ﾊﾟﾃｨｵ '%1' へ移動できませんでした"
constexpr uint32_t IDS_FORUM_RENAMED = 28697;       // "ﾌｫｰﾗﾑの略名が '%1' に変更されています。"
constexpr uint32_t IDS_LIBRARY_UNREACHABLE = 28720; // "ﾗｲﾌﾞﾗﾘ '%1' へ移動できませんでした"
constexpr uint32_t IDS_ROOM_UNREACHABLE = 28721;    // "電子会議 '%1' へ移動できませんでした"
constexpr uint32_t IDS_PATIO_NEEDS_APPROVAL = 28734;

// Steps of the patrol bar.
constexpr int32_t STEP_RECEIVED_MAIL = 206;
constexpr int32_t STEP_SENT_MAIL = 207;
constexpr int32_t STEP_SEND_RECORD = 208;
constexpr int32_t STEP_FORUM = 209;
constexpr int32_t STEP_LIBRARY = 210;
constexpr int32_t STEP_CONFERENCE = 211;
constexpr int32_t STEP_MAIL_TO_ID = 212;
constexpr int32_t STEP_CLIPPING = 213;
constexpr int32_t STEP_ANNOUNCEMENTS = 214;

// A forum or patio whose handle the member changed offline.
constexpr uint32_t PLACE_HANDLE_CHANGE = 0x40000;

// Byte patterns looked for in what the host sends. The Japanese ones are converted to CP932 to
// match its bytes. A pattern that begins with a line feed matches only at the start of a line, so
// the same words in the middle of a line do not count.
struct NavTexts {
    std::string pagerEx = Utf8ToCp932("\n続き (改行で表示　E:終了)\r\n＞");
    std::string arrow = "\n->";
    std::string colonAscii = "\n:";
    std::string geta = Utf8ToCp932("\n〓");
    std::string bbs = "\nBBS>";
    std::string more = "\nmore>";
    std::string diamond = Utf8ToCp932("\n◆");
    std::string roomHeader = Utf8ToCp932("\n番号　発言 (未読) 　最新　　会議室名");
    std::string approval = Utf8ToCp932("\n◆パティオ設定者による入会承認が必要です◆\r");
    std::string applicants = Utf8ToCp932("＊現在入会希望者が");
    std::string quitters = Utf8ToCp932("* 現在退会者が");
    std::string name = Utf8ToCp932("氏名");
    std::string confirm = Utf8ToCp932("確認");
    std::string registration = Utf8ToCp932("登録");
    std::string registered = Utf8ToCp932("－登録完了－");
    std::string open = Utf8ToCp932("＜");
    std::string close = Utf8ToCp932("＞");
    std::string colon = Utf8ToCp932("：");
    std::string readOnlyN = Utf8ToCp932("\n－この会議室はリードオンリーです－\r\nCCS(N)>");
    std::string readOnlyP = Utf8ToCp932("\n－この会議室はリードオンリーです－\r\nCCS(P)>");
    std::string annHeader = Utf8ToCp932("\n番号  提供日付    題名");
    std::string annMenu = Utf8ToCp932("\nお知らせ (1:取出");
    std::string weeklyList = Utf8ToCp932("今週のお知らせ    NEW\r\n");
    std::string weeklyNone = Utf8ToCp932("－現在情報はありません－");
    std::string clipDelete = Utf8ToCp932("\n記事削除");
    std::string mimeAttribute = Utf8ToCp932("MIME属性");
    std::string mimeOn = Utf8ToCp932("現在：有効");
    std::string mimeOff = Utf8ToCp932("現在：無効");
};

const NavTexts& Texts()
{
    // Converted once, at the first call; the c_str() pointers handed to the waits stay valid
    // because the object is never rebuilt.
    static const NavTexts texts;
    return texts;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The kinds that share the host's mail prompt: GoMail sends nothing when the patrol moves from one
// to another.
bool IsMailKind(int32_t k)
{
    return k == KIND_RECEIVED_MAIL_FOLDER || k == KIND_SENT_MAIL_FOLDER || k == KIND_MAIL_FOLDER ||
           k == KIND_MAIL_SEND_RECORD;
}

// Kinds that lie in a forum (or are one) and are reached through it first.
bool IsForumLevelKind(int32_t k)
{
    // Patios, their rooms and KIND_BOARD are not in the list, so GoToPlace does not send them
    // through GoForumLevel.
    switch (k) {
    case KIND_ANNOUNCEMENTS: case KIND_FORUM_BOARD: case KIND_CONFERENCE_FOLDER: case KIND_CONFERENCE_ROOM:
    case KIND_LIBRARY_FOLDER: case KIND_LIBRARY: case KIND_MAIL_TO_ID: case KIND_MAINTENANCE:
    case KIND_OWNER_MESSAGE: case KIND_OWNER_LIST: case KIND_FORUM:
        return true;
    default:
        return false;
    }
}

std::string Numbered(const char* format, int32_t n)
{
    // Large enough for the formats used here: "MES %d\r" with the longest 32-bit number takes 17
    // bytes with its terminator.
    char buf[48];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(n));
    return buf;
}

}  // namespace

// Where one call of GoToPlace stands.
struct CNavigation::Step {
    CItem* target = nullptr;
    int32_t kind = 0;
    int32_t currentKind = KIND_ROOT;
    bool same = false;     // the current place and the target share their code
    bool entered = false;  // this call entered the forum or the patio
    int32_t forum = -1;    // the owning forum's tree index
    std::string* capture = nullptr;
};

// Goes to the target in up to three stages: the forum, the patio, then the place itself. Each
// stage skips what the current place already covers. 0 means arrived; a patrol status or a NAV_
// code means not. When a stage fails, this function leaves m_pCurrent alone, so the next call
// still starts from the last place reached. Without a capture from the caller a local string is
// used, because the stages read the host's text themselves.
int CNavigation::GoToPlace(ItemCursor& target, std::string* capture)
{
    std::string local;
    Step step;
    step.capture = capture ? capture : &local;
    if (const int32_t st = m_engine.m_pBlock->GetStatus())
        return st;
    if (!target.m_pItem)
        return NAV_UNREACHABLE;
    step.target = target.m_pItem;
    step.kind = step.target->m_nKind;
    const CItem* current = m_engine.m_pCurrent;
    if (current) {
        step.currentKind = current->m_nKind;
        // Only the codes are compared. Rooms and libraries under the same code are told apart
        // later by m_nNumber.
        step.same = std::strcmp(current->m_szCode, step.target->m_szCode) == 0;
    }
    // The sent-mail folder at tree index 3 skips the forum stage and is handled as mail by
    // GoPlaceLevel; one elsewhere in the tree is tied to a forum or a path.
    if (IsForumLevelKind(step.kind) || (step.kind == KIND_SENT_MAIL_FOLDER && target.m_nIndex != 3)) {
        const int r = GoForumLevel(target, step);
        if (r != 1)
            return r;  // 1: go on below
    }
    const CItemArray* tree = m_engine.m_pPlaceTree;
    const int32_t parent = tree->GetParent(target.m_nIndex);
    // An owner list belongs here only when its parent is a patio; one under a forum was dealt with
    // above.
    if (step.kind == KIND_PATIO || step.kind == KIND_PATIO_ROOM ||
        (step.kind == KIND_OWNER_LIST && parent >= 0 && tree->GetKind(parent) == KIND_PATIO)) {
        if (const int r = GoPatioLevel(target, step))
            return r;
    }
    const int r = GoPlaceLevel(target, step, step.capture);
    if (r != 0)
        return r;
    // Recorded only after every stage has succeeded. The status is read once more because several
    // waits in the stages go unchecked.
    m_engine.m_pCurrent = step.target;
    return m_engine.m_pBlock->GetStatus();
}

// 1 to go on with the patio and place levels; anything else ends GoToPlace.
int CNavigation::GoForumLevel(ItemCursor& target, Step& step)
{
    CKavDoc* doc = m_engine.m_pDoc;
    step.forum = doc ? doc->FindOwningForum(target.m_nIndex) : -1;
    // Nothing is sent and entered stays false, which lets the place level use the short moves such
    // as "RX" between rooms.
    if (step.same)
        return 1;
    step.entered = true;
    if (step.forum >= 0) {
        ItemCursor forum;
        forum.m_nIndex = step.forum;
        doc->ResolvePatrolCursor(forum);
        // EnterForum answers 0 for success, but here 0 would end GoToPlace, so it becomes 1.
        const int r = EnterForum(target, forum);
        return r != 0 ? r : 1;
    }
    // With no forum above it, an owner list is left to the patio stage.
    if (step.kind == KIND_OWNER_LIST)
        return 1;
    // A room or library is reached by the path of its parent folder; GoRoom or GoLibrary then
    // sends its number.
    CItem* pathOf = step.target;
    if (step.kind == KIND_CONFERENCE_ROOM || step.kind == KIND_LIBRARY) {
        const int32_t parent = m_engine.m_pPlaceTree->GetParent(target.m_nIndex);
        if (parent >= 0)
            pathOf = m_engine.m_pPlaceTree->GetItem(parent);
    }
    const int r = ParseGoTarget(pathOf, step.capture);
    if (r < 0)
        return r;
    if (step.kind == KIND_SENT_MAIL_FOLDER || step.kind == KIND_MAIL_TO_ID) {
        if (step.kind == KIND_MAIL_TO_ID)
            PostPatrolStep(STEP_MAIL_TO_ID);
        return 0;  // the patrol's place on the host stays as it was
    }
    return 1;
}

// Enters the patio of the target, which may be the patio itself, a room in it or its owner list,
// and joins it if the host asks. 0 lets GoToPlace go on to the place level. The room list's header
// in the captured text is the proof of arrival.
int CNavigation::GoPatioLevel(ItemCursor& target, Step& step)
{
    const NavTexts& t = Texts();
    const CItemArray* tree = m_engine.m_pPlaceTree;
    const int32_t patioIndex = step.kind == KIND_PATIO ? target.m_nIndex : tree->GetParent(target.m_nIndex);
    CItem* patio = tree->GetItem(patioIndex);
    const int32_t c = step.currentKind;
    // Already in this patio: the place level needs no new entry.
    if ((c == KIND_PATIO || c == KIND_PATIO_ROOM || c == KIND_OWNER_LIST) && step.same)
        return 0;
    const bool own = std::strcmp(step.target->m_szCode, m_engine.m_pBlock->m_szUserID) == 0;
    step.entered = true;
    // From inside another patio one MOV command is enough. From elsewhere the host asks for the ID
    // at a colon, and a bare return there stands for the member's own patio.
    if (c == KIND_PATIO || c == KIND_PATIO_ROOM) {
        m_engine.SendText(("MOV " + std::string(step.target->m_szCode) + "\r").c_str(), true);
    } else {
        m_engine.SendText("GO PATIOID\r", true);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        if (!own)
            m_engine.SendText(step.target->m_szCode, true);
        m_engine.SendText("\r", true);
    }
    std::string& cap = *step.capture;
    int r = 0;
    bool arrived = false;
    bool join = false;
    if (!own) {
        // 0 is answered with the patio's m_szID and 1 leads to the joining dialogue. 2 means the
        // entry is complete with its text in cap, so the menu wait below is skipped. The member's
        // own patio has no such question.
        const int j = m_engine.WaitJoinPrompt(cap);
        if (j == 0) {
            m_engine.SendText(patio->m_szID, false);
            m_engine.SendText("\r", true);
        } else if (j == 1) {
            join = true;
        } else if (j == 2) {
            arrived = true;
        }
    }
    if (!arrived) {
        if (!join) {
            r = WaitMenuPromptEx(&cap, true);
            // Answer 1 of WaitMenuPromptEx is the colon prompt, taken here as the question whether
            // to join.
            join = r == 1;
        }
        if (join) {
            m_engine.SendText("1\r", true);
            m_engine.WaitFor1(t.name.c_str(), false);
            m_engine.WaitFor1(t.colon.c_str(), false);
            // The name given on joining is the handle carried by the cursor.
            m_engine.SendText(target.m_szHandle, true);
            m_engine.SendText("\r", false);
            m_engine.WaitFor1(t.confirm.c_str(), false);
            m_engine.WaitFor1(t.colon.c_str(), false);
            m_engine.SendText("1\r", true);
            r = WaitMenuPromptEx(&cap, true);
        }
        if (r != 0) {
            PatrolStatusText(IDS_PATIO_UNREACHABLE, patio->m_szTitle);
            // A negative result is passed on as it is; a prompt other than the expected one, such
            // as 1, becomes NAV_UNREACHABLE.
            return r < 0 ? r : NAV_UNREACHABLE;
        }
    }
    // Cleared before the header check, so a failed entry does not keep the value of the patio
    // visited before.
    m_bApplicants = false;
    const size_t header = cap.find(t.roomHeader);
    if (header == std::string::npos) {
        if (Contains(cap, t.approval))
            PatrolStatusText(IDS_PATIO_NEEDS_APPROVAL, patio->m_szTitle);
        return NAV_UNREACHABLE;
    }
    // The opening is what lies before the header, less its first byte and the byte just before the
    // header. With the header at 50 it is bytes 1 to 48. The test for 2 keeps the subtraction from
    // wrapping round.
    if (header >= 2 && !m_bNoPatioOpening)
        m_engine.StoreOpeningMessage(cap.substr(1, header - 2), patio, 0, 0);
    m_bApplicants = Contains(cap, t.applicants);
    PatrolStatusText(IDS_AT_PATIO, patio->m_szTitle);
    PostPatrolStep(STEP_CONFERENCE);
    if ((patio->m_dwFlags & PLACE_HANDLE_CHANGE) != 0 && target.m_szHandle[0])
        ChangeHandle(patio, target.m_szHandle, "1", HOST_PROMPT_GT);
    return m_engine.m_pBlock->GetStatus();
}

int CNavigation::Unreachable(uint32_t textId, const char* arg)
{
    // A patrol that already has a status returns that status and shows no text, so a stopped
    // patrol is not reported as an unreachable place.
    if (const int32_t st = m_engine.m_pBlock->GetStatus())
        return st;
    if (textId != 0)
        PatrolStatusText(textId, arg);
    return NAV_UNREACHABLE;
}

// Sends the last command for the target's kind and checks the answer. It relies on the earlier
// stages: step.entered tells whether this call has just come in from outside, step.forum whether
// the place lies in a forum. A kind without a case of its own needs no command and answers 0.
int CNavigation::GoPlaceLevel(ItemCursor& target, Step& step, std::string* capture)
{
    const NavTexts& t = Texts();
    CItem* T = step.target;
    const int32_t k = step.kind;
    const int32_t c = step.currentKind;
    const bool inForum = step.forum >= 0;
    const char* forumTitle = inForum ? m_engine.m_pPlaceTree->GetItem(step.forum)->m_szTitle : "";
    // With the code "MAIL" these kinds skip this branch: the sent-mail folder then goes to GoMail,
    // and mail to an ID needs nothing more.
    if ((k == KIND_MAIL_TO_ID || k == KIND_SENT_MAIL_FOLDER) && std::strcmp(T->m_szCode, "MAIL") != 0) {
        m_engine.SendText("SYM\r", true);
        if (WaitMenuPromptEx(capture, true) != 0)
            return Unreachable(0, nullptr);
        PostPatrolStep(STEP_MAIL_TO_ID);
        return 0;
    }
    switch (k) {
    case KIND_PATIO_ROOM: {
        if (!step.entered && c == KIND_PATIO_ROOM && m_engine.m_pCurrent->m_nNumber == T->m_nNumber)
            return 0;
        // Room to room takes "RX" with the number; from the patio's menu the number alone is
        // enough. For room 5 that is "RX 5" or "5".
        const char* format = !step.entered && c == KIND_PATIO_ROOM ? "RX %d\r" : "%d\r";
        m_engine.SendText(Numbered(format, T->m_nNumber).c_str(), true);
        // Answers 0 and 1 are the room prompts; 2 is the general prompt, which means the room was
        // not opened.
        if (m_engine.WaitFor3("\nPATIO(N)>", "\nPATIO(P)>", HOST_PROMPT_GT, false) == 2)
            return Unreachable(IDS_ROOM_UNREACHABLE, T->m_szTitle);
        return 0;
    }
    case KIND_LIBRARY:
        return GoLibrary(target, step);
    case KIND_CONFERENCE_ROOM:
        return GoRoom(target, step);
    case KIND_ANNOUNCEMENTS:
        if (inForum) {
            m_engine.SendText("ANN\r", true);
            const int r = WaitMenuPromptEx(capture, true);
            // The prompt alone is not enough: the text must also show the list's header or the
            // announcements menu.
            if (r != 0 || (!Contains(*capture, t.annHeader) && !Contains(*capture, t.annMenu)))
                return Unreachable(0, nullptr);
            PatrolStatusText(IDS_AT_FORUM_ANNOUNCEMENTS, forumTitle);
        } else {
            // Outside a forum no command is due here, since GoForumLevel has walked the path
            // unless the codes were equal.
            PatrolStatusText(IDS_AT_ANNOUNCEMENTS, T->m_szTitle);
        }
        PostPatrolStep(STEP_ANNOUNCEMENTS);
        return 0;
    case KIND_LIBRARY_FOLDER:
    case KIND_CONFERENCE_FOLDER: {
        const bool library = k == KIND_LIBRARY_FOLDER;
        const uint32_t here = library ? IDS_AT_LIBRARY : IDS_AT_CONFERENCE;
        const int32_t stepId = library ? STEP_LIBRARY : STEP_CONFERENCE;
        // Nothing to send: either the patrol stands in a folder of this kind already, or the
        // folder was reached by its own path. Only a place outside a forum is reported here.
        if ((!step.entered && c == k) || !inForum) {
            if (!inForum) {
                PatrolStatusText(here, T->m_szTitle);
                PostPatrolStep(stepId);
            }
            return 0;
        }
        m_engine.SendText(library ? "LIB\r" : "MES\r", true);
        const int r = library ? WaitMenuPrompt(capture, true) : WaitMenuPromptEx(capture, true);
        if (r != 0)
            return Unreachable(0, nullptr);
        PatrolStatusText(library ? IDS_AT_FORUM_LIBRARY : IDS_AT_FORUM_CONFERENCE, forumTitle);
        PostPatrolStep(stepId);
        return 0;
    }
    case KIND_RECEIVED_MAIL_FOLDER:
    case KIND_SENT_MAIL_FOLDER:
    case KIND_MAIL_FOLDER:
    case KIND_MAIL_SEND_RECORD:
        return GoMail(c);
    case KIND_BILLING:
        m_engine.SendText("GO BILL\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        return 0;
    case KIND_WEEKLY_NOTICES:
        return c == KIND_WEEKLY_NOTICES ? 0 : GoWeeklyNotices();
    case KIND_CLIPPING:
        if (c == KIND_CLIPPING_FOLDER) {
            m_engine.SendText("E\r", true);
            // Leaving the folder may bring up the question about deleting articles. It is answered
            // with a bare return, and only then does the menu prompt follow.
            if (m_engine.WaitFor2(HOST_PROMPT_GT, t.clipDelete.c_str(), false) == 1) {
                m_engine.WaitFor1(t.colon.c_str(), false);
                m_engine.SendText("\r", true);
                m_engine.WaitFor1(HOST_PROMPT_GT, false);
            }
        } else if (c != KIND_CLIPPING) {
            m_engine.SendText("GO CLIP\r", true);
            m_engine.WaitFor1(HOST_PROMPT_GT, false);
            PatrolStatus(IDS_AT_CLIPPING);
            PostPatrolStep(STEP_CLIPPING);
        }
        return 0;
    case KIND_BOARD:
        // Only 3, the "BBS>" prompt in the list of WaitMenuPromptEx, proves the arrival. A board
        // whose code does not begin with "~U" sends nothing here.
        if (std::strncmp(T->m_szCode, "~U", 2) == 0 && ParseGoTarget(T, capture) != 3)
            return Unreachable(IDS_BOARD_UNREACHABLE, T->m_szTitle);
        return 0;
    case KIND_OWNER_LIST: {
        const int32_t parent = m_engine.m_pPlaceTree->GetParent(target.m_nIndex);
        if (parent >= 0 && m_engine.m_pPlaceTree->GetKind(parent) == KIND_PATIO) {
            // The first line feed is waited for on its own, so the rest of the command's line
            // stays out of the capture, which then holds the owner list up to the prompt.
            m_engine.SendText("GUE\r", true);
            m_engine.WaitFor1("\n", false);
            m_engine.CaptureUntil1(*capture, HOST_PROMPT_GT_LINE);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Opens a conference room by the shortest command for where the patrol stands: nothing when
// already in it, "RX n" from another room, "n" from the conference menu, and "MES n" from
// elsewhere in the forum. Only the "MES" route captures the text before the prompt, so only it
// stores an opening message and sets m_bReadOnlyRoom.
int CNavigation::GoRoom(ItemCursor& target, Step& step)
{
    const NavTexts& t = Texts();
    CItem* T = step.target;
    const bool inForum = step.forum >= 0;
    const int32_t c = step.currentKind;
    const auto arrivedOutside = [&] {
        if (!inForum) {
            PatrolStatusText(IDS_AT_CONFERENCE, T->m_szTitle);
            PostPatrolStep(STEP_CONFERENCE);
        }
        return 0;
    };
    const auto waitRoom = [&] {
        // 0 and 1 are the room prompts; 2 and 3 are prompts outside a room, so the callers take 2
        // and above as a refusal.
        return m_engine.WaitFor4("\nCCS(N)>", "\nCCS(P)>", HOST_PROMPT_GT, HOST_PROMPT_FORUM, false);
    };
    if (!step.entered && c == KIND_CONFERENCE_ROOM && m_engine.m_pCurrent->m_nNumber == T->m_nNumber)
        return arrivedOutside();
    if ((!step.entered && c == KIND_CONFERENCE_ROOM) || !inForum || (!step.entered && c == KIND_CONFERENCE_FOLDER)) {
        const char* format = !step.entered && c == KIND_CONFERENCE_ROOM ? "RX %d\r" : "%d\r";
        m_engine.SendText(Numbered(format, T->m_nNumber).c_str(), false);
        if (waitRoom() >= 2)
            return Unreachable(IDS_ROOM_UNREACHABLE, T->m_szTitle);
        return arrivedOutside();
    }
    const std::string command = Numbered("MES %d\r", T->m_nNumber);
    m_engine.SendText(command.c_str(), false);
    // The echo is consumed first, for room 5 "MES 5" with its line end, so that the opening text
    // begins after it.
    m_engine.WaitFor1((command + "\n").c_str(), false);
    std::string opening;
    // The notice forms first: the room prompt completes on the same bytes, and
    // the first string given is the one reported.
    const int r = m_engine.CaptureUntil5(opening, t.readOnlyN.c_str(), t.readOnlyP.c_str(), "\nCCS(N)>", "\nCCS(P)>",
                                         HOST_PROMPT_GT);
    // 0 and 1 are the read-only forms, 2 and 3 the plain room prompts. 4 means the host stayed
    // outside the room.
    m_bReadOnlyRoom = r == 0 || r == 1;
    if (r == 4)
        return Unreachable(IDS_ROOM_UNREACHABLE, T->m_szTitle);
    if (r < 0)
        return r;
    const int32_t parent = m_engine.m_pPlaceTree->GetParent(target.m_nIndex);
    // Kept under the room's parent, not under the room itself.
    if (parent >= 0)
        m_engine.StoreOpeningMessage(opening, m_engine.m_pPlaceTree->GetItem(parent), 0, 1);
    PatrolStatusText(IDS_AT_FORUM_CONFERENCE, m_engine.m_pPlaceTree->GetItem(step.forum)->m_szTitle);
    PostPatrolStep(STEP_CONFERENCE);
    return 0;
}

// Opens a library with one of four moves: none when already there, the number alone at the library
// menu, "LIB n" inside a forum, or back through the menu and "LX n" for one reached by its own
// path. Each successful way out calls clearFlags, so m_nLibReenter and m_bLibMenuDone hold for one
// call only; a refusal leaves them set.
int CNavigation::GoLibrary(ItemCursor& target, Step& step)
{
    CItem* T = step.target;
    const bool inForum = step.forum >= 0;
    const int32_t c = step.currentKind;
    const auto clearFlags = [&] {
        m_nLibReenter = 0;
        m_bLibMenuDone = false;
    };
    const auto waitLib = [&] { return m_engine.WaitFor3(HOST_PROMPT_LIB, HOST_PROMPT_GT, HOST_PROMPT_FORUM, false); };
    const auto arrived = [&] {
        PatrolStatusText(IDS_AT_LIBRARY, T->m_szTitle);
        PostPatrolStep(STEP_LIBRARY);
    };
    // A nonzero m_nLibReenter rules out this shortcut, so the library is opened again even though
    // the patrol stands in it.
    if (!step.entered && c == KIND_LIBRARY && m_engine.m_pCurrent->m_nNumber == T->m_nNumber && m_nLibReenter == 0 &&
        inForum) {
        clearFlags();
        return 0;
    }
    // Both cases stand at a library menu: GoForumLevel has just walked the folder's path, or the
    // current place is the folder.
    if ((step.entered && !inForum) || (!step.entered && c == KIND_LIBRARY_FOLDER)) {
        m_engine.SendText(Numbered("%d\r", T->m_nNumber).c_str(), false);
        const int r = waitLib();
        // Answer 0 is the library prompt. 1 and 2 are prompts outside it, so the number was not
        // accepted.
        if (r == 1 || r == 2)
            return Unreachable(IDS_LIBRARY_UNREACHABLE, T->m_szTitle);
        if (!inForum)
            arrived();
        clearFlags();
        return 0;
    }
    if (inForum) {
        PatrolStatusText(IDS_AT_FORUM_LIBRARY, m_engine.m_pPlaceTree->GetItem(step.forum)->m_szTitle);
        PostPatrolStep(STEP_LIBRARY);
        m_engine.SendText(Numbered("LIB %d\r", T->m_nNumber).c_str(), false);
        const int r = waitLib();
        if (r == 1 || r == 2)
            return Unreachable(IDS_LIBRARY_UNREACHABLE, T->m_szTitle);
        clearFlags();
        return 0;
    }
    // Inside a library reached by its GO path: back to its menu, then the other library.
    if (!m_bLibMenuDone) {
        m_engine.SendText("M\r", true);
        // Answer 1 means that "M" led past the library prompt to another menu; "E" goes back to
        // where "LX" is understood.
        if (m_engine.WaitFor2(HOST_PROMPT_LIB, HOST_PROMPT_GT, false) == 1) {
            m_engine.SendText("E\r", true);
            m_engine.WaitFor1(HOST_PROMPT_LIB, false);
        }
    }
    const CItem* current = m_engine.m_pCurrent;
    // With equal numbers the patrol is in the right library already, and going back to its menu
    // was all that was needed.
    if (!current || current->m_nNumber != T->m_nNumber) {
        m_engine.SendText(Numbered("LX %d\r", T->m_nNumber).c_str(), false);
        const int r = waitLib();
        if (r == 1 || r == 2)
            return Unreachable(IDS_LIBRARY_UNREACHABLE, T->m_szTitle);
    }
    arrived();
    clearFlags();
    return 0;
}

// Enters the mail service unless the patrol is there already. The document chooses between the two
// commands; without a document "GO NEWMAIL" is used. The MIME setting is made at the mail prompt,
// so it has to follow the wait.
int CNavigation::GoMail(int32_t currentKind)
{
    if (IsMailKind(currentKind))
        return 0;
    const CKavDoc* doc = m_engine.m_pDoc;
    const bool newmail = doc ? doc->m_bMailByNewmail : true;
    m_engine.SendText(newmail ? "GO NEWMAIL\r" : "MAIL\r", true);
    m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
    MimeStep();
    PatrolStatus(IDS_AT_MAIL);
    return 0;
}

int CNavigation::GoWeeklyNotices()
{
    const NavTexts& t = Texts();
    m_engine.SendText("GO NEW\r", true);
    const int r = m_engine.WaitFor2(t.weeklyList.c_str(), t.weeklyNone.c_str(), false);
    if (r < 0)
        return r;
    if (r == 1) {
        m_engine.WaitFor1(HOST_FULLWIDTH_GT, false);
        // The host has left the old place though there is nothing to read. GoToPlace does not
        // update the current place after a failure, so it is set to the tree's first item here.
        m_engine.m_pCurrent = m_engine.m_pPlaceTree->GetItem(0);
        return Unreachable(0, nullptr);
    }
    return 0;
}

// Makes sure the MIME attribute is on, when the document asks for it, and returns to the mail
// prompt where it began. Nothing is sent once the logout has been matched.
void CNavigation::MimeStep()
{
    const CKavDoc* doc = m_engine.m_pDoc;
    if (!doc || !doc->m_bAlwaysMime || m_engine.m_bLogoutMatched)
        return;
    const NavTexts& t = Texts();
    m_engine.SendText("OPT\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("4\r", true);
    m_engine.WaitFor1(t.mimeAttribute.c_str(), false);
    const int r = m_engine.WaitFor2(t.mimeOn.c_str(), t.mimeOff.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    // 0 means already on, and a bare return leaves it so. Any other answer sends "2" to switch it.
    m_engine.SendText(r != 0 ? "2\r" : "\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("E\r", true);
    m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
}

// Enters the forum and copes with a changed GO name. The first try checks the name; on a mismatch
// "TT" leaves the forum, and a second try accepts whatever name is shown, so there is no endless
// repetition.
int CNavigation::EnterForum(ItemCursor& target, ItemCursor& forum)
{
    std::string name;
    int r = GoForum(target, forum, true, &name);
    if (r != NAV_NAME_CHANGED)
        return r;
    m_engine.SendText("TT\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    if (const int32_t st = m_engine.m_pBlock->GetStatus())
        return st;
    // Cleared so that the renaming is reported only if the second entry shows a different name
    // too.
    name.clear();
    r = GoForum(target, forum, false, &name);
    if (!name.empty())
        PatrolStatusText(IDS_FORUM_RENAMED, name.c_str());
    return r;
}

// The forum's title line "＜short name＞....GO name" out of the entry's text; the
// text keeps what lies before it.
bool CNavigation::ForumTitleLine(std::string& cap, int r, std::string& line) const
{
    // Answer 0 leaves the title as the last line. Text and title are divided by two line-end
    // bytes, which are dropped as well: from "Hi\r\n" plus the title, "Hi" remains.
    if (r == 0) {
        const size_t lf = cap.rfind('\n');
        line = lf == std::string::npos ? cap : cap.substr(lf + 1);
        size_t keep = lf == std::string::npos ? 0 : lf + 1;
        keep = keep >= 2 ? keep - 2 : 0;
        cap.resize(keep);
        return true;
    }
    // The menu form: the title line is the fourth line from the end.
    std::vector<size_t> starts{0};
    // A line start is noted after each line feed, even one at the very end, so an empty last line
    // counts. For lines a, b, c, d and e the title is b.
    for (size_t i = 0; i < cap.size(); ++i)
        if (cap[i] == '\n' && i + 1 <= cap.size())
            starts.push_back(i + 1);
    // Too few lines for the menu form: cap is left whole, and GoForum goes on with an empty title.
    if (starts.size() < 4)
        return false;
    const size_t from = starts[starts.size() - 4];
    const size_t to = cap.find('\n', from);
    line = cap.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return false;
    cap.resize(from >= 2 ? from - 2 : 0);
    return true;
}

// Sends the command, joins the forum if the host offers only that, and takes the title line as
// proof of arrival. Then come the terminal settings, the opening message, the status text and a
// reserved handle change. The title must be cut off before the opening is stored, and the name
// checked before anything is set or stored, because EnterForum may leave and come in again.
int CNavigation::GoForum(ItemCursor& target, ItemCursor& forum, bool checkName, std::string* newName)
{
    const NavTexts& t = Texts();
    if (const int32_t st = m_engine.m_pBlock->GetStatus())
        return st;
    CItem* F = forum.m_pItem;
    if (!F)
        return NAV_UNREACHABLE;
    // A code that begins with "~" is no GO name: such a forum is reached along its stored path,
    // and its title is not compared with a code.
    const bool explored = F->m_szCode[0] == '~';
    const bool closed = F->m_strPath.compare(0, 4, "_CUG") == 0;
    std::string cap;
    int r;
    if (explored) {
        r = ParseGoTarget(F, &cap);
    } else {
        m_engine.SendText(("GO " + std::string(target.m_pItem->m_szCode)).c_str(), true);
        m_engine.SendText("\r", false);
        r = m_engine.SkipForumIntro(cap);
    }
    std::string line;
    bool joined = false;
    if (r == 1) {
        // Answer 1 is the offer to join. The title is taken now, because cap is cleared after the
        // registration and filled by the second intro.
        const size_t open = cap.find(t.open);
        if (open != std::string::npos) {
            const size_t cr = cap.find('\r', open);
            line = cap.substr(open, cr == std::string::npos ? std::string::npos : cr - open);
        }
        m_engine.SendText("3\r", false);
        m_engine.WaitFor1(t.name.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(target.m_szHandle, false);
        m_engine.SendText("\r", false);
        m_engine.WaitFor1(t.confirm.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", false);
        m_engine.WaitFor1(t.registration.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", false);
        m_engine.WaitFor1(t.registered.c_str(), false);
        cap.clear();
        r = m_engine.SkipForumIntro(cap);
        joined = true;
    }
    if (r < 0) {
        PatrolStatusText(IDS_FORUM_UNREACHABLE, F->m_szTitle);
        return r;
    }
    // Read before ForumTitleLine shortens cap.
    m_bApplicants = Contains(cap, t.applicants);
    m_bQuitters = Contains(cap, t.quitters);
    if (!joined && !ForumTitleLine(cap, r, line))
        line.clear();

    // "＜short name＞" and, 6 bytes after the start of "＞", the GO name.
    const size_t close = line.size() >= 10 && line.compare(0, t.open.size(), t.open) == 0
                             ? FindAtCharBoundary(line, t.close, 2)
                             : std::string::npos;
    // Both brackets take two bytes in CP932. In a title with the short name "ab" the name is bytes
    // 2 and 3, close is 4 and the GO name starts at byte 10. A blank short name is refused.
    bool good = close != std::string::npos && close >= 3 && !TrimString(line.substr(2, close - 2)).empty();
    if (good && !closed) {
        std::string goName = close + 6 <= line.size() ? line.substr(close + 6) : std::string();
        // The title may give two names; the one before " or " is compared.
        const size_t orAt = goName.find(" or ");
        if (orAt != std::string::npos)
            goName.resize(orAt);
        goName = TrimString(goName);
        if (!explored) {
            good = !goName.empty();
            if (good && goName != target.m_pItem->m_szCode) {
                if (newName)
                    *newName = goName;
                // Returns before any setting is sent or opening stored, as the forum is about to
                // be left again.
                if (checkName)
                    return NAV_NAME_CHANGED;
            }
        }
    }
    if (!good)
        return Unreachable(IDS_FORUM_UNREACHABLE, F->m_szTitle);

    if (const int s = ForumTerminalSettings(F))
        return s;
    if (!cap.empty() && cap[0] == '\n')
        cap.erase(0, 1);
    if (!cap.empty())
        m_engine.StoreOpeningMessage(cap, F, 0, 0);
    PatrolStatusText(IDS_AT_FORUM, F->m_szTitle);
    PostPatrolStep(STEP_FORUM);
    if ((F->m_dwFlags & PLACE_HANDLE_CHANGE) != 0 && target.m_szHandle[0])
        ChangeHandle(F, target.m_szHandle, "3", HOST_PROMPT_FORUM);
    return m_engine.m_pBlock->GetStatus();
}

// Switches off sending and paging, so that the later waits are not held up by extra output. "SEND
// OFF" is sent once and remembered in m_bSendOffDone, the other settings at each entry.
int CNavigation::ForumTerminalSettings(CItem* forum)
{
    if (!m_bSendOffDone) {
        m_engine.SendText("SEND OFF\r", true);
        const int s = m_engine.WaitFor2(HOST_PROMPT_FORUM, HOST_PROMPT_GT, false);
        if (s < 0) {
            PatrolStatusText(IDS_FORUM_UNREACHABLE, forum->m_szTitle);
            return s;
        }
        m_bSendOffDone = true;
    }
    m_engine.SendText("SET PAG OFF\r", true);
    // Answer 1 shows that the menu is still on. It is switched off too, and after that only the
    // forum prompt is accepted.
    if (m_engine.WaitFor2(HOST_PROMPT_FORUM, HOST_PROMPT_GT, false) == 1) {
        m_engine.SendText("SET MEN OFF\r", false);
        const int s = m_engine.WaitFor2(HOST_PROMPT_FORUM, HOST_PROMPT_GT, false);
        if (s != 0) {
            PatrolStatusText(IDS_FORUM_UNREACHABLE, forum->m_szTitle);
            return s < 0 ? s : NAV_UNREACHABLE;
        }
    }
    return 0;
}

// Walks a stored path, one command for each token, and returns the prompt number of the last wait,
// or -1 for a path without tokens. The path "ABC/0/3" sends "GO ABC", a bare return and "3".
// Callers compare the number with the string lists of the menu waits, or with the results of
// SkipForumIntro when the place is a forum.
int CNavigation::ParseGoTarget(CItem* place, std::string* capture)
{
    std::vector<std::string> tokens;
    SplitToStringArray(tokens, place->m_strPath, "/");
    const NavTexts& t = Texts();
    int r = -1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const bool last = i + 1 == tokens.size();
        const bool top = token == "_CUG";
        std::string command;
        if (top)
            command = "TT";
        else
            command = (i == 0 ? "GO " : "") + (token == "0" ? std::string() : token);
        command += "\r";
        m_engine.SendText(command.c_str(), true);
        if (last && place->m_nKind == KIND_FORUM)
            r = m_engine.SkipForumIntro(*capture);
        else
            r = WaitMenuPromptEx(capture, last || top);
        // A "◆" at the start of a line after "TT" calls for one more step, "T", before the next
        // token is sent.
        if (top && r == 0 && Contains(*capture, t.diamond)) {
            m_engine.SendText("T\r", true);
            r = WaitMenuPromptEx(capture, last);
        }
    }
    return r;
}

// Waits for one of the strings and answers the pager prompts itself, so a caller sees only a
// prompt that needs a decision. The result is the index in strings; a negative one is never in
// answered and so ends the loop. count must not exceed MAX_STRINGS, the size of prompts.
int CNavigation::WaitMenu(const char* const* strings, int count, const int* answered, int answeredCount,
                          std::string* capture, bool capturing)
{
    bool prompts[CStringMatcher::MAX_STRINGS];
    for (bool& p : prompts)
        p = true;
    const bool keep = capturing && capture;
    if (keep)
        capture->clear();
    std::string page;
    for (;;) {
        const int r = m_engine.WaitForStrings(count, strings, prompts, keep, &page);
        // All pages go into one capture. Past CAPTURE_LIMIT the rest is dropped, but the waiting
        // goes on to the final prompt.
        if (keep && capture->size() < CAutoPatrol::CAPTURE_LIMIT)
            capture->append(page, 0, CAutoPatrol::CAPTURE_LIMIT - capture->size());
        bool again = false;
        for (int i = 0; i < answeredCount; ++i)
            again = again || r == answered[i];
        if (!again)
            return r;
        m_engine.SendText("\r", true);
    }
}

int CNavigation::WaitMenuPrompt(std::string* capture, bool capturing)
{
    const NavTexts& t = Texts();
    const char* s[] = {HOST_PROMPT_GT, HOST_PROMPT_COLON, HOST_PROMPT_MAIL, t.bbs.c_str(), HOST_PROMPT_FORUM,
                       t.more.c_str(), HOST_PROMPT_CCS_N, HOST_PROMPT_CCS_P};
    // Index 5 is "more>", the only prompt answered here.
    const int answered[] = {5};
    return WaitMenu(s, 8, answered, 1, capture, capturing);
}

// As WaitMenuPrompt, with the Japanese pager line and further prompt forms. The pager takes index
// 0 and is answered inside, so 0 never comes back for it; the general prompt at 9 is therefore
// returned as 0, and both functions report it alike.
int CNavigation::WaitMenuPromptEx(std::string* capture, bool capturing)
{
    const NavTexts& t = Texts();
    const char* s[] = {t.pagerEx.c_str(), HOST_PROMPT_COLON, HOST_PROMPT_MAIL, t.bbs.c_str(),  HOST_PROMPT_FORUM,
                       t.more.c_str(),    t.arrow.c_str(),   t.colonAscii.c_str(), t.geta.c_str(), HOST_PROMPT_GT};
    const int answered[] = {0, 5};
    const int r = WaitMenu(s, 10, answered, 2, capture, capturing);
    return r == 9 ? 0 : r;
}

// Sends a handle the member changed offline, through the options menu of the place. choice is the
// menu's number for it, "3" in a forum and "1" in a patio, and finalPrompt is what the host shows
// after leaving the menu.
void CNavigation::ChangeHandle(CItem* place, const char* handle, const char* choice, const char* finalPrompt)
{
    m_engine.SendText("OPT\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText((std::string(choice) + "\r").c_str(), true);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText(handle, true);
    m_engine.SendText("\r", true);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("1\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("E\r", true);
    m_engine.WaitFor1(finalPrompt, false);
    CItemArray* tree = m_engine.m_pPlaceTree;
    // Looked up again by unique ID, since the flag is set by tree index; a place no longer in the
    // tree is skipped. Dropping the flag keeps the same change from being sent at the next entry.
    const int32_t index = tree->FindByUniqueID(place->m_nUID);
    if (index >= 0)
        tree->SetItemFlags(index, 0, PLACE_HANDLE_CHANGE);
}
