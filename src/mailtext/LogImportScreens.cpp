// The log import that follows the captured screens through every place they
// show: forum banners, moves to a patio or home party, the mail list. The
// places are found in the place tree, or made, and each message goes into its
// room.

#include "mailtext/LogImportRun.h"
#include "mailtext/LogImportState.h"
#include "mailtext/LogLines.h"

#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellServices.h"
#include "store/TextUtil.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

constexpr const char* MAIL_CODE = "MAIL";

// A place the screens moved to: a forum's conference folder (by the forum's
// banner), a patio or a home party, or the received mail.
struct Target {
    int32_t kind = -1;  // KIND_CONFERENCE_ROOM for a forum, KIND_PATIO_ROOM, KIND_HOME_PARTY, KIND_RECEIVED_MAIL_FOLDER
    int32_t parent = 0;
    std::string code;
    std::string title;
    bool Known() const { return kind != -1; }
};

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && ::strncasecmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// The folder at a fixed place-tree index where new places of its kind go, or
// the root when the member moved or removed it.
int32_t HomeFolder(const CKavDoc& doc, int32_t index)
{
    const CItem* folder = doc.GetItem(index);
    return folder && folder->m_nKind == KIND_FOLDER ? index : 0;
}

// "＜title＞    CODE": a forum's banner.
bool ForumBanner(const CKavDoc& doc, std::string_view line, Target& target)
{
    static const std::string open = Utf8ToCp932("＜"), close = Utf8ToCp932("＞");
    if (line.size() <= 4 || line.substr(0, open.size()) != open)
        return false;
    const size_t mark = FindAtCharBoundary(line, close + "    ");
    if (mark == std::string_view::npos || mark + 7 > line.size())
        return false;
    const size_t first = FindAtCharBoundary(line, close, open.size());
    std::string title = TrimString(line.substr(open.size(), first - open.size()));
    if (title.size() <= 2)
        title = std::string(line.substr(open.size()));
    const std::string code = TrimString(line.substr(first + close.size()));
    if (code.empty() || code.size() > 8)
        return false;
    target = {KIND_CONFERENCE_ROOM, HomeFolder(doc, PLACE_FORUMS), code, title};
    return true;
}

// "ID (改行のみ：自分のパティオ)" or "...自分のHP)" and the answer after it: the
// member's own ID (an empty answer) or the one given.
bool OwnPlace(CKavDoc& doc, CLogReader& reader, const std::string& line, Target& target)
{
    static const std::string patio = Utf8ToCp932("ID (改行のみ：自分のパティオ)");
    static const std::string party = Utf8ToCp932("ID (改行のみ：自分のHP)");
    static const std::string colon = Utf8ToCp932("：");
    if (line != patio && line != party)
        return false;
    std::string answer;
    if (!reader.Next(answer) || (answer.size() != 2 && answer.size() != 10) || answer.compare(0, 2, colon) != 0)
        return true;
    const std::string code = answer.size() == 2 ? std::string(doc.GetHostSession().m_szUserID) : answer.substr(2);
    if (line == patio)
        target = {KIND_PATIO_ROOM, HomeFolder(doc, PLACE_PATIOS), code, code};
    else
        target = {KIND_HOME_PARTY, HomeFolder(doc, PLACE_HOME_PARTIES), code, code};
    return true;
}

// "HP>MOV code", "PATIO(N)>MOV code" or "＞MOV code": a move by the member.
bool MoveCommand(const CKavDoc& doc, const std::string& line, Target& target)
{
    static const std::string prompt = Utf8ToCp932("＞") + "MOV ";
    const std::string code = line.size() > 8 ? line.substr(line.size() - 8) : std::string();
    if (line.size() == 15 && StartsWithNoCase(line, "HP>MOV ")) {
        target = {KIND_HOME_PARTY, HomeFolder(doc, PLACE_HOME_PARTIES), code, code};
        return true;
    }
    if ((line.size() == 21 && (StartsWithNoCase(line, "PATIO(N)>MOV ") || StartsWithNoCase(line, "PATIO(P)>MOV "))) ||
        (line.size() == 14 && line.compare(0, prompt.size(), prompt) == 0)) {
        target = {KIND_PATIO_ROOM, HomeFolder(doc, PLACE_PATIOS), code, code};
        return true;
    }
    return false;
}

