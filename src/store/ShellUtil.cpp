/*
 * Works out which states an entry may take, as a bit mask, and steps a reservation through the
 * allowed ones. MakeItemStateContext gathers the user and maintenance facts from the document,
 * GetItemStateFlags applies the rule for the entry's kind, and NextReservationState reads a mask
 * of that form. The remaining functions are independent helpers for bounded lengths, tab
 * expansion, caret commands and string resources.
 */
#include "store/ShellUtil.h"

#include "framework/AppState.h"
#include "res/StringTable.h"
#include "store/KavDoc.h"
#include "store/Item.h"
#include "store/TextUtil.h"

#include <cstring>

namespace {

// State n is bit n, so Bit(7) is 0x80; the state must lie between 0 and 31 for the shift to be
// defined.
constexpr uint32_t Bit(int state) { return 1u << state; }

constexpr uint32_t ENTRY_DELETED = 0x4;  // the entry was removed at the host
constexpr uint32_t ENTRY_FLAG_1 = 0x1;

// Edit-page states 7 to 11 of an owner's message: delete, then one of the two
// state 8/9 variants by flag 0x1, and state 11.
uint32_t OwnerMessageStates(uint32_t flags)
{
    uint32_t mask = 0;
    // Flags 0 give states 7, 8, 10 and 11 (0xD80), flag 0x1 swaps 8 for 9 (0xE80), and a deleted
    // entry keeps only 11 (0x800).
    if (!(flags & ENTRY_DELETED))
        mask |= Bit(7) | Bit(10) | Bit((flags & ENTRY_FLAG_1) ? 9 : 8);
    return mask | Bit(11);
}

uint32_t MessageStates(const CItem& entry, const CItem& place, const ItemStateContext& context)
{
    const uint32_t f = entry.m_dwFlags;
    const int32_t p = place.m_nKind;
    uint32_t mask = Bit(1);
    if (!(f & ENTRY_DELETED)) {
        if (entry.m_nNew == 0)
            mask |= Bit(2);
        // State 7 for the user's own entry, as long as it has no child. Outside places of kind 5
        // and 19, m_nRef2 must also not be positive.
        if (entry.m_nChild == -1 && p != 4 && context.currentUserID == entry.m_szCode &&
            (p == 5 || p == 19 || entry.m_nRef2 <= 0))
            mask |= Bit(7);
        // In a place of kind 4 authorship does not count: only a maintained place offers state 7.
        if (p == 4) {
            if (!context.placeMaintained)
                return mask;
            mask |= Bit(7);
        }
    }
    // In kind 8 the place's own code must match the user, in kind 6 the maintained mark decides.
    // An undeleted entry with m_nNew and flags 0 in a maintained kind 6 place gets 0xD86: states 1
    // and 2 plus the owner's 0xD80.
    if (p == 8) {
        if (context.currentUserID != place.m_szCode)
            return mask;
        mask |= OwnerMessageStates(f);
    } else if (p == 6 && context.placeMaintained) {
        mask |= OwnerMessageStates(f);
    }
    return mask;
}

uint32_t FileStates(const CItem& entry, const ItemStateContext& context)
{
    uint32_t mask = Bit(1) | Bit(4);
    if (entry.m_nNew == 0)
        mask |= Bit(2);
    // Flag 0x1 chooses between states 9 and 8, so a maintained file never offers both.
    if (context.placeMaintained)
        mask |= Bit(7) | Bit((entry.m_dwFlags & ENTRY_FLAG_1) ? 9 : 8) | Bit(11);
    return mask;
}

uint32_t ReceivedMailStates(const CItem& entry)
{
    if ((entry.m_dwFlags & ENTRY_DELETED) || entry.m_szID[0] == '\0')
        return Bit(1);
    // Either flag is enough, and state 2 is then left out whatever m_nNew holds.
    if (entry.m_dwFlags & (0x20 | 0x800))
        return Bit(1) | Bit(4) | Bit(7);
    return Bit(1) | Bit(7) | (entry.m_nNew != 0 ? 0 : Bit(2));
}

}  // namespace

bool IsAutoPatrolRunning()
{
    const CKavDoc* doc = GetApp().GetCurrentDoc();
    return doc != nullptr && doc->GetHostSession().m_bAutoPatrol;
}

