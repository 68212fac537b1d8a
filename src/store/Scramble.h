#pragma once
// The two-word packing of the short ID field that home parties and patios keep in
// the item archive. It only keeps the field from standing in the file as plain
// text; it is no protection.

#include <cstdint>

inline constexpr int SCRAMBLE_ID_BYTES = 8;

// Packs the first 8 bytes of the text (up to its terminator) into two words: byte
// i of the text minus the constant of position i, positions 0-3 in word1 and 4-7 in
// word2, the lower position in the lower byte. An empty text packs to two zero
// words; a non-empty one never does.
//
// A packed byte of 0 ends the text when it is unpacked, so a text byte equal to its
// position's constant cannot be carried. The constants are control bytes, which an
// ID typed as text never holds; for a text that holds one anyway the answer is
// false, the words hold only the part before it, and the caller keeps the text
// another way.
bool PackScrambledString(const char* text, uint32_t& word1, uint32_t& word2);

// The inverse: writes at most 8 bytes and a terminating zero into dest (9 bytes).
void UnpackScrambledString(char* dest, uint32_t word1, uint32_t word2);

// True when the byte can stand at the position (0-7) of a packed text.
bool IsScrambleCarriable(int position, uint8_t byte);
