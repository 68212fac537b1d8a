#include "patrol/RoomReservations.h"

#include <atomic>

#include "patrol/AutoPatrol.h"
#include "platform/Codepage.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

namespace {

class CRoomReservationsNotBuilt : public IRoomReservations {
public:
    void PostRoomReservations(CAutoPatrol& patrol, ItemCursor& room) override
    {
        // Only a room that holds something to send says so.
        if (room.m_pItem && (room.m_pItem->m_dwFlags & PLACE_HAS_UNSENT) != 0)
            patrol.StepNotDone(Utf8ToCp932("電子会議への書き込み (") + room.m_pItem->m_szTitle + ")");
    }
    void DoRoomEntryReservations(CAutoPatrol& patrol, ItemCursor& room, bool) override
    {
        if (room.m_pItem)
            patrol.StepNotDone(Utf8ToCp932("電子会議の予約 (") + room.m_pItem->m_szTitle + ")");
    }
};

CRoomReservationsNotBuilt g_notBuilt;
std::atomic<IRoomReservations*> g_installed{nullptr};

}  // namespace

IRoomReservations& GetRoomReservations()
{
    IRoomReservations* impl = g_installed.load();
    return impl ? *impl : g_notBuilt;
}

void SetRoomReservations(IRoomReservations* impl)
{
    g_installed.store(impl);
}
