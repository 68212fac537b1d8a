#pragma once
// One menu of the test host, keyed by name: what it shows on entry, the menu
// lines it shows before its prompt while the menu display is on, the prompt, and
// the command lines it knows. Adding a menu for a new test is one HostMenu with
// its commands, added to the scenario.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CHostSession;

// Called on the host's thread with the command line as received (Shift-JIS,
// without its CR). Unless the action prompts, enters a menu, ends the session or
// calls NoPrompt(), the session shows the current menu's prompt afterwards.
using HostAction = std::function<void(CHostSession& session, const std::string& line)>;

enum class HostMatch { Exact, Prefix };

struct HostCommand {
    std::string text;  // Shift-JIS; letters compared without regard to case
    HostMatch match = HostMatch::Exact;
    HostAction action;

    bool Matches(std::string_view line) const;
};

struct HostMenu {
    std::string name;
    std::string entryText;  // Shift-JIS, shown once when the menu is entered
    std::string menuText;   // Shift-JIS, shown before each prompt while "MEN" is on
    std::string prompt;     // Shift-JIS
    bool maskEcho = false;  // echo '*' for each byte (the password prompts)
    std::vector<HostCommand> commands;
    HostAction otherwise;   // lines no command matched; none: the host's error text

    // Texts in UTF-8; they are kept in their Shift-JIS form.
    static HostMenu Make(std::string name, std::string_view promptUtf8, std::string_view menuTextUtf8 = {},
                         std::string_view entryTextUtf8 = {});
    HostMenu& On(std::string_view textUtf8, HostAction action);
    HostMenu& OnPrefix(std::string_view textUtf8, HostAction action);
    HostMenu& Otherwise(HostAction action);
    HostMenu& Masked(bool mask = true);

    const HostCommand* Find(std::string_view line) const;
};
