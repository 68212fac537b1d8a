// Sending the reserved mail: COM, FOR, UPL and the questions after them.

#include "patrol/MailSend.h"

#include "framework/MessageTable.h"
#include "patrol/AutoPatrol.h"
#include "patrol/CommRequestTable.h"
#include "patrol/HostColumns.h"
#include "patrol/HostPrompts.h"
#include "patrol/MailReceive.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolTransfer.h"
#include "patrol/ReservedWalk.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "platform/Thread.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/MailAddress.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

constexpr uint32_t IDS_UNEXPECTED_PROMPT = 28695;  // "予期しないﾌﾟﾛﾝﾌﾟﾄです。"
constexpr uint32_t IDS_NOT_ALL_SENT = 28696;       // "すべてのID宛には送信できませんでした"
constexpr uint32_t IDS_NOT_SENT = 28719;           // "\"%1\" を送信できませんでした"
constexpr uint32_t IDS_HOST_ANSWER = 30325;        // "ﾎｽﾄの答え: %1"
constexpr uint32_t IDS_RECIPIENT_REFUSED = 30324;  // "ﾎｽﾄが受け付けなかった宛先があります: %1"

// What the host's words in the event log are cut to (a line of the log).
constexpr size_t HOST_WORDS_MAX = 160;

// The path of the MIME file the main window writes.
constexpr size_t MIME_PATH_BUFFER = 260;

struct SendTexts {
    std::string textStart = Utf8ToCp932("行頭で/E");
    std::string colon = Utf8ToCp932("：");
    std::string edit = Utf8ToCp932("修正");
    std::string absence = Utf8ToCp932("不在通知：");
    std::string absenceTitle = Utf8ToCp932("不在通知");
    std::string to = Utf8ToCp932("宛先");
    std::string subject = Utf8ToCp932("題名");
    std::string confirm = Utf8ToCp932("確認");
    std::string send = Utf8ToCp932("送信");
    std::string erase = Utf8ToCp932("削除");
    std::string fileName = Utf8ToCp932("ファイル名");
    std::string diamond = Utf8ToCp932("◆");
};

const SendTexts& Texts()
{
    static const SendTexts texts;
    return texts;
}

// The lines of a stored text (CR LF or LF ends a line; a last line without one counts).
std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        size_t end = lf == std::string::npos ? text.size() : lf;
        const size_t cut = end > start && text[end - 1] == '\r' ? end - 1 : end;
        lines.push_back(text.substr(start, cut - start));
        start = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
}

// The host's words in a captured text, its lines joined; without the question
// line that ends it when it is a question.
std::string HostWords(const std::string& text, bool question)
{
    std::vector<std::string> lines = TextLines(text);
    if (question && !lines.empty())
        lines.pop_back();
    std::string words;
    for (std::string& line : lines) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos)
            continue;
        if (!words.empty())
            words += ' ';
        words += line.substr(first, line.find_last_not_of(' ') + 1 - first);
    }
    words.resize(Cp932CutLength(words, HOST_WORDS_MAX));
    return words;
}

}  // namespace

// One entry on its way to the host.
struct CMailSend::Sending {
    Sending(CItemArray& l, int32_t i, CItem& e, const char* h) : list(l), index(i), entry(e), handle(h) {}
    CItemArray& list;
    int32_t index;
    CItem& entry;
    const char* handle;             // the member's at the place, for the template
    bool binary = false;
    bool forward = false;
    bool mime = false;              // the MIME decision
    bool forwardOnHost = false;     // a forward that goes with FOR
    std::string forwardedId;
    std::vector<std::string> forwardedLines;  // a forward of a mail the host no longer has
    int32_t lines = 0;              // the line count, for the long-mail rule
    int32_t sentLines = 0;
    int32_t copyOffset = 0;
    int32_t copyLength = 0;
    std::vector<std::string> recipients;
    bool questioned = false;        // the host asked at least one question
    int accepted = 0;               // recipients the host confirmed
    std::vector<std::string> refusals;  // the host's words for each recipient it did not take
    std::string hostAnswer;         // what the host said as it went back to its prompt
    bool refusedOrLeft = false;
};

// ------------------------------------------------------------------ questions

