// kavhost: the test host as a program of its own, for pointing the client at by
// hand. Listens on 127.0.0.1 only.
//
//   kavhost --port N [--user ID --password PW] [--modem]
//
// Without --user any ID and password are accepted. --modem also opens the fake
// modem and prints the serial device to open. Ends on Ctrl+C or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Codepage.h"
#include "platform/Thread.h"
#include "testhost/ModemHost.h"
#include "testhost/TelnetCodec.h"
#include "testhost/TelnetHost.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: kavhost --port N [--user ID --password PW] [--modem]\n");
    return 2;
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

}  // namespace

int main(int argc, char** argv)
{
    long port = -1;
    std::string user, password;
    bool modem = false;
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
        } else {
            return Usage();
        }
    }
    if (port < 0 || user.empty() != password.empty())
        return Usage();

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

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
