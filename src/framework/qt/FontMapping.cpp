/*
 * Converts fonts between three forms: the 60-byte stored record, the LogFont structure and the
 * QFont used for drawing. Reading and writing share one fixed layout of five 32-bit integers,
 * eight single bytes and a 32-byte face name at offset 28, so a change to one side needs the same
 * change to the other. For drawing, the face name is resolved to an installed family through a
 * per-face cache, and the pixel height becomes points. Width, escapement and orientation survive
 * in the record but do not affect the QFont.
 */
#include "framework/qt/FontMapping.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/Codepage.h"

namespace {

// Stores the low byte first whatever the host's byte order; -16 becomes F0 FF FF FF. The unsigned
// copy keeps the shifts free of sign effects.
void PutInt32(uint8_t* p, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Each byte is widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24
// would not fit a signed int.
int32_t GetInt32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

enum class Style { Gothic, Mincho };

struct KnownFace {
    const char* name;  // UTF-8
    Style style;
};

// The other system's Japanese faces and their look.
const KnownFace kKnownFaces[] = {
    {"FixedSys", Style::Gothic},     {"Terminal", Style::Gothic},        {"ＭＳ ゴシック", Style::Gothic},
    {"ＭＳ Ｐゴシック", Style::Gothic}, {"MS Gothic", Style::Gothic},       {"MS PGothic", Style::Gothic},
    {"ＭＳ 明朝", Style::Mincho},      {"ＭＳ Ｐ明朝", Style::Mincho},       {"MS Mincho", Style::Mincho},
    {"MS PMincho", Style::Mincho},   {"Courier", Style::Gothic},         {"Courier New", Style::Gothic},
    {"System", Style::Gothic},       {"ＭＳ ＵＩ Gothic", Style::Gothic},
};

// Installed families in the order they are preferred, per style and pitch.
const char* const kMonoFamilies[] = {"Noto Sans Mono CJK JP", "Source Han Code JP", "VL Gothic", "IPAGothic",
                                     "Takao Gothic", "TakaoGothic"};
const char* const kGothicFamilies[] = {"Noto Sans CJK JP", "Source Han Sans JP", "IPAPGothic", "VL PGothic",
                                       "Noto Sans Mono CJK JP"};
// The list ends with a sans family: showing Japanese counts for more here than matching the style.
const char* const kMinchoFamilies[] = {"Noto Serif CJK JP", "Source Han Serif JP", "IPAMincho", "IPAPMincho",
                                       "Noto Sans CJK JP"};

bool IsInstalled(const QString& family)
{
    return QFontDatabase::hasFamily(family);
}

// Array order is the preference order. An empty string means none is installed, which the caller
// tests before falling back further.
template <size_t N>
QString FirstInstalled(const char* const (&families)[N])
{
    for (const char* f : families)
        if (IsInstalled(QString::fromUtf8(f)))
            return QString::fromUtf8(f);
    return {};
}

// Japanese monospaced fonts have full-width characters two advances wide, so
// the database does not call them fixed pitch; their half-width ones agree.
bool IsMonospaced(const QString& family)
{
    const QFontMetrics m{QFont(family)};
    return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W'));
}

// Any installed family that writes Japanese, monospaced first when asked.
QString AnyJapaneseFamily(bool fixedPitch)
{
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    if (fixedPitch)
        for (const QString& f : families)
            if (IsMonospaced(f))
                return f;
    return families.isEmpty() ? QString() : families.first();
}

// Resolves a face in steps, each tried only when the earlier ones gave nothing: the face itself,
// the preferred list, any Japanese family, the system font. For example, "ＭＳ 明朝" takes the Mincho
// list at variable pitch but the monospaced list at fixed pitch.
QString MapUncached(const std::string& sjisFace, bool fixedPitch)
{
    const std::string face = Cp932ToUtf8(sjisFace);
    const KnownFace* known = nullptr;
    for (const KnownFace& k : kKnownFaces)
        if (face == k.name)
            known = &k;
    QString family;
    // A face found in the table skips this shortcut even when installed, so it goes through the
    // preference lists.
    if (known == nullptr && !face.empty() && IsInstalled(QString::fromStdString(face)))
        return QString::fromStdString(face);
    // The grid of a text view needs a monospaced font whatever the face's style.
    if (fixedPitch)
        family = FirstInstalled(kMonoFamilies);
    else if (known && known->style == Style::Mincho)
        family = FirstInstalled(kMinchoFamilies);
    else
        family = FirstInstalled(kGothicFamilies);
    if (family.isEmpty())
        family = AnyJapaneseFamily(fixedPitch);
    // Last resort without any Japanese family: the desktop's own font, so that a family name is
    // still returned.
    if (family.isEmpty())
        family = QFontDatabase::systemFont(fixedPitch ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont).family();
    return family;
}

}  // namespace

// 12 points give 12 * 96 / 72 = 16, stored as -16. Rounding to whole pixels loses a little: 10
// points give 13.33, stored as -13, which MapLogFont turns into 9.75 points.
int32_t LogFontHeightOfPoints(int points)
{
    return -static_cast<int32_t>(std::lround(points * static_cast<double>(FONT_REFERENCE_DPI) / 72.0));
}

LogFont MakeLogFont(int points, uint8_t pitch, std::string sjisFace)
{
    LogFont f;
    f.height = LogFontHeightOfPoints(points);
    f.charSet = SHIFTJIS_CHARSET;
    f.pitchAndFamily = pitch;
    f.faceName = std::move(sjisFace);
    return f;
}

LogFont ReadLogFont(const uint8_t* bytes, size_t size, bool* ok)
{
    LogFont font;
    // The size is tested before memchr reads the name field. The zero byte it demands within those
    // 32 bytes is what stops the string assignment below from running past the record.
    const bool good = bytes != nullptr && size == LOGFONT_RECORD_BYTES &&
                      std::memchr(bytes + 28, 0, LOGFONT_FACE_BYTES) != nullptr;
    if (ok)
        *ok = good;
    if (!good)
        return font;
    font.height = GetInt32(bytes);
    font.width = GetInt32(bytes + 4);
    font.escapement = GetInt32(bytes + 8);
    font.orientation = GetInt32(bytes + 12);
    font.weight = GetInt32(bytes + 16);
    font.italic = bytes[20];
    font.underline = bytes[21];
    font.strikeOut = bytes[22];
    font.charSet = bytes[23];
    font.outPrecision = bytes[24];
    font.clipPrecision = bytes[25];
    font.quality = bytes[26];
    font.pitchAndFamily = bytes[27];
    font.faceName = reinterpret_cast<const char*>(bytes + 28);
    return font;
}

void WriteLogFont(const LogFont& font, uint8_t* bytes)
{
    // Clearing first zeroes the unused tail of the name field and supplies its terminator, because
    // at most 31 name bytes are copied at the end. ReadLogFont rejects a record without that zero.
    std::memset(bytes, 0, LOGFONT_RECORD_BYTES);
    PutInt32(bytes, font.height);
    PutInt32(bytes + 4, font.width);
    PutInt32(bytes + 8, font.escapement);
    PutInt32(bytes + 12, font.orientation);
    PutInt32(bytes + 16, font.weight);
    bytes[20] = font.italic;
    bytes[21] = font.underline;
    bytes[22] = font.strikeOut;
    bytes[23] = font.charSet;
    bytes[24] = font.outPrecision;
    bytes[25] = font.clipPrecision;
    bytes[26] = font.quality;
    bytes[27] = font.pitchAndFamily;
    std::memcpy(bytes + 28, font.faceName.data(), std::min<size_t>(font.faceName.size(), LOGFONT_FACE_BYTES - 1));
}

QString MapFaceName(const std::string& sjisFace, bool fixedPitch)
{
    // Looked up once per face: the font database is slow to ask.
    static std::map<std::pair<std::string, bool>, QString> cache;
    // Pitch is part of the key because one face can map to different families. Entries stay for
    // the whole run, so a font installed later is not noticed for a face already looked up.
    const auto key = std::make_pair(sjisFace, fixedPitch);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    return cache[key] = MapUncached(sjisFace, fixedPitch);
}

QFont MapLogFont(const LogFont& font)
{
    QFont q(MapFaceName(font.faceName, font.IsFixedPitch()));
    // A positive height is the cell, which carries the internal leading (about
    // a sixth of it in the usual faces).
    const double pixels = font.height < 0 ? -font.height : font.height > 0 ? font.height * 5.0 / 6.0 : 16.0;
    // A height of -16 gives 12 points; a cell of 18 counts as 15 pixels and gives 11.25; 0 falls
    // back to 16 pixels, again 12 points. The lower limit of 1 keeps the size positive, as
    // setPointSizeF requires.
    q.setPointSizeF(std::max(1.0, pixels * 72.0 / FONT_REFERENCE_DPI));
    // Weights below 600, including the default 0, keep the normal weight, so intermediate values
    // are not reproduced.
    if (font.weight >= 600)
        q.setWeight(QFont::Bold);
    q.setItalic(font.italic != 0);
    q.setUnderline(font.underline != 0);
    q.setStrikeOut(font.strikeOut != 0);
    // The hint steers Qt towards a typewriter-style substitute should the mapped family fail to
    // match.
    if (font.IsFixedPitch()) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::TypeWriter);
    }
    // Each character is put in its cells by the views; kerning would move it.
    q.setKerning(false);
    return q;
}
