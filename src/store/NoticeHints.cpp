/*
 * Looks up a place's current tree index by its unique id, wraps the record in a local CUpdateHint
 * and hands that to the document's views. The functions differ only in the numbers they put beside
 * the record.
 */
#include "store/NoticeHints.h"

#include "framework/UpdateHint.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

// The place's tree index, or -1 when no place has the id (0 names none).
int32_t FindPlace(CKavDoc& doc, UniqueId place)
{
    // Zero is answered here, so the tree is not searched for it.
    return place.value == 0 ? -1 : doc.GetPlaceTree()->FindByUniqueID(place.value);
}

}  // namespace

void BroadcastPlaceHint(CKavDoc& doc, int32_t hint, UniqueId place)
{
    const int32_t index = FindPlace(doc, place);
    if (index < 0)
        return;
    CUpdateHint update(doc.GetPlaceTree()->GetItem(index), index);
    doc.UpdateAllViews(nullptr, hint, &update);
}

void BroadcastPlaceRecordHint(CKavDoc& doc, int32_t hint, UniqueId place)
{
    const int32_t index = FindPlace(doc, place);
    if (index < 0)
        return;
    CUpdateHint update(doc.GetPlaceTree()->GetItem(index), -1, 0);
    doc.UpdateAllViews(nullptr, hint, &update);
}

void BroadcastEntryHint(CKavDoc& doc, int32_t hint, Index entry, UniqueId owner, int32_t flag)
{
    const int32_t index = FindPlace(doc, owner);
    if (index < 0)
        return;
    // The index counts within the owner's list and is passed on unchecked.
    CUpdateHint update(doc.GetPlaceTree()->GetItem(index), entry.value, flag);
    doc.UpdateAllViews(nullptr, hint, &update);
}
