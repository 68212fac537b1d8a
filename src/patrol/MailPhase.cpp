#include "patrol/MailPhase.h"

#include "patrol/AutoPatrol.h"
#include "patrol/MailReceive.h"
#include "patrol/MailSendRecord.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <cstring>

namespace {

// Bit 0 of the mail sort: the received mail.
constexpr uint32_t SORT_RECEIVED = 0x1;

}  // namespace

void CMailPhase::Run(ItemCursor& cursor, bool newMail, bool unreadMail)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (!doc || block.GetStatus() != PATROL_OK)
        return;
    CItemArray& tree = *m_engine.m_pPlaceTree;
    doc->HoldMailFolderLists();
    // Sending the reserved mail is a step of its own that is not built yet.
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
        const CItem& place = *tree.GetItem(i);
        if (place.m_nKind == KIND_SENT_MAIL_FOLDER && std::strcmp(place.m_szCode, "MAIL") == 0 &&
            (place.m_dwFlags & (PLACE_HAS_RESERVED | PLACE_HAS_UNSENT)) != 0)
            m_engine.StepNotDone(Utf8ToCp932("予約したメールの送信"));
    }

    CMailReceive receive(m_engine);
    CMailSendRecord record(m_engine);
    uint32_t receivedOptions = 0;
    bool read = false;
    for (int32_t i = 0; i < tree.GetCount() && block.GetStatus() == PATROL_OK; ++i) {
        const int32_t kind = tree.GetKind(i);
        if (kind != KIND_RECEIVED_MAIL_FOLDER && kind != KIND_MAIL_FOLDER && kind != KIND_MAIL_SEND_RECORD)
            continue;
        if (doc->IsInTrash(i))
            continue;
        m_engine.SetCursor(cursor, i);
        if (kind == KIND_RECEIVED_MAIL_FOLDER) {
            uint32_t flags = 0;
            int32_t priority = 0;
            m_engine.GetPatrolPriority(cursor, flags, priority, false);
            receivedOptions = flags;
            const bool listDue = newMail && (unreadMail || ((flags & MAIL_OPT_ALWAYS_LIST) != 0 && doc->m_bMailPhaseMark == 0));
            if (m_engine.PriorityPasses(priority) && listDue)
                receive.ListMail(cursor, (flags & MAIL_OPT_RESERVE_NEW) != 0);
            read = receive.ReadMail(cursor, receivedOptions) || read;
        } else if (kind == KIND_MAIL_FOLDER) {
            read = receive.ReadMail(cursor, receivedOptions) || read;
        } else {
            if (m_engine.IsPriorityDue(cursor))
                record.ListSentMail(cursor);
            record.CancelSentMail(cursor);
        }
    }
    if (read)
        RequestMailSort(SORT_RECEIVED);
    doc->ReleaseMailFolderLists();
    m_engine.SetCursor(cursor, 0);
}