std::string CMailSend::QuestionKeyword(std::string text, bool firstLine)
{
    if (!text.empty() && text[0] == '\n')
        text.erase(0, 1);
    const size_t lastLf = text.rfind('\n');
    if (lastLf == std::string::npos)
        return text.substr(0, 4);
    if (firstLine && text.find('\n') != lastLf)
        return text.substr(0, 4);
    std::string last = text.substr(lastLf + 1);
    // " (1:" continues the choice of the line before.
    if (StartsWith(last, " (1:")) {
        const size_t before = lastLf == 0 ? std::string::npos : text.rfind('\n', lastLf - 1);
        last = text.substr(before == std::string::npos ? 0 : before + 1,
                           lastLf - (before == std::string::npos ? 0 : before + 1));
    }
    return last.size() >= 5 ? last.substr(0, 4) : std::string();
}

bool CMailSend::IsAbsenceNotice(const std::string& text)
{
    const size_t from = !text.empty() && text[0] == '\n' ? 1 : 0;
    return text.size() >= from + 18 && Mid(text, from + 8, 10) == Texts().absence;
}

std::string CMailSend::HostRecipient(const std::string& recipient, bool newmail, const std::string& ownDomain)
{
    std::string r = recipient;
    if (!newmail)
        return r;
    const std::string suffix = "@" + ownDomain;
    if (r.size() > suffix.size()) {
        std::string tail = r.substr(r.size() - suffix.size());
        for (char& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string want = suffix;
        for (char& c : want)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == want)
            r.resize(r.size() - suffix.size());
    }
    if (r.size() == 8 && r.find('.') == std::string::npos && r.find('@') == std::string::npos)
        for (char& c : r)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// ------------------------------------------------------------------ the walk

bool CMailSend::WalkPlace(ItemCursor& cursor, const std::function<Walk(CItemArray&, int32_t)>& sendOne)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (!doc || block.GetStatus() != PATROL_OK || !cursor.m_pItem ||
        (cursor.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return false;
    // The member's handle at the place, which the mail's template signs with.
    doc->ResolvePatrolCursor(cursor);
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return false;
    ForEachReservedEntry(*list, block, [&](int32_t i, CItem& entry) {
        return entry.m_nReserve != ENTRY_RSV_MAIL || sendOne(*list, i) == Walk::Next;
    });
    // The index stays at the first entry still reserved, whatever kept it so
    // (passed over, a forward without its mail, a send the line cut short).
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(list->FindFirstReserved());
    doc->ReleaseContents(list);
    return true;
}

bool CMailSend::SendOutboxMail(ItemCursor& cursor)
{
    bool changed = false;
    WalkPlace(cursor, [&](CItemArray& list, int32_t i) { return SendOne(cursor, list, i, changed); });
    return changed;
}

uint32_t CMailSend::ResolveRecipients(Sending& s)
{
    std::vector<char> buffer(CKavDoc::RESOLVED_ADDRESSES_SIZE, '\0');
    const auto resolved = static_cast<int32_t>(
        SendToMain<WM_KAV_RESOLVEADDR>(Pointer<char>{buffer.data()}, Pointer<const char>{s.entry.m_strText.c_str()}));
    buffer.back() = '\0';
    SplitToStringArray(s.recipients, std::string(buffer.data()), ",");
    // A negative answer is a resolution that failed (the buffer is then empty).
    return resolved > 0 ? static_cast<uint32_t>(resolved) : 0;
}

CMailSend::Walk CMailSend::SendOne(ItemCursor& cursor, CItemArray& list, int32_t index, bool& changed)
{
    CItem& entry = *list.GetItem(index);
    if (m_engine.GoToPlace(cursor) != 0)
        return Walk::End;
    Sending s(list, index, entry, cursor.m_szHandle);
    const uint32_t recipientFlags = ResolveRecipients(s);
    // A mail that would go to nobody is not offered to the host (the checks
    // before the patrol name the recipients that could not be resolved).
    if (s.recipients.empty())
        return NotSent(s, {});
    s.binary = entry.m_nKind != KIND_MAIL_TO_SEND && entry.m_nKind != KIND_FORWARD_MAIL;
    s.forward = entry.m_nKind == KIND_FORWARD_MAIL;
    s.lines = entry.m_nNew;
    if (s.binary) {
        UploadBinary(s);
        return AnswerAndRecord(s, changed);
    }
    s.mime = s.forward ? (entry.m_dwFlags & SEND_FORWARD_MIME) != 0
                       : IsMimeSendNeeded(list.GetOwner() ? list.GetOwner()->m_nNew : 0, !entry.m_strPath.empty(),
                                          recipientFlags);
    if (s.forward && !FindForwarded(s))
        return Walk::Next;  // stays reserved
    if (s.mime && !s.forwardOnHost) {
        // The MIME message carries its recipients in its header: no questions.
        if (!SendMimeMail(cursor, s))
            return Walk::End;
        Record(s, changed);
        return Walk::Next;
    }
    if (!SendTextMail(s) && m_engine.m_pBlock->GetStatus() == PATROL_OK)
        return NotSent(s, {});
    return AnswerAndRecord(s, changed);
}

CMailSend::Walk CMailSend::AnswerAndRecord(Sending& s, bool& changed)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (block.GetStatus() != PATROL_OK || !AnswerQuestions(s) || block.GetStatus() != PATROL_OK)
        return Walk::End;
    // A host that takes a mail asks for its recipients at least: one that went
    // back to its prompt at once refused the mail (a failed upload, a text too
    // long). One that confirmed none of them sent it to nobody. Either way the
    // mail stays reserved.
    if (!s.questioned)
        return NotSent(s, s.hostAnswer);
    if (s.accepted == 0) {
        std::string words;
        for (const std::string& refusal : s.refusals)
            words += refusal + " ";
        return NotSent(s, words + s.hostAnswer);
    }
    Record(s, changed);
    return Walk::Next;
}

CMailSend::Walk CMailSend::NotSent(const Sending& s, const std::string& hostWords)
{
    PatrolStatusText(IDS_NOT_SENT, s.entry.m_szTitle);
    if (!hostWords.empty())
        PatrolStatusText(IDS_HOST_ANSWER, hostWords.c_str());
    return Walk::Next;
}

void CMailSend::Record(Sending& s, bool& changed)
{
    MarkSent(s);
    changed = true;
    NotifyItemList(&s.list, s.index);
}

bool CMailSend::FindForwarded(Sending& s, bool gone)
{
    CKavDoc& doc = *m_engine.m_pDoc;
    int32_t placeIndex = -1;
    int32_t shortcut = -1;
    if (!doc.FindItemByUids(placeIndex, shortcut, s.entry))
        return false;
    CItem* place = doc.GetItem(placeIndex);
    CItemArray* source = place ? doc.LoadContents(place, false) : nullptr;
    if (!source)
        return false;
    bool found = false;
    const CItem* link = source->GetItem(shortcut);
    const int32_t parent = link ? link->m_nParent : -1;
    if (const CItem* mail = parent > 0 ? source->GetItem(parent) : nullptr) {
        found = true;
        s.forwardOnHost = !gone && (mail->m_dwFlags & MAIL_GONE) == 0 && mail->m_szID[0] != '\0';
        s.forwardedId = mail->m_szID;
        if (!s.forwardOnHost && !s.mime) {
            s.forwardedLines = TextLines(source->ReadBody(parent));
            s.lines += static_cast<int32_t>(s.forwardedLines.size());
        }
    }
    doc.ReleaseContents(source);
    return found;
}

// ------------------------------------------------------------------ text mail

void CMailSend::AnnounceLongMail(int32_t lines, const char* prompt)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (block.m_nLongMail != 1 && lines <= LONG_MAIL_LINES)
        return;
    block.m_nLongMail = 2;
    m_engine.SendText("MEXP\r", true);
    m_engine.WaitFor1(prompt, false);
}

