#pragma once
// What the forum keeper's menus and the own patio's setup share in the test
// host: the line editor of the owner's texts ("〓" with L, D, I and E, or the
// plain input up to "/E" when there is no text yet), the one-line hello
// editor, and the refused-ID menu (additions, removals, the list).

#include <functional>
#include <string>

class CHostScenario;
class CHostSession;
struct HostOwnerState;

using OwnerStateOf = std::function<HostOwnerState*(CHostSession&)>;

// The editor of the state's text slot; back is the menu it ends in.
void StartEditor(CHostSession& s, HostOwnerState* st, const std::string& slot, const std::string& back);
void StartHelloEditor(CHostSession& s, HostOwnerState* st);
void AddEditorMenus(CHostScenario& sc, const OwnerStateOf& state);

// The refused-ID menu, left with "E" for back; the patio's listing is wider.
void EnterRefusedIds(CHostSession& s, HostOwnerState* st, const std::string& back, bool wide);
void AddRefusedIdMenus(CHostScenario& sc, const OwnerStateOf& state);
