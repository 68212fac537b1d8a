#pragma once
// Writing uuencoded text, and finding and cutting uuencoded blocks out of a
// message text.

#include "store/AttachmentRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Bytes one uuencoded line holds.
constexpr size_t UU_LINE_BYTES = 45;

// One line: the count character, then (count + 2) / 3 groups of four characters
// (the source read only count bytes, padded with zero bytes), NUL-terminated. A
// count above 45 is taken as 45. Value 0 is written as "`". Returns the number of
// characters, or 0 (nothing but the NUL written) when dstSize cannot hold them.
size_t UuencodeLine(size_t count, const void* source, char* dst, size_t dstSize);

// The file as uuencoded text, every line ended by CR alone: "begin 600 NAME",
// one line per 45 bytes, "`" and "end". Throws std::system_error when the file
// cannot be opened or read.
std::string UuencodeFile(const std::string& path);

// "begin ", blanks, octal digits, a blank, blanks and a name.
bool IsUuencodeBeginLine(std::string_view line);

// The next uuencoded block at or after cursor: the text from the line after the
// begin line up to and including the CR LF "end" that closes it, or an empty view
// when there is none (fileName emptied). On success fileName holds the name of
// the begin line (Shift-JIS, without any folder part), beginPos the position of
// the begin line (of the CR LF before it when the block is not at the cursor), and
// cursor points behind "end".
std::string_view FindUuencodedPart(std::string_view text, size_t& cursor, std::string& fileName,
                                   size_t& beginPos);

// The text with every uuencoded block cut out (the CR LF before a begin line goes
// with the block); each block appended to attachments when given.
std::string ExtractAttachments(std::string_view text, std::vector<AttachmentRecord>* attachments);
