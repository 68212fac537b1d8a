// The serial port on a pseudo-terminal pair: the slave is opened as the port,
// the test plays the modem on the master side.

#include "platform/SerialPort.h"
#include "platform/Thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The master side of a pseudo-terminal, raw so that it passes bytes unchanged.
class PtyPair {
public:
    // A step that fails returns early and leaves m_slavePath empty, so IsOpen() is false even if
    // m_master holds a valid descriptor; the destructor still closes that one.
    PtyPair()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        // ptsname_r fills a buffer of the caller; plain ptsname returns shared static storage.
        char name[128];
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            return;
        m_slavePath = name;
        // Raw mode drops echo, line editing and CR/LF translation. O_NONBLOCK makes read and write
        // return -1 instead of blocking, which Send() and Receive() need to reach their WaitFor()
        // branch.
        termios t{};
        ::tcgetattr(m_master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() { CloseMaster(); }
    // A copy would hold the same descriptor, and both destructors would close it.
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    bool IsOpen() const { return m_master >= 0 && !m_slavePath.empty(); }

    // Tests call this early to play a hangup. The -1 keeps the destructor from closing a
    // descriptor number that may by then belong to something else.
    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    void Send(const std::string& bytes)
    {
        // A write may take just part of the bytes, so done advances by what was taken. With no
        // room the loop polls for up to 100 ms and tries again from the same place.
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                WaitFor(POLLOUT, 100);
        }
    }

    // Reads until count bytes came or the time passed.
    std::string Receive(size_t count, uint32_t timeoutMs = 2000)
    {
        std::string got;
        const uint32_t start = GetTickCount32();
        // The unsigned difference stays right when the 32-bit tick count wraps: start 0xFFFFFFF0
        // and now 0x10 give 32 ms.
        while (got.size() < count && GetTickCount32() - start < timeoutMs) {
            char buf[4096];
            // Asking for no more than is still missing leaves later bytes in the terminal for the
            // next call.
            const ssize_t n = ::read(m_master, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
            else
                WaitFor(POLLIN, 20);
        }
        return got;
    }

    // Everything the master can read now and within a short quiet spell.
    std::string ReceiveAll()
    {
        std::string got;
        for (;;) {
            // The count of 1 MiB is far above what the tests expect here, so a round normally ends
            // by its 50 ms limit. A round without a byte is the quiet spell that ends the loop.
            std::string more = Receive(1 << 20, 50);
            if (more.empty())
                return got;
            got += more;
        }
    }

private:
    void WaitFor(short events, int ms)
    {
        // The result is ignored because the callers try their read or write again anyway. After
        // CloseMaster() the descriptor is -1, which poll skips, so the call just sleeps for ms.
        pollfd p{m_master, events, 0};
        ::poll(&p, 1, ms);
    }

    int m_master = -1;
    std::string m_slavePath;
};

std::string AllByteValues()
{
    std::string s;
    // The counter is an int because a char could not reach 256 to end the loop. The string starts
    // with a NUL byte, so it has to be passed with its length, not as a C string.
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

// Reads from the port until count bytes came or the time passed.
std::string ReadPort(CSerialPort& port, size_t count, uint32_t timeoutMs = 2000)
{
    std::string got;
    const uint32_t start = GetTickCount32();
    while (got.size() < count && GetTickCount32() - start < timeoutMs) {
        char buf[512];
        size_t n = 0;
        // A result other than Ok, such as a hangup, ends the loop at once, and the caller gets the
        // bytes read so far. A short string is thus the sign of failure.
        if (port.Read(buf, std::min(sizeof buf, count - got.size()), n) != SerialResult::Ok)
            break;
        got.append(buf, n);
        // With the fixture's timeouts Read() may report Ok with no bytes at once; the pause keeps
        // the loop from spinning.
        if (n == 0)
            SleepMs(5);
    }
    return got;
}

// Waits (at most 5 s) until the condition holds: the state a step acts on,
// instead of a sleep that guesses how long it takes to come.
bool WaitUntil(const std::function<bool()>& condition)
{
    // 1000 rounds of 5 ms make the 5 s, plus the time the condition itself takes. The condition
    // runs many times, so one with side effects, like the probe write in StopOutput(), must bear
    // repeating.
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        SleepMs(5);
    }
    // One more look catches a state that came during the last sleep.
    return condition();
}

// Sends XOFF and waits until the driver has stopped the output: a probe write
// then times out with nothing written (a stopped line takes no bytes).
bool StopOutput(CSerialPort& port, PtyPair& pty)
{
    // The caller must have set XonXoff flow, or the byte is plain input, and a short write
    // timeout, because a probe on the stopped line lasts until that timeout.
    pty.Send("\x13");
    return WaitUntil([&] {
        size_t written = 0;
        if (port.Write("?", 1, written) == SerialResult::TimedOut && written == 0)
            return true;
        pty.ReceiveAll();  // the probe went out before the stop: not data of the test
        return false;
    });
}

// Waits up to 2 s (400 times 5 ms) for input to reach the port's queue, so that a following Read()
// or Purge() does not run ahead of the bytes just sent.
bool WaitUntilInputQueued(CSerialPort& port, size_t count)
{
    for (int i = 0; i < 400; ++i) {
        size_t in = 0, out = 0;
        // More bytes than expected give false at once: a stray echo or a leftover byte fails the
        // test instead of passing unnoticed.
        if (port.QueueCounts(in, out) == SerialResult::Ok && in >= count)
            return in == count;
        SleepMs(5);
    }
    return false;
}

// A new terminal pair and an open port for each test, so no settings, queued bytes or event mask
// carry over.
class SerialPortOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_EQ(port.Open(pty.SlavePath()), SerialResult::Ok) << port.LastErrorText();
        SerialSettings s;
        // SpeedZeroIsRefusedAndSettingsStay relies on this value to see that a refused Configure()
        // changed nothing.
        s.baudRate = 38400;
        ASSERT_EQ(port.Configure(s), SerialResult::Ok);
    }

    // Starts from default settings, so the speed set in SetUp() is replaced by the default as
    // well, not just the flow mode.
    void SetFlow(SerialFlow flow)
    {
        SerialSettings s;
        s.flow = flow;
        ASSERT_EQ(port.Configure(s), SerialResult::Ok);
    }

    // Members are destroyed in reverse order: the port goes first, while the master is still open,
    // so teardown does not run into a hangup.
    PtyPair pty;
    CSerialPort port;
};

}  // namespace

