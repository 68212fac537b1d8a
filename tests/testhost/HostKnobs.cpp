/*
 * Guards the host's timing and transfer settings with one mutex, so that a test can change them
 * while a session reads them. Getters hand out copies, and setters cap each pause before storing
 * it, so a reader needs no check of its own. The drop and silence lines are compared whole.
 */
#include "testhost/HostKnobs.h"

#include <algorithm>

namespace {

uint32_t Bounded(uint32_t ms)
{
    return std::min(ms, CHostKnobs::kMaxPauseMs);
}

}  // namespace

HostTiming CHostKnobs::Timing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timing;
}

void CHostKnobs::SetTiming(const HostTiming& timing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copies the struct first and then caps its five pauses; the split size and the echo flag pass
    // through unchanged. A pause of 45000 is stored as 30000. A new pause field needs its own line
    // here.
    m_timing = timing;
    m_timing.promptGapMs = Bounded(timing.promptGapMs);
    m_timing.promptInnerGapMs = Bounded(timing.promptInnerGapMs);
    m_timing.answerDelayMs = Bounded(timing.answerDelayMs);
    m_timing.echoDelayMs = Bounded(timing.echoDelayMs);
    m_timing.splitGapMs = Bounded(timing.splitGapMs);
}

void CHostKnobs::SetSplit(size_t bytes, uint32_t gapMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing.splitBytes = bytes;
    m_timing.splitGapMs = Bounded(gapMs);
}

void CHostKnobs::SetEcho(bool withhold, uint32_t delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing.withholdEcho = withhold;
    m_timing.echoDelayMs = Bounded(delayMs);
}

void CHostKnobs::SetPromptGap(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing.promptGapMs = Bounded(ms);
}

void CHostKnobs::SetPromptInnerGap(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing.promptInnerGapMs = Bounded(ms);
}

void CHostKnobs::SetAnswerDelay(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing.answerDelayMs = Bounded(ms);
}

void CHostKnobs::DropOnLine(std::string sjisLine)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropLine = std::move(sjisLine);
    // The flag tells "no line set" from an empty one, so an empty command line can be chosen too.
    // A match does not clear it.
    m_hasDropLine = true;
}

void CHostKnobs::SilenceOnLine(std::string sjisLine)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silenceLine = std::move(sjisLine);
    m_hasSilenceLine = true;
}

bool CHostKnobs::IsDropLine(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasDropLine && line == m_dropLine;
}

bool CHostKnobs::IsSilenceLine(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hasSilenceLine && line == m_silenceLine;
}

BPlusPeerOptions CHostKnobs::Transfer() const
{
    std::lock_guard lock(m_mutex);
    return m_transfer;
}

void CHostKnobs::SetTransfer(const BPlusPeerOptions& options)
{
    std::lock_guard lock(m_mutex);
    m_transfer = options;
}
