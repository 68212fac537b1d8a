#pragma once
// The secret text fields of the document file (the member's password, the
// maintenance passwords) are stored as 96-byte blocks. The blocks are encrypted
// with a key of the member's own that is kept outside the document file, so a
// copied or backed-up document does not give the passwords away.
//
// The blocks use authenticated encryption (ChaCha20-Poly1305 of libsodium), so a
// block read with another key, or changed, is known as such instead of giving
// some other text. Block layout: 12-byte random nonce, 68 bytes of ciphertext
// (one length byte, the text, zero padding), 16-byte tag.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t SCRAMBLED_FIELD_SIZE = 96;
inline constexpr size_t SCRAMBLED_FIELD_MAX_TEXT = 64;

using FieldKey = std::array<uint8_t, 32>;
using ScrambledBlock = std::array<uint8_t, SCRAMBLED_FIELD_SIZE>;

// A fresh key from the system's random source.
FieldKey MakeFieldKey();

// Texts longer than SCRAMBLED_FIELD_MAX_TEXT are cut (the fields hold at most 24).
ScrambledBlock ScrambleField(std::string_view text, const FieldKey& key);
// The text; none when the block was not made with this key or was changed.
std::optional<std::string> UnscrambleField(const ScrambledBlock& block, const FieldKey& key);

// Tests that compare written files byte for byte replace the random nonces with
// their own; none restores the system's random source. Never used otherwise.
using NonceSource = void (*)(uint8_t* out, size_t n);
void SetNonceSourceForTests(NonceSource source);
