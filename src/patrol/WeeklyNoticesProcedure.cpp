/*
 * Takes in the host's numbered notice list, merges it into the place's stored list, then asks for
 * the reserved notices by number and files their bodies. Listing must come before reading, because
 * it refreshes the numbers the request is built from and sets the reservations that reading
 * collects. The two steps share nothing but the stored list and the session status, and reading
 * stops at once when that status is no longer good. Entry 0 of the list is never treated as a
 * notice, so real ones start at index 1.
 */
#include "patrol/WeeklyNoticesProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t IDS_NEW_NOTICES = 30216;  // "新しいお知らせが見つかりました"
// Notices asked for in one request at most.
constexpr size_t READ_LIMIT = 512;
// A notice listed again within this many days is the same notice.
constexpr int32_t SAME_NOTICE_DAYS = 3;
// A shorter captured text is no notice.
constexpr size_t NOTICE_MIN = 14;

// Held in code page 932 because they are matched against the bytes the host sends.
struct WeeklyTexts {
    std::string promptText = Utf8ToCp932("番号またはコマンド");
    std::string more = Utf8ToCp932("続き (改行で次文書　E:終了)\r\n＞");
    std::string last = Utf8ToCp932("表示終了\r\n＞");
};

// Converted once, on first use, and kept until the program ends, so the c_str() pointers given to
// the capture calls stay valid.
const WeeklyTexts& Texts()
{
    static const WeeklyTexts texts;
    return texts;
}

}  // namespace

void CWeeklyNoticesProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    const bool due = patrol.IsPriorityDue(cursor);
    const bool unread = (cursor.m_pItem->m_dwFlags & WEEKLY_UNREAD) != 0;
    if (!((due && unread) || patrol.HasReservations(cursor)))
        return;
    if (patrol.GoToPlace(cursor) == 0) {
        ListWeeklyNotices(patrol, cursor, due);
        ReadWeeklyNotices(patrol, cursor);
    }
    // A visit made only for reservations leaves the unread mark, so the place still gets its full
    // visit once it is due.
    if (due && patrol.m_pBlock->GetStatus() == PATROL_OK)
        patrol.m_pPlaceTree->SetItemFlags(cursor.m_nIndex, 0, WEEKLY_UNREAD);
}

bool CWeeklyNoticesProcedure::WeeklyNoticesAtLogin(CAutoPatrol& patrol, ItemCursor& cursor)
{
    PatrolStatus(IDS_NEW_NOTICES);
    if (!patrol.m_pDoc)
        return false;
    patrol.SetCursor(cursor, patrol.m_pDoc->FindWeeklyNews());
    if (!cursor.m_pItem)
        return false;
    uint32_t flags = 0;
    int32_t priority = 0;
    patrol.GetPatrolPriority(cursor, flags, priority, true);
    const bool due = patrol.PriorityPasses(priority);
    // The list is taken in even when the place is not due, since the host is already showing it;
    // with due false nothing new is reserved.
    if (!ListWeeklyNotices(patrol, cursor, due))
        return false;
    // Set before the due check, so that a place not due now is picked up by a later Run.
    patrol.m_pPlaceTree->SetItemFlags(cursor.m_nIndex, WEEKLY_UNREAD, WEEKLY_UNREAD);
    if (!due && !patrol.HasReservations(cursor))
        return false;
    patrol.SetTerminalOptions(true);
    ReadWeeklyNotices(patrol, cursor);
    if (patrol.m_pBlock->GetStatus() == PATROL_OK)
        patrol.m_pPlaceTree->SetItemFlags(cursor.m_nIndex, 0, WEEKLY_UNREAD);
    return true;
}

// For " 12  Title" the two characters from column 1 give 12 and the title starts at column 5. Text
// without digits there gives 0 from atoi and is refused; a line of five characters or fewer after
// a valid number is accepted with an empty title.
bool CWeeklyNoticesProcedure::ParseNoticeLine(const std::string& line, int32_t& number, std::string& title)
{
    if (line.size() < 3)
        return false;
    number = std::atoi(line.substr(1, 2).c_str());
    if (number <= 0)
        return false;
    title = TrimRightString(line.size() > 5 ? line.substr(5) : std::string());
    return true;
}

