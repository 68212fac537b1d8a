// Whole B-Plus transfers between the member's document and the test host's own
// peer, over loopback telnet (0xFF doubled) and over the pseudo-terminal modem:
// byte-exact files of every size, with the host spoiling the line on purpose,
// the negotiation's variants, aborts from both sides, and the names a host may
// ask for.

#include "TransferRig.h"

#include "patrol/BPlus.h"
#include "patrol/BinaryTransfer.h"
#include "patrol/DocConnection.h"
#include "store/PathUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// Message numbers of the transfer log, looked up with rig.Logged. The started and ended entries
// are checked by number alone; the text and size entries are checked together with the string they
// must carry.
constexpr uint32_t IDS_TRANSFER_STARTED = 16855;
constexpr uint32_t IDS_TRANSFER_ENDED = 16856;
constexpr uint32_t IDS_TRANSFER_TEXT = 16863;
constexpr uint32_t IDS_TRANSFER_SIZE = 16864;

// Limits short enough for the faults that wait them out, long enough for a
// sanitized build on a loaded machine.
constexpr uint32_t kPacketLimitMs = 1500;
// The whole-command limit stays above the packet limit: 4000 ms leaves room for two packet waits
// of 1500 ms.
constexpr uint32_t kCommandLimitMs = 4000;

// A plain class without a gtest base, so that a fixture can pair it with either TestWithParam or
// Test and still has a single Test base. Derived fixtures list it first, call SetUpRig from SetUp,
// fill rig.plan and then run the transfer.
class TransferTest {
protected:
    // The rig gets its line from this argument and not from m_line, which a parameterized fixture
    // assigns later in its constructor body. Both must name the same line, or failure messages
    // report the wrong one.
    explicit TransferTest(TransferLine line) : rig(line) {}

    // ASSERT_TRUE leaves only this function. The derived SetUp goes on with filling the plan, and
    // gtest then skips the test body because SetUp had a fatal failure.
    void SetUpRig()
    {
        ASSERT_TRUE(rig.Ready()) << TransferLineName(line());
        rig.ShortLimits(kPacketLimitMs, kCommandLimitMs);
        // The peer's wait is derived from the packet limit, 2 * 1500 = 3000 ms, so it follows when
        // that limit is changed.
        rig.plan.options.waitMs = 2 * kPacketLimitMs;
    }
    TransferLine line() const { return m_line; }

    // The file the host sends; true when it arrived whole under the expected path.
    void ExpectDownloaded(const std::string& data, const std::string& path)
    {
        EXPECT_TRUE(rig.plan.ok);
        // Taking the path also clears it, so this helper can be called once for each download.
        // Asking again gives an empty string.
        EXPECT_EQ(GetDocConnection(rig.Doc()).GetBinaryTransfer().TakeReceivedPath(), path);
        const std::string got = ReadWholeFile(path);
        EXPECT_EQ(got.size(), data.size());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, up
        // to a megabyte of binary each. The size check above gives the readable part of the
        // difference.
        EXPECT_TRUE(got == data) << "the file differs";
    }

    // Prepares an upload without starting it: the caller still sets hostName and runs "PUT". The
    // data is written to up.bin whatever is armed, so a test can arm another name, or nothing with
    // an empty string, while the file does exist on disk.
    std::string Upload(const std::string& data, const std::string& armed = "up.bin")
    {
        const std::string path = rig.folder + "up.bin";
        WriteWholeFile(path, data);
        if (!armed.empty())
            GetDocConnection(rig.Doc()).GetBinaryTransfer().ArmUpload(rig.folder + armed);
        return path;
    }

    TransferLine m_line = TransferLine::Telnet;
    CTransferRig rig;
};

// ---- Whole files of every size

class BPlusWholeFile : public TransferTest, public ::testing::TestWithParam<std::tuple<TransferLine, size_t>> {
protected:
    // GetParam is static in gtest, which is why it can be called here before the TestWithParam
    // base has been constructed.
    BPlusWholeFile() : TransferTest(std::get<0>(GetParam())) { m_line = std::get<0>(GetParam()); }
    void SetUp() override { SetUpRig(); }
    size_t Size() const { return std::get<1>(GetParam()); }
};

