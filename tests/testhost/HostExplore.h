#pragma once
// Places of the test host that the client does not know beforehand: screens
// below GO words, each with its text, its prompt and the answers it takes,
// leading to menus in their numbered and one-line forms, boards, forums,
// conference and library folders, announcements, mail-send services, input
// forms and dead ends; and the top of a closed user group that a member logs
// in to, with its way to the main service.

#include <map>
#include <string>

class CHostScenario;

struct HostScreen {
    std::string text;               // UTF-8, shown on arrival, before the prompt
    std::string prompt = "\r\n＞";  // UTF-8
    // What each line typed here leads to ("" for an empty line); other lines
    // are the main menu's.
    std::map<std::string, HostScreen> answers;
    // After the text the member is in this menu of the host (its prompt
    // follows), not at this screen: "BBS", "MAIL", "TOP" ...
    std::string menu;
    // Arriving here is the forum's entry, as "GO <forum>" from the main menu.
    std::string forum;
    // Session settings made on arrival (the forum a join menu is about, ...).
    std::map<std::string, std::string> settings;
};

struct HostExplore {
    std::map<std::string, HostScreen> places;  // by GO word, upper case
    // The member logs in to a closed user group: the banner has no welcome
    // line, "TT" is the group's top, and the top's "GO" answers (the way out
    // to the main service) work from every menu.
    bool closedGroup = false;
    HostScreen groupTop;
};

// Adds the screens and their GO words to every menu of the scenario (add the
// places and the other services first).
void AddExplorePlaces(CHostScenario& scenario, const HostExplore& explore);
