/*
 * Breaks message text into display lines and stores them in one block of fixed-size slots. Text is
 * first split at carriage returns, then each piece is wrapped to the slot width, and lines beyond
 * the limit are dropped. Laying text appends, so Clear must come first when the buffer is reused.
 */
#include "shell/MessageLineBuffer.h"

#include <algorithm>
#include <cstring>

#include "platform/Codepage.h"
#include "store/ProcessSettings.h"

MessageLineBuffer::MessageLineBuffer() : m_pSlots(std::make_unique<std::array<char, MESSAGE_LINE_BYTES * MESSAGE_LINE_SLOTS>>())
{
    Clear();
}

void MessageLineBuffer::Clear()
{
    // The zeros matter: laying a line writes no terminator, and GetLine finds the end of a short
    // line by them.
    m_pSlots->fill(0);
    m_nLines = 0;
}

void MessageLineBuffer::LayText(std::string_view text)
{
    size_t start = 0;
    while (start <= text.size() && m_nLines < MESSAGE_LINE_LIMIT) {
        const size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos) {
            // A carriage return at the very end adds no blank line, while two in a row do produce
            // one.
            if (start < text.size())
                LayLine(text.substr(start));
            break;
        }
        LayLine(text.substr(start, cr - start));
        start = cr + 1;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
}

void MessageLineBuffer::LayLine(std::string_view line)
{
    const int tab = std::max(1, static_cast<int>(GetProcessSettings().m_nTabWidth));
    size_t start = 0;
    // The body runs at least once, so an empty line still takes up a slot.
    do {
        if (m_nLines >= MESSAGE_LINE_LIMIT)
            return;
        // Walk to the first character that would end beyond column 80; a
        // double-byte character and a template field are never split.
        size_t i = start;
        size_t fieldStart = std::string_view::npos;
        int column = 0;
        while (i < line.size()) {
            const unsigned char b = static_cast<unsigned char>(line[i]);
            size_t step = 1;
            int width = 1;
            // With a tab width of 8, a tab at column 10 is 6 wide and leads to column 16. Columns
            // restart at 0 in each slot.
            if (b == '\t')
                width = tab - column % tab;
            else if (b == 0x01 || b == 0x02)
                width = 0;
            else if (IsSjisLeadByte(line[i]) && i + 1 < line.size())
                step = 2, width = 2;
            // The bytes are limited separately because field markers take up a byte but no column.
            if (column + width > MESSAGE_LINE_BYTES || i + step - start > MESSAGE_LINE_BYTES)
                break;
            if (b == 0x01)
                fieldStart = i;
            else if (b == 0x02)
                fieldStart = std::string_view::npos;
            column += width;
            i += step;
        }
        size_t end = i;
        // The break fell inside an open field, so the whole field moves to the next slot.
        if (i < line.size() && fieldStart != std::string_view::npos && fieldStart > start)
            end = fieldStart;
        if (end == start)  // a field wider than the line: cut it at the line's width
            end = std::min(line.size(), start + MESSAGE_LINE_BYTES);
        std::memcpy(m_pSlots->data() + static_cast<size_t>(m_nLines) * MESSAGE_LINE_BYTES, line.data() + start,
                    end - start);
        ++m_nLines;
        start = end;
    } while (start < line.size());
}

std::string MessageLineBuffer::GetLine(int n) const
{
    if (n < 0 || n >= MESSAGE_LINE_SLOTS)
        return {};
    const char* slot = m_pSlots->data() + static_cast<size_t>(n) * MESSAGE_LINE_BYTES;
    // A full slot has no zero at its end, so the length is bounded by the slot size.
    return std::string(slot, strnlen(slot, MESSAGE_LINE_BYTES));
}
