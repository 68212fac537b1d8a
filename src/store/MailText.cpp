// Mail entries: the header block and the display text taken from a mail's body,
// the Reply-To address, and a mail file filed as an entry's body.

#include "store/ItemArray.h"

#include "store/MailAddress.h"
#include "store/MailHeaderScan.h"
#include "store/MailParser.h"
#include "store/MimeHeader.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

#include <cctype>
#include <climits>
#include <strings.h>

namespace {

constexpr std::string_view FORM_FEED_LINE = "\x0c\r\n";
constexpr std::string_view BLANK_LINE = "\r\n\r\n";
constexpr std::string_view LINE_END = "\r\n";

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlankOrTab(text[i]))
        ++i;
    return text.substr(i);
}

// The end of the second line (the position of its CR LF), or npos.
size_t SecondLineEnd(std::string_view body)
{
    const size_t first = body.find(LINE_END);
    if (first == std::string_view::npos)
        return first;
    return body.find(LINE_END, first + 2);
}

// What a received mail's file says of itself, line by line.
class MailFileScan {
public:
    // Content-Type is taken from its first line only, so the headers of parts further down cannot
    // change the flag. A uuencoded file needs a begin line and, later, a line that is exactly
    // "end"; a begin line alone sets nothing.
    void Examine(std::string_view line)
    {
        if (!m_contentTypeSeen && StartsWithNoCase(line, "CONTENT-TYPE:")) {
            m_contentTypeSeen = true;
            if (StartsWithNoCase(SkipBlanks(line.substr(13)), "MULTIPART"))
                m_flags |= ITEM_MULTIPART;
        }
        m_header.Examine(line);
        if (!m_uuBeginSeen) {
            if (line.size() > 9 && line[0] == 'b' && IsUuencodeBeginLine(line))
                m_uuBeginSeen = true;
        } else if (line == "end") {
            m_flags |= ITEM_UUENCODED;
        }
    }

    void Apply(CItem& item) const
    {
        item.m_dwFlags |= m_flags;
        // A header the file does not have leaves the entry's field as it was.
        if (m_header.HasFrom()) {
            std::string address, name;
            m_header.GetSender(address, name);
            item.SetName(name.c_str());
        }
        if (m_header.HasSubject())
            item.SetTitle(m_header.GetSubject().c_str());
        if (m_header.HasDate())
            item.m_ftTime = ParseMailDateText(m_header.GetDateText());
    }

private:
    bool m_contentTypeSeen = false;
    bool m_uuBeginSeen = false;
    uint32_t m_flags = 0;
    CMailHeaderScan m_header;
};

}  // namespace

// The header's place depends on how the body is laid out. A forwarded mail has it behind a form
// feed line. An Internet mail has two blocks, each closed by a blank line: always picks the first,
// otherwise the second is returned. Any other received mail gives its first two lines, and only
// with always.
std::string CItemArray::GetMailHeader(int32_t index, bool always)
{
    if (index < 0 || index >= GetCount())
        return std::string();
    const CItem& it = *GetItem(index);
    if (it.m_nKind != KIND_RECEIVED_MAIL)
        return std::string();
    const bool whole = (it.m_dwFlags & ITEM_FORWARDED) != 0;
    const bool internet = IsInternetAddress(it.m_strText);
    if (!whole && !internet && !always)
        return std::string();

    const std::string body = ReadBody(index);
    const std::string_view b(body);
    if (whole) {
        if (b.size() < FORM_FEED_LINE.size())
            return std::string();
        const size_t blank = b.find(BLANK_LINE, FORM_FEED_LINE.size());
        if (blank == std::string_view::npos)
            return std::string(b.substr(FORM_FEED_LINE.size()));
        // For "\x0c\r\nTo: a\r\n\r\nHi" the blank line is found at 8, so 8 + 2 - 3 = 7 characters
        // are taken: "To: a" with its line end.
        return std::string(b.substr(FORM_FEED_LINE.size(), blank + 2 - FORM_FEED_LINE.size()));
    }
    if (internet && !always) {
        const size_t first = b.find(BLANK_LINE);
        if (first == std::string_view::npos)
            return std::string();
        const size_t start = first + BLANK_LINE.size();
        const size_t second = b.find(BLANK_LINE, start);
        if (second == std::string_view::npos)
            return std::string(b.substr(start));
        return std::string(b.substr(start, second + 2 - start));
    }
    const size_t second = SecondLineEnd(b);
    if (internet) {
        if (second == std::string_view::npos)
            return body;
        // The search starts at the second line's end, so a blank line right after the first line
        // does not end the block.
        const size_t blank = b.find(BLANK_LINE, second);
        if (blank == std::string_view::npos)
            return body;
        return std::string(b.substr(0, blank + 2));
    }
    // A member's mail starts with its date line, whose second byte is a digit.
    if (b.size() < 3 || !std::isdigit(static_cast<unsigned char>(b[1])))
        return std::string();
    if (second == std::string_view::npos)
        return body;
    return std::string(b.substr(0, second + 2));
}

