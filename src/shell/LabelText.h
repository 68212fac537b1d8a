#pragma once
// Tree labels are built in a buffer of a fixed size: text is appended only as
// far as it fits, and never cut inside a double-byte character.

#include <string>
#include <string_view>

#include "platform/Codepage.h"

inline constexpr size_t TREE_LABEL_SIZE = 260;

inline void AppendCut(std::string& label, std::string_view text, size_t limit)
{
    const size_t room = limit > label.size() ? limit - label.size() : 0;
    size_t n = 0;
    while (n < text.size()) {
        const size_t step = IsSjisLeadByte(text[n]) && n + 1 < text.size() ? 2 : 1;
        if (n + step > room)
            break;
        n += step;
    }
    label.append(text.substr(0, n));
}
