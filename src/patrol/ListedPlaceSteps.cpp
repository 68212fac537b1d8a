/*
 * Carries out the reserved deletions and posts of a place's list over the host's text dialogue,
 * and builds, adds and retires entries from its listings. DeleteReserved and PostReserved both run
 * through Walk, which loads the list, hands entries reserved for the action to a callback and
 * releases the list again. Failures travel in the engine's status word, not in return values, so
 * it is tested after a dialogue and before a reservation is given up as done. A deletion finds its
 * entry by date and title, and the flag it then leaves keeps MarkUnlisted off that entry.
 */
#include "patrol/ListedPlaceSteps.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/SharedEntry.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <cstdlib>

namespace {

constexpr uint32_t IDS_AMBIGUOUS_DELETION = 1193;  // "同じ登録日の同じ題名のﾒｯｾｰｼﾞが複数あるので、削除できません"
constexpr uint32_t IDS_NOT_DELETED = 28704;        // "'%1' は削除できませんでした"
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;  // "'%1' へ移動できませんでした"

// A line of the host's deletion list shorter than this holds no entry.
constexpr size_t kDeletionLineMin = 20;
// One day in FILETIME units of 100 ns: 86,400 s times 10,000,000.
constexpr int64_t kFileTimeDay = 864000000000LL;

struct StepTexts {
    std::string confirm = Utf8ToCp932("削除 (1:削除する");
    std::string colon = Utf8ToCp932("：");
};

// Converted once, on first use, and kept for the life of the program, so c_str() pointers taken
// from it stay valid.
const StepTexts& Texts()
{
    static const StepTexts t;
    return t;
}

// A deletion list that gives the date alone names the day of an entry listed
// with its time.
bool SameListedTime(FileTime listed, FileTime entry, uint32_t flags)
{
    if ((flags & PDT_DATE_ONLY) == 0)
        return listed == entry;
    // Integer division drops the time of day: 2.0 and 2.75 days both give 2 and match, 3.0 does
    // not.
    return static_cast<int64_t>(listed) / kFileTimeDay == static_cast<int64_t>(entry) / kFileTimeDay;
}

}  // namespace

// Host titles and stored titles both pass through here before they are compared, so a long title
// cut in the list still equals the full one on the host's line.
std::string CListedPlaceSteps::ListedTitle(const std::string& text)
{
    char bounded[64];
    SafeStrCopyN(bounded, text.c_str(), sizeof bounded);
    return TrimRightString(bounded);
}

// Goes through the whole capture even after a match, because only a second match shows that the
// entry is ambiguous.
int32_t CListedPlaceSteps::FindListedNumber(const std::string& capture, const CItem& entry,
                                            const DeletionColumns& columns)
{
    const std::string title = ListedTitle(entry.m_szTitle);
    int32_t found = 0;
    for (size_t at = 0; at < capture.size();) {
        const size_t cr = capture.find('\r', at);
        const std::string line = capture.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
        // Steps over CR and LF: in "A\r\nB" the CR is at 1 and the next line starts at 3. A
        // position past the end just stops the loop.
        at = cr == std::string::npos ? capture.size() : cr + 2;
        // substr throws when its start lies beyond the string, so the line must reach past the
        // title column. The date column has no test of its own and has to lie before the title.
        if (line.size() <= kDeletionLineMin || line.size() <= columns.titleColumn)
            continue;
        const FileTime when = ParseDateTime(line.substr(columns.dateColumn, columns.dateLength), columns.dateFlags);
        if (!SameListedTime(when, entry.m_ftTime, columns.dateFlags) ||
            ListedTitle(line.substr(columns.titleColumn)) != title)
            continue;
        if (found != 0)
            return -1;
        // The number stands in the first four bytes; " 12 " gives 12.
        found = std::atoi(line.substr(0, 4).c_str());
    }
    return found;
}

// With complete false nothing is retired, since an entry missing from a broken-off listing may
// still be on the host; only the seen flags are cleared.
void CListedPlaceSteps::MarkUnlisted(CItemArray& list, bool complete)
{
    for (int32_t i = 1; i < list.GetCount(); ++i) {
        const uint32_t flags = list.GetFlags(i);
        // Entries with the fixed flag are left alone, which covers those retired earlier and those
        // DeleteOne has deleted.
        if (complete && list.GetKind(i) == KIND_MESSAGE && (flags & (ITEM_SEEN_IN_LIST | ITEM_TITLE_FIXED)) == 0) {
            list.SetNumber(i, 0);
            list.GetItem(i)->m_nReserve = -1;
            ChangeSharedEntry(list, i, [&](CItem& shared) { shared.SetFlags(ITEM_TITLE_FIXED, ITEM_TITLE_FIXED); });
            NotifyItemList(&list, i);
        }
        // Cleared after the test above and on incomplete listings too, so that the next listing
        // starts with no entry marked as seen.
        ChangeSharedEntry(list, i, [&](CItem& shared) { shared.SetFlags(0, ITEM_SEEN_IN_LIST); });
    }
    list.m_bModified = 1;
}