// The flags choose how the body is read, tested in this order: forwarded, stored MIME parts,
// uuencoded, else the body as it is. The last case leaves the attachment list untouched.
std::string CItemArray::GetMailText(int32_t index, std::vector<AttachmentRecord>& attachments)
{
    if (index < 0 || index >= GetCount())
        return std::string();
    const CItem& it = *GetItem(index);
    const uint32_t flags = it.m_dwFlags;
    const std::string path = it.m_strPath;
    const std::string body = ReadBody(index);
    const std::string_view b(body);

    // The std::min keeps substr from throwing on a body shorter than the form feed line.
    if (flags & ITEM_FORWARDED)
        return ParseMimeMessageText(b.substr(std::min(b.size(), FORM_FEED_LINE.size())), attachments);
    if ((flags & ITEM_MIME_PARTS) && path.size() > 2) {
        const size_t first = b.find(BLANK_LINE);
        const size_t second = first == std::string_view::npos ? first : b.find(BLANK_LINE, first + BLANK_LINE.size());
        // A body without two blank lines is not rebuilt and falls through to the tests below.
        if (second != std::string_view::npos) {
            // The parts were stored without the header line that names their
            // boundary; the boundary is kept in the path.
            const size_t start = first + BLANK_LINE.size();
            std::string message;
            // The + 2 keeps the last header line's CR LF, so that Content-Type starts a line of
            // its own.
            message.append(b.substr(start, second + 2 - start));
            message.append("Content-Type: MultiPart/Mixed;Boundary=\"");
            // The first two characters of the path are not part of the boundary: a path of ten
            // characters gives a boundary of eight.
            message.append(path, 2, std::string::npos);
            message.append("\"\r\n\r\n");
            message.append(b.substr(second + BLANK_LINE.size()));
            return ParseMimeMessageText(message, attachments);
        }
    }
    if (flags & ITEM_UUENCODED)
        return ExtractAttachments(b, &attachments);
    return body;
}

// Unfolds the first Reply-To field, decodes it, and takes the text in angle brackets, else the
// text before a parenthesised name, else the whole value. GetMailHeader is asked without always,
// so a mail neither forwarded nor from an Internet address gives an empty result.
std::string CItemArray::GetReplyToAddress(int32_t index)
{
    const std::string header = GetMailHeader(index, false);
    if (header.size() <= 6)
        return std::string();
    std::string value;
    bool open = false;
    std::string_view rest(header);
    while (!rest.empty()) {
        const size_t end = rest.find(LINE_END);
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + LINE_END.size());
        if (open) {
            if (line.empty() || !IsBlankOrTab(line[0]))
                break;
            value += ' ';
            value.append(SkipBlanks(line));
        } else if (StartsWithNoCase(line, "REPLY-TO:")) {
            value.assign(SkipBlanks(line.substr(9)));
            open = true;
        }
    }
    // Decoding waits until the lines are joined, since DecodeMimeHeader drops the blank between
    // two encoded words only when it sees both.
    const std::string decoded = DecodeMimeHeader(value);
    const size_t lt = decoded.find('<');
    const size_t gt = decoded.find('>');
    // "A <b>" has its brackets at 2 and 4, so one character from 3 is taken: "b".
    if (lt != std::string::npos && gt != std::string::npos && gt > lt)
        return TrimString(std::string_view(decoded).substr(lt + 1, gt - lt - 1));
    const size_t lp = decoded.find('(');
    const size_t rp = decoded.find(')');
    if (lp != std::string::npos && rp != std::string::npos && rp > lp)
        return TrimString(std::string_view(decoded).substr(0, lp));
    return TrimString(decoded);
}

// Copies the file into the data file behind a form feed line and, for a received mail, fills the
// entry's flags, name, title and time from the lines read. The result is the number of bytes
// written, 0 when the import cannot begin.
int32_t CItemArray::ImportMailFile(const std::string& path, CItem* item)
{
    if (item == nullptr)
        return 0;
    CSingleLock lock(m_bodyLock);
    if (!m_pDataFile || !m_pDataFile->IsOpen())
        return 0;
    CMyFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return 0;
    if (!WriteData(FORM_FEED_LINE.data(), FORM_FEED_LINE.size()))
        return 0;
    // Kept in 64 bits so that the length test in the loop cannot overflow before it compares.
    int64_t count = static_cast<int64_t>(FORM_FEED_LINE.size());
    const bool mail = item->m_nKind == KIND_RECEIVED_MAIL;
    MailFileScan scan;
    std::vector<char> buffer;
    // Lines go to the body file in blocks, not one write per line; count holds
    // only what was written, so a failed write leaves the entry's length true.
    constexpr size_t IMPORT_BLOCK = 64 * 1024;
    std::string out;
    // A block can pass its 65536 bytes by one line; the 512 spare bytes hold a line of up to 511
    // and its line end without the string growing.
    out.reserve(IMPORT_BLOCK + 512);
    bool failed = false;
    auto flush = [&] {
        // After a failed write, later calls only drop their text, so no block lands behind a gap.
        if (!out.empty() && !failed) {
            failed = !WriteData(out.data(), out.size());
            if (!failed)
                count += static_cast<int64_t>(out.size());
        }
        out.clear();
    };
    try {
        for (;;) {
            const int32_t n = file.ReadLine(buffer);
            if (n < 0)
                break;
            const std::string_view line(buffer.data(), static_cast<size_t>(n));
            if (mail)
                scan.Examine(line);
            // Offsets and lengths of bodies are 32-bit: a file that would not fit
            // is cut at the last whole line that does.
            if (count + static_cast<int64_t>(out.size()) + n + 2 > INT32_MAX)
                break;
            out.append(line);
            out += "\r\n";
            if (out.size() >= IMPORT_BLOCK) {
                flush();
                if (failed)
                    break;
            }
        }
    } catch (const CFileException&) {
        // the lines read so far are filed
    }
    // Writes the last partial block, also after a read error; after a failed write out is already
    // empty.
    flush();
    file.Close();
    if (mail)
        scan.Apply(*item);
    // The test in the loop keeps count within INT32_MAX, so the cast loses nothing.
    return static_cast<int32_t>(count);
}
