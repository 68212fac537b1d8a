#pragma once
// The conference side of the test host's forums and patios: the room list shown
// on entering, and in a room the unread reading ("MRE", per room from a number
// or all rooms by the host's read pointers), the title listings ("RT", "RM",
// with "more>"), the read pointer ("RC") and the messages with their two head
// lines in the short or the long form.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CHostSession;
struct HostMenu;

struct HostMessage {
    int number = 0;
    std::string id = "KAV00009";
    std::string handle = "はなこ";  // UTF-8
    std::string title = "題名";     // UTF-8
    std::string date = "26/12/20 10:30";
    int commentOn = 0;
    std::vector<std::string> body = {"本文です。"};  // UTF-8 lines
};

struct HostRoom {
    int number = 1;
    std::string name = "会議室";  // UTF-8, as listed
    bool readOnly = false;        // the room's entry says so before the prompt
    bool refused = false;         // listed, but the host refuses to enter it
    bool listed = true;           // false: missing from the room list
    int unread = 0;               // the unread count the list shows
    // Printed in this order by the unread reading (a test may put a comment
    // before its target).
    std::vector<HostMessage> messages;
    int Latest() const;
};

// How the answer to "MRE ROO:" opens.
enum class HostMreOpening { DashLine, EmptyLine, Head };

struct HostConferenceStyle {
    bool longHeads = false;
    HostMreOpening opening = HostMreOpening::DashLine;
    int titlesPerPage = 0;  // >0: "more>" after that many title lines
    int dropAfterMessages = 0;  // >0: the line goes after that many messages of one reading
};

// The host's read pointers (its unread counter), kept across sessions: key
// "place/room".
struct HostConferenceState {
    std::map<std::string, int> pointers;
};

// "1-3,5": the numbers a command asks for, in order.
std::vector<int> HostRanges(const std::string& text);

// The room list header and lines as the host shows them (Shift-JIS), ending
// without a line end (the prompt follows).
std::string RoomListText(const std::vector<HostRoom>& rooms);
// Adds the room commands to a room menu. find gives the room the session is
// in (none: the command is unknown there); key names it for the read pointers.
struct HostRoomAccess {
    std::function<const HostRoom*(CHostSession&)> room;
    std::function<const std::vector<HostRoom>*(CHostSession&)> rooms;
    std::function<std::string(CHostSession&)> place;
    bool patio = false;
    std::string roomSetting;  // the session setting that names the room it is in
    std::string roomMenu;     // the menu of a room: a reading ends in the room read last
};
// Answers the two menus of the title listing's pager and end, to be added too.
std::vector<HostMenu> AddRoomCommands(HostMenu& menu, const HostRoomAccess& access, const HostConferenceStyle& style,
                                     std::shared_ptr<HostConferenceState> state);
