/*
 * Converts between bytes and base64 text with look-up tables built at compile time. Encoding first
 * settles how many whole groups fit the destination, lets the AVX2 routine take the bulk where it
 * can, finishes with a table loop and adds a padded tail. Decoding alternates between a fast loop
 * for four plain characters and a slower path for blanks, padding and scarce room. The string
 * overloads size a buffer and call the raw-buffer ones; the lenient text decoder filters its input
 * first, because the strict one rejects the whole text for one bad byte.
 */
#include "store/Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELUMIN_BASE64_AVX2 1
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit value: one look-up per half group keeps
// the encoder at table speed without a branch per byte.
constexpr std::array<char, 8192> MakePairTable()
{
    std::array<char, 8192> t{};
    for (int v = 0; v < 4096; ++v) {
        // The pair for v starts at index 2 * v: v = 65 gives 65 >> 6 = 1 and 65 & 63 = 1, so "BB"
        // at 130.
        t[2 * v] = kAlphabet[v >> 6];
        t[2 * v + 1] = kAlphabet[v & 63];
    }
    return t;
}
constexpr std::array<char, 8192> kPairs = MakePairTable();

// All three markers lie above 63, so a single "< 64" test tells alphabet characters from
// everything else.
constexpr uint8_t kPad = 64;
constexpr uint8_t kSpace = 0xFE;
constexpr uint8_t kBad = 0xFF;

constexpr std::array<uint8_t, 256> MakeValueTable()
{
    std::array<uint8_t, 256> t{};
    for (auto& v : t)
        v = kBad;
    // Stops at 64 so that the NUL ending kAlphabet keeps the value kBad.
    for (int i = 0; i < 64; ++i)
        t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    t['='] = kPad;
    t[' '] = t['\t'] = t['\r'] = t['\n'] = kSpace;
    return t;
}
constexpr std::array<uint8_t, 256> kValues = MakeValueTable();

// The value of a character already placed at its bit position in the 24-bit group;
// anything but an alphabet character sets bit 24, which sends the group down the
// careful path.
constexpr uint32_t kNotPlain = 1u << 24;
constexpr std::array<uint32_t, 256> MakeShiftedTable(int shift)
{
    std::array<uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = kValues[c] < 64 ? static_cast<uint32_t>(kValues[c]) << shift : kNotPlain;
    return t;
}
constexpr std::array<uint32_t, 256> kShift18 = MakeShiftedTable(18);
constexpr std::array<uint32_t, 256> kShift12 = MakeShiftedTable(12);
constexpr std::array<uint32_t, 256> kShift6 = MakeShiftedTable(6);
constexpr std::array<uint32_t, 256> kShift0 = MakeShiftedTable(0);

// Checks the text that decoding left unread after padding or a full destination, so a bad byte
// there still voids the result. Blanks and "=" pass.
bool RestIsValid(const uint8_t* p, const uint8_t* end)
{
    for (; p < end; ++p)
        if (kValues[*p] == kBad)
            return false;
    return true;
}

#ifdef VELUMIN_BASE64_AVX2
// Eight groups at a time where the processor has AVX2: each 128-bit lane spreads
// 12 bytes into 16 six-bit values (two multiplies put every value in its own
// byte), and one in-lane look-up of the offset from each value's range to its
// character turns them into the alphabet. Reads 16 bytes from each half, so the
// caller leaves 4 bytes of input beyond the last group taken.
__attribute__((target("avx2"))) size_t EncodeGroupsAvx2(const uint8_t*& s, size_t groups, size_t after, char*& d)
{
    // Lays out source bytes 1, 0, 2, 1 for each group, so that the two little-endian 16-bit words
    // hold b0b1 and b1b2, and each of the four values lies whole inside one word.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                            1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                             65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    size_t done = 0;
    // The second load reaches s + 27 although only 24 bytes are consumed, hence the 28. With
    // exactly 27 bytes left, the nine groups go to the table loop instead.
    for (; groups - done >= 8 && (groups - done) * 3 + after >= 28; done += 8, s += 24, d += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
        const __m256i in = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
        // The high-half multiply acts as a right shift, by 10 for the first value and 6 for the
        // third; the low-half multiply below shifts the second and fourth left into the odd bytes.
        const __m256i first = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)),
                                                 _mm256_set1_epi32(0x04000040));
        const __m256i second = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)),
                                                  _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(first, second);
        // 0 for A-Z, 1 for a-z, 2-11 for the digits, 12 for "+" and 13 for "/".
        __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        // The compare yields -1 above 25, so subtracting it adds one. Value 52 goes from 1 to 2,
        // takes offset -4 and becomes 48, the character "0".
        range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
        const __m256i chars = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), chars);
    }
    return done;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

