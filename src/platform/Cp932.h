#pragma once
// Byte and character classes of code page 932 beyond the lead-byte test: the
// tests that word movement, cutting and trimming of Shift-JIS text stand on.
//
// Every function that looks at a position inside a text decides by scanning from
// the text's start: a trail byte may itself lie in the lead range ("\x88\x9F",
// "\x83\x81"), so the bytes before a position alone cannot tell what it is.

#include "platform/Codepage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Second byte of a double-byte character (0x40-0x7E, 0x80-0xFC).
inline bool IsSjisTrailByte(uint8_t b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
inline bool IsSjisTrailByte(char c) { return IsSjisTrailByte(static_cast<uint8_t>(c)); }

// Half-width katakana and its punctuation (0xA1-0xDF): one byte, one column.
inline bool IsSjisHalfWidthKana(uint8_t b) { return b >= 0xA1 && b <= 0xDF; }
inline bool IsSjisHalfWidthKana(char c) { return IsSjisHalfWidthKana(static_cast<uint8_t>(c)); }

// The alphanumeric test of the code page for a single-byte character: ASCII
// letters and digits, and the half-width katakana letters (0xA6-0xDF, the
// prolonged sound mark 0xB0 among them), which the code page counts as letters.
// The half-width punctuation 0xA1-0xA5 is not alphanumeric.
inline bool IsSjisAlnum(uint8_t b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 0xA6 && b <= 0xDF);
}
inline bool IsSjisAlnum(char c) { return IsSjisAlnum(static_cast<uint8_t>(c)); }

enum Cp932ByteType : int {
    CP932_SINGLE = 0,  // a character by itself
    CP932_LEAD = 1,    // first byte of a double-byte character
    CP932_TRAIL = 2,   // second byte of a double-byte character
};

// Class of the byte at index, scanning text from its start: a byte that follows
// a lead byte is a trail byte, any other byte is a lead byte when the lead-byte
// test says so (also a lone one at the very end), else single. Index outside
// the text: single.
Cp932ByteType Cp932ByteTypeAt(std::string_view text, size_t index);

// Length in bytes of the character that starts at text[0]: 2 for a lead byte with
// a following byte, else 1; 0 for an empty text. Never steps past the text's end.
size_t Cp932CharLength(std::string_view text);

// The longest prefix of text, at most limit bytes, that holds whole characters
// only: a lead byte is taken only together with its trail byte, so neither a
// cut character nor a lone lead byte at the text's end is ever included.
size_t Cp932CutLength(std::string_view text, size_t limit);
// The same for a bound on a text that is kept as it stands when it fits: the
// whole length when it is at most limit (a lone lead byte at its end included),
// else Cp932CutLength.
size_t Cp932FitLength(std::string_view text, size_t limit);

// Start of the character before pos, where pos is a character boundary of the
// text that begins at start (start itself when pos is start). Exact without a
// scan from the start: a byte outside the lead range always ends a character,
// so the run of lead-range bytes before pos decides by its length.
const char* Cp932PrevChar(const char* start, const char* pos);

// Character classes for word movement, in the order callers compare them.
enum Cp932CharClass : int {
    CHARCLASS_END = 0,          // end of text (NUL)
    CHARCLASS_BLANK = 1,        // 0x20
    CHARCLASS_OTHER = 2,        // any other single-byte character
    CHARCLASS_ALNUM = 3,        // single-byte letter or digit, and "_"
    CHARCLASS_WIDE_BLANK = 4,   // 0x8140
    CHARCLASS_WIDE_SYMBOL = 5,  // full-width punctuation, symbols, Greek, Cyrillic, rules
    CHARCLASS_WIDE_ALNUM = 6,   // full-width digits and Latin letters
    CHARCLASS_KANA = 7,         // hiragana, katakana and the prolonged sound mark
    CHARCLASS_KANJI = 8,        // 0x8158 and every other double-byte character
};

// Class of a single-byte character b (not a lead byte).
Cp932CharClass Cp932SingleClass(uint8_t b);
// Class of the double-byte character lead, trail.
Cp932CharClass Cp932DoubleClass(uint8_t lead, uint8_t trail);
