// The store's services for the patrol: the handle to use at a place, the removal of a carried-out reservation with the
// entries linked to it, and the mail folders' part in the mail list.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "store/ItemKinds.h"
#include "store/TextUtil.h"
#include "framework/UpdateHint.h"

namespace {

// Finds the handle that applies at a place, removes list entries together with their linked
// partners, and tracks which received mails still appear in the mail list. A removal runs from
// RemoveReservation through RemoveListItem, which follows the link by unique ids and calls itself
// for the partner. For the mail list, FindMailInFolders sets ITEM_SEEN_IN_LIST on a hit, and
// ResetReceivedMailState later acts on the mails without it and clears it. HoldMailFolderLists and
// ReleaseMailFolderLists form a pair around work that needs the mail folder lists kept loaded.
bool IsMailWithShortcut(int32_t kind)
{
    return kind == KIND_MAIL_TO_SEND || kind == KIND_SENT_MAIL || kind == KIND_FORWARD_MAIL ||
           kind == KIND_SENT_MAIL_2 || kind == KIND_BINARY_MAIL || kind == KIND_FORWARDED_BINARY_MAIL;
}

}  // namespace

// Fills the cursor's item and handle from its index. For an index outside the tree the item
// becomes null and the handle keeps its old content.
void CKavDoc::ResolvePatrolCursor(ItemCursor& cursor) const
{
    const CItemArray& tree = *m_pPlaceTree;
    if (cursor.m_nIndex < 0 || cursor.m_nIndex >= tree.GetCount()) {
        cursor.m_pItem = nullptr;
        return;
    }
    cursor.m_pItem = tree.GetItem(cursor.m_nIndex);
    int32_t p = cursor.m_nIndex;
    const int32_t kind = cursor.m_pItem->m_nKind;
    // Climbs up to two levels: a conference room goes to its conference folder here, and the next
    // test goes on to the folder's parent. A cursor on the folder itself takes only the second
    // step.
    if (kind == KIND_CONFERENCE_ROOM || kind == KIND_LIBRARY)
        p = tree.GetParent(p);
    if (p >= 0 && (tree.GetKind(p) == KIND_CONFERENCE_FOLDER || tree.GetKind(p) == KIND_LIBRARY_FOLDER))
        p = tree.GetParent(p);
    // These kinds take their direct parent, counted from the cursor's own index and not from p.
    if (kind == KIND_PATIO_ROOM || kind == KIND_ANNOUNCEMENTS || kind == KIND_FORUM_BOARD)
        p = tree.GetParent(cursor.m_nIndex);
    const CItem* owner = p >= 0 && p < tree.GetCount() ? tree.GetItem(p) : nullptr;
    // Any other place has p still on itself, so a forum or patio uses its own handle. An empty
    // handle does not count, and the one of the top place is used instead.
    const bool own = owner && (owner->m_nKind == KIND_PATIO || owner->m_nKind == KIND_FORUM) && owner->m_szName[0];
    const CItem* from = own ? owner : tree.GetItem(0);
    SafeStrCopyN(cursor.m_szHandle, from->m_szName, sizeof cursor.m_szHandle);
}

void CKavDoc::RemoveReservation(const ItemCursor& cursor)
{
    if (cursor.m_pList)
        RemoveListItem(cursor.m_pList, cursor.m_nIndex, true, true, true);
}

// Removes one entry and, if asked, its composed text and linked partner. Index 0 is refused. The
// order matters: the children are moved out first, the views hear of the removal while the index
// is still valid, and the link is read before the entry is gone.
void CKavDoc::RemoveListItem(CItemArray* list, int32_t index, bool views, bool deleteText, bool linked)
{
    if (!list || index < 1 || index >= list->GetCount())
        return;
    CItem* owner = list->GetOwner();
    const bool hadChildren = list->MoveChildrenToRoot(index) > 0;
    if (views && IsUiThread()) {
        if (hadChildren) {
            // Keeps the list alive while the views switch over; the matching Release comes at the
            // end under the same conditions.
            list->AddRef();
            CUpdateHint hint(owner, 0);
            UpdateAllViews(HINT_LIST_REPLACED, &hint);
        } else {
            CUpdateHint hint(owner, index);
            UpdateAllViews(HINT_ENTRY_REMOVING, &hint);
        }
    }
    // Refers into the list, so everything needed from it must be read before RemoveItem.
    const CItem& entry = *list->GetItem(index);
    int32_t shortcutPlace = -1;
    uint32_t shortcutUid = 0;
    if (linked && IsMailWithShortcut(entry.m_nKind)) {
        int32_t place = -1;
        int32_t found = -1;
        if (FindItemByUids(&entry, &place, &found)) {
            shortcutPlace = place;
            // The partner is remembered by unique id because removing this entry can shift indices
            // if both are in the same list.
            shortcutUid = static_cast<uint32_t>(entry.m_nRef);
        }
    }
    if (deleteText && entry.IsReservationKind())
        DeleteComDoc(entry.m_nNumber, entry.m_nKind);
    int32_t parent = views ? entry.m_nParent : -1;
    list->RemoveItem(index);
    list->m_bModified = 1;
    if (shortcutPlace >= 0) {
        if (CItemArray* other = LoadContentsAt(shortcutPlace)) {
            const int32_t at = other->FindByUniqueID(shortcutUid);
            // The recursion ends even if the partner links back, because the first entry has
            // already been removed and its id is no longer found.
            if (at > 0)
                RemoveListItem(other, at, views, deleteText, true);
            ReleaseContents(other);
        }
    }
    if (!views || !IsUiThread())
        return;
    if (hadChildren) {
        CUpdateHint hint(owner, 0);
        UpdateAllViews(HINT_LIST_COUNTS, &hint);
        list->Release();
    } else if (parent >= 0) {
        // Entries behind the removed one move up by one: after removing index 3, a parent at 5 is
        // now at 4, while one at 2 stays.
        if (parent > index)
            --parent;
        CUpdateHint hint(owner, parent);
        UpdateAllViews(HINT_ITEM_PARENT_CHANGED, &hint);
    }
}

