/*
 * Reads new messages or titles of conference and patio rooms into the rooms' stored lists and
 * moves the read marks along. ReadUnreadRooms sends one command for all marked rooms when the host
 * counts the unread; otherwise ReadRoomFromMark looks for a starting number room by room. Both
 * pass the answer's head line from ReadMreAnswer to ReadRoomMessages, which stores messages until
 * a prompt ends them. ListRoomTitles stores titles without text, and ReadRoomMessages fills them
 * in later. The read mark is kept in the tree's room and in the room's list, and the two have to
 * stay in step.
 */
#include "patrol/ConferenceReading.h"

#include <algorithm>
#include <cstdio>

#include "framework/MessageTable.h"
#include "framework/UiThreadCall.h"
#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceText.h"
#include "patrol/HostColumns.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextChecks.h"

namespace {

constexpr int32_t kReadBack = 1000;       // a room is never read further back than this
constexpr int32_t kSecondReadBack = 512;  // the second pass after ten notices
constexpr int32_t kTriesPerPass = 10;

// A room's read mark is the place tree's, which the views read and the member
// changes on the UI thread: it is set there.
void SetRoomReadMark(CItem* room, int32_t n)
{
    RunOnUiThread([room, n] { room->m_nRef2 = n; });
}

// The callers take m_nRef2 as their starting point right after this call, so they count on the
// change being done when it returns.
void RaiseRoomReadFloor(CItem* room, int32_t n)
{
    RunOnUiThread([room, n] { room->RaiseReadFloor(n); });
}

struct ReaderTexts {
    std::string diamond = Utf8ToCp932("◆");
    std::string lineDiamond = Utf8ToCp932("\n◆");
    std::string number = Utf8ToCp932("\n番号");
    std::string titleEnd = Utf8ToCp932("題名\r\n");
    std::string outOfRange = Utf8ToCp932("有効範囲外の番号なので");
    std::string setTo = Utf8ToCp932("にセットしました");
};

const ReaderTexts& Texts()
{
    static const ReaderTexts t;
    return t;
}

bool IsPatioKind(int32_t kind)
{
    return kind == KIND_PATIO_ROOM || kind == KIND_PATIO;
}

std::string Numbered(const char* format, const char* word, int32_t n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, word, static_cast<int>(n));
    return buf;
}

// Leading line ends left over from the echo or an empty line of the host.
void DropLeadingLineEnds(std::string& line)
{
    const size_t at = line.find_first_not_of("\r\n");
    line.erase(0, at == std::string::npos ? line.size() : at);
}

void SendSelectItem(const CItem* place)
{
    SendToMain<WM_KAV_SELECTITEM>(UniqueId{place ? place->m_nUID : 0}, Code{0});
}

void SendListReload()
{
    SendToMain<WM_KAV_LISTRELOAD>(UniqueId{0});
}

}  // namespace

const RoomPrompts& GetRoomPrompts(bool patio)
{
    static const RoomPrompts conference{HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, "\nCCS(P)>", "\nCCS(N)>"};
    static const RoomPrompts patioRoom{HOST_PROMPT_PATIO_P, HOST_PROMPT_PATIO_N, "\nPATIO(P)>", "\nPATIO(N)>"};
    return patio ? patioRoom : conference;
}

bool CConferenceReader::UseHostCounter() const
{
    return m_engine.m_pDoc && m_engine.m_pDoc->m_bUseUnreadCounter;
}

// Outside a patio the host can also fall back to the forum prompt, so that one is waited for too.
// Where the notice's line end has already been taken, a prompt text beginning with one could no
// longer match: the plain forms are used then, and the + 1 steps over the forum prompt's first
// character.
void CConferenceReader::WaitNoticeEnd(bool patio, bool lineStart)
{
    const RoomPrompts& rp = GetRoomPrompts(patio);
    const char* p = lineStart ? rp.lineP : rp.p;
    const char* n = lineStart ? rp.lineN : rp.n;
    if (patio)
        m_engine.WaitFor3(p, n, HOST_FULLWIDTH_GT, false);
    else
        m_engine.WaitFor4(p, n, HOST_FULLWIDTH_GT, lineStart ? HOST_PROMPT_FORUM : HOST_PROMPT_FORUM + 1, false);
}

