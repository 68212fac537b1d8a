#pragma once
// Shift-JIS text functions shared by the whole program: character classes and
// word movement in text with inline markup, line and string helpers, trimming,
// cutting and copying that never split a double-byte character, and the CSV
// field helpers.
//
// Inline markup: a byte 0x01 opens a run and 0x02 closes it; the two bytes take
// no column, a run is never split at a line break and the markup-aware movement
// steps over it as one unit.
//
// Positions are pointers into NUL-terminated text. No function steps past the
// terminating NUL, even when the text ends in a lone lead byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char MARKUP_OPEN = 0x01;
inline constexpr char MARKUP_CLOSE = 0x02;

// The program-wide tab width of the wrap settings, which the compose document
// sets from its own settings; default 8, never below 1.
void SetMarkupTabWidth(int width);
int GetMarkupTabWidth();

// ----------------------------------------------------------------- characters

// Class 0 to 8 of the character at p (CHARCLASS_* of platform/Cp932.h).
int GetCharClass(const char* p);
// The next character; at a 0x01 the whole run up to and past its 0x02 (a run
// without its 0x02 is not skipped). At the end of the text: p itself.
const char* NextCharSkipMarkup(const char* p);
// The previous character; when that is a 0x02, the 0x01 that opens its run (not
// before start; none found: the 0x02 itself). start when p is start.
const char* PrevCharSkipMarkup(const char* start, const char* p);

// Word end: null at the end of the text; else past the characters of the first
// one's class, then past blanks and full-width blanks.
const char* SkipSameClass(const char* p);
// The same with plain character steps, stopping at end (returned when reached).
const char* SkipSameClassLimited(const char* p, const char* end);
// Word start: back over blanks and full-width blanks, then over the characters
// of one class; the first character of that word, or start.
const char* BackSameClass(const char* start, const char* p);
const char* BackSameClassLimited(const char* start, const char* p);

// ---------------------------------------------------------- lines and strings

// The next CR, or null when the text ends first.
const char* FindCR(const char* text);
// Where a line of width columns must break, or null when the text ends within
// the width. An open markup run moves whole to the next line.
const char* FindMarkupBreak(const char* text, int width);
// Appends 0, then the byte offset of every break of an 80-column line. A markup
// run wider than a whole line is broken inside, so the split always advances.
void SplitMarkupLines(const char* text, std::vector<int32_t>& offsets);
// The next line ended by CR: the CR becomes NUL, an LF after it is skipped and
// the cursor moves past them. null (length 0) at the end or for a null cursor.
char* GetNextLine(char** cursor, int32_t* length);
// The next line of a text, ended by CR, LF or CR LF (the end not included);
// false at the end of the text.
bool NextTextLine(std::string_view text, size_t& pos, std::string_view& line);

// Offset of the first occurrence of needle at or after from that starts at a
// character boundary, or npos (also for an empty needle): a needle such as "\\"
// or "RE:" may otherwise match from the trail byte of a double-byte character.
size_t FindAtCharBoundary(std::string_view text, std::string_view needle, size_t from = 0);
// Empties pieces, then adds each piece between separators (matched at character
// boundaries only); an empty piece after a final separator is not added.
void SplitToStringArray(std::vector<std::string>& pieces, std::string_view text, std::string_view separator);
// Every element followed by the separator, the last one too.
std::string JoinStringArray(const std::vector<std::string>& pieces, std::string_view separator);
// Cuts the text before its count-th line end counted from the end (or to empty
// when it has fewer) and ends it with CR LF: on a text that ends with CR LF a
// count of 1 removes nothing and 2 removes the last line. Nothing for count <= 0.
void TrimTrailingLines(std::string& text, int count);
// A copy with every "&" doubled, for menu item texts.
std::string EscapeAmpersands(std::string_view text);

// Copies at most size-1 bytes of src and a NUL, never ending in the first half of
// a double-byte character. Returns the bytes copied (without the NUL).
size_t SafeStrCopyN(char* dest, const char* src, size_t size);
// Copies count bytes, fewer when the last would be the first half of a double-
// byte character or when the destination ends first (end: one past its last
// byte); count becomes the bytes copied and the cursor moves by them.
void AppendBytesSafe(char** cursor, const char* end, const char* src, int32_t* count);
// Copies count bytes (at most up to end) and moves the cursor.
void AppendBytes(char** cursor, const char* end, const void* src, size_t count);
// Copies text without its NUL (cut at a character boundary at end), moves the cursor.
void AppendString(char** cursor, const char* end, const char* text);

// "^X" caret notation to bytes: "^@".."^_" give 0..31, "^`".."^\x7F" the byte
// minus 0x60, "^?" 0x7F, "^ " 0, "^^" a caret; a caret before any other byte is
// dropped with that byte, a final caret is dropped. Double-byte characters are
// copied whole, so a trail byte is never read as the byte after a caret.
std::string DecodeCaretNotation(std::string_view text);

// ------------------------------------------------------------------------ CSV

// The text as it is when it holds no ",", double quote or line break; else quoted,
// with inner double quotes doubled.
std::string QuoteCsvField(std::string_view text);
std::string DoubleQuotes(std::string_view text);
// The next comma-separated field, unquoted; the cursor moves past its comma or
// becomes null after the last field. A null cursor gives an empty field.
std::string ExtractCsvField(const char** cursor);
std::string UnquoteCsvField(std::string_view text);

// -------------------------------------------------------------------- trimming

// A copy without trailing blanks, CR, LF and full-width spaces (0x81 0x40), and
// without a lone lead byte at the very end; double-byte characters stay whole.
std::string TrimRightString(std::string_view text);
// As TrimRightString, and without leading blanks (0x20 only).
std::string TrimString(std::string_view text);
// Upper case of the single-byte letters; double-byte characters stay as they are.
std::string SjisUpper(std::string_view text);

// 0 single-byte character, 1 lead byte, 2 trail byte of a double-byte character,
// scanning from the text's start; 0 when index is negative or not below the length.
int GetDBCSByteType(int index, std::string_view text);
