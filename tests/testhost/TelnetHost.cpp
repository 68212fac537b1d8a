/*
 * Accepts telnet clients on a loopback port and runs one host session after another on a single
 * background thread. Bytes from the socket pass through the codec, which splits them into dialogue
 * data, an immediate reply and commands for the transcript; what the session sends is escaped on
 * the way out. Serve waits for a client, and ServeClient then holds the thread until that client
 * is done. The mutex covers what the getters read from other threads: the session pointer, the
 * terminal type and the scenario when it is replaced.
 */
#include "testhost/TelnetHost.h"

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testhost/FdStream.h"
#include "testhost/HostSession.h"
#include "testhost/TelnetCodec.h"

namespace {

// How long an orderly close waits for the client's last bytes, so that closing
// with unread input does not reset the connection before the logout text lands.
constexpr uint32_t kLingerMs = 300;
constexpr uint32_t kWriteTimeoutMs = 5000;

// Borrows the stream, codec and transcript by reference, so they must outlive it; ServeClient
// declares its stream and codec before the channel for that reason.
class CTelnetChannel : public IHostChannel {
public:
    using TypeSink = std::function<void(const std::string&)>;

    CTelnetChannel(CFdStream& stream, CTelnetCodec& codec, CHostTranscript& transcript, TypeSink onType)
        : m_stream(stream), m_codec(codec), m_transcript(transcript), m_onType(std::move(onType))
    {
    }

    bool Open(const std::string& extra)
    {
        std::vector<std::string> sent;
        const std::string opening = m_codec.Opening(&sent);
        for (const std::string& s : sent)
            m_transcript.AddTelnet(HostDirection::ToClient, s);
        if (!m_stream.WriteAll(opening.data(), opening.size(), kWriteTimeoutMs))
            return false;
        // An empty extra succeeds without a write. Otherwise its bytes go out unescaped, so a
        // scenario can put telnet commands of its own in them.
        return extra.empty() || SendRaw(extra);
    }

    // Returns 1 when dialogue bytes were appended to data, 0 when there were none, and a negative
    // value when the read or the reply failed. A read that holds just a command, such as FF FD 01,
    // is logged and answered but still returns 0.
    int Receive(std::string& data, uint32_t timeoutMs) override
    {
        char buf[4096];
        const int n = m_stream.Read(buf, sizeof buf, timeoutMs);
        if (n <= 0)
            return n;
        CTelnetCodec::Output out;
        m_codec.Feed(std::string_view(buf, static_cast<size_t>(n)), out);
        for (const std::string& s : out.received)
            m_transcript.AddTelnet(HostDirection::FromClient, s);
        for (const std::string& s : out.sent)
            m_transcript.AddTelnet(HostDirection::ToClient, s);
        // The codec keeps the type between reads, so without m_typeSeen the note and the callback
        // would repeat on every later read.
        if (!m_typeSeen && !m_codec.TerminalType().empty()) {
            m_typeSeen = true;
            m_transcript.AddNote("terminal type " + m_codec.TerminalType());
            m_onType(m_codec.TerminalType());
        }
        if (!out.reply.empty() && !m_stream.WriteAll(out.reply.data(), out.reply.size(), kWriteTimeoutMs))
            return -1;
        data += out.data;
        return out.data.empty() ? 0 : 1;
    }

    bool Send(std::string_view data) override
    {
        // A data byte FF would otherwise be taken for the start of a command: 41 FF leaves as 41
        // FF FF.
        const std::string wire = CTelnetCodec::EscapeData(data);
        return m_stream.WriteAll(wire.data(), wire.size(), kWriteTimeoutMs);
    }

    bool SendRaw(std::string_view wire) override
    {
        m_transcript.AddTelnet(HostDirection::ToClient, wire);
        return m_stream.WriteAll(wire.data(), wire.size(), kWriteTimeoutMs);
    }

private:
    CFdStream& m_stream;
    CTelnetCodec& m_codec;
    CHostTranscript& m_transcript;
    TypeSink m_onType;
    bool m_typeSeen = false;
};

}  // namespace

CTelnetHost::CTelnetHost(CHostScenario scenario, uint16_t port) : m_scenario(std::move(scenario))
{
    Listen(port);
}

CTelnetHost::CTelnetHost(IHostScenarioSource& source, uint16_t port) : m_source(&source)
{
    Listen(port);
}

// On failure m_listenFd is left at -1 and no thread starts, which is what IsListening reports.
void CTelnetHost::Listen(uint16_t port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return;
    const int one = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from outside this machine
    socklen_t len = sizeof addr;
    // getsockname overwrites addr with the port the kernel picked, so m_port is right even when
    // port was 0.
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 4) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread.Start([this] { Serve(); });
}

CTelnetHost::~CTelnetHost()
{
    Stop();
}

// The thread must be joined before the descriptor is closed, or it could poll a number that has
// been reused. A repeated call finds -1 and closes nothing.
void CTelnetHost::Stop()
{
    m_stop = true;
    m_thread.Join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
}

void CTelnetHost::Serve()
{
    while (!m_stop.load()) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The short wait lets the loop test m_stop even when nobody connects; a timeout and an
        // error are treated alike.
        if (::poll(&p, 1, static_cast<int>(CHostSession::kSliceMs)) <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            ServeClient(fd);
    }
}

void CTelnetHost::ServeClient(int fd)
{
    const int one = 1;
    // Each write of the host must reach the client as its own segment, or the
    // split-write knob would be undone by the kernel.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    CFdStream stream(fd);
    CTelnetCodec codec;
    CTelnetChannel channel(stream, codec, m_transcript, [this](const std::string& type) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_terminalType = type;
    });
    m_knobs.TakeDropRequest();  // a drop asked for between clients is stale
    if (m_source) {
        // The source is asked before the lock is taken, so its work does not hold up the getters.
        CHostScenario fresh = m_source->SessionScenario();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session.reset();  // it refers to the scenario being replaced
        m_scenario = std::move(fresh);
    }
    auto session = std::make_shared<CHostSession>(m_scenario, channel, m_knobs, m_transcript, m_stop);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_session = session;
        m_terminalType.clear();
    }
    ++m_sessions;
    m_transcript.AddNote("telnet connect");
    // This value stands when the opening cannot be sent, because Run is then not called.
    HostEnd how = HostEnd::ClientGone;
    if (channel.Open(m_scenario.telnetOpeningExtra))
        how = session->Run(m_scenario.telnetStart);
    if (how == HostEnd::Logout || how == HostEnd::Ended) {
        ::shutdown(fd, SHUT_WR);
        char buf[256];
        for (uint32_t waited = 0; waited < kLingerMs; waited += CHostSession::kSliceMs)
            if (stream.Read(buf, sizeof buf, CHostSession::kSliceMs) < 0)
                break;
    }
    stream.Close();
    m_transcript.AddNote("telnet closed");
    // Told after the closing note, so the transcript handed over already covers the whole
    // connection.
    if (m_source)
        m_source->SessionEnded(how, m_transcript);
}

std::map<std::string, std::string> CTelnetHost::Settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session ? m_session->Settings() : m_scenario.initialSettings;
}

std::string CTelnetHost::TerminalType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_terminalType;
}
