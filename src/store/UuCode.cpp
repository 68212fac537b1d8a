#include "store/UuCode.h"

#include "store/PathUtil.h"
#include "store/Jis.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace {

char UuChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(0x20 + v); }

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Parses what follows "begin " at pos: blanks, octal digits, a blank, blanks and a
// name that runs to a CR (or, for a single line, to its end). Gives the name's
// start and end, or false.
bool ParseBeginRest(std::string_view text, size_t pos, bool needCR, size_t& nameStart, size_t& nameEnd)
{
    const size_t n = text.size();
    while (pos < n && text[pos] == ' ')
        ++pos;
    if (pos >= n || !IsOctal(text[pos]))
        return false;
    while (pos < n && IsOctal(text[pos]))
        ++pos;
    if (pos >= n || text[pos] != ' ')
        return false;
    while (pos < n && text[pos] == ' ')
        ++pos;
    if (pos >= n || text[pos] == '\r' || text[pos] == '\0')
        return false;
    nameStart = pos;
    const size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
        if (needCR)
            return false;
        nameEnd = n;
    } else {
        nameEnd = cr;
    }
    return true;
}

// The position of a line that is exactly "end" (preceded by CR LF) at or after
// from, or npos. A data line of the xxencode alphabet may begin with "end", so
// the word alone on its line is what closes a block.
size_t FindEndLine(std::string_view text, size_t from)
{
    for (;;) {
        const size_t at = text.find("\r\nend", from);
        if (at == std::string_view::npos)
            return at;
        const size_t after = at + 5;
        if (after == text.size() || text[after] == '\r' || text[after] == '\n')
            return at;
        from = at + 1;
    }
}

}  // namespace

size_t UuencodeLine(size_t count, const void* source, char* dst, size_t dstSize)
{
    if (count > UU_LINE_BYTES)
        count = UU_LINE_BYTES;
    const size_t groups = (count + 2) / 3;
    const size_t length = 1 + groups * 4;
    if (dstSize == 0)
        return 0;
    if (dstSize < length + 1) {
        dst[0] = '\0';
        return 0;
    }
    uint8_t padded[UU_LINE_BYTES + 3] = {};
    if (count > 0)
        std::memcpy(padded, source, count);
    char* d = dst;
    *d++ = UuChar(static_cast<unsigned>(count));
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t* s = padded + 3 * g;
        *d++ = UuChar(s[0] >> 2);
        *d++ = UuChar(((s[0] & 3) << 4) | (s[1] >> 4));
        *d++ = UuChar(((s[1] & 15) << 2) | (s[2] >> 6));
        *d++ = UuChar(s[2] & 63);
    }
    *d = '\0';
    return length;
}

std::string UuencodeFile(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw std::system_error(errno, std::generic_category(), path);
    std::string out = "begin 600 ";
    out += GetFileNamePart(path);
    out += '\r';
    uint8_t block[UU_LINE_BYTES];
    char line[UU_LINE_BYTES / 3 * 4 + 2];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, file.get());
        if (got > 0) {
            out.append(line, UuencodeLine(got, block, line, sizeof line));
            out += '\r';
        }
        if (got < sizeof block) {
            if (std::ferror(file.get()))
                throw std::system_error(EIO, std::generic_category(), path);
            break;
        }
    }
    out += "`\rend\r";
    return out;
}

bool IsUuencodeBeginLine(std::string_view line)
{
    if (line.substr(0, 6) != "begin ")
        return false;
    size_t nameStart, nameEnd;
    return ParseBeginRest(line, 6, false, nameStart, nameEnd);
}

std::string_view FindUuencodedPart(std::string_view text, size_t& cursor, std::string& fileName,
                                   size_t& beginPos)
{
    fileName.clear();
    if (cursor > text.size())
        return {};
    size_t word;
    size_t nameStart, nameEnd;
    size_t from = cursor;
    for (;;) {
        if (text.substr(from, 6) == "begin ") {
            beginPos = from;
            word = from;
        } else {
            const size_t at = text.find("\r\nbegin ", from);
            if (at == std::string_view::npos)
                return {};
            beginPos = at;
            word = at + 2;
        }
        if (ParseBeginRest(text, word + 6, true, nameStart, nameEnd))
            break;
        // A line of prose that happens to start with "begin " hides no block
        // behind it: look on.
        from = word + 1;
    }
    const size_t end = FindEndLine(text, nameEnd);
    if (end == std::string_view::npos)
        return {};
    // The folder part of a name that a sender chose never reaches the file system.
    fileName = std::string(GetFileNamePart(JisToSjis(text.substr(nameStart, nameEnd - nameStart))));
    const size_t blockStart = nameEnd + 2;
    const size_t blockEnd = end + 5;
    cursor = blockEnd;
    return text.substr(blockStart, blockEnd - blockStart);
}

std::string ExtractAttachments(std::string_view text, std::vector<AttachmentRecord>* attachments)
{
    std::string out;
    out.reserve(text.size());
    size_t cursor = 0;
    for (;;) {
        const size_t from = cursor;
        std::string name;
        size_t beginPos = 0;
        const std::string_view block = FindUuencodedPart(text, cursor, name, beginPos);
        if (block.empty())
            break;
        out.append(text.substr(from, beginPos - from));
        if (attachments)
            attachments->push_back(AttachmentRecord{std::string(block), name, ATTACH_UUENCODE});
    }
    out.append(text.substr(cursor));
    return out;
}
