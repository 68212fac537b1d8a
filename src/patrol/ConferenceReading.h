#pragma once
// Conference rooms read during a patrol: the unread reading ("MRE") of the
// rooms marked for it, the message reader that stores whole messages with their
// heads under their rooms, and the title listing ("RT", "RM") with the room's
// read pointer ("RC").

#include <cstdint>
#include <string>

class CAutoPatrol;
class CItem;
class CItemArray;
struct ItemCursor;

// The room prompts of a conference room or of a patio room.
struct RoomPrompts {
    const char* p;
    const char* n;
    const char* lineP;
    const char* lineN;
};
const RoomPrompts& GetRoomPrompts(bool patio);

class CConferenceReader {
public:
    explicit CConferenceReader(CAutoPatrol& engine) : m_engine(engine) {}

    static constexpr int32_t kRooms = 20;

    // cursor: the conference folder or patio; marks[i] set: room i+1 is read.
    void ReadUnreadRooms(ItemCursor& cursor, const int32_t marks[kRooms]);
    // cursor: a room, or the folder or patio with roomNumber 0 (messages of
    // several rooms). firstLine: a first head line already taken from the line.
    // 0, or -1 (status word set, list or body file not opened, the output
    // opened with a "◆" notice).
    int ReadRoomMessages(ItemCursor& cursor, int32_t roomNumber, std::string firstLine = {});
    void ListRoomTitles(ItemCursor& cursor, bool titlesOnly);
    void SetRoomReadPointer(ItemCursor& cursor);

private:
    enum class Answer { Read, ReadFrom, Notice, Nothing, Failed };
    // The host's first answer to "MRE ROO:": empty lines are passed over, so no
    // head is lost whichever way the answer opens; a head line is handed back.
    Answer ReadMreAnswer(bool patio, std::string& head);
    void ReadRoomFromMark(ItemCursor& folder, int32_t room, bool patio);
    void WaitNoticeEnd(bool patio);
    bool UseHostCounter() const;

    CAutoPatrol& m_engine;
};