void CWeeklyNoticesProcedure::StoreListed(CAutoPatrol& patrol, CItemArray& list, int32_t number,
                                          const std::string& title, bool reserve)
{
    char bounded[64];
    SafeStrCopyN(bounded, title.c_str(), sizeof bounded);
    const FileTime now = GetLocalFileTime();
    // The lookup uses the title already cut to the buffer, the same text a new entry is made from.
    // An entry found takes the host's current number, because the number may differ from one
    // listing to the next.
    const int32_t known = list.FindByTitleAndTimeAny(bounded, SubtractDays(now, SAME_NOTICE_DAYS));
    if (known > 0) {
        list.SetNumber(known, number);
        // Reading stores the body's line count as the new count, so zero here means the body has
        // not been fetched yet.
        if (reserve && list.GetNewCount(known) == 0)
            list.SetReservationId(known, ENTRY_RSV_READ);
        list.SetItemFlags(known, ITEM_SEEN_IN_LIST, ITEM_SEEN_IN_LIST);
        list.m_bModified = 1;
        return;
    }
    CItem notice;
    notice.m_nKind = KIND_MESSAGE;
    notice.m_nNumber = number;
    SafeStrCopyN(notice.m_szTitle, bounded, sizeof notice.m_szTitle);
    notice.m_ftTime = now;
    notice.m_nRef = -1;
    notice.m_nPatrol = patrol.m_pDoc->m_nPatrol;
    notice.m_dwFlags = ITEM_SEEN_IN_LIST;
    notice.m_nReserve = reserve ? ENTRY_RSV_READ : -1;
    ItemCursor add;
    add.m_nIndex = 0;
    add.m_pItem = &notice;
    add.m_dwMask = IM_KIND | IM_NUMBER | IM_TITLE | IM_TIME | IM_REF | IM_PATROL | IM_FLAGS | IM_RESERVE;
    const int32_t index = list.InsertFromCursor(add);
    list.m_bModified = 1;
    if (index > 0)
        NotifyItemView(&list, index);
}

bool CWeeklyNoticesProcedure::ListWeeklyNotices(CAutoPatrol& patrol, ItemCursor& cursor, bool reserve)
{
    CKavDoc* doc = patrol.m_pDoc;
    HostSessionBlock& block = *patrol.m_pBlock;
    if (!doc || patrol.WaitFor2("\n ", HOST_PROMPT_GT, false) != 0)
        return false;
    CItemArray* list = doc->LoadContents2(cursor.m_pItem);
    // Without a list to fill, the host's output is still consumed up to its prompt, so the next
    // command does not start in the middle of it.
    if (!list) {
        patrol.WaitFor1(HOST_PROMPT_GT, false);
        return false;
    }
    const WeeklyTexts& t = Texts();
    bool ended = false;
    std::string piece;
    while (!ended && block.GetStatus() == PATROL_OK) {
        const int k = patrol.CaptureUntil3(piece, "\r\n ", HOST_PROMPT_GT_LINE, t.promptText.c_str());
        if (k < 0)
            break;
        // The wait before each line took its first column (a blank); the line is
        // read as the host sent it.
        std::string line = " " + piece.substr(0, piece.find('\r'));
        int32_t number = 0;
        std::string title;
        // The length is checked on the captured piece, because the blank put in front would make a
        // two-character scrap look long enough.
        const bool listed = piece.size() >= 3 && ParseNoticeLine(line, number, title);
        if (listed)
            StoreListed(patrol, *list, number, title, reserve);
        if (k == 2 || (!listed && piece.size() >= 3)) {
            // The prompt text after the list (the last line before it is kept), or
            // a line numbered 0.
            patrol.WaitFor1(HOST_PROMPT_GT, false);
            ended = true;
        } else if (k == 1) {
            ended = true;
        } else if (!listed) {
            // Leaves ended false, so the pass below that retires notices is not run.
            break;  // too short for a list line
        }
    }
    // Only a list read to its end tells which notices are gone; a list cut short
    // by the line keeps the numbers and reservations it had.
    for (int32_t i = 0; ended && i < list->GetCount(); ++i) {
        if ((list->GetFlags(i) & ITEM_SEEN_IN_LIST) == 0 && i > 0) {
            // Number 0 marks a notice the host no longer lists: it cannot be asked for, and
            // reading drops any reservation found on it.
            list->SetNumber(i, 0);
            list->GetItem(i)->m_nReserve = -1;
            list->SetItemFlags(i, ITEM_TITLE_FIXED, ITEM_TITLE_FIXED);
            NotifyItemList(list, i);
        }
        list->SetItemFlags(i, 0, ITEM_SEEN_IN_LIST);
    }
    if (ended)
        list->SetFirstReservedIndex(list->FindFirstReserved());
    list->m_bModified = 1;
    doc->ReleaseContents(list);
    return ended;
}

