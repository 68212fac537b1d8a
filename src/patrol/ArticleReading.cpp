/*
 * Turns the reservations of a list into lines of article numbers, sends them and stores what the
 * host prints. Collect takes the reservations off the entries first, Read sends the lines,
 * ReadArticle gathers one article and Store appends it to the body file and completes its entry.
 * If the status word reports a failure, the entries not yet read get their reservation back.
 * Subclasses decide what happens after a line's last article and may look at the lines as they
 * pass.
 */
#include "patrol/ArticleReading.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextChecks.h"

#include <algorithm>

bool CArticleReading::Read(CItemArray& list, int32_t from, bool downward)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    const std::vector<Asked> asked = Collect(list, from, downward);
    size_t next = 0;
    bool opened = true;
    // The body file is opened before a number is sent, so no article is requested that could not
    // be stored. A failure goes into the status word, which below restores the reservations.
    if (!asked.empty()) {
        if (const int failed = list.OpenDataFile(0)) {
            block.SetStatusIfOk(failed);
            opened = false;
        }
    }
    bool ended = !opened;
    // Runs parallel to asked, so the same position names the number here and the entry there.
    std::vector<int32_t> numbers;
    for (const Asked& a : asked)
        numbers.push_back(a.number);
    while (!ended && next < asked.size() && block.GetStatus() == PATROL_OK) {
        int32_t covered = 0;
        const std::string ranges =
            FormatNumberRanges(numbers.data() + next, static_cast<int32_t>(numbers.size() - next), &covered);
        // Counting at least one number as covered keeps the loop advancing. With five numbers and
        // three covered, the line ends at 3 and the next one starts there.
        const size_t lineEnd = next + static_cast<size_t>(std::max(covered, 1));
        m_engine.SendText((ranges + "\r").c_str(), true);
        while (next < lineEnd) {
            const Outcome outcome = ReadArticle(list, asked[next], lineEnd < asked.size());
            if (outcome == Outcome::Stopped || outcome == Outcome::Refused) {
                ended = true;
                break;
            }
            ++next;
            if (outcome == Outcome::LastOfLine)
                break;
        }
        // Numbers of the line that the host had no article for end with it.
        if (!ended)
            next = lineEnd;
    }
    if (!asked.empty() && opened)
        list.CloseDataFile();
    // What the line took away before it came stays reserved; a refused number
    // line gives up the rest as the host has nothing for it.
    if (block.GetStatus() != PATROL_OK) {
        for (size_t i = next; i < asked.size(); ++i)
            list.GetItem(asked[i].index)->m_nReserve = ENTRY_RSV_READ;
    } else {
        // Entries skipped once or beyond the read limit are still reserved, so the first reserved
        // index has to be searched for again.
        list.SetFirstReservedIndex(list.FindFirstReserved());
    }
    return opened;
}

void CArticleReading::ReadPlace(ItemCursor& cursor, bool downward, bool changedFromTop)
{
    CKavDoc* doc = m_engine.m_pDoc;
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || !doc || !m_engine.HasReservations(cursor))
        return;
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return;
    Read(*list, changedFromTop && list->m_bModified ? 1 : list->m_nFirstReserved, downward);
    doc->ReleaseContents(list);
}

