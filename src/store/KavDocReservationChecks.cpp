// The reservations below the forums, checked before a patrol: the own patio's
// pending changes, the forums' short names and maintenance passwords, and every
// reserved entry of a place (posts, mails, deletions, comments). Also the
// records of the reserved entries that the reservation confirmation lists.

#include "store/KavDoc.h"

#include "platform/Codepage.h"
#include "store/DocSheets.h"
#include "store/EntryReservations.h"
#include "store/ItemKinds.h"
#include "store/PathUtil.h"
#include "store/PrePatrolCheckSteps.h"

#include <cstring>
#include <optional>

namespace {

constexpr uint32_t IDS_FILE_NOT_FOUND = 1106;              // "ﾌｧｲﾙ %1 が見つかりません。"
constexpr uint32_t IDS_FORUM_CODE_EMPTY = 1111;            // "%1 ﾌｫｰﾗﾑの略名が空です。"
constexpr uint32_t IDS_CONFIRM_OWNER_DELETE = 1187;        // "'%1' のﾒｯｾｰｼﾞの削除が予約されています。..."
constexpr uint32_t IDS_TOO_MANY_LINES = 18308;             // "\"%1\"\n行数が超過しています"
constexpr uint32_t IDS_NO_FILE_NAME = 18310;               // "\"%1\"\nﾌｧｲﾙ名が指定されていません。"
constexpr uint32_t IDS_NO_SEARCH_KEY = 18311;              // "\"%1\"\n検索ｷｰが設定されていません。"
constexpr uint32_t IDS_USER_PASSWORD_CHANGE = 28736;       // "'%1' の利用者ﾊﾟｽﾜｰﾄﾞの変更が予約されています。..."
constexpr uint32_t IDS_MAINTENANCE_PASSWORD_CHANGE = 28737; // "'%1' の保守ﾊﾟｽﾜｰﾄﾞの変更が予約されています。..."
constexpr uint32_t IDS_APPROVAL_CHANGE = 28740;            // "'%1' の入会承認方式の変更が予約されています。..."
constexpr uint32_t IDS_USER_PASSWORD_NEEDED = 28741;       // "'%1' をﾊﾟｽﾜｰﾄﾞ有りに変更するため、..."
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;    // "'%1' の保守ﾊﾟｽﾜｰﾄﾞが設定されていません"
constexpr uint32_t IDS_BAD_COMMENT_TARGET = 28750;         // "'%1' のｺﾒﾝﾄ先番号が不正です"
constexpr uint32_t IDS_DELETE_NOTE_TOO_LONG = 28752;       // "削除ﾒｯｾｰｼﾞは全角14文字以内にしてください"

// The entry reservations these checks read: 8 keeps a note for the host in
// m_strText as a delete does, 10 its comment target in m_nExtra.
constexpr int32_t kReserveSendMail = ENTRY_RSV_MAIL;
constexpr int32_t kReservePost = ENTRY_RSV_POST;
constexpr int32_t kReserveDelete = ENTRY_RSV_DELETE;
constexpr int32_t kReserveDeleteWithNote = ENTRY_RSV_HOLD;
constexpr int32_t kReserveComment = ENTRY_RSV_RELINK;

// Places before the forum folder are the mail places and templates, which the
// mail check covers.
constexpr int32_t kFirstCheckedPlace = PLACE_FORUMS;
// What the host takes: lines of a post and of a mail, the two owner messages'
// lines, and a deletion note of 14 double-byte characters.
constexpr int64_t kTextLinesMax = 3000;
// IsTooLong treats this limit and kTextLinesMax as exclusive, so 299 lines pass and 300 do not.
// The two owner limits below are inclusive: 100 lines and 1 line still pass.
constexpr int64_t kPostLinesMax = 300;
constexpr int64_t kOwnerMessageLinesMax = 100;
constexpr int64_t kOwnerOneLineMessageLines = 1;
// Compared with the m_nNumber of a KIND_OWNER_MESSAGE place, not with the number of an entry in
// its list.
constexpr int32_t kOwnerMessageNumber = 17;
constexpr int32_t kOwnerOneLineMessageNumber = 16;
// Measured against m_strText.size(), so it counts bytes, two for each double-byte character.
constexpr size_t kDeleteNoteMax = 28;
constexpr int32_t kApprovalWithPassword = 1;

// Where a failed check takes the member: a place, or an entry of its list.
struct CheckStop {
    // Checks of a place's own settings leave entry at -1. CheckReservedEntries is the one that
    // fills it, with the index in the place's list.
    int32_t place = -1;
    int32_t entry = -1;
};
using CheckResult = std::optional<CheckStop>;

// A child that is missing leaves the member at the place itself.
CheckStop ToMaintenanceChild(const CKavDoc& doc, int32_t place)
{
    const int32_t child = doc.GetPlaceTree()->FindChildByKind(place, KIND_MAINTENANCE);
    return {child >= 0 ? child : place, -1};
}

// An empty value on either side is no change: a first password, or a new one left blank, raises no
// question. Entering the current password again raises none either.
bool IsNewPassword(const std::string& current, const std::string& next)
{
    return !current.empty() && !next.empty() && current != next;
}

// Goes through the pending changes in turn and ends at the first one the member declines or that
// lacks a password. Stops about the maintenance password or the approval mode lead to the
// maintenance child; stops about the user password lead to the patio itself.
CheckResult CheckOwnPatio(CKavDoc& doc, int32_t index, const CItem& patio)
{
    const OwnPatioMaintenance& own = doc.m_OwnMaintenance;
    if (own.m_nModeChange != 0) {
        if (!AskBeforePatrol(IDS_APPROVAL_CHANGE, patio.m_szTitle))
            return ToMaintenanceChild(doc, index);
        // A mode change needs the current maintenance password, so it is required even when no new
        // one is pending.
        if (own.m_szPassword.empty()) {
            WarnBeforePatrol(IDS_NO_MAINTENANCE_PASSWORD, patio.m_szTitle);
            return ToMaintenanceChild(doc, index);
        }
        // Switching to approval with a password needs the new user password as well. With
        // m_nModeChange 1 and that field empty, the check stops here; with another nonzero mode it
        // goes on.
        if (own.m_nModeChange == kApprovalWithPassword && own.m_szNewUserPassword.empty()) {
            WarnBeforePatrol(IDS_USER_PASSWORD_NEEDED, patio.m_szTitle);
            return CheckStop{index, -1};
        }
    }
    // A patio that had no user password gets one: that is a change too.
    if (!own.m_szNewUserPassword.empty() && own.m_szNewUserPassword != patio.m_szID &&
        !AskBeforePatrol(IDS_USER_PASSWORD_CHANGE, patio.m_szTitle))
        return CheckStop{index, -1};
    // Asked last, and apart from the mode change: a patio with both pending gets both questions.
    if (IsNewPassword(own.m_szPassword, own.m_szNewPassword) &&
        !AskBeforePatrol(IDS_MAINTENANCE_PASSWORD_CHANGE, patio.m_szTitle))
        return ToMaintenanceChild(doc, index);
    return std::nullopt;
}

// The short name is required of every forum that gets here. The password question concerns just
// those flagged FORUM_MAINTAINED, and a forum without a maintenance record passes.
CheckResult CheckForum(CKavDoc& doc, int32_t index, const CItem& forum)
{
    if (forum.m_szCode[0] == '\0') {
        WarnBeforePatrol(IDS_FORUM_CODE_EMPTY, forum.m_szTitle);
        return CheckStop{index, -1};
    }
    if (!(forum.m_dwFlags & CKavDoc::FORUM_MAINTAINED))
        return std::nullopt;
    const MaintenanceRecord* record = doc.LookupMaintenanceRecord(forum.m_strPath.c_str());
    if (record && IsNewPassword(record->m_szPassword, record->m_szNewPassword) &&
        !AskBeforePatrol(IDS_MAINTENANCE_PASSWORD_CHANGE, forum.m_szTitle))
        return ToMaintenanceChild(doc, index);
    return std::nullopt;
}

// Covers both kinds of deletion. The question is asked for a plain delete outside the mail places
// when the entry's m_szCode differs from the session's user ID and the member wants the
// confirmation. The note's length is checked for either kind, after that question.
bool CheckDeletion(const CKavDoc& doc, const CItem& place, const CItem& entry)
{
    const int32_t kind = place.m_nKind;
    const bool mailPlace = kind == KIND_MAIL_FOLDER || kind == KIND_RECEIVED_MAIL_FOLDER;
    if (entry.m_nReserve == kReserveDelete && !mailPlace && kind != KIND_MAIL_SEND_RECORD &&
        doc.m_bConfirmOwnerDelete && std::strcmp(entry.m_szCode, doc.GetHostSession().m_szUserID) != 0 &&
        !AskBeforePatrol(IDS_CONFIRM_OWNER_DELETE, entry.m_szTitle))
        return false;
    // A note of 28 bytes passes and one of 29 fails. In the two mail folders the text is not
    // measured.
    if (!mailPlace && entry.m_strText.size() > kDeleteNoteMax) {
        WarnBeforePatrol(IDS_DELETE_NOTE_TOO_LONG);
        return false;
    }
    return true;
}

// Gives CheckReservedTitle the default title that suits the entry. The literals are converted to
// code page 932 before they are handed on.
std::string DefaultTitleOf(const CItem& entry)
{
    if (entry.m_nReserve == kReserveSendMail)
        return Utf8ToCp932("新しいﾒｰﾙ");
    return Utf8ToCp932(entry.m_nKind == KIND_UPLOAD_FILE ? "新しいﾌｧｲﾙ" : "新しいﾒｯｾｰｼﾞ");
}

// Of the owner message places only number 17 has its title checked; the one-line message, number
// 16, goes without. Conference folders, library folders and mails to an ID skip the title check
// too.
bool IsTitleChecked(const CItem& place)
{
    const int32_t kind = place.m_nKind;
    if (kind == KIND_OWNER_MESSAGE)
        return place.m_nNumber == kOwnerMessageNumber;
    return kind != KIND_CONFERENCE_FOLDER && kind != KIND_LIBRARY_FOLDER && kind != KIND_MAIL_TO_ID;
}

// The 3000-line limit holds for everything, mails included, and the 300-line limit for all but
// mails. A mail of 2999 lines passes, a post of 300 fails, and an owner one-line message fails at
// 2.
bool IsTooLong(const CItem& place, const CItem& entry, int64_t lines)
{
    const bool ownerMessage = place.m_nKind == KIND_OWNER_MESSAGE;
    return lines >= kTextLinesMax || (lines >= kPostLinesMax && entry.m_nReserve != kReserveSendMail) ||
           (ownerMessage && place.m_nNumber == kOwnerMessageNumber && lines > kOwnerMessageLinesMax) ||
           (ownerMessage && place.m_nNumber == kOwnerOneLineMessageNumber && lines > kOwnerOneLineMessageLines);
}

// The library's upload file and the search key of a library, a board or a
// forum's board.
bool CheckUploadAndKey(const CItem& place, const CItem& entry)
{
    const int32_t kind = place.m_nKind;
    if (kind == KIND_LIBRARY) {
        if (entry.m_strPath.empty()) {
            WarnBeforePatrol(IDS_NO_FILE_NAME, entry.m_szTitle);
            return false;
        }
        if (!IsExistingFile(entry.m_strPath)) {
            WarnBeforePatrol(IDS_FILE_NOT_FOUND, entry.m_szTitle);
            return false;
        }
    }
    // A library entry comes here after its file was found, so it must have both a file and a key.
    // Boards need the key alone.
    if ((kind == KIND_LIBRARY || kind == KIND_BOARD || kind == KIND_FORUM_BOARD) && entry.m_strText.empty()) {
        WarnBeforePatrol(IDS_NO_SEARCH_KEY, entry.m_szTitle);
        return false;
    }
    return true;
}

// Checks the title, then the length, then the upload file and key, and ends at the first failure.
// The session's long-mail mark is set last, so an entry that fails a check does not set it.
bool CheckSending(CKavDoc& doc, const CItem& place, const CItem& entry)
{
    if (IsTitleChecked(place) && !CheckReservedTitle(entry, DefaultTitleOf(entry)))
        return false;
    // For an entry to be sent, m_nNew is taken as the line count of its own text; attached files
    // and the name line are added to it.
    int64_t lines = entry.m_nNew;
    // In a library m_strPath names the upload file, which CheckUploadAndKey looks at, so its lines
    // are not counted as text. A binary mail's attachments are left out of the count as well.
    if (entry.m_nKind != KIND_BINARY_MAIL && place.m_nKind != KIND_LIBRARY) {
        AttachedSize size;
        if (!CountAttachedFiles(entry.m_strPath, size))
            return false;
        lines += size.lines;
    }
    const bool mail = entry.m_nReserve == kReserveSendMail;
    // A filled m_szName costs a mail one more line: 2999 lines of text then make 3000, which is
    // over the limit.
    if (mail && entry.m_szName[0] != '\0')
        ++lines;
    if (IsTooLong(place, entry, lines)) {
        WarnBeforePatrol(IDS_TOO_MANY_LINES, entry.m_szTitle);
        return false;
    }
    if (!CheckUploadAndKey(place, entry))
        return false;
    // The mark is raised here and not lowered, so one long mail is enough and shorter ones after
    // it leave it at 1.
    if (mail && lines > LONG_MAIL_LINES)
        doc.GetHostSession().m_nLongMail = 1;
    return true;
}

// Picks the check by reservation value. False means that the entry must stop the patrol, because
// of a warning given or a question declined.
bool CheckReservedEntry(CKavDoc& doc, const CItem& place, const CItem& entry)
{
    switch (entry.m_nReserve) {
    case kReserveDelete:
    case kReserveDeleteWithNote:
        return CheckDeletion(doc, place, entry);
    case kReserveComment:
        // A comment can point only to an earlier entry: number 12 may comment on 11, but not on 12
        // itself or on 13.
        if (entry.m_nExtra >= entry.m_nNumber) {
            WarnBeforePatrol(IDS_BAD_COMMENT_TARGET, entry.m_szTitle);
            return false;
        }
        return true;
    case kReserveSendMail:
    case kReservePost:
        return CheckSending(doc, place, entry);
    // Other reservation values have nothing to check and must not hold up the patrol.
    default:
        return true;
    }
}

// The first index of the list that may hold a reservation.
int32_t FirstReservedIndex(const CItemArray& list)
{
    // A start of 0 or less means that no first reservation is noted, so the search begins at index
    // 1. Index 0 is not looked at in either case.
    return list.m_nFirstReserved > 0 ? list.m_nFirstReserved : 1;
}

// Loads the place's list, checks its reserved entries in order and returns the first that fails,
// with its index so that it can be shown.
CheckResult CheckReservedEntries(CKavDoc& doc, int32_t index, const CItem& place)
{
    CItemArray* list = doc.LoadContentsByIndex(index, false);
    if (list == nullptr)
        return std::nullopt;  // a list that cannot be read holds nothing to send
    CheckResult stop;
    // A failure ends the loop through stop instead of returning at once, because the list must
    // still be released below.
    for (int32_t i = FirstReservedIndex(*list); i < list->GetCount() && !stop; ++i) {
        const CItem& entry = *list->GetItem(i);
        // Values below 2 do not count as reservations of an entry; CollectReservedMessages draws
        // the same line.
        if (entry.m_nReserve >= 2 && !CheckReservedEntry(doc, place, entry))
            stop = CheckStop{index, i};
    }
    doc.ReleaseContents(list);
    return stop;
}

bool IsOwnPatio(const CKavDoc& doc, const CItem& place)
{
    return place.m_nKind == KIND_PATIO && std::strcmp(place.m_szCode, doc.GetHostSession().m_szUserID) == 0;
}

// The place's own settings come first, and its entries are looked at only when those pass. The
// PLACE_HAS_RESERVED flag decides whether the list is loaded at all, so a place with reserved
// entries but no flag would go unchecked.
CheckResult CheckPlace(CKavDoc& doc, int32_t index, const CItem& place)
{
    CheckResult stop;
    if (IsOwnPatio(doc, place))
        stop = CheckOwnPatio(doc, index, place);
    else if (place.m_nKind == KIND_FORUM)
        stop = CheckForum(doc, index, place);
    if (!stop && (place.m_dwFlags & PLACE_HAS_RESERVED))
        stop = CheckReservedEntries(doc, index, place);
    return stop;
}

}  // namespace

