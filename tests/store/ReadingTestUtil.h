/*
 * Builds a small working store for a test: a temporary folder, a document that records what it is
 * asked, and an entry list with its owner set. ReadingList ties them together by installing its
 * document as the store's current one, so calls the list makes on it end up in vectors the test
 * can read, and body paths lead into the folder. When the fixture goes, the document is unset and
 * the folder deleted.
 */
#pragma once
// A stand-in document for the body-file, reading-state and check tests: body
// files in a folder of the test's own, and a record of what the store asked.

#include "framework/UpdateHint.h"
#include "store/ItemArray.h"
#include "store/StoreDocument.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velumin-reading-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs writable data, and pattern holds the real
        // name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        m_path = pattern;
    }
    ~TempFolder()
    {
        // With an error_code a failed deletion is not thrown, which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are written
        // before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path m_path;
};

struct ReadingDocument : IStoreDocument {
    explicit ReadingDocument(const TempFolder& folder) : m_folder(folder) {}

    void SetPlaceUnread(CItem* place, bool on) override
    {
        unread.emplace_back(place, on);
        if (place != nullptr)
            place->SetFlags(on ? PLACE_HAS_UNREAD : 0, PLACE_HAS_UNREAD);
    }
    void UpdateAllViews(int32_t hint, CUpdateHint* p) override { hints.emplace_back(hint, p != nullptr); }
    int32_t GetPatrolNumber() const override { return 1; }
    int32_t GetRecentPatrolCount() const override { return 1; }
    std::string MakeContentsPath(const char* code, int32_t, int32_t, uint32_t) const override
    {
        // The path depends on the code alone, so it agrees with ReadingList::BodyPath.
        return noBodyName ? std::string() : m_folder.Path(std::string(code) + ".BDY");
    }
    void AddEventLogFormat(uint32_t id, const std::string& arg) override { eventLog.emplace_back(id, arg); }
    int32_t ResolveShortcut(const CItem* shortcut) override
    {
        return liveTargets.count(shortcut->m_nNumber) ? 1 : -1;
    }
    bool FindItemByIds(const CItem* shortcut, int32_t* place, int32_t* entry) override
    {
        const bool found = liveTargets.count(shortcut->m_nNumber) != 0;
        *place = found ? 1 : -1;
        *entry = found ? 1 : -1;
        return found;
    }

    const TempFolder& m_folder;
    bool noBodyName = false;
    std::set<int32_t> liveTargets;  // shortcut numbers whose target exists
    std::vector<std::pair<CItem*, bool>> unread;
    std::vector<std::pair<int32_t, bool>> hints;  // number, with a hint object
    std::vector<std::pair<uint32_t, std::string>> eventLog;
};

class StoreDocumentScope {
public:
    explicit StoreDocumentScope(IStoreDocument* doc) { SetStoreDocument(doc); }
    // Leaves no document set rather than the previous one, so scopes must not be nested.
    ~StoreDocumentScope() { SetStoreDocument(nullptr); }
    StoreDocumentScope(const StoreDocumentScope&) = delete;
    StoreDocumentScope& operator=(const StoreDocumentScope&) = delete;
};

// A list of an owner place, with its body file in the test's folder.
struct ReadingList {
    explicit ReadingList(int32_t ownerKind = KIND_CONFERENCE_ROOM, const char* code = "LIST01")
        : doc(folder), scope(&doc)
    {
        owner.m_nKind = ownerKind;
        owner.SetCode(code);
        list.SetOwner(&owner);
        // The header takes index 0, so the entries added by a test start at 1.
        list.InsertItem(-1, 0, 0, code, "", KIND_LIST_HEADER, 0);
    }
    std::string BodyPath() const { return folder.Path(std::string(owner.m_szCode) + ".BDY"); }

    // Stores a body the way the patrol does and adds an entry that points at it.
    int32_t AddWithBody(int32_t parent, int32_t kind, const std::string& body, int32_t nNew = 1)
    {
        EXPECT_EQ(list.OpenDataFile(0), 0);
        // Taken before the write, so it is the start of the body, which the entry keeps as its
        // offset.
        const int64_t offset = list.GetDataPosition();
        EXPECT_EQ(list.WriteDataText(body), static_cast<int64_t>(body.size()));
        list.CloseDataFile();
        const int32_t i = list.InsertItem(parent, 0, static_cast<int32_t>(offset), "", "entry", kind, nNew);
        list.GetItem(i)->m_nLength = static_cast<int32_t>(body.size());
        return i;
    }

    // The order of these members matters. doc refers to folder and scope publishes doc, so each
    // must be built after the one it needs. Destruction runs backwards: the list goes before its
    // owner, and the document is unset before it dies.
    TempFolder folder;
    ReadingDocument doc;
    StoreDocumentScope scope;
    CItem owner;
    CItemArray list;
};
