#pragma once
// Whole patrols over forum and patio rooms on the test host for what the member
// reserved in a room: posts and comments with their composed texts, and the
// actions on stored messages. The rooms have no reading definitions, so the
// host sees only the room entry and the reserved work.

#include "ForumPatrolFixture.h"

#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "store/EntryReservations.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class RoomWorkPatrol : public ForumPatrol {
protected:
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
        ForumPatrol::SetUp();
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
        std::ofstream(root + "/" + kForumUser + "/" + name, std::ios::binary) << text;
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
};
