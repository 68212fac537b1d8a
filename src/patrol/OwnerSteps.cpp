#include "patrol/OwnerSteps.h"

#include "patrol/AutoPatrol.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"

void SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.StepNotDone(Utf8ToCp932("シスオペ用テキストの送信 (") + cursor.m_pItem->m_szTitle + ")");
}
