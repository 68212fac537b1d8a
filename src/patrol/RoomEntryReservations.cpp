/*
 * Walks the reserved entries of one room's stored list and plays each action out as a dialogue
 * with the host. The public method picks the entries, Carry chooses the procedure, and the
 * procedure's result decides whether the reservation is cleared, kept or ends the walk. The
 * procedures start at the room's prompt and bring the session back there, since the next entry
 * relies on it. Local flags, titles and tree positions change only after that return. A Scan
 * object carries the state they share through one call.
 */
#include "patrol/RoomEntryReservations.h"

#include <cstdio>
#include <string>

#include "framework/MessageTable.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceReading.h"
#include "patrol/HostPrompts.h"
#include "patrol/OwnerSteps.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_NOT_FOUND = 28714;        // "\"%1\" は見つかりませんでした。既に削除されている可能性があります。"
constexpr uint32_t IDS_ALREADY_HELD = 28748;     // "'%1' は既に保留中です"
constexpr uint32_t IDS_ALREADY_PUBLIC = 28749;   // "'%1' は既に公開中です"
constexpr uint32_t IDS_OWNER_ONLY_MARK = 30340;  // "'%1' の保留と公開は、管理者だけが予約どおりに行えます。予約のまま残します"

// Both bits are always written together, so setting one clears the other. The mask is 0x5: a hold
// leaves 0x1, a delete 0x4 and a publish 0.
constexpr uint32_t kMarkMask = ITEM_ON_HOLD | ITEM_TITLE_FIXED;  // 0x1 on hold, 0x4 deleted
constexpr uint32_t kBulk = ITEM_AUTO_TITLE;                      // 0x10: the comments too

struct ActionTexts {
    std::string password = Utf8ToCp932("\nパスワード");
    std::string deletionText = Utf8ToCp932("\n削除メッセージ");
    std::string confirm = Utf8ToCp932("\n確認");
    std::string notice = Utf8ToCp932("\n◆");
    std::string inputRejected = Utf8ToCp932("\n◆入力データ");
    std::string passwordRejected = Utf8ToCp932("\n◆パスワード");
    std::string alreadyDeleted = Utf8ToCp932("\n◆既に削除");
    std::string noSuchMessage = Utf8ToCp932("\n◆該当する");
    std::string maintenance = Utf8ToCp932("\n保守");
    std::string deleteScope = Utf8ToCp932("\n削除");
    std::string newTitle = Utf8ToCp932("\n新題名");
    std::string changeHow = Utf8ToCp932("\n変更方法");
    std::string commentTarget = Utf8ToCp932("\nコメント先");
    std::string targetName = Utf8ToCp932("ｺﾒﾝﾄ先ﾒｯｾｰｼﾞ");
};

const ActionTexts& Texts()
{
    static const ActionTexts t;
    return t;
}

}  // namespace

// State of one DoRoomEntryReservations call. It refers to the caller's cursor and the loaded list,
// so it must not outlive the call. The room number is kept because the way back from a menu is to
// enter the room by number.
struct CRoomEntryReservations::Scan {
    ItemCursor& room;
    CItemArray& list;
    bool owner;
    bool inForum;
    bool patio;
    int32_t roomNumber;
    bool pauseOff = false;    // "SET PAUSE OFF" went out in this call
    bool treeChanged = false;  // a comment tree changed: the views reload the list
};

