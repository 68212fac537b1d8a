#pragma once
// Where the store takes the member in the browser: a check that failed shows
// the place or entry to mend. The shell installs its browser windows; without
// them (tests, start-up) nothing is shown.

#include <cstdint>

class CKavDoc;

class IDocBrowser {
public:
    virtual ~IDocBrowser() = default;
    // Goes to the place (tree index) and, for entry >= 0, its entry (list
    // index), or to the first unread entry; opens the Properties window of what
    // it went to when asked.
    virtual void ShowPlace(CKavDoc& doc, int32_t place, int32_t entry, bool properties, bool firstUnread) = 0;
};

// The shell's browser, or none. Not owned.
void SetDocBrowser(IDocBrowser* browser);
IDocBrowser* GetDocBrowser();
