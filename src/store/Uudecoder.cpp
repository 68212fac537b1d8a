/*
 * Turns one line of uuencoded or xxencoded text at a time into bytes. UudecodeLine settles which
 * alphabet applies and passes the line to UudecodeLineWith, which decodes the groups and then
 * judges whatever follows them as a line check. The alphabet and the kind of check stay in the
 * object from line to line, so the lines of one attachment go through one decoder in their order,
 * with ResetUudecode before the next attachment.
 */
#include "store/Uudecoder.h"

namespace {

UuAlphabet MakeUuAlphabet()
{
    UuAlphabet a;
    a.m_value.fill(-1);
    // The modulo folds 0x60 ("`") onto 0, the value a blank also has, so zero is accepted in
    // either spelling.
    for (int c = 0x20; c <= 0x60; ++c)
        a.m_value[c] = static_cast<int8_t>((c - 0x20) % 64);
    // 'f' is 0x66, and (0x66 - 0x20) % 64 gives 6, the same value as '&'.
    a.m_value['f'] = static_cast<int8_t>(('f' - 0x20) % 64);
    return a;
}

UuAlphabet MakeXxAlphabet()
{
    static const char chars[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    UuAlphabet a;
    a.m_value.fill(-1);
    for (int v = 0; v < 64; ++v)
        a.m_value[static_cast<unsigned char>(chars[v])] = static_cast<int8_t>(v);
    return a;
}

bool IsLineEnd(int c) { return c == 0 || c == '\n' || c == '\r'; }

}  // namespace

const UuAlphabet& CUudecoder::Uuencode()
{
    static const UuAlphabet a = MakeUuAlphabet();
    return a;
}

const UuAlphabet& CUudecoder::Xxencode()
{
    static const UuAlphabet a = MakeXxAlphabet();
    return a;
}

void CUudecoder::ResetUudecode()
{
    m_alphabet = ALPHABET_UNKNOWN;
    m_lineCheck = CHECK_UNKNOWN;
}

int CUudecoder::UudecodeLine(std::string_view line, uint8_t* dst, size_t dstSize)
{
    // Once an alphabet is settled there is no falling back: a line that does not fit it gives -1,
    // even if the other alphabet would accept it.
    switch (m_alphabet) {
    case ALPHABET_UU:
        return UudecodeLineWith(Uuencode(), line, dst, dstSize);
    case ALPHABET_XX:
        return UudecodeLineWith(Xxencode(), line, dst, dstSize);
    default:
        break;
    }
    // The alphabets share digits and capitals, and the count usually tells them apart: "M" means
    // 45 bytes, or 60 characters, in uuencode, but 24 bytes, or 32 characters, in xxencode.
    int n = UudecodeLineWith(Uuencode(), line, dst, dstSize);
    if (n >= 1) {
        m_alphabet = ALPHABET_UU;
        return n;
    }
    // A line of no bytes says nothing of the alphabet; its count character ("`"
    // or a blank) is no xxencode character, so the line is the closing one of an
    // empty file.
    if (n == 0)
        return 0;
    // The failed uuencode attempt left m_lineCheck as it was, so this one starts from the same
    // state; bytes it wrote to dst are simply overwritten or ignored.
    n = UudecodeLineWith(Xxencode(), line, dst, dstSize);
    if (n >= 1)
        m_alphabet = ALPHABET_XX;
    return n;
}

int CUudecoder::UudecodeLineWith(const UuAlphabet& alphabet, std::string_view line, uint8_t* dst,
                                 size_t dstSize)
{
    // Reading past the end yields 0, which has no value in either alphabet, so a line cut short
    // fails instead of being read beyond its end.
    auto at = [&](size_t k) -> int { return k < line.size() ? static_cast<uint8_t>(line[k]) : 0; };
    const int count = alphabet.ValueOf(at(0));
    if (count < 0)
        return -1;
    const size_t groups = (static_cast<size_t>(count) + 2) / 3;
    // Whole groups are written, so a count of 1 already needs three bytes of room.
    if (groups * 3 > dstSize)
        return -1;
    unsigned sumBytes = 0;
    unsigned sumChars = 0;
    size_t pos = 1;
    for (size_t g = 0; g < groups; ++g, pos += 4) {
        int v[4];
        unsigned codes = 0;
        for (int k = 0; k < 4; ++k) {
            const int c = at(pos + k);
            v[k] = alphabet.ValueOf(c);
            if (v[k] < 0)
                return -1;
            codes += static_cast<unsigned>(c);
        }
        // The casts drop the bits above eight. Values 16, 54, 5, 52 give 67, then 865 cut to 97,
        // then 372 cut to 116: "Cat".
        const auto b0 = static_cast<uint8_t>(v[0] * 4 + v[1] / 16);
        const auto b1 = static_cast<uint8_t>(v[1] * 16 + v[2] / 4);
        const auto b2 = static_cast<uint8_t>(v[2] * 64 + v[3]);
        dst[3 * g] = b0;
        dst[3 * g + 1] = b1;
        dst[3 * g + 2] = b2;
        // Both sums leave out the count character but take in the padding of the last group. For
        // "Cat" the bytes sum to 280, so 24; its uuencode characters "0V%T" sum to 255, so 63.
        sumBytes = (sumBytes + b0 + b1 + b2) % 64;
        sumChars = (sumChars + codes % 64) % 64;
    }
    // The closing line of no bytes carries no check of its own with most writers;
    // asking for one there would throw away an attachment that decoded whole.
    if (count == 0 && IsLineEnd(at(pos)))
        return 0;

    // Worked on as a copy, so that a line rejected further down does not settle the kind of check
    // for the lines after it.
    LineCheck kind = m_lineCheck;
    const int next = at(pos);
    const int nextValue = alphabet.ValueOf(next);
    const bool matchesSum =
        nextValue >= 0 && (static_cast<unsigned>(nextValue) == sumBytes || static_cast<unsigned>(nextValue) == sumChars);
    switch (kind) {
    case CHECK_UNKNOWN:
        if (nextValue >= 0) {
            if (!matchesSum)
                return -1;
            kind = CHECK_CHAR;
            ++pos;
        } else if (next >= 'a' && next <= 'z') {
            kind = CHECK_LOWER;
            ++pos;
        } else {
            kind = CHECK_NONE;
        }
        break;
    case CHECK_CHAR:
        if (!matchesSum)
            return -1;
        ++pos;
        break;
    case CHECK_LOWER:
        if (!(next >= 'a' && next <= 'z'))
            return -1;
        ++pos;
        break;
    case CHECK_NONE:
        break;
    }
    if (!IsLineEnd(at(pos)))
        return -1;
    m_lineCheck = kind;
    return count;
}
