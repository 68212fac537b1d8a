#pragma once
// What the forum and patio procedure asks of a room besides reading it: the
// reserved posts and comments, and the entry reservations of the room's list.
// The default carries them out (CRoomPosting, CRoomEntryReservations); a test
// may install another.

class CAutoPatrol;
struct ItemCursor;

class IRoomReservations {
public:
    virtual ~IRoomReservations() = default;

    // Every room numbered up to 20, whatever the priorities.
    virtual void PostRoomReservations(CAutoPatrol& patrol, ItemCursor& room) = 0;
    // A room with reserved entries; owner: the member keeps the forum or patio.
    virtual void DoRoomEntryReservations(CAutoPatrol& patrol, ItemCursor& room, bool owner) = 0;
};

// The installed implementation, else the default.
IRoomReservations& GetRoomReservations();
// Installed on the UI thread while no patrol runs; nullptr restores the default.
void SetRoomReservations(IRoomReservations* impl);
