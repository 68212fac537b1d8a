#pragma once
// The test host behind a fake AT modem on a pseudo-terminal pair: the client
// opens SlavePath() as its serial port, sends its init and dial commands, gets
// the result words a test has chosen, and after "CONNECT" talks to the same host
// dialogue as over telnet. When the dialogue ends the modem reports "NO CARRIER"
// and takes commands again. The destructor stops the modem and joins its thread.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Thread.h"
#include "testhost/FdStream.h"
#include "testhost/HostKnobs.h"
#include "testhost/HostScenario.h"
#include "testhost/HostTexts.h"
#include "testhost/HostTranscript.h"

class CHostSession;

class CModemHost {
public:
    // A modem command line longer than this is cut (the client sends at most 127
    // characters of an init string).
    static constexpr size_t kMaxCommand = 256;

    explicit CModemHost(CHostScenario scenario = CHostScenario::Standard());
    ~CModemHost();
    CModemHost(const CModemHost&) = delete;
    CModemHost& operator=(const CModemHost&) = delete;

    bool IsOpen() const { return m_master.IsOpen(); }
    const std::string& SlavePath() const { return m_slavePath; }
    void Stop();

    // The result word of AT commands that begin with the prefix (letters without
    // regard to case; the longest prefix wins); all others answer "OK".
    void SetCommandResult(const std::string& prefix, const std::string& word);
    // The answers to successive dial commands; the last one repeats. Default:
    // "CONNECT 9600".
    void SetDialResults(std::vector<std::string> words);
    void SetDialDelay(uint32_t ms);
    void SetCommandEcho(bool echo);  // a modem echoes its commands by default
    std::vector<std::string> Commands() const;  // every command line, in order

    CHostTranscript& Transcript() { return m_transcript; }
    CHostKnobs& Knobs() { return m_knobs; }
    void DropConnection() { m_knobs.RequestDrop(); }
    std::map<std::string, std::string> Settings() const;

private:
    void Serve();
    bool Command(std::string line);  // true when the call is connected
    void Echo(const std::string& bytes);
    void Result(const std::string& word);
    void Online(std::string pending);
    void Pause(uint32_t ms);

    CHostScenario m_scenario;
    CHostKnobs m_knobs;
    CHostTranscript m_transcript;
    std::atomic<bool> m_stop{false};
    CFdStream m_master;
    int m_slaveFd = -1;  // kept open so that the master never sees the line vanish
    std::string m_slavePath;
    std::string m_line;

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_results;
    std::vector<std::string> m_dialResults{HostTexts::kModemConnect};
    size_t m_nextDial = 0;
    uint32_t m_dialDelayMs = 0;
    bool m_echo = true;
    std::vector<std::string> m_commands;
    std::shared_ptr<CHostSession> m_session;

    CThread m_thread;  // last member: joined before the rest goes
};
