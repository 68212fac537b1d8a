// The document's line over a pseudo-terminal: the test plays the modem on the
// master side (or lets the fake modem of the test host do it), the test thread is
// the UI thread with the main window's relay.

#include "LineTestSupport.h"

#include "framework/Messages.h"
#include "patrol/DocConnection.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolRequests.h"
#include "patrol/SerialReader.h"
#include "testhost/ModemHost.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t IDS_LINE_CONNECTED = 16832;
constexpr uint32_t IDS_LINE_CUT = 16833;
constexpr uint32_t IDS_HANGING_UP = 16880;
constexpr uint32_t IDS_BREAK_SENT = 16846;
constexpr uint32_t IDS_SELECT_PORT = 1049;
constexpr uint32_t IDS_PORT_NOT_OPEN = 28698;
constexpr uint32_t IDS_CONFIRM_DISCONNECT = 18197;

class LineOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pty.IsOpen());
        m_bench.UseDevice(m_pty.SlavePath());
    }

    // Open, and wait until the reader has given its first notice and armed the port.
    void OpenLine()
    {
        ASSERT_TRUE(m_bench.Open());
        ASSERT_TRUE(m_bench.RunUntil([&] { return m_bench.Port().m_hInWaitEvent.IsSet(); }));
    }

    // The modem's "CONNECT", as the modem dialogue reports it from its own thread.
    void Connect()
    {
        CThread dialogue;
        dialogue.Start([] { PostModemConnect(); });
        dialogue.Join();
        ASSERT_TRUE(m_bench.RunUntil([&] { return m_bench.Doc().IsOnline(); }));
    }

    bool EngineHas(const std::string& text)
    {
        return m_bench.Host().PeekReceived().find(text) != std::string::npos;
    }

    CPtyMaster m_pty;
    CLineBench m_bench;
};

TEST_F(LineOnPty, OpenSendReceiveAndHangUp)
{
    OpenLine();
    EXPECT_TRUE(m_bench.Port().IsReaderRunning());
    // A second open finds the port open and changes nothing.
    EXPECT_TRUE(m_bench.Open());

    EXPECT_TRUE(m_bench.Doc().SendString("ATZ\r"));
    EXPECT_EQ(m_pty.Receive(4), "ATZ\r");

    ASSERT_TRUE(m_pty.Send("\r\nOK\r\n"));
    EXPECT_TRUE(m_bench.RunUntil([&] { return EngineHas("\r\nOK\r\n"); }));
    // A second block after the UI thread handed the turn back.
    ASSERT_TRUE(m_pty.Send("more text"));
    EXPECT_TRUE(m_bench.RunUntil([&] { return EngineHas("OK\r\nmore text"); }));

    // Not online: the hang-up only ends the reader, which closes the port.
    m_bench.Doc().HangUp(false);
    EXPECT_FALSE(m_bench.Port().HasReader());
    EXPECT_FALSE(m_bench.Port().m_hComm.IsOpen());
    EXPECT_FALSE(m_bench.Doc().SendString("x"));
}

TEST_F(LineOnPty, EmptyTextSendsNothingAndLongSendsArriveWhole)
{
    OpenLine();
    EXPECT_TRUE(m_bench.Doc().SendString(""));
    EXPECT_TRUE(m_bench.Doc().SendString(nullptr));
    EXPECT_EQ(m_pty.Drain(100), "");

    // More than two send buffers: the buffer is written whenever it is full and
    // the rest by the final flush, in order.
    std::string text;
    for (int i = 0; i < 4500; ++i)
        text += static_cast<char>('A' + i % 26);
    EXPECT_TRUE(m_bench.Doc().SendBytes(text.data(), text.size()));
    EXPECT_EQ(m_pty.Receive(text.size()), text);
    EXPECT_EQ(m_bench.Port().m_nSend, 0);
    EXPECT_FALSE(GetDocConnection(m_bench.Doc()).IsSendBuffering());
}

TEST_F(LineOnPty, PseudoTerminalGoesOnlineOnlyOnConnect)
{
    OpenLine();
    // A pty reports no carrier: its notices say nothing, online follows "CONNECT".
    ASSERT_EQ(m_bench.Port().m_hComm.Carrier(), CarrierState::Unknown);
    EXPECT_TRUE(m_bench.Doc().IsCarrierIgnored());
    EXPECT_FALSE(m_bench.Doc().IsOnline());
    GetApp().PostToMainWnd(WM_KAV_SERIALNOTIFY, 0, SERIAL_CARRIER_ON);
    m_bench.Queue().RunUntilIdle();
    EXPECT_FALSE(m_bench.Doc().IsOnline());

    Connect();
    EXPECT_TRUE(m_bench.EventLogged(IDS_LINE_CONNECTED));
    // Bytes still flow once online.
    ASSERT_TRUE(m_pty.Send("n-ID  --->"));
    EXPECT_TRUE(m_bench.RunUntil([&] { return EngineHas("n-ID  --->"); }));

    // With a carrier that cannot drop, the hang-up ends the line at once.
    m_bench.Doc().HangUp(false);
    EXPECT_FALSE(m_bench.Doc().IsOnline());
    EXPECT_TRUE(m_bench.EventLogged(IDS_HANGING_UP));
    EXPECT_TRUE(m_bench.EventLogged(IDS_LINE_CUT));
    EXPECT_FALSE(m_bench.Port().HasReader());
    EXPECT_TRUE(m_bench.Port().m_bAbort);
    EXPECT_NE(m_bench.Doc().m_ftLineCut, 0u);
    EXPECT_EQ(m_bench.Host().GetStatus(), PATROL_CONNECT_FAILED);
}

