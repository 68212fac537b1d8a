#pragma once
// Values that the member's document file carries for the whole process rather
// than for the document: the browser's settings, the paragraph wrap and kinsoku
// rules of the editor, the print layout, the fonts of the text views and the
// place tree, the patrol bar's position and the view options kept in the
// member's profile section. The document file reads them into this one place
// and writes them from it; their owners (the browser, the editor, printing, the
// views) read them here. The text-attribute colours of the views stay in
// store/TextColours.h, which the document file fills the same way.
//
// UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int BROWSER_SETTING_COUNT = 25;
inline constexpr int PRINT_VALUE_COUNT = 3;
inline constexpr size_t LOGFONT_BYTES = 60;
inline constexpr int DOCUMENT_FONT_COUNT = 3;  // text view, print, place tree

// A word the wrap must not split, with its state as the editor keeps it.
struct NoSplitWord {
    std::string m_strWord;
    uint32_t m_nState = 0;
    bool operator==(const NoSplitWord&) const = default;
};

using LogFontBytes = std::array<uint8_t, LOGFONT_BYTES>;

// The defaults that come from the string table.
std::string DefaultKinsokuStart();
std::string DefaultKinsokuEnd();
std::string DefaultPrintHeader();
std::string DefaultPrintFooter();

struct CProcessSettings {
    // The browser's settings in their fixed order; their meanings are the browser's.
    std::array<uint32_t, BROWSER_SETTING_COUNT> m_nBrowser{};

    // Paragraph wrap and kinsoku (the compose text's CParagraph wraps by them).
    uint32_t m_nWrapWidth = 70;
    uint32_t m_nQuoteWidth = 78;
    uint32_t m_nTabWidth = 8;
    uint32_t m_bEnglishWrap = 1;
    uint32_t m_bNoSplitWords = 1;
    uint32_t m_bKinsoku = 1;
    std::string m_strQuoteMark = ">";
    std::string m_strQuoteMarkUpper = ">";  // the comparison copy
    std::string m_strKinsokuStart = DefaultKinsokuStart();  // characters not allowed at a line start
    std::string m_strKinsokuEnd = DefaultKinsokuEnd();      // characters not allowed at a line end
    std::vector<NoSplitWord> m_listNoSplit;  // a word with a state of 0 is switched off
    // The wrap values above back to their defaults (the kinsoku sets from the
    // string table), the no-split list emptied.
    void ResetWrap();

    // Printing.
    std::array<uint32_t, PRINT_VALUE_COUNT> m_nPrint{20, 20, 20};
    std::string m_strPrintHeader = DefaultPrintHeader();
    std::string m_strPrintFooter = DefaultPrintFooter();
    // The print values and formats back to their defaults.
    void ResetPrint();

    // The three fonts as 60-byte LOGFONT records. The views rebuild their fonts
    // and pens when the generation changes (the document file raises it after
    // reading the fonts).
    std::array<LogFontBytes, DOCUMENT_FONT_COUNT> m_fonts{};
    uint32_t m_nFontGeneration = 0;

    // The patrol bar window: shown, and its remembered position.
    uint32_t m_bPatrolBarVisible = 0;
    int32_t m_nPatrolBarLeft = 0;
    int32_t m_nPatrolBarTop = 0;

    // View options of the member's profile section.
    uint32_t m_bEnablePlaceTip = 1;
    uint32_t m_nLineSpace = 0;
    uint32_t m_bSmoothScroll = 0;
    uint32_t m_bEnableMButton = 0;

    void Reset() { *this = CProcessSettings(); }
};

CProcessSettings& GetProcessSettings();
