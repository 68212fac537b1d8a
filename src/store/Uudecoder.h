#pragma once
// Reading uuencoded and xxencoded lines. A decoder object belongs to one
// attachment: it learns from the first lines which alphabet the text uses and which
// line check its writer appended, and holds to both for the rest of that text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Value of each 7-bit character in one alphabet, -1 for a character outside it.
struct UuAlphabet {
    std::array<int8_t, 128> m_value;
    int ValueOf(int c) const { return c >= 0 && c < 128 ? m_value[c] : -1; }
};

class CUudecoder {
public:
    enum Alphabet { ALPHABET_UNKNOWN, ALPHABET_UU, ALPHABET_XX };
    enum LineCheck { CHECK_UNKNOWN, CHECK_NONE, CHECK_CHAR, CHECK_LOWER };

    // The most bytes one line can give: a count character of value 63 means 21
    // groups of three.
    static constexpr size_t MAX_LINE_BYTES = 63;

    // Uuencode: 0x20 to 0x60 and "f", each (character - 0x20) modulo 64.
    static const UuAlphabet& Uuencode();
    // Xxencode: "+", "-", "0"-"9", "A"-"Z", "a"-"z" for 0 to 63.
    static const UuAlphabet& Xxencode();

    CUudecoder() { ResetUudecode(); }

    // Forgets the alphabet and the line check, for the next attachment.
    void ResetUudecode();

    // Decodes one line (ended by the end of the view, NUL, CR or LF) with the
    // alphabet in use, trying uuencode and then xxencode while none is known yet.
    // Returns the byte count the line declares, or -1. dst receives three bytes per
    // group (the caller keeps the count); a dstSize too small for them gives -1.
    int UudecodeLine(std::string_view line, uint8_t* dst, size_t dstSize);

    // Decodes one line with the given alphabet, deciding and then checking the
    // line-check kind as the line shows it.
    int UudecodeLineWith(const UuAlphabet& alphabet, std::string_view line, uint8_t* dst, size_t dstSize);

    Alphabet GetAlphabet() const { return m_alphabet; }
    LineCheck GetLineCheck() const { return m_lineCheck; }

private:
    Alphabet m_alphabet;
    LineCheck m_lineCheck;
};