// Runs the list's reservations in index order and keeps the list's first reserved index in step.
// Between LoadContents2 and ReleaseContents there is no early return, so a loaded list is released
// on every way out of the loop.
void CRoomEntryReservations::DoRoomEntryReservations(ItemCursor& room, bool owner)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    CKavDoc* doc = m_engine.m_pDoc;
    if (block.GetStatus() != PATROL_OK || !doc || !room.m_pItem ||
        (room.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return;
    CItemArray* list = doc->LoadContents2(room.m_pItem);
    if (!list)
        return;
    Scan scan{room, *list, owner, doc->FindForumOf(room.m_nIndex) >= 0, room.m_pItem->m_nKind == KIND_PATIO_ROOM,
              room.m_pItem->m_nNumber};
    // The first index that stays reserved, or -1. With reservations at 3, 5 and 9 where only 5 has
    // to wait, it ends as 5 and the next walk starts there.
    int32_t pending = -1;
    const int32_t first = list->m_nFirstReserved;
    // A first index of -1 starts the loop at the count, so it doesn't run. Zero is raised to 1,
    // because index 0 is the top of the tree that Relink uses as a parent, not a message.
    for (int32_t i = first == -1 ? list->GetCount() : (first < 1 ? 1 : first); i < list->GetCount(); ++i) {
        // The unique ID is taken before the action, since reading or relinking can shift entries
        // and leave i pointing at another one.
        const uint32_t uid = list->GetUniqueID(i);
        const Result r = Carry(scan, i);
        if (r == Result::Skipped)
            continue;
        if (r == Result::Pending) {
            if (pending == -1)
                pending = i;
            continue;
        }
        // The status is tested even after Done: if the line failed at the end, the reservation
        // stays. An earlier pending index is kept, as it comes first.
        if (r == Result::Stopped || block.GetStatus() != PATROL_OK) {
            if (pending == -1)
                pending = i;
            break;
        }
        // The host answered: the reservation is done with, wherever the entry
        // stands now.
        const int32_t at = list->FindByUniqueID(uid);
        if (at > 0) {
            list->SetReservationId(at, -1);
            NotifyItemList(list, at);
        }
    }
    list->CloseDataFile();
    // After a stop the index is not rewritten. Starting the next walk too early does no harm,
    // because Carry skips entries whose reservation is -1.
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(pending);
    doc->ReleaseContents(list);
    if (scan.treeChanged)
        SendToMain<WM_KAV_LISTRELOAD>(UniqueId{0});
}

// Decides from local data first and goes to the room last, so an entry that has to wait causes no
// traffic. Pending lets the walk go on to the next entry, while Stopped ends it.
CRoomEntryReservations::Result CRoomEntryReservations::Carry(Scan& scan, int32_t i)
{
    CItem* entry = scan.list.GetItem(i);
    if (entry->m_nReserve == -1)
        return Result::Skipped;
    // Only the flag is dropped here. The reservation remains and is carried out in the next walk.
    if ((entry->m_dwFlags & ITEM_SKIP_ONCE) != 0) {
        scan.list.SetItemFlags(i, 0, ITEM_SKIP_ONCE);
        scan.list.m_bModified = 1;
        return Result::Pending;
    }
    const int32_t action = entry->m_nReserve;
    // Relink and retitle are taken for an owner only. Any other value not named here stays
    // reserved untouched.
    const bool handled = action == ENTRY_RSV_READ || action == ENTRY_RSV_DELETE || action == ENTRY_RSV_HOLD ||
                         action == ENTRY_RSV_PUBLISH ||
                         (scan.owner && (action == ENTRY_RSV_RELINK || action == ENTRY_RSV_RETITLE));
    if (!handled)
        return Result::Pending;
    if (!scan.owner && (action == ENTRY_RSV_HOLD || action == ENTRY_RSV_PUBLISH)) {
        PatrolStatusText(IDS_OWNER_ONLY_MARK, entry->m_szTitle);
        return Result::Pending;
    }
    if (m_engine.GoToPlace(scan.room) != 0)
        return Result::Stopped;
    switch (action) {
    case ENTRY_RSV_READ: return Read(scan, i);
    case ENTRY_RSV_RELINK: return Relink(scan, i);
    case ENTRY_RSV_RETITLE: return Retitle(scan, i);
    // The test above leaves only delete, hold and publish for this branch.
    default: return Mark(scan, i, action);
    }
}

void CRoomEntryReservations::SendNumber(int32_t n, bool echo)
{
    // The longest value, -2147483648, takes 11 characters, so with the return and the terminator
    // 13 of the 24 bytes are used.
    char line[24];
    std::snprintf(line, sizeof line, "%d\r", static_cast<int>(n));
    m_engine.SendText(line, echo);
}

// Asks for one message by number and lets the conference reader store what comes. The title is
// copied first, because the list may change while the reader works and the text is needed for the
// status line afterwards.
CRoomEntryReservations::Result CRoomEntryReservations::Read(Scan& scan, int32_t i)
{
    if (scan.inForum && !scan.pauseOff) {
        // The room pages a long message otherwise, and the reader takes no pager.
        m_engine.SendText("SET PAUSE OFF\r", true);
        m_engine.WaitFor1("\n", false);
        m_engine.WaitFor4(HOST_PROMPT_PATIO_P, HOST_PROMPT_PATIO_N, HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, false);
        scan.pauseOff = true;
    }
    const std::string title = scan.list.GetTitle(i);
    char command[24];
    std::snprintf(command, sizeof command, "#%d\r", static_cast<int>(scan.list.GetNumber(i)));
    m_engine.SendText(command, true);
    m_engine.WaitFor1("\n", false);
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Result::Stopped;
    const int r = CConferenceReader(m_engine).ReadRoomMessages(scan.room, scan.roomNumber);
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Result::Stopped;
    // Not found still counts as an answer, so Done follows and the reservation is cleared.
    if (r == -1)
        PatrolStatusText(IDS_NOT_FOUND, title.c_str());
    return Result::Done;
}

// The setup menu can't be reached from inside the room, so the room is left first. If setup
// refuses, the room is entered again by number before returning, and the callers answer Pending
// with the session where the next entry needs it.
bool CRoomEntryReservations::OpenPatioMessageMenu(Scan& scan, int32_t i, const char* choice)
{
    m_engine.SendText("E\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    if (EnterPatioSetup(m_engine) != 0) {
        SendNumber(scan.roomNumber, false);
        NotifyItemList(&scan.list, i);
        m_engine.WaitFor2("\nPATIO(N)>", "\nPATIO(P)>", false);
        return false;
    }
    m_engine.SendText("8\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText(choice, true);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    SendNumber(scan.list.GetNumber(i), false);
    return true;
}

// Undoes OpenPatioMessageMenu step by step. Mark and Relink pass true; Retitle passes false
// because it has already sent the empty line that ends the number prompt.
void CRoomEntryReservations::LeaveSetup(Scan& scan, bool numberPromptFirst)
{
    // The message menu asks for the next number; then out of the message menu
    // and the setup menu, and back into the room by its number.
    if (numberPromptFirst) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("\r", false);
    }
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("E\r", false);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("E\r", false);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    SendNumber(scan.roomNumber, true);
    m_engine.WaitFor2("\nPATIO(N)>", "\nPATIO(P)>", false);
}

void CRoomEntryReservations::EnterOwnerRoomMenu(Scan& scan, const char* choice)
{
    // The forum's owner menu: conference rooms, their messages, this room, the action.
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("3\r", false);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("2\r", false);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    SendNumber(scan.roomNumber, false);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText(choice, false);
}

// The format must hold exactly one %d. The longest line built here, "MES " with an 11-character
// number, needs 17 of the 32 bytes.
void CRoomEntryReservations::SendCommand(const char* format, int32_t n)
{
    char line[32];
    std::snprintf(line, sizeof line, format, static_cast<int>(n));
    m_engine.SendText(line, true);
}

// Sorts the host's texts into one Answer so that Mark need not know which route was taken. Without
// a password prompt the first wait already decides; with one, the password is sent and a second
// wait decides. No match gives Failed, which ends the walk.
CRoomEntryReservations::Answer CRoomEntryReservations::MarkAnswer(Scan& scan, int32_t number)
{
    const ActionTexts& t = Texts();
    int r = m_engine.WaitFor4(t.password.c_str(), t.deletionText.c_str(), t.confirm.c_str(), t.notice.c_str(), false);
    switch (r) {
    case 1: return Answer::DeletionText;
    case 2: return Answer::Confirm;
    case 3: return Answer::NotFound;
    case 0: break;
    default: return Answer::Failed;
    }
    AnswerPasswordPromptChecked(m_engine, scan.room);
    r = m_engine.WaitFor6(t.inputRejected.c_str(), t.passwordRejected.c_str(), t.deletionText.c_str(),
                          t.confirm.c_str(), t.alreadyDeleted.c_str(), t.maintenance.c_str(), false);
    // The maintenance menu appears after "SOM" once the password is accepted. The wait after it
    // lists the same first five texts in the same order, so the switch below serves both waits.
    if (r == 5) {
        // "SOM": the owner menu, down to the room's messages and the deletion.
        EnterOwnerRoomMenu(scan, "1\r");
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        SendNumber(number, false);
        r = m_engine.WaitFor5(t.inputRejected.c_str(), t.passwordRejected.c_str(), t.deletionText.c_str(),
                              t.confirm.c_str(), t.alreadyDeleted.c_str(), false);
    }
    switch (r) {
    case 0:
    case 1: ReportWrongMaintenancePassword(m_engine, scan.room); return Answer::WrongPassword;
    case 2: return Answer::DeletionText;
    case 3: return Answer::Confirm;
    case 4: return Answer::NotFound;
    default: return Answer::Failed;
    }
}

// Waits for the colon itself, so it must not be called when an earlier wait has already consumed
// that prompt; the answer is then sent directly.
void CRoomEntryReservations::Choose(const char* answer)
{
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText(answer, false);
}

// Answers the prompts left after the host has accepted the message for deletion or hold. Deleting
// with comments and a text sends the text, 1 to confirm it, then 2 for the scope. A hold without
// text sends an empty line and then 1.
void CRoomEntryReservations::CompleteMark(CItem& entry, int32_t action, bool bulk)
{
    const ActionTexts& t = Texts();
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    // Delete and hold show the entry's text in place of the message, if it has one.
    if (!entry.m_strText.empty()) {
        m_engine.SendText(entry.m_strText.c_str(), false);
        m_engine.SendText("\r", false);
        m_engine.WaitFor1(t.confirm.c_str(), false);
        Choose("1\r");
    } else {
        m_engine.SendText("\r", false);
    }
    if (action == ENTRY_RSV_DELETE) {
        m_engine.WaitFor1(t.deleteScope.c_str(), false);
        Choose(bulk ? "2\r" : "1\r");
    } else {
        Choose("1\r");
    }
}

// Picks the route, reads the host's answer, finishes or declines the action, returns to the room
// and only then marks the entry. Two flags steer the end: err leaves the local marks alone, and
// rejected also keeps the reservation.
CRoomEntryReservations::Result CRoomEntryReservations::Mark(Scan& scan, int32_t i, int32_t action)
{
    const ActionTexts& t = Texts();
    CItem& entry = *scan.list.GetItem(i);
    const int32_t number = entry.m_nNumber;
    const bool bulk = (entry.m_dwFlags & kBulk) != 0;
    const bool del = action == ENTRY_RSV_DELETE;
    const std::string title = entry.m_szTitle;
    Via via = Via::RoomCommand;
    // The order of these tests matters. An owner's single delete uses "DEL" even in a patio, so
    // setup is entered only for a bulk delete, a hold or a publish there. In a conference room a
    // bulk delete needs "SOM", and hold and publish share "TDE".
    if (!scan.owner) {
        SendCommand("RD %d\r", number);  // only a delete comes here
    } else if (del && !bulk) {
        SendCommand("DEL %d\r", number);
    } else if (scan.patio) {
        if (!OpenPatioMessageMenu(scan, i, del ? "2\r" : "5\r"))
            return Result::Pending;
        via = Via::PatioSetup;
    } else if (del) {
        m_engine.SendText("SOM\r", false);
        via = Via::OwnerMenu;
    } else {
        SendCommand("TDE %d\r", number);
    }

    bool err = false;
    bool rejected = false;
    // This menu is answered without a password, so MarkAnswer is not used. Being asked for a
    // deletion text means the message is public and the host is offering to hold it, so an empty
    // text and 2 decline.
    if (via == Via::PatioSetup && action == ENTRY_RSV_PUBLISH) {
        const int r = m_engine.WaitFor2(t.confirm.c_str(), t.deletionText.c_str(), false);
        if (r == 1) {
            PatrolStatusText(IDS_ALREADY_PUBLIC, title.c_str());
            m_engine.SendText("\r", false);
            Choose("2\r");
        } else {
            Choose("1\r");
            Choose("1\r");
        }
    } else {
        const Answer a = MarkAnswer(scan, number);
        if (a == Answer::Failed)
            return Result::Stopped;
        // The host has settled this one: err keeps the marks as they are, but Done still clears
        // the reservation.
        if (a == Answer::NotFound) {
            PatrolStatusText(IDS_NOT_FOUND, title.c_str());
            err = true;
        } else if (a == Answer::WrongPassword) {
            err = rejected = true;
        } else if (a == Answer::Confirm && (scan.patio || action == ENTRY_RSV_HOLD)) {
            // Already on hold: the host offers to lift it, which is declined.
            PatrolStatusText(IDS_ALREADY_HELD, title.c_str());
            Choose("2\r");
            if (!scan.patio)
                Choose("E\r");
        } else if (a == Answer::DeletionText && action == ENTRY_RSV_PUBLISH) {
            PatrolStatusText(IDS_ALREADY_PUBLIC, title.c_str());
            m_engine.SendText("\r", false);
            Choose("2\r");
        } else if (action == ENTRY_RSV_PUBLISH) {
            Choose("1\r");
            Choose("1\r");
        } else {
            CompleteMark(entry, action, bulk);
        }
    }

    // Each route ends at a different prompt and needs its own way back. The owner menu takes an
    // extra empty line unless the action failed, and then "MES" with the room's number.
    if (via == Via::PatioSetup) {
        LeaveSetup(scan, true);
    } else if (scan.patio) {
        m_engine.WaitFor3(HOST_FULLWIDTH_GT, HOST_PROMPT_PATIO_P, HOST_PROMPT_PATIO_N, true);
    } else if (via == Via::OwnerMenu) {
        if (!err)
            Choose("\r");
        m_engine.WaitFor2(HOST_PROMPT_GT, HOST_PROMPT_FORUM, false);
        SendCommand("MES %d\r", scan.roomNumber);
        m_engine.WaitFor2(HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, true);
    } else {
        m_engine.WaitFor3(HOST_FULLWIDTH_GT, HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, true);
    }
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Result::Stopped;
    // A rejected password is reported as Pending only after the return, so the entries that follow
    // can still run from the room's prompt.
    if (rejected)
        return Result::Pending;
    // This also runs when the message was already on hold or public, which brings the local marks
    // in line with the host.
    if (!err) {
        const uint32_t mark = del ? ITEM_TITLE_FIXED : action == ENTRY_RSV_HOLD ? ITEM_ON_HOLD : 0;
        scan.list.SetItemFlags(i, mark, kMarkMask);
        NotifyItemList(&scan.list, i);
    }
    return Result::Done;
}

// Moves a message under another one, or to the top level, first at the host and then in the local
// tree. The target's number is read from m_nExtra before the dialogue, and zero or less means no
// target.
CRoomEntryReservations::Result CRoomEntryReservations::Relink(Scan& scan, int32_t i)
{
    const ActionTexts& t = Texts();
    CItem& entry = *scan.list.GetItem(i);
    const int32_t extra = entry.m_nExtra;
    const std::string title = entry.m_szTitle;
    if (scan.patio) {
        if (!OpenPatioMessageMenu(scan, i, "4\r"))
            return Result::Pending;
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", true);
    } else {
        SendCommand("LCH %d\r", entry.m_nNumber);
    }
    // NotFound is the starting value, so the third text of either wait needs no branch of its own.
    // A negative result returns before the value is used.
    enum { Target, Rejected, NotFound } answer = NotFound;
    int r = m_engine.WaitFor3(t.commentTarget.c_str(), t.password.c_str(), t.noSuchMessage.c_str(), false);
    if (r == 1) {
        AnswerPasswordPromptChecked(m_engine, scan.room);
        r = m_engine.WaitFor3(t.commentTarget.c_str(), t.inputRejected.c_str(), t.noSuchMessage.c_str(), false);
        if (r == 1)
            answer = Rejected;
    }
    if (r < 0)
        return Result::Stopped;
    if (r == 0)
        answer = Target;
    bool moved = false;
    if (answer == Target) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        // An empty line stands for no target and makes the message a top-level one.
        if (extra > 0)
            SendNumber(extra, false);
        else
            m_engine.SendText("\r", false);
        // A notice means the host doesn't know the target. The dialogue is left with E and moved
        // stays false, so the tree is unchanged, yet the reservation is cleared as answered.
        if (m_engine.WaitFor2(HOST_PROMPT_COLON, t.notice.c_str(), false) == 1) {
            Choose("E\r");
            PatrolStatusText(IDS_NOT_FOUND, t.targetName.c_str());
        } else {
            // The wait above has consumed the colon, so the confirmation goes out without Choose.
            m_engine.SendText("1\r", false);
            moved = true;
        }
    } else if (answer == Rejected) {
        ReportWrongMaintenancePassword(m_engine, scan.room);
    } else {
        PatrolStatusText(IDS_NOT_FOUND, title.c_str());
    }
    NotifyItemList(&scan.list, i);
    if (scan.patio)
        LeaveSetup(scan, true);
    else
        m_engine.WaitFor3(HOST_FULLWIDTH_GT, HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, true);
    // The local tree follows only once the host is back at its prompt: a
    // relink the host may not have made is tried again.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Result::Stopped;
    if (answer == Rejected)
        return Result::Pending;
    if (moved) {
        const int32_t target = extra > 0 ? extra : 0;
        // A target that isn't stored locally puts the entry at the top level. With 120 missing
        // from the list, parent becomes 0 while m_nRef2 still records 120. The test against i
        // keeps an entry from becoming its own parent.
        int32_t parent = target > 0 ? scan.list.FindByNumberAndKind(target, KIND_MESSAGE) : 0;
        if (parent < 0 || parent == i)
            parent = 0;
        // The fields are set before MoveItem, because afterwards i may no longer be this entry's
        // index. The caller finds it again by unique ID.
        entry.m_nExtra = 0;
        entry.m_nRef2 = target;
        scan.list.MoveItem(parent, i);
        scan.list.m_bModified = 1;
        CommentTreeChanged(scan);
    }
    return Result::Done;
}

