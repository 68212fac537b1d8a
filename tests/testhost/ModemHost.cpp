/*
 * Plays a modem on the master side of a pseudo-terminal, with one thread that alternates between
 * command mode and a call. Serve gathers bytes into command lines, Command picks the result word,
 * and a dial answered with CONNECT leads to Online, which runs the host dialogue on the same
 * thread until it ends. The test's thread changes answers and reads records under m_mutex, which
 * is not held during writes to the line or pauses. Stop must join the thread before the
 * descriptors are closed.
 */
#include "testhost/ModemHost.h"

#include <algorithm>
#include <chrono>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Thread.h"
#include "testhost/HostSession.h"
#include "testhost/HostTexts.h"

namespace {

constexpr uint32_t kWriteTimeoutMs = 5000;

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The line after "CONNECT": raw bytes both ways, no telnet.
class CPtyChannel : public IHostChannel {
public:
    // The pending bytes are those read together with the dial command; they are handed out before
    // anything new is read from the line.
    CPtyChannel(CFdStream& master, std::string pending) : m_master(master), m_pending(std::move(pending)) {}

    // Gives 1 when bytes were appended to data; otherwise the result of the read passes through, 0
    // or negative.
    int Receive(std::string& data, uint32_t timeoutMs) override
    {
        if (!m_pending.empty()) {
            data += m_pending;
            m_pending.clear();
            return 1;
        }
        char buf[4096];
        const int n = m_master.Read(buf, sizeof buf, timeoutMs);
        if (n > 0)
            data.append(buf, static_cast<size_t>(n));
        return n > 0 ? 1 : n;
    }

    // With no telnet layer there is nothing to escape, so data and raw bytes take the same way.
    bool Send(std::string_view data) override { return m_master.WriteAll(data.data(), data.size(), kWriteTimeoutMs); }
    bool SendRaw(std::string_view wire) override { return Send(wire); }

private:
    // Borrowed from the modem, which goes on using the line after the call.
    CFdStream& m_master;
    std::string m_pending;
};

}  // namespace

// When no terminal pair can be had, the thread is not started and the master stays unset. The
// thread starts last because Serve uses the master at once.
CModemHost::CModemHost(CHostScenario scenario) : m_scenario(std::move(scenario))
{
    termios raw{};
    // Raw mode keeps the terminal driver from echoing or from translating CR and LF, so the echo a
    // client sees comes from Echo alone.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    int master = -1;
    char name[128] = {};
    if (openpty(&master, &m_slaveFd, name, &raw, nullptr) != 0)
        return;
    m_slavePath = name;
    m_master.Reset(master);
    m_thread.Start([this] { Serve(); });
}

CModemHost::~CModemHost()
{
    Stop();
}

void CModemHost::Stop()
{
    // The flag ends the loops in Serve and Pause, and the join waits for them. Closing the master
    // first would take it away from a thread still reading.
    m_stop = true;
    m_thread.Join();
    m_master.Close();
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    // Keeps a second call, such as the destructor's after an explicit Stop, from closing the same
    // number again.
    m_slaveFd = -1;
}

void CModemHost::SetCommandResult(const std::string& prefix, const std::string& word)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored in capitals because Command compares against the line in capitals.
    m_results[Upper(prefix)] = word;
}

void CModemHost::SetDialResults(std::vector<std::string> words)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialResults = std::move(words);
    // A new list starts from its first word again. With an empty list a dial gets kModemOk and no
    // call begins.
    m_nextDial = 0;
}

void CModemHost::SetDialDelay(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dialDelayMs = std::min(ms, CHostKnobs::kMaxPauseMs);
}

void CModemHost::SetCommandEcho(bool echo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_echo = echo;
}

std::vector<std::string> CModemHost::Commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::map<std::string, std::string> CModemHost::Settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The last session is kept after its call ends, so its settings can still be read until the
    // next call replaces it.
    return m_session ? m_session->Settings() : m_scenario.initialSettings;
}

// Sleeps in slices so that Stop need not wait for the whole dial delay.
void CModemHost::Pause(uint32_t ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop.load() && std::chrono::steady_clock::now() < until)
        SleepMs(CHostSession::kSliceMs);
}