TEST_P(BPlusWholeFile, Download)
{
    // The second argument depends on the size alone, so a failing size gets the same arguments
    // when it is run again. For 1024 bytes it is 1025 here and 1026 in the upload.
    rig.plan.data = RandomBytes(Size(), static_cast<unsigned>(Size()) + 1);
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(rig.plan.data, rig.folder + "file.bin");
    EXPECT_TRUE(rig.Logged(IDS_TRANSFER_STARTED));
    EXPECT_TRUE(rig.Logged(IDS_TRANSFER_ENDED));
    // The logged size must be the exact byte count in decimal, "0" for the empty file included.
    EXPECT_TRUE(rig.Logged(IDS_TRANSFER_SIZE, std::to_string(Size())));
}

TEST_P(BPlusWholeFile, Upload)
{
    const std::string data = RandomBytes(Size(), static_cast<unsigned>(Size()) + 2);
    Upload(data);
    rig.plan.hostName = "up.bin";
    ASSERT_TRUE(rig.Transfer("PUT")) << rig.Describe();
    EXPECT_TRUE(rig.plan.ok);
    // What the peer recorded, received and stats, is read under the plan's mutex. The inputs of
    // the plan are set before the transfer starts and need no lock.
    std::lock_guard lock(rig.plan.mutex);
    EXPECT_EQ(rig.plan.received.size(), data.size());
    EXPECT_TRUE(rig.plan.received == data) << "the upload differs";
}

