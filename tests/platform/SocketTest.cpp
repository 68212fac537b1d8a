/*
 * Checks name look-ups and a TCP socket that both report through callbacks, with a listener on the
 * loopback address as the peer. LookupWaiter and NoticeLog store what a callback brings under a
 * mutex and wake the test thread, which waits for it with a time limit. HeldResolver takes the
 * place of the real resolver where a look-up has to stay unfinished while the test cancels it,
 * destroys its owner or fills the table. ConnectedPair connects, accepts and takes the Connected
 * notice out of the log, so its tests begin with an empty log.
 */
#include "platform/HostLookup.h"
#include "platform/Sync.h"
#include "platform/TcpSocket.h"
#include "platform/Thread.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An upper limit for steps that should succeed, not a pause: a passing test goes on as soon as the
// event comes.
constexpr uint32_t WAIT_MS = 5000;

// In network byte order, the form that sockaddr_in and Connect() take.
uint32_t Loopback()
{
    return htonl(INADDR_LOOPBACK);
}

// Collects a look-up's completion for the test thread.
struct LookupWaiter {
    CEvent done{true, false};
    std::mutex mutex;
    LookupHandle handle = LOOKUP_NONE;
    LookupResult result;
    std::atomic<int> calls{0};

    // The callback keeps a pointer to this object, so a waiter has to live until its look-up has
    // reported or been cancelled.
    CHostLookup::Callback Callback()
    {
        return [this](LookupHandle h, const LookupResult& r) {
            {
                std::lock_guard lock(mutex);
                handle = h;
                result = r;
            }
            // The event is set last. Once done.Wait() has returned true, handle, result and calls
            // are complete and the tests read them without the lock.
            ++calls;
            done.SetEvent();
        };
    }
};

// A listening socket on 127.0.0.1 with a port chosen by the system.
class LoopbackListener {
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0 in the zeroed structure, which makes bind pick a free one; getsockname
        // below reads back which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = Loopback();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // The system completes connections for a listening socket by itself, so a client can be
        // connected before Accept() is called, or without it.
        EXPECT_EQ(::listen(m_fd, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        // Kept in network byte order, ready to be passed to Connect().
        m_port = a.sin_port;
    }
    ~LoopbackListener()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        ::close(m_fd);
    }
    uint16_t Port() const { return m_port; }
    // Accepts the client (bounded by the poll).
    int Accept()
    {
        // accept4 on this blocking socket would hang the test if no client came; the poll turns
        // that into -1 after WAIT_MS.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, WAIT_MS) != 1)
            return -1;
        m_peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        return m_peer;
    }
    void ClosePeer()
    {
        ::close(m_peer);
        // Marks the peer as closed so that the destructor does not close the descriptor again.
        m_peer = -1;
    }
    int PeerFd() const { return m_peer; }
    void PeerWrite(const std::string& text) { ASSERT_EQ(::write(m_peer, text.data(), text.size()), ssize_t(text.size())); }

private:
    int m_fd = -1;
    int m_peer = -1;
    uint16_t m_port = 0;
};

// A port on 127.0.0.1 where nobody listens: bound once and closed again.
uint16_t ClosedPort()
{
    // The return value is taken before the destructor closes the listener, so the port is free
    // again when the caller gets it.
    LoopbackListener probe;
    return probe.Port();
}

// Records the notices of a socket in order.
struct NoticeLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<SocketNotice, int>> notices;

    CTcpSocket::NoticeCallback Callback()
    {
        return [this](SocketNotice n, int error) {
            {
                // The lock is released before the notification, so the woken test thread does not
                // run straight into a held mutex.
                std::lock_guard lock(mutex);
                notices.emplace_back(n, error);
            }
            changed.notify_all();
        };
    }
    // Waits for the next notice; false on time-out.
    bool Next(SocketNotice* n, int* error, uint32_t ms = WAIT_MS)
    {
        std::unique_lock lock(mutex);
        // The predicate finds a notice that came before the wait and ignores false wake-ups. On a
        // time-out n and error keep their old values.
        if (!changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !notices.empty(); }))
            return false;
        *n = notices.front().first;
        *error = notices.front().second;
        notices.pop_front();
        return true;
    }
    // Counts the notices not yet taken by Next(), not all that ever came.
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return notices.size();
    }
};

