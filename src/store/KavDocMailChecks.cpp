// The recipients of reserved mail: names of the address book resolved to their
// addresses and the addresses classified, for the pre-patrol check, the mail
// send of the patrol (WM_KAV_RESOLVEADDR) and the building of Internet mail.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "platform/Codepage.h"
#include "store/EntryReservations.h"
#include "store/ItemKinds.h"
#include "store/MailAddress.h"
#include "store/PathUtil.h"
#include "store/PrePatrolCheckSteps.h"

#include <cstring>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Three letters, five digits and then nothing but blanks: the host pads IDs
// that members copied from its own lists.
bool IsPaddedUserID(std::string_view id)
{
    if (id.size() < 8)
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (!(i < 3 ? IsUpperLetter(id[i]) : IsDigit(id[i])))
            return false;
    return id.find_first_not_of(' ', 8) == std::string_view::npos;
}

// The address of the book's entry of that name; RESOLVE_SAME_NAME when two carry
// it, and the name itself when none does.
int LookUpName(const CAddrArray* book, std::string_view name, std::string& address)
{
    address = name;
    if (book == nullptr)
        return 0;
    bool found = false;
    for (int32_t i = 0; i < book->GetCount(); ++i) {
        const CAddr* entry = book->GetAt(i);
        if (entry == nullptr || entry->m_nKind != CAddr::ADDRESS || entry->m_strName != name)
            continue;
        if (found)
            return CKavDoc::RESOLVE_SAME_NAME;
        found = true;
        address = entry->m_strAddress;
    }
    return 0;
}

// The address's flag, or RESOLVE_INVALID for a user ID that the check refuses.
int ClassifyAddress(std::string_view address, bool checkIDs, bool byNewmail)
{
    if (StartsWith(address, "PCV>"))
        return RECIPIENT_PCV;
    if (StartsWith(address, "NTT>"))
        return RECIPIENT_NTT;
    if (StartsWith(address, "CIS>"))
        return RECIPIENT_CIS;
    if (StartsWith(address, "INET:") || HasAtSign(address))
        return RECIPIENT_INET;
    // Mail that goes out through NEWMAIL is addressed by the host's own prompt,
    // which checks the ID itself.
    if (byNewmail)
        return 0;
    if (address.size() >= 2 && address[0] == 'F' && address[1] >= '0' && address[1] <= '8')
        return RECIPIENT_F_CODE;
    if (checkIDs && !IsPaddedUserID(address))
        return CKavDoc::RESOLVE_INVALID;
    return 0;
}

}  // namespace

int CKavDoc::ResolveMailAddresses(std::string& out, std::string_view list) const
{
    out.clear();
    // A list that does not fit whole is refused rather than cut, which could
    // split a name and send the mail to somebody else.
    if (list.size() >= RESOLVED_ADDRESSES_SIZE)
        return RESOLVE_TOO_LONG;
    int flags = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        std::string address;
        int result = LookUpName(GetAddrBook(), name, address);
        if (result >= 0)
            result = ClassifyAddress(address, m_bCheckMailIDs, m_bMailByNewmail);
        const size_t separator = out.empty() ? 0 : 1;
        if (result >= 0 && out.size() + separator + address.size() >= RESOLVED_ADDRESSES_SIZE)
            result = RESOLVE_TOO_LONG;
        if (result < 0) {
            out.clear();
            return result;
        }
        flags |= result;
        if (separator)
            out += ',';
        out += address;
    }
    return flags;
}

int CKavDoc::ResolveMailAddresses(char* out, const char* list) const
{
    std::string resolved;
    const int result = list ? ResolveMailAddresses(resolved, std::string_view(list)) : RESOLVE_INVALID;
    if (out)
        std::memcpy(out, resolved.c_str(), resolved.size() + 1);
    return result;
}

// ---------------------------------------------------------------- reserved mail

