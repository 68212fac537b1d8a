#pragma once
// Shift-JIS <-> ISO-2022-JP, the 7-bit Japanese mail code (RFC 1468).
//
// Writing: ASCII as it is; runs of double-byte characters between ESC $ B and
// ESC ( B; half-width katakana widened to their full-width characters first, since
// the mail code has no room for them (a letter and its voiced mark become the
// one voiced letter).
// Reading: ESC $ B and ESC $ @ open double-byte mode, ESC ( B, J and H close it;
// ESC ( I, and SO and SI, switch half-width katakana on (and off); any other
// escape is dropped.

#include <cstddef>
#include <string>
#include <string_view>

// Converts as long as the count written is at most size - 10, so that the bytes
// written never exceed size - 2 and a NUL; returns the count (escapes included).
// Characters without a JIS X 0208 form and stray bytes 0x80-0xFF are dropped, and
// so is a lead byte that no trail byte follows (the byte after it is kept); a lead
// byte at the very end ends the conversion.
size_t SjisToJis(char* dst, std::string_view text, size_t size);
std::string SjisToJis(std::string_view text);
// Whether SjisToJis keeps every character of the text: false when one has no
// JIS X 0208 form (the code page's own extensions, user characters) or a byte
// is no whole character.
bool HasJisForm(std::string_view text);

// Converts into dst (replacing its content; never longer than the text). With
// stopAtQuote the conversion stops at the first double quote met in ASCII mode,
// which is not copied. Returns the position in text where it stopped.
size_t JisToSjis(std::string& dst, std::string_view text, bool stopAtQuote = false);
std::string JisToSjis(std::string_view text);