// A connected socket and its accepted peer.
class ConnectedPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        int error = 0;
        // True means just that the attempt has started; the outcome comes later as a notice.
        ASSERT_TRUE(socket.Connect(Loopback(), listener.Port(), log.Callback(), &error)) << error;
        ASSERT_GE(listener.Accept(), 0);
        SocketNotice n;
        ASSERT_TRUE(log.Next(&n, &error));
        ASSERT_EQ(n, SocketNotice::Connected);
        ASSERT_TRUE(socket.IsConnected());
    }

    // The socket is declared last and so destroyed first, while the log its callback writes to
    // still exists.
    LoopbackListener listener;
    NoticeLog log;
    CTcpSocket socket;
};

}  // namespace

// --- look-ups ---

TEST(HostLookup, ResolvesNamesAndNumericForms)
{
    struct Case {
        CHostLookup::Kind kind;
        const char* text;
        uint32_t address;  // host order
        uint16_t port;     // host order
    } cases[] = {
        {CHostLookup::Kind::Host, "localhost", INADDR_LOOPBACK, 0},
        {CHostLookup::Kind::Host, "127.0.0.1", INADDR_LOOPBACK, 0},
        {CHostLookup::Kind::Service, "telnet", 0, 23},
        {CHostLookup::Kind::Service, "2323", 0, 2323},
    };
    CHostLookup lookup;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new waiter for each look-up; the wait below ends before it goes out of scope.
        LookupWaiter waiter;
        const LookupHandle h = c.kind == CHostLookup::Kind::Host ? lookup.LookupHost(c.text, waiter.Callback())
                                                                 : lookup.LookupService(c.text, waiter.Callback());
        ASSERT_NE(h, LOOKUP_NONE);
        ASSERT_TRUE(waiter.done.Wait(WAIT_MS));
        EXPECT_EQ(waiter.handle, h);
        EXPECT_TRUE(waiter.result.Succeeded()) << waiter.result.error;
        // Results come in network byte order while the table is in host order, hence the
        // conversions.
        EXPECT_EQ(ntohl(waiter.result.address), c.address);
        EXPECT_EQ(ntohs(waiter.result.port), c.port);
    }
}

TEST(HostLookup, UnknownNamesFailWithTheirCode)
{
    CHostLookup lookup;
    LookupWaiter host, service;
    ASSERT_NE(lookup.LookupHost("no-such-host.invalid", host.Callback()), LOOKUP_NONE);
    ASSERT_NE(lookup.LookupService("no-such-service", service.Callback()), LOOKUP_NONE);
    // A missing name may have to wait for a name server, so this limit is longer than for the
    // service.
    ASSERT_TRUE(host.done.Wait(30000));
    ASSERT_TRUE(service.done.Wait(WAIT_MS));
    // The exact code for an unknown host depends on the system's resolver and network, so only the
    // failure is checked; the service code is fixed.
    EXPECT_FALSE(host.result.Succeeded());
    EXPECT_EQ(host.result.address, 0u);
    EXPECT_EQ(service.result.error, EAI_SERVICE);
    EXPECT_EQ(service.result.port, 0);
}

TEST(HostLookup, RefusesToStartWithoutTextOrCallback)
{
    CHostLookup lookup;
    LookupWaiter waiter;
    EXPECT_EQ(lookup.LookupHost("", waiter.Callback()), LOOKUP_NONE);
    EXPECT_EQ(lookup.LookupService("telnet", nullptr), LOOKUP_NONE);
}

TEST(HostLookup, NumericFormsAreStrict)
{
    // Both parsers get each text. The address parser wants four parts and refuses all zeros and
    // all ones; the port parser takes 23 and 65535 but not 0, 65536 or -1.
    struct Case {
        const char* text;
        bool isAddress;
        bool isPort;
    } cases[] = {
        {"127.0.0.1", true, false}, {"0.0.0.0", false, false},   {"255.255.255.255", false, false},
        {"1.2.3", false, false},    {"localhost", false, false}, {"23", false, true},
        {"0", false, false},     {"65535", false, true},      {"65536", false, false},
        {"telnet", false, false},   {"-1", false, false},        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        uint16_t port = 0;
        EXPECT_EQ(CHostLookup::ParseIPv4(c.text, &address), c.isAddress);
        EXPECT_EQ(CHostLookup::ParsePort(c.text, &port), c.isPort);
    }
    uint32_t address = 0;
    ASSERT_TRUE(CHostLookup::ParseIPv4("10.1.2.3", &address));
    EXPECT_EQ(CHostLookup::FormatIPv4(address), "10.1.2.3");
}

