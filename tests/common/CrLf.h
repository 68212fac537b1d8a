#pragma once
// Stored mail and messages end their lines with CR LF; fixtures are written
// with LF.

#include <string>
#include <string_view>

inline std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
