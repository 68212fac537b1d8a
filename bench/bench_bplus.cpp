// How fast a B-Plus download moves: random bytes from the test host's own peer
// through the client's transfer thread, port and engine into a file.
//  1. 256 KB over a pseudo-terminal line that the host paces at 57,600 bps
//     (ten bits a byte): the payload rate beside what the line can carry after
//     the framing of each 1,024-byte packet; --check fails below 90%.
//  2. 4 MB over unpaced loopback telnet (0xFF doubled), beside the same bytes
//     written through a plain loopback TCP socket in the same run.
// Medians of three runs; --quick runs each once (for CI).

#include "framework/AppState.h"
#include "patrol/SerialReader.h"
#include "patrol/TransferThread.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "store/CommPort.h"
#include "testhost/BPlusPeer.h"
#include "testhost/FdStream.h"
#include "testhost/HostChannel.h"
#include "testhost/TelnetCodec.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Goes both to the serial settings and to the peer's pacing. At ten bits a byte it is 5,760 bytes
// a second, so the 256 KB of a paced run take about 46 s with their framing.
constexpr uint32_t kLineBps = 57600;
constexpr size_t kPacedSize = 256 * 1024;
constexpr size_t kTelnetSize = 4 * 1024 * 1024;
constexpr double kBlock = 1024;
// DLE "B", the sequence digit, the type byte, ETX and two CRC bytes.
constexpr double kFraming = 7;
constexpr double kRequiredShare = 0.90;
// A list and not a string literal, so sizeof counts five bytes with no closing zero. None of them
// is 0xFF, so they can go out on the telnet socket without doubling.
constexpr char kEnqAnswer[] = {0x10, '+', '+', 0x10, '0'};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Needs at least one value. Three runs give index 1, the middle one; a single quick run gives
    // index 0.
    return v[v.size() / 2];
}