// A resolver that holds each look-up until the test lets it go.
struct HeldResolver {
    CEvent entered{true, false};
    CEvent release{true, false};
    CHostLookup::Resolver Resolver()
    {
        return [this](CHostLookup::Kind, const std::string&) {
            // Set before the wait, so the test knows that a worker is inside the resolver and not
            // still on its way.
            entered.SetEvent();
            release.Wait(WAIT_MS);
            LookupResult r;
            // The answer is a success, so a look-up that was not cancelled has something to
            // report.
            r.address = htonl(INADDR_LOOPBACK);
            return r;
        };
    }
};

TEST(HostLookup, CancelledLookupNeverReports)
{
    HeldResolver held;
    LookupWaiter cancelled, kept;
    {
        CHostLookup lookup(held.Resolver());
        const LookupHandle h = lookup.LookupHost("example", cancelled.Callback());
        // The second look-up is the control: its report proves that the resolver was let go and
        // that callbacks do arrive.
        const LookupHandle other = lookup.LookupHost("example", kept.Callback());
        ASSERT_TRUE(held.entered.Wait(WAIT_MS));
        // Cancelled before the release, while no answer can exist yet.
        lookup.Cancel(h);
        held.release.SetEvent();
        ASSERT_TRUE(kept.done.Wait(WAIT_MS));
        EXPECT_EQ(kept.handle, other);
        // The cancelled worker has finished too once nothing is pending.
        for (int i = 0; i < 500 && lookup.PendingCount() > 0; ++i)
            SleepMs(10);
        EXPECT_EQ(lookup.PendingCount(), 0u);
    }
    // Checked after the block, so the end of the look-up object is covered too.
    EXPECT_EQ(cancelled.calls, 0);
}

TEST(HostLookup, OwnerGoneWhileResolverRunsReportsNothing)
{
    HeldResolver held;
    LookupWaiter waiter;
    {
        CHostLookup lookup(held.Resolver());
        ASSERT_NE(lookup.LookupHost("example", waiter.Callback()), LOOKUP_NONE);
        ASSERT_TRUE(held.entered.Wait(WAIT_MS));
        // The destructor cancels; the worker is released only afterwards.
        std::thread releaser([&] { SleepMs(50); held.release.SetEvent(); });
        // Detached so that the block can end and destroy the look-up object while the resolver is
        // still held; a join would wait for the release first.
        releaser.detach();
    }
    // The release comes after about 50 ms, which leaves the worker some 150 ms in which a wrong
    // report would show. It also keeps held and waiter alive meanwhile.
    SleepMs(200);
    EXPECT_EQ(waiter.calls, 0);
}

TEST(HostLookup, PendingLookupsAreBounded)
{
    HeldResolver held;
    CHostLookup lookup(held.Resolver());
    LookupWaiter waiter;
    // The resolver is held, so none of these finishes and the table is full when the next one
    // asks.
    for (size_t i = 0; i < CHostLookup::MAX_PENDING; ++i)
        EXPECT_NE(lookup.LookupHost("example", waiter.Callback()), LOOKUP_NONE);
    EXPECT_EQ(lookup.LookupHost("example", waiter.Callback()), LOOKUP_NONE);
    held.release.SetEvent();
}

// --- connect ---

TEST(TcpSocket, ConnectToListeningLoopbackSucceeds)
{
    LoopbackListener listener;
    NoticeLog log;
    CTcpSocket socket;
    // The -1 shows that the Connected notice brings an error of 0.
    int error = -1;
    ASSERT_TRUE(socket.Connect(Loopback(), listener.Port(), log.Callback(), &error));
    EXPECT_TRUE(socket.IsOpen());
    SocketNotice n;
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Connected);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(socket.IsConnected());
}

TEST(TcpSocket, ConnectToClosedPortIsAFailureNeverConnected)
{
    NoticeLog log;
    CTcpSocket socket;
    int error = 0;
    // A refusal may come at once from Connect() or later as a notice. Both ways must leave
    // ECONNREFUSED in error.
    if (socket.Connect(Loopback(), ClosedPort(), log.Callback(), &error)) {
        SocketNotice n;
        ASSERT_TRUE(log.Next(&n, &error));
        EXPECT_EQ(n, SocketNotice::ConnectFailed);
    }
    EXPECT_EQ(error, ECONNREFUSED);
    EXPECT_FALSE(socket.IsConnected());
    SleepMs(50);
    EXPECT_EQ(log.Count(), 0u);  // nothing follows a failed connect
    char c;
    // The failure is -1, because 0 means that no bytes are waiting on a live connection.
    EXPECT_EQ(socket.Receive(&c, 1), -1);
    EXPECT_EQ(socket.Send("x", 1, 100), SocketSendResult::Failed);
}

