#pragma once
// A login into a closed user group (a system of its own with its own menus,
// reached before the main service): the group's places, under the "_CUG"
// place, are visited first; then, as the member chose, the patrol moves on to
// the main service.

class CAutoPatrol;
struct ItemCursor;

class CClosedUserGroup {
public:
    explicit CClosedUserGroup(CAutoPatrol& engine) : m_engine(engine) {}

    // The cursor is the patrol's walking cursor; it ends on the root.
    void DoClosedUserGroup(ItemCursor& cursor);

private:
    void LeaveGroup(ItemCursor& cursor);
    // The group's answer to the move: 0 its offer to enter the service, 1 a
    // notice, 2 the main prompt; after 0 and 1 the prompt that follows is read.
    int WaitForService();

    CAutoPatrol& m_engine;
};
