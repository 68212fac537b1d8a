// kavhost: the test host as a program of its own, for pointing the client at by
// hand. Listens on 127.0.0.1 only.
//
//   kavhost --port N [--user ID --password PW] [--modem]
//   kavhost --stdio [--user ID --password PW] [--transcript FILE]
//   kavhost --port N --world FILE [--state FILE] [--record FILE]
//
// Without --user any ID and password are accepted. --modem also opens the fake
// modem and prints the serial device to open. Ends on Ctrl+C or SIGTERM.
//
// --stdio speaks one dialogue on standard input and output, starting at the
// telnet gate, for running under a telnet server that does the telnet itself
// (as its login program): a terminal there is put in raw mode, so that neither
// echo nor line ends are changed under the dialogue. The command lines the
// client sent are written to FILE at the end, one per line.
//
// --world serves the world of FILE (worlds/README.md tells its form): the
// member it names, its mail, forums, libraries, patios and notices. What a
// session sent is kept in the state file (FILE.state) for the next one and
// written to the record file (FILE.record), a line each.

#include <csignal>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "testhost/HostChannel.h"
#include "testhost/HostSession.h"
#include "testhost/ModemHost.h"
#include "testhost/TelnetCodec.h"
#include "testhost/TelnetHost.h"
#include "testhost/WorldHost.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: kavhost --port N [--user ID --password PW] [--modem]\n"
                         "       kavhost --stdio [--user ID --password PW] [--transcript FILE]\n"
                         "       kavhost --port N --world FILE [--state FILE] [--record FILE]\n");
    return 2;
}

// Standard input and output as the host's line; the telnet server in front has
// already taken the telnet commands out.
class CStdioChannel : public IHostChannel {
public:
    int Receive(std::string& data, uint32_t timeoutMs) override
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(timeoutMs));
        if (r == 0)
            return 0;
        if (r < 0)
            return -1;
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0)
            return -1;
        data.append(buf, static_cast<size_t>(n));
        return 1;
    }
    bool Send(std::string_view data) override
    {
        while (!data.empty()) {
            const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
            if (n <= 0)
                return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Telnet commands belong to the server in front; none go out from here.
    bool SendRaw(std::string_view) override { return true; }
};

int RunStdio(const CHostScenario& scenario, const std::string& transcriptPath)
{
    termios saved{};
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios raw = saved;
        ::cfmakeraw(&raw);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    CStdioChannel channel;
    CHostKnobs knobs;
    CHostTranscript transcript;
    std::atomic<bool> stop{false};
    CHostSession session(scenario, channel, knobs, transcript, stop);
    const HostEnd how = session.Run(scenario.telnetStart);
    if (tty) {
        ::tcdrain(STDOUT_FILENO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    if (!transcriptPath.empty()) {
        std::ofstream out(transcriptPath, std::ios::trunc);
        for (const HostEntry& e : transcript.Entries())
            if (e.kind == HostEntryKind::Line)
                out << e.bytes << "\n";
        out << "end " << HostEndName(how) << "\n";
    }
    return how == HostEnd::Logout ? 0 : 1;
}

// Prints what the client sent, line by line; lines of masked prompts show as ****.
void ReportLines(CHostTranscript& transcript, size_t& seen, const char* where)
{
    const auto entries = transcript.Entries();
    for (; seen < entries.size(); ++seen) {
        const HostEntry& e = entries[seen];
        if (e.kind == HostEntryKind::Line)
            std::fprintf(stderr, "%s [%s] %s\n", where, e.menu.c_str(), Cp932ToUtf8(e.bytes).c_str());
        else if (e.kind == HostEntryKind::Note)
            std::fprintf(stderr, "%s (%s)\n", where, e.bytes.c_str());
        else if (e.kind == HostEntryKind::Telnet)
            std::fprintf(stderr, "%s %s %s\n", where, e.dir == HostDirection::FromClient ? "<" : ">",
                         CTelnetCodec::Describe(e.bytes).c_str());
    }
}

int ServeWorld(const std::string& worldPath, const std::string& statePath, const std::string& recordPath,
               uint16_t port)
{
    CWorldHost world(worldPath, statePath, recordPath);
    std::string error;
    if (!world.Check(&error)) {
        std::fprintf(stderr, "kavhost: %s\n", error.c_str());
        return 1;
    }
    CTelnetHost telnet(world, port);
    if (!telnet.IsListening()) {
        std::fprintf(stderr, "kavhost: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("kavhost: telnet on 127.0.0.1:%u\n", telnet.Port());
    std::printf("kavhost: world %s, state %s, record %s\n", world.WorldPath().c_str(), world.StatePath().c_str(),
                world.RecordPath().c_str());
    std::fflush(stdout);
    size_t seen = 0;
    while (!g_stop) {
        SleepMs(100);
        ReportLines(telnet.Transcript(), seen, "telnet");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    long port = -1;
    std::string user, password;
    bool modem = false;
    bool stdio = false;
    std::string transcriptPath;
    std::string worldPath, statePath, recordPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            char* end = nullptr;
            port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535)
                return Usage();
        } else if (arg == "--user" && hasValue) {
            user = argv[++i];
        } else if (arg == "--password" && hasValue) {
            password = argv[++i];
        } else if (arg == "--modem") {
            modem = true;
        } else if (arg == "--stdio") {
            stdio = true;
        } else if (arg == "--transcript" && hasValue) {
            transcriptPath = argv[++i];
        } else if (arg == "--world" && hasValue) {
            worldPath = argv[++i];
        } else if (arg == "--state" && hasValue) {
            statePath = argv[++i];
        } else if (arg == "--record" && hasValue) {
            recordPath = argv[++i];
        } else {
            return Usage();
        }
    }
    if ((port < 0) == !stdio || user.empty() != password.empty() || (stdio && modem))
        return Usage();
    if (worldPath.empty() ? !(statePath.empty() && recordPath.empty()) : (stdio || modem || !user.empty()))
        return Usage();
    if (stdio)
        return RunStdio(CHostScenario::Standard(user, password), transcriptPath);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!worldPath.empty())
        return ServeWorld(worldPath, statePath, recordPath, static_cast<uint16_t>(port));
    const CHostScenario scenario = CHostScenario::Standard(user, password);
    CTelnetHost telnet(scenario, static_cast<uint16_t>(port));
    if (!telnet.IsListening()) {
        std::fprintf(stderr, "kavhost: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("kavhost: telnet on 127.0.0.1:%u\n", telnet.Port());
    std::unique_ptr<CModemHost> fake;
    if (modem) {
        fake = std::make_unique<CModemHost>(scenario);
        if (!fake->IsOpen()) {
            std::fprintf(stderr, "kavhost: cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("kavhost: modem on %s\n", fake->SlavePath().c_str());
    }
    std::fflush(stdout);

    size_t seenTelnet = 0, seenModem = 0;
    while (!g_stop) {
        SleepMs(100);
        ReportLines(telnet.Transcript(), seenTelnet, "telnet");
        if (fake)
            ReportLines(fake->Transcript(), seenModem, "modem");
    }
    return 0;
}
