#pragma once
// Code page 932 at the edges of the system: the lead-byte test that every text
// function builds on, and conversion to and from UTF-8 where text meets the screen
// or a source file.

#include <cstdint>
#include <string>
#include <string_view>

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool IsSjisLeadByte(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
inline bool IsSjisLeadByte(char c) { return IsSjisLeadByte(static_cast<uint8_t>(c)); }

// Unconvertible characters become '?' (Shift-JIS side) or U+FFFD (UTF-8 side);
// neither direction ever fails or stops early.
std::string Utf8ToCp932(std::string_view utf8);
std::string Cp932ToUtf8(std::string_view sjis);
// Whether the bytes are well-formed UTF-8 (a file name of the system, or one
// left in Shift-JIS by an older program).
bool IsUtf8(std::string_view bytes);

// Text in the named character set as Shift-JIS (code page 932): a byte that
// does not decode and a character that code page 932 lacks become one '?'.
// False (out untouched) when the system knows no such character set; names are
// only looked up when made of letters, digits and "-_.:+" (at most 40), since
// they come from outside and the converter reads options out of a name.
bool ConvertToCp932(std::string_view text, std::string_view charset, std::string& out);
