/*
 * Copies the look kept in the process settings and text colours into the shared TextViewSettings,
 * replacing or limiting values out of range, and then has the view and tree fonts made anew.
 */
#include "shell/TextViewSetup.h"

#include "framework/qt/MyTreeView.h"
#include "framework/qt/TextViewSettings.h"
#include "store/ProcessSettings.h"
#include "store/ShellServices.h"
#include "store/TextColours.h"

namespace {

QColor FromColorRef(uint32_t bgr)
{
    // Red is in the lowest byte, so 0x0000FF gives pure red.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// A record that the document never filled (all zero) keeps the default.
LogFont FontOrDefault(const LogFontBytes& bytes, const LogFont& fallback)
{
    bool ok = false;
    const LogFont font = ReadLogFont(bytes.data(), bytes.size(), &ok);
    // A height or a face name alone is enough for the record to be used.
    if (!ok || (font.height == 0 && font.faceName.empty()))
        return fallback;
    return font;
}

}  // namespace

void ApplyDocumentViewSettings()
{
    const CProcessSettings& ps = GetProcessSettings();
    const TextColours& colours = GetTextColours();
    TextViewSettings& s = GetTextViewSettings();
    // Stops at the shorter of the two lengths, so neither side is read or written past its end.
    for (size_t i = 0; i < s.attributes.size() && i < static_cast<size_t>(TEXT_ATTRIBUTE_COUNT); ++i)
        s.attributes[i] = {colours.m_bUnderline[i] != 0, FromColorRef(colours.m_crBack[i]),
                           FromColorRef(colours.m_crFore[i])};
    s.screenFont = FontOrDefault(ps.m_fonts[0], TextViewSettings::DefaultScreenFont());
    s.printerFont = FontOrDefault(ps.m_fonts[1], TextViewSettings::DefaultPrinterFont());
    s.lineSpace = static_cast<int>(std::min<uint32_t>(ps.m_nLineSpace, 30));
    s.smoothScroll = ps.m_bSmoothScroll != 0;
    // A width of 0 or above 80 becomes 8 instead of the nearest limit.
    s.tabWidth = ps.m_nTabWidth > 0 && ps.m_nTabWidth <= 80 ? static_cast<int>(ps.m_nTabWidth) : 8;
    s.wheelLines = GetMouseScrollLines();
    s.quoteMark = ps.m_strQuoteMark;
    // The fonts are made after the settings are filled in, so that the new values are in place by
    // then.
    CreateSharedFonts();
    SetTreeLogFont(FontOrDefault(ps.m_fonts[2], DefaultTreeLogFont()));
    RecreateTreeFont();
}
