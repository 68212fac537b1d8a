#pragma once
// The MIME parsing that the store's mail text needs, provided by the mail-text
// layer, which is built on top of the store: it installs its parser at start-up.
// Until one is installed (and in tests that install none) the quiet forms below
// are used: a message shows its body after the header, and a mail date reads as
// no time.

#include "platform/FileTime.h"
#include "store/AttachmentRecord.h"

#include <string>
#include <string_view>
#include <vector>

class IMailParser {
public:
    virtual ~IMailParser() = default;
    // The display text of an Internet message (header, blank line, body); each
    // attachment is appended to the list. The part tree stays inside.
    virtual std::string ParseMimeMessage(std::string_view message, std::vector<AttachmentRecord>& attachments) = 0;
    // The local time of a mail's date value with its zone; 0 when it does not parse.
    virtual FileTime ParseMailDate(std::string_view text) = 0;
};

// Not owned; null for none.
void SetMailParser(IMailParser* parser);
IMailParser* GetMailParser();

// Through the installed parser, or the quiet forms.
std::string ParseMimeMessageText(std::string_view message, std::vector<AttachmentRecord>& attachments);
FileTime ParseMailDateText(std::string_view text);
