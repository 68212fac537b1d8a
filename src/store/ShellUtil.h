#pragma once
// Small functions that the views, the property pages, the store and the patrol
// share: the reservation states an entry may take, tab expansion, bounded string
// lengths and the caret-command classes.

#include <cstdint>
#include <string>
#include <string_view>

class CItem;
class CKavDoc;

// Entry reservation states 1 ("none", stored as -1) to 11; a mask has bit n set
// when state n is allowed.
inline constexpr int ENTRY_STATE_NONE = 1;
inline constexpr int ENTRY_STATE_LAST = 11;
// The place flag of a forum the member maintains.
inline constexpr uint32_t PLACE_MAINTAINED_FORUM = 0x80000;

// What GetItemStateFlags needs beyond the two items.
struct ItemStateContext {
    bool placeMaintained = false;  // the forum around the place carries PLACE_MAINTAINED_FORUM
    std::string currentUserID;     // the member's ID, upper case
};

// A document is open and runs an automatic patrol (not a login-only session):
// the commands that must wait for its end ask this.
bool IsAutoPatrolRunning();

// The context for an entry of the owner's list.
ItemStateContext MakeItemStateContext(const CKavDoc& doc, const CItem* owner);
uint32_t GetItemStateFlags(const CItem& entry, bool offerState7, const CItem& place, const ItemStateContext& context);
// The next allowed state after the current reservation id (-1 counts as state 1),
// stepping round from 11 to 1; -1 when that is state 1.
int NextReservationState(uint32_t mask, int32_t reservationId);

// Bytes before the first zero, at most max; 0 when max is below 1.
size_t StrLenBounded(const char* text, int max);
// Tabs to blanks up to the next multiple of tabWidth, counting from startColumn.
std::string ExpandTabs(int startColumn, std::string_view text, int tabWidth);
std::string ExpandTabs(int startColumn, std::string_view text);  // the wrap setting's width

bool IsSelectingCaretCommand(uint32_t commandId);
bool IsVerticalCaretCommand(uint32_t commandId);

// A string-table text after its first "\n" (the whole text without one).
std::string TextAfterNewline(uint32_t stringId);
