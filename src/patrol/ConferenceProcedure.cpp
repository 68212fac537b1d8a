/*
 * Takes one conference or patio through its steps: the owner's work, the room list, the posts and
 * readings of the rooms, then the unread reading. DoConferencePlace first settles whether the list
 * is fetched and whether the member owns the place, because DoRooms passes the owner state on to
 * the entry reservations. DoRooms lists titles at once but only marks rooms for the unread
 * reading, so that CConferenceReader can take all marked rooms together after the walk. A session
 * status other than PATROL_OK ends the room walks.
 */
#include "patrol/ConferenceProcedure.h"

#include <cstring>

#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceReading.h"
#include "patrol/Navigation.h"
#include "patrol/OwnerSteps.h"
#include "patrol/PatioSetup.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PlaceLists.h"
#include "patrol/RoomReservations.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr int32_t kHandledRooms = CConferenceReader::kRooms;

bool IsRoomKind(int32_t kind)
{
    return kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM;
}

}  // namespace

void CConferenceProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    DoConferencePlace(patrol, cursor);
}

void CConferenceProcedure::DoConferencePlace(CAutoPatrol& patrol, ItemCursor& cursor)
{
    HostSessionBlock& block = *patrol.m_pBlock;
    CItemArray* tree = patrol.m_pPlaceTree;
    if (block.GetStatus() != PATROL_OK || !cursor.m_pItem || !tree)
        return;
    const int32_t placeIndex = cursor.m_nIndex;
    const bool patio = cursor.m_pItem->m_nKind == KIND_PATIO;
    bool owner = false;
    bool mine = false;
    if (!patio) {
        if (patrol.HasReservations(cursor))
            SendMaintenanceTexts(patrol, cursor);
        const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindForumOf(placeIndex) : -1;
        owner = forum >= 0 && (tree->GetFlags(forum) & FORUM_MAINTAINED) != 0;
    } else {
        // Cleared first, so that a patio without a reserved owner post doesn't inherit the setting
        // of the one before.
        patrol.Navigation().m_bNoPatioOpening = false;
        mine = std::strcmp(cursor.m_pItem->m_szCode, block.m_szUserID) == 0;
        if (mine && CPatioSetup::HasReservedOwnerPost(patrol, cursor))
            patrol.Navigation().m_bNoPatioOpening = true;
    }

    CPlaceLists lists(patrol);
    uint32_t flags = 0;
    int32_t priority = 0;
    patrol.GetPatrolPriority(cursor, flags, priority, false);
    bool listed = false;
    bool updateOnly = false;
    if (patrol.PriorityPasses(priority)) {
        listed = lists.RefreshRoomList(cursor, false) != 0;
    } else {
        // The place itself isn't due, but a due room still needs the list: the first one found
        // fetches it for the whole place and ends the walk.
        updateOnly = true;
        ItemCursor room;
        int32_t steps = 0;
        for (int32_t i = tree->GetFirstChild(placeIndex); tree->WalkGoesOn(i, steps) && block.GetStatus() == PATROL_OK;
             i = tree->GetNextSibling(i)) {
            if (!IsRoomKind(tree->GetKind(i)) || tree->GetNumber(i) > kHandledRooms)
                continue;
            patrol.SetCursor(room, i);
            patrol.GetPatrolPriority(room, flags, priority, true);
            if (patrol.PriorityPasses(priority)) {
                listed = lists.RefreshRoomList(cursor, true) != 0;
                break;
            }
        }
    }
    if (patio && mine) {
        CPatioSetup(patrol).Run(cursor);
        owner = true;
    }
    if (patio) {
        const int32_t userList = tree->FindChildByKind(placeIndex, KIND_OWNER_LIST);
        if (userList >= 0)
            FetchPatioUserList(patrol, cursor, userList);
    }
    int32_t marks[kHandledRooms] = {};
    const bool marked = DoRooms(patrol, cursor, owner, marks);
    // ReadUnreadRooms looks the rooms up below this cursor, so it must stand on the place again,
    // wherever the steps before may have left it.
    patrol.SetCursor(cursor, placeIndex);
    if (patrol.m_pDoc)
        patrol.m_pDoc->ResolvePatrolCursor(cursor);
    if (marked && block.GetStatus() == PATROL_OK) {
        // Reached when no list was fetched above or the fetch gave 0: one more try, with the
        // update choice made there, before the marked rooms are read.
        if (!listed)
            lists.RefreshRoomList(cursor, updateOnly);
        CConferenceReader(patrol).ReadUnreadRooms(cursor, marks);
    }
}

