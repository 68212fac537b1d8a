#pragma once
// One library of a forum (kind 7): its file list, and the reservations on its
// entries (descriptions, downloads and uploads by B-Plus, and the keeper's
// publish, close, delete and rename).

#include <cstdint>
#include <string>

class CAutoPatrol;
class CItem;
class CItemArray;
class IPatrolTransfer;
struct ItemCursor;

// Options of a library's reservation definition: how its file list is fetched.
inline constexpr uint32_t RSV_LIB_SEA = 0x10;      // "SEA" from the library folder (also without a flag)
inline constexpr uint32_t RSV_LIB_FULL = 0x20;     // "DIR" or "SCA" inside the library
inline constexpr uint32_t RSV_LIB_NEWONLY = 0x40;  // files since three days before the last list

class CLibraryProcedure {
public:
    explicit CLibraryProcedure(CAutoPatrol& engine) : m_engine(engine) {}

    // options: the library definition's flags; owner: the member keeps the forum.
    void ListLibrary(ItemCursor& cursor, uint32_t options, bool owner);
    void DoLibraryReservations(ItemCursor& cursor);

private:
    enum class Step { Next, End };
    struct Scan;

    std::string ListDateText(CItem* library, uint32_t options);
    bool AskFullList(const std::string& date);
    bool AskFastList(int32_t number, const std::string& date);
    void ReadFileList(ItemCursor& cursor, bool owner, bool full);

    Step DoEntry(Scan& scan, int32_t& i);
    Step Describe(Scan& scan, int32_t i, bool download);
    void StoreDescription(Scan& scan, int32_t i, const std::string& text);
    // false when no file came: the reservation stays, the failure is told.
    bool Download(CItemArray& list, int32_t i, IPatrolTransfer& transfer);
    Step Upload(Scan& scan, int32_t& i);
    void Maintain(Scan& scan, int32_t i);
    void Rename(Scan& scan, int32_t i);
    // The host's answer to a keeper's command after its password prompt: -1 for a
    // rejected password, else the answer's index (a negative status word stays).
    int AnswerKeeperCommand(ItemCursor& cursor, const char* const* answers, int count, int passwordAt);

    CAutoPatrol& m_engine;
};
