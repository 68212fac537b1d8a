/*
 * Keeps one set of browser settings for the whole process and converts such a set to a flat list
 * of integers and back. The position alone says what a value means, so writer and reader must name
 * the same field at the same index, and a new value belongs at the end, where shorter lists still
 * load. Layout and pane values come first, then the options of both panes mixed.
 */
#include "shell/BrowserDefaults.h"

BrowserDefaults& GetBrowserDefaults()
{
    static BrowserDefaults defaults;
    return defaults;
}

std::vector<int32_t> BrowserStateValues(const BrowserDefaults& s)
{
    const PlacePaneOptions& p = s.m_place;
    const SubjectPaneOptions& u = s.m_subject;
    return {s.m_nLayout,        s.m_nPaneA,        s.m_nPaneB,         s.m_nPlaceIndex,   s.m_nMessageIndex,
            s.m_nActivePane,    p.m_nSortKey,      p.m_bNumberFirst,   p.m_bMailFirst,    u.m_nSortKey,
            u.m_bShowHandle,    u.m_bShowID,       u.m_bOfferState7,   u.m_bDescending,   u.m_bShowNumber,
            u.m_bShowDate,      p.m_bShowNumber,   u.m_bCommentTree,   p.m_bShowShortName, s.m_bZoomed,
            u.m_bShowSize,      u.m_bShowRefCount, s.m_bHeaderBar,     s.m_bToolbar,      p.m_bShowHidden,
            u.m_bLimit,         u.m_nLimitCount};
}

bool TakeBrowserStateValues(const std::vector<int32_t>& v, BrowserDefaults& s)
{
    // Tested before the first assignment, so a list that is too short leaves the target untouched.
    if (v.size() < static_cast<size_t>(BROWSER_STATE_REQUIRED))
        return false;
    PlacePaneOptions& p = s.m_place;
    SubjectPaneOptions& u = s.m_subject;
    // With 24 values, indexes 22 and 23 are read, while 24 and 25 fall back to false.
    const auto flag = [&](size_t i, bool fallback) { return i < v.size() ? v[i] != 0 : fallback; };
    // A layout of 4 or -1 loads as 0; the other numbers are taken as stored.
    s.m_nLayout = (v[0] >= 0 && v[0] <= 3) ? v[0] : 0;
    s.m_nPaneA = v[1];
    s.m_nPaneB = v[2];
    s.m_nPlaceIndex = v[3];
    s.m_nMessageIndex = v[4];
    s.m_nActivePane = v[5];
    p.m_nSortKey = v[6];
    p.m_bNumberFirst = v[7] != 0;
    p.m_bMailFirst = v[8] != 0;
    u.m_nSortKey = v[9];
    u.m_bShowHandle = v[10] != 0;
    u.m_bShowID = v[11] != 0;
    u.m_bOfferState7 = v[12] != 0;
    u.m_bDescending = v[13] != 0;
    u.m_bShowNumber = v[14] != 0;
    u.m_bShowDate = v[15] != 0;
    p.m_bShowNumber = v[16] != 0;
    u.m_bCommentTree = v[17] != 0;
    p.m_bShowShortName = v[18] != 0;
    s.m_bZoomed = v[19] != 0;
    u.m_bShowSize = v[20] != 0;
    u.m_bShowRefCount = v[21] != 0;
    s.m_bHeaderBar = flag(22, true);
    s.m_bToolbar = flag(23, true);
    p.m_bShowHidden = flag(24, false);
    u.m_bLimit = flag(25, false);
    u.m_nLimitCount = v.size() > 26 ? v[26] : 1000;
    return true;
}
