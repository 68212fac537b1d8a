#pragma once
// The document file keeps its fonts as 60-byte records of another system's font
// description (height, weight, italic, underline, character set, pitch and a
// Shift-JIS face name); the pages show and choose them as Qt fonts.

#include <QFont>

#include "store/ProcessSettings.h"

inline constexpr uint8_t FONT_CHARSET_SHIFTJIS = 128;
inline constexpr uint8_t FONT_CHARSET_DEFAULT = 1;

QFont FontFromLogFont(const LogFontBytes& bytes);
uint8_t CharsetOfLogFont(const LogFontBytes& bytes);
// charset and fixedPitch as the record shall say; the height from the points.
LogFontBytes LogFontFromFont(const QFont& font, uint8_t charset, bool fixedPitch);
LogFontBytes MakeLogFont(const char* faceUtf8, int points, uint8_t charset, bool fixedPitch);
