#pragma once
// The places of the test host that navigation meets: forums with their
// membership application, short-name title line, conference rooms, libraries
// and announcements; patios with password, agreement and approval; boards
// reached by a GO path; the root's services (billing, clipping, weekly notices)
// and the top menu of "TT". Each place is a menu; "GO" and "TT" work from all.

#include <string>
#include <vector>

#include "testhost/HostBulletin.h"
#include "testhost/HostClipping.h"
#include "testhost/HostConference.h"
#include "testhost/HostLibrary.h"
#include "testhost/HostOwner.h"

class CHostScenario;

// How the forum's title line names its GO word after "＜short name＞": " GO "
// and the word, four blanks and the word, or " GO " and the word followed by
// " or " and another way there.
enum class HostTitleLine { Go, Blanks, GoOr };

struct HostForum {
    std::string code;              // the GO word
    std::string title;             // UTF-8, the short name in the title line
    std::string goName;            // the GO name the title line shows; empty: the code
    bool member = true;            // false: the entry asks to apply first
    bool menuForm = false;         // the forum shows its menu and "＞" until "SET MEN OFF"
    std::vector<std::string> opening = {"フォーラムへようこそ"};  // UTF-8 lines before the title line
    std::vector<int> rooms = {1, 2};
    std::vector<int> libraries = {1};
    // Rooms with messages: when given, "MES" shows them as the room list and
    // they are the forum's rooms (rooms above is then not used).
    std::vector<HostRoom> conference;
    // Libraries with files: when given, "LIB" shows them as the library list
    // and they are the forum's libraries (libraries above is then not used).
    std::vector<HostLibrary> library;
    std::string maintenancePassword;  // non-empty: the member keeps the forum ("SOM" and the owner's commands)
    HostAnnouncements announcements;  // "ANN"
    HostBoard board;                  // "BUL"
    // The keeper's side with its own password (in place of the one above): the
    // whole owner menu.
    std::shared_ptr<HostOwnerState> owner;
    HostTitleLine titleLine = HostTitleLine::Go;
};

struct HostPatio {
    std::string id;        // the patio's ID (the member's own ID for the own patio)
    std::string title;     // UTF-8
    std::string password;  // empty: none asked
    bool agreement = false;  // a newcomer agrees and gives a name first
    bool approval = false;   // the owner must approve newcomers: never entered
    std::vector<int> rooms = {1};
    std::vector<HostRoom> conference;  // as for a forum
    std::vector<std::string> users = {"KAV00001  はなこ"};  // UTF-8 lines of "GUE"
    bool usersRefused = false;  // "GUE" answers with a notice
    std::string setupPassword;  // the own patio's ("SETUP"); its owner is the member whose ID is the patio's
    // The setup items beyond the message menu (with its own password in place of the one above).
    std::shared_ptr<HostOwnerState> owner;
};

struct HostWeeklyNotice {
    std::string title;                 // UTF-8
    std::string date = "26/12/21";     // yy/mm/dd, in the notice's first line
    std::vector<std::string> body = {"今週の本文です。"};
};

struct HostWorld {
    std::vector<HostForum> forums;
    std::vector<HostPatio> patios;
    std::vector<std::string> boards = {"BBS"};  // GO words of boards outside forums
    std::vector<HostWeeklyNotice> weekly;       // empty: "－現在情報はありません－"
    // Announcement areas and boards outside forums, by their GO words.
    std::vector<HostAnnouncements> outsideAnnouncements;
    std::vector<HostBoard> outsideBoards;
    std::shared_ptr<HostBulletinState> bulletinState = std::make_shared<HostBulletinState>();
    HostClipping clipping;
    std::shared_ptr<HostClippingState> clippingState = std::make_shared<HostClippingState>();
    // The list ends with the prompt text after the last line (true) or with the
    // prompt right after it (false).
    bool weeklyPromptText = false;
    // The banner announces the notices and shows their list at once.
    bool weeklyAtLogin = false;
    HostConferenceStyle conferenceStyle;
    HostLibraryStyle libraryStyle;
    std::shared_ptr<HostLibraryState> libraryState = std::make_shared<HostLibraryState>();
    // The host's read pointers; shared by every session of the host (and by
    // hosts a test starts anew with the same state).
    std::shared_ptr<HostConferenceState> conferenceState = std::make_shared<HostConferenceState>();
};

// Adds the place menus and the GO, MOV, TT and BYE commands to the main menu,
// to every place menu and to the mail menu when the scenario has one (add the
// mail service first: its entry commands are carried into every place menu).
void AddPlaces(CHostScenario& scenario, const HostWorld& world);
// The weekly notices' list as the host shows it after "GO NEW" or in the banner.
std::string WeeklyListText(const HostWorld& world);
