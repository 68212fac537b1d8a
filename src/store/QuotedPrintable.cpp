/*
 * Decodes quoted-printable text in one pass that ends when the text or the room runs out. The
 * string form lends the buffer form one byte more than the text, which suffices because no step
 * writes more bytes than it reads.
 */
#include "store/QuotedPrintable.h"

size_t DecodeQuotedPrintable(std::string_view text, char* dst, size_t size)
{
    if (size == 0)
        return 0;
    const size_t limit = size - 1;
    size_t o = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && o < limit) {
        const char c = text[i];
        if (c != '=') {
            dst[o++] = c;
            ++i;
            continue;
        }
        if (i + 1 < n && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            i += 2;
            // Only a CR takes a following LF with it; after "=" LF a second LF is content.
            if (text[i - 1] == '\r' && i < n && text[i] == '\n')
                ++i;
            continue;
        }
        if (n - i < 3)
            break;
        const int hi = HexDigitValue(text[i + 1]);
        const int lo = HexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0) {
            // Just the "=" is consumed, so "=4=41" gives "=4A".
            dst[o++] = '=';
            ++i;
            continue;
        }
        dst[o++] = static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    dst[o] = '\0';
    return o;
}

std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string out(text.size() + 1, '\0');
    out.resize(DecodeQuotedPrintable(text, out.data(), out.size()));
    return out;
}
