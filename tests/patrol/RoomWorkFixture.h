#pragma once
// Whole patrols over forum and patio rooms on the test host for what the member
// reserved in a room: posts and comments with their composed texts, and the
// actions on stored messages. The rooms have no reading definitions, so the
// host sees only the room entry and the reserved work.

#include "TelnetDocHarness.h"
#include "PatrolRig.h"

#include "framework/AppState.h"
#include "mailtext/ComDoc.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "store/EntryReservations.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"
#include "testhost/HostPlaces.h"
#include "testhost/TelnetHost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>

class RoomWorkPatrol : public ::testing::Test {
protected:
    static constexpr const char* kUser = "KAV00001";

    static std::string S(const std::string& utf8) { return Utf8ToCp932(utf8); }

    static HostMessage Msg(int number, const std::string& title, int commentOn = 0, const char* id = "KAV00009")
    {
        HostMessage m;
        m.number = number;
        m.id = id;
        m.title = title;
        m.commentOn = commentOn;
        return m;
    }

    void SetUp() override
    {
        CComDoc::InstallMaker();
        char dir[] = "/tmp/velumin-roomwork-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        root = dir;
        std::filesystem::create_directories(root + "/profile");
        CProfile::Instance().SetFolder(root + "/profile");
        GetApp().SetBasePath(root);
        GetApp().SetPassword("pass1234");
        GetApp().m_bOpenFromCommandLine = false;
        rig.m_doc = CKavDoc::OpenMemberDocument(root + "/" + kUser + "/" + kUser + ".KAV");
        ASSERT_TRUE(rig.m_doc);
        GetApp().SetCurrentDoc(rig.m_doc.get());
        rig.Block().m_dwIdleTime = 120;
        rig.Block().m_dwTimeout = 8000;
        forums = Tree().InsertItem(0, 0, 0, "", "forums", KIND_FOLDER, 0);
        patios = Tree().InsertItem(0, 0, 0, "", "patios", KIND_FOLDER, 0);
    }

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
        host = std::make_unique<CTelnetHost>(std::move(sc));
        UseOnlyLoopbackAccessPoint(host->Port());
    }

    int32_t RunPatrol()
    {
        StartHost();
        rig.m_doc->StartPatrolIfIdle();
        EXPECT_TRUE(rig.m_doc->HasPatrolThread());
        EXPECT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        return rig.m_doc->GetLastPatrolResult();
    }

    CItemArray& Tree() { return *rig.m_doc->GetPlaceTree(); }

    int32_t Define(int32_t index, int32_t priority)
    {
        CItem* item = Tree().GetItem(index);
        item->m_nReserve =
            static_cast<int32_t>(rig.m_doc->GetReserveArray(item->m_nKind)->AddNew("def", 0, priority, 0));
        return index;
    }

    // A forum of the member's document with its conference folder due.
    int32_t Forum(const std::string& code)
    {
        const int32_t f = Tree().AddForum(forums, code.c_str(), code.c_str());
        folders[code] = Define(Tree().FindChildByKind(f, KIND_CONFERENCE_FOLDER), 0);
        return f;
    }
    int32_t Patio(const std::string& id)
    {
        const int32_t p = Tree().InsertItem(patios, 0, 0, id.c_str(), id.c_str(), KIND_PATIO, 0);
        Tree().SetPath(p, id);
        folders[id] = Define(p, 0);
        return p;
    }
    // A room of the folder (or patio), read by nothing.
    int32_t AddRoom(const std::string& place, int number)
    {
        const int32_t folder = folders.at(place);
        const int32_t kind = Tree().GetKind(folder) == KIND_PATIO ? KIND_PATIO_ROOM : KIND_CONFERENCE_ROOM;
        const std::string name = "room" + std::to_string(number);
        const int32_t r = Tree().InsertItem(folder, number, 0, Tree().GetCodePtr(folder), name.c_str(), kind, 0);
        Tree().SetPath(r, Tree().GetPathName(folder) + "/" + std::to_string(number));
        rooms[place + "/" + std::to_string(number)] = r;
        return r;
    }

    // The room's list for a test step; given back by the caller.
    CItemArray* List(const std::string& room) { return rig.m_doc->LoadContents2(Tree().GetItem(rooms.at(room))); }

    // A stored message of the room (kind -3) as the reading left it.
    int32_t Stored(const std::string& room, int number, const std::string& title, int parentNumber = 0)
    {
        CItemArray* list = List(room);
        const int32_t parent = parentNumber ? list->FindByNumberAndKind(parentNumber, KIND_MESSAGE) : 0;
        const int32_t i = list->InsertItem(parent, number, 0, "KAV00009", S(title).c_str(), KIND_MESSAGE, 0);
        rig.m_doc->ReleaseContents(list);
        return i;
    }

    // A reserved post (commentOn 0) or comment with its composed text.
    int32_t Reserve(const std::string& room, const std::vector<std::string>& lines, int commentOn = 0)
    {
        CItemArray* list = List(room);
        const int32_t answered = commentOn ? list->FindByNumberAndKind(commentOn, KIND_MESSAGE) : 0;
        int32_t templ = 0;
        const int32_t i = rig.m_doc->NewMessage(list, answered, rooms.at(room), templ);
        std::string text;
        for (const std::string& l : lines)
            text += (text.empty() ? "" : "\n") + S(l);
        char name[32];
        std::snprintf(name, sizeof name, "~C%06d.MSG", static_cast<int>(list->GetNumber(i)));
        std::ofstream(root + "/" + kUser + "/" + name, std::ios::binary) << text;
        rig.m_doc->ReleaseContents(list);
        return i;
    }

    // The entries of the room reserved with the id, by title.
    std::vector<std::string> Reserved(const std::string& room, int32_t id)
    {
        std::vector<std::string> out;
        CItemArray* list = List(room);
        for (int32_t i = 1; i < list->GetCount(); ++i)
            if (list->GetReservationId(i) == id)
                out.push_back(list->GetTitle(i));
        rig.m_doc->ReleaseContents(list);
        return out;
    }

    // The command lines a room took (its own menus and their dialogues), in order.
    std::vector<std::string> RoomLines(const std::string& menuPrefix = "ROOM") const
    {
        std::vector<std::string> out;
        for (const HostEntry& e : host->Transcript().Entries())
            if (e.kind == HostEntryKind::Line && e.menu.compare(0, menuPrefix.size(), menuPrefix) == 0)
                out.push_back(e.bytes);
        return out;
    }
    int CountLines(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : host->Transcript().Lines())
            n += l == line;
        return n;
    }

    PatrolRig rig;
    std::string root;
    HostWorld world;
    std::unique_ptr<CTelnetHost> host;
    int32_t forums = -1;
    int32_t patios = -1;
    std::map<std::string, int32_t> folders;
    std::map<std::string, int32_t> rooms;
};