// Tells the answers to an MRE command apart by the first line that isn't empty. The capture's
// result is the position of the text that ended it: 0 is a line end, 1 to 3 are prompts. A head
// line is off the stream by then, so it is handed back in head for ReadRoomMessages to begin with;
// for other answers head stays as the caller passed it.
CConferenceReader::Answer CConferenceReader::ReadMreAnswer(bool patio, std::string& head)
{
    const RoomPrompts& rp = GetRoomPrompts(patio);
    const ReaderTexts& t = Texts();
    std::string line;
    // The echo's line end and an empty line may come before the answer's first text.
    for (int empty = 0; empty < 3; ++empty) {
        const int r = m_engine.CaptureUntil4(line, "\r\n", rp.p, rp.n, HOST_FULLWIDTH_GT);
        if (r < 0)
            return Answer::Failed;
        DropLeadingLineEnds(line);
        if (r > 0)
            return line.empty() ? Answer::Nothing : Answer::Read;
        if (line.empty())
            continue;
        if (StartsWith(line, "- "))
            return Answer::Read;
        if (StartsWith(line, t.diamond)) {
            // The notice's line end was taken with it: the prompt follows.
            WaitNoticeEnd(patio, false);
            return Answer::Notice;
        }
        MessageHead parsed;
        if (ParseMessageHead(line, parsed)) {
            head = line;
            return Answer::ReadFrom;
        }
        return Answer::Read;
    }
    return Answer::Read;
}

// With the host's counter the rooms go out as one list of numbers and the answer may run through
// several rooms, so ReadRoomMessages gets 0 as its room and takes the room from each message's
// head. Without it the rooms are read one after another from their stored marks. marks is indexed
// by room number less one: marks[4] stands for room 5.
void CConferenceReader::ReadUnreadRooms(ItemCursor& cursor, const int32_t marks[kRooms])
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (block.GetStatus() != PATROL_OK || !cursor.m_pItem)
        return;
    const bool patio = IsPatioKind(cursor.m_pItem->m_nKind);
    if (!UseHostCounter()) {
        for (int32_t r = 1; r <= kRooms && block.GetStatus() == PATROL_OK; ++r)
            if (marks[r - 1])
                ReadRoomFromMark(cursor, r, patio);
        return;
    }
    int32_t numbers[kRooms];
    int32_t count = 0;
    for (int32_t r = 1; r <= kRooms; ++r)
        if (marks[r - 1])
            numbers[count++] = r;
    if (count == 0)
        return;
    int32_t consumed = 0;
    const std::string command = "MRE ROO:" + FormatNumberRanges(numbers, count, &consumed) + "\r";
    m_engine.SendText(command.c_str(), true);
    std::string head;
    const Answer a = ReadMreAnswer(patio, head);
    // Without a head of its own, an answer in some other form is not read.
    if (a == Answer::ReadFrom || a == Answer::Read)
        ReadRoomMessages(cursor, 0, head);
}

// Tries one starting number after another until the host sends messages instead of a notice. One
// command that succeeds is enough, as ReadRoomMessages then reads on to the prompt. The command
// names the room, so the room isn't entered first, unlike in ListRoomTitles.
void CConferenceReader::ReadRoomFromMark(ItemCursor& folder, int32_t r, bool patio)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    const int32_t index = tree->FindChildByNumberNotSysop(folder.m_nIndex, r);
    if (index < 0 || !doc)
        return;
    CItem* room = tree->GetItem(index);
    // A mark of 120 with 120 as the newest number leaves nothing to read: 121 > 120.
    if (room->m_nRef2 + 1 > room->m_nNew)
        return;
    CItemArray* list = doc->LoadContents2(room);
    if (!list)
        return;
    ItemCursor roomCursor;
    m_engine.SetCursor(roomCursor, index);
    doc->ResolvePatrolCursor(roomCursor);
    bool read = false;
    for (int pass = 0; pass < 2 && !read && block.GetStatus() == PATROL_OK; ++pass) {
        // The second pass allows less reading back, so after a run of notices it may start at a
        // higher number than the first.
        RaiseRoomReadFloor(room, pass == 0 ? kReadBack : kSecondReadBack);
        const int32_t start = std::max(room->m_nRef2 + 1, 1);
        const int32_t end = std::min(start + kTriesPerPass, room->m_nNew);
        for (int32_t n = start; n <= end && !read; ++n) {
            char command[64];
            std::snprintf(command, sizeof command, "MRE ROO:%d MOD:%d\r", static_cast<int>(r), static_cast<int>(n));
            m_engine.SendText(command, true);
            std::string head;
            const Answer a = ReadMreAnswer(patio, head);
            // This ends the numbers of this pass only; a second pass still runs while the status
            // is good.
            if (a == Answer::Failed || a == Answer::Nothing)
                break;
            if (a == Answer::Notice)
                continue;
            ReadRoomMessages(roomCursor, r, head);
            read = true;
        }
    }
    doc->ReleaseContents(list);
}

