#pragma once
// The numbers of the document's update hints. Views tell by the number what
// changed and which hint object, if any, comes with it.

#include <cstdint>

// Lists and entries.
inline constexpr int32_t HINT_ITEM_UPDATED = 20;
inline constexpr int32_t HINT_ITEM_ADDED = 21;
inline constexpr int32_t HINT_ENTRY_REMOVING = 22;  // an entry is about to leave its list
inline constexpr int32_t HINT_RESERVED_SENT = 23;
inline constexpr int32_t HINT_ITEM_CHANGED = 24;    // an entry's text or header changed; 65 follows
inline constexpr int32_t HINT_ITEM_STATE = 25;      // an entry's mark or read state changed
inline constexpr int32_t HINT_LISTITEM_EDITED = 26; // an entry was edited in the Properties window
inline constexpr int32_t HINT_ITEM_PARENT_CHANGED = 27;
inline constexpr int32_t HINT_NEW_MARKED = 29;      // the new flags of a list changed
// Places.
inline constexpr int32_t HINT_PLACE_STATE = 30;
inline constexpr int32_t HINT_PLACE_INSERTED = 31;
inline constexpr int32_t HINT_PLACE_REMOVED = 32;   // a place is about to leave the tree
inline constexpr int32_t HINT_PLACE_RELOADED = 33;
inline constexpr int32_t HINT_PLACE_TEXT = 34;
inline constexpr int32_t HINT_PLACE_ICON = 35;      // overlay and state image; shown again when selected
inline constexpr int32_t HINT_PLACE_ICON_ONLY = 36; // overlay and state image only
inline constexpr int32_t HINT_PLACE_RENAMED = 37;
inline constexpr int32_t HINT_BEGIN_BULK = 38;
inline constexpr int32_t HINT_END_BULK = 39;
inline constexpr int32_t HINT_LIST_REPLACED = 40;
inline constexpr int32_t HINT_PLACE_UNREAD = 41;
inline constexpr int32_t HINT_RESERVE_ALL = 42;
inline constexpr int32_t HINT_TRASH_STATE = 43;
inline constexpr int32_t HINT_LIST_COUNTS = 44;
inline constexpr int32_t HINT_LIST_REPLACED_SELECT = 47;  // as 40, and the selection follows
inline constexpr int32_t HINT_PLACE_HIDDEN = 48;          // the place tree is rebuilt
// The current message.
inline constexpr int32_t HINT_REDRAW_MARKS = 52;
inline constexpr int32_t HINT_SUBVIEW_REBUILD = 53;
inline constexpr int32_t HINT_MESSAGE_SELECTED = 54;
inline constexpr int32_t HINT_MESSAGE_CHANGED = 56;
inline constexpr int32_t HINT_MESSAGE_UNREAD = 57;
inline constexpr int32_t HINT_REDRAW_TEXT = 60;
inline constexpr int32_t HINT_COMMIT_EDIT = 61;
inline constexpr int32_t HINT_IDLE_UPDATE = 63;
inline constexpr int32_t HINT_MESSAGE_RELOAD = 64;
inline constexpr int32_t HINT_ITEM_HEADER = 65;
inline constexpr int32_t HINT_COMDOC_EDIT = 80;  // a change record of the compose document
// To each view still attached when a compose document goes (its entry was sent
// or deleted while it was shown); no hint object.
inline constexpr int32_t HINT_COMDOC_CLOSED = 81;

// The event log; the hint object is a CUpdateHint whose index is the entry's (or -1).
inline constexpr int32_t HINT_EVENTLOG = 100;          // an entry was added at the index
inline constexpr int32_t HINT_EVENTLOG_CLEARED = 101;  // every entry was deleted
inline constexpr int32_t HINT_EVENTLOG_TRIMMED = 102;  // the limit was lowered; the oldest went
inline constexpr int32_t HINT_EVENTLOG_ROLLED = 103;
// The address book (a CUpdateHint: m_nFirst the folder, m_nIndex the entry or -1).
inline constexpr int32_t HINT_ADDR_ADDED = 110;    // an entry was added to the folder
inline constexpr int32_t HINT_ADDR_CHANGED = 111;  // the entry's texts changed
inline constexpr int32_t HINT_ADDR_REBUILT = 112;  // entries were removed or moved   // an entry was added at the index, the oldest went

// The terminal's hints pack everything into the hint number: a code in bits 24
// to 30, a column in bits 16 to 23 and a row or a count in bits 0 to 15. A
// packed number is never below 1 << 24, so it cannot be taken for one of the
// numbered hints above. Rows and counts beyond 16 bits (a ring may hold up to
// 100000 lines) travel whole as the hint's value beside the packed number.
inline constexpr int32_t HINT_TERM_ROW_REDRAW = 0x01;  // a row changed from the column on, while rows moved
inline constexpr int32_t HINT_TERM_ROWS_ADDED = 0x02;  // the low word is the number of rows added
inline constexpr int32_t HINT_TERM_SCROLLED = 0x04;    // the ring scrolled by the low word's number of rows
inline constexpr int32_t HINT_TERM_BACKSPACE = 0x05;   // the row's caret stepped back to the column
inline constexpr int32_t HINT_TERM_CARET = 0x0A;       // the one-second caret tick, at the column and row
inline constexpr int32_t HINT_TERM_ROW = 0x0D;         // a row changed from the column on, little else moved
inline constexpr int32_t HINT_TERM_RESET = 0x0F;       // the ring was resized or cleared: draw it all again

constexpr int32_t MakeTermHint(int32_t code, int32_t column, int32_t rowOrCount)
{
    return ((code & 0x7F) << 24) | ((column & 0xFF) << 16) | (rowOrCount & 0xFFFF);
}
constexpr bool IsTermHint(int64_t hint) { return hint >= (int64_t{1} << 24) && hint <= INT32_MAX; }
constexpr int32_t TermHintCode(int64_t hint) { return static_cast<int32_t>((hint >> 24) & 0x7F); }
constexpr int32_t TermHintColumn(int64_t hint) { return static_cast<int32_t>((hint >> 16) & 0xFF); }
constexpr int32_t TermHintRow(int64_t hint) { return static_cast<int32_t>(hint & 0xFFFF); }

// The names the shell's views use for three of the numbers above. One number
// keeps one hint; these only name it as the views see it.
inline constexpr int32_t HINT_PLACE_RECEIVED = HINT_ENTRY_REMOVING;     // 22
inline constexpr int32_t HINT_PARENT_UPDATED = HINT_ITEM_PARENT_CHANGED;  // 27
// TODO: the store sends 32 before a place leaves the tree, the views read it as
// "a place's counters were refreshed"; both redraw the place tree, which one the
// place tree must do on 32 is open.
inline constexpr int32_t HINT_PLACE_COUNTS = HINT_PLACE_REMOVED;  // 32
