// The byte-level pieces of B-Plus against known values and Python's CRC, the
// engine's bookkeeping of unacknowledged packets, and the transfer port alone.

#include "TransferRig.h"
#include "common/BPlusHostFrames.h"
#include "common/RunPython.h"
#include "patrol/BPlus.h"
#include "patrol/BPlusCodec.h"
#include "store/CommPort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bplus;

// The pointer is good only as long as the string. A temporary passed straight into a call lives
// until that call has returned.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// 0x29B1 is the well-known check value of the CCITT CRC that starts from 0xFFFF, taken over these
// nine digits.
TEST(BPlusCheck, KnownValues)
{
    const std::string digits = "123456789";
    EXPECT_EQ(Crc16(Bytes(digits), digits.size()), 0x29B1);
    // The receiver runs the CRC over the two check bytes too: a good packet leaves 0.
    const std::string packet = "1N" + std::string("payload\x03", 8);
    const uint16_t crc = Crc16(Bytes(packet), packet.size());
    // The high byte goes first. In the other order the CRC over the whole packet would not come
    // out as 0.
    const std::string whole = packet + char(crc >> 8) + char(crc & 0xFF);
    EXPECT_EQ(Crc16(Bytes(whole), whole.size()), 0);
    // The sum is doubled before each byte and its carry is added back in: 97, then 194 + 98 = 292,
    // which folds to 37, then 74 + 99 = 173. A plain byte sum would give 38.
    EXPECT_EQ(Checksum(Bytes(std::string("abc")), 3), 173);
}

TEST(BPlusCheck, CrcAgreesWithPythonOnRandomBytes)
{
    // The fixed seed gives the same 4096 bytes on each run, so a mismatch can be repeated.
    std::mt19937 random(7);
    std::string data(4096, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    // As hex digits the data can stand in a Python string without escaping. The high half comes
    // first, so byte 0xAF becomes af.
    std::string hex;
    for (unsigned char c : data) {
        static const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // The start value 0xFFFF has to be passed to crc_hqx, because it must match the one Crc16
    // begins with.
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
    // Each entry covers a low control byte and its counterpart with the high bit set, so 32
    // entries stand for 64 byte values.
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
    // Bytes that need no quoting are passed over, so the count at the end is what proves that the
    // right number of them was quoted.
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
        // The initial set quotes 6 bytes. The whole table and full quoting both reach the two
        // control ranges, 32 low and 32 high, which makes 64.
        EXPECT_EQ(quoted, m.table == initial && !m.full ? 6 : 64) << m.name;
    }
    // Bytes outside both control ranges are never quoted, even with full quoting.
    EXPECT_FALSE(NeedsQuote(0x41, everything, true, true));
    EXPECT_FALSE(NeedsQuote(0xFF, everything, true, true));
}

// The sign is dropped and not applied, so "-42" gives 42. Reading stops at the first character
// that is not a digit, and no digits give 0.
TEST(BPlusNumbers, ParseSkipsALeadingMinus)
{
    EXPECT_EQ(ParseNumber("1048576", 7), 1048576u);
    EXPECT_EQ(ParseNumber("-42", 3), 42u);
    EXPECT_EQ(ParseNumber("12ab", 4), 12u);
    EXPECT_EQ(ParseNumber("", 0), 0u);
}

// The engine is driven without a line: a test writes the slots directly and calls ProcessAck
// itself.
class BPlusSlots : public ::testing::Test {
protected:
    BPlusSlots() : engine(port, TransferSetup{}) { engine.Init(true, true); }

    // Fills the ring from the oldest slot onward, as if these packets had been sent and not yet
    // acknowledged. Nothing is transmitted, and the sequence numbers are stored as given.
    void Unacknowledged(std::initializer_list<int> sequences)
    {
        BPlusState& s = engine.State();
        for (int seq : sequences) {
            s.slots[(s.oldest + s.unacked) % BPlusState::SLOTS].sequence = seq;
            ++s.unacked;
        }
    }

    // The port is declared before the engine that uses it, so it is constructed first and
    // destroyed last.
    CommPort port;
    CBPlus engine;
};

// An acknowledgement also covers the packets before it: 5 frees 4 and 5, and 6 becomes the oldest.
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
    // Starting at slot 4, the three packets lie in slots 4, 0 and 1, with sequence numbers that
    // run from 9 on to 0. Freeing two moves oldest from 4 past 0 to 1.
    engine.State().oldest = 4;
    Unacknowledged({9, 0, 1});
    engine.ProcessAck(0);
    EXPECT_EQ(engine.State().unacked, 1);
    EXPECT_EQ(engine.State().oldest, 1);
}

