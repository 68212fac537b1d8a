/*
 * Sends a room's reserved posts and comments and keeps the list's index of the first reserved
 * entry up to date. PostRoomReservations scans the list and hands each due entry to Post, which
 * opens the dialogue through StartPost, sends the header lines through SendHeader, then the text
 * and the closing command. The outcome Post returns tells the scan to go on, to look at the same
 * index again or to stop. The session status is shared with the engine and is checked after waits,
 * because a wait can also end with a failed session.
 */
#include "patrol/RoomPosting.h"

#include <cstdio>
#include <string>

#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceReading.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_POSTING_WITHOUT_TARGET = 1224;  // "'%1' のｺﾒﾝﾄ先のﾒｯｾｰｼﾞが見つかりませんが、発言を続行します"
constexpr uint32_t IDS_TARGET_MISSING = 28728;         // "'%1' のｺﾒﾝﾄ先のﾒｯｾｰｼﾞが見つからないため、発言を中止します"
constexpr uint32_t IDS_NOT_POSTED = 28729;             // "'%1' を発言できませんでした"

struct PostingTexts {
    std::string waitsForText = Utf8ToCp932("終了は行頭で/E");
    // The leading newline lets these two marks match only at the start of a line, not in the
    // middle of one.
    std::string notice = Utf8ToCp932("\n◆");
    std::string refused = Utf8ToCp932("\n－");
};

const PostingTexts& Texts()
{
    // Built once, on the first call, so the c_str() pointers handed to the waits stay valid
    // afterwards.
    static const PostingTexts t;
    return t;
}

}  // namespace

int CRoomPosting::PostRoomReservations(ItemCursor& room)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    CKavDoc* doc = m_engine.m_pDoc;
    if (block.GetStatus() != PATROL_OK || !doc || !room.m_pItem ||
        (room.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return 0;
    CItemArray* list = doc->LoadContents2(room.m_pItem);
    if (!list)
        return 0;
    const bool patio = room.m_pItem->m_nKind == KIND_PATIO_ROOM;
    int result = 0;
    int32_t pending = -1;
    const int32_t first = list->m_nFirstReserved;
    // A stored index of -1 means nothing is reserved: the scan starts at the count and ends at
    // once. Zero or another negative value starts it at 1. The count is read on each pass because
    // posting shortens the list.
    for (int32_t i = first < 1 ? (first == -1 ? list->GetCount() : 1) : first; i < list->GetCount(); ++i) {
        CItem* entry = list->GetItem(i);
        if (entry->m_nReserve == -1)
            continue;
        const bool post = entry->m_nReserve == ENTRY_RSV_POST;
        // Other kinds of reservation are not sent here. A post marked to be skipped sits out this
        // run and loses the mark, so the next run can send it. Both still count as reserved.
        if (!post || (entry->m_dwFlags & ITEM_SKIP_ONCE) != 0) {
            if (post) {
                list->SetItemFlags(i, 0, ITEM_SKIP_ONCE);
                list->m_bModified = 1;
            }
            // Keeps the lowest index still reserved. Entries removed later lie above it, so it
            // never has to shift.
            if (pending == -1)
                pending = i;
            continue;
        }
        const Outcome outcome = Post(room, *list, i, patio);
        if (outcome == Outcome::Stopped) {
            // What the scan did not reach stays reserved, and so does this entry.
            if (pending == -1)
                pending = i;
            break;
        }
        if (outcome == Outcome::Posted) {
            // The posted entry is gone and the next one has moved into its place. After posting
            // index 3, the old entry 4 is at 3, and the loop's increment must land there again.
            --i;
            result = 1;
        }
    }
    // With a failed status the stored index stays as it was. Otherwise -1 records that the scan
    // left nothing reserved.
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(pending);
    doc->ReleaseContents(list);
    return result;
}

CRoomPosting::Outcome CRoomPosting::Post(ItemCursor& room, CItemArray& list, int32_t i, bool patio)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (m_engine.GoToPlace(room) != 0)
        return Outcome::Stopped;
    CItem* entry = list.GetItem(i);
    const bool newMessage = entry->m_nParent <= 0;
    // The parent is held as an index in this list, but the host knows a message by its number.
    // Zero stands for no target and makes StartPost open a new message.
    const int32_t target = newMessage ? 0 : list.GetNumber(entry->m_nParent);
    const std::string title = entry->m_szTitle;
    const RoomPrompts& rp = GetRoomPrompts(patio);
    int answer = StartPost(target);
    bool fallback = false;
    if (answer > 0) {
        // Only a comment has something to fall back to: the same text as a new
        // message that names its old target.
        const bool retry = target != 0 && m_engine.m_pDoc->m_bPostWithoutTarget;
        // Example: a comment on message 57 gets answer 1. If the document allows posting without a
        // target, StartPost(0) opens a new message, and on answer 0 SendHeader later writes
        // "RE:57". If not, the entry ends as refused.
        const uint32_t text = answer == 2 ? IDS_NOT_POSTED : retry ? IDS_POSTING_WITHOUT_TARGET : IDS_TARGET_MISSING;
        PatrolStatusText(text, title.c_str());
        // The room prompt has to be back before another command can be sent.
        m_engine.WaitFor2(rp.lineP, rp.lineN, false);
        if (block.GetStatus() != PATROL_OK)
            return Outcome::Stopped;
        // Without a retry nothing is sent; the 2 just leads into the refusal branch below.
        answer = retry ? StartPost(0) : 2;
        if (answer > 0) {
            if (retry)
                PatrolStatusText(IDS_NOT_POSTED, title.c_str());
            // The host said no: the entry keeps its text but is not tried again.
            list.SetReservationId(i, -1);
            NotifyItemList(&list, i);
            if (retry)
                m_engine.WaitFor2(rp.lineP, rp.lineN, false);
            return Outcome::Refused;
        }
        fallback = true;
    }
    // A retry that ended with a negative answer also arrives here, although fallback is already
    // set.
    if (answer < 0 || block.GetStatus() != PATROL_OK)
        return Outcome::Stopped;
    // StartPost stops at the matched words, so the rest of that host line must pass before the
    // header is sent.
    m_engine.WaitFor1("\n", false);
    WaitAfterLine();
    SendHeader(list, i, target, newMessage, fallback);
    int32_t bytes = 0;
    m_engine.SendTextFile(&list, entry, room.m_szHandle, bytes);
    m_engine.SendText("/POST\r", false);
    m_engine.WaitFor2(rp.lineP, rp.lineN, false);
    // Until the room prompt came back the host may not have the post: the
    // reservation stays for the next patrol.
    if (block.GetStatus() != PATROL_OK)
        return Outcome::Stopped;
    PatrolRemoveReservation(&list, entry, i);
    RaiseRoomCounters(room);
    return Outcome::Posted;
}

