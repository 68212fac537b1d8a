/*
 * Uploads one composed text and its attachments in small steps while writing a copy to a place's
 * body file. OpenBodyFile opens the copy and OpenSendText prepares the text; SendNextLine is then
 * called until it returns 0. All steps share the state of one object: m_nAttachment tells whether
 * text or attachments are going out, and the copy is optional, since the host gets its lines even
 * when no body file is open.
 */
#include "patrol/SendText.h"

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "mailtext/ComDoc.h"
#include "mailtext/TemplateFields.h"
#include "store/ComposedText.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

namespace {

constexpr uint32_t IDS_CANNOT_OPEN = 28689;  // "%1 がｵｰﾌﾟﾝできません"

// Kinds whose attached files travel uuencoded after the text.
bool CarriesAttachments(int32_t kind)
{
    return kind == KIND_MAIL_TO_SEND || kind == KIND_FORWARD_MAIL || kind == KIND_POST || kind == KIND_POST_OFFLINE;
}

}  // namespace

CSendText& GetSendText()
{
    static CSendText sendText;
    return sendText;
}

int32_t CSendText::OpenBodyFile(CKavDoc& doc, CItem* place)
{
    // An upload the patrol abandoned leaves its file open; this one takes over.
    m_copy.close();
    // Closing a stream that was not open sets its fail bit, which is cleared here.
    m_copy.clear();
    if (!place)
        return 0;
    CItemArray* list = doc.LoadContents2(place);
    const std::string path = list ? list->MakeDataFileName() : std::string();
    doc.ReleaseContents(list);
    if (!path.empty())
        m_copy.open(path, std::ios::binary | std::ios::app);
    // Covers both a missing path and a failed open.
    if (!m_copy.is_open()) {
        doc.AddEventLogFormat(IDS_CANNOT_OPEN, path);
        return 0;
    }
    // In append mode the position before the first write need not be the end, so the seek makes
    // tellp give the existing length.
    m_copy.seekp(0, std::ios::end);
    return static_cast<int32_t>(m_copy.tellp());
}

int32_t CSendText::OpenSendText(CKavDoc& doc, const ItemCursor& cursor)
{
    CItem* entry = cursor.m_pItem;
    m_names.clear();
    m_strPending.clear();
    m_nAttachment = -1;
    m_pText = nullptr;
    if (!entry)
        return 0;
    if (CarriesAttachments(entry->m_nKind) && !entry->m_strPath.empty()) {
        // The path field holds the file names separated by newlines: "a\nb" gives two attachments.
        SplitToStringArray(m_names, entry->m_strPath, "\n");
        entry->m_dwFlags |= ITEM_UUENCODED;
    }
    m_pText = CComDoc::From(doc.GetComDoc(entry->m_nNumber, entry->m_nKind));
    if (!m_pText)
        return 0;
    AttachTemplateFields(doc, cursor, m_pText);
    // The expanded template lines must never reach the text's own file.
    m_pText->m_bLocked = true;
    m_nNextLine = 0;
    return 1;
}

// The copyEnd part goes only to the copy, yet it is counted even when no copy is open. "ABC\r"
// with "\n" sends 4 bytes and returns 5.
int32_t CSendText::Send(CKavDoc& doc, const std::string& line, const char* copyEnd)
{
    doc.SendBytes(line.data(), line.size());
    if (m_copy.is_open())
        m_copy << line << copyEnd;
    return static_cast<int32_t>(line.size() + std::char_traits<char>::length(copyEnd));
}

int32_t CSendText::StartAttachment(CKavDoc& doc, size_t which)
{
    m_strPending = UuencodeFile(m_names[which]);
    // Holds the number of attachments started, which is also the index of the next. With two names
    // it goes 1, then 2, and 2 is no longer below the size, so the upload finishes.
    m_nAttachment = static_cast<int32_t>(which) + 1;
    doc.SendBytes("\r", 1);
    if (m_copy.is_open())
        m_copy << "\r\n";
    return 2;
}

int32_t CSendText::Finish()
{
    m_nAttachment = -1;
    m_names.clear();
    m_strPending.clear();
    m_copy.close();
    return 0;
}

int32_t CSendText::SendNextLine(CKavDoc& doc)
{
    if (m_nAttachment == -1) {
        if (m_pText && m_nNextLine < m_pText->GetLineCount() && !m_pText->IsEmpty()) {
            const std::string line = m_pText->GetExpandedLine(0, m_nNextLine++);
            doc.SendBytes(line.data(), line.size());
            doc.SendBytes("\r", 1);
            if (m_copy.is_open())
                m_copy << line << "\r\n";
            // Counts the copy's two-byte line end, though the host gets only "\r". An empty line
            // therefore returns 2 and is not mistaken for the end.
            return static_cast<int32_t>(line.size() + 2);
        }
        // The text has run out, so its document is unlocked before the attachments begin.
        if (m_pText)
            m_pText->m_bLocked = false;
        m_pText = nullptr;
        return m_names.empty() ? Finish() : StartAttachment(doc, 0);
    }
    const size_t cr = m_strPending.find('\r');
    // Each call sends one encoded line, including its "\r"; Send adds the "\n" for the copy.
    if (cr != std::string::npos) {
        const std::string line = m_strPending.substr(0, cr + 1);
        m_strPending.erase(0, cr + 1);
        return Send(doc, line, "\n");
    }
    if (static_cast<size_t>(m_nAttachment) < m_names.size())
        return StartAttachment(doc, static_cast<size_t>(m_nAttachment));
    return Finish();
}

void CSendText::OnReservedSent(CKavDoc& doc, const ItemCursor& cursor)
{
    if (!cursor.m_pList || !cursor.m_pItem)
        return;
    // The views are told by list owner and index before the composed document is deleted.
    CUpdateHint hint(cursor.m_pList->GetOwner(), cursor.m_nIndex);
    doc.UpdateAllViews(HINT_RESERVED_SENT, &hint);
    doc.DeleteComDoc(cursor.m_pItem->m_nNumber, cursor.m_pItem->m_nKind);
}
