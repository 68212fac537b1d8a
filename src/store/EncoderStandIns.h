#pragma once
// Private to the encoders: minimal forms of three shared text functions (the
// user-ID test, the file-name part of a path, trimming) until the store's text
// functions are in; then these forward to them. Not for use outside src/store.
// TODO: replace with IsUserID, GetFileNameOfPath and TrimString of the text
// functions once they are merged.

#include "platform/Codepage.h"

#include <string>
#include <string_view>

namespace encoder_standin {

// Three capital letters and five digits, nothing more.
inline bool IsUserID(std::string_view s)
{
    if (s.size() != 8)
        return false;
    for (size_t i = 0; i < 8; ++i) {
        const char c = s[i];
        if (i < 3 ? (c < 'A' || c > 'Z') : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

// The part after the last "\", "/" or ":" that is not a trail byte. Unlike the
// shared path function it expands no environment variables: the names handled here
// come from mail, and a mail must not reach into the environment.
inline std::string_view GetFileNameOfPath(std::string_view path)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (IsSjisLeadByte(c) && i + 1 < path.size())
            ++i;
        else if (c == '\\' || c == '/' || c == ':')
            start = i + 1;
    }
    return path.substr(start);
}

// Leading blanks off; trailing blanks, CR, LF and full-width blanks off, without
// splitting a double-byte character.
inline std::string TrimString(std::string_view s)
{
    size_t begin = 0;
    while (begin < s.size() && s[begin] == ' ')
        ++begin;
    size_t keep = begin;
    for (size_t i = begin; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (IsSjisLeadByte(c) && i + 1 < s.size()) {
            if (!(c == 0x81 && static_cast<uint8_t>(s[i + 1]) == 0x40))
                keep = i + 2;
            i += 2;
        } else {
            if (c != ' ' && c != '\r' && c != '\n')
                keep = i + 1;
            ++i;
        }
    }
    return std::string(s.substr(begin, keep - begin));
}

}  // namespace encoder_standin
