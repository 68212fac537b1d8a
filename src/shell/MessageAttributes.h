#pragma once
// The attribute runs of a shown message line: quoted lines, links of the
// kinds the member turned on, highlighted words and template fields. The same
// runs decide what is drawn as a link and what a click, the pointer, the
// status bar and the context menu treat as one, so they can never disagree.

#include <optional>
#include <string>
#include <vector>

#include "store/KavDocSettings.h"

struct AttributeRuns;
class CKavDoc;

inline constexpr int ATTR_FIND = 3;
inline constexpr int ATTR_QUERY = 4;
inline constexpr int ATTR_SERVICE_LINK = 5;
inline constexpr int ATTR_URL = 6;
inline constexpr int ATTR_USER_ID = 7;
inline constexpr int ATTR_MAIL_ADDRESS = 8;
inline constexpr int ATTR_NUMBER = 9;
inline constexpr int ATTR_LIBRARY_REF = 10;
inline constexpr int ATTR_TEMPLATE_FIELD = 12;
inline constexpr int ATTR_HIGHLIGHT = 13;  // + the word's group, 0 to 4
inline constexpr int ATTR_QUOTE = 20;

struct MessageAttributeSettings {
    bool m_bUrls = true;
    bool m_bServiceLinks = true;
    bool m_bUserIds = true;
    bool m_bMailAddresses = true;
    bool m_bNumbers = true;
    bool m_bLibraryRefs = true;
    bool m_bHighlight = true;
    std::vector<HighlightWord> m_words;
    std::string m_strQuoteMarks;  // Shift-JIS characters
    // The query's text while its highlight is on, and the text found last
    // while the find highlight is on; upper-cased, empty when off.
    std::string m_strQueryUpper;
    std::string m_strFindUpper;
    // Whether any kind of link is looked for at all.
    bool AnyLinks() const
    {
        return m_bUrls || m_bServiceLinks || m_bUserIds || m_bMailAddresses || m_bNumbers || m_bLibraryRefs;
    }
};

MessageAttributeSettings MessageAttributeSettingsOf(const CKavDoc& doc);

// The runs of a tab-expanded line.
void FindMessageAttributes(const std::string& line, const MessageAttributeSettings& settings, AttributeRuns& runs);

struct MessageLink {
    std::string m_strText;  // as written in the line
    int m_nKind = 0;        // ATTR_SERVICE_LINK to ATTR_LIBRARY_REF
    bool operator==(const MessageLink&) const = default;
};

// The link under a column of the line, if any.
std::optional<MessageLink> FindLinkAt(const std::string& line, int column, const MessageAttributeSettings& settings);

// The text of the link's context-menu item and status bar (Shift-JIS).
std::string LinkMenuText(const MessageLink& link);

// An Internet link may open only with one of the schemes looked for.
bool IsOpenableUrl(const std::string& text);
// The place path a service link names ("KAVEX:" cut off), kept to the link's
// characters; empty when nothing usable is left.
std::string ServiceLinkPath(const std::string& text);
