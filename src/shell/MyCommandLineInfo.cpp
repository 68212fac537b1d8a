/*
 * Sorts the arguments into switches, which set fields at once, and plain texts, whose meaning
 * depends on what came before. The first plain text is kept whole as the user ID argument, but one
 * that follows "rp" becomes the pattern instead. The getters split the kept argument at its first
 * ";" each time they are called.
 */
#include "shell/MyCommandLineInfo.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // The parameter is unsigned because std::tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only ASCII letters change: the ID's bytes are Shift-JIS, whose second bytes
// may fall in the letter range of a locale's table.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

void CMyCommandLineInfo::ParseArgument(const std::string& argument)
{
    const bool flag = !argument.empty() && (argument[0] == '/' || argument[0] == '-');
    ParseParam(flag ? argument.substr(1) : argument, flag, false);
}

void CMyCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& a : arguments)
        ParseArgument(a);
}

void CMyCommandLineInfo::ParseParam(const std::string& param, bool bFlag, bool bLast)
{
    if (bFlag) {
        const std::string name = Lower(param);
        if (name == "r")
            m_nPatrolMode = 1;
        else if (name == "x")
            m_nPatrolMode = 2;
        else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'e')
            m_nPriority = name[0] - 'a';
        else if (name == "z")
            m_bAdvanced = true;
        else if (name == "rp")
            m_nParseState = kPatternNext;
        // An unknown switch is ignored and never taken for the user ID.
        return;
    }
    if (m_strFileName.empty() && m_nParseState == kNormal) {
        m_strFileName = param;
    } else if (m_nParseState == kPatternNext && m_strPattern.empty()) {
        m_strPattern = param;
        m_nParseState = kNormal;
    }
}

std::string CMyCommandLineInfo::GetUserId() const
{
    return UpperAscii(m_strFileName.substr(0, m_strFileName.find(';')));
}

bool CMyCommandLineInfo::HasPassword() const
{
    return m_strFileName.find(';') != std::string::npos;
}

std::string CMyCommandLineInfo::GetPassword() const
{
    const size_t semi = m_strFileName.find(';');
    // "ab;x;y" gives the password "x;y".
    return semi == std::string::npos ? std::string() : m_strFileName.substr(semi + 1);
}
