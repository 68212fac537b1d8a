// The mail send record: SDL, CON SDL and CAN.

#include "patrol/MailSendRecord.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostColumns.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "patrol/ReservedWalk.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <cstdlib>

namespace {

constexpr uint32_t IDS_CANCEL_AMBIGUOUS = 28687;  // "同じ送信日の同じ題名の同じ宛先のﾒｰﾙが複数あるので、削除できません"
constexpr uint32_t IDS_CANCEL_FAILED = 28694;     // "送信済みﾒｰﾙを削除できませんでした"

// The host's texts in code page 932, as the waits need them. The menus and yes/no questions stop
// before their closing bracket, so the choices behind do not matter.
struct RecordTexts {
    std::string header = Utf8ToCp932("送信日  受信日時      宛先ID        名前\r\n");
    std::string headerStart = Utf8ToCp932("送信日  受信日時");
    std::string compressMenu = Utf8ToCp932("編集処理 (1:圧縮");
    std::string compressAsk = Utf8ToCp932("圧縮 (1:する");
    std::string cancelHeader = Utf8ToCp932("送信日　題名\r\n");
    std::string cancelMessage = Utf8ToCp932("削除メッセージの入力");
    std::string cancelConfirm = Utf8ToCp932("削除 (1:削除する");
    std::string cancelled = Utf8ToCp932("－削除完了－");
    std::string nextId = Utf8ToCp932("削除対象IDの入力");
    std::string colon = Utf8ToCp932("：");
};

const RecordTexts& Texts()
{
    static const RecordTexts texts;
    return texts;
}

// The sent list and the cancel list both get their dates through here, so CancelOne can compare
// them for equality.
FileTime MonthDay(const std::string& text)
{
    return ParseDateTime(text, PDT_NO_YEAR | PDT_DATE_ONLY);
}

// The lines of a capture cut at each CR (the LF after it starts the next line).
std::vector<std::string> CutLines(const std::string& capture)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < capture.size()) {
        const size_t cr = capture.find('\r', start);
        lines.push_back(capture.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
        if (cr == std::string::npos)
            break;
        start = cr + 1;
        // The LF belongs to neither line, so the fixed columns count from a line's first real
        // character: "A\r\n\r\nB" gives "A", "" and "B".
        if (start < capture.size() && capture[start] == '\n')
            ++start;
    }
    return lines;
}

}  // namespace

// Reads two lines for each mail: date, receipt, ID and name by fixed columns, then the title. The
// first pair without '/' in column 2 ends the reading with false, but the records read before it
// stay in the vector, and the caller stores them.
bool CMailSendRecord::ParseSentList(const std::string& capture, bool newmail, std::vector<CItem>& records)
{
    const std::vector<std::string> lines = CutLines(capture);
    for (size_t i = 0; i < lines.size(); i += 2) {
        const std::string& first = lines[i];
        if (first.size() < 3 || first[2] != '/')
            return false;
        CItem rec;
        rec.m_nKind = KIND_SEND_STATUS;
        rec.m_ftTime = MonthDay(first.substr(0, 5));
        // The receipt column holds a time, the word DELETED, or blanks for a mail not yet
        // received, which leaves the receipt time unset. A deleted mail gets the same flag that
        // CancelOne sets after a cancel.
        const std::string receipt = Mid(first, 8, 11);
        if (receipt.compare(0, 7, "DELETED") == 0)
            rec.m_dwFlags = ITEM_TITLE_FIXED;
        else if (receipt.find_first_not_of(' ') != std::string::npos)
            rec.m_ftTime2 = ParseDateTime(receipt, PDT_NO_YEAR);
        // NEWMAIL makes the ID column 34 wide instead of 14, which moves the name from column 36
        // to 56.
        rec.m_strText = TrimRightString(newmail ? Mid(first, 22, 34) : Mid(first, 22, 14));
        CopyField(rec.m_szName, TrimRightString(newmail ? Mid(first, 56) : Mid(first, 36)));
        // A capture cut off after a first line still gives a record, just without its title.
        if (i + 1 < lines.size())
            CopyField(rec.m_szTitle, Mid(lines[i + 1], 6));
        records.push_back(std::move(rec));
    }
    return true;
}

