/*
 * Holds the installed parser in an atomic pointer and sends the two parsing calls through it. Each
 * call reads the pointer once, so its null test and its use see the same parser.
 */
#include "store/MailParser.h"

#include <atomic>

namespace {
std::atomic<IMailParser*> g_parser{nullptr};
}  // namespace

void SetMailParser(IMailParser* parser) { g_parser = parser; }

IMailParser* GetMailParser() { return g_parser; }

std::string ParseMimeMessageText(std::string_view message, std::vector<AttachmentRecord>& attachments)
{
    if (IMailParser* parser = g_parser)
        return parser->ParseMimeMessage(message, attachments);
    // "A: b\r\n\r\nHi" gives "Hi"; a message without a blank line gives an empty text.
    const size_t blank = message.find("\r\n\r\n");
    return std::string(blank == std::string_view::npos ? std::string_view() : message.substr(blank + 4));
}

FileTime ParseMailDateText(std::string_view text)
{
    if (IMailParser* parser = g_parser)
        return parser->ParseMailDate(text);
    return 0;
}
