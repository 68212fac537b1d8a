#pragma once
// One line of host output built in Shift-JIS with byte-exact columns: listings are
// read by the client at 0-based byte positions, so a column here is a byte offset
// in the Shift-JIS form, never a character count of the UTF-8 source.

#include <cstddef>
#include <string>
#include <string_view>

class CSjisLine {
public:
    CSjisLine() = default;

    // Appends UTF-8 text in its Shift-JIS form.
    CSjisLine& Text(std::string_view utf8);
    // Pads with blanks up to byte column col, then appends the text. A line that
    // already reaches past col is a mistake in the listing being built: it throws
    // std::logic_error rather than shift the columns silently.
    CSjisLine& At(size_t col, std::string_view utf8);
    // Appends the text right-aligned so that it ends just before byte column end.
    CSjisLine& RightTo(size_t end, std::string_view utf8);
    // Appends raw Shift-JIS bytes as they stand.
    CSjisLine& Bytes(std::string_view sjis);

    size_t Width() const { return m_bytes.size(); }
    const std::string& Str() const { return m_bytes; }
    // The line followed by CR LF, as the host ends its lines.
    std::string Crlf() const { return m_bytes + "\r\n"; }

private:
    void PadTo(size_t col);

    std::string m_bytes;
};

// Shift-JIS form of a UTF-8 text (a short name for building host texts).
std::string Sjis(std::string_view utf8);
