#pragma once
// The colours of the text attributes of the text views: foreground, background
// and underline of each of the 21 attributes. Process-wide values that the text
// views read; the document file and the profile carry them, and a new member's
// set-up puts the defaults in place. Used on the UI thread only.

#include <array>
#include <cstdint>

inline constexpr int TEXT_ATTRIBUTE_COUNT = 21;

struct TextColours {
    std::array<uint32_t, TEXT_ATTRIBUTE_COUNT> m_crFore{};   // 0x00BBGGRR
    std::array<uint32_t, TEXT_ATTRIBUTE_COUNT> m_crBack{};   // 0x00BBGGRR
    std::array<uint32_t, TEXT_ATTRIBUTE_COUNT> m_bUnderline{};
};

const TextColours& DefaultTextColours();
TextColours& GetTextColours();