// Reservations are taken off while the request is built and put back for whatever does not arrive.
// The host's answers carry no index, so the nth text captured is matched to the nth entry asked
// for.
void CWeeklyNoticesProcedure::ReadWeeklyNotices(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CKavDoc* doc = patrol.m_pDoc;
    HostSessionBlock& block = *patrol.m_pBlock;
    if (!doc || block.GetStatus() != PATROL_OK)
        return;
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return;
    std::vector<std::pair<int32_t, int32_t>> asked;  // number, index
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        CItem& notice = *list->GetItem(i);
        // The mark holds for one pass: it is cleared here and the reservation stays for the next
        // read.
        if ((notice.m_dwFlags & ITEM_SKIP_ONCE) != 0) {
            list->SetItemFlags(i, 0, ITEM_SKIP_ONCE);
            list->m_bModified = 1;
            continue;
        }
        if (notice.m_nReserve != ENTRY_RSV_READ || asked.size() >= READ_LIMIT)
            continue;
        notice.m_nReserve = -1;
        list->m_bModified = 1;
        if (notice.m_nNumber != 0)
            asked.emplace_back(notice.m_nNumber, i);
        else
            NotifyItemList(list, i);
    }
    // Ordered by number to match the order of the replies: (3,7), (1,9), (2,4) becomes (1,9),
    // (2,4), (3,7). If the range text covers only two of them, entry 7 is reserved again.
    std::sort(asked.begin(), asked.end());
    std::vector<int32_t> numbers;
    for (const auto& a : asked)
        numbers.push_back(a.first);
    int32_t covered = 0;
    const std::string ranges =
        numbers.empty() ? std::string() : FormatNumberRanges(numbers.data(), static_cast<int32_t>(numbers.size()), &covered);
    // Notices the range text had no room for keep their reservation for the next time.
    for (size_t i = static_cast<size_t>(covered); i < asked.size(); ++i)
        list->GetItem(asked[i].second)->m_nReserve = ENTRY_RSV_READ;
    size_t stored = 0;
    if (covered > 0) {
        patrol.SendText((ranges + "\r").c_str(), true);
        // A nonzero result is a failure; stored then stays 0, so every notice asked for gets its
        // reservation back.
        if (const int opened = list->OpenDataFile(0)) {
            block.SetStatusIfOk(opened);
        } else {
            const WeeklyTexts& t = Texts();
            bool shown = false;
            // A failed capture breaks out before the increment. With five covered and the third
            // capture failing, stored is 2 and entries 2 to 4 are reserved again.
            for (; stored < static_cast<size_t>(covered) && !shown && block.GetStatus() == PATROL_OK; ++stored) {
                patrol.WaitFor1("\n", false);
                std::string text;
                const int k = patrol.CaptureUntil2(text, t.more.c_str(), t.last.c_str());
                if (k < 0)
                    break;
                if (k == 0)
                    patrol.SendText("\r", false);
                else
                    shown = true;
                // Counts as handled, so a text this short is not asked for again by this
                // reservation.
                if (text.size() <= NOTICE_MIN)
                    continue;
                const int32_t index = asked[stored].second;
                CItem& notice = *list->GetItem(index);
                // Taken before the write, so it points at the start of this body.
                notice.m_nOffset = static_cast<int32_t>(list->GetDataPosition());
                list->WriteData(text.data(), text.size());
                notice.m_nLength = static_cast<int32_t>(text.size());
                notice.m_nNew = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
                // The date is read from the eight characters at position 6, which the length check
                // above guarantees are present. If they do not parse, the time from the listing
                // stays.
                if (const FileTime when = ParseDateTime(text.substr(6, 8), PDT_DATE_ONLY))
                    notice.m_ftTime = when;
                notice.m_nPatrol = doc->m_nPatrol;
                list->m_bModified = 1;
                NotifyItemList(list, index);
            }
            list->CloseDataFile();
        }
    }
    // A notice the line took away before it came keeps its reservation.
    for (size_t i = stored; i < static_cast<size_t>(covered); ++i)
        list->GetItem(asked[i].second)->m_nReserve = ENTRY_RSV_READ;
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(list->FindFirstReserved());
    doc->ReleaseContents(list);
}
