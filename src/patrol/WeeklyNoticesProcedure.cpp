#include "patrol/WeeklyNoticesProcedure.h"

#include "patrol/AutoPatrol.h"
#include "store/ItemArray.h"

namespace {

// A weekly-notice place with an unread notice.
constexpr uint32_t WEEKLY_UNREAD = 0x10000000;

}  // namespace

void CWeeklyNoticesProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    const bool due = patrol.IsPriorityDue(cursor);
    const bool unread = (cursor.m_pItem->m_dwFlags & WEEKLY_UNREAD) != 0;
    if ((due && unread) || patrol.HasReservations(cursor))
        patrol.PassOverPlace(cursor);
}
