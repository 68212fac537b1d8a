#pragma once
// Sending the reserved mail: text mail written with COM, forwards with FOR (or
// as a new mail when the host no longer has the forwarded one), files uploaded
// as binary mail with UPL and B-Plus, the host's questions that follow (the
// recipients one by one, subject, confirmation), the absence notices it shows
// for recipients, and what the sent entry becomes. The outbox is sent by the
// mail phase; other mail-sending places by the place walk. Handed the engine.
//
// An entry becomes a record of the sent mail only once the host is back at its
// prompt after the questions: a line lost or a cancel before that leaves it
// reserved, and the next patrol sends it again.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CAutoPatrol;
class CItem;
class CItemArray;
struct ItemCursor;

// Flags of an entry to send.
inline constexpr uint32_t SEND_NO_SUBJECT = 0x10;            // the host's default subject is taken
inline constexpr uint32_t SEND_TYPE_BIN = 0x20;              // a binary mail of type "BIN"
inline constexpr uint32_t SEND_TYPE_NAP = 0x800;             // ... of type "NAP"
inline constexpr uint32_t SEND_FORWARD_MIME = 0x800000;      // a forward's MIME decision; a sent MIME mail
inline constexpr uint32_t SEND_NOT_ALL_RECIPIENTS = 0x2000000;  // the host did not take every recipient

// The reservation of an entry to send.
inline constexpr int32_t ENTRY_RSV_MAIL = 5;


class CMailSend {
public:
    explicit CMailSend(CAutoPatrol& engine) : m_engine(engine) {}

    // Every reserved entry of the outbox; true when its list changed (the sent
    // mail is then sorted).
    bool SendOutboxMail(ItemCursor& cursor);
    // Every reserved entry of another mail-sending place.
    void SendPlaceMail(ItemCursor& cursor);

    // The keyword (two full-width characters) of a host question captured before
    // "\n："; empty when the question has none. With firstLine, a text of two
    // or more line feeds gives it from its first line.
    static std::string QuestionKeyword(std::string text, bool firstLine);
    // The question's text starts with a recipient's absence notice.
    static bool IsAbsenceNotice(const std::string& text);
    // The recipient as the host takes it: with the NEWMAIL option the service's
    // own domain is cut off (and a bare ID is upper case).
    static std::string HostRecipient(const std::string& recipient, bool newmail, const std::string& ownDomain);

private:
    enum class Walk { Next, End };
    struct Sending;

    // The place's reserved entries, each through sendOne; false when the place
    // holds none or its list could not be had.
    bool WalkPlace(ItemCursor& cursor, const std::function<Walk(CItemArray&, int32_t)>& sendOne);
    Walk SendOne(ItemCursor& cursor, CItemArray& list, int32_t index, bool& changed);
    Walk SendPlaceOne(ItemCursor& cursor, CItemArray& list, int32_t index);
    // Fills the recipients; the resolution's flag word (0 after a failure).
    uint32_t ResolveRecipients(Sending& s);
    // The host's questions after the text or the upload, then the sent record.
    Walk AnswerAndRecord(Sending& s, bool& changed);
    // The host did not take the mail, which stays reserved; the event log
    // tells why in the host's words when it gave any.
    Walk NotSent(const Sending& s, const std::string& hostWords);
    void Record(Sending& s, bool& changed);
    // The forwarded mail of a forward; gone: the host no longer has it.
    bool FindForwarded(Sending& s, bool gone = false);
    // false when the host refused the mail before its text.
    bool SendTextMail(Sending& s);
    bool StartText(Sending& s);
    void UploadBinary(Sending& s);
    // false when the procedure ends with the entry still reserved.
    bool SendMimeMail(ItemCursor& cursor, Sending& s);
    bool AnswerQuestions(Sending& s);
    bool AnswerRound(Sending& s, size_t& next, int& given, bool& refused, int& last);
    void SendRecipient(const std::string& recipient, bool& firstLine);
    bool StoreAbsenceNotice(CItemArray& list, int32_t parent, const std::string& text);
    void MarkSent(Sending& s);
    void AnnounceLongMail(int32_t lines, const char* prompt);
    void Pause();

    CAutoPatrol& m_engine;
};
