#pragma once
// The reserved posts and comments of a conference room or patio room: each
// goes out through the host's "COM" or "RE n" dialogue, its composed text line
// by line, ended by "/POST". A reservation leaves the list only once the host's
// room prompt came back after "/POST"; a lost line, a time-out or a cancel
// before that leaves it reserved for the next patrol.

#include <cstdint>

class CAutoPatrol;
class CItemArray;
struct ItemCursor;

class CRoomPosting {
public:
    explicit CRoomPosting(CAutoPatrol& engine) : m_engine(engine) {}

    // 1 when at least one entry was posted, else 0.
    int PostRoomReservations(ItemCursor& room);

private:
    enum class Outcome { Posted, Refused, Stopped };
    Outcome Post(ItemCursor& room, CItemArray& list, int32_t index, bool patio);
    // The host's answer to "COM" or "RE n": 0 it waits for the text, 1 the
    // comment target is refused, 2 the post is refused, negative: the status word.
    int StartPost(int32_t target);
    void SendHeader(CItemArray& list, int32_t index, int32_t target, bool newMessage, bool fallback);
    void WaitAfterLine();
    void RaiseRoomCounters(ItemCursor& room);

    CAutoPatrol& m_engine;
};
