// The member's query over a member's stored messages beside `grep -r` over the
// same body files: 100 rooms of 1,000 messages, about 147 MB of Shift-JIS text
// (--quick: 10 rooms, for CI). Both sides run on the page cache (each file read
// once before timing) and both read every byte: grep counts matching lines
// (-c, so it cannot stop at the first match) over hard links of the body files
// in a folder of their own; the query looks through every entry of every room
// below the root. The query is timed as the member meets it: the document
// opened anew, so every room's list is read from its file too. Medians of
// interleaved runs, once with the case ignored (grep -i) and once matching it.
// Goal: at most 1x grep.

#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "store/FieldKeyFile.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/Query.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// The member's key from the profile folder, which the runs share.
void SetUpReader(CKavDoc& doc)
{
    std::strcpy(doc.GetHostSession().m_szUserID, "ABC12345");
    doc.SetFieldKey(LoadOrCreateFieldKey("ABC12345").value_or(FieldKey{}));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A body of about 1.5 KB: lines of Japanese prose with some ASCII, as members write.
std::string MakeBody(uint32_t& seed, bool withNeedle)
{
    static const std::vector<std::string> words = {
        Utf8ToCp932("会議室"), Utf8ToCp932("写真"), Utf8ToCp932("の"),   Utf8ToCp932("について"),
        Utf8ToCp932("思います。"), Utf8ToCp932("カメラ"), Utf8ToCp932("レンズ"), Utf8ToCp932("先日"),
        "Nikon", "F2.8", "ISO", "100", " ", Utf8ToCp932("、"), Utf8ToCp932("ﾃﾞｼﾞﾀﾙ")};
    std::string out;
    while (out.size() < 1450) {
        std::string line;
        while (line.size() < 70) {
            seed = seed * 1103515245u + 12345u;
            line += words[(seed >> 8) % words.size()];
        }
        out += line + "\r\n";
    }
    if (withNeedle)
        out += Utf8ToCp932("望遠ﾚﾝｽﾞ Zoom") + "\r\n";
    return out;
}

struct Data {
    std::string dir, bodies;
    int64_t bytes = 0;
};

Data Build(int rooms, int perRoom)
{
    Data data;
    char dir[] = "/tmp/velumin-bench-query-XXXXXX";
    data.dir = ::mkdtemp(dir);
    data.bodies = data.dir + "/bodies";
    fs::create_directory(data.bodies);
    SetUserFolderString(data.dir + "/");
    CKavDoc doc;
    SetUpReader(doc);
    SetStoreDocument(&doc);
    doc.DeleteContents();
    doc.SetUpNewMember();
    CItemArray& tree = *doc.GetPlaceTree();
    uint32_t seed = 7;
    for (int r = 0; r < rooms; ++r) {
        char code[16];
        std::snprintf(code, sizeof code, "F%04d", r);
        const int32_t forum = doc.InsertItem(PLACE_FORUMS, code, Utf8ToCp932("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        const int32_t folder = tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER);
        const int32_t room = tree.InsertItem(folder, 1, 0, code, Utf8ToCp932("会議室").c_str(), KIND_CONFERENCE_ROOM, 0);
        tree.SetPath(room, std::string(code) + "/MES/1");
        CItemArray* list = doc.LoadContents2(doc.GetItem(room));
        list->OpenDataFile(0);
        for (int m = 1; m <= perRoom; ++m) {
            const std::string body = MakeBody(seed, m % 997 == 0);
            const int64_t offset = list->GetDataPosition();
            list->WriteData(body.data(), body.size());
            const int32_t i = list->InsertItemEx(0, m, static_cast<int32_t>(offset), "",
                                                 Utf8ToCp932("撮影の話").c_str(), KIND_MESSAGE, 0, 0, "ABC00001", "", 0, 0);
            list->GetItem(i)->m_nLength = static_cast<int32_t>(body.size());
            data.bytes += static_cast<int64_t>(body.size());
        }
        list->CloseDataFile();
        list->m_bModified = 1;
        const std::string file = list->MakeDataFileName();
        doc.ReleaseContents(list);
        fs::create_hard_link(file, data.bodies + "/" + fs::path(file).filename().string());
    }
    doc.SaveDocumentFile(data.dir + "/BENCH.KAV", 0);
    SetStoreDocument(nullptr);
    return data;
}

void ReadEverything(const std::string& dir)
{
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            std::system(("cat '" + e.path().string() + "' > /dev/null").c_str());
}

// The query from the root as the sheet leaves it, on a document opened anew.
double TimeQuery(const Data& data, const std::string& word, bool matchCase, size_t& found)
{
    const auto t = Clock::now();
    CKavDoc doc;
    SetUpReader(doc);
    SetStoreDocument(&doc);
    if (!doc.LoadDocumentFile(data.dir + "/BENCH.KAV")) {
        std::fprintf(stderr, "bench_query: the document did not open\n");
        std::exit(1);
    }
    doc.m_nQueryPlace = 0;
    doc.m_bSearchOptions[QUERY_OPTION_SUBFOLDERS] = 1;
    doc.m_bSearchOptions[QUERY_OPTION_MATCH_CASE] = matchCase ? 1 : 0;
    doc.RememberQuery(word);
    doc.RunQuery();
    found = doc.m_arrSearchResults.size();
    SetStoreDocument(nullptr);
    return Ms(t);
}

double TimeGrep(const Data& data, const std::string& word, bool matchCase)
{
    const std::string cmd = std::string("LC_ALL=C grep -r -F -c ") + (matchCase ? "" : "-i ") + "'" + word + "' '" +
                            data.bodies + "' > /dev/null";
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
    const Data data = Build(rooms, 1000);
    ReadEverything(data.dir);
    std::printf("query over %d rooms of 1000 messages, %.1f MB of bodies; medians of %d interleaved runs\n", rooms,
                static_cast<double>(data.bytes) / 1e6, runs);
    bool ok = true;
    for (const bool matchCase : {false, true}) {
        const std::string word = Utf8ToCp932(matchCase ? "望遠ﾚﾝｽﾞ" : "zoom");
        std::vector<double> ours, grep;
        size_t found = 0;
        for (int run = 0; run < runs; ++run) {
            ours.push_back(TimeQuery(data, word, matchCase, found));
            grep.push_back(TimeGrep(data, word, matchCase));
        }
        const size_t want = static_cast<size_t>(rooms) * (1000 / 997);
        ok = ok && found == want;
        const double o = Median(ours), g = Median(grep);
        std::printf("  %-14s found %4zu (want %zu)  query %8.1f ms   grep -r%s %8.1f ms   x%5.2f (goal at most x1: %s)\n",
                    matchCase ? "matching case" : "ignoring case", found, want, o, matchCase ? "   " : " -i", g, o / g,
                    o <= g ? "met" : "NOT MET");
    }
    SetUserFolderString({});
    fs::remove_all(data.dir);
    return ok ? 0 : 1;
}
