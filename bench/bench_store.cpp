// Loading and saving a place list of 100,000 entries and a member's document of
// 100,000 places, each beside what the same bytes cost with plain file I/O in the
// same run: one read() of the whole file into a buffer made for it, and one
// write() of it with an fsync. The document saves with its three backups, which
// rotate from the second run on. Medians of seven runs; --quick runs once on
// lists and documents of 10,000 (for CI).
//
// A load reads the file whole and checks every record, but makes each entry
// only when it is first used: beside the load the bench times a load followed
// by the use of every entry (what a view showing the whole list costs), so the
// work the load leaves for later is counted too.
//
// The address book's CSV import of n and 4n lines that all hold the same name
// (each import must make every name unique): a linear import takes about four
// times as long for four times the lines.
//
// The peak memory of each load is measured in a child process of its own (this
// program started again): its maxrss before and after the load.

#include "platform/Profile.h"
#include "store/AddrArray.h"
#include "store/AddrCsv.h"
#include "store/FieldKeyFile.h"
#include "store/KavDoc.h"
#include "store/ListFileStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One read() of the whole file into a buffer made for it: the least a load can do.
size_t ReadOnce(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat st {};
    ::fstat(fd, &st);
    const auto size = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    const ssize_t n = ::read(fd, bytes.get(), size);
    ::close(fd);
    return n == static_cast<ssize_t>(size) ? size : 0;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && ::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        bytes.clear();
    return bytes;
}

// One write() of the bytes and one fsync: the least a save that survives a crash can do.
bool WriteOnce(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// A list file of a header and n messages under it, as the file holds it.
void WriteBigList(const std::string& path, int32_t n)
{
    // Every item an object of its own: the archive knows an object by its address.
    std::vector<CItem> items;
    items.reserve(static_cast<size_t>(n) + 1);
    items.emplace_back(-1, -1, 0, 0, "BIG.4A0", "big", KIND_LIST_HEADER, 0, 0, "", "", 0, 0, 256);
    items[0].m_nChild = n > 0 ? 1 : -1;
    for (int32_t i = 1; i <= n; ++i) {
        CItem& it = items.emplace_back(0, i - 1 > 0 ? i - 1 : -1, i, i * 100, "", "a message title of the bench",
                                       KIND_MESSAGE, 1, 0x01D5'0000'0000'0000ull + static_cast<FileTime>(i),
                                       "ABC00001", "handle", 0, 0, 256 + static_cast<uint32_t>(i));
        it.m_nNext = i < n ? i + 1 : -1;
        it.m_nLength = 100;
    }
    CArchive ar = CArchive::ForStoring();
    ar.WriteCount(static_cast<uint32_t>(items.size()));
    for (const CItem& it : items)
        ar.WriteObject(&it);
    for (uint32_t w : {0xFFFFFFFEu, 6u, 6u, 0u, 1u, 0xFFFFFFFFu, static_cast<uint32_t>(256 + n), 0u, 0u, 0u, 1u})
        ar.WriteUInt32(w);
    ar.WriteUInt64(0);
    ar.WriteUInt32(0);
    WriteOnce(path, ar.Bytes());
}

// The member's key from the profile folder, which the bench and its children share.
void SetUpReader(CKavDoc& doc)
{
    std::strcpy(doc.GetHostSession().m_szUserID, "ABC12345");
    doc.SetFieldKey(LoadOrCreateFieldKey("ABC12345").value_or(FieldKey{}));
}

// A member's document whose place tree holds about `places` places (forums with
// their rooms), saved once.
bool WriteBigDocument(const std::string& path, int32_t places)
{
    CKavDoc doc;
    SetUpReader(doc);
    std::strcpy(doc.GetHostSession().m_szPassword, "secret99");
    doc.DeleteContents();
    doc.SetUpNewMember();
    CItemArray& tree = *doc.GetPlaceTree();
    for (int32_t i = 0; tree.GetCount() < places; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "F%06d", static_cast<int>(i));
        tree.AddForum(PLACE_FORUMS, code, "a forum of the bench");
    }
    return doc.SaveDocumentFile(path, 0);
}

struct Figures {
    std::vector<double> load, read, save, write;
    bool ok = true;
};

// Each run: our load and save of the file, timed, then one read() and one write
// of the same bytes, so that both sides meet the disk and the page cache alike.
template <class Load, class Save>
void Measure(Figures& f, int runs, const std::string& path, const std::string& plainPath, Load load, Save save)
{
    for (int run = 0; run < runs; ++run) {
        auto t = Clock::now();
        auto loaded = load();
        f.load.push_back(Ms(t));
        t = Clock::now();
        f.ok = loaded && save(*loaded) && f.ok;
        f.save.push_back(Ms(t));
        loaded.reset();
        t = Clock::now();
        f.ok = ReadOnce(path) > 0 && f.ok;
        f.read.push_back(Ms(t));
        const std::vector<uint8_t> bytes = ReadAll(path);
        t = Clock::now();
        f.ok = WriteOnce(plainPath, bytes) && f.ok;
        f.write.push_back(Ms(t));
    }
}