TEST_F(LineOnPty, ModemConnectIsIgnoredOnALineThatReportsItsCarrier)
{
    // Only a COM-port line takes carrier and connect notices.
    OpenLine();
    m_bench.Ap().Line = LINE_TAPI;
    GetApp().PostToMainWnd(WM_KAV_SERIALNOTIFY, 0, SERIAL_MODEM_CONNECT);
    GetApp().PostToMainWnd(WM_KAV_SERIALNOTIFY, 0, SERIAL_CARRIER_ON);
    m_bench.Queue().RunUntilIdle();
    EXPECT_FALSE(m_bench.Doc().IsOnline());
    // The reader was given its turn back all the same.
    EXPECT_TRUE(m_bench.Port().m_hRunEvent.IsSet());
    m_bench.Ap().Line = LINE_COMPORT;
}

TEST_F(LineOnPty, DroppedConnectionGoesOffline)
{
    OpenLine();
    Connect();
    m_pty.Close();  // the far end goes away
    EXPECT_TRUE(m_bench.RunUntil([&] { return !m_bench.Doc().IsOnline(); }));
    EXPECT_TRUE(m_bench.EventLogged(IDS_LINE_CUT));
    EXPECT_EQ(m_bench.Host().GetStatus(), PATROL_CONNECT_FAILED);
    EXPECT_TRUE(m_bench.Host().m_hDataEvent.IsSet());
    EXPECT_FALSE(m_bench.Port().HasReader());
    EXPECT_FALSE(m_bench.Port().m_hComm.IsOpen());
}

TEST_F(LineOnPty, DeviceGoneWhileDiallingEndsTheDial)
{
    OpenLine();
    m_bench.Host().m_bDialling = true;
    m_pty.Close();
    EXPECT_TRUE(m_bench.RunUntil([&] { return m_bench.Host().GetStatus() == PATROL_CONNECT_FAILED; }));
    EXPECT_FALSE(m_bench.Port().HasReader());
    EXPECT_FALSE(m_bench.EventLogged(IDS_LINE_CUT));  // it never was online
}

TEST_F(LineOnPty, ReaderStopsAndIsJoinedUnderLoad)
{
    OpenLine();
    std::atomic<bool> stop{false};
    CThread flood;
    flood.Start([&] {
        const std::string block(1024, 'x');
        while (!stop)
            m_pty.Send(block, 50);
    });
    ASSERT_TRUE(m_bench.RunUntil([&] { return m_bench.Host().PeekReceived().size() > 20000; }, 10000));
    const uint32_t start = GetTickCount32();
    m_bench.Doc().StopReaderThread();
    EXPECT_LT(GetTickCount32() - start, 3000u);
    EXPECT_FALSE(m_bench.Port().HasReader());
    EXPECT_FALSE(m_bench.Port().m_hComm.IsOpen());
    stop = true;
    flood.Join();
    // Notices the reader left in the queue find no port and do no harm.
    m_bench.Queue().RunUntilIdle();
}

TEST_F(LineOnPty, StopWhileTheFirstNoticeIsBeingSent)
{
    // The UI thread does not pump: the reader's first notice (a send) waits for
    // it. The stop must serve that send, not wait for the reader for ever.
    ASSERT_TRUE(m_bench.Open());
    const uint32_t opened = GetTickCount32();
    while (m_bench.Queue().PendingCount() == 0 && GetTickCount32() - opened < 2000)
        SleepMs(1);
    ASSERT_EQ(m_bench.Queue().PendingCount(), 1u);  // the reader's first notice, waiting
    const uint32_t start = GetTickCount32();
    m_bench.Doc().StopReaderThread();
    EXPECT_LT(GetTickCount32() - start, 3000u);
    EXPECT_FALSE(m_bench.Port().HasReader());
}

