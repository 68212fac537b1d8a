/*
 * Turns a tree of scripted screens into menus of the test host. Each screen becomes a menu named
 * by its path, and each answer a command that arrives at the child's menu. The command actions
 * hold the screens by shared pointer, so they outlive the caller's description. The GO words go
 * into the menus the scenario has by then, so this step comes last.
 */
#include "testhost/HostExplore.h"

#include "testhost/HostAccount.h"
#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

#include <memory>
#include <vector>

namespace {

constexpr const char* kGroupTop = "X:_CUG";

// Settings come first, so they are in place when the forum entry or the menu takes over. A forum
// name wins: the text and the menu are then unused.
void Arrive(CHostSession& s, const std::string& name, const HostScreen& screen)
{
    for (const auto& [setting, value] : screen.settings)
        s.SetSetting(setting, value);
    if (!screen.forum.empty()) {
        RunAsMainMenu(s, "GO " + screen.forum);
        return;
    }
    s.Print(screen.text);
    s.Enter(screen.menu.empty() ? name : screen.menu);
}

HostAction ArriveAt(const std::string& name, const std::shared_ptr<const HostScreen>& screen)
{
    return [name, screen](CHostSession& s, const std::string&) { Arrive(s, name, *screen); };
}

// The screen's menu and those of every screen its answers lead to.
void AddScreen(CHostScenario& sc, const std::string& name, const std::shared_ptr<const HostScreen>& screen)
{
    HostMenu m = HostMenu::Make(name, screen->prompt);
    for (const auto& [line, next] : screen->answers) {
        // Answer "1" below "X:A" gives "X:A/1"; an empty line gives "X:A/0".
        const std::string child = name + "/" + (line.empty() ? "0" : line);
        const auto nextScreen = std::make_shared<const HostScreen>(next);
        AddScreen(sc, child, nextScreen);
        m.commands.push_back({Sjis(line), HostMatch::Exact, ArriveAt(child, nextScreen)});
    }
    m.Otherwise(RunAsMainMenu);
    sc.AddMenu(std::move(m));
}

}  // namespace

void AddExplorePlaces(CHostScenario& sc, const HostExplore& explore)
{
    std::vector<HostCommand> words;
    for (const auto& [word, screen] : explore.places) {
        const std::string name = "X:" + word;
        const auto shared = std::make_shared<const HostScreen>(screen);
        AddScreen(sc, name, shared);
        words.push_back({"GO " + word, HostMatch::Exact, ArriveAt(name, shared)});
    }
    if (explore.closedGroup) {
        const auto top = std::make_shared<const HostScreen>(explore.groupTop);
        AddScreen(sc, kGroupTop, top);
        words.push_back({"TT", HostMatch::Exact, ArriveAt(kGroupTop, top)});
        // The name rebuilt here must match the one AddScreen gave the child, "X:_CUG/" plus the
        // line, or the arrival would enter another menu.
        for (const auto& [line, next] : explore.groupTop.answers)
            if (line.rfind("GO ", 0) == 0)
                words.push_back({line, HostMatch::Exact,
                                 ArriveAt(std::string(kGroupTop) + "/" + line, std::make_shared<const HostScreen>(next))});
        sc.banner.welcome = false;
        sc.banner.menu = kGroupTop;
    }
    // "GO" and "TT" work from every menu.
    for (const std::string& name : sc.MenuNames()) {
        std::vector<HostCommand>& commands = sc.Menu(name).commands;
        commands.insert(commands.begin(), words.begin(), words.end());
    }
}
