// The text export of a place of 100,000 messages (about 149 MB; --quick: 10,000,
// for CI) beside writing the same bytes: the export reads every body from the
// room's body file (on the page cache) and writes them to a new file in number
// order; the reference writes the exported file's bytes, held in memory, to a
// new file in writes of 1 MB. Both end with the file closed, neither with an
// fsync. Medians of interleaved runs. Goal: at most 1.5x.

#include "BenchMember.h"

#include "framework/TestUiServices.h"
#include "store/ExportParams.h"

#include <fcntl.h>
#include <unistd.h>

using namespace bench;

namespace {

double TimeExport(CItemArray& list, const std::string& path)
{
    ExportParams params;
    params.fullPath = path;
    params.existingMode = 0;
    std::filesystem::remove(path);
    const auto t = Clock::now();
    if (!list.ExportText(params, nullptr, nullptr)) {
        std::fprintf(stderr, "bench_export: the export failed\n");
        std::exit(1);
    }
    return Ms(t);
}

double TimeWrite(const std::string& bytes, const std::string& path)
{
    std::filesystem::remove(path);
    const auto t = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0;
    for (size_t at = 0; ok && at < bytes.size(); at += 1 << 20) {
        const size_t n = std::min<size_t>(1 << 20, bytes.size() - at);
        ok = ::write(fd, bytes.data() + at, n) == static_cast<ssize_t>(n);
    }
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "bench_export: the plain write failed\n");
        std::exit(1);
    }
    return Ms(t);
}

std::string ReadFile(const std::string& path)
{
    std::string bytes(std::filesystem::file_size(path), '\0');
    FILE* f = std::fopen(path.c_str(), "rb");
    const size_t n = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f)
        std::fclose(f);
    bytes.resize(n);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    CTestUiScope ui;
    const int messages = quick ? 10000 : 100000, runs = quick ? 3 : 7;
    const Member m = MakeMember(1, messages);
    ReadEverything(m);
    CKavDoc doc;
    OpenMember(doc, m);
    CItemArray* list = doc.LoadContents2(doc.GetItem(m.rooms[0]));
    const std::string ours = m.dir + "/export.txt", plain = m.dir + "/plain.txt";
    TimeExport(*list, ours);
    const std::string bytes = ReadFile(ours);
    const bool same = bytes.size() == static_cast<size_t>(m.bytes) && bytes == ReadFile(m.bodyFiles[0]);
    std::vector<double> exported, written;
    for (int run = 0; run < runs; ++run) {
        exported.push_back(TimeExport(*list, ours));
        written.push_back(TimeWrite(bytes, plain));
    }
    doc.ReleaseContents(list);
    SetStoreDocument(nullptr);
    const double e = Median(exported), w = Median(written);
    std::printf("text export of %d messages, %.1f MB%s; medians of %d interleaved runs\n", messages,
                static_cast<double>(bytes.size()) / 1e6, same ? "" : " (NOT THE STORED BYTES)", runs);
    std::printf("  export %8.1f ms   writing the same bytes %8.1f ms   x%5.2f (goal at most x1.5: %s)\n", e, w, e / w,
                e <= 1.5 * w ? "met" : "NOT MET");
    RemoveMember(m);
    return same ? 0 : 1;
}
