#pragma once
// One sent mail entered by hand into a sent-mail or mail folder: the import
// wizard's page for mails of which no log was kept.

#include <cstdint>
#include <string>

class CKavDoc;

struct SentMailText {
    std::string body;     // Shift-JIS, lines ended by CR LF
    std::string subject;  // at most 63 bytes are kept
    std::string date;     // as the member typed it
    std::string to;       // the recipients' IDs
    std::string from;     // the sender's name, at most 39 bytes kept
};

// A body of this many lines or more is refused.
inline constexpr int32_t SENT_MAIL_MAX_LINES = 3000;

// Lines of the body as the list counts them: its CR bytes, plus one.
int32_t CountBodyLines(const std::string& body);

// Files the mail as a new top-level entry of the place's list, counted as a
// patrol of its own; false when the body is too long or the list or its body
// file cannot be had (nothing is stored then).
bool AddSentMailByHand(CKavDoc& doc, int32_t place, const SentMailText& mail);
