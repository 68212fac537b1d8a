#pragma once
// Checks of identifiers, reply references and number lists in titles, and the
// small text builders of the dialling and link menus.

#include <cstdint>
#include <string>
#include <string_view>

// Exactly 8 characters: three of "A" to "Z", then five digits.
bool IsUserID(std::string_view text);
// 6 to 24 characters (at most 8 with shortForm), each 0x20 to 0x7E, at least one
// digit, neither the first nor the last a blank.
bool IsValidPassword(std::string_view text, bool shortForm);
// Every character a digit, "A" to "Z", "-", "#" or "!" (an empty text passes);
// otherwise shows message 1150 and returns false.
bool IsValidForumCode(std::string_view text);
// A digit, "A" to "Z", "-", "_", ".", "~" or "%".
bool IsUrlChar(char c);
// The link kinds of MakeLinkMenuText: 5 <= value < 11.
bool IsKind5to10(int32_t value);

// Takes a reply reference ("RE:12", "Re:#12", "re:12") out of a title line and
// splits the rest at the earliest of the separator characters: head before it,
// rest after it (head empty when it lies at the first byte or nowhere), both
// trimmed. number is the reference's number, 0 for none.
void ParseReferenceNumbers(std::string_view separators, std::string& rest, std::string_view text,
                           std::string& head, int32_t& number);
// The number of a reference "RE:" or "#" with 1 to 5 digits at the start of the
// text, followed by its end or a CR (or, for "#", a blank); 0 otherwise.
int32_t IsReferenceToken(std::string_view text);
// Ascending numbers as a range list ("1-3,5,7-8"), stopping once the text is
// longer than 60 characters; consumed says how many numbers it covers.
std::string FormatNumberRanges(const int32_t* numbers, int32_t count, int32_t* consumed);

// The text to dial: the outside-line prefix and a blank (when there is one);
// "0 ", the area code without its "0" and a blank when the area code is given
// and differs from the home area code (each without a leading "0"); the number.
std::string MakeDialNumber(std::string_view number, std::string_view areaCode, std::string_view prefix,
                           std::string_view homeAreaCode);
// The link menu item for a link of kind 5 to 10; empty for other kinds.
std::string MakeLinkMenuText(int32_t kind, std::string_view text);