namespace {

// The room being stored into: its place, list and open body file.
struct CurrentRoom {
    CKavDoc* doc = nullptr;
    CItem* room = nullptr;
    CItemArray* list = nullptr;

    // Leaves the document alone when no list is open, so it can be called before the first room
    // and again at the end. It must come before the next Open, which overwrites list without
    // releasing it.
    void Close()
    {
        if (list) {
            list->CloseDataFile();
            doc->ReleaseContents(list);
        }
        list = nullptr;
        room = nullptr;
    }
    // 0, or the body file's error (the status word).
    int Open(CItem* place)
    {
        room = place;
        list = doc->LoadContents2(place);
        if (!list)
            return -1;
        const int opened = list->OpenDataFile(0);
        if (opened != 0) {
            doc->ReleaseContents(list);
            list = nullptr;
        }
        return opened;
    }
};

}  // namespace

// Stores messages until a prompt at the start of a line, a notice or a failure ends the answer. A
// message is two head lines and a text: the first head gives number, id and title, the second the
// room, the time and the comment links. With roomNumber 0 the answer may hold several rooms;
// currentNumber then starts at 0, so that the first head opens its room. firstLine is a head
// already taken off the stream, or empty. Returns -1 when reading can't start or meets a notice.
int CConferenceReader::ReadRoomMessages(ItemCursor& cursor, int32_t roomNumber, std::string firstLine)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    CKavDoc* doc = m_engine.m_pDoc;
    CItemArray* tree = m_engine.m_pPlaceTree;
    if (block.GetStatus() != PATROL_OK || !doc || !cursor.m_pItem)
        return -1;
    const bool patio = IsPatioKind(cursor.m_pItem->m_nKind);
    const bool inForum = doc->FindForumOf(cursor.m_nIndex) != -1;
    const RoomPrompts& rp = GetRoomPrompts(patio);
    // Rooms named by a head are looked for beside the room read, or under the
    // folder or patio read as a whole.
    const bool isRoom = roomNumber != 0;
    const int32_t roomsParent = isRoom ? tree->GetParent(cursor.m_nIndex) : cursor.m_nIndex;

    CurrentRoom current{doc};
    int32_t currentNumber = 0;
    if (isRoom) {
        const int opened = current.Open(tree->GetItem(cursor.m_nIndex));
        if (!current.list && opened == 0)
            return -1;
        if (opened != 0) {
            block.SetStatusIfOk(opened);
            return -1;
        }
        currentNumber = roomNumber;
    }
    int result = 0;
    bool reload = false;
    bool last = false;
    std::string line1 = std::move(firstLine);
    while (!last && block.GetStatus() == PATROL_OK) {
        if (line1.empty()) {
            const int r = m_engine.CaptureUntil4(line1, "\r\n", rp.p, rp.n, HOST_FULLWIDTH_GT);
            if (r < 0)
                break;
            if (r > 0) {
                // A prompt counts as the end only at the start of a line. Inside a title it is
                // text: r = 2 puts prompts[1], the N prompt, back between the part already
                // captured and the rest of the line.
                if (line1.empty() || line1.back() == '\n')
                    break;
                // A prompt's text inside a title: the head line goes on after it.
                static const char* const prompts[] = {rp.p, rp.n, HOST_FULLWIDTH_GT};
                std::string rest;
                if (m_engine.CaptureUntil1(rest, "\r\n") < 0)
                    break;
                line1 += prompts[r - 1] + rest;
            }
        }
        std::string line = std::move(line1);
        line1.clear();
        DropLeadingLineEnds(line);
        if (line.size() < 16)
            continue;
        MessageHead head;
        if (!ParseMessageHead(line, head)) {
            if (StartsWith(line, Texts().diamond)) {
                m_engine.WaitFor3(rp.p, rp.n, HOST_FULLWIDTH_GT, false);
                result = -1;
                break;
            }
            continue;
        }
        std::string line2;
        if (m_engine.CaptureUntil1(line2, "\r\n") < 0)
            break;
        MessageHead2 head2;
        if (!ParseMessageHead2(line2, head2))
            continue;
        if (head2.room != currentNumber) {
            current.Close();
            const int32_t index = tree->FindChildByNumberNotSysop(roomsParent, head2.room);
            if (index < 0) {
                // A room the tree doesn't know ends the reading with an error status, as its
                // messages have nowhere to go.
                block.SetStatusIfOk(PATROL_UNEXPECTED_PROMPT);
                break;
            }
            const int opened = current.Open(tree->GetItem(index));
            if (opened != 0)
                block.SetStatusIfOk(opened);
            if (!current.list)
                break;
            currentNumber = head2.room;
        }
        CItemArray& list = *current.list;
        const int32_t existing = list.FindByNumberAndKind(head.number, KIND_MESSAGE);
        // An entry with a line count of 0 came from a title listing and gets its text now; one
        // with lines is already stored and isn't written again.
        const bool titleOnly = existing > 0 && list.GetItem(existing)->m_nNew == 0;
        const bool stored = existing > 0 && !titleOnly;

        std::string text;
        if (inForum) {
            // The flag is set instead of leaving the loop, so that this message still goes through
            // the storing below.
            if (m_engine.CaptureUntil1(text, HOST_ROOM_ERASE) < 0)
                last = true;
        } else if (m_engine.WaitRoomPrompt(text, patio) != 0) {
            last = true;
        }
        int32_t commentOn = head2.commentOn;
        // Without a comment link in the head, a reference near the start of the text serves, the
        // first two bytes being skipped. Only an earlier number counts: in message 120 a reference
        // to 95 makes it a comment on 95, while one to 130 is ignored.
        if (commentOn == 0 && text.size() > 5) {
            const int32_t ref = IsReferenceToken(Mid(text, 2));
            if (ref > 0 && ref < head.number)
                commentOn = ref;
        }
        int32_t parent = 0;
        // A comment whose target isn't in the list goes to the top level, parent 0; its m_nRef2
        // still keeps the target's number.
        if (commentOn > 0 && commentOn < head.number) {
            const int32_t target = list.FindByNumberAndKind(commentOn, KIND_MESSAGE);
            if (target > 0)
                parent = target;
        }
        const MessageTextShape shape = MeasureMessageText(text);
        // Both heads are kept with the text, and the stored length counts the joining line ends:
        // heads of 60 and 40 bytes with a text of 500 give 60 + 2 + 40 + 2 + 500 + 2 = 606.
        const std::string body = line + "\r\n" + line2 + "\r\n" + text + "\r\n";
        int32_t entry = existing;
        if (!stored) {
            // Taken before the write, which moves the position: the entry needs the start of its
            // text.
            const int64_t offset = list.GetDataPosition();
            list.WriteDataText(body);
            CItem item;
            item.m_nNumber = head.number;
            item.m_nKind = KIND_MESSAGE;
            item.m_nRef2 = commentOn;
            item.m_nRef = head2.comments;
            item.m_ftTime = head2.time;
            item.SetCode(head.id.c_str());
            item.SetTitle(head.title.c_str());
            item.SetName(head.handle.c_str());
            item.m_nOffset = static_cast<int32_t>(offset);
            item.m_nLength = static_cast<int32_t>(body.size());
            item.m_nNew = shape.lines;
            item.m_dwFlags = shape.uuencoded ? ITEM_UUENCODED : 0;
            item.m_nPatrol = doc->m_nPatrol;
            ItemCursor c;
            c.m_pItem = &item;
            if (!titleOnly) {
                c.m_nIndex = parent;
                c.m_dwMask = IM_NUMBER | IM_OFFSET | IM_NEW | IM_KIND | IM_REF | IM_FLAGS | IM_TIME | IM_CODE |
                             IM_TITLE | IM_NAME | IM_REF2 | IM_PATROL | IM_LENGTH;
                entry = list.InsertFromCursor(c);
                if (entry > 0)
                    NotifyItemView(&list, entry);
            } else {
                c.m_nIndex = existing;
                // The flags are left out of the mask, so those already on the entry survive, and
                // the uuencode flag is added on its own below. Number and kind are what the entry
                // was found by.
                c.m_dwMask = IM_OFFSET | IM_NEW | IM_REF | IM_TIME | IM_CODE | IM_TITLE | IM_NAME | IM_REF2 |
                             IM_PATROL | IM_LENGTH;
                list.UpdateFromCursor(c);
                if (shape.uuencoded)
                    list.SetItemFlags(existing, ITEM_UUENCODED, ITEM_UUENCODED);
                NotifyItemList(&list, existing);
                if (parent > 0 && list.GetParent(existing) != parent && list.MoveItem(parent, existing))
                    reload = true;
            }
            // Comments that arrived before this message were filed without it and are brought
            // below it now. Such a move changes the tree's shape, so a reload of the view is asked
            // for at the end.
            if (entry > 0 && head2.comments > 0 && list.MoveChildrenById(entry, head.number))
                reload = true;
            list.m_bModified = 1;
            list.SetHasUnread();
        }
        if (reload && !stored)
            SendSelectItem(cursor.m_pItem);
        CItem* readRoom = isRoom ? tree->GetItem(cursor.m_nIndex) : current.room;
        // Done for messages stored earlier too, or they would count as unread again. The mark only
        // rises here: at 80, message 50 changes nothing.
        if (readRoom && readRoom->m_nRef2 < head.number) {
            list.m_nReadMark = head.number;
            list.m_bModified = 1;
            SetRoomReadMark(readRoom, head.number);
        }
    }
    current.Close();
    if (reload)
        SendListReload();
    return result;
}

