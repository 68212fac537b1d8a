#pragma once
// Writing a whole file so that a failure never leaves it half written: the
// bytes go to a new file in the same folder, reach the disk, and only then
// take the old file's name; the folder's entry is synced after the rename.

#include <string>
#include <string_view>

// False when any step failed; the old file is then as it was and no
// temporary file is left behind.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);