void CMailSend::Pause()
{
    if (const uint32_t delay = m_engine.m_pBlock->m_dwDelayAfterCr)
        SleepMs(delay);
}

bool CMailSend::StartText(Sending& s)
{
    const SendTexts& t = Texts();
    AnnounceLongMail(s.lines, "MAIL>");
    if (!s.forwardOnHost) {
        m_engine.SendText("COM\r", true);
        return m_engine.WaitFor1(t.textStart.c_str(), false) == 0;
    }
    m_engine.SendText(("FOR " + s.forwardedId + "\r").c_str(), true);
    if (m_engine.WaitFor2(t.textStart.c_str(), t.diamond.c_str(), false) != 1)
        return m_engine.m_pBlock->GetStatus() == PATROL_OK;
    // The host lost the mail since its list: the forward goes as a new mail, as
    // for a mail the list no longer shows (one of the MIME decision next time,
    // when it is sent as a MIME message).
    m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
    if (s.mime || !FindForwarded(s, true))
        return false;
    return StartText(s);
}

bool CMailSend::SendTextMail(Sending& s)
{
    CItem& entry = s.entry;
    if (!StartText(s))
        return false;
    m_engine.WaitFor1("\n", false);
    if (!(s.forwardOnHost && (entry.m_dwFlags & SEND_NO_SUBJECT) != 0)) {
        m_engine.SendText(("SUB:" + std::string(entry.m_szTitle) + "\r").c_str(), true);
        m_engine.WaitFor1("\n", false);
        Pause();
    }
    if (entry.m_szName[0] != '\0') {
        m_engine.SendText(("FROM:" + std::string(entry.m_szName) + "\r").c_str(), true);
        m_engine.WaitFor1("\n", false);
        Pause();
    }
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return false;
    s.copyOffset = PatrolOpenBodyFile(s.list.GetOwner());
    s.sentLines = m_engine.SendTextFile(&s.list, &entry, s.handle, s.copyLength);
    for (const std::string& line : s.forwardedLines) {
        m_engine.SendText(line.c_str(), true);
        m_engine.SendText("\r", true);
        m_engine.WaitFor1("\n", false);
        Pause();
        ++s.sentLines;
    }
    m_engine.SendText("/POST\r", true);
    return true;
}

