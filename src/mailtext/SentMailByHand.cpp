/*
 * Stores a hand-entered sent mail as one list entry plus its body in the list's data file.
 * AddSentMailByHand checks the line count, opens the list, writes the body, inserts the entry that
 * points at it and closes the list again.
 */
#include "mailtext/SentMailByHand.h"

#include "mailtext/LogImportRun.h"

#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <algorithm>

// An empty body counts as 1 line, and "a\r\nb" as 2; a closing CR LF adds one more.
int32_t CountBodyLines(const std::string& body)
{
    return static_cast<int32_t>(std::count(body.begin(), body.end(), '\r')) + 1;
}

bool AddSentMailByHand(CKavDoc& doc, int32_t index, const SentMailText& mail)
{
    const int32_t lines = CountBodyLines(mail.body);
    if (lines >= SENT_MAIL_MAX_LINES)
        return false;
    doc.RecordPatrolTime();
    CItemArray* list = OpenImportList(doc, index);
    if (list == nullptr)
        return false;
    // Taken before the write, because it becomes the entry's m_nOffset. The end of the body must
    // stay within INT32_MAX, or the two casts below would lose bits.
    const int64_t offset = list->GetDataPosition();
    const bool written = offset >= 0 && offset + static_cast<int64_t>(mail.body.size()) <= INT32_MAX &&
                         list->WriteData(mail.body.data(), mail.body.size());
    if (written) {
        CItem item;
        item.m_nOffset = static_cast<int32_t>(offset);
        item.m_nLength = static_cast<int32_t>(mail.body.size());
        item.m_nPatrol = doc.m_nPatrol;
        item.SetTitle(mail.subject.c_str());
        item.SetName(mail.from.c_str());
        item.m_strText = mail.to;
        item.m_ftTime = ParseDate(mail.date, 0);
        item.m_nNumber = 0;
        item.m_nKind = KIND_SENT_MAIL;
        item.m_nNew = lines;
        ItemCursor cursor;
        cursor.m_pItem = &item;
        cursor.m_pList = list;
        cursor.m_nIndex = 0;
        cursor.m_dwMask = IM_OFFSET | IM_NEW | IM_KIND | IM_TIME | IM_TITLE | IM_NAME | IM_TEXT | IM_PATROL | IM_LENGTH;
        list->InsertFromCursor(cursor);
        list->m_bModified = 1;
    }
    CloseImportList(doc, list);
    return written;
}