// ---- opening ----

TEST(SerialPortOpen, FailuresSayWhy)
{
    // mkstemp overwrites the six X in place, so this must be a writable array. The result is a
    // path that exists and opens but is no terminal.
    char fileName[] = "/tmp/velumin-serial-XXXXXX";
    const int fd = ::mkstemp(fileName);
    ASSERT_GE(fd, 0);
    ::close(fd);

    struct Case {
        std::string path;
        SerialResult expected;
    } cases[] = {
        {"/dev/velumin-no-such-port", SerialResult::NotFound},
        {"/nonexistent-dir/ttyS0", SerialResult::NotFound},
        {fileName, SerialResult::NotATerminal},
        {"", SerialResult::InvalidArgument},
    };
    // A new port for each case keeps an error left by one path from showing up in the next.
    for (const Case& c : cases) {
        CSerialPort port;
        EXPECT_EQ(port.Open(c.path), c.expected) << c.path;
        EXPECT_FALSE(port.IsOpen()) << c.path;
    }
    ::unlink(fileName);

    // After a failed open the object still has to tell the cause: the system's error number and a
    // text that names the path.
    CSerialPort missing;
    EXPECT_EQ(missing.Open("/dev/velumin-no-such-port"), SerialResult::NotFound);
    EXPECT_EQ(missing.LastSystemError(), ENOENT);
    EXPECT_NE(missing.LastErrorText().find("/dev/velumin-no-such-port"), std::string::npos);
    EXPECT_STREQ(SerialResultText(SerialResult::NotFound), "no such serial device");
}

