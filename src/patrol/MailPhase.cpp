/*
 * Takes one patrol's mail through the host in two passes over the place tree: the first finds the
 * outbox and sends its reserved mail, the second lists, reads, downloads and deletes in the mail
 * folders and works through the send record. Both passes share one cursor and the engine's host
 * session, and the second stops as soon as the session status is no longer PATROL_OK. The mail
 * folders' lists stay held from before the sending until after the sort request, and that request
 * names just the sides that changed.
 */
#include "patrol/MailPhase.h"

#include "patrol/AutoPatrol.h"
#include "patrol/MailReceive.h"
#include "patrol/MailSend.h"
#include "patrol/MailSendRecord.h"
#include "patrol/PatrolNotices.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <cstring>

namespace {

// Bits of the mail sort: the received mail, the sent mail.
constexpr uint32_t SORT_RECEIVED = 0x1;
constexpr uint32_t SORT_SENT = 0x2;

}  // namespace

void CMailPhase::Run(ItemCursor& cursor, bool newMail, bool unreadMail)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (!doc || block.GetStatus() != PATROL_OK)
        return;
    CItemArray& tree = *m_engine.m_pPlaceTree;
    doc->HoldMailFolderLists();
    // The outbox goes first: the mail sent now shows in the send record read below.
    bool sent = false;
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
        const CItem& place = *tree.GetItem(i);
        if (place.m_nKind == KIND_SENT_MAIL_FOLDER && std::strcmp(place.m_szCode, "MAIL") == 0) {
            m_engine.SetCursor(cursor, i);
            sent = CMailSend(m_engine).SendOutboxMail(cursor);
            break;
        }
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
            // Kept beyond this folder: mail folders further down the tree are read with the same
            // delete and size options.
            receivedOptions = flags;
            // With newMail set but unreadMail clear, the list is due only under
            // MAIL_OPT_ALWAYS_LIST while m_bMailPhaseMark is still 0; ListMail sets that mark to
            // 1.
            const bool listDue = newMail && (unreadMail || ((flags & MAIL_OPT_ALWAYS_LIST) != 0 && doc->m_bMailPhaseMark == 0));
            if (m_engine.PriorityPasses(priority) && listDue)
                receive.ListMail(cursor, (flags & MAIL_OPT_RESERVE_NEW) != 0);
            // ReadMail stands left of the || so that it still runs when an earlier folder has
            // already set read.
            read = receive.ReadMail(cursor, receivedOptions) || read;
        } else if (kind == KIND_MAIL_FOLDER) {
            read = receive.ReadMail(cursor, receivedOptions) || read;
        } else {
            if (m_engine.IsPriorityDue(cursor))
                record.ListSentMail(cursor);
            record.CancelSentMail(cursor);
        }
    }
    if (read || sent)
        RequestMailSort((read ? SORT_RECEIVED : 0) | (sent ? SORT_SENT : 0));
    doc->ReleaseMailFolderLists();
    m_engine.SetCursor(cursor, 0);
}