// Fetches the host's list with SDL and merges it into the stored one: known mails are updated,
// others inserted. Without a list from the host the stored one stays untouched.
void CMailSendRecord::ListSentMail(ItemCursor& cursor)
{
    CKavDoc* doc = m_engine.m_pDoc;
    if (!doc || m_engine.GoToPlace(cursor) != 0)
        return;
    HostSessionBlock& block = *m_engine.m_pBlock;
    const RecordTexts& t = Texts();
    const bool newmail = doc->m_bMailByNewmail;
    m_engine.SendText("SDL\r", true);
    int r;
    // With NEWMAIL just the start of the header is compared, so the rest of its line has to be
    // read away before the capture begins.
    if (newmail) {
        r = m_engine.WaitFor2(t.headerStart.c_str(), HOST_PROMPT_MAIL, false);
        if (r == 0)
            m_engine.WaitFor1("\r\n", false);
    } else {
        r = m_engine.WaitFor2(t.header.c_str(), HOST_PROMPT_MAIL, false);
    }
    if (r != 0)
        return;
    std::string capture;
    if (m_engine.CaptureUntil1(capture, HOST_PROMPT_MAIL) < 0 || capture.empty())
        return;
    std::vector<CItem> records;
    if (!ParseSentList(capture, newmail, records))
        block.SetStatusIfOk(PATROL_UNEXPECTED_PROMPT);

    CItemArray* list = doc->LoadContents2(cursor.m_pItem);
    if (!list)
        return;
    // Flags and receipt time are written but not matched, since they change after sending: a mail
    // first listed without a receipt must be found again once it has one.
    constexpr uint32_t kMatch = IM_KIND | IM_TIME | IM_TITLE | IM_NAME | IM_TEXT | IM_PATROL | IM_PATROL_DIFFERS;
    constexpr uint32_t kFields = IM_KIND | IM_FLAGS | IM_TIME | IM_TIME2 | IM_TITLE | IM_NAME | IM_TEXT | IM_PATROL;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        it->m_nPatrol = doc->m_nPatrol;
        ItemCursor c;
        c.m_pItem = &*it;
        c.m_dwMask = kMatch;
        const int32_t found = list->FindMatching(c);
        c.m_dwMask = kFields;
        // Index 0 counts as not found, here and after the insert.
        if (found > 0) {
            c.m_nIndex = found;
            list->UpdateFromCursor(c);
            // A mail already received or deleted leaves nothing to cancel, so the reservation on
            // its record goes.
            if (it->m_ftTime2 != 0 || (it->m_dwFlags & ITEM_TITLE_FIXED) != 0)
                list->ClearReservationId(found);
            NotifyItemList(list, found);
        } else {
            c.m_nIndex = 0;
            const int32_t index = list->InsertFromCursor(c);
            if (index > 0)
                NotifyItemView(list, index);
        }
    }
    // Inserts shift the entries and cleared reservations drop out, so the index has to be found
    // anew.
    list->SetFirstReservedIndex(list->FindFirstReserved());
    list->m_bModified = 1;
    doc->ReleaseContents(list);

    // Compression comes after the list is stored; the returns above skip it when nothing was
    // captured. If the prompt comes instead of the menu, no "1" is sent, as the prompt would take
    // it for a command.
    if ((cursor.m_pItem->m_dwFlags & SEND_RECORD_COMPRESS) != 0) {
        m_engine.SendText("CON SDL\r", true);
        if (m_engine.WaitFor2(t.compressMenu.c_str(), HOST_PROMPT_MAIL, false) == 0) {
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            m_engine.SendText("1\r", true);
            m_engine.WaitFor1(t.compressAsk.c_str(), false);
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            m_engine.SendText("1\r", true);
            m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
        }
    }
}