uint32_t GetItemStateFlags(const CItem& entry, bool offerState7, const CItem& place, const ItemStateContext& context)
{
    uint32_t mask = Bit(1);
    switch (entry.m_nKind) {
    case -3:
        mask = MessageStates(entry, place, context);
        break;
    case -10: case -9: case -8: case -7:
        mask = FileStates(entry, context);
        break;
    case -6: case -19: case -21:
        mask = Bit(1) | Bit(5);
        break;
    case -14: case -23: case -29:
        mask = Bit(1) | Bit(6);
        break;
    case -17:
        mask = ReceivedMailStates(entry);
        break;
    case -27:
        // The condition covers both tests: a deleted entry or one with m_ftTime2 set keeps state 1
        // alone.
        mask = (entry.m_dwFlags & ENTRY_DELETED) || entry.m_ftTime2 != 0 ? Bit(1) : Bit(1) | Bit(7);
        break;
    default:
        break;
    }
    // Applied last, so the caller's refusal overrides what the kind's rule allowed.
    if (!offerState7)
        mask &= ~Bit(7);
    return mask;
}

int NextReservationState(uint32_t mask, int32_t reservationId)
{
    // Outside this function -1 means no reservation; it is mapped to ENTRY_STATE_NONE here and
    // back again on return.
    int state = reservationId == -1 ? ENTRY_STATE_NONE : reservationId;
    if (state < ENTRY_STATE_NONE || state > ENTRY_STATE_LAST)
        state = ENTRY_STATE_NONE;  // an id from elsewhere starts the round afresh
    // Moves on one state at a time, wrapping after the last. With bits 4 and 7 set and both states
    // in range, 4 passes over 5 and 6 and stops at 7. The step count ends the loop for a mask
    // without a usable bit.
    for (int step = 0; step < ENTRY_STATE_LAST; ++step) {
        state = state >= ENTRY_STATE_LAST ? ENTRY_STATE_NONE : state + 1;
        if (mask & Bit(state))
            break;
    }
    return state == ENTRY_STATE_NONE ? -1 : state;
}

size_t StrLenBounded(const char* text, int max)
{
    if (max < 1 || text == nullptr)
        return 0;
    // Looks at no more than max bytes, so the text needs no terminator within them: "abc" with max
    // 2 gives 2.
    const void* zero = std::memchr(text, 0, static_cast<size_t>(max));
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(max);
}

std::string ExpandTabs(int startColumn, std::string_view text, int tabWidth)
{
    // Keeps the division below from dividing by zero.
    if (tabWidth < 1)
        tabWidth = 1;
    std::string out;
    out.reserve(text.size());
    int column = startColumn;
    for (char c : text) {
        if (c == '\t') {
            // A tab takes at least one column: with width 4, column 5 goes to 8 (three spaces) and
            // column 8 goes to 12 (four).
            const int next = (column / tabWidth + 1) * tabWidth;
            out.append(static_cast<size_t>(next - column), ' ');
            column = next;
        } else {
            out += c;
            // Every byte counts as one column, and a line feed does not reset the count, so the
            // text is treated as a single line.
            ++column;
        }
    }
    return out;
}

std::string ExpandTabs(int startColumn, std::string_view text)
{
    return ExpandTabs(startColumn, text, GetMarkupTabWidth());
}

bool IsSelectingCaretCommand(uint32_t commandId)
{
    return commandId == 191 || commandId == 192 || (commandId >= 32802 && commandId <= 32811);
}

bool IsVerticalCaretCommand(uint32_t commandId)
{
    // Only the exceptions are listed, so any other id gives true; the answer means something only
    // for caret commands.
    switch (commandId) {
    case 32774: case 32775: case 32778: case 32779: case 32802: case 32803: case 32808: case 32809:
    case 189: case 190: case 191: case 192:
        return false;
    default:
        return true;
    }
}

std::string TextAfterNewline(uint32_t stringId)
{
    const std::string text = LoadString(stringId);
    const size_t nl = text.find('\n');
    // Cuts at the first newline only: "a\nb\nc" gives "b\nc", and a text without one comes back
    // whole.
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

ItemStateContext MakeItemStateContext(const CKavDoc& doc, const CItem* owner)
{
    ItemStateContext context;
    const CItem* forum = owner != nullptr ? doc.GetItem(doc.FindForumOfItem(owner)) : nullptr;
    // Without an owner or a forum around it, the place counts as not maintained.
    context.placeMaintained = forum != nullptr && (forum->m_dwFlags & PLACE_MAINTAINED_FORUM) != 0;
    // MessageStates compares this ID with the codes of entries and places by ==, so its upper-case
    // form matters there.
    context.currentUserID = SjisUpper(doc.GetHostSession().m_szUserID);
    return context;
}
