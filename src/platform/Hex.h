#pragma once
// Hexadecimal digits, as the profile, the secret fields and the encoders write them.

#include <cstdint>
#include <string>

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
