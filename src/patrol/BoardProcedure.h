#pragma once
// Boards: a forum's (kind 5), run without a priority test of the walk, and
// one outside a forum (kind 19) that exploring found (a "~U" code, reached by
// its GO path). When due or reserved: the reserved deletions and posts at
// "BBS>", then the title list kept in the place's list and the texts of the
// entries reserved for reading.

#include "patrol/PlaceProcedure.h"

#include <cstdint>
#include <string>

class CAutoPatrol;
struct ItemCursor;

class CBoardProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;

    // Into a forum's board: 0 at "BBS>", a status, or NAV_UNREACHABLE.
    int EnterBoard(CAutoPatrol& patrol, ItemCursor& cursor);
    // The title list, from "BBS>"; options of the place's definition. True when
    // the list was read to its prompt, where the texts are asked for.
    bool ListBoard(CAutoPatrol& patrol, ItemCursor& cursor, uint32_t options);
    void ReadBoardMessages(CAutoPatrol& patrol, ItemCursor& cursor);
    void DeleteBoardMessages(CAutoPatrol& patrol, ItemCursor& cursor);
    void PostBoardMessages(CAutoPatrol& patrol, ItemCursor& cursor);

    // A line of the title list in the short or the long form; false for a line
    // that is none. The entry gets number, user ID, date, references and title.
    static bool ParseBoardLine(const std::string& line, bool longForm, class CItem& entry);

private:
    void RunForumBoard(CAutoPatrol& patrol, ItemCursor& cursor);
    void RunOutsideBoard(CAutoPatrol& patrol, ItemCursor& cursor);
    void DoReservedWork(CAutoPatrol& patrol, ItemCursor& cursor, bool list, uint32_t options);
};
