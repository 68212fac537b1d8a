// How fast the host-dialogue engine takes received text: a feeder thread plays
// the UI side and hands over several MB of listing text in arrivals of the sizes
// a serial line or a socket delivers, while the patrol side waits for ten host
// strings. Printed beside it: the matcher alone on one thread, and memmem over
// the same text for the same ten strings, in the same run.

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolRequests.h"
#include "patrol/StringMatcher.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t TEXT_SIZE = 8 * 1024 * 1024;
const char* const STRINGS[10] = {
    HOST_PROMPT_FORUM_LINE, HOST_PROMPT_MORE, HOST_PROMPT_GT_LINE, HOST_PROMPT_CCS_N,    HOST_PROMPT_PATIO_N,
    HOST_PROMPT_LIB,        HOST_PROMPT_MAIL, HOST_PROMPT_COLON,   HOST_TEXT_CONTINUED, "\r\n*** END OF LIST ***",
};
const bool PROMPTS[10] = {false, true, true, true, true, true, false, true, false, false};

// A message listing: numbers, IDs and titles of double-byte characters, with
// "\r\n" at every line end, so that the strings beginning with "\r\n" start a
// partial match on every line.
std::string MakeListing(std::mt19937& rng)
{
    std::string text;
    text.reserve(TEXT_SIZE + 256);
    char head[64];
    for (int n = 1; text.size() < TEXT_SIZE; ++n) {
        std::snprintf(head, sizeof head, "%6d  KVX%05u  12/26 10:%02d  ", n, static_cast<unsigned>(rng() % 100000),
                      n % 60);
        text += head;
        const int chars = 8 + static_cast<int>(rng() % 24);
        for (int c = 0; c < chars; ++c) {
            text += static_cast<char>(0x88 + rng() % 0x10);  // kanji lead bytes
            text += static_cast<char>(0x40 + rng() % 0x3F);
        }
        text += "\r\n";
    }
    text += STRINGS[9];
    return text;
}

std::vector<size_t> MakeArrivals(std::mt19937& rng, size_t total)
{
    // Mostly small reads as a serial line gives them, some socket-sized ones.
    std::vector<size_t> sizes;
    for (size_t at = 0; at < total;) {
        size_t n = (rng() % 4 == 0) ? 1024 + rng() % 3073 : 16 + rng() % 497;
        n = std::min(n, total - at);
        sizes.push_back(n);
        at += n;
    }
    return sizes;
}

class NoRequests : public IPatrolRequests {
public:
    int Request(int, intptr_t) override { return 0; }
    int OpenSendText(CItemArray*, CItem*, const char*) override { return 0; }
};

double MBps(size_t bytes, Clock::duration d)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / std::chrono::duration<double>(d).count();
}

double RunEngine(const std::string& text, const std::vector<size_t>& arrivals, bool capture, int& result)
{
    HostSessionBlock block;
    block.BeginPatrol();
    NoRequests requests;
    CAutoPatrol patrol(&block, &requests);
    block.m_dwRecvTimeout = 60000;
    block.m_dwIdleTime = 800;

    const auto start = Clock::now();
    CThread feeder;
    feeder.Start([&] {
        size_t at = 0;
        for (size_t n : arrivals) {
            // Back-pressure as a reader of the line would apply it: hand over only
            // what fits, else wait for the patrol to consume.
            for (;;) {
                const uint64_t seq = block.GetConsumedSeq();
                if (block.GetPendingSize() == 0 && block.GetFreeSpace() >= n)
                    break;
                block.WaitForConsumed(seq, 1000);
            }
            block.AppendToEngine(text.data() + at, n);
            at += n;
        }
    });
    std::string captured;
    result = patrol.WaitForStrings(10, STRINGS, PROMPTS, capture, &captured);
    const auto elapsed = Clock::now() - start;
    feeder.Join();
    return MBps(text.size(), elapsed);
}

double RunMatcher(const std::string& text, const std::vector<size_t>& arrivals, int& result)
{
    CStringMatcher m;
    m.Setup(10, STRINGS, PROMPTS);
    const auto start = Clock::now();
    size_t at = 0;
    result = CStringMatcher::NO_MATCH;
    for (size_t n : arrivals) {
        size_t used = 0;
        result = m.Scan(text.data() + at, n, used);
        at += n;
        if (result != CStringMatcher::NO_MATCH)
            break;
    }
    return MBps(text.size(), Clock::now() - start);
}

double RunMemmem(const std::string& text, size_t strings, size_t& found)
{
    // The results go through a volatile so that the searches are not dropped.
    volatile const void* sink = nullptr;
    const auto start = Clock::now();
    found = 0;
    for (size_t j = 0; j < strings; ++j) {
        const char* s = STRINGS[j];
        sink = memmem(text.data(), text.size(), s, std::strlen(s));
        if (sink)
            ++found;
    }
    return MBps(text.size(), Clock::now() - start);
}

}  // namespace

int main()
{
    std::mt19937 rng(2026);
    const std::string text = MakeListing(rng);
    const std::vector<size_t> arrivals = MakeArrivals(rng, text.size());
    std::printf("text: %.1f MB in %zu arrivals (16 to 4096 bytes), ten strings\n",
                static_cast<double>(text.size()) / (1024.0 * 1024.0), arrivals.size());

    for (int round = 0; round < 3; ++round) {
        int r1 = 0, r2 = 0, r3 = 0;
        size_t f1 = 0, f10 = 0;
        const double engine = RunEngine(text, arrivals, false, r1);
        const double engineCapture = RunEngine(text, arrivals, true, r2);
        const double matcher = RunMatcher(text, arrivals, r3);
        const double memmem1 = RunMemmem(text, 1, f1);
        const double memmem10 = RunMemmem(text, 10, f10);
        std::printf("round %d: engine %.0f MB/s (result %d), engine with capture %.0f MB/s (result %d), "
                    "matcher alone %.0f MB/s (result %d) | memmem one string %.0f MB/s, ten strings %.0f MB/s "
                    "(found %zu of 1, %zu of 10)\n",
                    round + 1, engine, r1, engineCapture, r2, matcher, r3, memmem1, memmem10, f1, f10);
    }
    return 0;
}