// Two lines by five sizes make ten parameters, and twenty tests with both directions. With blocks
// of 1024 bytes the sizes cover no data, a single byte, exactly one full block, nine full blocks
// and a rest of 784, and 1024 full blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, BPlusWholeFile,
                         ::testing::Combine(::testing::Values(TransferLine::Telnet, TransferLine::Modem),
                                            ::testing::Values(size_t{0}, size_t{1}, size_t{1024}, size_t{10000},
                                                              size_t{1} << 20)),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in these names
                             // and they must be unique, so the names in the case tables are
                             // written that way too.
                             return std::string(TransferLineName(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- The host spoils the line; the file still arrives whole

struct LineFault {
    const char* name;
    BPlusPeerFaults faults;
};

// The member pointer picks the one fault to set; the other fields keep their defaults.
// Fault(&BPlusPeerFaults::dropPacket, 4) changes dropPacket alone. Packet 0 is a real choice, so a
// fault that is off has a negative number, as the >= 0 test in DownloadArrivesWhole expects.
BPlusPeerFaults Fault(int BPlusPeerFaults::*which, int packet)
{
    BPlusPeerFaults f;
    f.*which = packet;
    return f;
}

const LineFault kLineFaults[] = {
    {"corrupted_first", Fault(&BPlusPeerFaults::corruptPacket, 0)},
    {"corrupted_middle", Fault(&BPlusPeerFaults::corruptPacket, 4)},
    {"dropped_middle", Fault(&BPlusPeerFaults::dropPacket, 4)},
    {"dropped_last", Fault(&BPlusPeerFaults::dropPacket, 9)},
    {"duplicated_middle", Fault(&BPlusPeerFaults::duplicatePacket, 4)},
    {"duplicated_last", Fault(&BPlusPeerFaults::duplicatePacket, 9)},
};

class BPlusLineFault : public TransferTest, public ::testing::TestWithParam<std::tuple<TransferLine, LineFault>> {
protected:
    BPlusLineFault() : TransferTest(std::get<0>(GetParam())) { m_line = std::get<0>(GetParam()); }
    // The faults go in after SetUpRig, which needs a working line and sets the waits that a lost
    // packet runs into.
    void SetUp() override
    {
        SetUpRig();
        rig.plan.options.faults = std::get<1>(GetParam()).faults;
    }
    // Ten blocks and a short one.
    const std::string data = RandomBytes(10 * 1024 + 17, 99);
};

TEST_P(BPlusLineFault, DownloadArrivesWhole)
{
    rig.plan.data = data;
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(data, rig.folder + "file.bin");
    std::lock_guard lock(rig.plan.mutex);
    // A duplicated packet has already arrived once and needs no repeat, so a resend is demanded
    // only where a packet was spoiled or lost.
    if (rig.plan.options.faults.corruptPacket >= 0 || rig.plan.options.faults.dropPacket >= 0) {
        EXPECT_GT(rig.plan.stats.resent, 0);
    }
}

// The same faults while the member is the sender. Only the content is checked here, because the
// resend count is asserted for downloads alone.
TEST_P(BPlusLineFault, UploadArrivesWhole)
{
    Upload(data);
    rig.plan.hostName = "up.bin";
    ASSERT_TRUE(rig.Transfer("PUT")) << rig.Describe();
    EXPECT_TRUE(rig.plan.ok);
    std::lock_guard lock(rig.plan.mutex);
    EXPECT_TRUE(rig.plan.received == data) << "the upload differs";
}

INSTANTIATE_TEST_SUITE_P(Faults, BPlusLineFault,
                         ::testing::Combine(::testing::Values(TransferLine::Telnet, TransferLine::Modem),
                                            ::testing::ValuesIn(kLineFaults)),
                         [](const auto& info) {
                             return std::string(TransferLineName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- The negotiation's variants

struct Negotiation {
    const char* name;
    bool crc;
    bool full;
    int window;
    // In units of 128 bytes. 4 units are 512 bytes of data, which with the type byte gives the 513
    // of largestUpload; 8 units give 1025 and 1 unit gives 129.
    int blockUnits;
    bool zeroBlockField;
    size_t largestUpload;  // the largest packet the member sends, type byte included
};

const Negotiation kNegotiations[] = {
    {"crc_full_window2", true, true, 2, 8, false, 1025},
    {"checksum_full_window2", false, true, 2, 8, false, 1025},
    {"crc_short_stop_and_wait", true, false, 0, 8, false, 1025},
    {"checksum_short_window1", false, false, 1, 8, false, 1025},
    {"short_block_512", true, false, 2, 4, false, 513},
    {"full_block_128", true, true, 2, 1, false, 129},
    // A short "+" whose block field is 0 keeps the block size in force.
    {"short_zero_block_field", true, false, 2, 8, true, 1025},
};

class BPlusNegotiation : public TransferTest,
                         public ::testing::TestWithParam<std::tuple<TransferLine, Negotiation>> {
protected:
    BPlusNegotiation() : TransferTest(std::get<0>(GetParam())) { m_line = std::get<0>(GetParam()); }
    void SetUp() override
    {
        SetUpRig();
        const Negotiation& n = std::get<1>(GetParam());
        BPlusPeerOptions& o = rig.plan.options;
        o.crc = n.crc;
        o.fullParameters = n.full;
        o.window = n.window;
        o.blockUnits = n.blockUnits;
        o.zeroBlockField = n.zeroBlockField;
    }
    // 5123 bytes hold at least one full block at each negotiated size: five of 1024 and 3 bytes
    // over, or forty of 128 and 3 over. Without a full block the check of the largest packet could
    // not reach its expected value.
    const std::string data = RandomBytes(5 * 1024 + 3, 5);
};

TEST_P(BPlusNegotiation, BothDirections)
{
    rig.plan.data = data;
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(data, rig.folder + "file.bin");
    {
        // The lock is confined to this block because the same mutex is taken again after the
        // upload.
        std::lock_guard lock(rig.plan.mutex);
        // The member's parameters have this one size in each variant, whether the host uses the
        // full form or the short one.
        EXPECT_EQ(rig.plan.stats.clientParameters.size(), CBPlus::PARAMETERS_SIZE);
    }
    Upload(data);
    rig.plan.hostName = "up.bin";
    ASSERT_TRUE(rig.Transfer("PUT")) << rig.Describe();
    std::lock_guard lock(rig.plan.mutex);
    EXPECT_TRUE(rig.plan.received == data);
    // Measured on the upload because there the member sends the data blocks. An exact match shows
    // that it neither exceeds the agreed block nor stays below it.
    EXPECT_EQ(rig.plan.stats.largestPacket, std::get<1>(GetParam()).largestUpload);
}

INSTANTIATE_TEST_SUITE_P(Variants, BPlusNegotiation,
                         ::testing::Combine(::testing::Values(TransferLine::Telnet, TransferLine::Modem),
                                            ::testing::ValuesIn(kNegotiations)),
                         [](const auto& info) {
                             return std::string(TransferLineName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- Transfers that fail, and what is left of them

class BPlusFailure : public TransferTest, public ::testing::TestWithParam<TransferLine> {
protected:
    BPlusFailure() : TransferTest(GetParam()) { m_line = GetParam(); }
    void SetUp() override
    {
        SetUpRig();
        rig.plan.data = RandomBytes(10 * 1024, 3);
    }
    // A failed download must leave no trace in three places: the host's own result, the path kept
    // for the patrol, and the folder on disk.
    void ExpectNothingReceived()
    {
        EXPECT_FALSE(rig.plan.ok);
        EXPECT_EQ(GetDocConnection(rig.Doc()).GetBinaryTransfer().TakeReceivedPath(), "");
        EXPECT_FALSE(IsExistingFile(rig.folder + "file.bin")) << "a partial download was left";
    }
};

TEST_P(BPlusFailure, TheHostFallsSilentInTheMiddle)
{
    rig.plan.options.faults.silentAfter = 3;
    rig.plan.options.tries = 2;
    ASSERT_TRUE(rig.Transfer("GET", false)) << rig.Describe();
    // The member finds out about the silence by its own time limits, so its end is awaited
    // separately. Checking the folder while the transfer still runs could see a partial file that
    // is yet to be removed.
    ASSERT_TRUE(rig.RunUntil([&] { return !GetDocConnection(rig.Doc()).GetBinaryTransfer().IsRunning(); }, 60000));
    ExpectNothingReceived();
}

TEST_P(BPlusFailure, TheHostAbortsTheDownload)
{
    rig.plan.options.faults.abortAfter = 3;
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectNothingReceived();
    // The reason given by the host has to reach the member's log, not just the fact that the
    // transfer failed.
    EXPECT_TRUE(rig.Logged(IDS_TRANSFER_TEXT, "B protocol Failure: Transfer cancelled"));
}

TEST_P(BPlusFailure, AFailurePacketCountsWhateverItsNumber)
{
    rig.plan.options.faults.abortAfter = 2;
    // The failure packet carries '7' in place of the running number. It must end the transfer and
    // not be put aside as a packet out of sequence.
    rig.plan.options.failureSequence = '7';
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectNothingReceived();
    EXPECT_TRUE(rig.Logged(IDS_TRANSFER_TEXT, "B protocol Failure"));
}

TEST_P(BPlusFailure, TheHostAbortsTheUpload)
{
    Upload(rig.plan.data);
    rig.plan.hostName = "up.bin";
    rig.plan.options.faults.abortAfter = 3;
    ASSERT_TRUE(rig.Transfer("PUT")) << rig.Describe();
    EXPECT_FALSE(rig.plan.ok);
    EXPECT_TRUE(rig.Logged(IDS_TRANSFER_TEXT, "Transfer cancelled"));
}

TEST_P(BPlusFailure, TheMemberAbortsTheDownload)
{
    // A paced line keeps the transfer going long enough to be stopped in it.
    rig.plan.data = RandomBytes(1 << 20, 11);
    // One mebibyte is 8388608 bits, so at this speed the data takes at least 16.7 seconds. That
    // leaves time to abort in the middle, and the 3 second limit below cannot be met by simply
    // finishing.
    rig.plan.options.bitsPerSecond = 500000;
    rig.plan.options.tries = 2;
    // Start comes back while the transfer is still under way; Transfer would run it to its end and
    // leave nothing to abort.
    ASSERT_TRUE(rig.Start("GET"));
    CommPort& port = rig.Doc().GetCommPort();
    // Waiting for the first counted bytes makes sure that the abort hits a running transfer and
    // not its negotiation.
    ASSERT_TRUE(rig.RunUntil([&] { return port.m_nXferDone.load() > 0; }));
    port.m_bAbort = true;
    const uint32_t start = GetTickCount32();
    ASSERT_TRUE(rig.RunUntil([&] { return !GetDocConnection(rig.Doc()).GetBinaryTransfer().IsRunning(); }));
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    EXPECT_LT(GetTickCount32() - start, 3000u) << "the abort was not seen at once";
    EXPECT_EQ(rig.Doc().m_nTransferMode, 0);
    // The host goes on for a while; what matters is what the member kept.
    EXPECT_EQ(GetDocConnection(rig.Doc()).GetBinaryTransfer().TakeReceivedPath(), "");
    EXPECT_FALSE(IsExistingFile(rig.folder + "file.bin")) << "a partial download was left";
}

INSTANTIATE_TEST_SUITE_P(Lines, BPlusFailure, ::testing::Values(TransferLine::Telnet, TransferLine::Modem),
                         [](const auto& info) { return std::string(TransferLineName(info.param)); });

// ---- Names, the prompt after the transfer, identification (telnet is enough)

class BPlusNames : public TransferTest, public ::testing::Test {
protected:
    BPlusNames() : TransferTest(TransferLine::Telnet) {}
    void SetUp() override
    {
        SetUpRig();
        rig.plan.data = RandomBytes(3000, 8);
    }
};

// The host's name stays inside the download folder, and the file is named in
// the system's UTF-8 (the host's names are Shift-JIS).
TEST_F(BPlusNames, TheHostsNameStaysInsideTheDownloadFolder)
{
    // All cases download into one folder, so each expected name must be different; a repeated one
    // would be saved under a numbered name. Only the last part of a path counts, with a backslash
    // separating like a slash, and ".." and the empty name get substitutes.
    const struct {
        const char* hostName;
        const char* local;
    } cases[] = {{"../../escape.bin", "escape.bin"}, {"/etc/absolute.bin", "absolute.bin"},
                 {"dir\\sub\\back.bin", "back.bin"}, {"..", "_"}, {"", "download.bin"},
                 {"\x93\xFA\x96\x7B\x8C\xEA.bin", "日本語.bin"}};
    for (const auto& c : cases) {
        rig.plan.hostName = c.hostName;
        ASSERT_TRUE(rig.Transfer("GET")) << c.hostName << rig.Describe();
        ExpectDownloaded(rig.plan.data, rig.folder + c.local);
    }
    EXPECT_FALSE(IsExistingFile(rig.folder + "../escape.bin"));
}

TEST_F(BPlusNames, AnExistingFileIsKeptAndTheDownloadTakesANumberedName)
{
    WriteWholeFile(rig.folder + "file.bin", "earlier");
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    // The number goes before the extension, so file.bin becomes file.1.bin.
    ExpectDownloaded(rig.plan.data, rig.folder + "file.1.bin");
    EXPECT_EQ(ReadWholeFile(rig.folder + "file.bin"), "earlier");
}

// With the member's resume setting a file left by an earlier download goes on
// after its bytes when the host's first bytes match, else the host starts anew
// and the download takes a numbered name.
TEST_F(BPlusNames, ResumeGoesOnAfterTheBytesThatMatch)
{
    GetDocConnection(rig.Doc()).GetBinaryTransfer().m_bResume = true;
    WriteWholeFile(rig.folder + "file.bin", rig.plan.data.substr(0, 1000));
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(rig.plan.data, rig.folder + "file.bin");
    std::lock_guard lock(rig.plan.mutex);
    // The content alone would be the same if all 3000 bytes had been sent anew. This offset shows
    // that the transfer really went on after the 1000 bytes on disk.
    EXPECT_EQ(rig.plan.stats.resumedFrom, 1000u);
}

TEST_F(BPlusNames, AResumeThatDoesNotMatchStartsANumberedFile)
{
    GetDocConnection(rig.Doc()).GetBinaryTransfer().m_bResume = true;
    WriteWholeFile(rig.folder + "file.bin", "not the host's bytes");
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(rig.plan.data, rig.folder + "file.1.bin");
    EXPECT_EQ(ReadWholeFile(rig.folder + "file.bin"), "not the host's bytes");
    std::lock_guard lock(rig.plan.mutex);
    EXPECT_EQ(rig.plan.stats.resumedFrom, 0u);
    // Shows that the member did ask to resume and the host declined. An offset of 0 alone would
    // also fit a member that had not asked.
    EXPECT_FALSE(rig.plan.stats.resumeRequest.empty());
}

TEST_F(BPlusNames, AnArmedDownloadGoesWhereThePatrolSaid)
{
    // The trailing slash belongs to the folder, since the file name is appended directly to it.
    const std::string other = rig.folder + "mail/";
    ASSERT_EQ(std::system(("mkdir -p '" + other + "'").c_str()), 0);
    // The armed folder and name take precedence over the name the host announces, HOSTNAME.BIN.
    GetDocConnection(rig.Doc()).GetBinaryTransfer().ArmDownload(other, "subject.txt");
    rig.plan.hostName = "HOSTNAME.BIN";
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(rig.plan.data, other + "subject.txt");
    // Taken once; the next download has no arm.
    EXPECT_EQ(GetDocConnection(rig.Doc()).GetBinaryTransfer().TakeReceivedPath(), "");
}

TEST_F(BPlusNames, AnUploadSendsOnlyTheAnnouncedFile)
{
    // The host may ask for the file by the path the patrol typed or by its bare name.
    for (const std::string& asked : {rig.folder + "up.bin", std::string("up.bin")}) {
        Upload("announced");
        rig.plan.hostName = asked;
        ASSERT_TRUE(rig.Transfer("PUT")) << asked << rig.Describe();
        EXPECT_TRUE(rig.plan.ok) << asked;
        std::lock_guard lock(rig.plan.mutex);
        EXPECT_EQ(rig.plan.received, "announced") << asked;
    }
    // The file has to exist, so that the refusal below comes from the check of the name and not
    // from a missing file.
    WriteWholeFile(rig.folder + "secret.txt", "not for the host");
    // "../up.bin" ends in the armed name but is another path, and is refused. The third case arms
    // nothing after two refused requests for an armed up.bin, so it passes only if an arm does not
    // outlive the transfer it was made for.
    const struct {
        const char* hostName;
        const char* armed;
    } cases[] = {{"secret.txt", "up.bin"}, {"../up.bin", "up.bin"}, {"up.bin", ""}, {"secret.txt", ""}};
    for (const auto& c : cases) {
        Upload("announced", c.armed);
        rig.plan.hostName = c.hostName;
        ASSERT_TRUE(rig.Transfer("PUT")) << c.hostName << rig.Describe();
        EXPECT_FALSE(rig.plan.ok) << c.hostName;
        std::lock_guard lock(rig.plan.mutex);
        EXPECT_NE(rig.plan.stats.failure.find("Cannot access file"), std::string::npos) << c.hostName;
        EXPECT_EQ(rig.plan.received, "") << c.hostName;
    }
}

TEST_F(BPlusNames, ThePromptInTheSameReadAsTheLastPacketReachesTheEngine)
{
    // Far more than a line: all of it comes back, in its order.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "\r\nline " + std::to_string(i) + " of the host's text after the transfer";
    rig.plan.trailer = text + "\r\nNEXT\x81\x46";  // "NEXT：" in Shift-JIS
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(rig.plan.data, rig.folder + "file.bin");
    // Searched for as one piece, so a lost, repeated or swapped line among the forty makes it
    // fail, while other text before or after it does no harm.
    EXPECT_NE(rig.EngineText().find(rig.plan.trailer), std::string::npos) << rig.EngineText();
}

// The question comes on top of a normal download: the member must answer it exactly and still
// receive the whole file.
TEST_F(BPlusNames, TheHostAsksForTheIdentification)
{
    rig.plan.askIdentification = true;
    ASSERT_TRUE(rig.Transfer("GET")) << rig.Describe();
    ExpectDownloaded(rig.plan.data, rig.folder + "file.bin");
    std::lock_guard lock(rig.plan.mutex);
    EXPECT_EQ(rig.plan.stats.identification, CBPlus::IDENTIFICATION);
}

}  // namespace