TEST(TcpSocket, ConnectRefusesUnnamedTargets)
{
    NoticeLog log;
    CTcpSocket socket;
    int error = 0;
    // Address 0 and port 0 are refused before a socket is opened, so no notice is to be expected.
    EXPECT_FALSE(socket.Connect(0, htons(23), log.Callback(), &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(socket.Connect(Loopback(), 0, log.Callback(), &error));
    EXPECT_FALSE(socket.IsOpen());
}

// --- notices ---

TEST_F(ConnectedPair, ReadNoticeComesOnceUntilReadAgain)
{
    listener.PeerWrite("abc");
    SocketNotice n;
    int error;
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Read);
    listener.PeerWrite("def");
    EXPECT_FALSE(log.Next(&n, &error, 200));  // still unread: no second notice

    char buffer[4];
    // Six bytes have come; taking "ab" leaves "cdef". The read is what arms the notice again.
    ASSERT_EQ(socket.Receive(buffer, 2), 2);  // bytes remain: the notice comes again
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Read);
    std::string rest;
    int got;
    while ((got = socket.Receive(buffer, sizeof buffer)) > 0)
        rest.append(buffer, size_t(got));
    // The connection still stands, so the drained socket gives 0, not -1.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(rest, "cdef");
    EXPECT_FALSE(log.Next(&n, &error, 200));  // all read: nothing more
}

TEST_F(ConnectedPair, PassedByReadNoticeComesAgainWhenRearmed)
{
    listener.PeerWrite("abc");
    SocketNotice n;
    int error;
    ASSERT_TRUE(log.Next(&n, &error));
    ASSERT_EQ(n, SocketNotice::Read);
    EXPECT_FALSE(log.Next(&n, &error, 100));
    // For an owner that skipped a notice without reading: the same three bytes are announced
    // again, although nothing new has come.
    socket.RearmRead();
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Read);
    char buffer[8];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), 3);
}

TEST_F(ConnectedPair, PeerCloseGivesCloseNoticeAfterTheLastBytes)
{
    listener.PeerWrite("bye");
    listener.ClosePeer();
    SocketNotice n;
    int error;
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Read);
    char buffer[16];
    // The three bytes have to be taken first; the close notice must not overtake data that is
    // still unread.
    ASSERT_EQ(socket.Receive(buffer, sizeof buffer), 3);
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Closed);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, &error), -1);
    EXPECT_FALSE(log.Next(&n, &error, 200));  // one close notice only
}

TEST_F(ConnectedPair, PeerCloseWithoutDataGivesCloseNotice)
{
    listener.ClosePeer();
    SocketNotice n;
    int error;
    ASSERT_TRUE(log.Next(&n, &error));
    EXPECT_EQ(n, SocketNotice::Closed);
}

TEST_F(ConnectedPair, NoNoticeAfterClose)
{
    socket.Close();
    // The bytes do reach the system's socket or are refused there; either way the closed object
    // must not call back.
    listener.PeerWrite("late");
    SocketNotice n;
    int error;
    EXPECT_FALSE(log.Next(&n, &error, 200));
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(socket.Send("x", 1, 100), SocketSendResult::Failed);
}

TEST(TcpSocket, CloseFromInsideTheNoticeIsSafe)
{
    LoopbackListener listener;
    CTcpSocket socket;
    CEvent closed(true, false);
    std::atomic<int> calls{0};
    ASSERT_TRUE(socket.Connect(Loopback(), listener.Port(), [&](SocketNotice, int) {
        ++calls;
        // Runs inside the callback, so a Close() that waited for the running callback to return
        // would wait for itself.
        socket.Close();
        closed.SetEvent();
    }));
    ASSERT_TRUE(closed.Wait(WAIT_MS));
    // Time for a second notice to show up; the count must stay at the first.
    SleepMs(100);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(socket.IsOpen());
}

TEST(TcpSocket, CloseWhileNoticesFlowEndsPromptly)
{
    // Close races the poller many times; a slow callback holds Close only until
    // the callback has returned.
    for (int round = 0; round < 20; ++round) {
        LoopbackListener listener;
        CTcpSocket socket;
        ASSERT_TRUE(socket.Connect(Loopback(), listener.Port(), [](SocketNotice, int) { SleepMs(5); }));
        ASSERT_GE(listener.Accept(), 0);
        listener.PeerWrite("x");
        // Pauses of 0 to 3 ms against a callback of 5 ms move the close to different points:
        // before, during or between notices.
        SleepMs(round % 4);
        const uint32_t start = GetTickCount32();
        socket.Close();
        EXPECT_LT(GetTickCount32() - start, CTcpSocket::CLOSE_WAIT_MS);
    }
}

