#include "store/Jis.h"

#include "platform/Cp932.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char ESC = 0x1B;
constexpr char kToDouble[] = {ESC, '$', 'B'};
constexpr char kToAscii[] = {ESC, '(', 'B'};

// Full-width Shift-JIS forms of the half-width katakana 0xA1 to 0xDF, one for one;
// a letter followed by its voiced or semi-voiced mark becomes the one voiced
// letter (VoicedKana), as the writer meant it.
constexpr uint16_t kWideKana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,  // A1-A8
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,  // A9-B0
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,  // B1-B8
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,  // B9-C0
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,  // C1-C8
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,  // C9-D0
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,  // D1-D8
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,          // D9-DF
};

constexpr uint8_t kVoicedMark = 0xDE;
constexpr uint8_t kSemiVoicedMark = 0xDF;

// The full-width voiced form of half-width letter b followed by mark, 0 when
// the pair is no such letter: KA to TO and HA to HO take the voiced mark (the
// code after the plain letter's), HA to HO the semi-voiced one (two after),
// and U the voiced mark as VU.
uint16_t VoicedKana(uint8_t b, uint8_t mark)
{
    const uint16_t plain = kWideKana[b - 0xA1];
    const bool kaToTo = b >= 0xB6 && b <= 0xC4;
    const bool haToHo = b >= 0xCA && b <= 0xCE;
    if (mark == kVoicedMark && (kaToTo || haToHo))
        return static_cast<uint16_t>(plain + 1);
    if (mark == kSemiVoicedMark && haToHo)
        return static_cast<uint16_t>(plain + 2);
    if (mark == kVoicedMark && b == 0xB3)
        return 0x8394;
    return 0;
}

enum ByteClass : uint8_t { kAscii, kLead, kKana, kStray };

std::array<uint8_t, 256> MakeClassTable()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80)
            t[b] = kAscii;
        else if (IsSjisLeadByte(static_cast<uint8_t>(b)))
            t[b] = kLead;
        else if (b >= 0xA1 && b <= 0xDF)
            t[b] = kKana;
        else
            t[b] = kStray;
    }
    return t;
}
// Built at start-up from the platform's lead-byte test, so the two cannot differ.
const std::array<uint8_t, 256> kClass = MakeClassTable();

// The odd JIS row that a lead byte opens (0: no JIS X 0208 row), and for a trail
// byte its JIS column with, in bit 8, whether it moves to the even row (0: no
// valid trail byte).
constexpr std::array<uint8_t, 256> MakeLeadRows()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0x81; b <= 0x9F; ++b)
        t[b] = static_cast<uint8_t>((b - 0x81) * 2 + 0x21);
    for (int b = 0xE0; b <= 0xEF; ++b)
        t[b] = static_cast<uint8_t>((b - 0xC1) * 2 + 0x21);
    return t;
}
constexpr std::array<uint16_t, 256> MakeTrailCols()
{
    std::array<uint16_t, 256> t{};
    for (int b = 0x40; b <= 0xFC; ++b) {
        if (b == 0x7F)
            continue;
        if (b >= 0x9F)
            t[b] = static_cast<uint16_t>(0x100 | (b - 0x7E));
        else
            t[b] = static_cast<uint16_t>(b - 0x1F - (b >= 0x80 ? 1 : 0));
    }
    return t;
}
constexpr std::array<uint8_t, 256> kLeadRow = MakeLeadRows();
constexpr std::array<uint16_t, 256> kTrailCol = MakeTrailCols();

// The last row of JIS X 0208 (84) holds six characters; rows 9 to 15 are
// empty. What the code page puts there or beyond (its own extensions, user
// characters) has no ISO-2022-JP form.
constexpr uint8_t LAST_ROW = 0x74;
constexpr uint8_t LAST_CELL_OF_LAST_ROW = 0x26;

inline bool IsJisX0208Cell(uint8_t row, uint8_t cell)
{
    if (row < 0x21 || (row >= 0x29 && row <= 0x2F) || row > LAST_ROW)
        return false;
    return row < LAST_ROW || cell <= LAST_CELL_OF_LAST_ROW;
}

