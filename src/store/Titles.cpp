// Titles of replies and forwards, and the renaming of a thread.

#include "store/ItemArray.h"

#include "store/TextUtil.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr size_t LONGEST_TITLE_TO_PREFIX = 60;   // "RE:" or "FW:" is added below 61 bytes
constexpr size_t LONGEST_TITLE_TO_NUMBER = 62;   // "RE:" becomes "RE^2:" below 63 bytes
constexpr int64_t LARGEST_REPLY_NUMBER = 999'999'999;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A prefix "RE^n:" / "RE*n:" (any letter case, optionally "RE:RE^n:" when numbered)
// renumbered or normalised; false when the title has no such prefix.
bool RenumberReplyPrefix(std::string_view title, bool numbered, std::string& result)
{
    if (!StartsWithNoCase(title, "RE"))
        return false;
    std::string_view p = title.substr(2);
    bool doubled = false;
    if (numbered && StartsWithNoCase(p, ":RE")) {
        p.remove_prefix(3);
        doubled = true;
    }
    if (p.size() < 2 || (p[0] != '^' && p[0] != '*') || !IsDigit(p[1]))
        return false;
    size_t i = 1;
    int64_t n = 0;
    while (i < p.size() && IsDigit(p[i])) {
        // Saturated: a run of digits longer than any real count must not overflow.
        n = std::min<int64_t>(n * 10 + (p[i] - '0'), LARGEST_REPLY_NUMBER);
        ++i;
    }
    if (i >= p.size() || p[i] != ':')
        return false;
    const std::string_view rest = p.substr(i);  // from the ":" on
    if (numbered) {
        if (doubled)
            ++n;
        result = "RE^" + std::to_string(n + 1);
    } else {
        result = "RE";
    }
    result.append(rest);
    return true;
}

}  // namespace

int CItemArray::MakeReplyTitle(char (&out)[REPLY_TITLE_SIZE], int32_t index, bool plain, bool numbered) const
{
    out[0] = '\0';
    if (!IsIndex(index))
        return 1;
    const CItem& it = *GetItem(index);
    const std::string_view title(it.m_szTitle, strnlen(it.m_szTitle, sizeof it.m_szTitle));
    std::string result;
    int answer = 1;
    if (title.empty()) {
        result.clear();
    } else if (!plain && RenumberReplyPrefix(title, numbered, result)) {
        answer = 0;
    } else if (title.substr(0, 3) != "RE:") {
        result = title.size() <= LONGEST_TITLE_TO_PREFIX ? "RE:" + std::string(title) : std::string(title);
    } else if (numbered && title.size() <= LONGEST_TITLE_TO_NUMBER) {
        result = "RE^2:" + std::string(title.substr(3));
        answer = 0;
    } else {
        result = title;
    }
    SafeStrCopyN(out, result.c_str(), REPLY_TITLE_SIZE);
    return answer;
}

void CItemArray::MakeForwardTitle(char (&out)[REPLY_TITLE_SIZE], int32_t index) const
{
    out[0] = '\0';
    if (!IsIndex(index))
        return;
    const CItem& it = *GetItem(index);
    const std::string_view title(it.m_szTitle, strnlen(it.m_szTitle, sizeof it.m_szTitle));
    std::string result(title);
    if (title.size() > 3 && title.substr(0, 3) != "FW:" && title.size() <= LONGEST_TITLE_TO_PREFIX)
        result = "FW:" + result;
    SafeStrCopyN(out, result.c_str(), REPLY_TITLE_SIZE);
}

void CItemArray::RenameRecursive(int32_t index, const char* title, bool reply)
{
    if (!IsIndex(index) || title == nullptr)
        return;
    // The comment chain is walked with a list of its own rather than by recursion:
    // a long chain is as deep as it is long. Each item is visited once even in a
    // damaged tree whose links loop.
    struct Step {
        int32_t index;
        std::string title;
        bool reply;
    };
    std::vector<Step> pending{{index, title, reply}};
    std::vector<bool> visited(static_cast<size_t>(GetCount()), false);
    while (!pending.empty()) {
        Step step = std::move(pending.back());
        pending.pop_back();
        if (!IsIndex(step.index) || visited[static_cast<size_t>(step.index)])
            continue;
        visited[static_cast<size_t>(step.index)] = true;
        CItem& it = *GetItem(step.index);
        if ((it.m_dwFlags & ITEM_TITLE_FIXED) == 0) {
            it.SetTitle(step.title.c_str());
            m_bModified = 1;
        }
        std::string childTitle = step.title;
        if (step.reply) {
            char r[REPLY_TITLE_SIZE];
            MakeReplyTitle(r, step.index, true, false);
            childTitle = r;
        }
        // Pushed in reverse so that the children are renamed in sibling order.
        std::vector<int32_t> children;
        for (int32_t c = it.m_nChild; IsIndex(c) && children.size() < visited.size(); c = GetItem(c)->m_nNext)
            if (GetItem(c)->m_nKind == KIND_MESSAGE)
                children.push_back(c);
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            pending.push_back({*c, childTitle, false});
    }
}
