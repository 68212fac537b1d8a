#pragma once
// Everything that passed between the test host and the client, in both
// directions, for the assertions of a test. Written by the host's threads, read
// by the test's thread; every wait is bounded by the caller's time-out.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class HostDirection { FromClient, ToClient, Note };

enum class HostEntryKind {
    Data,     // data bytes (telnet commands removed, IAC IAC as one 0xFF)
    Telnet,   // one telnet command as it stood on the wire
    Line,     // one command line the host took from the client (without its CR)
    Note,     // what the host did: session start and end, drop, silence, settings
};

struct HostEntry {
    HostDirection dir;
    HostEntryKind kind;
    std::string bytes;  // Shift-JIS bytes as they passed (a masked line is "****")
    std::string menu;   // for lines: the menu that took it
    std::chrono::steady_clock::time_point when;
};

class CHostTranscript {
public:
    // Bound on the bytes kept per direction; a longer run keeps the first part and
    // notes the cut, so that a runaway client cannot exhaust the test's memory.
    static constexpr size_t kMaxBytes = 8u << 20;

    void AddReceived(std::string_view data);
    void AddSent(std::string_view data);
    void AddTelnet(HostDirection dir, std::string_view command);
    void AddLine(std::string_view line, std::string_view menu);
    void AddNote(std::string_view text);
    void Clear();

    std::vector<HostEntry> Entries() const;
    std::string Received() const;   // all data bytes from the client, concatenated
    std::string Sent() const;       // all data bytes to the client, concatenated
    std::vector<std::string> Lines() const;      // command lines in order
    std::vector<std::string> Telnet(HostDirection dir) const;
    std::vector<std::string> Notes() const;
    // The data writes to the client one by one, as the host made them.
    std::vector<std::string> Writes() const;

    // true once the text (Shift-JIS bytes) has come from the client, or has gone
    // to it, or been noted; false when the time-out passes first.
    bool WaitForReceived(std::string_view text, uint32_t timeoutMs) const;
    bool WaitForSent(std::string_view text, uint32_t timeoutMs) const;
    bool WaitForNote(std::string_view text, uint32_t timeoutMs) const;
    bool WaitForLine(std::string_view line, uint32_t timeoutMs) const;

private:
    void Add(HostDirection dir, HostEntryKind kind, std::string_view bytes, std::string_view menu = {});
    template <class Pred>
    bool WaitUntil(Pred pred, uint32_t timeoutMs) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<HostEntry> m_entries;
    std::string m_received;
    std::string m_sent;
    bool m_cutNoted = false;
};
