#pragma once
// Hexadecimal digits, as the profile, the secret fields and the encoders write them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// 0 to 15, or -1 for a byte that is no hexadecimal digit.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two upper-case digits.
inline void AppendHexByte(std::string& out, uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// The bytes of a text of two digits each; false (out untouched) when the text
// is of an odd length or holds anything else.
inline bool DecodeHex(std::string_view hex, std::vector<uint8_t>& out)
{
    if (hex.size() % 2 != 0)
        return false;
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigitValue(hex[2 * i]);
        const int low = HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    out = std::move(bytes);
    return true;
}
