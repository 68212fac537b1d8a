#pragma once
// The byte-level pieces of B-Plus that both directions share: the two check
// values and the quoting of control bytes. They keep no state of their own, so
// the engine and its tests use the same functions.

#include <cstddef>
#include <cstdint>

namespace bplus {

inline constexpr uint8_t ETX = 0x03;
inline constexpr uint8_t ENQ = 0x05;
inline constexpr uint8_t DLE = 0x10;
inline constexpr uint8_t XON = 0x11;
inline constexpr uint8_t XOFF = 0x13;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t ESC = 0x1B;

// Entries of the quote table, one per byte 0x00 to 0x1F.
inline constexpr uint8_t QUOTE_LOW = 0x01;   // quote the byte itself
inline constexpr uint8_t QUOTE_HIGH = 0x10;  // quote the byte + 0x80

// CRC-16 with polynomial 0x1021, most significant bit first; the caller starts
// it at 0xFFFF and applies no final inversion.
uint16_t CrcUpdate(uint16_t crc, uint8_t byte);
uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);
// The 8-bit sum of the checksum method (doubled with an end-around carry).
uint8_t ChecksumUpdate(uint8_t sum, uint8_t byte);
uint8_t Checksum(const uint8_t* data, size_t size);

// The quote table at the start of every transfer: ETX, ENQ, DLE, XON, XOFF, NAK.
void ResetQuoteTable(uint8_t table[32]);
// Whether the byte goes out as DLE and its quoted form. full: every control
// byte of both ranges (the parameter exchange); high: the table's high entries apply.
bool NeedsQuote(uint8_t byte, const uint8_t table[32], bool full, bool high);
uint8_t QuotedForm(uint8_t byte);
// The byte that DLE c stands for.
uint8_t UnquotedForm(uint8_t c);

}  // namespace bplus