namespace {

constexpr uint32_t IDS_NO_RECIPIENT = 1050;         // "宛先IDが正しく指定されていません"
constexpr uint32_t IDS_RECIPIENTS_TOO_LONG = 1088;  // "宛先IDが長すぎます。"
constexpr uint32_t IDS_FILE_NOT_FOUND = 1106;       // "ﾌｧｲﾙ %1 が見つかりません。"
constexpr uint32_t IDS_SAME_NAME_TWICE = 1237;      // "ｱﾄﾞﾚｽ帳に同じ名前が2つ以上存在します"
constexpr uint32_t IDS_TOO_MANY_LINES = 18308;      // "\"%1\"\n行数が超過しています"
constexpr uint32_t IDS_NO_FILE_NAME = 18310;        // "\"%1\"\nﾌｧｲﾙ名が指定されていません。"

// What the host takes in one mail: bytes of a MIME mail, lines of a plain one
// and of a forward's covering text. Past the long-mail size the mail phase
// sends in smaller steps.
constexpr int64_t kMimeMailBytesMax = 750000;
constexpr int64_t kMailLinesMax = 3000;
constexpr int64_t kForwardLinesMax = 10;
constexpr uint32_t FORWARD_AS_MIME = 0x800000;
constexpr uint32_t FORWARD_NO_COVER_LINE = 0x10;

bool IsMailToSend(const CItem& entry)
{
    return (entry.m_nKind == KIND_MAIL_TO_SEND || entry.m_nKind == KIND_FORWARD_MAIL ||
            entry.m_nKind == KIND_BINARY_MAIL) &&
           entry.m_nReserve == ENTRY_RSV_MAIL;
}

// The recipient flags, or a RESOLVE_* code; no address at all is no recipient.
int ResolveEntryRecipients(const CKavDoc& doc, const CItem& entry)
{
    std::string resolved;
    const int result = doc.ResolveMailAddresses(resolved, entry.m_strText);
    return result >= 0 && resolved.empty() ? CKavDoc::RESOLVE_INVALID : result;
}

uint32_t ResolveErrorMessage(int error)
{
    switch (error) {
    case CKavDoc::RESOLVE_SAME_NAME:
        return IDS_SAME_NAME_TWICE;
    case CKavDoc::RESOLVE_TOO_LONG:
        return IDS_RECIPIENTS_TOO_LONG;
    default:
        return IDS_NO_RECIPIENT;
    }
}

bool CheckBinaryMailFile(const CItem& entry)
{
    if (entry.m_strPath.empty()) {
        WarnBeforePatrol(IDS_NO_FILE_NAME, entry.m_szTitle);
        return false;
    }
    if (!IsExistingFile(entry.m_strPath)) {
        WarnBeforePatrol(IDS_FILE_NOT_FOUND, entry.m_strPath);
        return false;
    }
    return true;
}

// A forward goes as MIME exactly when it forwards a stored multipart mail;
// other mail as the mail place's MIME mode (its m_nNew) says.
bool IsSentAsMime(const CItem& mailPlace, const CItem& entry, uint32_t recipientFlags)
{
    if (entry.m_nKind == KIND_FORWARD_MAIL)
        return (entry.m_dwFlags & FORWARD_AS_MIME) != 0;
    return IsMimeSendNeeded(mailPlace.m_nNew, !entry.m_strPath.empty(), recipientFlags);
}

bool CheckMailSize(HostSessionBlock& block, const CItem& mailPlace, const CItem& entry, uint32_t recipientFlags)
{
    AttachedSize size;
    if (!CountAttachedFiles(entry.m_strPath, size))
        return false;
    const bool forward = entry.m_nKind == KIND_FORWARD_MAIL;
    int64_t lines = entry.m_nNew + size.lines;
    if (!(forward && (entry.m_dwFlags & FORWARD_NO_COVER_LINE)))
        ++lines;
    if (entry.m_szName[0] != '\0')
        ++lines;
    const bool mime = IsSentAsMime(mailPlace, entry, recipientFlags);
    const bool tooLong =
        mime ? size.bytes > kMimeMailBytesMax : lines > kMailLinesMax || (forward && lines > kForwardLinesMax);
    if (tooLong) {
        WarnBeforePatrol(IDS_TOO_MANY_LINES, entry.m_szTitle);
        return false;
    }
    if (!mime && lines > LONG_MAIL_LINES)
        block.m_nLongMail = 1;
    return true;
}

bool CheckMailEntry(CKavDoc& doc, const CItem& mailPlace, const CItem& entry)
{
    const int recipients = ResolveEntryRecipients(doc, entry);
    if (recipients < 0) {
        WarnBeforePatrol(ResolveErrorMessage(recipients));
        return false;
    }
    if (!CheckReservedTitle(entry, Utf8ToCp932("新しいﾒｰﾙ")))
        return false;
    if (entry.m_nKind == KIND_BINARY_MAIL)
        return CheckBinaryMailFile(entry);
    return CheckMailSize(doc.GetHostSession(), mailPlace, entry, static_cast<uint32_t>(recipients));
}

// The index of the first reserved mail that fails, 0 when all pass.
int32_t FindFailingMail(CKavDoc& doc, const CItem& place, const CItemArray& list)
{
    for (int32_t i = 1; i < list.GetCount(); ++i) {
        const CItem& entry = *list.GetItem(i);
        if (IsMailToSend(entry) && !CheckMailEntry(doc, place, entry))
            return i;
    }
    return 0;
}

}  // namespace

bool CKavDoc::CheckOutgoingMail()
{
    m_pHostSession->m_nLongMail = 0;
    // An open compose window keeps its text until told to store it.
    UpdateAllViews(HINT_COMMIT_EDIT, nullptr);
    for (const int32_t placeIndex : {PLACE_RECEIVED_MAIL, PLACE_SENT_MAIL}) {
        const CItem* place = GetItem(placeIndex);
        if (place == nullptr || IsInTrash(placeIndex))
            continue;
        CItemArray* list = LoadContentsByIndex(placeIndex, false);
        if (list == nullptr)
            continue;
        const int32_t failed = FindFailingMail(*this, *place, *list);
        ReleaseContents(list);
        if (failed > 0) {
            ShowPlace(placeIndex, failed, true);
            return false;
        }
    }
    return true;
}
