#pragma once
// The program's command line: switches begin with "/" or "-" and are compared
// without regard to case ("r" patrol, "x" patrol and quit, "a" to "e" the
// priority, "z" advanced mode, "rp NAME" the reservation pattern); the first
// plain argument is the user ID, optionally followed by ";" and the password.

#include <cstdint>
#include <string>
#include <vector>

class CMyCommandLineInfo {
public:
    enum ParseState { kNormal = 1, kPatternNext = 5 };

    // One argument as it stood on the command line.
    void ParseArgument(const std::string& argument);
    // param without its "/" or "-" when bFlag.
    void ParseParam(const std::string& param, bool bFlag, bool bLast);
    // Every argument after the program's name.
    void ParseCommandLine(const std::vector<std::string>& arguments);

    // The user ID argument split at its first ";": the ID in upper case, and
    // whether a password followed (it may be empty and may hold more ";").
    std::string GetUserId() const;
    bool HasPassword() const;
    std::string GetPassword() const;

    std::string m_strFileName;  // the user ID argument as given
    int32_t m_nPatrolMode = 0;  // 0 none, 1 patrol, 2 patrol and then quit
    int32_t m_nPriority = -1;   // -1 none, 0 to 4 (A only to all)
    std::string m_strPattern;
    bool m_bAdvanced = false;
    int m_nParseState = kNormal;
};
