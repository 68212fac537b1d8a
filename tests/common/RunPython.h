#pragma once
// Runs a short Python 3 program given on the command line and gives what it
// printed, so a test can check against Python's own codecs; nullopt when no
// Python 3 is at hand or it failed. The program must not hold a single quote.

#include <cstdio>
#include <optional>
#include <string>

inline std::optional<std::string> RunPython(const std::string& script)
{
    const std::string cmd = "python3 -c '" + script + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (::pclose(p) != 0 || out.empty())
        return std::nullopt;
    return out;
}
