#pragma once
// What the forum keeper's menus and the own patio's setup share in the test
// host: the line editor of the owner's texts ("〓" with L, D, I and E, or the
// plain input up to "/E" when there is no text yet), the one-line hello
// editor, and the refused-ID menu (additions, removals, the list).

#include <functional>
#include <optional>
#include <string>

class CHostScenario;
class CHostSession;
struct HostApplicant;
struct HostOwnerState;

using OwnerStateOf = std::function<HostOwnerState*(CHostSession&)>;

// The menus are named from a prefix ("OWN." for a forum, "OWNP." for the own
// patio), each set reading the state of its own place.

// The editor of the state's text slot; back is the menu it ends in.
void StartEditor(CHostSession& s, HostOwnerState* st, const std::string& prefix, const std::string& slot,
                 const std::string& back);
void StartHelloEditor(CHostSession& s, HostOwnerState* st, const std::string& prefix);
void AddEditorMenus(CHostScenario& sc, const OwnerStateOf& state, const std::string& prefix);

// The applicant to ask about next, from the first when asked to begin; none
// after the last.
std::optional<HostApplicant> NextApplicant(CHostSession& s, HostOwnerState& st, bool first);
// The answer to the applicant the session asked about last ("own.next"); one
// left waiting stays for the next time and the next applicant follows.
void RecordAnswer(CHostSession& s, HostOwnerState& st, const std::string& answer, bool waiting);

// The refused-ID menu, left with "E" for back; the patio's listing is wider.
void EnterRefusedIds(CHostSession& s, HostOwnerState* st, const std::string& prefix, const std::string& back,
                     bool wide);
void AddRefusedIdMenus(CHostScenario& sc, const OwnerStateOf& state, const std::string& prefix);
