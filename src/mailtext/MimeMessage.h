#pragma once
// The text to show of a received Internet mail and its attachments: the first
// leaf of the part tree is the body when it is text; every other leaf becomes
// an attachment record that stays encoded until the member saves it.

#include "store/AttachmentRecord.h"
#include "store/MailParser.h"

#include <string>
#include <string_view>
#include <vector>

class CMimePart;

// Bytes an attachment's file name keeps.
inline constexpr size_t ATTACHMENT_NAME_MAX = 515;

// The body in Shift-JIS ("(本文なし)\r\n" when the first leaf is no text); one
// record per attachment is appended when attachments is given. The mail text
// is the stored mail with its headers, lines ended by CR LF.
std::string ParseMimeMessage(std::string_view mail, std::vector<AttachmentRecord>* attachments);

// The file name a part gives its attachment, safe for the file system (a plain
// name without any folder part), or the default for its type.
std::string GetAttachmentName(const CMimePart& part);

// The parser the store's mail text calls, installed by the program at start-up.
class CMimeMailParser : public IMailParser {
public:
    std::string ParseMimeMessage(std::string_view message, std::vector<AttachmentRecord>& attachments) override;
    FileTime ParseMailDate(std::string_view text) override;
};

CMimeMailParser& GetMimeMailParser();