TEST(SerialPortOpen, DeviceIsNotSharedAndCanBeOpenedAgainAfterClose)
{
    PtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    CSerialPort first, second;
    ASSERT_EQ(first.Open(pty.SlavePath()), SerialResult::Ok);
    // The same object refuses a second Open() as a wrong call, while another object finds the
    // device itself taken and gets Busy.
    EXPECT_EQ(first.Open(pty.SlavePath()), SerialResult::InvalidArgument);  // already open
    EXPECT_EQ(second.Open(pty.SlavePath()), SerialResult::Busy);
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    // This works only if Close() gave up the exclusive hold along with the descriptor.
    EXPECT_EQ(second.Open(pty.SlavePath()), SerialResult::Ok) << second.LastErrorText();
    EXPECT_EQ(second.DevicePath(), pty.SlavePath());
}

TEST(SerialPortOpen, CallsOnAClosedPortReportClosed)
{
    CSerialPort port;
    char buf[4];
    // The 99 shows that the calls set their output: n must be 0 after a failed write, not left as
    // it was.
    size_t n = 99;
    uint32_t events = 99;
    size_t in, out;
    EXPECT_EQ(port.Write("x", 1, n), SerialResult::Closed);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Closed);
    EXPECT_EQ(port.WaitCommEvent(events, 10), SerialResult::Closed);
    EXPECT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Closed);
    EXPECT_EQ(port.Configure(SerialSettings{}), SerialResult::Closed);
    EXPECT_EQ(port.SetDtr(true), SerialResult::Closed);
    EXPECT_EQ(port.QueueCounts(in, out), SerialResult::Closed);
    // Carrier() has no result code to return, so a closed port shows as an unknown carrier.
    EXPECT_EQ(port.Carrier(), CarrierState::Unknown);
    port.Close();  // closing twice is harmless
}

// ---- settings ----

TEST(SerialFlowSetting, MapsAccessPointValues)
{
    EXPECT_EQ(SerialFlowFromSetting(1), SerialFlow::RtsCts);
    EXPECT_EQ(SerialFlowFromSetting(2), SerialFlow::XonXoff);
    // Values outside 1 and 2, negative ones included, fall back to no flow control instead of an
    // error.
    for (int other : {0, 3, -1, 100})
        EXPECT_EQ(SerialFlowFromSetting(other), SerialFlow::None) << other;
}

TEST_F(SerialPortOnPty, TakesSpeedsAndFlowModes)
{
    // 14400 and 28800 are modem speeds without a standard terminal code.
    const uint32_t speeds[] = {300, 2400, 9600, 14400, 19200, 28800, 38400, 57600, 115200};
    const SerialFlow flows[] = {SerialFlow::None, SerialFlow::RtsCts, SerialFlow::XonXoff};
    // Nine speeds times three flow modes give 27 changes on one open port, so leftovers of the
    // mode before would show in the settings read back.
    for (uint32_t speed : speeds) {
        for (SerialFlow flow : flows) {
            SerialSettings want;
            want.baudRate = speed;
            want.flow = flow;
            ASSERT_EQ(port.Configure(want), SerialResult::Ok) << speed;
            SerialSettings got;
            ASSERT_EQ(port.GetSettings(got), SerialResult::Ok);
            EXPECT_EQ(got.baudRate, speed);
            EXPECT_EQ(got.flow, flow) << speed;
        }
    }
}

TEST_F(SerialPortOnPty, FlowNoneClearsAnEarlierFlowMode)
{
    // The first call matters: without a mode to remove, the check would pass even if None left the
    // old flags alone.
    SetFlow(SerialFlow::RtsCts);
    SetFlow(SerialFlow::None);
    SerialSettings got;
    ASSERT_EQ(port.GetSettings(got), SerialResult::Ok);
    EXPECT_EQ(got.flow, SerialFlow::None);
}

