// Entries changing place: a move copies the entry with its body into the other
// place's list and body file, takes its comments and absence notices along,
// keeps the message shortcuts that point at it pointing at it, and removes it
// from its old list.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "store/ItemKinds.h"

#include <cstdio>

namespace {

// Every field of a record except its links and its unique id. The patrol
// number is set apart: given to an insertion it would renumber the owner.
constexpr uint32_t ENTRY_COPY_MASK =
    ((IM_LENGTH << 1) - 1) & ~(1u | IM_PARENT | IM_NEXT | IM_PREV | IM_CHILD | IM_UID | IM_PATROL);

bool IsRoomKind(int32_t kind)
{
    return kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM;
}

bool IsMailWithShortcut(int32_t kind)
{
    return kind == KIND_MAIL_TO_SEND || kind == KIND_SENT_MAIL || kind == KIND_FORWARD_MAIL ||
           kind == KIND_SENT_MAIL_2 || kind == KIND_BINARY_MAIL || kind == KIND_FORWARDED_BINARY_MAIL;
}

struct KeptEntry {
    CItem record;
    std::string body;
};

// The body at the end of the list's open body file; false when it could not be
// written whole (the entry then keeps no body rather than a wrong one).
bool AppendBody(CItemArray& list, const std::string& body, int32_t& offset)
{
    list.SeekDataEnd();
    const int64_t at = list.GetDataPosition();
    if (at < 0 || at + static_cast<int64_t>(body.size()) > INT32_MAX)
        return false;
    if (!body.empty() && !list.WriteData(body.data(), body.size()))
        return false;
    offset = static_cast<int32_t>(at);
    return true;
}

// Adds the record below parent with the body appended; its index or -1.
int32_t AddCopy(CItemArray& dst, int32_t parent, const CItem& record, const std::string& body)
{
    CItem copy(record, ENTRY_COPY_MASK);
    // Only a record with a body has an offset to renew: a message shortcut keeps
    // its target's id in the same field.
    if (record.m_nLength > 0) {
        int32_t offset = 0;
        const bool written = AppendBody(dst, body, offset);
        copy.m_nOffset = written ? offset : 0;
        copy.m_nLength = written ? static_cast<int32_t>(body.size()) : 0;
    }
    ItemCursor cursor;
    cursor.m_nIndex = parent;
    cursor.m_pItem = &copy;
    cursor.m_dwMask = ENTRY_COPY_MASK;
    const int32_t index = dst.InsertFromCursor(cursor);
    if (index > 0) {
        dst.GetItem(index)->m_nPatrol = record.m_nPatrol;
        dst.m_bModified = 1;
    }
    return index;
}

// The comment a moved comment answers in a room's list: the last message of
// that number.
int32_t FindAnsweredMessage(const CItemArray& list, int32_t number)
{
    for (int32_t i = list.GetCount() - 1; i >= 1; --i)
        if (list.GetKind(i) == KIND_MESSAGE && list.GetNumber(i) == number)
            return i;
    return 0;
}

}  // namespace

bool CKavDoc::FindItemByIds(const CItem* shortcut, int32_t* place, int32_t* entry)
{
    return FindLinkedEntry(static_cast<uint32_t>(shortcut->m_nNumber), static_cast<uint32_t>(shortcut->m_nOffset),
                           place, entry);
}

void CKavDoc::RemoveEntryWithShortcuts(CItemArray* list, int32_t index, bool views, bool deleteText, bool linked)
{
    if (list == nullptr || index < 0 || index >= list->GetCount())
        return;
    const uint32_t uid = list->GetUniqueID(index);
    // Each removal shifts the indexes behind it: the walk keeps ids, not indexes.
    std::vector<uint32_t> shortcuts;
    int32_t steps = 0;
    for (int32_t c = list->GetFirstChild(index); c >= 0 && list->WalkGoesOn(c, steps); c = list->GetNextSibling(c))
        if (list->GetKind(c) == KIND_MESSAGE_SHORTCUT)
            shortcuts.push_back(list->GetUniqueID(c));
    for (const uint32_t s : shortcuts)
        RemoveListItem(list, list->FindByUniqueID(s), views, false, true);
    if (index != 0)
        RemoveListItem(list, list->FindByUniqueID(uid), views, deleteText, linked);
}

