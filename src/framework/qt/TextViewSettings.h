#pragma once
// The look that every fixed-pitch text view shares: the screen and printer
// fonts, the 21 text attributes (underline, background and text colour), the
// line spacing, smooth paging, the tab width the lines are expanded with and
// the lines one wheel notch scrolls. The member's document fills them (through
// the shell) when it is loaded; the views only read them.
//
// From the screen font come the shared fonts and the cell grid: every byte of
// a line takes one cell, so a double-byte character takes two.
//
// UI thread only.

#include <QColor>
#include <QFont>
#include <array>
#include <string>

#include "framework/qt/FontMapping.h"

inline constexpr int TEXTVIEW_ATTRIBUTE_COUNT = 21;

// The attributes by their use.
enum TextAttributeIndex : int {
    ATTR_NORMAL = 0,
    ATTR_SELECTION = 1,
    ATTR_CARET_LINE = 2,
    ATTR_FOUND = 3,
    ATTR_QUERY = 4,
    ATTR_SERVICE_URL = 5,
    ATTR_URL = 6,
    ATTR_USER_ID = 7,
    ATTR_MAIL_ADDRESS = 8,
    ATTR_MESSAGE_NUMBER = 9,
    ATTR_FILE_NUMBER = 10,
    ATTR_TEMPLATE = 11,
    ATTR_FIELD = 12,
    ATTR_HIGHLIGHT_FIRST = 13,  // groups 1 to 5: 13 to 17
    ATTR_LINE_END = 18,
    ATTR_OUTSIDE = 19,
    ATTR_QUOTED = 20,
};

struct TextAttribute {
    bool underline = false;
    QColor back;
    QColor text;
    bool operator==(const TextAttribute&) const = default;
};

struct TextViewSettings {
    LogFont screenFont;
    LogFont printerFont;
    std::array<TextAttribute, TEXTVIEW_ATTRIBUTE_COUNT> attributes{};
    int lineSpace = 0;  // tenths of the font height, 0 to 30
    bool smoothScroll = false;
    int tabWidth = 8;
    int wheelLines = 3;  // -1: a page
    std::string quoteMark = ">";  // Shift-JIS; leads every quoted line

    static const std::array<TextAttribute, TEXTVIEW_ATTRIBUTE_COUNT>& DefaultAttributes();
    static LogFont DefaultScreenFont();
    static LogFont DefaultPrinterFont();
};

TextViewSettings& GetTextViewSettings();

// Made from the screen font by CreateSharedFonts.
struct TextViewFonts {
    QFont normal;
    QFont underlined;
    int fontHeight = 16;  // height plus external leading
    int lineHeight = 16;  // with the line spacing
    int cellWidth = 8;
    int ascent = 13;
    int rowLimit = 2047;  // lines this far from the first visible one are off screen
};

const TextViewFonts& GetTextViewFonts();
// Both fonts back to their defaults, then CreateSharedFonts.
void InitFontDefaults();
// The shared fonts and the grid from the settings as they stand now.
void CreateSharedFonts();