// "- CODE  MES( 3):title yy/mm/dd -" (a patio's without the code): the title of
// the room whose listing follows.
bool RoomBanner(std::string_view line, const std::string& code, int32_t kind, int32_t room, std::string& title)
{
    const size_t n = line.size();
    if (n <= 28 || line.front() != '-' || line.back() != '-' || line[n - 5] != '/' || line[n - 8] != '/')
        return false;
    char head[48];
    if (kind == KIND_CONFERENCE_ROOM)
        std::snprintf(head, sizeof head, "- %s  MES(%2d):", code.c_str(), static_cast<int>(room));
    else
        std::snprintf(head, sizeof head, "- MES(%2d):", static_cast<int>(room));
    const std::string_view start(head);
    if (line.substr(0, start.size()) != start || start.size() + 10 > n)
        return false;
    title = TrimString(line.substr(start.size(), n - 10 - start.size()));
    return true;
}

class ScreensImport {
public:
    ScreensImport(CKavDoc& doc, LogImportProgress& progress)
        : m_doc(doc), m_tree(*doc.GetPlaceTree()), m_reader(progress), m_in(doc)
    {
    }
    // False when the file could not be opened or the run was cancelled.
    bool Run(const std::string& path);
    bool IsComplete() const { return m_reader.IsComplete(); }

private:
    void Line(const std::string& line);
    void PlaceLine(const std::string& line, std::string& ahead, bool& started, bool& ended);
    void Enter(const Target& target);
    int32_t FindOrMake(const Target& target);
    int32_t FindOrMakeRoom();
    void OpenList(int32_t place);
    void CloseList();

    CKavDoc& m_doc;
    CItemArray& m_tree;
    CLogReader m_reader;
    ImportedMessage m_in;
    std::string m_code;        // the place the screens are in; empty for none yet
    int32_t m_kind = -1;       // as Target::kind
    int32_t m_place = -1;      // its conference folder, patio, home party or mail folder
    int32_t m_room = 0;
    int32_t m_party = -1;      // the home party whose listing lines are read
    bool m_changed = false;    // the list to store into is not the open one
    std::string m_previous;
};

bool ScreensImport::Run(const std::string& path)
{
    if (!m_reader.Open(path))
        return false;
    m_doc.RecordPatrolTime();
    std::string line;
    while (m_reader.Next(line)) {
        Line(line);
        if (m_reader.IsCancelled())
            break;
        m_previous = line;
    }
    if (m_reader.IsCancelled())
        m_in.Drop();
    m_in.Finish();
    CloseList();
    m_reader.Close();
    return !m_reader.IsCancelled();
}

void ScreensImport::Line(const std::string& line)
{
    if (m_in.TakeEndMark(line))
        return;
    const bool inRoom = m_kind == KIND_CONFERENCE_ROOM || m_kind == KIND_PATIO_ROOM;
    if (m_doc.m_nImportOption != 0 && m_in.inMessage && inRoom) {
        m_in.lines.push_back(line);  // only the end mark closes it, at any length
        return;
    }
    Target target;
    std::string ahead;
    bool started = false, ended = false;
    if (ForumBanner(m_doc, line, target)) {
        ended = true;
    } else if (!OwnPlace(m_doc, m_reader, line, target) && !MoveCommand(m_doc, line, target)) {
        PlaceLine(line, ahead, started, ended);
        if (ahead.empty() && MailHeadLine(m_in, m_reader, line, ahead, started))
            target = {KIND_RECEIVED_MAIL_FOLDER, 0, MAIL_CODE, ""};
        else if (ahead.empty() && m_kind == KIND_RECEIVED_MAIL_FOLDER && IsMailEndLine(line))
            ended = true;
    }
    if (m_reader.IsCancelled())
        return;
    if (m_in.IsFull())
        ended = true;
    if (ended || target.Known())
        m_in.Finish();
    if (target.Known())
        Enter(target);
    if (started && m_changed) {
        const int32_t place = m_kind == KIND_CONFERENCE_ROOM || m_kind == KIND_PATIO_ROOM ? FindOrMakeRoom() : m_place;
        // Every mail of the list names the mail again: its list stays open.
        if (m_in.list == nullptr || m_in.list->GetOwner() != m_doc.GetItem(place)) {
            CloseList();
            OpenList(place);
        }
        m_changed = false;
    }
    if (started)
        m_in.Start();
    if (m_in.inMessage)
        m_in.Collect(line, ahead);
}

