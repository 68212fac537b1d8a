#pragma once
// A query's text made ready for searching many texts: the same match as
// QueryTextContains (the text found at a character boundary, single-byte letters
// folded unless the case must match), without copying or upper-casing the
// texts it looks through.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CQueryMatcher {
public:
    CQueryMatcher(std::string_view query, bool matchCase);

    bool Contains(std::string_view text) const;

private:
    // The first candidate at or after `from` whose bytes match, or npos.
    size_t NextCandidate(std::string_view text, size_t from) const;
    // The query's bytes between its first and its last, every byte folded, at `at`.
    bool MiddleMatches(const uint8_t* at) const;
    // Compares the whole query at `at`, which is a character boundary of the text.
    bool MatchesAt(std::string_view text, size_t at) const;

    std::string m_query;  // folded as the query is read, when the case does not count
    std::string m_blind;  // every byte folded, second bytes too: what the candidate search compares
    bool m_folds = false; // the query holds a single-byte letter and the case does not count
    std::array<uint8_t, 256> m_fold{};
};

// Whether `at` starts a character of the Shift-JIS text. `known` is a boundary at
// or before `at` (0 will do); the walk starts from the last byte before `at` that
// can only be a character of its own, so it is short in text with line ends.
bool IsCharBoundaryAt(std::string_view text, size_t at, size_t known = 0);
