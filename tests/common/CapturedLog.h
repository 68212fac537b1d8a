#pragma once
// Captured host logs kept as fixtures: written in UTF-8 with "{BS}" and "{FF}"
// for the control bytes, read back as the host sent them, Shift-JIS lines
// ended by CR LF.

#include "platform/Codepage.h"

#include <cstring>
#include <fstream>
#include <string>
#include <utility>

inline std::string ReadCapturedLog(const std::string& path)
{
    std::ifstream in(path);
    std::string text, line;
    while (std::getline(in, line)) {
        for (auto [token, byte] : {std::pair{"{BS}", '\b'}, std::pair{"{FF}", '\f'}})
            for (size_t at; (at = line.find(token)) != std::string::npos;)
                line.replace(at, std::strlen(token), 1, byte);
        text += Utf8ToCp932(line) + "\r\n";
    }
    return text;
}
