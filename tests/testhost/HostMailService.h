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
};

struct HostSentMail {
    std::string date = "12/20";  // month/day sent
    std::string receipt;         // "" not yet, "DELETED", or "12/21 09:30"
    std::string toId;
    std::string toName;          // UTF-8
    std::string subject;         // UTF-8
    bool cancelled = false;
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

private:
    friend struct HostMailActions;
    mutable std::mutex m_mutex;
    std::vector<HostMail> m_mails;
    std::vector<HostSentMail> m_sent;
    int m_compressions = 0;
    bool m_mimeOn = false;
};

// Adds the mail menus and the entry commands ("MAIL", "GO NEWMAIL") to the main
// menu.
void AddMailService(CHostScenario& scenario, std::shared_ptr<CHostMailbox> mailbox);