TEST_F(BPlusSlots, AnAckThatMatchesNoSlotFreesNothing)
{
    Unacknowledged({4, 5, 6});
    // No slot holds 2, so the count must stay at three. Freeing slots up to a match without
    // checking that there is one would drop packets that may still have to be sent again.
    engine.ProcessAck(2);
    EXPECT_EQ(engine.State().unacked, 3);
}

// ---- The port on its own: what goes out, what comes in, what goes back

class XferPortTest : public ::testing::Test {
protected:
    // The port is put into the state of a transfer on a telnet line. Telnet makes 0xFF go out
    // doubled, and a test below checks that the transfer flag is cleared at the end.
    XferPortTest()
    {
        port.m_bTelnet = true;
        port.m_bTransfer = true;
    }
    TransferSetup MakeSetup()
    {
        TransferSetup s;
        // Each call becomes one entry in writes, so tests can check how the bytes were divided as
        // well as what they were.
        s.socketSend = [this](const uint8_t* data, size_t size) {
            writes.emplace_back(reinterpret_cast<const char*>(data), size);
            return sendOk;
        };
        // The length notice must come before the text notice, because the text is copied by that
        // length and not up to a zero byte, which may occur within the data.
        s.notify = [this](WPARAM code, LPARAM value) -> LRESULT {
            notices.push_back(code);
            if (code == XFER_PROGRESS)
                firstFlags.push_back(static_cast<int>(value));
            if (code == XFER_RETURNLENGTH)
                returnLength = static_cast<size_t>(value);
            if (code == XFER_RETURNTEXT)
                returned.assign(reinterpret_cast<const char*>(value), returnLength);
            return 1;
        };
        return s;
    }
    // Plays the receiving side: bytes are appended under the port's lock and the event is then set
    // to wake a waiting read. The caller must keep the total within the staging buffer.
    void Stage(const std::string& bytes)
    {
        CSingleLock lock(port.m_csPort);
        std::memcpy(port.m_abStaging + port.m_nStaged, bytes.data(), bytes.size());
        port.m_nStaged += static_cast<int32_t>(bytes.size());
        port.m_hRecvEvent.SetEvent();
    }

    CommPort port;
    std::vector<std::string> writes;
    std::vector<WPARAM> notices;
    std::vector<int> firstFlags;
    size_t returnLength = 0;
    std::string returned;
    bool sendOk = true;
};

TEST_F(XferPortTest, OnTelnetEveryFFGoesOutDoubledBufferedOrNot)
{
    CXferPort x(port, MakeSetup());
    EXPECT_TRUE(x.PutByte(0xFF));
    // Before this a byte goes out at once; afterwards bytes collect until Flush. That is why three
    // puts make two writes.
    x.EnableBuffering();
    EXPECT_TRUE(x.PutByte(0xFF));
    EXPECT_TRUE(x.PutByte('a'));
    EXPECT_TRUE(x.Flush());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "\xFF\xFF");
    // The literal is split because a following a would be read as one more digit of the hex
    // escape.
    EXPECT_EQ(writes[1], "\xFF\xFF" "a");
}

