/*
 * Turns an attachment's text back into bytes according to its encoding, in memory or into a file.
 * DecodeAttachmentToFile decodes everything before it opens the file, so a failed decoding leaves
 * the disk as it was.
 */
#include "store/AttachmentDecoder.h"

#include "store/AttachmentRecord.h"
#include "store/TextUtil.h"
#include "store/Base64.h"
#include "store/QuotedPrintable.h"
#include "store/Uudecoder.h"

#include <cstdio>

namespace {


bool DecodeUuencoded(std::string_view content, std::string& out)
{
    CUudecoder decoder;
    uint8_t bytes[CUudecoder::MAX_LINE_BYTES];
    size_t pos = 0;
    std::string_view line;
    while (NextTextLine(content, pos, line)) {
        // Tested before decoding, or the closing line would be taken for data.
        if (line == "end")
            return true;
        const int n = decoder.UudecodeLine(line, bytes, sizeof bytes);
        if (n < 0)
            return false;
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    // Text that runs out before "end" is incomplete and fails; DecodeAttachment then clears the
    // bytes already appended.
    return false;
}

}  // namespace

bool DecodeAttachment(int32_t kind, std::string_view content, std::string& out)
{
    out.clear();
    switch (kind) {
    case ATTACH_UUENCODE:
        if (DecodeUuencoded(content, out))
            return true;
        out.clear();
        return false;
    case ATTACH_BASE64:
        return Base64DecodeText(content, out) >= 1;
    case ATTACH_QUOTED_PRINTABLE:
        out = DecodeQuotedPrintable(content);
        return true;
    case ATTACH_PLAIN:
        out.assign(content);
        return true;
    default:
        return false;
    }
}

bool DecodeAttachmentToFile(int32_t kind, const std::string& path, std::string_view content)
{
    std::string bytes;
    if (!DecodeAttachment(kind, content, bytes))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after a short write, which frees the handle before the partial file is removed.
    const bool closed = std::fclose(f) == 0;
    if (written && closed)
        return true;
    std::remove(path.c_str());
    return false;
}
