#pragma once
// The steps that announcement areas and boards share: the walks that carry out
// the reserved deletions and posts of a place's list, the deletion dialogue
// with its search of the host's list for the one line that is the entry, the
// sweep that marks the entries the host no longer lists, and the report of a
// place that cannot be reached.

#include "platform/FileTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/Item.h"

class CAutoPatrol;
class CItemArray;
struct ItemCursor;

// Option of a list place's reservation definition: new entries are reserved
// for reading.
inline constexpr uint32_t RSV_LIST_READALL = 0x2;

// Where a line of the host's deletion list holds the date, of which form, and
// the title.
struct DeletionColumns {
    size_t dateColumn;
    size_t dateLength;
    uint32_t dateFlags;
    size_t titleColumn;
};

// The deletion dialogue of one kind of place: the command, the list headers it
// answers with (one set of columns each), the answers that show no list, and
// the prompt the host is at after a deletion.
struct DeletionDialogue {
    std::string command;
    std::vector<std::string> headers;
    std::vector<DeletionColumns> columns;
    std::vector<std::string> noList;
    std::string prompt;
};

class CListedPlaceSteps {
public:
    explicit CListedPlaceSteps(CAutoPatrol& engine) : m_engine(engine) {}

    // The place's options, and whether its priority passes (due); true when it
    // is due or holds reservations. A definition used once is forgotten.
    bool TakePriority(ItemCursor& cursor, uint32_t& options, bool& due);

    // The reserved deletions of the place's list, one by one. reach goes to
    // the place before each (0: arrived); none when the patrol stands there.
    void DeleteReserved(ItemCursor& cursor, const DeletionDialogue& dialogue, const std::function<int()>& reach);
    // The reserved posts of the place's list; post sends one and false ends the
    // walk. A post the host took goes from the list with its composed text.
    void PostReserved(ItemCursor& cursor, const std::function<bool(CItemArray&, CItem&)>& post);

    // One post in the host's text input: the command, the header fields (label
    // and value, each a line of its own), the entry's composed text, "/POST"
    // and the prompt the host comes back to.
    struct PostForm {
        std::string command;
        std::string inputStart;  // the input's announcement ends with it
        std::vector<std::pair<std::string, std::string>> fields;
        std::string prompt;
    };
    void SendPost(CItemArray& list, CItem& entry, const char* handle, const PostForm& form);

    // The host's number of the entry in the captured deletion list: 0 for none,
    // -1 when two lines match.
    static int32_t FindListedNumber(const std::string& capture, const CItem& entry, const DeletionColumns& columns);
    // After a listing read to its end: every message entry it did not flag
    // (0x8) is gone from the host (number 0, no reservation, flag 0x4); the flag
    // is cleared on every entry.
    static void MarkUnlisted(CItemArray& list, bool complete);
    // A title as the list keeps it: at most 63 bytes, cut on a character.
    static std::string ListedTitle(const std::string& text);

    // A message entry as a listing line gives it (reference count -1, the
    // patrol's number, reserved for reading or not).
    static CItem MakeListed(int32_t number, const std::string& title, FileTime when, int32_t patrol, bool reserve);
    // Adds the entry below the list's header with the fields of mask and
    // announces it; the fields of MakeListed always go.
    static int32_t AddListed(CItemArray& list, CItem& entry, uint32_t mask);
    // The next line of a listing that ends at "＞" and pauses at "more>",
    // which is answered: 0 for a line, 1 at the end, or the status word.
    int NextListingLine(std::string& line);

    // 28722, and the place is closed: reservation -1, flag 0x20000.
    void ReportUnreachable(ItemCursor& cursor);

private:
    // false ends the walk.
    bool DeleteOne(CItemArray& list, int32_t i, const DeletionDialogue& dialogue, const std::function<int()>& reach);
    void Walk(ItemCursor& cursor, int32_t action, const std::function<bool(CItemArray&, int32_t&)>& step);

    CAutoPatrol& m_engine;
};
