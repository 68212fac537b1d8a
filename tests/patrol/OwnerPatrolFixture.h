#pragma once
// Whole patrols over the places a forum's keeper and a patio's owner look
// after: the maintenance node of a kept forum with its owner lists and owner
// messages, the owner texts of the forum's menus, and the own patio's setup.

#include "RoomWorkFixture.h"

#include "store/Maintenance.h"

#include <functional>
#include <memory>

class OwnerPatrol : public RoomWorkPatrol {
protected:
    struct Stored {
        std::string title;
        std::string body;
        CItem item;
    };

    // A forum the member keeps: its record with the password, the host's
    // keeper side with its own. The conference folder is not due.
    int32_t KeptForum(const std::string& code, const std::string& docPassword, const std::string& hostPassword)
    {
        const int32_t f = Tree().AddForum(forums, code.c_str(), code.c_str());
        folders[code] = Tree().FindChildByKind(f, KIND_CONFERENCE_FOLDER);
        rig.m_doc->CreateMaintenanceRecord(f);
        Record(f).m_szPassword = docPassword;
        HostForum hf;
        hf.code = code;
        hf.title = code;
        hf.owner = std::make_shared<HostOwnerState>();
        hf.owner->password = hostPassword;
        world.forums.push_back(hf);
        owner = hf.owner;
        node = Tree().FindChildByKind(f, KIND_MAINTENANCE);
        return f;
    }
    MaintenanceRecord& Record(int32_t forum)
    {
        return *rig.m_doc->LookupMaintenanceRecord(Tree().GetPathName(forum).c_str());
    }
    HostForum& HostForumOf(const std::string& code)
    {
        for (HostForum& f : world.forums)
            if (f.code == code)
                return f;
        throw std::out_of_range(code);
    }
    // The maintenance node's child by its number, due when asked.
    int32_t OwnerPlace(int32_t number, bool due = true)
    {
        const int32_t i = Tree().FindChildByNumber(node, number);
        rooms["owner/" + std::to_string(number)] = i;
        return due ? Define(i, 0) : i;
    }
    // A reserved owner text of the place (known by its key in rooms).
    int32_t ReserveText(const std::string& key, const std::vector<std::string>& lines, const std::string& title = {})
    {
        const int32_t i = Reserve(key, lines);
        if (!title.empty()) {
            CItemArray* list = List(key);
            SafeStrCopyN(list->GetItem(i)->m_szTitle, S(title).c_str(), sizeof list->GetItem(i)->m_szTitle);
            list->m_bModified = 1;
            rig.m_doc->ReleaseContents(list);
        }
        return i;
    }

    std::vector<Stored> StoredAt(int32_t place)
    {
        std::vector<Stored> out;
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(place));
        for (int32_t i = 1; list && i < list->GetCount(); ++i)
            out.push_back({list->GetTitle(i), list->ReadBody(i), CItem(*list->GetItem(i), 0xFFFFFFFFu)});
        rig.m_doc->ReleaseContents(list);
        return out;
    }
    int32_t FirstReserved(int32_t place)
    {
        CItemArray* list = rig.m_doc->LoadContents2(Tree().GetItem(place));
        const int32_t first = list ? list->m_nFirstReserved : -2;
        rig.m_doc->ReleaseContents(list);
        return first;
    }

    // A patrol with the host's knobs turned before it starts.
    int32_t RunTurned(const std::function<void(CHostKnobs&)>& turn)
    {
        StartHost();
        turn(host->Knobs());
        rig.m_doc->StartPatrolIfIdle();
        EXPECT_TRUE(rig.RunUntil([&] { return !rig.m_doc->HasPatrolThread(); }, 90000));
        return rig.m_doc->GetLastPatrolResult();
    }

    // The end of the host's side of the dialogue, readable, for a failure's message.
    std::string Dialogue(size_t last = 40) const
    {
        const std::vector<HostEntry> entries = host->Transcript().Entries();
        std::string out;
        for (size_t i = entries.size() > last ? entries.size() - last : 0; i < entries.size(); ++i) {
            const HostEntry& e = entries[i];
            if (e.kind == HostEntryKind::Telnet)
                continue;
            const char* tag = e.kind == HostEntryKind::Line ? "< " : e.kind == HostEntryKind::Note ? "# " : "> ";
            out += tag + (e.menu.empty() ? "" : "[" + e.menu + "] ") + Cp932ToUtf8(e.bytes) + "\n";
        }
        return out;
    }

    // The command lines the owner menus took, in order.
    std::vector<std::string> OwnerLines() const { return RoomLines("OWN"); }

    std::shared_ptr<HostOwnerState> owner;
    int32_t node = -1;
};
