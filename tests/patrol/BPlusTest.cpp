// The byte-level pieces of B-Plus against known values and Python's CRC, and
// the engine's bookkeeping of unacknowledged packets.

#include "common/RunPython.h"
#include "patrol/BPlus.h"
#include "patrol/BPlusCodec.h"
#include "store/CommPort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace bplus;

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(BPlusCheck, KnownValues)
{
    const std::string digits = "123456789";
    EXPECT_EQ(Crc16(Bytes(digits), digits.size()), 0x29B1);
    // The receiver runs the CRC over the two check bytes too: a good packet leaves 0.
    const std::string packet = "1N" + std::string("payload\x03", 8);
    const uint16_t crc = Crc16(Bytes(packet), packet.size());
    const std::string whole = packet + char(crc >> 8) + char(crc & 0xFF);
    EXPECT_EQ(Crc16(Bytes(whole), whole.size()), 0);
    EXPECT_EQ(Checksum(Bytes(std::string("abc")), 3), 173);
}

TEST(BPlusCheck, CrcAgreesWithPythonOnRandomBytes)
{
    std::mt19937 random(7);
    std::string data(4096, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    std::string hex;
    for (unsigned char c : data) {
        static const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    const auto reply = RunPython("import binascii; print(binascii.crc_hqx(bytes.fromhex(\"" + hex + "\"), 0xFFFF))");
    if (!reply)
        GTEST_SKIP() << "no Python 3";
    EXPECT_EQ(Crc16(Bytes(data), data.size()), std::stoul(*reply));
}

// Every byte value, quoted as the sender would and unquoted as the receiver
// does, in the normal mode (initial set, and with every high byte in the set)
// and with full quoting.
TEST(BPlusQuoting, EveryByteRoundTripsInBothModes)
{
    uint8_t initial[32];
    ResetQuoteTable(initial);
    uint8_t everything[32];
    for (uint8_t& e : everything)
        e = QUOTE_LOW | QUOTE_HIGH;
    struct Mode {
        const char* name;
        const uint8_t* table;
        bool full;
        bool high;
    } modes[] = {{"initial set", initial, false, false},
                 {"whole table", everything, false, true},
                 {"full quoting", initial, true, true}};
    for (const Mode& m : modes) {
        int quoted = 0;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<uint8_t>(b);
            if (!NeedsQuote(byte, m.table, m.full, m.high))
                continue;
            ++quoted;
            const uint8_t form = QuotedForm(byte);
            EXPECT_GE(form, 0x40) << m.name << " " << b;  // never a control byte on the line
            EXPECT_EQ(UnquotedForm(form), byte) << m.name << " " << b;
        }
        EXPECT_EQ(quoted, m.table == initial && !m.full ? 6 : 64) << m.name;
    }
    // Bytes outside both control ranges are never quoted, even with full quoting.
    EXPECT_FALSE(NeedsQuote(0x41, everything, true, true));
    EXPECT_FALSE(NeedsQuote(0xFF, everything, true, true));
}

TEST(BPlusNumbers, ParseSkipsALeadingMinus)
{
    EXPECT_EQ(ParseNumber("1048576", 7), 1048576u);
    EXPECT_EQ(ParseNumber("-42", 3), 42u);
    EXPECT_EQ(ParseNumber("12ab", 4), 12u);
    EXPECT_EQ(ParseNumber("", 0), 0u);
}

class BPlusSlots : public ::testing::Test {
protected:
    BPlusSlots() : engine(port, TransferSetup{}) { engine.Init(true, true); }

    void Unacknowledged(std::initializer_list<int> sequences)
    {
        BPlusState& s = engine.State();
        for (int seq : sequences) {
            s.slots[(s.oldest + s.unacked) % BPlusState::SLOTS].sequence = seq;
            ++s.unacked;
        }
    }

    CommPort port;
    CBPlus engine;
};

TEST_F(BPlusSlots, AckOfTheSecondOfThreeFreesTwo)
{
    Unacknowledged({4, 5, 6});
    engine.ProcessAck(5);
    EXPECT_EQ(engine.State().unacked, 1);
    EXPECT_EQ(engine.State().slots[engine.State().oldest].sequence, 6);
    EXPECT_EQ(engine.State().lastAck, 5);
}

TEST_F(BPlusSlots, AckAcrossTheWrapOfSlotsAndSequence)
{
    engine.State().oldest = 4;
    Unacknowledged({9, 0, 1});
    engine.ProcessAck(0);
    EXPECT_EQ(engine.State().unacked, 1);
    EXPECT_EQ(engine.State().oldest, 1);
}

TEST_F(BPlusSlots, AnAckThatMatchesNoSlotFreesNothing)
{
    Unacknowledged({4, 5, 6});
    engine.ProcessAck(2);
    EXPECT_EQ(engine.State().unacked, 3);
}

}  // namespace
