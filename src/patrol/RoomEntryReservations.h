#pragma once
// The reserved actions on stored messages of a conference room or patio room:
// read a message whose title only is stored, and delete, hold, publish, relink
// or retitle one, through the room's commands, the forum's owner menu or the
// setup menu of the member's own patio.
//
// A reservation is cleared only once the host answered the action (done, or
// refused for the message: not found, already deleted). A lost line, a
// time-out or a cancel leaves it reserved, and so does a maintenance password
// the host rejects; hold and publish of a member who does not keep the place
// are not sent at all (the host's "RD" would remove the message) and stay
// reserved with a status text.

#include <cstdint>

class CAutoPatrol;
class CItem;
class CItemArray;
struct ItemCursor;

class CRoomEntryReservations {
public:
    explicit CRoomEntryReservations(CAutoPatrol& engine) : m_engine(engine) {}

    // owner: the member keeps the forum, or the room is in the member's own patio.
    void DoRoomEntryReservations(ItemCursor& room, bool owner);

private:
    struct Scan;
    enum class Result { Done, Pending, Stopped, Skipped };  // Skipped: not reserved
    // How the action reached the message: a room command ("RD", "DEL", "TDE",
    // "LCH", "REN"), the forum's owner menu ("SOM") or the patio's setup menu.
    enum class Via { RoomCommand, OwnerMenu, PatioSetup };
    // The host's answer after the action's command, whichever list it came from.
    enum class Answer { DeletionText, Confirm, NotFound, WrongPassword, Failed };

    Result Carry(Scan& scan, int32_t i);
    Result Read(Scan& scan, int32_t i);
    Result Mark(Scan& scan, int32_t i, int32_t action);
    Result Relink(Scan& scan, int32_t i);
    Result Retitle(Scan& scan, int32_t i);

    // "E" out of the room and into the setup menu's message menu, at the
    // choice's number prompt with the message's number given; false (and back
    // in the room) when the setup menu could not be entered.
    bool OpenPatioMessageMenu(Scan& scan, int32_t i, const char* choice);
    // The host's answer to a delete, hold or publish, after the password when
    // one is asked (and the owner menu's way to the message after "SOM").
    Answer MarkAnswer(Scan& scan, int32_t number);
    void CompleteMark(CItem& entry, int32_t action, bool bulk);
    // numberPromptFirst: the message menu still asks for the next number.
    void LeaveSetup(Scan& scan, bool numberPromptFirst);
    void EnterOwnerRoomMenu(Scan& scan, const char* choice);
    void Choose(const char* answer);
    void SendNumber(int32_t n, bool echo);
    void SendCommand(const char* format, int32_t n);
    void CommentTreeChanged(Scan& scan);

    CAutoPatrol& m_engine;
};
