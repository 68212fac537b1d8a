#pragma once
// The room list of a conference folder or patio and the library list of a
// library folder, as the host shows them on entering: the place tree follows
// them (new rooms and libraries added, renamed ones renamed, counters and
// latest dates refreshed, missing ones reported, places that cannot be entered
// marked closed). Nothing is ever deleted here.

#include <cstdint>
#include <string>

#include "platform/FileTime.h"

class CAutoPatrol;
struct ItemCursor;

class CPlaceLists {
public:
    explicit CPlaceLists(CAutoPatrol& engine) : m_engine(engine) {}

    // 1 when the listing was read, 0 when not. updateOnly: known rooms only.
    int RefreshRoomList(ItemCursor& cursor, bool updateOnly);
    int ParseRoomList(ItemCursor& cursor, bool updateOnly, const std::string& text, size_t position);
    int RefreshLibraryList(ItemCursor& cursor);
    int ParseLibraryList(ItemCursor& cursor, const std::string& text, size_t position);
    void MergeListedPlace(int32_t parentIndex, int32_t number, int32_t kind, const char* code, const std::string& name,
                          int32_t count, int32_t count2, FileTime time, uint32_t flagValue,
                          const std::string& parentPath, bool updateOnly);

private:
    struct Kind;
    int Refresh(ItemCursor& cursor, bool updateOnly, const Kind& kind);
    int Parse(ItemCursor& cursor, bool updateOnly, const std::string& text, size_t position, const Kind& kind);

    CAutoPatrol& m_engine;
};
