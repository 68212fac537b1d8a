/*
 * Maps a place kind to the object that handles it. Find looks the kind up in a constant table and
 * passes the entry's factory to Make, which keeps one object per factory in m_made. The factory
 * pointer, not the kind, therefore decides whether two lookups share an object and its state.
 */
#include "patrol/PlaceProcedures.h"

#include "patrol/AnnouncementProcedure.h"
#include "patrol/BillingProcedure.h"
#include "patrol/BoardProcedure.h"
#include "patrol/ClippingProcedure.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/LibraryFolderProcedure.h"
#include "patrol/MailToIdProcedure.h"
#include "patrol/MaintenanceProcedure.h"
#include "patrol/PatioProcedure.h"
#include "patrol/SentMailFolderProcedure.h"
#include "patrol/UnknownPlaceProcedure.h"
#include "patrol/WeeklyNoticesProcedure.h"
#include "store/ItemKinds.h"

namespace {

// KIND_FORUM_BOARD and KIND_BOARD name the same factory, so both reach one CBoardProcedure within
// a CPlaceProcedures.
const PlaceProcedureEntry kPlaceProcedures[] = {
    {KIND_PATIO, &MakePlaceProcedure<CPatioProcedure>},
    {KIND_CONFERENCE_FOLDER, &MakePlaceProcedure<CConferenceProcedure>},
    {KIND_LIBRARY_FOLDER, &MakePlaceProcedure<CLibraryFolderProcedure>},
    {KIND_ANNOUNCEMENTS, &MakePlaceProcedure<CAnnouncementProcedure>},
    {KIND_FORUM_BOARD, &MakePlaceProcedure<CBoardProcedure>},
    {KIND_SENT_MAIL_FOLDER, &MakePlaceProcedure<CSentMailFolderProcedure>},
    {KIND_BILLING, &MakePlaceProcedure<CBillingProcedure>},
    {KIND_WEEKLY_NOTICES, &MakePlaceProcedure<CWeeklyNoticesProcedure>},
    {KIND_CLIPPING, &MakePlaceProcedure<CClippingProcedure>},
    {KIND_BOARD, &MakePlaceProcedure<CBoardProcedure>},
    {KIND_UNKNOWN_PLACE, &MakePlaceProcedure<CUnknownPlaceProcedure>},
    {KIND_MAIL_TO_ID, &MakePlaceProcedure<CMailToIdProcedure>},
    {KIND_MAINTENANCE, &MakePlaceProcedure<CMaintenanceProcedure>},
};

}  // namespace

std::span<const PlaceProcedureEntry> GetPlaceProcedureTable()
{
    return kPlaceProcedures;
}

const PlaceProcedureEntry* FindPlaceProcedureEntry(int32_t kind)
{
    for (const PlaceProcedureEntry& entry : kPlaceProcedures) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

IPlaceProcedure* CPlaceProcedures::Find(int32_t kind)
{
    const PlaceProcedureEntry* entry = FindPlaceProcedureEntry(kind);
    return entry ? &Make(entry->make) : nullptr;
}

IPlaceProcedure& CPlaceProcedures::Make(PlaceProcedureFactory make)
{
    // The first request inserts an empty slot, which is filled below. References into a std::map
    // survive later insertions, so this one stays valid even if the factory's constructor leads to
    // further calls of Make.
    std::unique_ptr<IPlaceProcedure>& made = m_made[make];
    if (!made)
        made = make();
    return *made;
}
