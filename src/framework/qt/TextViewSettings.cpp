/*
 * Keeps one shared set of text view settings, and beside it the fonts and cell measures worked out
 * from them. The settings fill themselves with the defaults at first use, while the fonts are a
 * cache that CreateSharedFonts builds. A changed screen font or line spacing therefore takes
 * effect only when CreateSharedFonts runs again, as InitFontDefaults makes it do. Both objects are
 * handed out by reference, so callers share the same values.
 */
#include "framework/qt/TextViewSettings.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

TextAttribute A(bool underline, int br, int bg, int bb, int tr, int tg, int tb)
{
    return {underline, QColor(br, bg, bb), QColor(tr, tg, tb)};
}

TextViewFonts& Fonts()
{
    static TextViewFonts fonts;
    return fonts;
}

bool g_bFontsMade = false;

}  // namespace

const std::array<TextAttribute, TEXTVIEW_ATTRIBUTE_COUNT>& TextViewSettings::DefaultAttributes()
{
    // If TEXTVIEW_ATTRIBUTE_COUNT grows without a new row here, the language fills the rest with
    // default values and the compiler need not complain.
    static const std::array<TextAttribute, TEXTVIEW_ATTRIBUTE_COUNT> table = {
        A(false, 255, 255, 255, 0, 0, 0),     A(false, 0, 0, 128, 255, 255, 255),   A(false, 255, 255, 255, 128, 0, 0),
        A(false, 255, 0, 255, 255, 255, 255), A(false, 64, 255, 64, 0, 0, 0),       A(true, 255, 255, 255, 128, 128, 0),
        A(true, 255, 255, 255, 0, 0, 255),    A(true, 255, 255, 255, 128, 0, 128),  A(true, 255, 255, 255, 0, 128, 0),
        A(true, 255, 255, 255, 0, 0, 255),    A(true, 255, 255, 255, 0, 0, 255),    A(false, 255, 255, 255, 128, 128, 128),
        A(false, 255, 255, 255, 0, 128, 0),   A(false, 255, 255, 0, 0, 0, 0),       A(false, 255, 0, 0, 255, 255, 255),
        A(false, 255, 0, 255, 0, 0, 0),       A(false, 255, 255, 255, 0, 0, 255),   A(false, 255, 255, 255, 255, 0, 0),
        A(false, 255, 255, 255, 0, 128, 255), A(false, 192, 192, 192, 0, 0, 0),     A(false, 255, 255, 255, 0, 128, 128),
    };
    return table;
}

LogFont TextViewSettings::DefaultScreenFont()
{
    return MakeLogFont(12, FIXED_PITCH, "FixedSys");
}

LogFont TextViewSettings::DefaultPrinterFont()
{
    return MakeLogFont(10, FIXED_PITCH, "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9");  // "ＭＳ 明朝" in Shift-JIS
}

TextViewSettings& GetTextViewSettings()
{
    static TextViewSettings settings = [] {
        TextViewSettings s;
        s.screenFont = TextViewSettings::DefaultScreenFont();
        s.printerFont = TextViewSettings::DefaultPrinterFont();
        s.attributes = TextViewSettings::DefaultAttributes();
        return s;
    }();
    return settings;
}

const TextViewFonts& GetTextViewFonts()
{
    // A view made before any document gave its settings draws with the defaults.
    if (!g_bFontsMade)
        CreateSharedFonts();
    return Fonts();
}

void InitFontDefaults()
{
    // The fonts alone go back to their defaults; the attributes and line spacing stay as they are.
    TextViewSettings& s = GetTextViewSettings();
    s.screenFont = TextViewSettings::DefaultScreenFont();
    s.printerFont = TextViewSettings::DefaultPrinterFont();
    CreateSharedFonts();
}

void CreateSharedFonts()
{
    const TextViewSettings& s = GetTextViewSettings();
    TextViewFonts& f = Fonts();
    g_bFontsMade = true;
    f.normal = MapLogFont(s.screenFont);
    f.normal.setUnderline(false);
    // Copied from the normal font, so the two differ only in the underline.
    f.underlined = f.normal;
    f.underlined.setUnderline(true);
    const QFontMetrics metrics(f.normal);
    // The half-width cell; a monospaced Japanese font draws full-width
    // characters exactly two of them wide.
    f.cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    f.fontHeight = std::max(1, metrics.height() + std::max(0, metrics.leading()));
    f.ascent = metrics.ascent();
    // The spacing counts tenths of the font height: a height of 16 with 5 gives 16 + 16 * 5 / 10 =
    // 24.
    const int spacing = std::clamp(s.lineSpace, 0, 30);
    f.lineHeight = f.fontHeight + f.fontHeight * spacing / 10;
    // This many rows stay within 32767 in total height: 1365 rows at a line height of 24. The
    // lower bound of 1 on fontHeight keeps the divisor above zero.
    f.rowLimit = 32767 / f.lineHeight;
}