TEST_F(LineOnPty, OpenRequestServedDuringAStopFails)
{
    // The reader's first notice and the patrol's open request both wait for the
    // UI thread; the stop serves them while it joins the reader.
    ASSERT_TRUE(m_bench.Open());
    int opened = -1;
    CThread patrol;
    patrol.Start([&] { opened = static_cast<int>(GetApp().SendToMainWnd(WM_KAV_COMM, KAV_COMM_OPENPORT, 0)); });
    const uint32_t start = GetTickCount32();
    while (m_bench.Queue().PendingCount() < 2 && GetTickCount32() - start < 2000)
        SleepMs(1);
    ASSERT_EQ(m_bench.Queue().PendingCount(), 2u);
    m_bench.Doc().StopReaderThread();
    patrol.Join();
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(m_bench.Port().HasReader());
    EXPECT_FALSE(m_bench.Port().m_hComm.IsOpen());
    // Once the stop is over the port opens again.
    EXPECT_TRUE(m_bench.Open());
}

TEST_F(LineOnPty, OutputRoomWaitIsBounded)
{
    OpenLine();
    EXPECT_TRUE(m_bench.Doc().WaitForOutputRoom(16, 200));

    // A pty's queue always reads empty; a limit of 16 makes 16 more bytes never fit.
    m_bench.Port().m_nOutputLimit = 16;
    uint32_t start = GetTickCount32();
    EXPECT_FALSE(m_bench.Doc().WaitForOutputRoom(16, 200));
    const uint32_t waited = GetTickCount32() - start;
    EXPECT_GE(waited, 190u);
    EXPECT_LT(waited, 2000u);

    // An aborted line or a cancelled patrol does not wait at all, and a send that
    // finds no room fails instead of holding the UI thread.
    m_bench.Port().m_bAbort = true;
    start = GetTickCount32();
    EXPECT_FALSE(m_bench.Doc().WaitForOutputRoom(16, 5000));
    EXPECT_FALSE(m_bench.Doc().SendString(std::string(16, 'z').c_str()));
    EXPECT_LT(GetTickCount32() - start, 500u);
    m_bench.Port().m_bAbort = false;
    m_bench.Host().m_hCancelEvent.SetEvent();
    start = GetTickCount32();
    EXPECT_FALSE(m_bench.Doc().WaitForOutputRoom(16, 5000));
    EXPECT_LT(GetTickCount32() - start, 500u);
    EXPECT_EQ(m_pty.Drain(100), "");
}

TEST_F(LineOnPty, BreakHoldsTheSendsUntilItEnds)
{
    int timers = 0;
    m_bench.Doc().m_lineHooks.startBreakTimer = [&] { ++timers; };
    OpenLine();
    m_bench.Doc().SendBreak();  // offline: nothing
    EXPECT_EQ(timers, 0);
    Connect();
    EXPECT_TRUE(m_bench.Doc().CanSendBreak());
    m_bench.Doc().SendBreak();
    EXPECT_EQ(timers, 1);
    EXPECT_TRUE(m_bench.EventLogged(IDS_BREAK_SENT));
    EXPECT_FALSE(m_bench.Doc().CanSendBreak());
    EXPECT_FALSE(m_bench.Doc().SendString("x"));
    m_bench.Doc().EndBreak();
    EXPECT_TRUE(m_bench.Doc().SendString("y"));
    EXPECT_EQ(m_pty.Drain(200).back(), 'y');
}

TEST_F(LineOnPty, DisconnectAsksAndACancelStaysACancel)
{
    OpenLine();
    Connect();
    m_bench.Ui().QueueReply(IDNO);
    EXPECT_FALSE(m_bench.Doc().Disconnect());
    EXPECT_TRUE(m_bench.Doc().IsOnline());

    m_bench.Ui().QueueReply(IDYES);
    EXPECT_TRUE(m_bench.Doc().Disconnect());
    EXPECT_TRUE(m_bench.Ui().WasAsked(IDS_CONFIRM_DISCONNECT));
    EXPECT_FALSE(m_bench.Doc().IsOnline());
    EXPECT_EQ(m_bench.Host().GetStatus(), PATROL_CANCELLED);
    EXPECT_TRUE(m_bench.Host().m_hCancelEvent.IsSet());
    EXPECT_FALSE(m_bench.Port().HasReader());
}

TEST_F(LineOnPty, TimerReArmsTheWaitingReader)
{
    int ticks = 0;
    m_bench.Doc().m_lineHooks.caretTick = [&] { ++ticks; };
    OpenLine();
    m_bench.Doc().OnCommTimer();
    EXPECT_EQ(ticks, 1);
    // The re-arm ended the reader's wait; it waits again, still armed.
    EXPECT_TRUE(m_bench.RunUntil([&] { return m_bench.Port().m_hInWaitEvent.IsSet(); }));
    EXPECT_EQ(m_bench.Port().m_hComm.EventMask(), SERIAL_READER_EVENTS);
    ASSERT_TRUE(m_pty.Send("after"));
    EXPECT_TRUE(m_bench.RunUntil([&] { return EngineHas("after"); }));
}

