#pragma once
// One library of a forum (kind 7): its file list, and the reservations on its
// entries (descriptions, downloads and uploads by B-Plus, and the keeper's
// publish, close, delete and rename).

#include <cstdint>

class CAutoPatrol;
struct ItemCursor;

class CLibraryProcedure {
public:
    explicit CLibraryProcedure(CAutoPatrol& engine) : m_engine(engine) {}

    // options: the library definition's flags; owner: the member keeps the forum.
    void ListLibrary(ItemCursor& cursor, uint32_t options, bool owner);
    void DoLibraryReservations(ItemCursor& cursor);

private:
    CAutoPatrol& m_engine;
};
