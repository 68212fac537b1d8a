#pragma once
// The forum's owner menu ("SOM") during a patrol: entered with the forum's
// maintenance password, and where the steps of one maintenance node stand in
// it. The menu is never left on purpose: the next navigation leaves it.

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

class COwnerMenu {
public:
    // Where the host stands, shared by the steps of one maintenance node.
    enum : int {
        OUTSIDE = 0,   // not in the owner menu
        MENU = -1,     // in the owner menu itself
        APPROVALS = 1, // in the member management, reached by the approvals
        MEMBERS = 5,   // in the member management submenu
    };

    explicit COwnerMenu(CAutoPatrol& engine) : m_engine(engine) {}

    // "SOM" at the forum of the place: 0, NAV_UNREACHABLE (reported) or the
    // status word. The menu's text is kept in m_strMaintMenu.
    int Enter(ItemCursor& place);
    // Brings the host to the owner menu (MENU) or its member management
    // (MEMBERS) for a step; false when the menu could not be entered.
    bool Reach(ItemCursor& place, int wanted);

    // The forum above the place, -1 for none; its record's key.
    int32_t ForumOf(const ItemCursor& place) const;
    std::string KeyOf(const ItemCursor& place) const;

    int m_nState = OUTSIDE;
    std::string m_strMaintMenu;

private:
    CAutoPatrol& m_engine;
};
