#pragma once
// The secret text fields of the document file (the member's password, the
// maintenance passwords) are stored as 96-byte blocks. The blocks are encrypted
// with a key of the member's own that is kept outside the document file, so a
// copied or backed-up document does not give the passwords away.
//
// Block layout: 12-byte random nonce, then 84 bytes of ChaCha20 keystream-XORed
// plaintext: one length byte, the text, zero padding. A block that does not
// decrypt to a sound plaintext (wrong key, damage) reads as an empty text.

#include <array>
#include <cstdint>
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
std::string UnscrambleField(const ScrambledBlock& block, const FieldKey& key);

// Tests that compare written files byte for byte replace the random nonces with
// their own; none restores the system's random source. Never used otherwise.
using NonceSource = void (*)(uint8_t* out, size_t n);
void SetNonceSourceForTests(NonceSource source);

// The ChaCha20 block function, exposed so that it can be checked against the
// published test vectors.
void ChaCha20Block(const FieldKey& key, uint32_t counter, const std::array<uint8_t, 12>& nonce,
                   std::array<uint8_t, 64>& out);
