#include "store/ScrambledField.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t NONCE_SIZE = crypto_aead_chacha20poly1305_IETF_NPUBBYTES;
constexpr size_t TAG_SIZE = crypto_aead_chacha20poly1305_IETF_ABYTES;
constexpr size_t PLAIN_SIZE = SCRAMBLED_FIELD_SIZE - NONCE_SIZE - TAG_SIZE;
static_assert(SCRAMBLED_FIELD_MAX_TEXT + 1 <= PLAIN_SIZE);
static_assert(sizeof(FieldKey) == crypto_aead_chacha20poly1305_IETF_KEYBYTES);

// The library's random source and ciphers need one initialisation per process;
// without it no secret can be kept, so the program cannot go on.
void NeedSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        std::abort();
}

NonceSource g_nonceSource = nullptr;

}  // namespace

void SetNonceSourceForTests(NonceSource source)
{
    g_nonceSource = source;
}

FieldKey MakeFieldKey()
{
    NeedSodium();
    FieldKey key;
    crypto_aead_chacha20poly1305_ietf_keygen(key.data());
    return key;
}

ScrambledBlock ScrambleField(std::string_view text, const FieldKey& key)
{
    NeedSodium();
    ScrambledBlock block{};
    uint8_t* nonce = block.data();
    if (g_nonceSource != nullptr)
        g_nonceSource(nonce, NONCE_SIZE);
    else
        randombytes_buf(nonce, NONCE_SIZE);
    // One length byte, the text, zeros: every block has the same size, so the
    // file does not tell how long a password is.
    uint8_t plain[PLAIN_SIZE] = {};
    const size_t n = std::min(text.size(), SCRAMBLED_FIELD_MAX_TEXT);
    plain[0] = static_cast<uint8_t>(n);
    std::memcpy(plain + 1, text.data(), n);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(block.data() + NONCE_SIZE, &written, plain, PLAIN_SIZE, nullptr, 0,
                                              nullptr, nonce, key.data());
    sodium_memzero(plain, sizeof plain);
    return block;
}

std::optional<std::string> UnscrambleField(const ScrambledBlock& block, const FieldKey& key)
{
    NeedSodium();
    uint8_t plain[PLAIN_SIZE];
    unsigned long long n = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain, &n, nullptr, block.data() + NONCE_SIZE,
                                                  SCRAMBLED_FIELD_SIZE - NONCE_SIZE, nullptr, 0, block.data(),
                                                  key.data()) != 0 ||
        n != PLAIN_SIZE)
        return std::nullopt;
    const size_t length = plain[0];
    std::optional<std::string> text;
    if (length <= SCRAMBLED_FIELD_MAX_TEXT && std::memchr(plain + 1, 0, length) == nullptr)
        text.emplace(reinterpret_cast<const char*>(plain + 1), length);
    sodium_memzero(plain, sizeof plain);
    return text;
}