void CMailSendRecord::CancelSentMail(ItemCursor& cursor)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (!doc || block.GetStatus() != PATROL_OK || !cursor.m_pItem ||
        (cursor.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return;
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return;
    // True goes on with the next entry, so entries reserved for something other than deletion are
    // passed over; only Walk::End from CancelOne stops the walk.
    ForEachReservedEntry(*list, block, [&](int32_t i, CItem& entry) {
        return entry.m_nReserve != ENTRY_RSV_DELETE || CancelOne(cursor, entry, i, *list) != Walk::End;
    });
    // As in the mail list: the index stays at the first entry still reserved.
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(list->FindFirstReserved());
    list->m_bModified = 1;
    doc->ReleaseContents(list);
}

// Asks the host for the mails sent to the entry's ID and cancels the one with the same date and
// title. It gives up the choice when several match, and each way out with Walk::Next has led the
// host back towards its prompt for the next entry.
CMailSendRecord::Walk CMailSendRecord::CancelOne(ItemCursor& cursor, CItem& entry, int32_t index, CItemArray& list)
{
    if (m_engine.GoToPlace(cursor) != 0)
        return Walk::End;
    const RecordTexts& t = Texts();
    m_engine.SendText(("CAN " + entry.m_strText + "\r").c_str(), true);
    const int r = m_engine.WaitFor2(t.cancelHeader.c_str(), "MAIL>", false);
    if (r < 0)
        return Walk::End;
    // The prompt came at once, so there is no list to choose from. Dropping the reservation keeps
    // later patrols from trying this mail again.
    if (r == 1) {
        entry.m_nReserve = -1;
        list.m_bModified = 1;
        PatrolStatus(IDS_CANCEL_FAILED);
        NotifyItemList(&list, index);
        return Walk::Next;
    }
    std::string capture;
    if (m_engine.CaptureUntil1(capture, HOST_PROMPT_GT) < 0)
        return Walk::End;
    int number = 0;
    int candidates = 0;
    // Columns 0 to 3 hold the number, 6 to 10 the date, and the title starts at 14: "   3  05/12
    // Hello" gives 3, 05/12 and "Hello". Shorter lines have no title and are skipped. Counting
    // goes on after the first match so that duplicates are noticed.
    for (const std::string& line : CutLines(capture)) {
        if (line.size() <= 14)
            continue;
        if (MonthDay(Mid(line, 6, 5)) != entry.m_ftTime || Mid(line, 14) != entry.m_szTitle)
            continue;
        if (++candidates == 1)
            number = std::atoi(line.substr(0, 4).c_str());
    }
    if (candidates > 1)
        PatrolStatus(IDS_CANCEL_AMBIGUOUS);
    // atoi gives 0 for a column without a number, and that is never sent as a choice.
    if (candidates == 1 && number > 0) {
        m_engine.SendText((std::to_string(number) + "\r").c_str(), true);
        m_engine.WaitFor1(t.cancelMessage.c_str(), false);
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText("\r", false);
        m_engine.WaitFor1(t.cancelConfirm.c_str(), false);
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText("1\r", false);
        // Only the host's own word of completion marks the entry deleted and ends its reservation;
        // otherwise, as with an ambiguous match, it stays reserved.
        if (m_engine.WaitFor1(t.cancelled.c_str(), false) == 0) {
            list.SetItemFlags(index, ITEM_TITLE_FIXED, ITEM_TITLE_FIXED);
            entry.m_nReserve = -1;
            list.m_bModified = 1;
        }
    } else {
        // No number to give: an empty answer leaves the host's number prompt.
        m_engine.SendText("\r", true);
    }
    // The host may ask for a further ID; an empty answer declines and brings back the prompt.
    if (m_engine.WaitFor2(t.nextId.c_str(), "MAIL>", false) == 0) {
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText("\r", false);
        m_engine.WaitFor1("MAIL>", false);
    }
    NotifyItemList(&list, index);
    return m_engine.m_pBlock->GetStatus() == PATROL_OK ? Walk::Next : Walk::End;
}
