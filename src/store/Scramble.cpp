#include "store/Scramble.h"

namespace {

// Control bytes other than tab, LF and CR: no ID typed into a one-line field holds
// them, so no byte of an ID ever packs to the 0 that ends the text.
constexpr uint8_t kPositionConstants[SCRAMBLE_ID_BYTES] = {0x13, 0x05, 0x1B, 0x07, 0x11, 0x03, 0x1D, 0x0E};

uint8_t PackedByteAt(int position, uint32_t word1, uint32_t word2)
{
    const uint32_t word = position < 4 ? word1 : word2;
    return static_cast<uint8_t>(word >> (8 * (position % 4)));
}

}  // namespace

bool IsScrambleCarriable(int position, uint8_t byte)
{
    return byte != 0 && byte != kPositionConstants[position];
}

bool PackScrambledString(const char* text, uint32_t& word1, uint32_t& word2)
{
    word1 = 0;
    word2 = 0;
    if (text == nullptr)
        return true;
    for (int i = 0; i < SCRAMBLE_ID_BYTES && text[i] != '\0'; ++i) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (!IsScrambleCarriable(i, b))
            return false;
        const uint32_t packed = static_cast<uint8_t>(b - kPositionConstants[i]);
        (i < 4 ? word1 : word2) |= packed << (8 * (i % 4));
    }
    return true;
}

void UnpackScrambledString(char* dest, uint32_t word1, uint32_t word2)
{
    int n = 0;
    for (; n < SCRAMBLE_ID_BYTES; ++n) {
        const uint8_t packed = PackedByteAt(n, word1, word2);
        if (packed == 0)
            break;
        dest[n] = static_cast<char>(static_cast<uint8_t>(packed + kPositionConstants[n]));
    }
    dest[n] = '\0';
}