int32_t CKavDoc::MoveEntry(CItemArray* src, int32_t index, CItemArray* dst, uint32_t placeUid, bool views,
                           bool withoutChildren)
{
    if (src == nullptr || dst == nullptr || index < 1 || index >= src->GetCount())
        return -1;
    const CItem entry = *src->GetItem(index);
    if (entry.m_nKind == KIND_MESSAGE_SHORTCUT)
        return -1;
    const CItem* srcOwner = src->GetOwner();
    const int32_t room = srcOwner != nullptr && IsRoomKind(srcOwner->m_nKind) ? entry.m_nNumber : 0;
    const std::string body = src->ReadBody(index);

    std::vector<KeptEntry> children;
    if (!withoutChildren) {
        int32_t steps = 0;
        for (int32_t c = src->GetFirstChild(index); c >= 0 && src->WalkGoesOn(c, steps); c = src->GetNextSibling(c)) {
            const CItem& child = *src->GetItem(c);
            if (child.m_nKind == KIND_MESSAGE_SHORTCUT && (child.m_nChild != -1 || child.m_nNew > 0))
                return -1;
        }
        // Every child that has a body keeps it, not only the absence notices:
        // a body left behind would be cut out of the old file with the child.
        for (;;) {
            const int32_t at = src->FindByUniqueID(entry.m_nUID);
            const int32_t c = at > 0 ? src->GetFirstChild(at) : -1;
            if (c < 0)
                break;
            children.push_back({*src->GetItem(c), src->GetItem(c)->m_nLength > 0 ? src->ReadBody(c) : ""});
            RemoveListItem(src, c, views, false, true);
        }
    }

    int32_t parent = 0;
    if (room > 0 && entry.m_nRef2 > 0)
        parent = FindAnsweredMessage(*dst, entry.m_nRef2);
    const int32_t moved = AddCopy(*dst, parent, entry, body);
    if (moved < 0)
        return -1;
    CItem* dstOwner = dst->GetOwner();
    if (views && IsUiThread()) {
        CUpdateHint hint(dstOwner, moved);
        UpdateAllViews(HINT_ITEM_ADDED, &hint);
    }
    if (room > 0)
        dst->MoveChildrenById(moved, room);
    for (const KeptEntry& kept : children) {
        const int32_t added = AddCopy(*dst, moved, kept.record, kept.body);
        if (added < 0)
            continue;
        if (views && IsUiThread()) {
            CUpdateHint hint(dstOwner, added);
            UpdateAllViews(HINT_ITEM_ADDED, &hint);
        }
        if (kept.record.m_nKind != KIND_MESSAGE_SHORTCUT)
            continue;
        int32_t place = -1, target = -1;
        if (FindItemByIds(&kept.record, &place, &target)) {
            if (CItemArray* list = LoadContentsAt(place)) {
                list->SetRef(target, static_cast<int32_t>(dst->GetUniqueID(added)));
                list->SetRef2(target, static_cast<int32_t>(placeUid));
                list->m_bModified = 1;
                ReleaseContents(list);
            }
        }
    }

    // A reply keeps the shortcut in the place it answered: it is pointed at the
    // moved mail instead of going with the old one.
    int32_t shortcutPlace = -1, shortcut = -1;
    const bool keepShortcut = srcOwner != nullptr && (srcOwner->m_dwFlags & ITEM_IN_TRASH) == 0 &&
                              IsMailWithShortcut(entry.m_nKind) && FindItemByUids(&entry, &shortcutPlace, &shortcut);
    RemoveEntryWithShortcuts(src, src->FindByUniqueID(entry.m_nUID), views, false, !keepShortcut);
    const int32_t result = dst->FindByUniqueID(dst->GetUniqueID(moved));
    if (keepShortcut) {
        if (CItemArray* list = LoadContentsAt(shortcutPlace)) {
            const int32_t at = list->FindByUniqueID(static_cast<uint32_t>(entry.m_nRef));
            if (at > 0) {
                list->SetNumber(at, static_cast<int32_t>(placeUid));
                list->SetBodyOffset(at, static_cast<int32_t>(dst->GetUniqueID(result)));
                list->m_bModified = 1;
            }
            ReleaseContents(list);
        }
    }
    return result;
}

int32_t CKavDoc::MoveEntryToPlace(CItemArray* src, int32_t index, int32_t place, bool views)
{
    CItem* target = GetItem(place);
    CItemArray* dst = target != nullptr ? LoadContents2(target) : nullptr;
    if (dst == nullptr)
        return -1;
    int32_t result = -1;
    if (dst->OpenDataFile(0) == 0) {
        result = MoveEntry(src, index, dst, target->m_nUID, views, false);
        dst->CloseDataFile();
    }
    ReleaseContents(dst);
    return result;
}

int32_t CKavDoc::MoveItems(int32_t fromPlace, int32_t index, int32_t toPlace)
{
    if (fromPlace == toPlace)
        return -1;
    CItemArray* src = LoadContentsByIndex(fromPlace, false);
    if (src == nullptr)
        return -1;
    const int32_t result = MoveEntryToPlace(src, index, toPlace, true);
    ReleaseContents(src);
    return result;
}
