#pragma once
// The timing knobs of the test host: quiet gaps, late or withheld echoes, text
// split over several writes, silence, a dropped line and the way its B-Plus
// transfers go. A test may turn them
// while a session runs; the host reads them afresh at every step.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "testhost/BPlusPeer.h"

struct HostTiming {
    uint32_t promptGapMs = 0;    // quiet gap before every prompt
    uint32_t promptInnerGapMs = 0;  // >0: every prompt goes out in two writes, cut before its last byte
    uint32_t answerDelayMs = 0;  // pause between a received line and its answer
    uint32_t echoDelayMs = 0;    // the echo of received bytes comes this late
    bool withholdEcho = false;   // received bytes are not echoed at all
    size_t splitBytes = 0;       // >0: every text goes out in writes of this many bytes
    uint32_t splitGapMs = 0;     // pause before each write while splitting
};

class CHostKnobs {
public:
    // No single pause of the host lasts longer than this, whatever a test sets.
    static constexpr uint32_t kMaxPauseMs = 30000;

    HostTiming Timing() const;
    void SetTiming(const HostTiming& timing);
    void SetSplit(size_t bytes, uint32_t gapMs);
    void SetEcho(bool withhold, uint32_t delayMs);
    void SetPromptGap(uint32_t ms);
    void SetPromptInnerGap(uint32_t ms);
    void SetAnswerDelay(uint32_t ms);

    // Silence: the host goes on reading but writes nothing, not even echoes, and
    // acts on no command line. Knobs stay as set across connections.
    void SetSilent(bool silent) { m_silent = silent; }
    bool Silent() const { return m_silent; }

    // The host drops the line (closes the socket, or the modem loses carrier)
    // as soon as it can, or when the client sends the given command line.
    void RequestDrop() { m_dropRequested = true; }
    bool TakeDropRequest() { return m_dropRequested.exchange(false); }
    void DropOnLine(std::string sjisLine);
    void SilenceOnLine(std::string sjisLine);
    bool IsDropLine(const std::string& line) const;
    bool IsSilenceLine(const std::string& line) const;

    // How the host's library and mail downloads and uploads speak B-Plus (a
    // paced line, an abort, a host that falls silent); read when a transfer
    // starts.
    BPlusPeerOptions Transfer() const;
    void SetTransfer(const BPlusPeerOptions& options);

private:
    mutable std::mutex m_mutex;
    HostTiming m_timing;
    BPlusPeerOptions m_transfer;
    std::string m_dropLine;
    std::string m_silenceLine;
    bool m_hasDropLine = false;
    bool m_hasSilenceLine = false;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_dropRequested{false};
};
