#include "patrol/LibraryProcedure.h"

#include "patrol/AutoPatrol.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"

void CLibraryProcedure::ListLibrary(ItemCursor& cursor, uint32_t, bool)
{
    m_engine.StepNotDone(Utf8ToCp932("ライブラリのデータ一覧 (") + cursor.m_pItem->m_szTitle + ")");
}

void CLibraryProcedure::DoLibraryReservations(ItemCursor& cursor)
{
    if (!m_engine.HasReservations(cursor))
        return;
    m_engine.StepNotDone(Utf8ToCp932("ライブラリの予約 (") + cursor.m_pItem->m_szTitle + ")");
}
