#pragma once
// Quoted-printable decoding (RFC 2045) of attachment and body text.

#include "platform/Hex.h"

#include <cstddef>
#include <string>
#include <string_view>

// Decodes into at most size - 1 bytes and a NUL; returns the number of bytes
// written, which may include NUL bytes of binary content.
// "=" CR [LF] and "=" LF are soft line breaks; "=" and two hexadecimal digits give
// that byte; a "=" not followed by two hexadecimal digits is copied as it stands
// (as a lenient reader of hand-made mail must); a "=" with fewer than two
// characters after it ends the text.
size_t DecodeQuotedPrintable(std::string_view text, char* dst, size_t size);
std::string DecodeQuotedPrintable(std::string_view text);
