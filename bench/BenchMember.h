#pragma once
// A member's stored messages for the benches that read them: rooms of messages
// of about 1.5 KB of Shift-JIS prose each, written as the patrol stores them
// (bodies appended to the room's body file, entries in its list), in a member's
// folder of their own under /tmp.

#include "platform/Codepage.h"
#include "store/FieldKeyFile.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/StoreDocument.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The member's key from the profile folder, which the runs share.
inline void SetUpReader(CKavDoc& doc)
{
    std::strcpy(doc.GetHostSession().m_szUserID, "ABC12345");
    doc.SetFieldKey(LoadOrCreateFieldKey("ABC12345").value_or(FieldKey{}));
}

// A body of about 1.5 KB: lines of Japanese prose with some ASCII, as members
// write; `marked` adds a line that the benches look for.
inline std::string MakeBody(uint32_t& seed, bool marked)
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
    if (marked)
        out += Utf8ToCp932("望遠ﾚﾝｽﾞ Zoom") + "\r\n";
    return out;
}

struct Member {
    std::string dir;
    std::vector<std::string> bodyFiles;  // one per room
    std::vector<int32_t> rooms;          // their places
    int64_t bytes = 0;
};

inline std::string DocumentPath(const Member& m) { return m.dir + "/BENCH.KAV"; }

// `rooms` forum rooms of `perRoom` messages each; every 997th message is marked.
inline Member MakeMember(int rooms, int perRoom)
{
    Member m;
    char dir[] = "/tmp/velumin-bench-member-XXXXXX";
    m.dir = ::mkdtemp(dir);
    SetUserFolderString(m.dir + "/");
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
        const int32_t room =
            tree.InsertItem(folder, 1, 0, code, Utf8ToCp932("会議室").c_str(), KIND_CONFERENCE_ROOM, 0);
        tree.SetPath(room, std::string(code) + "/MES/1");
        CItemArray* list = doc.LoadContents2(doc.GetItem(room));
        list->OpenDataFile(0);
        for (int n = 1; n <= perRoom; ++n) {
            const std::string body = MakeBody(seed, n % 997 == 0);
            const int64_t offset = list->GetDataPosition();
            list->WriteData(body.data(), body.size());
            const int32_t i = list->InsertItemEx(0, n, static_cast<int32_t>(offset), "",
                                                 Utf8ToCp932("撮影の話").c_str(), KIND_MESSAGE, 0, 0, "ABC00001", "",
                                                 0, 0);
            list->GetItem(i)->m_nLength = static_cast<int32_t>(body.size());
            m.bytes += static_cast<int64_t>(body.size());
        }
        list->CloseDataFile();
        list->m_bModified = 1;
        m.bodyFiles.push_back(list->MakeDataFileName());
        m.rooms.push_back(room);
        doc.ReleaseContents(list);
    }
    doc.SaveDocumentFile(DocumentPath(m), 0);
    SetStoreDocument(nullptr);
    return m;
}

// The member's document opened anew, as the program opens it.
inline void OpenMember(CKavDoc& doc, const Member& m)
{
    SetUpReader(doc);
    SetStoreDocument(&doc);
    if (!doc.LoadDocumentFile(DocumentPath(m))) {
        std::fprintf(stderr, "bench: the member's document did not open\n");
        std::exit(1);
    }
}

// Every file of the member read once, so that every side meets the page cache.
inline void ReadEverything(const Member& m)
{
    std::system(("cat '" + m.dir + "'/* > /dev/null 2>&1").c_str());
}

inline void RemoveMember(const Member& m)
{
    SetUserFolderString({});
    std::filesystem::remove_all(m.dir);
}

}  // namespace bench