int CRoomPosting::StartPost(int32_t target)
{
    if (target == 0) {
        m_engine.SendText("COM\r", true);
    } else {
        // The longest command, with an 11-character negative number, takes 16 bytes including the
        // terminator.
        char command[32];
        std::snprintf(command, sizeof command, "RE %d\r", static_cast<int>(target));
        m_engine.SendText(command, true);
    }
    const PostingTexts& t = Texts();
    // The order of the strings sets the answer numbers that Post branches on, so they must not be
    // swapped.
    return m_engine.WaitFor3(t.waitsForText.c_str(), t.notice.c_str(), t.refused.c_str(), false);
}

void CRoomPosting::SendHeader(CItemArray& list, int32_t i, int32_t target, bool newMessage, bool fallback)
{
    const CItem* entry = list.GetItem(i);
    // A comment's automatic title is the host's own; a fallback is a new
    // message, which needs its title.
    if ((entry->m_dwFlags & ITEM_AUTO_TITLE) == 0 || fallback) {
        const std::string line = std::string("SUB:") + entry->m_szTitle + "\r";
        m_engine.SendText(line.c_str(), false);
        m_engine.WaitFor1("\r\n", false);
        WaitAfterLine();
    }
    // A comment opened with "RE n" already has its target from the command. A new message states
    // "RE:NON", and a fallback names the old target's number.
    if (!newMessage && !fallback)
        return;
    char line[32];
    if (target == 0)
        std::snprintf(line, sizeof line, "RE:NON\r");
    else
        std::snprintf(line, sizeof line, "RE:%d\r", static_cast<int>(target));
    m_engine.SendText(line, true);
}

void CRoomPosting::WaitAfterLine()
{
    if (const uint32_t delay = m_engine.m_pBlock->m_dwDelayAfterCr)
        SleepMs(delay);
}

void CRoomPosting::RaiseRoomCounters(ItemCursor& room)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    // A room without a valid index in the place tree has no counters to raise; the post itself
    // still counts as sent.
    const int32_t r = room.m_nIndex;
    if (!tree || r < 0 || r >= tree->GetCount())
        return;
    tree->SetRef(r, tree->GetRef(r) + 1);
    tree->SetNewCount(r, tree->GetNewCount(r) + 1);
    NotifyPlaceChanged(tree, r);
}
