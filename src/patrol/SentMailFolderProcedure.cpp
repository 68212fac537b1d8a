#include "patrol/SentMailFolderProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/MailSend.h"
#include "store/ItemArray.h"

#include <cstring>

void CSentMailFolderProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    // The folder coded "MAIL" is sent by the mail phase.
    if (std::strcmp(cursor.m_pItem->m_szCode, "MAIL") != 0)
        CMailSend(patrol).SendPlaceMail(cursor);
}