bool CListedPlaceSteps::TakePriority(ItemCursor& cursor, uint32_t& options, bool& due)
{
    int32_t priority = 0;
    // Not a peek: this call can use up a skip-once mark or a one-time definition, so ask once per
    // visit.
    m_engine.GetPatrolPriority(cursor, options, priority, false);
    due = m_engine.PriorityPasses(priority);
    return due || m_engine.HasReservations(cursor);
}

CItem CListedPlaceSteps::MakeListed(int32_t number, const std::string& title, FileTime when, int32_t patrol,
                                    bool reserve)
{
    CItem entry;
    entry.m_nKind = KIND_MESSAGE;
    entry.m_nNumber = number;
    SafeStrCopyN(entry.m_szTitle, title.c_str(), sizeof entry.m_szTitle);
    entry.m_ftTime = when;
    entry.m_nRef = -1;
    entry.m_nPatrol = patrol;
    entry.m_nReserve = reserve ? ENTRY_RSV_READ : -1;
    return entry;
}

// Index 0, the list's header, is the cursor's position for the insertion. The view is told only
// when the insertion gives an index above 0.
int32_t CListedPlaceSteps::AddListed(CItemArray& list, CItem& entry, uint32_t mask)
{
    ItemCursor add;
    add.m_nIndex = 0;
    add.m_pItem = &entry;
    add.m_dwMask = mask | IM_KIND | IM_NUMBER | IM_TITLE | IM_TIME | IM_REF | IM_PATROL | IM_RESERVE;
    const int32_t index = list.InsertFromCursor(add);
    list.m_bModified = 1;
    if (index > 0)
        NotifyItemView(&list, index);
    return index;
}

int CListedPlaceSteps::NextListingLine(std::string& line)
{
    for (;;) {
        // Cleared on each turn so that text read before a "more>" pause does not run into the next
        // line.
        line.clear();
        const int r = m_engine.ReadLine(line, HOST_FULLWIDTH_GT, "more>");
        if (r != 2)
            return r;
        m_engine.SendText("\r", false);
        // Reads past the line break after the answer, so the next ReadLine starts on listing text.
        m_engine.WaitFor1("\n", false);
    }
}

void CListedPlaceSteps::ReportUnreachable(ItemCursor& cursor)
{
    // Once the status word is set the session itself has failed, which says nothing about the
    // place, so its reservation stays.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem)
        return;
    CItemArray* tree = m_engine.m_pPlaceTree;
    PatrolStatusText(IDS_PLACE_UNREACHABLE, cursor.m_pItem->m_szTitle);
    cursor.m_pItem->m_nReserve = -1;
    ChangeSharedEntry(*tree, cursor.m_nIndex, [&](CItem& shared) { shared.SetFlags(ITEM_ALT_ICON, ITEM_ALT_ICON); });
    tree->m_bModified = 1;
    NotifyPlaceChanged(tree, cursor.m_nIndex);
}

void CListedPlaceSteps::Walk(ItemCursor& cursor, int32_t action,
                             const std::function<bool(CItemArray&, int32_t&)>& step)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    CKavDoc* doc = m_engine.m_pDoc;
    if (block.GetStatus() != PATROL_OK || !doc || !m_engine.HasReservations(cursor))
        return;
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return;
    // An entry put off once waits for the next patrol in every walk: only the
    // walk of its own action takes the mark off.
    const int32_t first = list->m_nFirstReserved;
    // A stored -1 means nothing is reserved and starts at the count, so the loop does not run; 0
    // starts at 1, past the header; 4 starts at 4. The count is read again on each turn because a
    // step may remove entries.
    for (int32_t i = first < 1 ? (first == -1 ? list->GetCount() : 1) : first;
         i < list->GetCount() && block.GetStatus() == PATROL_OK; ++i) {
        CItem& entry = *list->GetItem(i);
        if (entry.m_nReserve != action)
            continue;
        if ((entry.m_dwFlags & ITEM_SKIP_ONCE) != 0) {
            ChangeSharedEntry(*list, i, [&](CItem& shared) { shared.SetFlags(0, ITEM_SKIP_ONCE); });
            list->m_bModified = 1;
            continue;
        }
        // The step gets the index by reference and may move it back after removing an entry.
        if (!step(*list, i))
            break;
    }
    // The first entry that stays reserved, whatever its action: the walks after
    // this one start there.
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(list->FindFirstReserved());
    doc->ReleaseContents(list);
}

void CListedPlaceSteps::DeleteReserved(ItemCursor& cursor, const DeletionDialogue& dialogue,
                                       const std::function<int()>& reach)
{
    Walk(cursor, ENTRY_RSV_DELETE,
         [&](CItemArray& list, int32_t& i) { return DeleteOne(list, i, dialogue, reach); });
}

