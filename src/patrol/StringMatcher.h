#pragma once
// The matching state of one engine wait: for each awaited string, the length of
// the longest prefix of it that is also a suffix of the text scanned so far. The
// state carries over from one arrival to the next, so a string split between two
// arrivals still matches.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CStringMatcher {
public:
    static constexpr int MAX_STRINGS = 10;
    static constexpr int NO_MATCH = -1;

    // Strings beyond MAX_STRINGS are ignored; empty strings never match.
    void Setup(int nCount, const char* const pszStrings[], const bool pbPrompt[]);
    void Reset();

    // Scans bytes in order. Returns the index of the first string without the
    // prompt flag that completes (ties on one byte go to the string given first),
    // with nConsumed the bytes up to and including its last byte; otherwise
    // NO_MATCH with nConsumed = nLen.
    int Scan(const char* pData, size_t nLen, size_t& nConsumed);

    // The first prompt (in the order given) that the scanned text ends with.
    int CompletedPrompt() const;

    int Count() const { return m_nCount; }
    size_t Length(int j) const { return m_strings[j].size(); }
    size_t Position(int j) const { return m_pos[j]; }

private:
    void Step(int j, uint8_t byte);
    bool AnyPartial() const { return m_nPartial > 0; }

    int m_nCount = 0;
    std::string_view m_strings[MAX_STRINGS];
    bool m_prompt[MAX_STRINGS] = {};
    // m_fail[j][k]: the longest proper border of the first k bytes of string j.
    std::vector<uint32_t> m_fail[MAX_STRINGS];
    size_t m_pos[MAX_STRINGS] = {};
    int m_nPartial = 0;  // strings whose position is not 0
    bool m_first[256] = {};  // bytes that begin some string
};
