#pragma once
// An unknown place (kind 20): a GO path the member put into the tree. When due
// the patrol follows the path and learns from the host's prompt and text what
// the place is (a board, a forum, a conference or library folder, announcements,
// a mail-send service, a dead end or a menu); a menu's items become unknown
// places below it, explored on later patrols. Forbidden paths are never entered.

#include "patrol/PlaceProcedure.h"

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

class CUnknownPlaceProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;

    void ExploreUnknownPlace(CAutoPatrol& patrol, ItemCursor& cursor);
    // false when the place's path is one of the forbidden ones: the place is
    // then closed and told.
    static bool IsPlaceAllowed(CAutoPatrol& patrol, int32_t index);
    // One menu item below the parent: recorded anew, or renamed when its path
    // is known.
    static void AddFoundPlace(CAutoPatrol& patrol, int32_t parent, int32_t number, const std::string& text);
    void ConvertToForum(CAutoPatrol& patrol, ItemCursor& cursor, const std::string& capture, int dropLast);

private:
    void ClassifyMenu(CAutoPatrol& patrol, ItemCursor& cursor, const std::string& capture);
    void InputPrompt(CAutoPatrol& patrol, ItemCursor& cursor, const std::string& capture);
    void ExploreMenu(CAutoPatrol& patrol, ItemCursor& cursor, std::string capture);
    // false when the title line showed a paid service that is not to be entered.
    bool ReadTitleLine(CAutoPatrol& patrol, int32_t index, const std::string& capture);
    void VisitForumRooms(CAutoPatrol& patrol, int32_t firstRoom);
};
