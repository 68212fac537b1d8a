/*
 * Routes a patrol's room reservation work to the installed implementation, or to a default that
 * builds a short-lived worker for each call.
 */
#include "patrol/RoomReservations.h"

#include <atomic>

#include "patrol/AutoPatrol.h"
#include "patrol/RoomEntryReservations.h"
#include "patrol/RoomPosting.h"

namespace {

class CRoomWork : public IRoomReservations {
public:
    void PostRoomReservations(CAutoPatrol& patrol, ItemCursor& room) override
    {
        CRoomPosting(patrol).PostRoomReservations(room);
    }
    void DoRoomEntryReservations(CAutoPatrol& patrol, ItemCursor& room, bool owner) override
    {
        CRoomEntryReservations(patrol).DoRoomEntryReservations(room, owner);
    }
};

CRoomWork g_roomWork;
std::atomic<IRoomReservations*> g_installed{nullptr};

}  // namespace

IRoomReservations& GetRoomReservations()
{
    // Loaded once, so the test and the use see the same pointer. The installed object is not owned
    // and must outlive its use.
    IRoomReservations* impl = g_installed.load();
    return impl ? *impl : g_roomWork;
}

void SetRoomReservations(IRoomReservations* impl)
{
    g_installed.store(impl);
}