// Carries a changed read mark to where the next reading starts: into the room's list, or to the
// host with RC when its counter is in use. The room is entered first because RC gives only a
// message number. ROOM_READ_MARK_CHANGED is cleared at the end.
void CConferenceReader::SetRoomReadPointer(ItemCursor& cursor)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (!doc || m_engine.GoToPlace(cursor) != 0)
        return;
    CItem* room = m_engine.m_pPlaceTree->GetItem(cursor.m_nIndex);
    CItemArray* list = doc->LoadContents2(room);
    if (!list)
        return;
    if (!UseHostCounter()) {
        // The mark goes into the list, may be raised there by the floor, and comes back, so that
        // both copies agree.
        list->m_nReadMark = room->m_nRef2;
        list->RaiseReadFloor();
        SetRoomReadMark(room, list->m_nReadMark);
    } else {
        const ReaderTexts& t = Texts();
        char command[32];
        std::snprintf(command, sizeof command, "RC %d\r", static_cast<int>(room->m_nRef2));
        m_engine.SendText(command, true);
        const int r = m_engine.WaitFor5(t.outOfRange.c_str(), HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N,
                                        HOST_PROMPT_PATIO_P, HOST_PROMPT_PATIO_N, false);
        if (r == 0) {
            std::string set;
            const int s = m_engine.CaptureUntil5(set, t.setTo.c_str(), HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N,
                                                 HOST_PROMPT_PATIO_P, HOST_PROMPT_PATIO_N);
            if (s == 0) {
                // The host names the number it set instead.
                const size_t digits = set.find_first_of("0123456789");
                const int32_t n = digits == std::string::npos ? 0 : ReadHostDecimal(Mid(set, digits));
                list->m_nReadMark = n;
                SetRoomReadMark(room, n);
                m_engine.WaitFor4(HOST_PROMPT_CCS_P, HOST_PROMPT_CCS_N, HOST_PROMPT_PATIO_P, HOST_PROMPT_PATIO_N,
                                  false);
            }
        } else {
            list->m_nReadMark = room->m_nRef2;
        }
    }
    // After a failure the flag stays set, so the change is tried again the next time the room is
    // handled.
    if (block.GetStatus() == PATROL_OK)
        m_engine.m_pPlaceTree->SetItemFlags(cursor.m_nIndex, 0, ROOM_READ_MARK_CHANGED);
    list->m_bModified = 1;
    doc->ReleaseContents(list);
}