// A command may arrive over several reads, so m_line outlives each of them. The index done marks
// how far the bytes have been echoed. For "ATZ\rATDT1\rhi" the first command is echoed and
// answered, then the second; if that connects, "hi" goes to the call without an echo.
void CModemHost::Serve()
{
    char buf[512];
    while (!m_stop.load()) {
        const int n = m_master.Read(buf, sizeof buf, CHostSession::kSliceMs);
        if (n < 0) {
            SleepMs(CHostSession::kSliceMs);  // nobody on the line just now
            continue;
        }
        if (n == 0)
            continue;
        const std::string data(buf, static_cast<size_t>(n));
        m_transcript.AddReceived(data);
        size_t done = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            const char c = data[i];
            if (c == '\r') {
                // Echoed before the command runs, so that the client sees its own line ahead of
                // the result.
                Echo(data.substr(done, i + 1 - done));
                done = i + 1;
                std::string line;
                line.swap(m_line);
                if (Command(std::move(line))) {
                    // What the client sent right behind the dial belongs to the call.
                    Online(data.substr(done));
                    done = data.size();
                    break;
                }
            } else if (c == '\b' || c == 0x7F) {
                // Backspace and delete take back one character; on an empty line they do nothing.
                if (!m_line.empty())
                    m_line.pop_back();
            } else if (c != '\n' && m_line.size() < kMaxCommand) {
                // Line feeds are dropped, so CR LF does not put one at the head of the next
                // command. Characters past the limit are echoed but not kept.
                m_line += c;
            }
        }
        Echo(data.substr(done));
    }
}

void CModemHost::Echo(const std::string& bytes)
{
    {
        // Held only to read the flag; the write below can take seconds and would block the test's
        // calls.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_echo)
            return;
    }
    if (!bytes.empty() && m_master.WriteAll(bytes.data(), bytes.size(), kWriteTimeoutMs))
        m_transcript.AddSent(bytes);
}

void CModemHost::Result(const std::string& word)
{
    const std::string text = "\r\n" + word + "\r\n";
    if (m_master.WriteAll(text.data(), text.size(), kWriteTimeoutMs))
        m_transcript.AddSent(text);
}

bool CModemHost::Command(std::string line)
{
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    const std::string cmd = Upper(line.substr(start));
    if (cmd.compare(0, 2, "AT") != 0)
        return false;  // a modem in command mode ignores what is not a command
    uint32_t dialDelay;
    std::string word = HostTexts::kModemOk;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded as the client typed it, without leading blanks; only the comparison uses
        // capitals.
        m_commands.push_back(line.substr(start));
        dialDelay = m_dialDelayMs;
        if (cmd.compare(0, 3, "ATD") == 0) {
            if (!m_dialResults.empty()) {
                // With the words BUSY and CONNECT the first dial gets BUSY, and the second and all
                // later ones CONNECT.
                word = m_dialResults[std::min(m_nextDial, m_dialResults.size() - 1)];
                ++m_nextDial;
            }
        } else {
            // The longest match wins whatever the map order: with "AT" and "ATS" set, "ATS0=1"
            // gets the word for "ATS". An empty prefix never matches, as its length does not
            // exceed 0.
            size_t best = 0;
            for (const auto& [prefix, result] : m_results)
                if (prefix.size() > best && cmd.compare(0, prefix.size(), prefix) == 0) {
                    best = prefix.size();
                    word = result;
                }
        }
    }
    m_transcript.AddNote("modem " + line.substr(start));
    const bool dial = cmd.compare(0, 3, "ATD") == 0;
    if (dial)
        Pause(dialDelay);
    // The delay may have been cut short by Stop; then no result is sent and no call begins.
    if (m_stop.load())
        return false;
    Result(word);
    // Only the start of the word counts, so "CONNECT" with or without a speed opens the call.
    return dial && word.compare(0, 7, "CONNECT") == 0;
}

void CModemHost::Online(std::string pending)
{
    m_knobs.TakeDropRequest();  // a drop asked for before the call is stale
    CPtyChannel channel(m_master, std::move(pending));
    auto session = std::make_shared<CHostSession>(m_scenario, channel, m_knobs, m_transcript, m_stop);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Published before Run, so that Settings can follow the session while the call is going
        // on.
        m_session = session;
    }
    m_transcript.AddNote("modem online");
    session->Run(m_scenario.modemStart);
    m_line.clear();
    // During a stop nothing more is written to the line.
    if (!m_stop.load())
        Result(HostTexts::kModemNoCarrier);
    m_transcript.AddNote("modem offline");
}
