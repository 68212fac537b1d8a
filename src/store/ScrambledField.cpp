#include "store/ScrambledField.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

constexpr size_t NONCE_SIZE = 12;
constexpr size_t BODY_SIZE = SCRAMBLED_FIELD_SIZE - NONCE_SIZE;
static_assert(SCRAMBLED_FIELD_MAX_TEXT + 1 <= BODY_SIZE);

uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void QuarterRound(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d)
{
    a += b; d ^= a; d = Rotl(d, 16);
    c += d; b ^= c; b = Rotl(b, 12);
    a += b; d ^= a; d = Rotl(d, 8);
    c += d; b ^= c; b = Rotl(b, 7);
}

uint32_t LoadLE(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void RandomBytes(uint8_t* out, size_t n)
{
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    if (urandom.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)))
        return;
    std::random_device rd;  // the system source by another road
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(rd());
}

void Crypt(const FieldKey& key, const std::array<uint8_t, NONCE_SIZE>& nonce, uint8_t* body)
{
    std::array<uint8_t, 64> stream;
    for (size_t off = 0, counter = 1; off < BODY_SIZE; off += 64, ++counter) {
        ChaCha20Block(key, static_cast<uint32_t>(counter), nonce, stream);
        for (size_t i = 0; i < 64 && off + i < BODY_SIZE; ++i)
            body[off + i] ^= stream[i];
    }
}

NonceSource g_nonceSource = nullptr;

}  // namespace

void SetNonceSourceForTests(NonceSource source)
{
    g_nonceSource = source;
}

void ChaCha20Block(const FieldKey& key, uint32_t counter, const std::array<uint8_t, 12>& nonce,
                   std::array<uint8_t, 64>& out)
{
    uint32_t s[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i)
        s[4 + i] = LoadLE(&key[4 * i]);
    s[12] = counter;
    for (int i = 0; i < 3; ++i)
        s[13 + i] = LoadLE(&nonce[4 * i]);
    uint32_t x[16];
    std::memcpy(x, s, sizeof x);
    for (int round = 0; round < 10; ++round) {
        QuarterRound(x[0], x[4], x[8], x[12]);
        QuarterRound(x[1], x[5], x[9], x[13]);
        QuarterRound(x[2], x[6], x[10], x[14]);
        QuarterRound(x[3], x[7], x[11], x[15]);
        QuarterRound(x[0], x[5], x[10], x[15]);
        QuarterRound(x[1], x[6], x[11], x[12]);
        QuarterRound(x[2], x[7], x[8], x[13]);
        QuarterRound(x[3], x[4], x[9], x[14]);
    }
    for (int i = 0; i < 16; ++i) {
        const uint32_t v = x[i] + s[i];
        out[4 * i] = static_cast<uint8_t>(v);
        out[4 * i + 1] = static_cast<uint8_t>(v >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(v >> 16);
        out[4 * i + 3] = static_cast<uint8_t>(v >> 24);
    }
}

FieldKey MakeFieldKey()
{
    FieldKey key;
    RandomBytes(key.data(), key.size());
    return key;
}

ScrambledBlock ScrambleField(std::string_view text, const FieldKey& key)
{
    ScrambledBlock block{};
    std::array<uint8_t, NONCE_SIZE> nonce;
    if (g_nonceSource != nullptr)
        g_nonceSource(nonce.data(), nonce.size());
    else
        RandomBytes(nonce.data(), nonce.size());
    std::copy(nonce.begin(), nonce.end(), block.begin());
    uint8_t* body = block.data() + NONCE_SIZE;
    const size_t n = std::min(text.size(), SCRAMBLED_FIELD_MAX_TEXT);
    body[0] = static_cast<uint8_t>(n);
    std::memcpy(body + 1, text.data(), n);
    Crypt(key, nonce, body);
    return block;
}

std::string UnscrambleField(const ScrambledBlock& block, const FieldKey& key)
{
    std::array<uint8_t, NONCE_SIZE> nonce;
    std::copy(block.begin(), block.begin() + NONCE_SIZE, nonce.begin());
    uint8_t body[BODY_SIZE];
    std::memcpy(body, block.data() + NONCE_SIZE, BODY_SIZE);
    Crypt(key, nonce, body);
    const size_t n = body[0];
    if (n > SCRAMBLED_FIELD_MAX_TEXT)
        return {};
    // The padding must decrypt to zeros: with the wrong key it will not.
    for (size_t i = 1 + n; i < BODY_SIZE; ++i) {
        if (body[i] != 0)
            return {};
    }
    if (std::memchr(body + 1, 0, n) != nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(body + 1), n);
}