// Lists the titles after the read mark with RM or RT and stores them without text. These commands
// carry no room number, so the room has to be entered first. Once the list is loaded, each way out
// has to pass through giveBack, or the list would stay held.
void CConferenceReader::ListRoomTitles(ItemCursor& cursor, bool titlesOnly)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    CItemArray* tree = m_engine.m_pPlaceTree;
    if (!doc || !cursor.m_pItem || block.GetStatus() != PATROL_OK)
        return;
    CItem* room = tree->GetItem(cursor.m_nIndex);
    if (room->m_nRef2 >= room->m_nNew)
        return;
    CItemArray* list = doc->LoadContents2(room);
    if (!list)
        return;
    const auto giveBack = [&] { doc->ReleaseContents(list); };
    RaiseRoomReadFloor(room, kReadBack);
    if (m_engine.GoToPlace(cursor) != 0)
        return giveBack();
    // Comes before the mark is used below, because the host may answer with another number than
    // the one asked for.
    if ((room->m_dwFlags & ROOM_READ_MARK_CHANGED) != 0) {
        SetRoomReadPointer(cursor);
        if (block.GetStatus() != PATROL_OK)
            return giveBack();
    }
    const bool patio = room->m_nKind == KIND_PATIO_ROOM;
    const RoomPrompts& rp = GetRoomPrompts(patio);
    const ReaderTexts& t = Texts();
    const char* word = titlesOnly ? "RM" : "RT";
    const auto waitLineStart = [&] { m_engine.WaitFor2(rp.lineP, rp.lineN, false); };
    bool listing = false;
    // A mark below 0 gives no number to count from, so the N form of the command is sent once,
    // without a search.
    if (room->m_nRef2 < 0) {
        m_engine.SendText(Numbered("%sN\r", word, 0).c_str(), true);
        const int r = m_engine.WaitFor2(t.number.c_str(), t.diamond.c_str(), false);
        if (r == 1)
            waitLineStart();
        listing = r == 0;
    } else {
        for (int pass = 0; pass < 2 && !listing; ++pass) {
            if (pass == 1)
                RaiseRoomReadFloor(room, kSecondReadBack);
            const int32_t m = room->m_nRef2;
            // With a mark of 100 and 104 as the newest number, 101 to 104 are tried; with 500 as
            // the newest, 101 to 110.
            const int32_t end = std::min(m + kTriesPerPass, room->m_nNew);
            bool failed = false;
            for (int32_t n = m + 1; n <= end && !listing && !failed; ++n) {
                m_engine.SendText(Numbered("%s %d\r", word, n).c_str(), true);
                const int r = m_engine.WaitFor2(t.number.c_str(), t.diamond.c_str(), false);
                if (r == 0)
                    listing = true;
                else if (r == 1)
                    waitLineStart();
                else
                    failed = true;
            }
            if (failed)
                break;
        }
    }
    std::string header;
    if (!listing || m_engine.CaptureUntil1(header, t.titleEnd.c_str()) < 0)
        return giveBack();
    // The heading tells where the columns stand, and each title line below is cut by these
    // positions.
    const TitleColumns columns = ReadTitleColumns(header);
    bool reload = false;
    std::string line;
    for (;;) {
        const int r = m_engine.ReadLine(line, HOST_FULLWIDTH_GT, rp.p, rp.n, "more>");
        // The listing pauses at a full page: an empty line makes it go on, and the line end that
        // follows is dropped so that it isn't read as a title.
        if (r == 4) {
            m_engine.SendText("\r", false);
            if (m_engine.WaitFor1("\r\n", false) < 0)
                break;
            continue;
        }
        if (r != 0)
            break;
        DropLeadingLineEnds(line);
        const ListedTitle listed = ParseTitleLine(line, columns);
        // An empty line (the one before the listing's prompt) lists nothing and
        // must not take the read mark back to 0.
        if (listed.number <= 0)
            continue;
        if (list->FindByNumberAndKind(listed.number, KIND_MESSAGE) < 0) {
            int32_t parent = 0;
            if (listed.commentOn != 0) {
                const int32_t target = list->FindByNumberAndKind(listed.commentOn, KIND_MESSAGE);
                if (target > 0)
                    parent = target;
            }
            CItem item;
            item.m_nNumber = listed.number;
            item.m_nKind = KIND_MESSAGE;
            item.m_nRef = listed.comments;
            item.m_ftTime = listed.time;
            item.SetCode(listed.id.c_str());
            item.SetTitle(listed.title.c_str());
            item.m_nRef2 = listed.commentOn;
            item.m_nPatrol = doc->m_nPatrol;
            ItemCursor c;
            c.m_nIndex = parent;
            c.m_pItem = &item;
            // Offset, length and line count are left out: ReadRoomMessages takes an entry without
            // lines for a bare title and fills it in when the message comes.
            c.m_dwMask = IM_NUMBER | IM_KIND | IM_REF | IM_TIME | IM_CODE | IM_TITLE | IM_REF2 | IM_PATROL;
            const int32_t added = list->InsertFromCursor(c);
            if (added > 0) {
                NotifyItemView(list, added);
                if (listed.comments > 0 && list->MoveChildrenById(added, listed.number)) {
                    SendSelectItem(room);
                    reload = true;
                }
            }
        }
        // Set line by line and for titles already held too, so a listing that breaks off leaves
        // the mark at the last title seen.
        list->m_nReadMark = listed.number;
        list->m_bModified = 1;
        SetRoomReadMark(room, listed.number);
    }
    m_engine.SendText("E\r", false);
    waitLineStart();
    giveBack();
    if (reload)
        SendListReload();
}