bool CListedPlaceSteps::DeleteOne(CItemArray& list, int32_t i, const DeletionDialogue& dialogue,
                                  const std::function<int()>& reach)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    // A nonzero result ends the walk with this entry still reserved.
    if (reach && reach() != 0)
        return false;
    m_engine.SendText((dialogue.command + "\r").c_str(), true);
    // Headers go first, so the index of the answer also picks the columns. With two headers, 0 and
    // 1 are lists read by columns[0] and columns[1], and 2 upwards means no list. Each header
    // therefore needs its own columns, and all answers together must fit in MAX_STRINGS.
    std::vector<const char*> answers;
    for (const std::string& s : dialogue.headers)
        answers.push_back(s.c_str());
    for (const std::string& s : dialogue.noList)
        answers.push_back(s.c_str());
    bool promptFlags[CStringMatcher::MAX_STRINGS] = {};
    const int form = m_engine.WaitForStrings(static_cast<int>(answers.size()), answers.data(), promptFlags, false,
                                             nullptr);
    if (form < 0)
        return true;
    CItem& entry = *list.GetItem(i);
    const std::string title = entry.m_szTitle;
    if (static_cast<size_t>(form) >= dialogue.headers.size()) {
        entry.m_nReserve = -1;
        list.m_bModified = 1;
        PatrolStatusText(IDS_NOT_DELETED, title.c_str());
        NotifyItemList(&list, i);
        return true;
    }
    // Drops the rest of the header line, so the capture begins with the entries.
    m_engine.WaitFor1("\n", false);
    std::string captured;
    m_engine.CaptureUntil1(captured, HOST_PROMPT_GT);
    if (captured.empty() || block.GetStatus() != PATROL_OK)
        return true;  // nothing to go by: the deletion waits for the next patrol
    const int32_t number = FindListedNumber(captured, entry, dialogue.columns[static_cast<size_t>(form)]);
    if (number == -1)
        PatrolStatus(IDS_AMBIGUOUS_DELETION);
    if (number > 0) {
        const StepTexts& t = Texts();
        m_engine.SendText((std::to_string(number) + "\r").c_str(), true);
        // The confirmation text is only the start of the host's question; the colon after it shows
        // that the host is ready for the answer.
        m_engine.WaitFor1(t.confirm.c_str(), false);
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText("1\r", true);
        m_engine.WaitFor1(dialogue.prompt.c_str(), false);
        // Until the host came back to its prompt the deletion may not have
        // happened: the reservation stays for the next patrol.
        if (block.GetStatus() != PATROL_OK)
            return true;
        // MarkUnlisted skips entries with this flag, so the deleted one is not retired a second
        // time.
        ChangeSharedEntry(list, i, [&](CItem& shared) { shared.SetFlags(ITEM_TITLE_FIXED, ITEM_TITLE_FIXED); });
    } else {
        // Taken for no match (0) and for an ambiguous one (-1): the dialogue is left without
        // choosing a number.
        m_engine.SendText("E\r", true);
        m_engine.WaitFor1(dialogue.prompt.c_str(), false);
        PatrolStatusText(IDS_NOT_DELETED, title.c_str());
    }
    // Dropped after a refusal as well, so an entry that could not be matched is not tried again on
    // the next patrol.
    list.GetItem(i)->m_nReserve = -1;
    list.m_bModified = 1;
    NotifyItemList(&list, i);
    return true;
}

// Returns no result: the caller learns from the status word whether the host came back to its
// prompt.
void CListedPlaceSteps::SendPost(CItemArray& list, CItem& entry, const char* handle, const PostForm& form)
{
    m_engine.SendText((form.command + "\r").c_str(), true);
    m_engine.WaitFor1(form.inputStart.c_str(), false);
    // Each wait for a line end keeps the sending in step with the host, so a field goes out only
    // after the line before it was taken.
    m_engine.WaitFor1("\n", false);
    for (const auto& [label, value] : form.fields) {
        m_engine.SendText(label.c_str(), true);
        m_engine.SendText(value.c_str(), true);
        m_engine.SendText("\r", false);
        m_engine.WaitFor1("\n", false);
    }
    int32_t bytes = 0;
    m_engine.SendTextFile(&list, &entry, handle, bytes);
    m_engine.SendText("/POST\r", true);
    m_engine.WaitFor1(form.prompt.c_str(), false);
}

void CListedPlaceSteps::PostReserved(ItemCursor& cursor, const std::function<bool(CItemArray&, CItem&)>& post)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    Walk(cursor, ENTRY_RSV_POST, [&](CItemArray& list, int32_t& i) {
        CItem* entry = list.GetItem(i);
        // The entry is removed only after both tests; otherwise it keeps its reservation and the
        // walk ends.
        if (!post(list, *entry) || block.GetStatus() != PATROL_OK)
            return false;
        PatrolRemoveReservation(&list, entry, i);
        // After entry 3 is removed, i becomes 2 and the loop's increment brings it back to 3.
        --i;  // the next entry has moved up to this index
        return true;
    });
}
