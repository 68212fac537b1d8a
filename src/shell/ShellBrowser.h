#pragma once
// The store's way into the browser windows: a failed pre-patrol check (or a
// jump from the reservation confirmation) shows the place and entry there.

#include "store/DocBrowser.h"

class CShellWindows;

class CShellBrowser : public IDocBrowser {
public:
    explicit CShellBrowser(CShellWindows& windows) : m_windows(windows) {}
    void ShowPlace(CKavDoc& doc, int32_t place, int32_t entry, bool properties, bool firstUnread) override;

private:
    CShellWindows& m_windows;
};
