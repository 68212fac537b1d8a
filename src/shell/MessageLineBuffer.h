#pragma once
// The read-only text of the shown entry laid out once into fixed 80-byte
// slots, so that drawing and scrolling only copy slots.

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int MESSAGE_LINE_BYTES = 80;
inline constexpr int MESSAGE_LINE_SLOTS = 3100;
inline constexpr int MESSAGE_LINE_LIMIT = MESSAGE_LINE_SLOTS - 1;

class MessageLineBuffer {
public:
    MessageLineBuffer();
    void Clear();
    // Cuts the text into lines at CR (CR LF counting as one) and lays each,
    // an empty one too, into display lines of at most 80 columns.
    void LayText(std::string_view text);
    void LayLine(std::string_view line);
    int GetLineCount() const { return m_nLines; }
    std::string GetLine(int n) const;

private:
    std::unique_ptr<std::array<char, MESSAGE_LINE_BYTES * MESSAGE_LINE_SLOTS>> m_pSlots;
    int m_nLines = 0;
};
