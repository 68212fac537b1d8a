#pragma once
// Receiving mail: the host's mail list into the received-mail folder, and the
// reservations of received mails (read as text, download, delete) in the
// received-mail folder and the mail folders. Handed the engine; keeps nothing
// between patrols but what it stores in the lists.

#include <cstdint>
#include <string>
#include <vector>

class CAutoPatrol;
class CItem;
class CItemArray;
struct ItemCursor;

// Option bits of the received-mail folder's reservation definition.
inline constexpr uint32_t MAIL_OPT_RESERVE_NEW = 0x10;    // new mails get a read or download reservation
inline constexpr uint32_t MAIL_OPT_LIST_ONLY = 0x20;
inline constexpr uint32_t MAIL_OPT_DELETE_NEXT = 0x40;    // delete in the next patrol what was read now
inline constexpr uint32_t MAIL_OPT_ALWAYS_LIST = 0x80;
inline constexpr uint32_t MAIL_OPT_SIZE_LIMIT = 0x100;
inline constexpr uint32_t MAIL_OPT_DELETE_NOW = 0x400;    // delete on the host right after reading

// Flags of received mail.
inline constexpr uint32_t MAIL_GONE = 0x4;          // no longer on the host
inline constexpr uint32_t MAIL_BINARY = 0x20;       // "B": a file sent as binary mail
inline constexpr uint32_t MAIL_MARKED_N = 0x800;    // "N"
inline constexpr uint32_t MAIL_MIME = 0x800000;     // "M": read by download, stored as MIME

class CMailReceive {
public:
    explicit CMailReceive(CAutoPatrol& engine) : m_engine(engine) {}

    // TRUE when at least one new mail was added.
    bool ListMail(ItemCursor& cursor, bool autoReserve);
    // TRUE when a mail was read or downloaded (the mail sort is then due).
    bool ReadMail(ItemCursor& cursor, uint32_t options);

    // A host's mail name as a bare file name: no folder part, no "." or "..",
    // never empty.
    static std::string SafeBaseName(const std::string& hostName);
    // The received mail a list line (or the NEWMAIL form's two lines) describes;
    // false for a line the list cannot hold.
    static bool ParseListLine(const std::string& line, const std::string& second, bool newmail, CItem& mail);

private:
    enum class Walk { Next, End };
    struct Reading;
    Walk ReadAsText(ItemCursor& cursor, CItemArray& list, int32_t index, uint32_t options, bool& did);
    Walk Download(ItemCursor& cursor, CItemArray& list, int32_t index, uint32_t options, bool& did);
    // A download that brought no file: the mail is kept on the host (asked:
    // the host's question after the transfer came) and stays reserved.
    Walk KeepFailedDownload(CItemArray& list, int32_t index, bool asked);
    Walk Delete(ItemCursor& cursor, CItemArray& list, int32_t index);
    bool ReadBody(Reading& r);
    void MarkAllGone(CItemArray& list);

    CAutoPatrol& m_engine;
};