TEST_F(SerialPortOnPty, SpeedZeroIsRefusedAndSettingsStay)
{
    SerialSettings zero;
    zero.baudRate = 0;  // to a terminal driver this would mean "hang up"
    EXPECT_EQ(port.Configure(zero), SerialResult::InvalidArgument);
    SerialSettings got;
    ASSERT_EQ(port.GetSettings(got), SerialResult::Ok);
    // This is the speed from SetUp(); a refused call must leave the driver's settings whole.
    EXPECT_EQ(got.baudRate, 38400u);
}

TEST_F(SerialPortOnPty, TimeoutsAreKept)
{
    // The first value is the read interval and the last the write total; different numbers reveal
    // swapped fields.
    SerialTimeouts t{1, 0, 0, 0, 5000};
    ASSERT_EQ(port.SetTimeouts(t), SerialResult::Ok);
    EXPECT_EQ(port.Timeouts().readIntervalMs, 1u);
    EXPECT_EQ(port.Timeouts().writeTotalConstantMs, 5000u);
}

// ---- data ----

TEST_F(SerialPortOnPty, RawBytesPassBothWaysUnchanged)
{
    // Every byte value, CR, LF, the interrupt and flow characters included: no
    // translation, no echo, no signals.
    const std::string bytes = AllByteValues() + "\r\n\r" + AllByteValues();
    // The data is 256 + 3 + 256 = 515 bytes, more than the 512-byte buffer in ReadPort(), so the
    // way back takes at least two reads.
    size_t written = 0;
    ASSERT_EQ(port.Write(bytes.data(), bytes.size(), written), SerialResult::Ok);
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(pty.Receive(bytes.size()), bytes);

    pty.Send(bytes);
    EXPECT_EQ(ReadPort(port, bytes.size()), bytes);
    EXPECT_EQ(pty.ReceiveAll(), "");  // nothing echoed back
}

TEST_F(SerialPortOnPty, ReadReturnsWhatIsWaitingAtOnce)
{
    char buf[64];
    size_t n = 99;
    const uint32_t start = GetTickCount32();
    // An empty queue is not an error: with the fixture's timeouts Read() gives Ok and 0 bytes
    // without waiting.
    ASSERT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Ok);
    EXPECT_EQ(n, 0u);
    EXPECT_LT(GetTickCount32() - start, 1000u);

    pty.Send("ATZ\r");
    // Read() takes what is there, so reading before all four bytes are queued could return part of
    // the command.
    ASSERT_TRUE(WaitUntilInputQueued(port, 4));
    ASSERT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Ok);
    EXPECT_EQ(std::string(buf, n), "ATZ\r");
}

TEST_F(SerialPortOnPty, ReadWaitsWithinTheTotalTimeoutOnly)
{
    // The third value limits the whole read; here it runs out with nothing received, which is
    // again Ok with 0 bytes.
    ASSERT_EQ(port.SetTimeouts({0, 0, 150, 0, 0}), SerialResult::Ok);
    char buf[16];
    size_t n = 99;
    uint32_t start = GetTickCount32();
    ASSERT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Ok);
    EXPECT_EQ(n, 0u);
    // The check allows 10 ms less than the 150 ms set, for the coarseness of the clock.
    EXPECT_GE(GetTickCount32() - start, 140u);

    CThread sender;
    sender.Start([&] { SleepMs(30); pty.Send("OK"); });
    // The bytes come after about 30 ms, and 20 ms of silence after them ends the read. Without the
    // interval it would wait for 16 bytes until the 5000 ms were over.
    ASSERT_EQ(port.SetTimeouts({20, 0, 5000, 0, 0}), SerialResult::Ok);
    start = GetTickCount32();
    ASSERT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Ok);
    EXPECT_EQ(std::string(buf, n), "OK");
    EXPECT_LT(GetTickCount32() - start, 2000u);  // the interval ended it, not the total
}

