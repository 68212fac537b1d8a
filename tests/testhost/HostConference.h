#pragma once
// The conference side of the test host's forums and patios: the room list shown
// on entering, and in a room the unread reading ("MRE", per room from a number
// or all rooms by the host's read pointers), the title listings ("RT", "RM",
// with "more>"), the read pointer ("RC") and the messages with their two head
// lines in the short or the long form.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    bool refusesPosts = false;    // "COM" and "RE n" are refused with a "－" notice
    int unread = 0;               // the unread count the list shows
    // Printed in this order by the unread reading (a test may put a comment
    // before its target).
    std::vector<HostMessage> messages;
    // The two forms the host prints a message in: its number blank-padded
    // ("  7/") or zero-padded ("007/"); the end mark " \b" ending the text's
    // last line ("...。 \b" CR LF) or standing at the start of the next one.
    bool zeroNumbers = false;
    bool endMarkOnLastLine = false;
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

// A message the host took by "COM" or "RE n" and "/POST".
struct HostPost {
    std::string place;
    int room = 0;
    int number = 0;             // the number the host gave it
    int commentOn = 0;          // "RE n", or the "RE:n" line of a new message
    std::string title;          // the "SUB:" line (Shift-JIS); empty: the host's own
    std::string reLine;         // the "RE:" line as sent, empty for none
    std::vector<std::string> lines;  // the text (Shift-JIS)
};

// What became of a message on the host through the members' and the owner's
// commands; key "place/room/number".
struct HostMessageMarks {
    bool deleted = false;
    bool held = false;
    std::string deletionText;   // shown in place of the text (Shift-JIS)
    bool withComments = false;  // the last change covered the comments too
    int commentOn = -1;         // -1: as printed; else the new target (0 none)
    std::string title;          // empty: as printed; else the new title (Shift-JIS)
};

// The host's read pointers (its unread counter), kept across sessions: key
// "place/room"; and what the members posted and changed, also across sessions.
struct HostConferenceState {
    std::map<std::string, int> pointers;
    std::mutex mutex;  // guards posts, latest and marks: the test reads them while a host may run
    std::vector<HostPost> posts;
    std::map<std::string, int> latest;  // "place/room": the number given last
    std::map<std::string, HostMessageMarks> marks;

    std::vector<HostPost> Posts();
    std::map<std::string, HostMessageMarks> Marks();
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
    // The maintenance password of the place (the forum's for "SOM" and the
    // owner's room commands, the own patio's for "SETUP"); empty: the member
    // does not keep it.
    std::function<std::string(CHostSession&)> maintenancePassword;
    std::string ownerMenu;    // where the forum's owner menu ends ("＞"); the patio's menu for a patio
    // The whole owner menu after "SOM" and the setup items beyond the message
    // menu, where the place has them: true when they took the session.
    std::function<bool(CHostSession&)> enterOwnerMenu;
    std::function<bool(CHostSession&, const std::string& line)> setupItem;
};
// Answers the two menus of the title listing's pager and end, to be added too.
std::vector<HostMenu> AddRoomCommands(HostMenu& menu, const HostRoomAccess& access, const HostConferenceStyle& style,
                                     std::shared_ptr<HostConferenceState> state);

// Adds posting ("COM", "RE n", the text up to "/POST") to a room menu; the
// text input's menu is given back to be added too.
std::vector<HostMenu> AddRoomPosting(HostMenu& menu, const HostRoomAccess& access,
                                     std::shared_ptr<HostConferenceState> state);

// Adds the actions on a room's messages to a room menu: "#n" reads one, "RD n"
// deletes a member's own message, and the owner's "DEL n", "TDE n" (hold and
// publish), "LCH n" (comment target), "REN n" (title) and "SOM" (the owner
// menu's message maintenance) in a forum; "E" leaves a patio room, and the
// patio's menu gets "SETUP" with its message menu (delete, hold and publish,
// comment target, title). Their dialogue menus are given back to be added too.
std::vector<HostMenu> AddRoomActions(HostMenu& roomMenu, HostMenu* patioMenu, const HostRoomAccess& access,
                                     std::shared_ptr<HostConferenceState> state);
