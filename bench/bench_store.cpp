// Loading and saving a place list of 100,000 entries and a member's document
// with 1,000 places, each beside the time to read and write the same bytes with
// plain file I/O in the same run (the write flushed to the disk as the saves are).

#include "platform/Profile.h"
#include "store/KavDoc.h"
#include "store/ListFileStore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::vector<uint8_t> ReadPlain(const std::string& path)
{
    std::vector<uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return bytes;
    uint8_t buf[1 << 16];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        bytes.insert(bytes.end(), buf, buf + n);
    ::close(fd);
    return bytes;
}

bool WritePlain(const std::string& path, const std::vector<uint8_t>& bytes)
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
    WritePlain(path, ar.Bytes());
}

void PrintRow(const char* what, double store, double plain)
{
    std::printf("  %-26s %9.1f ms   plain I/O %8.1f ms\n", what, store, plain);
}

}  // namespace

int main()
{
    char dir[] = "/tmp/velumin-bench-store-XXXXXX";
    if (::mkdtemp(dir) == nullptr)
        return 1;
    const std::string folder = dir;
    CProfile::Instance().SetFolder(folder + "/profile");
    SetUserFolderString(folder + "/");

    // ---- A list of 100,000 entries
    constexpr int32_t kEntries = 100000;
    const std::string listPath = folder + "/BIG.4A0";
    WriteBigList(listPath, kEntries);
    CDiskListFileStore store;
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    CItemArray list;
    auto t = Clock::now();
    const CItemArray::LoadResult loaded = store.Load(list, listPath, &owner);
    const double listLoad = Ms(t);
    t = Clock::now();
    const bool listSaved = store.Save(list, listPath);
    const double listSave = Ms(t);
    t = Clock::now();
    const std::vector<uint8_t> listBytes = ReadPlain(listPath);
    const double listRead = Ms(t);
    t = Clock::now();
    WritePlain(folder + "/plain.lst", listBytes);
    const double listWrite = Ms(t);
    std::printf("place list: %d entries, %zu bytes (%s)\n", list.GetCount() - 1, listBytes.size(),
                loaded == CItemArray::LOAD_OK && listSaved ? "ok" : "FAILED");
    PrintRow("LoadFile", listLoad, listRead);
    PrintRow("SaveFile (flushed)", listSave, listWrite);

    // ---- Appending entries one by one under one parent, beside filling a
    // vector of the same items (what an append must at least cost).
    for (int32_t n : {10000, 100000}) {
        CItemArray appended;
        appended.InsertItem(-1, 0, 0, "", "header", KIND_LIST_HEADER, 0);
        t = Clock::now();
        for (int32_t i = 1; i <= n; ++i)
            appended.InsertItem(0, i, 0, "", "a message title of the bench", KIND_MESSAGE, 0);
        const double append = Ms(t);
        t = Clock::now();
        std::vector<std::unique_ptr<CItem>> plain;
        for (int32_t i = 1; i <= n; ++i)
            plain.push_back(std::make_unique<CItem>(0, i - 1, i, 0, "", "a message title of the bench", KIND_MESSAGE,
                                                    0, 0, "", "", 0, 0, 256));
        const double fill = Ms(t);
        char what[48];
        std::snprintf(what, sizeof what, "%d appends (%s)", n, appended.CheckLinks() == 0 ? "ok" : "BROKEN");
        std::printf("  %-26s %9.1f ms   vector   %8.1f ms\n", what, append, fill);
    }

    // ---- A document of 1,000 places
    CKavDoc doc;
    std::strcpy(doc.GetHostSession().m_szUserID, "ABC12345");
    std::strcpy(doc.GetHostSession().m_szPassword, "secret99");
    doc.SetFieldKey(MakeFieldKey());
    doc.DeleteContents();
    doc.SetUpNewMember();
    CItemArray& tree = *doc.GetPlaceTree();
    int32_t forums = 0;
    for (int32_t i = 0; tree.GetCount() < 1000; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "F%05d", static_cast<int>(i));
        if (tree.AddForum(PLACE_FORUMS, code, "a forum of the bench") >= 0)
            ++forums;
    }
    const std::string docPath = folder + "/ABC12345.KAV";
    t = Clock::now();
    const bool docSaved = doc.SaveDocumentFile(docPath, 3);
    const double docSave = Ms(t);
    CKavDoc reader;
    std::strcpy(reader.GetHostSession().m_szUserID, "ABC12345");
    reader.SetFieldKey(*doc.GetFieldKey());
    t = Clock::now();
    const bool docLoaded = reader.LoadDocumentFile(docPath);
    const double docLoad = Ms(t);
    t = Clock::now();
    const std::vector<uint8_t> docBytes = ReadPlain(docPath);
    const double docRead = Ms(t);
    t = Clock::now();
    WritePlain(folder + "/plain.kav", docBytes);
    const double docWrite = Ms(t);
    std::printf("document: %d places (%d forums with their rooms), %zu bytes (%s)\n", reader.GetItemCount(), forums,
                docBytes.size(), docSaved && docLoaded ? "ok" : "FAILED");
    PrintRow("LoadDocumentFile", docLoad, docRead);
    PrintRow("SaveDocumentFile (3 backups)", docSave, docWrite);

    SetUserFolderString({});
    std::system(("rm -rf '" + folder + "'").c_str());
    return loaded == CItemArray::LOAD_OK && listSaved && docSaved && docLoaded ? 0 : 1;
}