TEST_F(SerialPortOnPty, WriteToAFullLineEndsAtItsTimeoutAndGoesOnWhenRead)
{
    ASSERT_EQ(port.SetTimeouts({0, 0, 0, 0, 300}), SerialResult::Ok);
    const std::string big(1 << 20, 'x');  // far more than a pseudo-terminal buffers
    size_t written = 0;
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(port.Write(big.data(), big.size(), written), SerialResult::TimedOut);
    // The count must be exact even on a time-out, because the second write below goes on from that
    // offset.
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    EXPECT_GE(GetTickCount32() - start, 250u);
    EXPECT_LT(GetTickCount32() - start, 3000u);

    // The reader thread adds to this while the test thread polls it, hence the atomic.
    std::atomic<size_t> drained{0};
    std::atomic<bool> stop{false};
    CThread reader;
    reader.Start([&] {
        while (!stop)
            drained += pty.Receive(1 << 20, 50).size();
    });
    // The write total is back to 0, so the 300 ms limit no longer applies and the rest can take as
    // long as the reader needs.
    ASSERT_EQ(port.SetTimeouts({0, 0, 20000, 0, 0}), SerialResult::Ok);
    size_t rest = 0;
    EXPECT_EQ(port.Write(big.data() + written, big.size() - written, rest), SerialResult::Ok);
    EXPECT_EQ(written + rest, big.size());
    // The write returns once the terminal has taken the bytes, which may be before the master has
    // read them. Up to 2 s are given for the remainder.
    for (int i = 0; i < 200 && drained < big.size(); ++i)
        SleepMs(10);
    // The reader looks at the flag between calls to Receive(), so it leaves after about 50 ms; the
    // total is final once it is joined.
    stop = true;
    reader.Join();
    EXPECT_EQ(drained.load(), big.size());
}

TEST_F(SerialPortOnPty, XoffStopsOutputAndXonResumesIt)
{
    SetFlow(SerialFlow::XonXoff);
    // StopOutput() probes with writes that run into this limit, so it is kept short.
    ASSERT_EQ(port.SetTimeouts({0, 0, 0, 0, 200}), SerialResult::Ok);
    ASSERT_TRUE(StopOutput(port, pty));
    size_t written = 0;
    EXPECT_EQ(port.Write("AT\r", 3, written), SerialResult::TimedOut);
    EXPECT_EQ(pty.ReceiveAll(), "");

    // Until the driver has taken the XON the write times out without a byte.
    pty.Send("\x11");
    // Repeating the write cannot double the command, because it is repeated only while the last
    // try wrote nothing. The master must therefore see "AT\r" exactly once.
    SerialResult resumed = SerialResult::TimedOut;
    EXPECT_TRUE(WaitUntil([&] {
        resumed = port.Write("AT\r", 3, written);
        return resumed != SerialResult::TimedOut || written != 0;
    }));
    EXPECT_EQ(resumed, SerialResult::Ok);
    EXPECT_EQ(pty.ReceiveAll(), "AT\r");

    // The flow characters are the driver's, not data for the reader.
    pty.Send("a\x13\x11" "b");
    // The literal above is in two parts because "\x11b" would be read as a single hex escape. XOFF
    // and XON come as a pair, so the output is left running.
    EXPECT_EQ(ReadPort(port, 2), "ab");
}

// ---- queues ----

TEST_F(SerialPortOnPty, QueueCountsAndPurge)
{
    pty.Send(std::string(100, 'q'));
    ASSERT_TRUE(WaitUntilInputQueued(port, 100));
    // The two start values differ from the expected 100 and 0, so a call that sets nothing is
    // noticed.
    size_t in = 0, out = 99;
    ASSERT_EQ(port.QueueCounts(in, out), SerialResult::Ok);
    EXPECT_EQ(in, 100u);
    EXPECT_EQ(out, 0u);  // a pseudo-terminal hands output on at once

    // The purge must drop the bytes for good: the count falls to 0 and a read after it finds
    // nothing.
    EXPECT_EQ(port.Purge(SERIAL_PURGE_INPUT), SerialResult::Ok);
    ASSERT_EQ(port.QueueCounts(in, out), SerialResult::Ok);
    EXPECT_EQ(in, 0u);
    char buf[16];
    size_t n = 99;
    ASSERT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Ok);
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(port.Purge(SERIAL_PURGE_INPUT | SERIAL_PURGE_OUTPUT), SerialResult::Ok);
    // A purge that names neither queue is a wrong call, not a successful purge of nothing.
    EXPECT_EQ(port.Purge(0), SerialResult::InvalidArgument);
    // The queue was already empty above, so waiting for it to fall to 0 must not run into the 100
    // ms.
    EXPECT_EQ(port.WaitOutputQueue(0, 100), SerialResult::Ok);
}

