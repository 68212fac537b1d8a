// The member's query over a member's stored messages beside `grep -r` over the
// same body files: 100 rooms of 1,000 messages, about 149 MB of Shift-JIS text
// (--quick: 10 rooms, for CI). Both sides run on the page cache (each file read
// once before timing) and both read every byte: grep counts matching lines
// (-c, so it cannot stop at the first match) over hard links of the body files
// in a folder of their own; the query looks through every entry of every room
// below the root. The query is timed as the member meets it: the document
// opened anew, so every room's list is read from its file too. Medians of
// interleaved runs, once with the case ignored (grep -i) and once matching it.
// Goal: at most 1x grep.

#include "BenchMember.h"

#include "framework/TestUiServices.h"
#include "store/Query.h"

#include <unistd.h>

using namespace bench;

namespace {

// The query from the root as the sheet leaves it, on the document opened anew.
double TimeQuery(const Member& m, const std::string& word, bool matchCase, size_t& found)
{
    const auto t = Clock::now();
    CKavDoc doc;
    OpenMember(doc, m);
    doc.m_nQueryPlace = 0;
    doc.m_bSearchOptions[QUERY_OPTION_SUBFOLDERS] = 1;
    doc.m_bSearchOptions[QUERY_OPTION_MATCH_CASE] = matchCase ? 1 : 0;
    doc.RememberQuery(word);
    doc.RunQuery();
    found = doc.m_arrSearchResults.size();
    const double ms = Ms(t);
    SetStoreDocument(nullptr);
    return ms;
}

double TimeGrep(const std::string& bodies, const std::string& word, bool matchCase)
{
    const std::string cmd = std::string("LC_ALL=C grep -r -F -c ") + (matchCase ? "" : "-i ") + "'" + word + "' '" +
                            bodies + "' > /dev/null";
    const auto t = Clock::now();
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "bench_query: grep found nothing\n");
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    CTestUiScope ui;
    const int rooms = quick ? 10 : 100, runs = quick ? 3 : 9;
    const Member m = MakeMember(rooms, 1000);
    const std::string bodies = m.dir + "/bodies";
    std::filesystem::create_directory(bodies);
    for (const std::string& file : m.bodyFiles)
        std::filesystem::create_hard_link(file, bodies + "/" + std::filesystem::path(file).filename().string());
    ReadEverything(m);
    std::printf("query over %d rooms of 1000 messages, %.1f MB of bodies; medians of %d interleaved runs\n", rooms,
                static_cast<double>(m.bytes) / 1e6, runs);
    bool ok = true;
    for (const bool matchCase : {false, true}) {
        const std::string word = Utf8ToCp932(matchCase ? "望遠ﾚﾝｽﾞ" : "zoom");
        std::vector<double> ours, grep;
        size_t found = 0;
        for (int run = 0; run < runs; ++run) {
            ours.push_back(TimeQuery(m, word, matchCase, found));
            grep.push_back(TimeGrep(bodies, word, matchCase));
        }
        const size_t want = static_cast<size_t>(rooms) * (1000 / 997);
        ok = ok && found == want;
        const double o = Median(ours), g = Median(grep);
        std::printf("  %-14s found %4zu (want %zu)  query %8.1f ms   grep -r%s %8.1f ms   x%5.2f (goal at most x1: %s)\n",
                    matchCase ? "matching case" : "ignoring case", found, want, o, matchCase ? "   " : " -i", g, o / g,
                    o <= g ? "met" : "NOT MET");
    }
    RemoveMember(m);
    return ok ? 0 : 1;
}
