#pragma once
// Header fields of Internet mail: encoded words ("=?ISO-2022-JP?B?...?="), file
// names from name and filename parameters, MIME boundaries, and the removal of
// the address and trace fields from a mail text.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The charset of the encoded words a mail is written with: ISO-2022-JP where
// JIS X 0208 holds the text, else UTF-8.
enum class HeaderCharset { Jis, Utf8 };

// Writes text into dst (replacing it), at most room bytes: ASCII as it is, each run
// of non-ASCII characters as one encoded word (as many as RFC 2047's bound on a
// word's length asks for in UTF-8). Returns the position in text where
// it stopped (text.size() when all of it fit). When it stops early and a "<"
// after the first byte was copied, dst is cut before the last such "<" and its
// position is returned, so that an address in angle brackets is never split; the
// caller goes on from there on a continuation line.
size_t EncodeMimeHeader(std::string& dst, std::string_view text, size_t room,
                        HeaderCharset charset = HeaderCharset::Jis);

// UTF-8 text as encoded words of at most 75 characters separated by a blank,
// each word ending on a character's end.
std::string EncodeUtf8Words(std::string_view utf8);

// The text with every encoded word ("=?charset?B?...?=" or "=?charset?Q?...?=",
// RFC 2047) decoded into Shift-JIS, in any charset the system knows (code page
// 932 holding what it can); blanks between two words go. A "=?" that opens no
// word, a word without its "?=" and a word that gives no bytes stay as written.
std::string DecodeMimeHeader(std::string_view text);

// Makes a name safe for the file system (the shared file-name rule, without the
// short-name flag).
using SafeFileNameMaker = std::function<std::string(std::string_view)>;

// A file name from a name or filename parameter: blanks, TABs, CR and LF removed
// (at most 259 bytes kept), encoded words decoded, trimmed, the part after the last
// path separator, made safe by makeSafe and trimmed again.
std::string DecodeMimeHeaderField(std::string_view text, const SafeFileNameMaker& makeSafe);

// "__" and random characters of "0-9a-zA-Z_-", size - 1 characters in all (the
// text a buffer of size bytes holds). Safe to call from any thread.
std::string MakeUniqueName(size_t size);

// The mail text without its address, subject, identification and trace fields
// (continuation lines included), compared at the start of a header line without
// regard to case. Lines end at CR, LF or CR LF; each kept line is written with
// CR LF; from the first empty line on everything is kept, and a text whose header
// ended gets one CR LF more at its end.
std::string RemoveHeaderFields(std::string_view text);
