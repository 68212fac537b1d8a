/*
 * Builds a line by appending converted text, measuring every column in converted bytes, so a
 * two-byte character takes two columns.
 */
#include "testhost/SjisLine.h"

#include <stdexcept>

#include "platform/Codepage.h"

std::string Sjis(std::string_view utf8)
{
    return Utf8ToCp932(utf8);
}

void CSjisLine::PadTo(size_t col)
{
    if (m_bytes.size() > col)
        throw std::logic_error("host line already reaches past column " + std::to_string(col));
    m_bytes.append(col - m_bytes.size(), ' ');
}

CSjisLine& CSjisLine::Text(std::string_view utf8)
{
    m_bytes += Utf8ToCp932(utf8);
    return *this;
}

CSjisLine& CSjisLine::At(size_t col, std::string_view utf8)
{
    PadTo(col);
    return Text(utf8);
}

// Two double-byte characters ending at column 10 take 4 bytes and start at 6. Text wider than end
// throws first, since the subtraction would wrap.
CSjisLine& CSjisLine::RightTo(size_t end, std::string_view utf8)
{
    const std::string sjis = Utf8ToCp932(utf8);
    if (sjis.size() > end)
        throw std::logic_error("host text wider than its field");
    PadTo(end - sjis.size());
    m_bytes += sjis;
    return *this;
}

CSjisLine& CSjisLine::Bytes(std::string_view sjis)
{
    m_bytes.append(sjis);
    return *this;
}