TEST_F(XferPortTest, DataLargerThanTheOutputBufferGoesOutWholeInSeveralWrites)
{
    CXferPort x(port, MakeSetup());
    const std::string data = RandomBytes(5000, 1);
    ASSERT_TRUE(x.PutBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    EXPECT_GE(writes.size(), 3u);
    std::string wire;
    for (const std::string& w : writes) {
        EXPECT_LE(w.size(), CXferPort::OUTPUT_SIZE);
        wire += w;
    }
    std::string expected;
    for (char c : data)
        expected += c == '\xFF' ? std::string("\xFF\xFF") : std::string(1, c);
    // Compared as a plain truth value, so a mismatch does not print thousands of binary bytes.
    EXPECT_TRUE(wire == expected);
}

// A failed write must be reported by the single-byte and the block form alike, since a caller
// learns of a lost line from the return value.
TEST_F(XferPortTest, AFailedSocketWriteFailsThePut)
{
    sendOk = false;
    CXferPort x(port, MakeSetup());
    EXPECT_FALSE(x.PutByte('a'));
    const uint8_t two[2] = {'a', 'b'};
    EXPECT_FALSE(x.PutBytes(two, 2));
}

TEST_F(XferPortTest, ReadsTakeTheStagedBytesAndTimeOutAtOnceWithoutWaiting)
{
    CXferPort x(port, MakeSetup());
    // Unsigned subtraction of tick counts stays correct even if the counter wraps between the two
    // readings.
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(x.Refill(0), XFER_TIMEOUT);
    EXPECT_EQ(x.GetByte(0), XFER_TIMEOUT);
    EXPECT_LT(GetTickCount32() - start, 50u);
    Stage("ab");
    EXPECT_EQ(x.GetByte(1000), 'a');
    EXPECT_EQ(x.GetByte(0), 'b');
    EXPECT_EQ(x.GetByte(20), XFER_TIMEOUT);
}

TEST_F(XferPortTest, AnAbortEndsEveryOperationAtOnce)
{
    CXferPort x(port, MakeSetup());
    Stage("abc");
    port.m_bAbort = true;
    const uint32_t start = GetTickCount32();
    // The abort wins over the bytes already staged, and the 40 second limit is not waited out.
    EXPECT_EQ(x.GetByte(40000), XFER_ABORTED);
    EXPECT_FALSE(x.PutByte('a'));
    x.EnableBuffering();
    // With buffering on, this byte would merely go into the buffer, yet it is refused as well.
    EXPECT_FALSE(x.PutByte('b'));
    EXPECT_FALSE(x.Flush());
    EXPECT_LT(GetTickCount32() - start, 100u);
    EXPECT_TRUE(writes.empty());
}

TEST_F(XferPortTest, TheFirstProgressReportOfATransferIsMarked)
{
    CXferPort x(port, MakeSetup());
    x.SetTotalSize(3000);
    x.NotifyProgress(1024);
    x.NotifyProgress(2048);
    // The value sent with the progress notice is 1 for the first report and 0 for the next.
    EXPECT_EQ(firstFlags, (std::vector<int>{1, 0}));
}

// The host's next prompt (and whatever followed it) may be in the port's input
// and in the staging buffer when the transfer ends: every byte goes back, far
// more than one line's worth.
TEST_F(XferPortTest, EveryByteNotUsedGoesBackAndTheLineIsHandedBack)
{
    const std::string taken = "X" + RandomBytes(3000, 2);
    const std::string staged = RandomBytes(1500, 3);
    {
        // The inner scope matters: unused bytes go back when the port object is destroyed, so the
        // checks have to follow it.
        CXferPort x(port, MakeSetup());
        Stage(taken);
        EXPECT_EQ(x.GetByte(0), 'X');
        Stage(staged);
    }
    EXPECT_FALSE(port.m_bTransfer);
    EXPECT_EQ(notices, (std::vector<WPARAM>{XFER_RETURNLENGTH, XFER_RETURNTEXT}));
    // Of the 3001 bytes staged first one was read, leaving 3000. With the later 1500 that makes
    // 4500, older bytes in front.
    EXPECT_EQ(returned.size(), taken.size() - 1 + staged.size());
    EXPECT_TRUE(returned == taken.substr(1) + staged);
    EXPECT_EQ(port.m_nStaged, 0);
}

// ---- The receiver fed the host's packets straight, malformed ones included

class BPlusReceiver : public ::testing::TestWithParam<bool> {
protected:
    BPlusReceiver()
    {
        // The process number keeps test processes that run side by side out of each other's
        // folder, and leftovers of an earlier run are removed first.
        folder = ::testing::TempDir() + "bplus-receiver-" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~BPlusReceiver() override { std::filesystem::remove_all(folder); }

    // Runs the engine on the host's packets, all of them already on the line.
    bool Receive(const std::vector<std::string>& packets)
    {
        // Packets are numbered from 1 in the order given, so a test lists only their contents and
        // BPlusHostFrame adds the framing.
        std::string bytes;
        int sequence = 1;
        for (const std::string& p : packets)
            bytes += BPlusHostFrame(sequence++, p);
        port.m_bTelnet = true;
        port.m_bTransfer = true;
        {
            CSingleLock lock(port.m_csPort);
            // The copy starts at the front of the staging buffer and the count is set, not added
            // to, so a second call in the same test begins afresh.
            std::memcpy(port.m_abStaging, bytes.data(), bytes.size());
            port.m_nStaged = static_cast<int32_t>(bytes.size());
            port.m_hRecvEvent.SetEvent();
        }
        TransferSetup setup;
        setup.downloadFolder = folder;
        setup.resume = GetParam();
        // Nobody answers on this line. Once the staged bytes run out a wait can only time out, and
        // short limits keep a failing case quick.
        setup.packetTimeoutMs = 50;
        setup.commandTimeoutMs = 50;
        setup.socketSend = [this](const uint8_t* data, size_t size) {
            sent.append(reinterpret_cast<const char*>(data), size);
            return true;
        };
        setup.notify = [](WPARAM, LPARAM) -> LRESULT { return 1; };
        // The engine is local to this call, so it is gone before the caller looks at the folder.
        CBPlus engine(port, setup);
        engine.Init(true, true);
        return engine.HandlePacket(false);
    }

    // A missing file reads as an empty string, so a test for absence asks the file system instead.
    std::string Kept(const std::string& name) const
    {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CommPort port;
    std::string folder;
    std::string sent;  // what the engine put on the line
};

// A packet without a type byte is no data: the transfer fails, and a kept
// partial file holds only what the host sent before it.
TEST_P(BPlusReceiver, AnEmptyPacketAfterDataEndsTheTransfer)
{
    // The first packet opens a download named file.bin and Nx brings one byte. The closing TC
    // would complete the transfer if the empty packet before it were passed over.
    EXPECT_FALSE(Receive({"TDBfile.bin", "Nx", "", "TC"}));
    EXPECT_NE(sent.find("Unexpected packet type"), std::string::npos);
    // With resume on, the partial file stays with the x received so far; without it, the file is
    // removed.
    if (GetParam())
        EXPECT_EQ(Kept("file.bin"), "x");
    else
        EXPECT_FALSE(std::filesystem::exists(folder + "/file.bin"));
}

TEST_P(BPlusReceiver, AWholeFileArrives)
{
    EXPECT_TRUE(Receive({"TDBfile.bin", "Nab", "Ncd", "TC"}));
    EXPECT_EQ(Kept("file.bin"), "abcd");
}

// A link in the download folder under the host's name, dangling or to a file
// outside: the download never writes through it and takes a name of its own.
TEST_P(BPlusReceiver, ALinkUnderTheNameIsNeverWrittenThrough)
{
    // The target lies beside the download folder, so emptying that folder does not remove it. It
    // is deleted separately before each round and at the end.
    const std::string outside = folder + "-outside";
    for (bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a file");
        std::filesystem::remove(outside);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (!dangling)
            std::ofstream(outside, std::ios::binary) << "theirs";
        std::filesystem::create_symlink(outside, folder + "/file.bin");
        EXPECT_TRUE(Receive({"TDBfile.bin", "Nab", "TC"}));
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/file.bin"));
        // This check follows the path to the target itself. In the dangling case the target must
        // still not exist, since opening the link for writing would have created it.
        EXPECT_EQ(std::filesystem::exists(outside), !dangling);
        if (!dangling)
            EXPECT_EQ(Kept("../" + std::filesystem::path(outside).filename().string()), "theirs");
        // The download avoids the taken name by putting a number before the extension, so file.bin
        // becomes file.1.bin.
        EXPECT_EQ(Kept("file.1.bin"), "ab");
    }
    std::filesystem::remove(outside);
}

// Each receiver test runs twice, with resume on and off, because GetParam() is handed to the setup
// as its resume setting.
INSTANTIATE_TEST_SUITE_P(Resume, BPlusReceiver, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Resume" : "Fresh"; });

}  // namespace
