/*
 * Keeps a record of the dialogue that other threads can read and wait on while it grows. The
 * Add...() methods all end in Add(), which stores a timed entry, joins data bytes into one string
 * for each direction and wakes the waiters. Readers get copies made under the same mutex, so a
 * result does not change afterwards. The waits search everything since the last Clear(), not just
 * what arrives after the call.
 */
#include "testhost/HostTranscript.h"

void CHostTranscript::Add(HostDirection dir, HostEntryKind kind, std::string_view bytes, std::string_view menu)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (kind == HostEntryKind::Data) {
            std::string& all = dir == HostDirection::FromClient ? m_received : m_sent;
            // The bound holds for each direction separately and for data alone; lines, notes and
            // telnet commands are not counted. A piece that would pass it is left out whole, from
            // the entries as well.
            if (all.size() + bytes.size() > kMaxBytes) {
                if (!m_cutNoted)
                    m_entries.push_back({HostDirection::Note, HostEntryKind::Note, "transcript full",
                                         {}, std::chrono::steady_clock::now()});
                m_cutNoted = true;
                return;
            }
            all.append(bytes);
        }
        m_entries.push_back({dir, kind, std::string(bytes), std::string(menu), std::chrono::steady_clock::now()});
    }
    // Called after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    m_changed.notify_all();
}

void CHostTranscript::AddReceived(std::string_view data)
{
    if (!data.empty())
        Add(HostDirection::FromClient, HostEntryKind::Data, data);
}

void CHostTranscript::AddSent(std::string_view data)
{
    if (!data.empty())
        Add(HostDirection::ToClient, HostEntryKind::Data, data);
}

void CHostTranscript::AddTelnet(HostDirection dir, std::string_view command)
{
    Add(dir, HostEntryKind::Telnet, command);
}

// A typed line appears twice in the record: as raw data when it arrived, and here as a finished
// line with the menu it was given in.
void CHostTranscript::AddLine(std::string_view line, std::string_view menu)
{
    Add(HostDirection::FromClient, HostEntryKind::Line, line, menu);
}

void CHostTranscript::AddNote(std::string_view text)
{
    Add(HostDirection::Note, HostEntryKind::Note, text);
}

void CHostTranscript::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_received.clear();
    m_sent.clear();
    // Lets a later overflow be noted again.
    m_cutNoted = false;
}

std::vector<HostEntry> CHostTranscript::Entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::string CHostTranscript::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::string CHostTranscript::Sent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

namespace {

// Takes no lock itself; the callers hold the mutex while it reads their entries.
std::vector<std::string> Select(const std::vector<HostEntry>& entries, HostEntryKind kind, HostDirection dir)
{
    std::vector<std::string> out;
    for (const HostEntry& e : entries)
        if (e.kind == kind && e.dir == dir)
            out.push_back(e.bytes);
    return out;
}

bool HasEntry(const std::vector<HostEntry>& entries, HostEntryKind kind, std::string_view text, bool whole)
{
    for (const HostEntry& e : entries)
        if (e.kind == kind && (whole ? e.bytes == text : e.bytes.find(text) != std::string::npos))
            return true;
    return false;
}

}  // namespace

std::vector<std::string> CHostTranscript::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Select(m_entries, HostEntryKind::Line, HostDirection::FromClient);
}

std::vector<std::string> CHostTranscript::Telnet(HostDirection dir) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Select(m_entries, HostEntryKind::Telnet, dir);
}

std::vector<std::string> CHostTranscript::Notes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Select(m_entries, HostEntryKind::Note, HostDirection::Note);
}

// Keeps the borders between writes that Sent() loses: "AB" sent in two parts gives "A" and "B"
// here.
std::vector<std::string> CHostTranscript::Writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Select(m_entries, HostEntryKind::Data, HostDirection::ToClient);
}

// The condition is tested under the lock before the first sleep, so something already recorded
// returns at once. On a time-out the result is the condition's last value.
template <class Pred>
bool CHostTranscript::WaitUntil(Pred pred, uint32_t timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

bool CHostTranscript::WaitForReceived(std::string_view text, uint32_t timeoutMs) const
{
    return WaitUntil([&] { return m_received.find(text) != std::string::npos; }, timeoutMs);
}

// Searches the joined bytes, so a text split over several writes is still found.
bool CHostTranscript::WaitForSent(std::string_view text, uint32_t timeoutMs) const
{
    return WaitUntil([&] { return m_sent.find(text) != std::string::npos; }, timeoutMs);
}

// A part of the note is enough, so "session end" matches whatever the reason.
bool CHostTranscript::WaitForNote(std::string_view text, uint32_t timeoutMs) const
{
    return WaitUntil([&] { return HasEntry(m_entries, HostEntryKind::Note, text, false); }, timeoutMs);
}

// The whole line must match here, so waiting for "RE 1" is not met by "RE 12".
bool CHostTranscript::WaitForLine(std::string_view line, uint32_t timeoutMs) const
{
    return WaitUntil([&] { return HasEntry(m_entries, HostEntryKind::Line, line, true); }, timeoutMs);
}
