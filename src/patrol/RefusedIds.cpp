/*
 * Carries out the reserved changes to a host list of refused IDs and then reads the list back.
 * Reserved entries are taken from the maintenance records and sent one by one, after which the
 * listing is parsed into those records and also kept as text under the place. Each step expects
 * the host at the prompt the step before waited for, so their order matters. The block's status
 * word decides whether the result is stored.
 */
#include "patrol/RefusedIds.h"

#include <string>

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/MaintenanceRecords.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;
// The host's listing: a line shorter than this holds no refused ID.
constexpr size_t kShortestLine = 40;

struct RefusedTexts {
    std::string refusedNumber = Utf8ToCp932("\n◆番号");
    std::string notice = Utf8ToCp932("\n◆");
    std::string menu = Utf8ToCp932("利用拒否ID");
    std::string title = Utf8ToCp932("利用拒否ID");
};

const RefusedTexts& Texts()
{
    static const RefusedTexts t;
    return t;
}

// The reserved IDs of one value go out under the menu choice; an empty line
// ends the host's ID prompts.
void SendReserved(CAutoPatrol& engine, IMaintenanceRecords& records, const char* key, int32_t value,
                  const char* choice)
{
    // The same pos goes by address into each search, so the walk moves on through the entries of
    // this value. The sent count makes the menu choice go out once, before the first ID, and
    // nothing is sent when no entry is reserved.
    int32_t pos = 0;
    int sent = 0;
    while (engine.m_pBlock->GetStatus() == PATROL_OK) {
        const MaintenanceEntry* entry = records.FindRecordEntry(key, &pos, value);
        if (!entry)
            break;
        const std::string id = entry->m_szID;  // the entry may go at the next request
        if (sent++ == 0) {
            engine.SendText(choice, true);
            engine.WaitFor1(HOST_PROMPT_COLON, false);
        }
        engine.SendText(id.c_str(), true);
        engine.SendText("\r", true);
        // Result 0 is the plain colon prompt, where the ID is confirmed with 1. A notice gives 1:
        // the host did not take this ID, so no confirmation goes out and the next ID follows.
        if (engine.WaitFor2(HOST_PROMPT_COLON, Texts().notice.c_str(), false) == 0) {
            engine.SendText("1\r", true);
            engine.WaitFor1(HOST_PROMPT_COLON, false);
        }
    }
    if (sent > 0) {
        engine.SendText("\r", true);
        engine.WaitFor1(HOST_PROMPT_COLON, false);
    }
}

void ReadListing(CAutoPatrol& engine, IMaintenanceRecords& records, const char* key, std::string& transcript)
{
    // With a key the name fills columns 10 to 25 and the date starts at 28; without one they start
    // at 14 and 32. The 40-byte minimum leaves at least 8 bytes of date even in the wider layout
    // and keeps each substr start inside the line.
    const size_t nameAt = key ? 10 : 14;
    const size_t dateAt = key ? 28 : 32;
    engine.SendText("3\r", true);
    engine.WaitFor1("\n", false);
    std::string line;
    engine.CaptureUntil1(line, "\r\n");
    transcript += line + "\r\n";
    // The null entry goes ahead of the listed IDs, so the host's list replaces the old one and
    // does not add to it.
    records.AddRecordEntry(key, nullptr);
    // Meeting the menu title also enters the loop body. The text before it still joins the
    // transcript, and the length and ID checks below then end the loop.
    while (engine.CaptureUntil2(line, "\r\n", Texts().menu.c_str()) >= 0) {
        transcript += line + "\r\n";
        if (line.size() < kShortestLine || !IsUserID(std::string_view(line).substr(0, 8)))
            break;
        records.AddRecordEntry(key, MakeMaintenanceEntry(0, line.substr(0, 8), TrimString(line.substr(nameAt, 16)),
                                                         ParseDateTime(line.substr(dateAt), PDT_DATE_ONLY)));
    }
}

}  // namespace

void CloseRefusedPlace(CAutoPatrol& engine, ItemCursor& place)
{
    CItemArray* tree = engine.m_pPlaceTree;
    PatrolStatusText(IDS_PLACE_UNREACHABLE, place.m_pItem->m_szTitle);
    tree->GetItem(place.m_nIndex)->m_nReserve = -1;
    tree->SetItemFlags(place.m_nIndex, ITEM_ALT_ICON, ITEM_ALT_ICON);
    NotifyPlaceChanged(tree, place.m_nIndex);
}

int SyncRefusedIds(CAutoPatrol& engine, ItemCursor& place, const char* key)
{
    const RefusedTexts& t = Texts();
    const int r = engine.WaitFor2(HOST_PROMPT_COLON, t.refusedNumber.c_str(), false);
    // Only the host's number notice closes the place. A negative result, where neither text came,
    // leaves the place and its reservation alone.
    if (r == 1)
        CloseRefusedPlace(engine, place);
    if (r != 0)
        return 0;
    CMaintenanceRecordMessages records = MainWindowRecords();
    // Value 2 goes under choice 1 and value 1 under choice 2. The listing is read after both, so
    // it shows what they changed.
    SendReserved(engine, records, key, 2, "1\r");
    SendReserved(engine, records, key, 1, "2\r");
    std::string transcript;
    ReadListing(engine, records, key, transcript);
    // A listing cut short by a lost session is not stored as the place's text.
    if (engine.m_pBlock->GetStatus() != PATROL_OK)
        return 0;
    engine.StoreCapturedText(transcript, place.m_pItem, 0, 0, t.title, false);
    NotifyPlaceChanged(engine.m_pPlaceTree, place.m_nIndex);
    engine.WaitFor1(HOST_PROMPT_COLON, false);
    engine.SendText("E\r", true);
    engine.WaitFor1(HOST_PROMPT_GT, false);
    return 1;
}