size_t Base64Encode(size_t length, const void* source, char* dst, size_t dstSize)
{
    // Without room for the NUL nothing may be written, and dstSize - 1 below would wrap.
    if (dstSize == 0)
        return 0;
    const auto* s = static_cast<const uint8_t*>(source);
    size_t groups = length / 3;
    const size_t fit = (dstSize - 1) / 4;
    bool tail = length % 3 != 0;
    // When groups are cut the tail must go too, since s would then stand at a dropped group and
    // not at the leftover bytes. Seven bytes into dstSize 9 give fit = 2: eight characters and no
    // tail.
    if (groups > fit) {
        groups = fit;
        tail = false;
    } else if (tail && groups == fit) {
        tail = false;
    }
    char* d = dst;
    size_t g = 0;
#ifdef VELUMIN_BASE64_AVX2
    // Advances s and d by reference and returns the groups done, so the loop below carries on from
    // there.
    if (kHasAvx2)
        g = EncodeGroupsAvx2(s, groups, length - groups * 3, d);
#endif
    for (; g < groups; ++g, s += 3, d += 4) {
        const uint32_t v = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
        std::memcpy(d, &kPairs[2 * (v >> 12)], 2);
        std::memcpy(d + 2, &kPairs[2 * (v & 0xFFF)], 2);
    }
    if (tail) {
        // One leftover byte gives two characters and "==": 0x4D becomes 19 and 16, "TQ==". Two
        // leftover bytes give three characters and one "=".
        const size_t left = length % 3;
        const uint32_t v = (uint32_t(s[0]) << 16) | (left == 2 ? uint32_t(s[1]) << 8 : 0);
        d[0] = kAlphabet[v >> 18];
        d[1] = kAlphabet[(v >> 12) & 63];
        d[2] = left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        d[3] = '=';
        d += 4;
    }
    *d = '\0';
    return static_cast<size_t>(d - dst);
}

std::string Base64Encode(std::string_view bytes)
{
    // The extra byte is for the NUL, which the resize then cuts off.
    std::string out(Base64EncodedLength(bytes.size()) + 1, '\0');
    out.resize(Base64Encode(bytes.size(), bytes.data(), out.data(), out.size()));
    return out;
}

int Base64Value(char c)
{
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    const uint8_t v = kValues[static_cast<uint8_t>(c)];
    if (v < 64)
        return v;
    return v == kPad ? 0 : -1;
}

size_t Base64DecodeLine(std::string_view text, void* dst, size_t dstSize)
{
    if (dstSize == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(dst);
    // One byte is held back for the NUL; o never passes limit, so the terminator always fits and
    // limit - o cannot wrap.
    const size_t limit = dstSize - 1;
    size_t o = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    for (;;) {
        // Plain groups, the bulk of any attachment.
        while (end - p >= 4 && limit - o >= 3) {
            // The four values occupy separate bits below bit 24, so one test after the OR covers
            // all four characters.
            const uint32_t v = kShift18[p[0]] | kShift12[p[1]] | kShift6[p[2]] | kShift0[p[3]];
            if (v & kNotPlain)
                break;
            out[o] = static_cast<uint8_t>(v >> 16);
            out[o + 1] = static_cast<uint8_t>(v >> 8);
            out[o + 2] = static_cast<uint8_t>(v);
            o += 3;
            p += 4;
        }
        // One group the careful way: line breaks inside, padding, or little room.
        uint8_t c[4];
        // A line of 76 characters runs through the fast loop as 19 groups; the CR LF after it
        // stops that loop, and this one skips them, gathers the next group and returns to the fast
        // loop.
        int got = 0;
        while (got < 4 && p < end) {
            const uint8_t v = kValues[*p++];
            if (v == kBad) {
                out[0] = '\0';
                return 0;
            }
            if (v != kSpace)
                c[got++] = v;
        }
        if (got < 4)
            break;
        int bytes = 3;
        // Padding shortens the group only when its last character is "=": "TQ==" gives one byte,
        // while "AB=C" still gives three.
        if (c[3] == kPad)
            bytes = c[2] == kPad ? 1 : 2;
        // Done after the byte count is settled; a 64 left in place would spill into the
        // neighbouring value's bits.
        for (auto& v : c)
            if (v == kPad)
                v = 0;
        const uint32_t v = (uint32_t(c[0]) << 18) | (uint32_t(c[1]) << 12) | (uint32_t(c[2]) << 6) | c[3];
        const uint8_t b[3] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v)};
        int i = 0;
        for (; i < bytes && o < limit; ++i)
            out[o++] = b[i];
        // Ends when room ran out in mid-group or when padding closed the data.
        if (i < bytes || bytes < 3)
            break;
    }
    if (!RestIsValid(p, end)) {
        out[0] = '\0';
        return 0;
    }
    out[o] = '\0';
    return o;
}

size_t Base64DecodeLine(std::string_view text, std::string& out)
{
    out.assign(Base64DecodedLimit(text.size()) + 1, '\0');
    out.resize(Base64DecodeLine(text, out.data(), out.size()));
    return out.size();
}

size_t Base64DecodeText(std::string_view text, std::string& out)
{
    // Only alphabet characters and "=" are kept, so the strict decoder finds nothing to reject,
    // and 0 means fewer than four usable characters. Decoding still ends at the first padded
    // group: "TQ==TQ==" gives one byte.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (Base64Value(c) >= 0)
            clean += c;
    return Base64DecodeLine(clean, out);
}