void Print(const char* what, const std::vector<double>& ours, const std::vector<double>& plain, double target)
{
    const double o = Median(ours), p = Median(plain);
    std::printf("  %-28s %8.1f ms   plain %8.1f ms   x%5.2f (target at most x%.0f: %s)\n", what, o, p, o / p, target,
                o <= target * p ? "met" : "NOT MET");
}

// ---- Peak memory, in a child of its own ------------------------------------------------------

long MaxRssKb()
{
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

long CurrentRssKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// From here on the peak is measured anew (the save's own peak, not the load's).
void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Prints "<peak of the load in KB> <peak of the save above the loaded data in KB>".
int RunPeak(const char* what, const std::string& path, const std::string& folder)
{
    SetUserFolderString(folder + "/");
    CProfile::Instance().SetFolder(folder + "/profile");
    const long before = MaxRssKb();
    long loadPeak = 0, savePeak = 0;
    if (std::strcmp(what, "list") == 0) {
        CItemArray list;
        CItem owner;
        owner.m_nKind = KIND_MAIL_FOLDER;
        CDiskListFileStore store;
        if (store.Load(list, path, &owner) != CItemArray::LOAD_OK)
            return 1;
        loadPeak = MaxRssKb() - before;
        const long loaded = CurrentRssKb();
        ResetPeak();
        if (!store.Save(list, path + ".peak"))
            return 1;
        savePeak = std::max(0L, MaxRssKb() - loaded);
    } else {
        CKavDoc doc;
        SetUpReader(doc);
        if (!doc.LoadDocumentFile(path))
            return 1;
        loadPeak = MaxRssKb() - before;
        const long loaded = CurrentRssKb();
        ResetPeak();
        if (!doc.SaveDocumentFile(path + ".peak", 0))
            return 1;
        savePeak = std::max(0L, MaxRssKb() - loaded);
    }
    std::printf("%ld %ld\n", loadPeak, savePeak);
    return 0;
}

void PrintPeak(const std::string& self, const char* what, const std::string& path, const std::string& folder)
{
    const std::string cmd = "'" + self + "' --peak " + what + " '" + path + "' '" + folder + "'";
    long load = -1, save = -1;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%ld %ld", &load, &save) != 2)
            load = save = -1;
        ::pclose(p);
    }
    const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    const double loadMb = static_cast<double>(load) / 1024.0;
    std::printf("  %-28s %8.1f MB   file  %8.1f MB   x%5.2f (target at most x2: %s)\n", "peak memory of the load",
                loadMb, fileMb, loadMb / fileMb, load >= 0 && loadMb <= 2 * fileMb ? "met" : "NOT MET");
    std::printf("  %-28s %8.1f MB   (above the loaded data)\n", "peak memory of the save",
                static_cast<double>(save) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--peak") == 0)
        return RunPeak(argv[2], argv[3], argv[4]);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 7;
    const int32_t size = quick ? 10000 : 100000;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    if (quick)
        std::printf("short run (CI): one run each, a check that every step works, not a measure\n");
    char dir[] = "/tmp/velumin-bench-store-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
        return 1;
    const std::string folder = dir;
    CProfile::Instance().SetFolder(folder + "/profile");
    SetUserFolderString(folder + "/");
    bool ok = true;

    // ---- A list of `size` entries
    const std::string listPath = folder + "/BIG.4A0";
    WriteBigList(listPath, size);
    CDiskListFileStore store;
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    Figures list;
    Measure(list, runs, listPath, folder + "/plain.lst", [&] {
        auto loaded = std::make_unique<CItemArray>();
        const bool read = store.Load(*loaded, listPath, &owner) == CItemArray::LOAD_OK && loaded->GetCount() == size + 1;
        return read ? std::move(loaded) : nullptr;
    }, [&](CItemArray& loaded) { return store.Save(loaded, listPath); });
    ok = list.ok && ok;
    std::printf("place list: %d entries, %ju bytes, medians of %d runs (%s)\n", size,
                static_cast<uintmax_t>(std::filesystem::file_size(listPath)), runs, ok ? "ok" : "FAILED");
    Print("LoadFile", list.load, list.read, 3);
    {
        std::vector<double> used, read;
        for (int run = 0; run < runs; ++run) {
            auto t = Clock::now();
            CItemArray loaded;
            ok = store.Load(loaded, listPath, &owner) == CItemArray::LOAD_OK && ok;
            for (int32_t i = 0; i < loaded.GetCount(); ++i)
                ok = loaded.GetItem(i) != nullptr && ok;
            used.push_back(Ms(t));
            t = Clock::now();
            ok = ReadOnce(listPath) > 0 && ok;
            read.push_back(Ms(t));
        }
        std::printf("  %-28s %8.1f ms   plain %8.1f ms   x%5.2f\n", "load and every entry used", Median(used),
                    Median(read), Median(used) / Median(read));
    }
    Print("SaveFile (flushed)", list.save, list.write, 2);
    {
        // What of the save is the archive's own work, before any file I/O.
        CItemArray loaded;
        CItem owner;
        store.Load(loaded, listPath, &owner);
        std::vector<double> inMemory;
        for (int run = 0; run < runs; ++run) {
            const auto t = Clock::now();
            CArchive ar = CArchive::ForStoring();
            loaded.Serialize(ar);
            inMemory.push_back(Ms(t));
        }
        std::printf("  %-28s %8.1f ms\n", "of which the bytes in memory", Median(inMemory));
    }
    PrintPeak(self, "list", listPath, folder);

    // ---- Appending entries one by one under one parent, beside filling a
    // vector of the same items (what an append must at least cost).
    for (int32_t n : {size / 10, size}) {
        std::vector<double> append, fill;
        bool linked = true;
        for (int run = 0; run < runs; ++run) {
            CItemArray appended;
            appended.InsertItem(-1, 0, 0, "", "header", KIND_LIST_HEADER, 0);
            auto t = Clock::now();
            for (int32_t i = 1; i <= n; ++i)
                appended.InsertItem(0, i, 0, "", "a message title of the bench", KIND_MESSAGE, 0);
            append.push_back(Ms(t));
            t = Clock::now();
            std::vector<std::unique_ptr<CItem>> plain;
            for (int32_t i = 1; i <= n; ++i)
                plain.push_back(std::make_unique<CItem>(0, i - 1, i, 0, "", "a message title of the bench",
                                                        KIND_MESSAGE, 0, 0, "", "", 0, 0, 256));
            fill.push_back(Ms(t));
            linked = appended.CheckLinks() == 0 && linked;
        }
        char what[48];
        std::snprintf(what, sizeof what, "%d appends (%s)", n, linked ? "ok" : "BROKEN");
        std::printf("  %-28s %8.1f ms   vector %7.1f ms\n", what, Median(append), Median(fill));
    }

    // ---- A document of about `size` places
    const std::string docPath = folder + "/ABC12345.KAV";
    ok = WriteBigDocument(docPath, size) && ok;
    Figures doc;
    int32_t places = 0;
    Measure(doc, runs, docPath, folder + "/plain.kav", [&] {
        auto reader = std::make_unique<CKavDoc>();
        SetUpReader(*reader);
        const bool read = reader->LoadDocumentFile(docPath);
        places = reader->GetItemCount();
        return read ? std::move(reader) : nullptr;
    }, [&](CKavDoc& loaded) { return loaded.SaveDocumentFile(docPath, 3); });
    ok = doc.ok && ok;
    std::printf("document: %d places, %ju bytes, medians of %d runs (%s)\n", places,
                static_cast<uintmax_t>(std::filesystem::file_size(docPath)), runs, ok ? "ok" : "FAILED");
    Print("LoadDocumentFile", doc.load, doc.read, 3);
    {
        std::vector<double> used, read;
        for (int run = 0; run < runs; ++run) {
            auto t = Clock::now();
            CKavDoc reader;
            SetUpReader(reader);
            ok = reader.LoadDocumentFile(docPath) && ok;
            CItemArray& tree = *reader.GetPlaceTree();
            for (int32_t i = 0; i < tree.GetCount(); ++i)
                ok = tree.GetItem(i) != nullptr && ok;
            used.push_back(Ms(t));
            t = Clock::now();
            ok = ReadOnce(docPath) > 0 && ok;
            read.push_back(Ms(t));
        }
        std::printf("  %-28s %8.1f ms   plain %8.1f ms   x%5.2f\n", "load and every place used", Median(used),
                    Median(read), Median(used) / Median(read));
    }
    Print("SaveDocumentFile (3 backups)", doc.save, doc.write, 2);
    PrintPeak(self, "document", docPath, folder);

    // ---- The address book's CSV import, equal names throughout
    {
        const int lines = quick ? 2000 : 20000;
        auto importTime = [&](int n) {
            std::string text;
            for (int i = 0; i < n; ++i)
                text += "Tanaka,KAV" + std::to_string(10000 + i) + "\r\n";
            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                CAddrArray book;
                book.AddRoot();
                const auto t = Clock::now();
                ok = ImportAddrCsv(book, text) == n && ok;
                times.push_back(Ms(t));
                ok = book.GetAt(n)->m_strName == "Tanaka~" + std::to_string(n - 1) && ok;
            }
            return Median(times);
        };
        const double small = importTime(lines), large = importTime(4 * lines);
        std::printf("address book CSV import, one name on every line: %d lines %.1f ms, %d lines %.1f ms\n", lines,
                    small, 4 * lines, large);
        std::printf("  %-28s x%5.2f (linear x4; target at most x6: %s)\n", "4x the lines", large / small,
                    large <= 6 * small ? "met" : "NOT MET");
    }

    SetUserFolderString({});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ok ? 0 : 1;
}
