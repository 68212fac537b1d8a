#pragma once
// Base64 as MIME uses it (standard alphabet, "=" padding, no line breaks when
// writing). Every function is told the size of its destination and writes no
// further; the written text or bytes are always NUL-terminated.

#include <cstddef>
#include <string>
#include <string_view>

// Characters that Base64Encode writes for length bytes (without the NUL).
constexpr size_t Base64EncodedLength(size_t length) { return (length + 2) / 3 * 4; }
// Bytes that Base64DecodeLine can write for a text of that length (without the NUL).
constexpr size_t Base64DecodedLimit(size_t textLength) { return textLength / 4 * 3 + 3; }

// Encodes whole groups of four characters as far as dstSize - 1 allows; the number
// of characters written. A destination of Base64EncodedLength(length) + 1 bytes
// always takes all of it.
size_t Base64Encode(size_t length, const void* source, char* dst, size_t dstSize);
std::string Base64Encode(std::string_view bytes);

// 0 to 63 for an alphabet character, 0 for "=", -1 for any other.
int Base64Value(char c);

// Decodes text in which blanks, TABs, CR and LF are ignored. Groups of four
// characters are decoded from the start; an incomplete last group gives nothing; a
// group ending in "=" (or "==") gives two (one) bytes and ends the decoding; any
// other "=" counts as the value 0. A character outside the alphabet anywhere in the
// text makes the result 0. At most dstSize - 1 bytes are written (decoding stops
// there), then a NUL. Returns the number of bytes written.
size_t Base64DecodeLine(std::string_view text, void* dst, size_t dstSize);
// The same into a string sized to hold all of it; out holds exactly the bytes.
size_t Base64DecodeLine(std::string_view text, std::string& out);

// Base64 as mailers write it: what is no base64 (a stray byte, a signature
// line) is passed over, as in Base64DecodeLine, rather than losing the whole
// text. Returns the number of bytes decoded into out.
size_t Base64DecodeText(std::string_view text, std::string& out);