// ------------------------------------------------------------------ MIME mail

bool CMailSend::SendMimeMail(ItemCursor& cursor, Sending& s)
{
    const SendTexts& t = Texts();
    CItem& entry = s.entry;
    ItemCursor request;
    request.m_nIndex = s.index;
    request.m_pItem = &entry;
    request.m_pList = &s.list;
    SafeStrCopyN(request.m_szHandle, cursor.m_szHandle, sizeof request.m_szHandle);
    char path[MIME_PATH_BUFFER] = {};
    if (SendToMain<WM_KAV_BUILDMIME>(Pointer<ItemCursor>{&request}, Pointer<char>{path}) == 0) {
        PatrolStatusText(IDS_NOT_SENT, entry.m_szTitle);
        return false;
    }
    path[sizeof path - 1] = '\0';
    const std::string file = path;
    struct Remove {
        const std::string& file;
        ~Remove() { std::filesystem::remove(file); }
    } remove{file};
    if (IPatrolTransfer* transfer = GetPatrolTransfer())
        transfer->ArmUpload(file);
    m_engine.SendText("UPL PROT:BPL TYPE:MIM\r", false);
    m_engine.WaitFor1(t.fileName.c_str(), false);
    m_engine.WaitFor1(t.colon.c_str(), false);
    m_engine.SendText(file.c_str(), true);
    m_engine.SendText("\r", true);
    const int r = m_engine.WaitFor2(t.subject.c_str(), t.diamond.c_str(), false);
    if (r == 1) {
        m_engine.WaitFor1("MAIL>", false);
        PatrolStatusText(IDS_NOT_SENT, entry.m_szTitle);
        return false;
    }
    m_engine.WaitFor1(t.colon.c_str(), false);
    m_engine.SendText(entry.m_szTitle, false);
    m_engine.SendText("\r", true);
    m_engine.WaitFor1(t.confirm.c_str(), false);
    m_engine.WaitFor1(t.colon.c_str(), false);
    m_engine.SendText("1\r", true);
    m_engine.WaitFor1(t.send.c_str(), false);
    m_engine.WaitFor1(t.colon.c_str(), false);
    m_engine.SendText("1\r", true);
    m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return false;
    // A forward sent anew files nothing: its text is the forwarded mail's.
    if (s.forward)
        return true;
    if (const int opened = s.list.OpenDataFile(0)) {
        m_engine.m_pBlock->SetStatusIfOk(opened);
        return false;
    }
    s.copyOffset = static_cast<int32_t>(s.list.GetDataLength());
    s.copyLength = s.list.ImportMailFile(file, &entry);
    s.list.CloseDataFile();
    entry.m_dwFlags |= SEND_FORWARD_MIME;
    return true;
}

// ------------------------------------------------------------------ binary mail

void CMailSend::UploadBinary(Sending& s)
{
    CItem& entry = s.entry;
    const char* type = (entry.m_dwFlags & SEND_TYPE_BIN) != 0   ? "BIN"
                       : (entry.m_dwFlags & SEND_TYPE_NAP) != 0 ? "NAP"
                                                                : "TXT";
    // Only the file announced here may go up, whatever name the host asks for.
    if (IPatrolTransfer* transfer = GetPatrolTransfer())
        transfer->ArmUpload(entry.m_strPath);
    m_engine.SendText(("UPL TYPE:" + std::string(type) + " PROT:BPL\r").c_str(), true);
    m_engine.WaitFor1(Texts().colon.c_str(), false);
    // The host files it under the name given: the file's own, not where it lies here.
    m_engine.SendText(GetFileNamePart(entry.m_strPath).c_str(), true);
    m_engine.SendText("\r", true);
}

