/*
 * Builds a member's document in a temporary folder and runs whole patrols of it against a test
 * host on the loopback. A test describes the host's side in world and the member's side through
 * Forum(), Patio(), AddRoom() and their like, which note tree indexes under readable keys.
 * RunPatrol() then starts a new host from world, runs the patrol thread to its end and returns its
 * result. Afterwards Messages() and ReadMark() show what was stored, and CountExact() and
 * CountLines() what the host received. A forum or patio must be added before its rooms, and a
 * library folder before its libraries.
 */
#pragma once
// A member's document with forums and patios under two folders, the test host
// built from a world of forums the test describes, and the look of what a
// patrol stored: the messages of a room, the host's command lines.

#include "TelnetDocHarness.h"
#include "PatrolRig.h"

#include "framework/AppState.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Profile.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"
#include "testhost/HostPlaces.h"
#include "testhost/TelnetHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <gtest/gtest.h>

inline constexpr char kForumUser[] = "KAV00001";

class ForumPatrol : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be an array of its own and
        // not a pointer to a literal.
        char dir[] = "/tmp/velumin-forum-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        root = dir;
        // The profile folder, base path and password are in place before the document is opened
        // below them.
        std::filesystem::create_directories(root + "/profile");
        CProfile::Instance().SetFolder(root + "/profile");
        GetApp().SetBasePath(root);
        GetApp().SetPassword("pass1234");
        GetApp().m_bOpenFromCommandLine = false;
        rig.m_doc = CKavDoc::OpenMemberDocument(root + "/" + kForumUser + "/" + kForumUser + ".KAV");
        ASSERT_TRUE(rig.m_doc);
        GetApp().SetCurrentDoc(rig.m_doc.get());
        rig.Block().m_dwIdleTime = 120;
        rig.Block().m_dwTimeout = 8000;
        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        forums = tree.InsertItem(0, 0, 0, "", "forums", KIND_FOLDER, 0);
        patios = tree.InsertItem(0, 0, 0, "", "patios", KIND_FOLDER, 0);
    }

    // The application lets go of the document before the assignment destroys it, and an empty one
    // takes its place so that no dangling pointer stays behind. The folder is deleted last, when
    // the document in it is gone.
    void TearDown() override
    {
        GetApp().SetCurrentDoc(nullptr);
        rig.m_doc = std::make_unique<CKavDoc>();
        GetApp().SetCurrentDoc(rig.m_doc.get());
        GetConnectionSettings().GetList().RemoveAll();
        GetApp().ClearPassword();
        host.reset();
        std::system(("rm -rf '" + root + "'").c_str());
    }

    void StartHost()
    {
        host.reset();
        CHostScenario sc = CHostScenario::Standard();
        sc.banner.newMail = 0;
        AddPlaces(sc, world);
        // Runs after the places are in, so a test can change what AddPlaces has set up.
        if (extendHost)
            extendHost(sc);
        host = std::make_unique<CTelnetHost>(std::move(sc));
        // A new host has its own port, so the access point is set again at each start.
        UseOnlyLoopbackAccessPoint(host->Port());
    }

    int32_t RunPatrol()
    {
        StartHost();
        return RunPatrolOnHost();
    }
    // On the host started last (whose knobs a test may have turned).
    int32_t RunPatrolOnHost()
    {
        rig.m_doc->StartPatrolIfIdle();
        EXPECT_TRUE(rig.m_doc->HasPatrolThread());
        // EXPECT and not ASSERT, here and above: ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        return rig.m_doc->GetLastPatrolResult();
    }

    CItemArray& Tree() { return *rig.m_doc->GetPlaceTree(); }

    // Makes a place due: adds a definition to the array for the item's kind and keeps its index in
    // m_nReserve. Returns the place's own index, so that callers can store the result directly.
    int32_t Define(int32_t index, int32_t priority, uint32_t flags = 0)
    {
        CItem* item = Tree().GetItem(index);
        item->m_nReserve =
            static_cast<int32_t>(rig.m_doc->GetReserveArray(item->m_nKind)->AddNew("def", 0, priority, flags));
        return index;
    }

    // A forum of the member's document with its conference folder due.
    int32_t Forum(const std::string& code)
    {
        const int32_t f = Tree().AddForum(forums, code.c_str(), code.c_str());
        folders[code] = Define(Tree().FindChildByKind(f, KIND_CONFERENCE_FOLDER), 0);
        return f;
    }
    int32_t Patio(const std::string& id, const std::string& password)
    {
        const int32_t p = Tree().InsertItem(patios, 0, 0, id.c_str(), id.c_str(), KIND_PATIO, 0);
        Tree().SetPath(p, id);
        // A patio's password is kept in m_szID; its ID serves as code, title and path.
        SafeStrCopyN(Tree().GetItem(p)->m_szID, password.c_str(), 9);
        folders[id] = Define(p, 0);
        return p;
    }
    // A room of the folder (or patio) with its reading definition.
    int32_t AddRoom(const std::string& place, int number, uint32_t reading, const char* title = nullptr)
    {
        // at() throws for a place that Forum() or Patio() has not entered yet.
        const int32_t folder = folders.at(place);
        const int32_t kind = Tree().GetKind(folder) == KIND_PATIO ? KIND_PATIO_ROOM : KIND_CONFERENCE_ROOM;
        const std::string name = title ? title : "room" + std::to_string(number);
        const int32_t r =
            Tree().InsertItem(folder, number, 0, Tree().GetCodePtr(folder), name.c_str(), kind, 0);
        Tree().SetPath(r, Tree().GetPathName(folder) + "/" + std::to_string(number));
        rooms[place + "/" + std::to_string(number)] = r;
        // With a reading of 0 the room exists but has no definition.
        return reading ? Define(r, 0, reading) : r;
    }

    // The forum's library folder, due, and a library of it with its definition
    // (priority -1: none).
    int32_t LibraryFolder(const std::string& code, int32_t priority = 0)
    {
        // Looks the forum up by its code, so Forum(code) has to come first.
        const int32_t forum = Tree().FindChildByCodeKindNumber(forums, code.c_str(), KIND_FORUM, 0);
        const int32_t f = Tree().FindChildByKind(forum, KIND_LIBRARY_FOLDER);
        folders[code + "/LIB"] = f;
        return priority >= 0 ? Define(f, priority) : f;
    }
    int32_t AddLibrary(const std::string& code, int number, int32_t priority, uint32_t options = 0,
                       const char* title = nullptr)
    {
        const int32_t folder = folders.at(code + "/LIB");
        const std::string name = title ? title : "lib" + std::to_string(number);
        const int32_t l = Tree().InsertItem(folder, number, 0, code.c_str(), name.c_str(), KIND_LIBRARY, 0);
        Tree().SetPath(l, Tree().GetPathName(folder) + "/" + std::to_string(number));
        rooms[code + "/LIB/" + std::to_string(number)] = l;
        return priority >= 0 ? Define(l, priority, options) : l;
    }

    // Holds copies, because the list they come from is released before a test looks at them.
    struct Entry {
        CItem item;
        int32_t parentNumber;  // 0: under the list header
        std::string body;
    };
    // Reads a room's stored messages, keyed by number. Index 0 of the list is its header, so the
    // loop starts at 1, and a message directly below the header gets the parent number 0. A room
    // without a list gives an empty map.
    std::map<int32_t, Entry> Messages(const std::string& room)
    {
        std::map<int32_t, Entry> out;
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(rooms.at(room)));
        for (int32_t i = 1; list && i < list->GetCount(); ++i) {
            if (list->GetKind(i) != KIND_MESSAGE)
                continue;
            const int32_t parent = list->GetParent(i);
            const int32_t n = list->GetNumber(i);
            EXPECT_EQ(out.count(n), 0u) << room << " holds message " << n << " twice";
            out[n] = {CItem(*list->GetItem(i), 0xFFFFFFFFu), parent > 0 ? list->GetNumber(parent) : 0,
                      list->ReadBody(i)};
        }
        rig.m_doc->ReleaseContents(list);
        return out;
    }
    // On a room m_nRef2 is the number read up to; on a message the same field holds the number it
    // comments on.
    int32_t ReadMark(const std::string& room) { return Tree().GetItem(rooms.at(room))->m_nRef2; }

    // Lines of the current host alone: after a second RunPatrol() the counts below cover the
    // second patrol.
    std::vector<std::string> HostLines() const { return host->Transcript().Lines(); }
    int CountExact(const std::string& line) const
    {
        const std::vector<std::string> lines = HostLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    int CountLines(const std::string& prefix) const
    {
        const std::vector<std::string> lines = HostLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    PatrolRig rig;
    std::string root;
    HostWorld world;
    // A test's own host behaviour, added after the places.
    std::function<void(CHostScenario&)> extendHost;
    std::unique_ptr<CTelnetHost> host;
    int32_t forums = -1;
    int32_t patios = -1;
    // Tree indexes by key: "FA" or "PAT01" for a place, "FA/LIB" for its library folder.
    std::map<std::string, int32_t> folders;
    // Tree indexes by key, such as "FA/1" for a room and "FA/LIB/2" for a library.
    std::map<std::string, int32_t> rooms;
};

