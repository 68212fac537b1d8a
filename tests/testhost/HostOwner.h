#pragma once
// The owner's side of the test host: a forum keeper's menu ("SOM") with the
// maintenance password, the member management (approvals, member list, members
// who left, refused IDs), the usage reports ("SO" to "SO4"), the text editors
// of the maintenance messages, the hello message, the welcome mail and the
// guides of the conference, library and mail-to-SYSOP menus; and the own
// patio's setup items beyond its message menu (owner message, user and
// maintenance passwords, admission method, refused IDs, applicants).
//
// What the owner changes is kept in the state, shared by every session of a
// host, so that a test reads it after the patrol (under its mutex).

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHostScenario;
class CHostSession;
struct HostMenu;

struct HostApplicant {
    std::string id;
    std::string name;                     // UTF-8
    std::string time = "2026/12/20 10:30";
};

struct HostRefusedId {
    std::string id;
    std::string name;                     // UTF-8
    std::string date = "2026/12/01 09:00";
};

struct HostOwnerState {
    std::mutex mutex;
    std::string password;  // the maintenance password
    // Forum: the approvals offer "W" (a welcome mail is registered).
    bool welcomeMail = true;
    std::vector<HostApplicant> applicants;
    std::map<std::string, std::string> answers;  // applicant ID: the answer given
    std::vector<HostRefusedId> refused;
    bool refusedClosed = false;             // the refused-ID menu answers "◆番号..."
    std::vector<std::string> refusedChanges;  // "+ID" and "-ID" in order
    std::vector<std::string> quitters;      // UTF-8 lines after the heading
    int members = 3;                        // lines of the member list
    // "SO" to "SO4": the report's lines (UTF-8); a missing one is refused.
    std::map<std::string, std::vector<std::string>> reports;
    // The editors' texts (UTF-8 lines): "msg1" to "msg5", "welcome", "conf",
    // "lib", "sysop"; the patio's "owner".
    std::map<std::string, std::vector<std::string>> texts;
    std::string hello;         // UTF-8
    std::string welcomeTitle;  // UTF-8; empty: none registered
    // The own patio.
    std::string userPassword;
    int admission = 1;           // 1 user password, 2 open, 3 open with approval
    bool existingApproved = false;
    std::vector<std::string> log;  // what was changed, in order ("password", "hello", "msg1", ...)

    std::vector<std::string> Log();
    std::vector<std::string> Text(const std::string& slot);
};

// What the owner menus need of the places around them.
struct HostOwnerAccess {
    // The state of the forum (or patio) the session is in; none: not the keeper.
    std::function<HostOwnerState*(CHostSession&)> state;
    // The forum's commands and the global ones, added to every owner menu.
    std::function<void(HostMenu&)> decorate;
    std::string forumPrompt = "FORUMGT";        // where a rejected password and "E" lead
    std::string roomMessages;                   // the conference's message maintenance menu
    std::vector<std::string> forumMenus;        // menus that get "SOM" and the reports
    std::vector<std::string> reportMenus;       // menus that get only the reports
};

void AddForumOwner(CHostScenario& scenario, const HostOwnerAccess& access);

// The own patio's setup items beyond its message menu ("1" to "3", "5" to "7")
// for the setup menu of that name, which they return to.
struct HostPatioSetupAccess {
    std::function<HostOwnerState*(CHostSession&)> state;  // the own patio's
    std::string setupMenu;
};
// Gives back the setup menu's handler of these items: false when the line is
// not one of them (or the session is not in the own patio).
std::function<bool(CHostSession&, const std::string&)> AddPatioSetup(CHostScenario& scenario,
                                                                    const HostPatioSetupAccess& access);
// The patio's opening as its owner sees it on entering (Shift-JIS lines, each
// after a line end): the owner message and the applicants waiting.
std::string PatioOwnerOpening(HostOwnerState& state);
// The keeper's "SOM" answer after the password (the room command's too).
void EnterForumOwnerMenu(CHostSession& session);
// "SYM" in a kept forum: the mail-to-SYSOP menu with its guide.
void EnterOwnerSysopMenu(CHostSession& session);