bool CKavDoc::FindLinkedEntry(uint32_t placeUid, uint32_t entryUid, int32_t* place, int32_t* entry)
{
    *place = -1;
    *entry = -1;
    // A unique id of 0 means no link. Both outputs stay -1 unless the place and the entry are both
    // found.
    if (placeUid == 0 || entryUid == 0)
        return false;
    const int32_t p = m_pPlaceTree->FindByUniqueID(placeUid);
    if (p < 0)
        return false;
    CItemArray* list = LoadContentsAt(p);
    if (!list)
        return false;
    const int32_t e = list->FindByUniqueID(entryUid);
    ReleaseContents(list);
    if (e < 0)
        return false;
    *place = p;
    *entry = e;
    return true;
}

bool CKavDoc::FindItemByUids(const CItem* entry, int32_t* place, int32_t* found)
{
    // A linked entry keeps the partner's place id in m_nRef2 and the partner's own id in m_nRef.
    return FindLinkedEntry(static_cast<uint32_t>(entry->m_nRef2), static_cast<uint32_t>(entry->m_nRef), place, found);
}

// ---- The mail folders in the mail phase

bool CKavDoc::FindMailInFolders(const char* identifier)
{
    const int32_t count = m_pPlaceTree->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (m_pPlaceTree->GetKind(i) != KIND_MAIL_FOLDER)
            continue;
        CItemArray* list = LoadContentsByIndex(i, false);
        if (!list)
            continue;
        // Index 0 does not count as a hit. The search ends at the first folder with a match, so a
        // second copy in a later folder is not marked.
        const int32_t found = list->FindByIDField(identifier);
        if (found > 0)
            list->SetItemFlags(found, ITEM_SEEN_IN_LIST, ITEM_SEEN_IN_LIST);
        ReleaseContents(list);
        if (found > 0)
            return true;
    }
    return false;
}

void CKavDoc::ResetReceivedMailState()
{
    const int32_t count = m_pPlaceTree->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (m_pPlaceTree->GetKind(i) != KIND_MAIL_FOLDER || IsInTrash(i))
            continue;
        CItemArray* list = LoadContentsByIndex(i, false);
        if (!list)
            continue;
        for (int32_t e = 1; e < list->GetCount(); ++e) {
            CItem& mail = *list->GetItem(e);
            if (mail.m_nKind != KIND_RECEIVED_MAIL)
                continue;
            // A mail that was not seen loses its identifier, so a later search by that identifier
            // cannot find it.
            if ((mail.m_dwFlags & ITEM_SEEN_IN_LIST) == 0) {
                mail.m_szID[0] = '\0';
                list->SetItemFlags(e, ITEM_TITLE_FIXED, ITEM_TITLE_FIXED);
            }
            // Clears the mark on seen and unseen mails alike, so the next mail list starts fresh.
            list->SetItemFlags(e, 0, ITEM_SEEN_IN_LIST);
        }
        list->m_bModified = 1;
        ReleaseContents(list);
    }
}

void CKavDoc::HoldMailFolderLists()
{
    const int32_t count = m_pPlaceTree->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (m_pPlaceTree->GetKind(i) != KIND_MAIL_FOLDER)
            continue;
        // The use taken here is deliberately not given back; m_bHeld records that it is owed, so
        // repeated calls add no more than one.
        if (CItemArray* list = LoadContentsAt(i)) {
            if (list->m_bHeld)
                ReleaseContents(list);  // held already: one use is enough
            else
                list->m_bHeld = true;
        }
    }
}

void CKavDoc::ReleaseMailFolderLists()
{
    const int32_t count = m_pPlaceTree->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (m_pPlaceTree->GetKind(i) != KIND_MAIL_FOLDER)
            continue;
        CItemArray* list = LoadContentsAt(i);
        if (!list)
            continue;
        // The load above took a use of its own, which keeps the list valid while the held use is
        // returned. That temporary use is then released as well.
        if (list->m_bHeld) {
            list->m_bHeld = false;
            ReleaseContents(list);
        }
        ReleaseContents(list);
    }
}

int32_t CKavDoc::FindWeeklyNews() const
{
    return m_pPlaceTree->FindByKind(KIND_WEEKLY_NOTICES);
}
