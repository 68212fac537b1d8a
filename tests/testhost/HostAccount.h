#pragma once
// The member services of the test host: the password change ("GO PASSWORD"),
// the handle registration ("GO HANDLE"), the forum list ("GO FLIST") in its
// paged forms, and the usage charge details of the billing menu ("GO BILL", 2).

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHostScenario;
class CHostSession;

struct HostForumGroup {
    std::string name;                // UTF-8, shown between "「" and "」"
    std::vector<std::string> lines;  // Shift-JIS lines of the group's listing (ForumListLine)
};

// What the member services changed; shared by the sessions of the host.
struct HostAccountState {
    std::mutex mutex;
    std::string password;  // the member's password after a change (Shift-JIS)
    std::string handle;    // Shift-JIS; empty: the member has none
    int passwordChanges = 0;
};

enum class HostListEnd {
    Prompt,  // the last group is followed by the main prompt "＞"
    Period,  // the last line ends in "。＞"
};

struct HostAccount {
    std::string password;  // the current password the change asks for; empty: any
    std::string handle;    // UTF-8; empty: the member has none yet
    bool refusePasswordChange = false;  // the host says it could not change it
    std::vector<HostForumGroup> forumGroups;  // empty: "－現在情報はありません－"
    size_t forumPageLines = 0;  // >0: a group pauses at "more>" after this many lines
    bool forumCountAtMore = false;  // the count page waits at "more>", not at "＞"
    HostListEnd forumListEnd = HostListEnd::Prompt;
    // The billing menu's details (UTF-8); empty: the service is refused.
    std::vector<std::string> billing = {"基本料金          500円", "ご利用時間料金   1,200円",
                                        "合計             1,700円"};
    std::shared_ptr<HostAccountState> state = std::make_shared<HostAccountState>();
};

// What the member types at a prompt that takes only its own answers is the
// main menu's, answered with the main menu's prompt when it leads nowhere.
void RunAsMainMenu(CHostSession& s, const std::string& line);
// Adds the member services to the main menu and item 2 to the billing menu
// (add the places first: the billing menu is one of them).
void AddAccountServices(CHostScenario& scenario, const HostAccount& account);
// The forum list line of one forum as the list shows it: the title, then
// "[ kavex:" and the short name at column 48, at least 61 bytes (UTF-8 in,
// Shift-JIS out).
std::string ForumListLine(const std::string& title, const std::string& code);
