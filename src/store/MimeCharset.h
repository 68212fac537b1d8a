#pragma once
// The character sets of received mail: a part's text, an encoded word of a
// header (RFC 2047) and an extended parameter value (RFC 2231), each turned into
// the Shift-JIS text the program holds.

#include <string>
#include <string_view>

// Names of MIME (types, parameters, encodings, charsets) compare without
// regard to the case of ASCII letters.
bool EqualNoCase(std::string_view a, std::string_view b);

// The bytes of a text in its declared character set as Shift-JIS. No charset,
// US-ASCII, ISO-2022-JP and a set the system does not know are read as
// ISO-2022-JP (which passes ASCII and stray 8-bit bytes through); Shift-JIS and
// its Windows forms stay as they are.
std::string MimeTextToSjis(std::string_view bytes, std::string_view charset);
// Whether a text part of that charset is written to a file converted to
// Shift-JIS (ISO-2022-JP and no charset) rather than in the sender's bytes.
bool IsJisCharset(std::string_view charset);

// "%XX" escapes resolved (RFC 2231); anything else stays.
std::string PercentDecode(std::string_view text);

// An RFC 2231 value "charset'language'%XX...": the percent escapes resolved and
// the text converted. A value without the two quotes is taken as US-ASCII.
std::string DecodeExtendedValue(std::string_view value);