std::string RandomBytes(size_t size)
{
    // The fixed seed gives the same bytes in each run. About one byte in 256 is 0xFF, so the 4 MB
    // grow by some 16 KB when telnet doubles them.
    std::mt19937 random(2026);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

// The host's end of the line: raw bytes on a pty, or telnet data on a socket.
class CFdChannel : public IHostChannel {
public:
    CFdChannel(int fd, bool telnet) : m_stream(fd), m_telnet(telnet) {}
    // Gives 1 when bytes were appended to data, and otherwise passes on the stream's own zero or
    // negative result.
    int Receive(std::string& data, uint32_t timeoutMs) override
    {
        char buf[8192];
        const int n = m_stream.Read(buf, sizeof buf, timeoutMs);
        if (n <= 0)
            return n;
        if (!m_telnet) {
            data.append(buf, static_cast<size_t>(n));
            return 1;
        }
        CTelnetCodec::Output out;
        m_codec.Feed(std::string_view(buf, static_cast<size_t>(n)), out);
        data += out.data;
        // A read that held telnet commands and no data counts as 0, so the caller does not take it
        // for new input.
        return out.data.empty() ? 0 : 1;
    }
    bool Send(std::string_view data) override
    {
        // Doubles each 0xFF on telnet, which StageTelnet undoes at the client's end; a pty carries
        // the bytes as they are. SendRaw skips this step.
        const std::string wire = m_telnet ? CTelnetCodec::EscapeData(data) : std::string(data);
        return m_stream.WriteAll(wire.data(), wire.size(), 10000);
    }
    bool SendRaw(std::string_view wire) override { return m_stream.WriteAll(wire.data(), wire.size(), 10000); }

private:
    CFdStream m_stream;
    CTelnetCodec m_codec;
    bool m_telnet;
};

// The client's telnet reader: what the document's socket path does during a
// transfer (IAC IAC to one 0xFF, staged under the port lock).
void StageTelnet(int fd, CommPort& port, std::atomic<bool>& stop)
{
    std::vector<char> buf(CommPort::STAGING_SIZE);
    // Kept across reads, because a doubled 0xFF can be split between two of them: FF at the end of
    // one and FF 41 in the next must give FF 41.
    bool iac = false;
    while (!stop) {
        size_t room = 0;
        {
            CSingleLock lock(port.m_csPort);
            // The lock is dropped before the receive, which may block. The figure still holds
            // afterwards as long as other threads just take bytes out of the staging area: kept
            // never exceeds n, nor n the room.
            room = CommPort::STAGING_SIZE - static_cast<size_t>(port.m_nStaged);
        }
        if (room == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const ssize_t n = ::recv(fd, buf.data(), room, 0);
        if (n <= 0)
            continue;  // time-out of the receive; look at stop again
        size_t kept = 0;
        for (ssize_t i = 0; i < n; ++i) {
            const auto b = static_cast<uint8_t>(buf[static_cast<size_t>(i)]);
            if (iac) {
                iac = false;
                if (b == 0xFF)
                    buf[kept++] = '\xFF';
            } else if (b == 0xFF) {
                iac = true;
            } else {
                buf[kept++] = static_cast<char>(b);
            }
        }
        // Bytes and count change under one lock, so a thread that holds it never finds a count
        // that covers bytes not yet copied.
        CSingleLock lock(port.m_csPort);
        std::memcpy(port.m_abStaging + port.m_nStaged, buf.data(), kept);
        port.m_nStaged += static_cast<int32_t>(kept);
        port.m_hRecvEvent.SetEvent();
    }
}

bool TcpPair(int& a, int& b)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address has port 0, so the kernel picks a free port at bind; getsockname writes it back
    // into addr for the connect below.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    a = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // One thread can connect before it accepts: the kernel completes the connection in the
    // listener's queue.
    if (::connect(a, reinterpret_cast<sockaddr*>(&addr), len) != 0)
        return false;
    b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    // Without this, Nagle's algorithm could hold back the protocol's short packets and
    // acknowledgements until earlier bytes are acknowledged, and the run would measure that wait.
    const int one = 1;
    ::setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return b >= 0;
}

std::string TempFolder()
{
    char pattern[] = "/tmp/velumin-bench-bplus-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
}

// One download of data through the client; the seconds it took, or -1.
double Download(CommPort& port, IHostChannel& host, const std::string& data, uint32_t bps, bool& whole)
{
    const std::string folder = TempFolder();
    TransferSetup setup;
    setup.downloadFolder = folder;
    std::string received;
    // Runs on the transfer's side and writes a local of this function; received is read after the
    // Join below, so it needs no lock.
    setup.recordPath = [&](const std::string& path) { received = path; };
    setup.notify = [](WPARAM, LPARAM) -> LRESULT { return 1; };
    if (port.m_bTelnet) {
        const int fd = port.m_hSocket;
        // Loops because send may take part of the bytes. MSG_NOSIGNAL turns a closed connection
        // into a failed send instead of a SIGPIPE that would end the bench.
        setup.socketSend = [fd](const uint8_t* bytes, size_t size) {
            for (size_t done = 0; done < size;) {
                const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                done += static_cast<size_t>(n);
            }
            return true;
        };
    }
    // Set before the thread starts, so the transfer cannot find it still clear.
    port.m_bTransfer = true;
    CThread client;
    // The lambda is mutable because it moves its own copy of the setup on into the transfer.
    client.Start([&port, s = std::move(setup)]() mutable { TransferThreadProc(port, std::move(s)); });
    BPlusPeerOptions options;
    // Zero for the telnet runs, which are not paced.
    options.bitsPerSecond = bps;
    CBPlusPeer peer(host, options);
    const auto start = Clock::now();
    const bool ok = peer.Download("bench.bin", data, "\r\nOK");
    // Taken as soon as the host's side is done, so joining the client and comparing the file stay
    // out of the figure.
    const double seconds = Seconds(Clock::now() - start);
    client.Join();
    whole = ok && !received.empty();
    if (whole) {
        FILE* f = std::fopen(received.c_str(), "rb");
        // One byte more than expected, so that a file that is too long shows: for 262,144 bytes
        // sent, a longer file reads as 262,145 and fails the size test.
        std::string got(data.size() + 1, '\0');
        const size_t n = f ? std::fread(got.data(), 1, got.size(), f) : 0;
        if (f)
            std::fclose(f);
        whole = n == data.size() && got.compare(0, n, data) == 0;
    }
    std::system(("rm -rf '" + folder + "'").c_str());
    // A file that is missing or differs still returns its time here and is told through whole, so
    // callers have to look at both.
    return ok ? seconds : -1;
}

double PlainSocket(const std::string& data)
{
    int a = -1, b = -1;
    if (!TcpPair(a, b))
        return -1;
    const auto start = Clock::now();
    // A thread of its own, since a blocking send of 4 MB could fill the socket buffers and wait
    // for a reader that has not started.
    std::thread writer([&] {
        for (size_t done = 0; done < data.size();) {
            const ssize_t n = ::send(a, data.data() + done, std::min<size_t>(65536, data.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    });
    std::vector<char> buf(65536);
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::recv(b, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    writer.join();
    const double seconds = Seconds(Clock::now() - start);
    ::close(a);
    ::close(b);
    return got == data.size() ? seconds : -1;
}

}  // namespace

// Runs the paced part, then the telnet part, and prints a line for each. Returns 2 when a line or
// socket cannot be set up, 1 when a transfer fails or --check finds the paced share too low, and 0
// otherwise. The telnet ratio is printed but decides nothing.
int main(int argc, char** argv)
{
    bool quick = false, check = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        check = check || std::strcmp(argv[i], "--check") == 0;
    }
    // ---- 1. The paced line
    std::vector<double> paced;
    const std::string pacedData = RandomBytes(kPacedSize);
    for (int run = 0; run < (quick ? 1 : 3); ++run) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
            return 2;
        // Raw mode before the client opens the other end: echo, line-end conversion or control
        // characters acted on by the terminal would alter the binary packets.
        termios t{};
        ::tcgetattr(master, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(master, TCSANOW, &t);
        CommPort port;
        SerialSettings settings;
        settings.baudRate = kLineBps;
        if (port.m_hComm.Open(name) != SerialResult::Ok || port.m_hComm.Configure(settings) == SerialResult::Failed)
            return 2;
        port.m_bTelnet = false;
        port.StartReader(SerialReaderThread);
        port.ReleaseReader();
        CFdChannel host(master, false);
        // The line layer answers the host's ENQ before the transfer thread runs;
        // here the answer goes out first, and the peer finds it after its ENQ.
        size_t written = 0;
        port.m_hComm.Write(kEnqAnswer, sizeof kEnqAnswer, written);
        bool whole = false;
        const double s = Download(port, host, pacedData, kLineBps, whole);
        // The reader runs until the download is over, since it feeds the port that the transfer
        // reads from.
        port.StopReader();
        if (s < 0 || !whole) {
            std::printf("paced line: the transfer failed\n");
            return 1;
        }
        paced.push_back(s);
    }
    const double lineBytes = kLineBps / 10.0;
    // 5,760 × 1,024 / 1,031 gives about 5,721 payload bytes a second, so the 90% of --check asks
    // for about 5,149.
    const double capacity = lineBytes * kBlock / (kBlock + kFraming);
    const double rate = kPacedSize / Median(paced);
    const double share = rate / capacity;
    std::printf("paced line %u bps, %zu KB, %zu run(s): %.0f payload B/s; line after framing %.0f B/s; share %.1f%%\n",
                kLineBps, kPacedSize / 1024, paced.size(), rate, capacity, 100 * share);

    // ---- 2. Unpaced loopback telnet beside a plain socket
    const std::string telnetData = RandomBytes(kTelnetSize);
    std::vector<double> telnet, plain;
    for (int run = 0; run < (quick ? 1 : 3); ++run) {
        int clientFd = -1, hostFd = -1;
        if (!TcpPair(clientFd, hostFd))
            return 2;
        // A receive gives up after 100 ms, so StageTelnet comes back to look at stop; on a quiet
        // socket it would otherwise block and the join below would not return.
        timeval tv{0, 100000};
        ::setsockopt(clientFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        CommPort port;
        port.m_bTelnet = true;
        port.m_hSocket = clientFd;
        std::atomic<bool> stop{false};
        std::thread stager(StageTelnet, clientFd, std::ref(port), std::ref(stop));
        CFdChannel host(hostFd, true);
        ::send(clientFd, kEnqAnswer, sizeof kEnqAnswer, MSG_NOSIGNAL);
        bool whole = false;
        const double s = Download(port, host, telnetData, 0, whole);
        // Stop, join, then close: the descriptor stays open for as long as the stager may still be
        // receiving on it.
        stop = true;
        stager.join();
        ::close(clientFd);
        if (s < 0 || !whole) {
            std::printf("loopback telnet: the transfer failed\n");
            return 1;
        }
        telnet.push_back(s);
        // Measured right after each telnet run, so that a busy spell of the machine tends to touch
        // both sides.
        plain.push_back(PlainSocket(telnetData));
    }
    const double mb = kTelnetSize / 1048576.0;
    const double telnetRate = mb / Median(telnet);
    const double plainRate = mb / Median(plain);
    std::printf("loopback telnet 4 MB: %.1f MB/s; plain loopback socket, same bytes: %.1f MB/s; ratio %.3f\n",
                telnetRate, plainRate, telnetRate / plainRate);
    if (check && share < kRequiredShare) {
        std::printf("FAIL: the paced line carries %.1f%% of its payload capacity, below %.0f%%\n", 100 * share,
                    100 * kRequiredShare);
        return 1;
    }
    return 0;
}
