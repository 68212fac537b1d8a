#include "patrol/StringMatcher.h"

#include <cstring>

void CStringMatcher::Setup(int nCount, const char* const pszStrings[], const bool pbPrompt[])
{
    m_nCount = nCount < 0 ? 0 : (nCount > MAX_STRINGS ? MAX_STRINGS : nCount);
    std::memset(m_first, 0, sizeof m_first);
    for (int j = 0; j < m_nCount; ++j) {
        m_strings[j] = pszStrings[j] ? std::string_view(pszStrings[j]) : std::string_view();
        m_prompt[j] = pbPrompt[j];
        const std::string_view s = m_strings[j];
        // Failure links as in Knuth-Morris-Pratt: after a mismatch the match falls
        // back to the longest border that the next byte extends, which is the
        // longest prefix of the string that still ends the scanned text.
        std::vector<uint32_t>& f = m_fail[j];
        f.assign(s.size() + 1, 0);
        uint32_t k = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            while (k > 0 && s[i] != s[k])
                k = f[k];
            if (s[i] == s[k])
                ++k;
            f[i + 1] = k;
        }
        if (!s.empty())
            m_first[static_cast<uint8_t>(s[0])] = true;
    }
    Reset();
}

void CStringMatcher::Reset()
{
    for (size_t& p : m_pos)
        p = 0;
    m_nPartial = 0;
}

void CStringMatcher::Step(int j, uint8_t byte)
{
    const std::string_view s = m_strings[j];
    const std::vector<uint32_t>& f = m_fail[j];
    const size_t before = m_pos[j];
    size_t q = before;
    for (;;) {
        if (q < s.size() && static_cast<uint8_t>(s[q]) == byte) {
            ++q;
            break;
        }
        if (q == 0)
            break;
        q = f[q];
    }
    m_pos[j] = q;
    if (before == 0 && q != 0)
        ++m_nPartial;
    else if (before != 0 && q == 0)
        --m_nPartial;
}

int CStringMatcher::Scan(const char* pData, size_t nLen, size_t& nConsumed)
{
    for (size_t i = 0; i < nLen; ++i) {
        if (!AnyPartial()) {
            // Nothing is under way: only a byte that begins some string can change
            // the state, and most received text holds few of them.
            while (i < nLen && !m_first[static_cast<uint8_t>(pData[i])])
                ++i;
            if (i == nLen)
                break;
        }
        const uint8_t byte = static_cast<uint8_t>(pData[i]);
        for (int j = 0; j < m_nCount; ++j) {
            if (m_strings[j].empty())
                continue;
            Step(j, byte);
            if (!m_prompt[j] && m_pos[j] == m_strings[j].size()) {
                nConsumed = i + 1;
                Reset();
                return j;
            }
        }
    }
    nConsumed = nLen;
    return NO_MATCH;
}

int CStringMatcher::CompletedPrompt() const
{
    for (int j = 0; j < m_nCount; ++j) {
        if (m_prompt[j] && !m_strings[j].empty() && m_pos[j] == m_strings[j].size())
            return j;
    }
    return NO_MATCH;
}
