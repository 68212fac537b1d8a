#pragma once
// A browser that only records where the document asked to take the member.

#include "store/DocBrowser.h"

#include <cstdint>
#include <vector>

struct Shown {
    int32_t place, entry;
    bool properties;
    bool operator==(const Shown&) const = default;
};

class RecordingBrowser : public IDocBrowser {
public:
    void ShowPlace(CKavDoc&, int32_t place, int32_t entry, bool properties, bool firstUnread) override
    {
        shown.push_back({place, entry, properties});
        firstUnreadAsked.push_back(firstUnread);
    }
    std::vector<Shown> shown;
    std::vector<bool> firstUnreadAsked;  // for each of shown
};