// Writes the JIS pair of a Shift-JIS character; false when it has none.
inline bool PutJis(char* d, uint8_t lead, uint8_t trail)
{
    const uint8_t row = kLeadRow[lead];
    const uint16_t col = kTrailCol[trail];
    if (row == 0 || col == 0)
        return false;
    const auto j1 = static_cast<uint8_t>(row + (col >> 8));
    const auto j2 = static_cast<uint8_t>(col & 0xFF);
    if (!IsJisX0208Cell(j1, j2))
        return false;
    d[0] = static_cast<char>(j1);
    d[1] = static_cast<char>(j2);
    return true;
}

constexpr uint16_t SjisOfJis(int j1, int j2)
{
    int s1 = ((j1 - 0x21) >> 1) + 0x81;
    if (s1 > 0x9F)
        s1 += 0x40;
    int s2 = j2 + 0x7E;
    if (j1 & 1)
        s2 = j2 + 0x1F + (j2 + 0x1F >= 0x7F ? 1 : 0);
    return static_cast<uint16_t>(s1 << 8 | s2);
}

// The Shift-JIS pair of every JIS pair (0x21-0x7E each): one look-up per
// character, where the arithmetic takes branches that random kanji defeat.
constexpr std::array<uint16_t, 94 * 94> MakeSjisPairs()
{
    std::array<uint16_t, 94 * 94> t{};
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
        for (int j2 = 0x21; j2 <= 0x7E; ++j2)
            t[(j1 - 0x21) * 94 + (j2 - 0x21)] = SjisOfJis(j1, j2);
    return t;
}
constexpr std::array<uint16_t, 94 * 94> kSjisPairs = MakeSjisPairs();

inline void PutSjis(char* out, uint8_t j1, uint8_t j2)
{
    const uint16_t pair = kSjisPairs[(j1 - 0x21) * 94 + (j2 - 0x21)];
    out[0] = static_cast<char>(pair >> 8);
    out[1] = static_cast<char>(pair);
}

inline bool IsJisByte(uint8_t b) { return b >= 0x21 && b <= 0x7E; }

}  // namespace

namespace {

// Into a buffer of the caller's: a step is taken only while five bytes and the
// final close and NUL still fit.
struct BoundedSink {
    char* dst;
    size_t size;
    size_t o = 0;
    bool Room() const { return size >= 10 && o <= size - 10; }
    void Put(const char* p, size_t n)
    {
        std::memcpy(dst + o, p, n);
        o += n;
    }
};

struct StringSink {
    std::string& out;
    bool Room() const { return true; }
    void Put(const char* p, size_t n) { out.append(p, n); }
};

// Counts nothing and writes nothing: whether a text converts whole.
struct NullSink {
    bool Room() const { return true; }
    void Put(const char*, size_t) {}
};

// Returns false when a character was dropped.
template <class Sink>
bool ConvertSjisToJis(std::string_view text, Sink& sink)
{
    bool whole = true;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    bool dbcs = false;
    while (p < end && sink.Room()) {
        const uint8_t b = *p;
        switch (kClass[b]) {
        case kAscii:
            if (dbcs) {
                sink.Put(kToAscii, 3);
                dbcs = false;
            }
            sink.Put(reinterpret_cast<const char*>(p), 1);
            ++p;
            break;
        case kLead:
        case kKana: {
            uint8_t lead, trail;
            if (kClass[b] == kLead) {
                if (end - p < 2) {
                    p = end;
                    whole = false;
                    continue;
                }
                // A broken character loses its lead byte only: the byte after
                // it (a line end, a quote) is a character of its own.
                if (!IsSjisTrailByte(p[1])) {
                    ++p;
                    whole = false;
                    continue;
                }
                lead = b;
                trail = p[1];
                p += 2;
            } else {
                const uint16_t voiced = end - p >= 2 ? VoicedKana(b, p[1]) : 0;
                const uint16_t wide = voiced != 0 ? voiced : kWideKana[b - 0xA1];
                lead = static_cast<uint8_t>(wide >> 8);
                trail = static_cast<uint8_t>(wide);
                p += voiced != 0 ? 2 : 1;
            }
            // A character without a JIS X 0208 form is dropped before any escape
            // is written for it, so no empty double-byte run is left.
            char pair[2];
            if (!PutJis(pair, lead, trail)) {
                whole = false;
                break;
            }
            if (!dbcs) {
                sink.Put(kToDouble, 3);
                dbcs = true;
            }
            sink.Put(pair, 2);
            break;
        }
        default:
            ++p;
            whole = false;
            break;
        }
    }
    if (dbcs)
        sink.Put(kToAscii, 3);
    return whole;
}

}  // namespace