// ------------------------------------------------------------------ the host's questions

bool CMailSend::AnswerQuestions(Sending& s)
{
    size_t next = 0;
    bool refused = false;
    for (;;) {
        int given = 0;
        int last = 0;
        if (!AnswerRound(s, next, given, refused, last))
            return false;
        if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
            return true;
        if (last != 1)
            break;
        // The host stopped asking for recipients: the sent text mail goes to the
        // rest by editing its recipients.
        if (next >= s.recipients.size() || s.binary || given == 0)
            break;
        m_engine.SendText("EDI\r", true);
        m_engine.WaitFor1(Texts().edit.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("2\r", true);
    }
    s.refusedOrLeft = refused || next < s.recipients.size();
    return true;
}

bool CMailSend::AnswerRound(Sending& s, size_t& next, int& given, bool& refused, int& last)
{
    const SendTexts& t = Texts();
    bool afterRecipient = false;
    bool firstLine = false;
    for (;;) {
        std::string text;
        last = m_engine.WaitMailPrompt(text);
        if (last != 0) {
            s.hostAnswer = HostWords(text, false);
            return true;
        }
        s.questioned = true;
        if (IsAbsenceNotice(text) && !StoreAbsenceNotice(s.list, s.index, text))
            return false;
        const std::string keyword = QuestionKeyword(text, firstLine);
        firstLine = false;
        if (afterRecipient && keyword == t.confirm) {
            ++s.accepted;
        } else if (afterRecipient) {
            refused = true;
            s.refusals.push_back(HostWords(text, true));
        }
        afterRecipient = false;
        if (keyword == t.to) {
            if (next < s.recipients.size()) {
                SendRecipient(s.recipients[next++], firstLine);
                afterRecipient = true;
                ++given;
            }
            m_engine.SendText("\r", true);
        } else if (keyword == t.subject) {
            if ((s.entry.m_dwFlags & SEND_NO_SUBJECT) == 0)
                m_engine.SendText(s.entry.m_szTitle, true);
            m_engine.SendText("\r", true);
        } else if (keyword == t.confirm || keyword == t.send) {
            m_engine.SendText("1\r", true);
        } else if (keyword == t.erase) {
            m_engine.SendText("2\r", true);
        } else {
            PatrolStatus(IDS_UNEXPECTED_PROMPT);
            last = -1;
            return true;
        }
        if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
            return true;
    }
}

void CMailSend::SendRecipient(const std::string& recipient, bool& firstLine)
{
    const bool newmail = m_engine.m_pDoc->m_bMailByNewmail;
    std::string r = recipient;
    if (newmail) {
        r = HostRecipient(recipient, true, MailGateways().m_strServiceDomain);
    } else if (!StartsWith(r, "INET:") && r.find('@') != std::string::npos) {
        m_engine.SendText("INET:", false);
    }
    m_engine.SendText(r.c_str(), true);
    // A forum's address shows its question before the lines about the forum.
    firstLine = r.size() >= 2 && r[0] == 'F' && !(r[1] >= 'A' && r[1] <= 'Z');
}

bool CMailSend::StoreAbsenceNotice(CItemArray& list, int32_t parent, const std::string& text)
{
    std::string notice = text.size() > 0 && text[0] == '\n' ? text.substr(1) : text;
    const size_t lastLf = notice.rfind('\n');
    notice.resize(lastLf == std::string::npos ? 0 : lastLf + 1);
    if (const int opened = list.OpenDataFile(0)) {
        m_engine.m_pBlock->SetStatusIfOk(opened);
        return false;
    }
    CItem child;
    child.m_nKind = KIND_ABSENCE_NOTICE;
    child.m_ftTime = GetLocalFileTime();
    child.m_nPatrol = m_engine.m_pDoc->m_nPatrol;
    child.m_nOffset = static_cast<int32_t>(list.GetDataLength());
    list.SeekDataEnd();
    list.WriteData(notice.data(), notice.size());
    list.CloseDataFile();
    child.m_nLength = static_cast<int32_t>(notice.size());
    child.m_nNew = static_cast<int32_t>(TextLines(notice).size());
    CopyField(child.m_szTitle, Texts().absenceTitle);
    ItemCursor c;
    c.m_nIndex = parent;
    c.m_pItem = &child;
    c.m_dwMask = IM_OFFSET | IM_LENGTH | IM_NEW | IM_KIND | IM_TIME | IM_TITLE | IM_PATROL;
    const int32_t added = list.InsertFromCursor(c);
    list.m_bModified = 1;
    if (added > 0)
        NotifyItemList(&list, added);
    return true;
}

// ------------------------------------------------------------------ the sent record

void CMailSend::MarkSent(Sending& s)
{
    CItem& entry = s.entry;
    CKavDoc& doc = *m_engine.m_pDoc;
    if (s.binary) {
        entry.m_nKind = KIND_FORWARDED_BINARY_MAIL;
    } else {
        // A mail of the MIME decision keeps its composed text; a forward of it
        // also its place in the unsent count.
        if (!s.mime) {
            ItemCursor c;
            c.m_nIndex = s.index;
            c.m_pItem = &entry;
            c.m_pList = &s.list;
            SendComm<KAV_COMM_RESERVEDSENT>({&c});
        }
        if (!s.mime || !s.forward)
            s.list.DecUnsentCount();
        entry.m_nKind = s.forward ? KIND_SENT_MAIL_2 : KIND_SENT_MAIL;
        entry.m_dwFlags |= ITEM_READ;
        entry.m_nNew = !s.mime ? s.sentLines : (s.forward ? 0 : 1);
        entry.m_nOffset = s.copyOffset;
        entry.m_nLength = s.copyLength;
        entry.m_nPatrol = doc.m_nPatrol;
    }
    entry.m_ftTime = GetLocalFileTime();
    entry.m_nReserve = -1;
    if (s.refusedOrLeft) {
        s.list.SetItemFlags(s.index, SEND_NOT_ALL_RECIPIENTS, SEND_NOT_ALL_RECIPIENTS);
        PatrolStatus(IDS_NOT_ALL_SENT);
        for (const std::string& refusal : s.refusals)
            PatrolStatusText(IDS_RECIPIENT_REFUSED, ("\"" + std::string(entry.m_szTitle) + "\" " + refusal).c_str());
    }
    s.list.m_bModified = 1;
}

// ------------------------------------------------------------------ other places

void CMailSend::SendPlaceMail(ItemCursor& cursor)
{
    WalkPlace(cursor, [&](CItemArray& list, int32_t i) { return SendPlaceOne(cursor, list, i); });
}

CMailSend::Walk CMailSend::SendPlaceOne(ItemCursor& cursor, CItemArray& list, int32_t index)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    const SendTexts& t = Texts();
    CItem& entry = *list.GetItem(index);
    if (m_engine.GoToPlace(cursor) != 0)
        return Walk::End;
    Sending s(list, index, entry, cursor.m_szHandle);
    AnnounceLongMail(entry.m_nNew, HOST_PROMPT_GT);
    m_engine.SendText("1\r", true);
    m_engine.WaitFor1(t.textStart.c_str(), false);
    m_engine.WaitFor1("\n", false);
    m_engine.SendText(("SUB:" + std::string(entry.m_szTitle) + "\r").c_str(), false);
    if (entry.m_szName[0] != '\0')
        m_engine.SendText(("FROM:" + std::string(entry.m_szName) + "\r").c_str(), false);
    if (block.GetStatus() != PATROL_OK)
        return Walk::End;
    s.copyOffset = PatrolOpenBodyFile(cursor.m_pItem);
    s.sentLines = m_engine.SendTextFile(&list, &entry, cursor.m_szHandle, s.copyLength);
    m_engine.SendText("/POST\r", true);
    // The questions of such a place ask for confirmation only.
    std::string text;
    while (m_engine.WaitMailPrompt(text) == 0) {
        s.questioned = true;
        if (IsAbsenceNotice(text) && !StoreAbsenceNotice(list, index, text))
            break;
        const std::string keyword = QuestionKeyword(text, false);
        if (keyword != t.confirm && keyword != t.send) {
            PatrolStatus(IDS_UNEXPECTED_PROMPT);
            break;
        }
        m_engine.SendText("1\r", true);
    }
    if (block.GetStatus() != PATROL_OK)
        return Walk::End;
    if (!s.questioned)
        return NotSent(s, HostWords(text, false));
    bool changed = false;
    Record(s, changed);
    return Walk::Next;
}