TEST_F(SerialPortOnPty, OutputPurgeAbortsAStoppedWrite)
{
    SetFlow(SerialFlow::XonXoff);
    // Short for the probes of StopOutput(), then raised to 10 s below, so that the purge and not
    // the time-out ends the write.
    ASSERT_EQ(port.SetTimeouts({0, 0, 0, 0, 200}), SerialResult::Ok);
    ASSERT_TRUE(StopOutput(port, pty));
    ASSERT_EQ(port.SetTimeouts({0, 0, 0, 0, 10000}), SerialResult::Ok);
    // The -1 stands for "no result yet" until the writer thread has stored one.
    std::atomic<int> result{-1};
    CThread writer;
    writer.Start([&] {
        size_t written = 0;
        result = static_cast<int>(port.Write("ATH\r", 4, written));
    });
    // A purge that comes before the write has noted the purge count does not end it.
    ASSERT_TRUE(WaitUntil([&] { return port.IsWriteInProgress(); }));
    // Far below the write's own 10 s: if the purge did not wake the writer, both this limit and
    // the result would fail.
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(port.Purge(SERIAL_PURGE_OUTPUT), SerialResult::Ok);
    writer.Join();
    EXPECT_EQ(result, static_cast<int>(SerialResult::Aborted));
    EXPECT_LT(GetTickCount32() - start, 2000u);
}

// ---- modem lines ----

TEST_F(SerialPortOnPty, ModemLinesAreReportedAsUnsupported)
{
    // A pseudo-terminal has no DTR, no carrier and no break line; the calls must
    // say so (or quietly succeed) and leave the port usable.
    const SerialResult dtrOn = port.SetDtr(true);
    // The results are gathered first and judged together below, since either answer is accepted.
    const SerialResult dtrOff = port.SetDtr(false);
    const SerialResult breakOn = port.SetBreak(true);
    const SerialResult breakOff = port.SetBreak(false);
    for (SerialResult r : {dtrOn, dtrOff, breakOn, breakOff})
        EXPECT_TRUE(r == SerialResult::Ok || r == SerialResult::NotSupported) << SerialResultText(r);

    // The 99 must turn to 0: an unsupported query may not leave a caller with line bits that look
    // real.
    uint32_t lines = 99;
    EXPECT_EQ(port.GetModemLines(lines), SerialResult::NotSupported);
    EXPECT_EQ(lines, 0u);
    EXPECT_EQ(port.Carrier(), CarrierState::Unknown);

    // A plain write shows that the refused calls above, the break included, did not leave the
    // output held.
    size_t written = 0;
    EXPECT_EQ(port.Write("+", 1, written), SerialResult::Ok);
    EXPECT_EQ(pty.Receive(1), "+");
}

// ---- the comm-event wait ----

TEST_F(SerialPortOnPty, EventWaitEndsOnArrivingBytes)
{
    // Carrier changes are armed as well, yet the result must hold the receive bit alone, because
    // only bytes arrive.
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR | SERIAL_EV_RLSD), SerialResult::Ok);
    CThread sender;
    sender.Start([&] { SleepMs(50); pty.Send("CONNECT\r\n"); });
    uint32_t events = 0;
    const uint32_t start = GetTickCount32();
    ASSERT_EQ(port.WaitCommEvent(events, 5000), SerialResult::Ok);
    EXPECT_EQ(events, SERIAL_EV_RXCHAR);
    EXPECT_LT(GetTickCount32() - start, 3000u);
    // After the join the whole text has been sent, so the second wait starts with input in the
    // queue.
    sender.Join();

    // Input already waiting counts at once: a byte that came before the wait
    // is not missed.
    ASSERT_EQ(port.WaitCommEvent(events, 5000), SerialResult::Ok);
    EXPECT_EQ(events, SERIAL_EV_RXCHAR);
    // The waits just looked at the input and took nothing: all nine bytes, CR and LF included, are
    // still there.
    EXPECT_EQ(ReadPort(port, 9), "CONNECT\r\n");
}