size_t SjisToJis(char* dst, std::string_view text, size_t size)
{
    if (size == 0)
        return 0;
    BoundedSink sink{dst, size};
    ConvertSjisToJis(text, sink);
    dst[sink.o] = '\0';
    return sink.o;
}

bool HasJisForm(std::string_view text)
{
    NullSink sink;
    return ConvertSjisToJis(text, sink);
}

std::string SjisToJis(std::string_view text)
{
    // Mostly ASCII or runs of double-byte characters: a little above the input.
    std::string out;
    out.reserve(text.size() + text.size() / 4 + 16);
    StringSink sink{out};
    ConvertSjisToJis(text, sink);
    return out;
}

namespace {

enum JisMode { kAsciiMode, kDoubleMode, kKanaMode };

// What the escape or shift at text[i] switches to; i moves past it.
JisMode ReadShift(std::string_view text, size_t& i, JisMode mode)
{
    const size_t n = text.size();
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == 0x0E) {
        ++i;
        return kKanaMode;
    }
    if (b == 0x0F) {
        ++i;
        return mode == kKanaMode ? kAsciiMode : mode;
    }
    const auto b1 = i + 1 < n ? static_cast<uint8_t>(text[i + 1]) : 0;
    const auto b2 = i + 2 < n ? static_cast<uint8_t>(text[i + 2]) : 0;
    if (b1 == '$' && (b2 == 'B' || b2 == '@')) {
        i += 3;
        return kDoubleMode;
    }
    if (b1 == '(' && (b2 == 'B' || b2 == 'J' || b2 == 'H')) {
        i += 3;
        return kAsciiMode;
    }
    if (b1 == '(' && b2 == 'I') {
        i += 3;
        return kKanaMode;
    }
    if (b1 == '$' || b1 == '(')
        i = i + 3 < n ? i + 3 : n;
    else
        i = i + 2 < n ? i + 2 : n;
    return mode;
}

inline bool IsShift(uint8_t b) { return b == 0x1B || b == 0x0E || b == 0x0F; }

}  // namespace

size_t JisToSjis(std::string& dst, std::string_view text, bool stopAtQuote)
{
    // Every form read is as long as the Shift-JIS written for it, or longer: the
    // result fits in the text's length and is written through a plain pointer.
    dst.resize(text.size());
    char* out = dst.data();
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    JisMode mode = kAsciiMode;
    size_t i = 0;
    size_t o = 0;
    while (i < n) {
        if (IsShift(t[i])) {
            mode = ReadShift(text, i, mode);
            continue;
        }
        switch (mode) {
        case kDoubleMode:
            // The bulk of a Japanese text: whole pairs up to the next escape.
            while (i + 1 < n && IsJisByte(t[i]) && IsJisByte(t[i + 1])) {
                PutSjis(out + o, t[i], t[i + 1]);
                o += 2;
                i += 2;
            }
            if (i >= n || IsShift(t[i]))
                break;
            if (!IsJisByte(t[i])) {
                // Line ends and blanks left inside a double-byte run by careless
                // writers stay what they are.
                if (t[i] < 0x21)
                    out[o++] = static_cast<char>(t[i]);
                ++i;
            } else if (i + 1 >= n) {
                i = n;
            } else {
                ++i;
            }
            break;
        case kKanaMode:
            out[o++] = static_cast<char>(t[i] >= 0x21 && t[i] <= 0x5F ? t[i] | 0x80 : t[i]);
            ++i;
            break;
        default:
            for (; i < n && !IsShift(t[i]); ++i) {
                if (t[i] == '"' && stopAtQuote) {
                    dst.resize(o);
                    return i;
                }
                out[o++] = static_cast<char>(t[i]);
            }
            break;
        }
    }
    dst.resize(o);
    return n;
}

std::string JisToSjis(std::string_view text)
{
    std::string out;
    JisToSjis(out, text);
    return out;
}
