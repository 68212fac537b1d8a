/*
 * Turns a secret into one line of text and back. The line is the marker, the salt as 8 hex digits,
 * and two hex digits per secret byte, so a 3-byte secret gives 4 + 8 + 6 = 18 characters. Each
 * byte is XORed with a stream seeded from the salt, and the same stream restores it.
 */
#include "patrol/ProfileSecret.h"

#include "platform/Hex.h"

#include <cstdint>
#include <random>

namespace {

constexpr std::string_view kMarker = "~S1:";
constexpr size_t kSaltDigits = 8;

// A small generator of our own, so that the stored form never depends on the
// standard library's engine details.
class KeyStream {
public:
    // The first output is discarded in both directions. Changing this, the constant or the shifts
    // in Next would make values already stored come out wrong.
    explicit KeyStream(uint32_t salt) : m_state(0x9E3779B9u ^ salt) { Next(); }
    uint8_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return uint8_t(m_state >> 11);
    }

private:
    uint32_t m_state;
};

const char kHex[] = "0123456789abcdef";

bool ParseHex(std::string_view hex, std::string& out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(char(hi * 16 + lo));
    }
    return true;
}

uint32_t NewSalt()
{
    std::random_device rd;
    return uint32_t(rd());
}

}  // namespace

bool IsObscuredProfileSecret(std::string_view stored)
{
    return stored.substr(0, kMarker.size()) == kMarker;
}

std::string ObscureProfileSecret(std::string_view secret)
{
    if (secret.empty())
        return {};
    const uint32_t salt = NewSalt();
    std::string out(kMarker);
    // Highest digit first, the order in which RevealProfileSecret rebuilds the salt.
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(kHex[(salt >> shift) & 0xF]);
    KeyStream ks(salt);
    for (unsigned char c : secret) {
        const uint8_t b = uint8_t(c ^ ks.Next());
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out;
}

std::string RevealProfileSecret(std::string_view stored)
{
    if (!IsObscuredProfileSecret(stored))
        return std::string(stored);
    std::string_view body = stored.substr(kMarker.size());
    std::string saltBytes, data;
    // The length is tested first because substr throws when its start lies beyond the end; a body
    // of exactly 8 hex digits passes and gives an empty secret.
    if (body.size() < kSaltDigits || !ParseHex(body.substr(0, kSaltDigits), saltBytes) ||
        !ParseHex(body.substr(kSaltDigits), data))
        return {};
    uint32_t salt = 0;
    for (unsigned char c : saltBytes)
        salt = (salt << 8) | c;
    KeyStream ks(salt);
    for (char& c : data)
        c = char(uint8_t(c) ^ ks.Next());
    return data;
}
