#pragma once
// The string table: texts by id, in Shift-JIS as everything inside the program.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The text of the id, or an empty text for an id the table does not have. The
// reference stays valid for the life of the program; safe from any thread.
const std::string& LoadString(uint32_t id);
bool HasString(uint32_t id);
// Every id of the table, ascending.
std::vector<uint32_t> GetStringIds();

// Puts the arguments in for "%1" to "%9" (a missing argument for nothing); any
// other '%' stays. Arguments are inserted as they are, never scanned again, and
// the double-byte characters of the pattern are never split.
std::string FormatString(std::string_view pattern, const std::vector<std::string>& args);
std::string FormatString(std::string_view pattern, std::initializer_list<std::string_view> args);
std::string FormatStringId(uint32_t id, std::initializer_list<std::string_view> args);