TEST_F(SerialPortOnPty, EventWaitReportsOutputGoneOncePerWrite)
{
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR | SERIAL_EV_TXEMPTY), SerialResult::Ok);
    size_t written = 0;
    ASSERT_EQ(port.Write("AT\r", 3, written), SerialResult::Ok);
    uint32_t events = 0;
    ASSERT_EQ(port.WaitCommEvent(events, 2000), SerialResult::Ok);
    // Receiving is armed too, but nothing came in, so the empty output is the one event reported.
    EXPECT_EQ(events, SERIAL_EV_TXEMPTY);
    // The output is still empty, but that was reported already; without another write the wait has
    // nothing to tell and runs into its limit.
    EXPECT_EQ(port.WaitCommEvent(events, 50), SerialResult::TimedOut);
    EXPECT_EQ(events, 0u);
}

TEST_F(SerialPortOnPty, EventWaitEndsOnTimeout)
{
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR | SERIAL_EV_RLSD), SerialResult::Ok);
    uint32_t events = 99;
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(port.WaitCommEvent(events, 120), SerialResult::TimedOut);
    EXPECT_EQ(events, 0u);
    EXPECT_GE(GetTickCount32() - start, 110u);
    // A limit of 0 makes the call a plain look at the events, with the same result when there are
    // none.
    EXPECT_EQ(port.WaitCommEvent(events, 0), SerialResult::TimedOut);
}

TEST_F(SerialPortOnPty, SettingTheMaskFromAnotherThreadEndsTheWait)
{
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Ok);
    struct Case {
        const char* what;
        // The first case sets the same mask again, which shows that the call itself ends the wait
        // and not a change of value.
        uint32_t newMask;
    } cases[] = {{"re-arm", SERIAL_EV_RXCHAR}, {"disarm", 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Ok);
        CThread other;
        other.Start([&] {
            // The mask must be set while the wait runs. ARearmBeforeTheWaitDoesNotEndIt shows that
            // an earlier call has no effect on it.
            WaitUntil([&] { return port.IsEventWaitInProgress(); });
            port.SetEventMask(c.newMask);
        });
        uint32_t events = 99;
        const uint32_t start = GetTickCount32();
        EXPECT_EQ(port.WaitCommEvent(events, 10000), SerialResult::Cancelled) << c.what;
        EXPECT_EQ(events, 0u);
        EXPECT_LT(GetTickCount32() - start, 5000u) << c.what;
        // Joined before the next round, so that a late SetEventMask() cannot change the mask of
        // that round.
        other.Join();
    }
    // Disarmed: a wait ends at once.
    uint32_t events = 99;
    const uint32_t start = GetTickCount32();
    // The last case left the mask at 0, so no event could end the wait; Cancelled at once spares
    // the caller the 10 s.
    EXPECT_EQ(port.WaitCommEvent(events, 10000), SerialResult::Cancelled);
    EXPECT_LT(GetTickCount32() - start, 1000u);
}

TEST_F(SerialPortOnPty, ARearmBeforeTheWaitDoesNotEndIt)
{
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Ok);
    // The second call is the re-arm. It must not be remembered and cancel the wait that starts
    // afterwards.
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Ok);
    uint32_t events = 0;
    EXPECT_EQ(port.WaitCommEvent(events, 60), SerialResult::TimedOut);
}

TEST_F(SerialPortOnPty, OnlyOneEventWaitAtATime)
{
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Ok);
    std::atomic<int> first{-1};
    CThread waiter;
    waiter.Start([&] {
        uint32_t events = 0;
        first = static_cast<int>(port.WaitCommEvent(events, 10000));
    });
    // Without this the test thread might start its wait first and be the one that is let in.
    ASSERT_TRUE(WaitUntil([&] { return port.IsEventWaitInProgress(); }));
    uint32_t events = 0;
    EXPECT_EQ(port.WaitCommEvent(events, 10), SerialResult::Busy);
    // The byte ends the first wait with Ok, so the refused call did not disturb it.
    pty.Send("x");
    waiter.Join();
    EXPECT_EQ(first, static_cast<int>(SerialResult::Ok));
}

