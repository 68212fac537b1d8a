// Paragraph wrapping of a 10 MB Shift-JIS text at 70 columns with kinsoku and
// English word wrap on, beside a plain scan of the same bytes for their line
// ends with memchr. Both sides walk the same in-memory text, paragraph by
// paragraph; the figures are medians of several runs.

#include "mailtext/Paragraph.h"
#include "store/ProcessSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MedianSeconds(const std::function<void()>& f, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Mail-like text: paragraphs of 0 to 600 bytes of kana, kanji, punctuation
// that kinsoku moves, ASCII words and now and then a tab, ended by LF.
std::string MakeText(size_t bytes)
{
    static const char* const pieces[] = {
        "\x82\xa0", "\x82\xa2", "\x83\x41", "\x83\x4a", "\x88\x9f", "\x8c\x8e", "\x93\xfa", "\x81\x42", "\x81\x41",
        "\x81\x75", "\x81\x76", "word ",    "mail ",    "12345 ",   " ",        "\t",
    };
    std::mt19937 rng(70);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<size_t> length(0, 600);
    std::string text;
    text.reserve(bytes + 700);
    while (text.size() < bytes) {
        const size_t end = text.size() + length(rng);
        while (text.size() < end)
            text += pieces[pick(rng)];
        text += '\n';
    }
    return text;
}

}  // namespace

int main()
{
    CParagraph::ResetDefaults();
    CProcessSettings& ps = GetProcessSettings();
    ps.m_nWrapWidth = 70;
    ps.m_bKinsoku = 1;
    ps.m_bEnglishWrap = 1;

    const std::string text = MakeText(10 * 1024 * 1024);
    const double mb = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    constexpr int RUNS = 5;

    size_t lines = 0;
    const double scan = MedianSeconds(
        [&] {
            lines = 0;
            for (const char* p = text.data(); p < text.data() + text.size();) {
                const void* lf = std::memchr(p, '\n', static_cast<size_t>(text.data() + text.size() - p));
                ++lines;
                p = lf != nullptr ? static_cast<const char*>(lf) + 1 : text.data() + text.size();
            }
        },
        RUNS);

    size_t displayLines = 0;
    std::string paragraph;
    std::vector<uint32_t> breaks;
    const double wrap = MedianSeconds(
        [&] {
            displayLines = 0;
            for (const char* p = text.data(); p < text.data() + text.size();) {
                const void* lf = std::memchr(p, '\n', static_cast<size_t>(text.data() + text.size() - p));
                const char* end = lf != nullptr ? static_cast<const char*>(lf) : text.data() + text.size();
                paragraph.assign(p, end);
                displayLines += static_cast<size_t>(CParagraph::WrapText(breaks, true, paragraph));
                p = end + 1;
            }
        },
        RUNS);

    std::printf("text: %.1f MB, %zu paragraphs, %zu display lines at 70 columns\n", mb, lines, displayLines);
    std::printf("memchr line-end scan: %8.1f MB/s\n", mb / scan);
    std::printf("wrap with kinsoku:    %8.1f MB/s (%.1fx the scan's time)\n", mb / wrap, wrap / scan);
    return 0;
}