TEST_F(LineOnPty, CarrierNoticesAndTheModemCommandPhase)
{
    int logsOpened = 0, timersStarted = 0, timersStopped = 0;
    m_bench.Doc().m_lineHooks.openRawLog = [&] { ++logsOpened; };
    m_bench.Doc().m_lineHooks.startConnectTimer = [&] { ++timersStarted; };
    m_bench.Doc().m_lineHooks.stopConnectTimer = [&] { ++timersStopped; };
    OpenLine();
    // While the AT commands go out the carrier line is not believed.
    m_bench.Host().m_bModemCommandPhase = true;
    m_bench.Doc().SetOnline(true);
    EXPECT_FALSE(m_bench.Doc().IsOnline());
    m_bench.Host().m_bModemCommandPhase = false;

    m_bench.Doc().SetOnline(true);
    EXPECT_TRUE(m_bench.Doc().IsOnline());
    m_bench.Doc().SetOnline(true);  // no change: no second entry
    EXPECT_EQ(logsOpened, 1);
    EXPECT_EQ(timersStarted, 1);

    m_bench.Doc().SetOnline(false);
    EXPECT_FALSE(m_bench.Doc().IsOnline());
    EXPECT_TRUE(m_bench.EventLogged(IDS_LINE_CUT));
    EXPECT_EQ(timersStopped, 1);
    EXPECT_FALSE(m_bench.Port().HasReader());
}

TEST_F(LineOnPty, ReceivedBytesPassTheConversionToEngineAndTextSend)
{
    std::string toTextSend;
    bool patrol = false;
    m_bench.Doc().m_lineHooks.convertReceived = [](char* out, size_t cap, const char* in, size_t n) {
        size_t len = 0;
        for (size_t i = 0; i < n && len < cap; ++i)
            if (in[i] != '\a')
                out[len++] = in[i];
        return len;
    };
    m_bench.Doc().m_lineHooks.textSendReceived = [&](const char* text, size_t n) { toTextSend.append(text, n); };
    m_bench.Doc().m_lineHooks.patrolRunning = [&] { return patrol; };
    OpenLine();
    ASSERT_TRUE(m_pty.Send("no patrol\a\r\n"));
    ASSERT_TRUE(m_bench.RunUntil([&] { return toTextSend == "no patrol\r\n"; }));
    EXPECT_EQ(m_bench.Host().PeekReceived(), "");
    patrol = true;
    ASSERT_TRUE(m_pty.Send("\aMAIL>"));
    ASSERT_TRUE(m_bench.RunUntil([&] { return m_bench.Host().PeekReceived() == "MAIL>"; }));
}

TEST(LineOpen, PortsThatCannotBeOpened)
{
    CLineBench bench;
    struct Case {
        const char* name;
        int32_t port;
        const char* device;
        uint32_t boxId;    // asked with a message box
        uint32_t entryId;  // noted in the event log
    };
    const Case cases[] = {
        {"no port chosen", 0, "", IDS_SELECT_PORT, 0},
        {"port beyond the list", 12, "", 0, IDS_SELECT_PORT},
        {"no such device", 3, "/dev/velumin-no-such-tty", 0, IDS_PORT_NOT_OPEN},
    };
    for (const Case& c : cases) {
        bench.Ap().Port = c.port;
        bench.UseDevice(c.device);
        bench.Ui().Clear();
        bench.Doc().GetEventLog().ResetEventLog();
        EXPECT_FALSE(bench.Open()) << c.name;
        EXPECT_EQ(bench.Ui().WasAsked(IDS_SELECT_PORT), c.boxId != 0) << c.name;
        if (c.entryId) {
            EXPECT_TRUE(bench.EventLogged(c.entryId)) << c.name;
        }
        EXPECT_FALSE(bench.Port().HasReader()) << c.name;
    }
}

TEST(LineWithModem, ModemAnswersReachTheEngine)
{
    CModemHost modem;
    ASSERT_TRUE(modem.IsOpen());
    CLineBench bench;
    bench.UseDevice(modem.SlavePath());
    ASSERT_TRUE(bench.Open());
    EXPECT_TRUE(bench.Doc().SendString("ATZ\r"));
    EXPECT_TRUE(bench.RunUntil(
        [&] { return bench.Host().PeekReceived().find("ATZ\r\r\nOK\r\n") != std::string::npos; }));
    EXPECT_TRUE(bench.Doc().SendString("ATDT0312345678\r"));
    EXPECT_TRUE(bench.RunUntil(
        [&] { return bench.Host().PeekReceived().find("CONNECT 9600") != std::string::npos; }));
    bench.Doc().HangUp(true);
    EXPECT_FALSE(bench.Port().HasReader());
}

}  // namespace
