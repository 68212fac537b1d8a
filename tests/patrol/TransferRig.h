#pragma once
// A member's document on a line to the test host whose menu "XFER" runs the
// host's B-Plus peer: "GET" sends the planned file to the member, "PUT" takes
// one from the member. Over loopback telnet or over the pseudo-terminal modem;
// the test thread is the UI thread and serves the queue while it waits.

#include "LineTestSupport.h"
#include "TelnetDocHarness.h"
#include "common/RandomBytes.h"
#include "testhost/BPlusPeer.h"
#include "testhost/ModemHost.h"
#include "testhost/TelnetHost.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

enum class TransferLine { Telnet, Modem };

const char* TransferLineName(TransferLine line);

// What the host does at the next command, and what came of it.
struct PeerPlan {
    BPlusPeerOptions options;
    std::string hostName = "file.bin";
    std::string data;     // the file the host sends
    std::string trailer;  // sent with the end of file in place of the menu's prompt
    bool askIdentification = false;

    std::atomic<bool> finished{false};
    std::atomic<bool> ok{false};
    std::mutex mutex;  // guards the two below
    std::string received;
    BPlusPeerStats stats;
};

class CTransferRig {
public:
    static constexpr const char* kPrompt = "XFER>";

    explicit CTransferRig(TransferLine line);
    ~CTransferRig();
    CTransferRig(const CTransferRig&) = delete;
    CTransferRig& operator=(const CTransferRig&) = delete;

    // Online, and the host's first prompt has reached the engine.
    bool Ready();
    // Types the command; true once the host's peer has finished, the transfer has
    // ended and (with needPrompt) one more prompt or the trailer has reached the
    // engine. A failed transfer may eat the prompt while it still waits for packets.
    bool Transfer(const std::string& command, bool needPrompt = true, uint32_t ms = 30000);
    // Types the command and returns at once.
    bool Start(const std::string& command);
    bool RunUntil(const std::function<bool()>& condition, uint32_t ms = 20000);

    CKavDoc& Doc();
    // Where a transfer stands, for a failure message.
    std::string Describe();
    // The engine's text so far (taken out of the block as it comes).
    const std::string& EngineText() const { return m_engine; }
    bool Logged(uint32_t id, const std::string& part = {}) const;
    void ShortLimits(uint32_t packetMs, uint32_t commandMs);

    PeerPlan plan;
    std::string folder;  // the member's download folder, a fresh temporary one

private:
    void TakeText();
    CHostScenario Scenario();

    TransferLine m_line;
    std::string m_engine;
    std::unique_ptr<CTelnetHost> m_telnetHost;
    std::unique_ptr<TelnetDocHarness> m_harness;
    std::unique_ptr<CModemHost> m_modem;
    std::unique_ptr<CLineBench> m_bench;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& data);
