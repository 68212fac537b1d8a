#pragma once
// A minimal real line for engine tests: a test-side "UI thread" that owns one TCP
// socket to a host on 127.0.0.1, answers the telnet negotiation (it accepts the
// host's ECHO and SUPPRESS-GO-AHEAD and refuses every other option both ways),
// strips telnet commands, hands the data bytes to the engine with
// AppendToEngine, and sends the patrol's texts. When the socket closes it does
// what going offline does: the status word becomes PATROL_CONNECT_FAILED, once
// the patrol has read the text that came before the close.
//
// All socket work happens on the line's own thread, as the real UI thread owns
// the line: a send request is handed over and the patrol waits (bounded) until
// the bytes are on the socket.

#include "patrol/PatrolRequests.h"
#include "platform/Thread.h"
#include "store/HostSessionBlock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLoopbackLine : public IPatrolRequests {
public:
    // A send that the line thread has not taken within this is given up (the
    // line thread never blocks that long unless something is badly wrong).
    static constexpr uint32_t kSendTimeoutMs = 10000;
    // Each poll of the line thread, so that a stop is seen at once.
    static constexpr uint32_t kSliceMs = 20;
    // Bound of one telnet subnegotiation; a longer one is skipped to its IAC SE.
    static constexpr size_t kMaxSubnegotiation = 64;

    explicit CLoopbackLine(HostSessionBlock& block);
    ~CLoopbackLine() override;
    CLoopbackLine(const CLoopbackLine&) = delete;
    CLoopbackLine& operator=(const CLoopbackLine&) = delete;

    // Connects to 127.0.0.1:port and starts the line thread; the block is then
    // online.
    bool Connect(uint16_t port);
    // Hangs up from this side: the thread stops and the socket closes. The
    // status word is left alone (a hang-up is not a lost line).
    void Close();

    bool IsOnline() const { return m_block.m_bOnline.load(); }
    // true once the host has closed the line (within the time-out).
    bool WaitLineLost(uint32_t timeoutMs);

    // --- IPatrolRequests -----------------------------------------------------
    int Request(int nCode, intptr_t nArg) override;
    int OpenSendText(CItemArray*, CItem*, const char*) override { return 0; }

    // --- records for the assertions -----------------------------------------
    std::vector<std::string> Sent() const;              // texts of KAV_COMM_SENDTEXT
    std::vector<std::string> TelnetReceived() const;    // commands from the host, as on the wire
    std::vector<std::string> TelnetSent() const;        // this side's replies
    std::string DataReceived() const;                   // every data byte handed to the engine

private:
    enum class TState { Data, Iac, Verb, Sb, SbIac };
    struct Job {
        std::string bytes;
        bool done = false;
        bool ok = false;
    };

    void Run();
    void ReadSocket();
    void RunJobs();
    void Filter(const char* p, size_t n, std::string& data);
    void Negotiate(uint8_t verb, uint8_t option);
    bool WriteAll(const std::string& bytes);
    void LineLost();
    void Wake();

    HostSessionBlock& m_block;
    int m_fd = -1;
    int m_wakeFd = -1;  // eventfd: a job is waiting
    std::atomic<bool> m_stop{false};

    // Telnet state, line thread only.
    TState m_state = TState::Data;
    uint8_t m_verb = 0;
    size_t m_sbLength = 0;
    bool m_hostWill[256] = {};  // the host's side of each option, as agreed

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Shared with the requesting patrol thread, which may give up waiting.
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_lost = false;
    bool m_losing = false;  // going offline, not yet told
    std::vector<std::string> m_sent;
    std::vector<std::string> m_telnetReceived;
    std::vector<std::string> m_telnetSent;
    std::string m_data;

    CThread m_thread;  // last member: joined before the rest goes
};
