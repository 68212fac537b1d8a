/*
 * Computes the two B-Plus check values and quotes or unquotes control bytes. The whole-buffer
 * checks loop over the one-byte updates, so a running check and a buffer check agree when started
 * from the same value.
 */
#include "patrol/BPlusCodec.h"

#include <array>

namespace bplus {

namespace {

std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

const std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

// Adds the carry back at the low end. ChecksumUpdate never passes more than 510, which gives 254 +
// 1 = 255, so one fold is enough.
uint8_t FoldCarry(unsigned sum)
{
    return static_cast<uint8_t>(sum > 255 ? (sum & 0xFF) + 1 : sum);
}

}  // namespace

uint16_t CrcUpdate(uint16_t crc, uint8_t byte)
{
    // Each table entry replaces eight single-bit shifts.
    return static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFF]);
}

uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc)
{
    for (size_t i = 0; i < size; ++i)
        crc = CrcUpdate(crc, data[i]);
    return crc;
}

uint8_t ChecksumUpdate(uint8_t sum, uint8_t byte)
{
    return FoldCarry(static_cast<unsigned>(FoldCarry(sum * 2u)) + byte);
}

uint8_t Checksum(const uint8_t* data, size_t size)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = ChecksumUpdate(sum, data[i]);
    return sum;
}

void ResetQuoteTable(uint8_t table[32])
{
    for (int i = 0; i < 32; ++i)
        table[i] = 0;
    for (uint8_t c : {ETX, ENQ, DLE, XON, XOFF, NAK})
        table[c] = QUOTE_LOW;
}

bool NeedsQuote(uint8_t byte, const uint8_t table[32], bool full, bool high)
{
    if (byte < 0x20)
        return full || (table[byte] & QUOTE_LOW);
    // This range shares the table's 32 entries: 0x91 is looked up at 0x11.
    if (byte >= 0x80 && byte < 0xA0)
        return full || (high && (table[byte - 0x80] & QUOTE_HIGH));
    return false;
}

uint8_t QuotedForm(uint8_t byte)
{
    return static_cast<uint8_t>(byte < 0x20 ? byte + 0x40 : byte - 0x20);
}

// 0x60 divides the two ranges: 0x43 gives 0x03, and 0x63 gives 0xE3 & 0x9F = 0x83.
uint8_t UnquotedForm(uint8_t c)
{
    return static_cast<uint8_t>(c >= 0x60 ? (c + 0x80) & 0x9F : c & 0x9F);
}

}  // namespace bplus
