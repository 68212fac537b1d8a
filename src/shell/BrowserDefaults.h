#pragma once
// The settings every new browser window starts from and writes its own state
// back into, and the record of one browser window that the document keeps in
// its file (27 values after a count; older files carry 22).

#include <cstddef>
#include <cstdint>
#include <vector>

struct PlacePaneOptions {
    int32_t m_nSortKey = 0;  // 0 registration order, 1 name, 2 short name
    bool m_bNumberFirst = false;
    bool m_bMailFirst = false;
    bool m_bShowNumber = false;
    bool m_bShowShortName = false;
    bool m_bShowHidden = false;
    bool operator==(const PlacePaneOptions&) const = default;
};

struct SubjectPaneOptions {
    int32_t m_nSortKey = 0;  // 0 list order, 1 number, 2 title, 3 ID, 4 handle, 5 date
    bool m_bDescending = false;
    bool m_bShowHandle = false;
    bool m_bShowID = false;
    bool m_bShowNumber = false;
    bool m_bShowDate = false;
    bool m_bShowSize = false;
    bool m_bShowRefCount = false;
    bool m_bCommentTree = true;
    bool m_bOfferState7 = false;
    bool m_bLimit = false;
    int32_t m_nLimitCount = 1000;
    bool operator==(const SubjectPaneOptions&) const = default;
};

struct BrowserDefaults {
    int32_t m_nLayout = 0;  // 0 to 3
    int32_t m_nPaneA = -1;  // -1: the layout's default
    int32_t m_nPaneB = -1;
    bool m_bZoomed = false;
    int32_t m_nPlaceIndex = 0;
    int32_t m_nMessageIndex = 0;
    int32_t m_nActivePane = 0;  // 1 places, 2 subjects, 3 message view
    PlacePaneOptions m_place;
    SubjectPaneOptions m_subject;
    bool m_bHeaderBar = true;
    bool m_bToolbar = true;
};

BrowserDefaults& GetBrowserDefaults();

inline constexpr int32_t BROWSER_STATE_VALUES = 27;
inline constexpr int32_t BROWSER_STATE_REQUIRED = 22;

// The stored values in their order; and back, taking the first 22 always and
// the rest only as far as the values reach (the others keep their defaults).
std::vector<int32_t> BrowserStateValues(const BrowserDefaults& state);
// false when fewer than 22 values came.
bool TakeBrowserStateValues(const std::vector<int32_t>& values, BrowserDefaults& state);
