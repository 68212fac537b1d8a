#include "LoopbackLine.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr uint8_t IAC = 0xFF, DONT = 0xFE, DO = 0xFD, WONT = 0xFC, WILL = 0xFB, SB = 0xFA, SE = 0xF0;
constexpr uint8_t OPT_ECHO = 1, OPT_SGA = 3;

// Bound of the record of received data; the engine sees every byte regardless.
constexpr size_t kMaxRecord = 8u << 20;

std::string Command(uint8_t verb, uint8_t option)
{
    return std::string{static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

// Data bytes on the wire: 0xFF doubled (Shift-JIS never has it, but a text might).
std::string Escaped(const std::string& text)
{
    std::string wire;
    wire.reserve(text.size());
    for (char c : text) {
        wire += c;
        if (static_cast<uint8_t>(c) == IAC)
            wire += c;
    }
    return wire;
}

}  // namespace

CLoopbackLine::CLoopbackLine(HostSessionBlock& block) : m_block(block) {}

CLoopbackLine::~CLoopbackLine()
{
    Close();
}

bool CLoopbackLine::Connect(uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_fd < 0 || m_wakeFd < 0)
        return false;
    // A write to a host that stopped reading must not hold the line thread for good.
    const timeval sendTimeout{5, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return false;
    m_block.m_bOnline = true;
    return m_thread.Start([this] { Run(); });
}

void CLoopbackLine::Close()
{
    m_stop = true;
    m_thread.Join();
    m_block.m_bOnline = false;
    std::lock_guard lock(m_mutex);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);  // under the lock: a request wakes the thread under it
    m_fd = m_wakeFd = -1;
    for (const auto& job : m_jobs)
        job->done = true;
    m_jobs.clear();
    m_changed.notify_all();
}

bool CLoopbackLine::WaitLineLost(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_lost; });
}

void CLoopbackLine::Wake()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

int CLoopbackLine::Request(int nCode, intptr_t nArg)
{
    if (nCode != KAV_COMM_SENDTEXT)
        return 0;
    const std::string text = nArg ? reinterpret_cast<const char*>(nArg) : "";
    auto job = std::make_shared<Job>();
    job->bytes = Escaped(text);
    std::unique_lock lock(m_mutex);
    m_sent.push_back(text);
    if (text.empty())
        return 1;
    if (m_lost || m_stop || m_fd < 0)
        return 0;
    m_jobs.push_back(job);
    Wake();
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(kSendTimeoutMs), [&] { return job->done; })) {
        // Given up: a job still queued is taken back so that it is never sent late.
        for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it)
            if (*it == job) {
                m_jobs.erase(it);
                break;
            }
        return 0;
    }
    return job->ok ? 1 : 0;
}

void CLoopbackLine::Run()
{
    while (!m_stop.load() && m_fd >= 0) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(kSliceMs)) < 0) {
            if (errno == EINTR)
                continue;
            LineLost();
            break;
        }
        if (p[1].revents & POLLIN) {
            uint64_t n;
            (void)!::read(m_wakeFd, &n, sizeof n);
        }
        RunJobs();
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR))
            ReadSocket();
        std::lock_guard lock(m_mutex);
        if (m_lost)
            break;
    }
}

void CLoopbackLine::RunJobs()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty() || m_lost)
                return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        const bool ok = WriteAll(job->bytes);
        {
            std::lock_guard lock(m_mutex);
            job->ok = ok;
            job->done = true;
            m_changed.notify_all();
        }
        if (!ok) {
            LineLost();  // a send on a line that has gone is a lost line
            return;
        }
    }
}

void CLoopbackLine::ReadSocket()
{
    char buf[4096];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        LineLost();
        return;
    }
    std::string data;
    Filter(buf, static_cast<size_t>(n), data);
    if (data.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_data.size() < kMaxRecord)
            m_data.append(data, 0, kMaxRecord - m_data.size());
    }
    m_block.AppendToEngine(data.data(), data.size());
}

void CLoopbackLine::Filter(const char* p, size_t n, std::string& data)
{
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = static_cast<uint8_t>(p[i]);
        switch (m_state) {
        case TState::Data:
            if (b == IAC)
                m_state = TState::Iac;
            else
                data += p[i];
            break;
        case TState::Iac:
            if (b == IAC) {
                data += p[i];  // IAC IAC: one data byte 0xFF
                m_state = TState::Data;
            } else if (b >= WILL && b <= DONT) {
                m_verb = b;
                m_state = TState::Verb;
            } else if (b == SB) {
                m_sbLength = 0;
                m_state = TState::Sb;
            } else {
                // NOP, GA, data mark and the like: dropped without a reply.
                std::lock_guard lock(m_mutex);
                m_telnetReceived.push_back(std::string{static_cast<char>(IAC), p[i]});
                m_state = TState::Data;
            }
            break;
        case TState::Verb:
            {
                std::lock_guard lock(m_mutex);
                m_telnetReceived.push_back(Command(m_verb, b));
            }
            Negotiate(m_verb, b);
            m_state = TState::Data;
            break;
        case TState::Sb:
            // A subnegotiation asks for something this line has refused; only its
            // end matters. The length is counted so that a runaway one is noticed.
            if (b == IAC)
                m_state = TState::SbIac;
            else if (m_sbLength < kMaxSubnegotiation)
                ++m_sbLength;
            break;
        case TState::SbIac:
            m_state = b == SE ? TState::Data : TState::Sb;
            break;
        }
    }
}

// Accepts the host's ECHO and SUPPRESS-GO-AHEAD, refuses every other option of
// the host and every option of this side. Only a change of state is answered,
// so that the two sides cannot answer each other for ever.
void CLoopbackLine::Negotiate(uint8_t verb, uint8_t option)
{
    std::string reply;
    if (verb == WILL) {
        if (option == OPT_ECHO || option == OPT_SGA) {
            if (!m_hostWill[option]) {
                m_hostWill[option] = true;
                reply = Command(DO, option);
            }
        } else {
            reply = Command(DONT, option);
        }
    } else if (verb == WONT) {
        if (m_hostWill[option]) {
            m_hostWill[option] = false;
            reply = Command(DONT, option);
        }
    } else if (verb == DO) {
        reply = Command(WONT, option);
    }
    // DONT: this side has nothing enabled.
    if (reply.empty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_telnetSent.push_back(reply);
    }
    if (!WriteAll(reply))
        LineLost();
}

bool CLoopbackLine::WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void CLoopbackLine::LineLost()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_lost || m_losing)
            return;
        m_losing = true;
    }
    // What going offline does: the line is gone and every wait of the patrol
    // ends with the lost line's status, once the text that came before the loss
    // has been read. This comes before the loss is told, so that whoever waits
    // for it finds the line offline and the status set.
    m_block.m_bOnline = false;
    m_block.SetStatusAfterText(PATROL_CONNECT_FAILED);
    std::lock_guard lock(m_mutex);
    m_lost = true;
    for (const auto& job : m_jobs)
        job->done = true;  // ok stays false
    m_jobs.clear();
    m_changed.notify_all();
}

std::vector<std::string> CLoopbackLine::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

std::vector<std::string> CLoopbackLine::TelnetReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_telnetReceived;
}

std::vector<std::string> CLoopbackLine::TelnetSent() const
{
    std::lock_guard lock(m_mutex);
    return m_telnetSent;
}

std::string CLoopbackLine::DataReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_data;
}