// Sends the new title kept in the entry's text, for one message or for its comments too. The title
// and text are copied at the start, since the list is changed at the end.
CRoomEntryReservations::Result CRoomEntryReservations::Retitle(Scan& scan, int32_t i)
{
    const ActionTexts& t = Texts();
    CItem& entry = *scan.list.GetItem(i);
    const bool bulk = (entry.m_dwFlags & kBulk) != 0;
    const std::string newTitle = entry.m_strText;
    const std::string title = entry.m_szTitle;
    bool err = false;
    bool rejected = false;
    if (scan.patio) {
        if (!OpenPatioMessageMenu(scan, i, "3\r"))
            return Result::Pending;
    } else {
        if (bulk)
            m_engine.SendText("SOM\r", false);
        else
            SendCommand("REN %d\r", entry.m_nNumber);
            m_engine.WaitFor1(t.password.c_str(), false);
        AnswerPasswordPromptChecked(m_engine, scan.room);
        int r = m_engine.WaitFor4(t.newTitle.c_str(), t.inputRejected.c_str(), t.passwordRejected.c_str(),
                                  t.maintenance.c_str(), false);
        // Result 3 is the maintenance menu that follows "SOM". From there the owner menu leads to
        // the message, and the same three texts are awaited again with unchanged positions.
        if (r == 3) {
            EnterOwnerRoomMenu(scan, "2\r");
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            SendNumber(entry.m_nNumber, false);
            r = m_engine.WaitFor3(t.newTitle.c_str(), t.inputRejected.c_str(), t.passwordRejected.c_str(), false);
        }
        if (r < 0)
            return Result::Stopped;
        if (r == 1 || r == 2) {
            ReportWrongMaintenancePassword(m_engine, scan.room);
            rejected = err = true;
        }
    }
    if (!rejected) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(newTitle.c_str(), false);
        m_engine.SendText("\r", false);
        // A forum takes an empty title as giving up; a patio asks to confirm it.
        if (scan.patio || !newTitle.empty()) {
            m_engine.WaitFor1(t.confirm.c_str(), false);
            Choose("1\r");
            // The question how to change is met in a patio or after "SOM"; "REN" changes one
            // message and ends at the confirmation. The answer is 2 with the comments and 1
            // without.
            if (scan.patio || bulk) {
                m_engine.WaitFor1(t.changeHow.c_str(), false);
                Choose(bulk ? "2\r" : "1\r");
                // A match on the notice leaves the colon prompt still to come, so it is awaited
                // before the empty line. Otherwise that prompt has already been consumed.
                if (m_engine.WaitFor2(HOST_PROMPT_COLON, t.alreadyDeleted.c_str(), false) == 1) {
                    PatrolStatusText(IDS_NOT_FOUND, title.c_str());
                    err = true;
                    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
                }
                m_engine.SendText("\r", false);
            }
        }
    }
    if (scan.patio) {
        LeaveSetup(scan, false);
    } else if (bulk) {
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        SendCommand("MES %d\r", scan.roomNumber);
        m_engine.WaitFor2(HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, true);
    } else {
        m_engine.WaitFor2(HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, true);
    }
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Result::Stopped;
    if (rejected)
        return Result::Pending;
    // With an empty new title the local title stays as it is, and Done still clears the
    // reservation.
    if (!err && !newTitle.empty()) {
        if (bulk) {
            scan.list.RenameRecursive(i, newTitle.c_str(), true);
            CommentTreeChanged(scan);
        } else {
            scan.list.SetTitle(i, newTitle.c_str());
            NotifyItemList(&scan.list, i);
        }
        // The text held the new title, which is now in place, so it is emptied and can't be taken
        // for the entry's own text later.
        scan.list.SetText(i, std::string());
    }
    return Result::Done;
}

// Only the first change in a call sends the selection message. Three relinks give one selection
// here and one list reload, sent at the end once the list has been released.
void CRoomEntryReservations::CommentTreeChanged(Scan& scan)
{
    if (!scan.treeChanged)
        SendToMain<WM_KAV_SELECTITEM>(UniqueId{scan.room.m_pItem->m_nUID}, Code{0});
    scan.treeChanged = true;
}
