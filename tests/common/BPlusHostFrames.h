#pragma once
// Packets as a host sends them before any parameters were agreed (the checksum
// method, the initial quote set), for the tests and the fuzz target that feed
// the engine's receiver bytes of their own choosing.

#include "patrol/BPlusCodec.h"

#include <cstdint>
#include <string>

inline std::string BPlusHostFrame(int sequence, const std::string& data)
{
    using namespace bplus;
    uint8_t table[32];
    ResetQuoteTable(table);
    std::string out = {static_cast<char>(DLE), 'B', static_cast<char>('0' + sequence % 10)};
    uint8_t sum = ChecksumUpdate(0, static_cast<uint8_t>('0' + sequence % 10));
    auto put = [&](uint8_t byte) {
        if (NeedsQuote(byte, table, false, false)) {
            out += static_cast<char>(DLE);
            out += static_cast<char>(QuotedForm(byte));
        } else {
            out += static_cast<char>(byte);
        }
    };
    for (char c : data) {
        put(static_cast<uint8_t>(c));
        sum = ChecksumUpdate(sum, static_cast<uint8_t>(c));
    }
    out += static_cast<char>(ETX);
    sum = ChecksumUpdate(sum, ETX);
    put(sum);
    return out;
}
