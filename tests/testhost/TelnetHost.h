#pragma once
// The test host as a telnet server on 127.0.0.1 with an ephemeral port. One
// client at a time is served; the next one is accepted when the first has gone.
// The destructor stops the host and joins its thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Thread.h"
#include "testhost/HostKnobs.h"
#include "testhost/HostScenario.h"
#include "testhost/HostTranscript.h"

class CHostSession;
enum class HostEnd;

// Where a host that serves a world gets its scenario: made anew for every
// client, so that what one session changed is there for the next, and told
// when the client has gone. Called on the host's thread.
class IHostScenarioSource {
public:
    virtual ~IHostScenarioSource() = default;
    virtual CHostScenario SessionScenario() = 0;
    virtual void SessionEnded(HostEnd how, const CHostTranscript& transcript) = 0;
};

class CTelnetHost {
public:
    // port 0 takes an ephemeral port; Port() tells which.
    explicit CTelnetHost(CHostScenario scenario = CHostScenario::Standard(), uint16_t port = 0);
    // The source must outlive the host.
    explicit CTelnetHost(IHostScenarioSource& source, uint16_t port = 0);
    ~CTelnetHost();
    CTelnetHost(const CTelnetHost&) = delete;
    CTelnetHost& operator=(const CTelnetHost&) = delete;

    bool IsListening() const { return m_listenFd >= 0; }
    uint16_t Port() const { return m_port; }
    void Stop();

    CHostTranscript& Transcript() { return m_transcript; }
    CHostKnobs& Knobs() { return m_knobs; }
    // Drops the connection being served (at the host's next step, within a slice).
    void DropConnection() { m_knobs.RequestDrop(); }

    int Sessions() const { return m_sessions.load(); }
    // Of the session being served, or of the last one when none is.
    std::map<std::string, std::string> Settings() const;
    std::string TerminalType() const;

private:
    void Listen(uint16_t port);
    void Serve();
    void ServeClient(int fd);

    IHostScenarioSource* m_source = nullptr;
    CHostScenario m_scenario;
    CHostKnobs m_knobs;
    CHostTranscript m_transcript;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sessions{0};
    int m_listenFd = -1;
    uint16_t m_port = 0;

    mutable std::mutex m_mutex;
    std::shared_ptr<CHostSession> m_session;
    std::string m_terminalType;

    CThread m_thread;  // last member: joined before the rest goes
};
