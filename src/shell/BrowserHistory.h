#pragma once
// The entries a browser window showed, by unique ids (so an entry is found
// again after its list changed): the back list's head is where the window
// stands, the forward list's head is where Forward goes.

#include <cstdint>
#include <deque>
#include <functional>

struct HistoryEntry {
    uint32_t m_nPlaceUid = 0;
    uint32_t m_nEntryUid = 0xFFFFFFFF;  // none shown
    bool operator==(const HistoryEntry&) const = default;
};

class BrowserHistory {
public:
    // Goes to an entry; false when its place is gone (the entry is dropped).
    using Goto = std::function<bool(const HistoryEntry&)>;

    // A new position: the same as the head adds nothing; Forward empties.
    void Push(const HistoryEntry& entry);
    bool CanGoBack() const { return m_back.size() >= 2; }
    bool CanGoForward() const { return !m_forward.empty(); }
    void GoBack(const Goto& go);
    void GoForward(const Goto& go);
    size_t BackCount() const { return m_back.size(); }
    size_t ForwardCount() const { return m_forward.size(); }

private:
    static constexpr size_t kLimit = 536870655;
    std::deque<HistoryEntry> m_back;     // front = head
    std::deque<HistoryEntry> m_forward;  // front = head
};
