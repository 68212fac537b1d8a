#pragma once
// Minimal stand-ins for the classes that the member's document holds but that
// are built elsewhere later. Each carries only what the document itself needs
// now (construction, emptying, the few calls the document makes), so the
// document's layout is fixed and the real classes replace these one by one.

#include "framework/Serial.h"
#include "store/ShellServices.h"

#include <array>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

inline constexpr size_t FRAME_PLACEMENT_BYTES = 44;
inline constexpr int BROWSER_STATE_COUNT = 27;

// The record of one open window: the shell reopens its windows from these at
// the next start and makes them from its open windows when the document is
// saved (CKavDoc::m_frameStateSource).
struct FrameState {
    int32_t m_nKind = 0;  // 1 browser, 2 terminal, 3 event log
    std::array<uint8_t, FRAME_PLACEMENT_BYTES> m_placement{};  // the WINDOWPLACEMENT record
    // For a browser the browser-state values by field number: index 0 is field 1.
    std::array<int32_t, BROWSER_STATE_COUNT> m_nBrowserState{};
    bool operator==(const FrameState&) const = default;
};

// A browser record's values in their stored order, and back.
std::vector<int32_t> BrowserStateInStoredOrder(const FrameState& state);
void SetBrowserStateFromStoredOrder(FrameState& state, const std::vector<int32_t>& values);

// The member's keys as the main window matches them: a copy of the entries,
// made anew whenever the table changes.
struct AccelTable {
    std::vector<AccelEntry> m_entries;
};