// ---- ends of the line ----

TEST(SerialPortClose, EndsEveryWaitInProgress)
{
    // Each case leaves a thread blocked in the port; Close() from another
    // thread must end the call with Closed and then close the device.
    struct Case {
        const char* what;
        // Runs on the test thread before the blocked call starts, and prepares the port so that
        // the call cannot finish by itself.
        std::function<void(CSerialPort&, PtyPair&)> setUp;
        // Runs on its own thread. The limits of 20 s are far above the 3 s allowed for Close(), so
        // a time-out cannot pass for a wake-up.
        std::function<SerialResult(CSerialPort&)> blocked;
    } cases[] = {
        {"comm-event wait",
         [](CSerialPort& port, PtyPair&) { port.SetEventMask(SERIAL_EV_RXCHAR | SERIAL_EV_RLSD); },
         [](CSerialPort& port) {
             uint32_t events = 0;
             return port.WaitCommEvent(events, 20000);
         }},
        {"read waiting for its first byte",
         [](CSerialPort& port, PtyPair&) { port.SetTimeouts({0, 0, 20000, 0, 0}); },
         [](CSerialPort& port) {
             char buf[16];
             size_t n = 0;
             return port.Read(buf, sizeof buf, n);
         }},
        {"write stopped by XOFF",
         [](CSerialPort& port, PtyPair& pty) {
             SerialSettings s;
             s.flow = SerialFlow::XonXoff;
             port.Configure(s);
             // The short limit serves the probes in StopOutput(); the long one below is for the
             // write that has to stay blocked.
             port.SetTimeouts({0, 0, 0, 0, 200});
             StopOutput(port, pty);
             port.SetTimeouts({0, 0, 0, 0, 20000});
         },
         [](CSerialPort& port) {
             size_t written = 0;
             return port.Write("ATDT\r", 5, written);
         }},
    };
    for (const Case& c : cases) {
        PtyPair pty;
        CSerialPort port;
        ASSERT_EQ(port.Open(pty.SlavePath()), SerialResult::Ok);
        c.setUp(port, pty);
        std::atomic<int> result{-1};
        CThread blocked;
        blocked.Start([&] { result = static_cast<int>(c.blocked(port)); });
        // The call must be inside the port before the close. If Close() came first, the call would
        // also return Closed, and nothing would be proved about waking it.
        ASSERT_TRUE(WaitUntil([&] { return port.CallsInProgress() == 1; })) << c.what;
        EXPECT_EQ(result, -1) << c.what << " ended before the close";
        const uint32_t start = GetTickCount32();
        port.Close();
        EXPECT_LT(GetTickCount32() - start, 3000u) << c.what;
        // Until the join the thread may not have stored its result, even though Close() has
        // returned.
        blocked.Join();
        EXPECT_EQ(result, static_cast<int>(SerialResult::Closed)) << c.what;
        EXPECT_FALSE(port.IsOpen()) << c.what;
    }
}

TEST_F(SerialPortOnPty, OtherEndClosingIsAHangup)
{
    ASSERT_EQ(port.SetEventMask(SERIAL_EV_RXCHAR), SerialResult::Ok);
    pty.CloseMaster();
    uint32_t events = 0;
    // The wait is armed for received bytes alone, yet the end of the line must still end it, and
    // not as a time-out.
    EXPECT_EQ(port.WaitCommEvent(events, 2000), SerialResult::Hangup);
    char buf[8];
    size_t n = 0;
    // Hangup, not Ok with 0 bytes, lets a reader tell a dead line from a quiet one.
    EXPECT_EQ(port.Read(buf, sizeof buf, n), SerialResult::Hangup);
    EXPECT_EQ(port.Write("x", 1, n), SerialResult::Hangup);
    port.Close();
}
