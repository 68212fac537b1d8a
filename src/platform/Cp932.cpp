/*
 * Finds character boundaries in code page 932 text and sorts characters into classes, keeping no
 * state between calls. The forward walks start at the text's first byte and let the lead-byte test
 * set each step. Stepping back looks only at the run of bytes before the position, and the class
 * functions go by byte values alone.
 */
#include "platform/Cp932.h"

Cp932ByteType Cp932ByteTypeAt(std::string_view text, size_t index)
{
    if (index >= text.size())
        return CP932_SINGLE;
    size_t i = 0;
    // The index test above keeps the rest of the text non-empty, so each step is at least 1 and
    // the loop ends.
    for (;;) {
        const size_t len = Cp932CharLength(text.substr(i));
        if (index < i + len) {
            if (index > i)
                return CP932_TRAIL;
            return IsSjisLeadByte(text[i]) ? CP932_LEAD : CP932_SINGLE;
        }
        i += len;
    }
}

size_t Cp932CharLength(std::string_view text)
{
    if (text.empty())
        return 0;
    return (IsSjisLeadByte(text[0]) && text.size() >= 2) ? 2 : 1;
}

size_t Cp932CutLength(std::string_view text, size_t limit)
{
    if (limit > text.size())
        limit = text.size();
    size_t i = 0;
    while (i < limit) {
        // A lone lead byte counts as 2 here too, so it runs past the limit and is left out.
        const size_t len = IsSjisLeadByte(text[i]) ? 2 : 1;
        if (i + len > limit)
            break;
        i += len;
    }
    return i;
}

size_t Cp932FitLength(std::string_view text, size_t limit)
{
    return text.size() <= limit ? text.size() : Cp932CutLength(text, limit);
}

const char* Cp932PrevChar(const char* start, const char* pos)
{
    if (pos <= start)
        return start;
    const char* q = pos - 1;
    // For 0x88 0x9F 'A' with pos at the end, q goes back 2 bytes; that is even, so 'A' stands
    // alone.
    while (q > start && IsSjisLeadByte(q[-1]))
        --q;
    // q starts a character; the lead-range bytes from q up to pos - 2 pair up.
    return ((pos - 1 - q) % 2 == 0) ? pos - 1 : pos - 2;
}

Cp932CharClass Cp932SingleClass(uint8_t b)
{
    if (b == 0)
        return CHARCLASS_END;
    if (b == ' ')
        return CHARCLASS_BLANK;
    if (b == '_' || IsSjisAlnum(b))
        return CHARCLASS_ALNUM;
    return CHARCLASS_OTHER;
}

Cp932CharClass Cp932DoubleClass(uint8_t lead, uint8_t trail)
{
    switch (lead) {
    case 0x81:
        if (trail == 0x40)
            return CHARCLASS_WIDE_BLANK;
        if (trail == 0x5B)  // prolonged sound mark
            return CHARCLASS_KANA;
        if (trail == 0x58)  // the repetition mark of kanji
            return CHARCLASS_KANJI;
        return CHARCLASS_WIDE_SYMBOL;
    case 0x82:
        return (trail >= 0x40 && trail <= 0x9A) ? CHARCLASS_WIDE_ALNUM : CHARCLASS_KANA;
    case 0x83:
        // The Greek letters start at trail 0x9F and count as symbols.
        return (trail >= 0x40 && trail <= 0x96) ? CHARCLASS_KANA : CHARCLASS_WIDE_SYMBOL;
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
        return CHARCLASS_WIDE_SYMBOL;
    default:
        return CHARCLASS_KANJI;
    }
}