// Walks the places in index order, leaving out those in the trash. The first failed check takes
// the member to the spot and returns false, with the later places not yet checked. True means that
// no check stopped the walk.
bool CKavDoc::CheckReservationsBeforePatrol()
{
    for (int32_t index = kFirstCheckedPlace; index < GetItemCount(); ++index) {
        const CItem* place = GetItem(index);
        if (place == nullptr || IsInTrash(index))
            continue;
        if (const CheckResult stop = CheckPlace(*this, index, *place)) {
            ShowPlace(stop->place, stop->entry, true);
            return false;
        }
    }
    return true;
}

// Appends to records without clearing it. Unlike the check, it starts at index 1 and so includes
// the mail places. The records hold raw pointers into the lists and the place tree; the caller
// must hand them to FreeReservedMessageList when done.
void CKavDoc::CollectReservedMessages(std::vector<ReservedEntryRecord>& records)
{
    for (int32_t index = 1; index < GetItemCount(); ++index) {
        CItem* place = GetItem(index);
        if (place == nullptr || IsInTrash(index) || !(place->m_dwFlags & PLACE_HAS_RESERVED))
            continue;
        CItemArray* list = LoadContentsByIndex(index, false);
        if (list == nullptr)
            continue;
        for (int32_t i = FirstReservedIndex(*list); i < list->GetCount(); ++i) {
            CItem* entry = list->GetItem(i);
            if (entry->m_nReserve < 2)
                continue;
            {
                // Each record takes its own reference, since the loader's is given back after the
                // loop while the record still points into the list. A list with three reserved
                // entries gets three. The count is changed under m_csContents.
                CSingleLock lock(m_csContents);
                list->AddRef();
            }
            records.push_back({entry, place, i, index, list});
        }
        ReleaseContents(list);
    }
}

// Gives back the one reference that each record took. The entry pointers must not be used
// afterwards; clearing the vector keeps a second call from releasing the lists again.
void CKavDoc::FreeReservedMessageList(std::vector<ReservedEntryRecord>& records)
{
    for (ReservedEntryRecord& record : records)
        ReleaseContents(record.m_pList);
    records.clear();
}
