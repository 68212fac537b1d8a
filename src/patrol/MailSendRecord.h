#pragma once
// The mail send record: the host's record of the mails sent from this ID (SDL)
// merged into the place's send-status entries, compressed on the host when the
// place asks for it (CON SDL), and the cancel of sent mails the member reserved
// (CAN). Handed the engine.

#include <cstdint>
#include <string>
#include <vector>

class CAutoPatrol;
class CItem;
struct ItemCursor;

// The place asks to compress the host's record after fetching it.
inline constexpr uint32_t SEND_RECORD_COMPRESS = 0x80000000u;

class CMailSendRecord {
public:
    explicit CMailSendRecord(CAutoPatrol& engine) : m_engine(engine) {}

    void ListSentMail(ItemCursor& cursor);
    void CancelSentMail(ItemCursor& cursor);

    // The records of the captured list (two lines each); false when a first line
    // is not one (the records before it are kept).
    static bool ParseSentList(const std::string& capture, bool newmail, std::vector<CItem>& records);

private:
    enum class Walk { Next, End };
    Walk CancelOne(ItemCursor& cursor, CItem& entry, int32_t index, class CItemArray& list);

    CAutoPatrol& m_engine;
};