// --- send ---

TEST_F(ConnectedPair, LargeSendCompletesThroughFullBuffers)
{
    std::vector<uint8_t> data(8 * 1024 * 1024);
    // The factor alone repeats every 256 bytes; the shift adds 1 for each 8192. Byte 0 is 0 and
    // byte 8192 is 1, so a lost or swapped block of that size is seen.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + (i >> 13));
    // The peer starts reading late, so the sender meets a full buffer.
    std::vector<uint8_t> received;
    // Only this thread touches received until the join, so the vector needs no lock.
    std::thread reader([&] {
        SleepMs(100);
        uint8_t buffer[65536];
        while (received.size() < data.size()) {
            const ssize_t n = ::recv(listener.PeerFd(), buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.insert(received.end(), buffer, buffer + n);
        }
    });
    int hookCalls = 0;
    socket.SetSendWaitHook([&] { ++hookCalls; });
    size_t sent = 0;
    EXPECT_EQ(socket.Send(data.data(), data.size(), 20000, &sent), SocketSendResult::Sent);
    EXPECT_EQ(sent, data.size());
    reader.join();
    // At least one call proves that the sender really had to wait for room; otherwise the test
    // would not have met a full buffer.
    EXPECT_GT(hookCalls, 0);
    EXPECT_TRUE(received == data);
}

TEST_F(ConnectedPair, SendToAPeerThatNeverReadsTimesOut)
{
    // 64 MiB is meant to exceed what the buffers of both ends hold, so that some bytes go out but
    // not all.
    std::vector<uint8_t> data(64 * 1024 * 1024, 'x');
    size_t sent = 0;
    const uint32_t start = GetTickCount32();
    EXPECT_EQ(socket.Send(data.data(), data.size(), 300, &sent), SocketSendResult::TimedOut);
    EXPECT_LT(GetTickCount32() - start, 3000u);
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, data.size());
}

// A file transfer sends on its own thread while the owner's thread may close the
// line (the connection went): the send ends as a failure, never in a freed state.
TEST_F(ConnectedPair, ASendOnAnotherThreadEndsWhenTheOwnerCloses)
{
    std::atomic<int> failed{0};
    std::thread sender([&] {
        std::vector<uint8_t> data(256 * 1024, 'x');
        // A time-out just goes to the next round; only Failed ends the loop early. Without a
        // wake-up by Close() the 200 rounds of 100 ms could take about 20 s, well over the 3 s
        // checked below.
        for (int i = 0; i < 200; ++i) {
            // Mixed in so that this call, too, meets a socket that another thread is closing.
            socket.RearmRead();
            if (socket.Send(data.data(), data.size(), 100) == SocketSendResult::Failed) {
                ++failed;
                break;
            }
        }
    });
    SleepMs(30);  // the peer never reads: the sender waits for room
    const uint32_t start = GetTickCount32();
    socket.Close();
    sender.join();
    EXPECT_EQ(failed.load(), 1);
    EXPECT_LT(GetTickCount32() - start, 3000u);
    EXPECT_FALSE(socket.IsOpen());
}

TEST_F(ConnectedPair, SendAfterThePeerWentIsAFailure)
{
    // Unread bytes make the peer's close a reset, which the next sends meet.
    listener.PeerWrite("unread");
    SocketNotice n;
    int error;
    // The notice proves that the bytes have arrived and lie unread before the peer goes.
    ASSERT_TRUE(log.Next(&n, &error));
    // Lingering switched on with a time of 0 makes close send a reset instead of an orderly end.
    linger hard{1, 0};
    ::setsockopt(listener.PeerFd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    listener.ClosePeer();
    SocketSendResult result = SocketSendResult::Sent;
    // The first send may still succeed, because the system takes the bytes before it has dealt
    // with the reset. Hence up to 50 tries, 10 ms apart.
    for (int i = 0; i < 50 && result == SocketSendResult::Sent; ++i) {
        result = socket.Send("ping", 4, 1000, nullptr, &error);
        SleepMs(10);
    }
    EXPECT_EQ(result, SocketSendResult::Failed);
    EXPECT_NE(error, 0);  // reset, broken pipe, or not connected once the close notice came
}
