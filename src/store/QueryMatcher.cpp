/*
 * Searches Shift-JIS text for a query in two stages. A fast scan compares bytes without regard to
 * characters and so may accept too much; each candidate must then lie on a character boundary and,
 * if letters are folded, pass a second comparison that takes second bytes exactly. The constructor
 * prepares both forms of the query and the folding table that the stages share.
 */
#include "store/QueryMatcher.h"

#include "platform/Codepage.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

uint8_t FoldByte(uint8_t b)
{
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 'a' + 'A') : b;
}

// Bytes below 0x40 are never the second byte of a double-byte character.
bool IsAlwaysSingle(uint8_t b) { return b < 0x40; }

#if defined(__SSE2__)
// The sixteen bytes with 'a'..'z' made 'A'..'Z': shifted so that 'a' is the
// smallest signed byte, the letters are the 26 smallest.
__m128i FoldLetters(__m128i x)
{
    // The compare is signed, hence the shift by 0x1F: 'a' becomes -128 and 'z' -103, both below
    // -102, while '{' lands on -102 and stays out.
    const __m128i shifted = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    const __m128i lower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_xor_si128(x, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}
#endif

std::string FoldedQuery(std::string_view query)
{
    std::string out(query);
    for (size_t i = 0; i < out.size(); ++i) {
        // The second byte is skipped because it may have the value of a small letter; folding it
        // would make another character.
        if (IsSjisLeadByte(out[i])) {
            ++i;
            continue;
        }
        out[i] = static_cast<char>(FoldByte(static_cast<uint8_t>(out[i])));
    }
    return out;
}

bool HasFoldableLetter(std::string_view folded)
{
    for (size_t i = 0; i < folded.size(); ++i) {
        if (IsSjisLeadByte(folded[i])) {
            ++i;
            continue;
        }
        if (folded[i] >= 'A' && folded[i] <= 'Z')
            return true;
    }
    return false;
}

}  // namespace

bool IsCharBoundaryAt(std::string_view text, size_t at, size_t known)
{
    if (at == 0 || at >= text.size())
        return at <= text.size();
    // Backs up to a sure boundary, then steps forward by whole characters; overshooting means that
    // at is a second byte. For the bytes 83 41 and at 1, the walk goes from 0 to 2, so the answer
    // is false.
    size_t walk = at;
    while (walk > known && !IsAlwaysSingle(static_cast<uint8_t>(text[walk - 1])))
        --walk;
    while (walk < at)
        walk += IsSjisLeadByte(text[walk]) ? 2 : 1;
    return walk == at;
}

CQueryMatcher::CQueryMatcher(std::string_view query, bool matchCase)
    : m_query(matchCase ? std::string(query) : FoldedQuery(query))
{
    // Without a letter to fold, the table maps each byte to itself, the scan is exact and Contains
    // needs no second comparison.
    m_folds = !matchCase && HasFoldableLetter(m_query);
    for (int b = 0; b < 256; ++b)
        m_fold[b] = m_folds ? FoldByte(static_cast<uint8_t>(b)) : static_cast<uint8_t>(b);
    // The scan folds the text's second bytes too, so the query's must be folded alike or a true
    // match would be missed.
    m_blind = m_query;
    for (char& c : m_blind)
        c = static_cast<char>(m_fold[static_cast<uint8_t>(c)]);
}

bool CQueryMatcher::MiddleMatches(const uint8_t* at) const
{
    const auto* q = reinterpret_cast<const uint8_t*>(m_blind.data());
    // A query of one or two bytes has no middle and passes.
    for (size_t i = 1; i + 1 < m_blind.size(); ++i)
        if (m_fold[at[i]] != q[i])
            return false;
    return true;
}

size_t CQueryMatcher::NextCandidate(std::string_view text, size_t from) const
{
    const size_t n = m_blind.size();
    // The first test keeps the unsigned subtraction from wrapping. The query must not be empty
    // here, as its front and back are read below.
    if (from > text.size() || text.size() - from < n)
        return std::string_view::npos;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const size_t last = text.size() - n;  // the last position a match can start at
    size_t pos = from;
#if defined(__SSE2__)
    // Sixteen positions at a time: those whose first and last bytes are the
    // query's (folded when the case does not count) are compared whole.
    const __m128i first = _mm_set1_epi8(static_cast<char>(m_blind.front()));
    const __m128i tail = _mm_set1_epi8(static_cast<char>(m_blind.back()));
    // The bound keeps both loads inside the text: the second ends at pos + 15 + n - 1, at most the
    // last byte.
    for (; pos + 15 <= last; pos += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + n - 1));
        if (m_folds) {
            a = FoldLetters(a);
            b = FoldLetters(b);
        }
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, tail))));
        // Clears the lowest set bit each round, so candidates are tried from left to right and the
        // earliest is returned.
        for (; mask != 0; mask &= mask - 1) {
            const size_t at = pos + static_cast<size_t>(__builtin_ctz(mask));
            if (MiddleMatches(t + at))
                return at;
        }
    }
#endif
    // After the vector loop at most fifteen starts are left; without SSE2 this loop does them all.
    const auto q0 = static_cast<uint8_t>(m_blind.front()), qn = static_cast<uint8_t>(m_blind.back());
    for (; pos <= last; ++pos)
        if (m_fold[t[pos]] == q0 && m_fold[t[pos + n - 1]] == qn && MiddleMatches(t + pos))
            return pos;
    return std::string_view::npos;
}

bool CQueryMatcher::MatchesAt(std::string_view text, size_t at) const
{
    // The candidate matched with every byte folded; a second byte of a
    // double-byte character is never folded, so those are compared as they are.
    for (size_t i = 0; i < m_query.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[at + i]);
        // The scan accepts 83 61 for 83 41; here the second byte decides. A lead byte that ends
        // the query has no partner and is compared alone.
        if (IsSjisLeadByte(b) && i + 1 < m_query.size()) {
            if (b != static_cast<uint8_t>(m_query[i]) || text[at + i + 1] != m_query[i + 1])
                return false;
            ++i;
        } else if (m_fold[b] != static_cast<uint8_t>(m_query[i])) {
            return false;
        }
    }
    return true;
}

bool CQueryMatcher::Contains(std::string_view text) const
{
    if (m_query.empty())
        return true;
    size_t known = 0;
    for (size_t at = NextCandidate(text, 0); at != std::string_view::npos; at = NextCandidate(text, at + 1)) {
        if (IsCharBoundaryAt(text, at, known)) {
            if (!m_folds || MatchesAt(text, at))
                return true;
            // Later boundary walks need not go back before this point.
            known = at;
        }
    }
    return false;
}
