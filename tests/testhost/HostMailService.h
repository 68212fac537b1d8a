#pragma once
// The test host's mail service: the mail menu ("MAIL" or "GO NEWMAIL", which
// also switches the listings to their two-line forms), the mail list (LIS), the
// reading of a mail with its pager and action prompts (REA, DEL, SAV), the file
// download offer (DOW), deletion (DEL <id>), the MIME attribute (OPT), the sent
// mail record (SDL, CON SDL) and the cancel of a sent mail (CAN). The mailbox is
// shared with the test, which fills it and looks at it between patrols.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHostScenario;

struct HostMail {
    std::string id;                     // 8 printable ASCII bytes
    std::string senderName;             // UTF-8; "INET GATE" for gateway mail
    std::string senderId;               // ASCII
    std::string sentAt = "2026/12/20 10:15";
    char kind = ' ';                    // ' ', 'B', 'N' or 'M'
    std::string subject;                // UTF-8
    std::vector<std::string> forwards;  // "回送" lines (UTF-8), at most two; a rule line follows the first
    std::vector<std::string> body;      // UTF-8 lines
    int pageLines = 0;                  // >0: "more>" after every that many body lines
    size_t size = 1200;                 // bytes offered by DOW
    std::string file;                   // bytes DOW sends by B-Plus after the name; empty: none
    bool refuseDownload = false;        // DOW answers "◆この..."
    // What the host did with it.
    bool deleted = false;
    bool saved = false;
    int reads = 0;
    int downloads = 0;         // complete B-Plus sends of the file
    std::string downloadedAs;  // the file name the client gave last
};

struct HostSentMail {
    std::string date = "12/20";  // month/day sent
    std::string receipt;         // "" not yet, "DELETED", or "12/21 09:30"
    std::string toId;
    std::string toName;          // UTF-8
    std::string subject;         // UTF-8
    bool cancelled = false;
};

// A member the mail service knows as a recipient.
struct HostMember {
    std::string id;                    // ASCII, 8 bytes
    std::string name;                  // UTF-8
    std::vector<std::string> absence;  // the lines of the member's absence notice (UTF-8); empty: none
};

// A mail the member sent through the host (COM, FOR or UPL), as the host took it.
struct HostOutgoing {
    std::string command;                  // "COM", "FOR" or "UPL"
    std::string forwardOf;                // FOR: the forwarded mail's identifier
    std::string type;                     // UPL: "BIN", "NAP", "TXT" or "MIM"
    std::string subject;                  // Shift-JIS; empty: the host's default
    std::string from;                     // Shift-JIS, "FROM:"
    std::vector<std::string> body;        // Shift-JIS lines
    std::vector<std::string> recipients;  // as the host took them
    std::string file;                     // UPL: the bytes that came by B-Plus
    bool announcedLong = false;           // "MEXP" came first
};

// How the host's mail writing behaves for a test.
struct HostWritingRules {
    size_t maxRecipients = 10;      // the host stops asking after this many
    size_t dropAfterUploadBytes = 0;  // >0: the line goes while an upload has brought this many bytes
    int uploadAbortAfter = -1;      // the host aborts an upload after this many data packets
};

class CHostMailbox {
public:
    void Add(HostMail mail);
    void AddSent(HostSentMail sent);
    // The mailbox empties (mail read or deleted elsewhere).
    void ClearMails();
    std::vector<HostMail> Mails() const;
    std::vector<HostSentMail> Sent() const;
    int Compressions() const;
    bool MimeOn() const;
    void SetMimeOn(bool on);
    void AddMember(HostMember member);
    std::vector<HostOutgoing> Outgoing() const;
    HostWritingRules Rules() const;
    void SetRules(const HostWritingRules& rules);

private:
    friend struct HostMailActions;
    friend struct HostWritingActions;
    mutable std::mutex m_mutex;
    std::vector<HostMail> m_mails;
    std::vector<HostSentMail> m_sent;
    int m_compressions = 0;
    bool m_mimeOn = false;
    std::vector<HostMember> m_members;
    std::vector<HostOutgoing> m_outgoing;
    HostWritingRules m_rules;
};

struct HostMenu;

// The mail writing: COM, FOR, UPL, MEXP and EDI in the mail menu, and the
// questions after them (HostMailWriting.cpp).
void AddMailWriting(CHostScenario& scenario, HostMenu& mailMenu, std::shared_ptr<CHostMailbox> mailbox);

// Adds the mail menus and the entry commands ("MAIL", "GO NEWMAIL") to the main
// menu.
void AddMailService(CHostScenario& scenario, std::shared_ptr<CHostMailbox> mailbox);