bool CConferenceProcedure::DoRooms(CAutoPatrol& patrol, ItemCursor& cursor, bool owner, int32_t* marks)
{
    HostSessionBlock& block = *patrol.m_pBlock;
    CItemArray* tree = patrol.m_pPlaceTree;
    CConferenceReader reader(patrol);
    const bool hostCounter = patrol.m_pDoc && patrol.m_pDoc->m_bUseUnreadCounter;
    bool marked = false;
    ItemCursor room;
    int32_t steps = 0;
    for (int32_t i = tree->GetFirstChild(cursor.m_nIndex); tree->WalkGoesOn(i, steps) && block.GetStatus() == PATROL_OK;
         i = tree->GetNextSibling(i)) {
        const int32_t number = tree->GetNumber(i);
        // The range test also keeps number - 1 inside marks, which has kHandledRooms entries.
        if (!IsRoomKind(tree->GetKind(i)) || number < 1 || number > kHandledRooms)
            continue;
        patrol.SetCursor(room, i);
        if (patrol.m_pDoc)
            patrol.m_pDoc->ResolvePatrolCursor(room);
        // Posts go out whether or not the room is due for reading; the priority test comes after.
        GetRoomReservations().PostRoomReservations(patrol, room);
        uint32_t flags = 0;
        int32_t priority = 0;
        patrol.GetPatrolPriority(room, flags, priority, false);
        if (patrol.PriorityPasses(priority)) {
            const bool rc = (tree->GetFlags(i) & ROOM_READ_MARK_CHANGED) != 0;
            // With the host's counter in use, a room with nothing counted as unread is passed
            // over, unless its read mark was changed: then the count no longer tells what is
            // wanted.
            if (!hostCounter || tree->GetRef(i) > 0 || rc) {
                // The first option found wins: flags of 0x50 hold both RSV_ROOM_RM and
                // RSV_ROOM_MRE, and the room gets its titles listed and no mark.
                if ((flags & RSV_ROOM_RT) != 0) {
                    reader.ListRoomTitles(room, false);
                } else if ((flags & RSV_ROOM_RM) != 0) {
                    reader.ListRoomTitles(room, true);
                } else if ((flags & RSV_ROOM_MRE) != 0) {
                    // The changed read mark has to be in place before the unread reading, which
                    // starts from it.
                    if (rc)
                        reader.SetRoomReadPointer(room);
                    marks[number - 1] = 1;
                    marked = true;
                }
            }
        }
        if (patrol.HasReservations(room))
            GetRoomReservations().DoRoomEntryReservations(patrol, room, owner);
    }
    return marked;
}

void CConferenceProcedure::FetchPatioUserList(CAutoPatrol& patrol, ItemCursor&, int32_t listIndex)
{
    constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;
    ItemCursor users;
    patrol.SetCursor(users, listIndex);
    if (patrol.m_pDoc)
        patrol.m_pDoc->ResolvePatrolCursor(users);
    if (!users.m_pItem || !patrol.IsPriorityDue(users))
        return;
    // The navigation asks for the list ("GUE") and captures it up to the prompt.
    std::string list;
    if (patrol.GoToPlace(users, &list) != 0)
        return;
    CItemArray* tree = patrol.m_pPlaceTree;
    // A text that begins with the diamond is a notice of the host, not a list: the place gets its
    // other icon and nothing is stored.
    if (list.compare(0, Utf8ToCp932("◆").size(), Utf8ToCp932("◆")) == 0) {
        tree->SetItemFlags(listIndex, ITEM_ALT_ICON, ITEM_ALT_ICON);
        PatrolStatusText(IDS_PLACE_UNREACHABLE, users.m_pItem->m_szTitle);
        NotifyPlaceChanged(tree, listIndex);
        return;
    }
    patrol.StoreCapturedText(list, users.m_pItem, 0, 0, Utf8ToCp932("利用者一覧"), false);
    patrol.SendText("E\r", true);
    patrol.WaitFor1(HOST_PROMPT_GT, false);
}
