#include "patrol/RoomReservations.h"

#include <atomic>

#include "patrol/AutoPatrol.h"
#include "patrol/RoomPosting.h"
#include "platform/Codepage.h"
#include "store/Item.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

namespace {

class CRoomReservationsNotBuilt : public IRoomReservations {
public:
    void PostRoomReservations(CAutoPatrol& patrol, ItemCursor& room) override
    {
        CRoomPosting(patrol).PostRoomReservations(room);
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
