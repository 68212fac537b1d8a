#pragma once
// Fonts as the member's document keeps them (60-byte LOGFONT records with a
// Shift-JIS face name of the other system) and as the screen gets them: the
// face names of that system's Japanese fonts map to installed Japanese fonts,
// a fixed-pitch request gets a monospaced one, and the height, kept in pixels
// at 96 dots per inch, becomes a point size so that the desktop's font
// scaling and high-density screens size it as they size every other text.

#include <QFont>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t LOGFONT_RECORD_BYTES = 60;
inline constexpr int LOGFONT_FACE_BYTES = 32;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr uint8_t FIXED_PITCH = 1;
inline constexpr uint8_t VARIABLE_PITCH = 2;
// The heights of stored fonts are pixels at this density.
inline constexpr int FONT_REFERENCE_DPI = 96;

struct LogFont {
    int32_t height = 0;  // negative: the character height; positive: the cell height
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;  // 0 the default, 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = SHIFTJIS_CHARSET;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;  // Shift-JIS, at most 31 bytes

    bool IsFixedPitch() const { return (pitchAndFamily & 0x03) == FIXED_PITCH; }
    bool operator==(const LogFont&) const = default;
};

// The height of a font of points at the reference density (negative).
int32_t LogFontHeightOfPoints(int points);
// A Shift-JIS font of the points, pitch and face (Shift-JIS).
LogFont MakeLogFont(int points, uint8_t pitch, std::string sjisFace);
// A record of the wrong size, or one whose face name has no end, gives the
// defaults with ok false.
LogFont ReadLogFont(const uint8_t* bytes, size_t size, bool* ok = nullptr);
void WriteLogFont(const LogFont& font, uint8_t* bytes);  // LOGFONT_RECORD_BYTES

// The installed family that serves the face: the Japanese font of the same
// style where the face is one of the other system's, else the face itself when
// installed, else an installed Japanese font (monospaced for fixed pitch).
QString MapFaceName(const std::string& sjisFace, bool fixedPitch);
QFont MapLogFont(const LogFont& font);