// The listing and prompt lines of the place the screens are in.
void ScreensImport::PlaceLine(const std::string& line, std::string& ahead, bool& started, bool& ended)
{
    if (m_code.empty())
        return;
    if (m_kind == KIND_CONFERENCE_ROOM || m_kind == KIND_PATIO_ROOM) {
        const int column = line.size() > 20 ? MatchConferenceListLine(line) : 0;
        if (column != 0) {
            if (!m_reader.Next(ahead) || !IsConferenceMessageHead(ahead))
                return;
            m_in.Finish();
            m_in.Reset();
            started = ParseConferenceHead(m_in.cursor, line, ahead, column);
            const int32_t room = std::atoi(ahead.substr(1, 2).c_str());
            if (room != m_room) {
                m_room = room;
                m_changed = true;
            }
        } else if (line.size() >= 7 && IsConferencePromptLine(line)) {
            ended = true;
        }
    } else if (m_kind == KIND_HOME_PARTY && m_party >= 0) {
        if (line.size() >= 38 && IsHomePartyListLine(line)) {
            m_in.Finish();
            m_in.Reset();
            const CItem* party = m_doc.GetItem(m_party);
            const std::string separators =
                party && (party->m_dwFlags & PLACE_SHOW_HANDLE_SEPARATOR) ? party->m_strText : "";
            started = ParseHomePartyListLine(m_in.cursor, line, separators);
        } else if (line.compare(0, 3, "HP>") == 0) {
            ended = true;
        }
    }
}

void ScreensImport::Enter(const Target& target)
{
    const int32_t place = target.kind == KIND_RECEIVED_MAIL_FOLDER ? PLACE_RECEIVED_MAIL : FindOrMake(target);
    if (target.kind == KIND_HOME_PARTY)
        m_party = place;
    m_code = target.code;
    m_kind = target.kind;
    m_place = place;
    if (target.kind == KIND_RECEIVED_MAIL_FOLDER)
        m_room = 0;
    m_changed = true;
}

int32_t ScreensImport::FindOrMake(const Target& target)
{
    const int32_t kind = target.kind == KIND_CONFERENCE_ROOM ? KIND_CONFERENCE_FOLDER
                         : target.kind == KIND_PATIO_ROOM    ? KIND_PATIO
                                                             : KIND_HOME_PARTY;
    const int32_t found = m_tree.FindByCodeAndKind(target.code.c_str(), kind);
    if (found >= 0)
        return found;
    if (kind == KIND_CONFERENCE_FOLDER) {
        const int32_t forum = m_tree.AddForum(target.parent, target.code.c_str(), target.title.c_str());
        return forum < 0 ? -1 : m_tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER);
    }
    const int32_t place = m_doc.InsertItem(target.parent, target.code.c_str(), target.title.c_str(), kind, "", 0);
    if (place >= 0 && kind == KIND_PATIO) {
        m_tree.SetPath(place, "PATIOID/" + target.code);
        m_tree.AddGuestArea(place, target.code == m_doc.GetHostSession().m_szUserID);
    }
    return place;
}

// The room of the current number below the conference folder or patio, made
// with the banner's title when the screens showed one.
int32_t ScreensImport::FindOrMakeRoom()
{
    if (m_place < 0)
        return -1;
    for (int32_t i = m_tree.GetFirstChild(m_place); i >= 0; i = m_tree.GetNextSibling(i)) {
        const CItem& room = *m_tree.GetItem(i);
        if (room.m_nKind == m_kind && room.m_nNumber == m_room && m_code == room.m_szCode)
            return i;
    }
    std::string title;
    if (!RoomBanner(m_previous, m_code, m_kind, m_room, title)) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(m_room));
        title = text + Utf8ToCp932("番会議室");
    }
    const int32_t room = m_tree.InsertItem(m_place, m_room, 0, m_code.c_str(), title.c_str(), m_kind, 0);
    if (room >= 0)
        m_tree.SetPath(room, m_tree.GetItem(m_place)->m_strPath + "/" + std::to_string(m_room));
    return room;
}

void ScreensImport::OpenList(int32_t place)
{
    m_in.list = OpenImportList(m_doc, place);
}

void ScreensImport::CloseList()
{
    if (m_in.list != nullptr)
        CloseImportList(m_doc, m_in.list);
    m_in.list = nullptr;
}

}  // namespace

bool ImportLogScreens(CKavDoc& doc, const std::string& path, const LogImportJob& job, LogImportProgress& progress)
{
    ScreensImport import(doc, progress);
    if (!import.Run(path))
        return false;
    SortImportedMail(doc);
    if (!import.IsComplete())
        return false;
    if (job.recycle)
        DeleteToRecycleBin(path);
    return true;
}
