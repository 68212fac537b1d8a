#pragma once
// Reading the host's listings by byte column: Mid(p, n) is the n bytes from
// position p (fewer at the line's end, none past it).

#include <cstddef>
#include <string>

#include "store/TextUtil.h"

inline std::string Mid(const std::string& s, size_t pos, size_t n = std::string::npos)
{
    return pos < s.size() ? s.substr(pos, n) : std::string();
}

inline bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A bounded copy into one of an item's character fields.
template <size_t N>
void CopyField(char (&dest)[N], const std::string& src)
{
    SafeStrCopyN(dest, src.c_str(), N);
}
