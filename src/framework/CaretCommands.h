#pragma once
// The caret commands of the text views and the compose document: the menu
// and keyboard ids that move a caret, with the "select" ones extending the
// selection as they move.

enum CaretCommand : int {
    CARET_NEXT_WORD = 189,
    CARET_PREV_WORD = 190,
    CARET_NEXT_WORD_SELECT = 191,
    CARET_PREV_WORD_SELECT = 192,
    CARET_DOWN = 32772,
    CARET_UP = 32773,
    CARET_NEXT_CHAR = 32774,
    CARET_PREV_CHAR = 32775,
    CARET_PAGE_DOWN = 32776,
    CARET_PAGE_UP = 32777,
    CARET_LINE_START = 32778,
    CARET_LINE_END = 32779,
    CARET_TEXT_START = 32798,
    CARET_TEXT_END = 32799,
    CARET_NEXT_CHAR_SELECT = 32802,
    CARET_PREV_CHAR_SELECT = 32803,
    CARET_UP_SELECT = 32804,
    CARET_DOWN_SELECT = 32805,
    CARET_PAGE_UP_SELECT = 32806,
    CARET_PAGE_DOWN_SELECT = 32807,
    CARET_LINE_START_SELECT = 32808,
    CARET_LINE_END_SELECT = 32809,
    CARET_TEXT_START_SELECT = 32810,
    CARET_TEXT_END_SELECT = 32811,
};

inline bool IsSelectingCaretCommand(int command)
{
    return (command >= CARET_NEXT_CHAR_SELECT && command <= CARET_TEXT_END_SELECT) ||
           command == CARET_NEXT_WORD_SELECT || command == CARET_PREV_WORD_SELECT;
}

// Up, down, the pages and the text's two ends; the rest move along a line.
inline bool IsVerticalCaretCommand(int command)
{
    switch (command) {
    case CARET_DOWN: case CARET_UP: case CARET_PAGE_DOWN: case CARET_PAGE_UP:
    case CARET_TEXT_START: case CARET_TEXT_END:
    case CARET_UP_SELECT: case CARET_DOWN_SELECT: case CARET_PAGE_UP_SELECT: case CARET_PAGE_DOWN_SELECT:
    case CARET_TEXT_START_SELECT: case CARET_TEXT_END_SELECT:
        return true;
    default:
        return false;
    }
}

// The commands that end a selection at its start rather than its end.
inline bool IsBackwardCaretCommand(int command)
{
    switch (command) {
    case CARET_UP: case CARET_PREV_CHAR: case CARET_PAGE_UP: case CARET_LINE_START: case CARET_TEXT_START:
    case CARET_PREV_WORD:
        return true;
    default:
        return false;
    }
}