// A start of -1 means nothing to read: it becomes the count, which neither loop reaches. Other
// values below 1 become 1, so with ten items the walk covers 1 to 9 and leaves out index 0.
std::vector<CArticleReading::Asked> CArticleReading::Collect(CItemArray& list, int32_t from, bool downward)
{
    std::vector<Asked> asked;
    const int32_t count = list.GetCount();
    const int32_t start = from < 1 ? (from == -1 ? count : 1) : from;
    const auto take = [&](int32_t i) {
        CItem& entry = *list.GetItem(i);
        if (entry.m_nReserve != ENTRY_RSV_READ)
            return;
        // The entry sits out this patrol and keeps its reservation; clearing the flag lets the
        // next one take it.
        if ((entry.m_dwFlags & ITEM_SKIP_ONCE) != 0) {
            list.SetItemFlags(i, 0, ITEM_SKIP_ONCE);
            list.m_bModified = 1;
            return;
        }
        // Tested before the reservation is touched, so entries beyond the limit remain reserved.
        if (asked.size() >= kReadLimit)
            return;
        entry.m_nReserve = -1;
        list.m_bModified = 1;
        if (entry.m_nNumber > 0)
            asked.push_back({entry.m_nNumber, i});
        else
            NotifyItemList(&list, i);  // gone from the host: nothing to ask for
    };
    if (downward) {
        for (int32_t i = count - 1; i >= start && i >= 1; --i)
            take(i);
    } else {
        for (int32_t i = start; i < count; ++i)
            take(i);
    }
    return asked;
}

int CArticleReading::WaitArticleStart()
{
    return m_engine.WaitFor1("\n", false);
}

void CArticleReading::NextLine()
{
    m_engine.SendText("M\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, true);
}

// Gathers lines until a prompt shows the article's end. A refusal returns without storing
// anything; an interruption stores what came and reserves the entry again.
CArticleReading::Outcome CArticleReading::ReadArticle(CItemArray& list, const Asked& asked, bool more)
{
    if (WaitArticleStart() < 0)
        return Outcome::Stopped;
    const std::string gt = HOST_FULLWIDTH_GT;
    const std::string* refusal = RefusalLine();
    BeginArticle();
    std::string text;
    int32_t lines = 0;
    Outcome outcome = Outcome::Next;
    for (;;) {
        std::string line;
        // Result 0 is a finished line, 1 the full-width mark and 2 "next>". The last two count
        // only when the line then falls quiet, so a mark inside the article's text does not end
        // it.
        const int r = m_engine.ReadLine(line, gt.c_str(), "next>");
        if (r < 0) {
            outcome = Outcome::Stopped;
            break;
        }
        if (r == 2) {
            // The empty line asks for the next article. Its echoed CR is consumed here, which
            // leaves the line feed for WaitArticleStart.
            m_engine.SendText("\r", true);
            break;
        }
        if (r == 1) {
            AfterLastArticle(more);
            outcome = Outcome::LastOfLine;
            break;
        }
        if (refusal && line == *refusal) {
            m_engine.WaitFor1(gt.c_str(), false);
            return Outcome::Refused;
        }
        // The line end is put back because the wait removes it: "ab" and "c" become 7 bytes and 2
        // lines.
        text += line + "\r\n";
        ++lines;
        TakeLine(line, lines);
    }
    if (outcome == Outcome::Stopped) {
        // Read again in full next time; what came is kept meanwhile.
        if (!text.empty())
            Store(list, asked.index, text, lines);
        list.GetItem(asked.index)->m_nReserve = ENTRY_RSV_READ;
        return outcome;
    }
    Store(list, asked.index, text, lines);
    return outcome;
}

// Needs the body file open. An article without lines still gets its offset and a length of 0, but
// does not mark the list as having unread entries.
void CArticleReading::Store(CItemArray& list, int32_t index, const std::string& text, int32_t lines)
{
    CItem& entry = *list.GetItem(index);
    // Taken before writing, while the position is still the article's start.
    entry.m_nOffset = static_cast<int32_t>(list.GetDataPosition());
    list.WriteData(text.data(), text.size());
    entry.m_nLength = static_cast<int32_t>(text.size());
    entry.m_nNew = lines;
    if (m_engine.m_pDoc)
        entry.m_nPatrol = m_engine.m_pDoc->m_nPatrol;
    // The subclass completes the entry before the notification, so listeners see its final state.
    FinishEntry(entry);
    list.m_bModified = 1;
    if (lines > 0)
        list.SetHasUnread();
    NotifyItemList(&list, index);
}
