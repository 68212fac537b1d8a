#pragma once
// The lines of a captured host log that the log import knows by their fixed
// layout: conference listings and message heads, conference and patio prompts,
// home-party listings, the mail list and its prompts, and an Internet mail's
// "From:" line. Columns are byte offsets in Shift-JIS; every test is an exact
// byte test, and a line too short for a column never matches.

#include <cstdint>
#include <string_view>

struct ItemCursor;
class CItem;

// 10 or 12 (the column of the user ID) for the two listing layouts, else 0.
int MatchConferenceListLine(std::string_view line);
bool IsConferenceMessageHead(std::string_view line);
bool IsConferencePromptLine(std::string_view line);
bool IsHomePartyListLine(std::string_view line);
// A mail-list line, or a lone form feed (formFeed is then set).
bool MatchMailListLine(std::string_view line, bool& formFeed);
bool IsMailEndLine(std::string_view line);

// The entry of a listing line and the message head that followed it; false when
// the pair is no valid head (a comment on a later message).
bool ParseConferenceHead(ItemCursor& cursor, std::string_view list, std::string_view head, int idColumn);
// The entry of a home-party listing line; separators split its subject into
// handle and title (empty: none). false when the line holds no entry.
bool ParseHomePartyListLine(ItemCursor& cursor, std::string_view line, std::string_view separators);
// The entry of a mail-list line and the line after it (or of an Internet mail
// after a form feed); internetHead is set when the sender is the Internet gate.
bool ParseMailListLine(ItemCursor& cursor, std::string_view list, std::string_view next, bool formFeed,
                       bool& internetHead);
// A "From:" line's sender into the entry's name and text.
bool ParseMailFromLine(ItemCursor& cursor, std::string_view line);

// The flag of received mail whose Internet header is in its body (the mail
// phase's MAIL_MIME).
inline constexpr uint32_t IMPORTED_MAIL_MIME = 0x800000;
