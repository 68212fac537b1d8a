// The document's place-tree operations: what the patrol thread and the windows
// ask of the place tree by index.

#include "store/KavDoc.h"

#include "platform/Codepage.h"

#include <cstdio>

namespace {

// A field of the place at an index, or what stands for none when there is no
// such place.
template <class T, class V>
V FieldOf(const CItem* item, T CItem::*field, V none)
{
    // For the character arrays this yields a pointer into the item itself, so the result is valid
    // only as long as the item is.
    return item != nullptr ? static_cast<V>(item->*field) : none;
}

}  // namespace

// The range check the other operations here rely on: a bad index, -1 included, gives null instead
// of reading outside the tree.
CItem* CKavDoc::GetItem(int32_t index) const
{
    return index >= 0 && index < m_pPlaceTree->GetCount() ? m_pPlaceTree->GetItem(index) : nullptr;
}

int32_t CKavDoc::GetFirstChild(int32_t index) const
{
    // As an argument -1 asks for the first top-level place; as a result it means there is no
    // child.
    if (index == -1)
        return m_pPlaceTree->GetFirstChild(-1);
    return FieldOf(GetItem(index), &CItem::m_nChild, -1);
}

int32_t CKavDoc::GetNextSibling(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_nNext, -1);
}

int32_t CKavDoc::GetItemParent(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_nParent, -1);
}

// Gives an empty string, not null, for a missing place.
const char* CKavDoc::GetItemName(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_szTitle, static_cast<const char*>(""));
}

void CKavDoc::SetItemName(int32_t index, const char* title)
{
    if (GetItem(index) != nullptr)
        m_pPlaceTree->SetTitle(index, title);
}

const char* CKavDoc::GetItemFileName(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_szCode, static_cast<const char*>(""));
}

int32_t CKavDoc::GetItemKind(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_nKind, -1);
}

int32_t CKavDoc::GetItemNumber(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_nNumber, -1);
}

int32_t CKavDoc::GetItemId(int32_t index) const
{
    // For a mail folder this is the number NewMailFolder stored with SetRef2, not the unique id.
    return FieldOf(GetItem(index), &CItem::m_nRef2, -1);
}

uint32_t CKavDoc::GetItemUid(int32_t index) const
{
    const CItem* item = GetItem(index);
    // A missing place gives 0 and not -1, which fits FindLinkedEntry, where 0 stands for no link.
    return item != nullptr ? item->m_nUID : 0;
}

int32_t CKavDoc::GetPlaceReservationId(int32_t index) const
{
    return FieldOf(GetItem(index), &CItem::m_nReserve, -1);
}

void CKavDoc::SetPlaceReservationId(int32_t index, int32_t id)
{
    if (CItem* item = GetItem(index)) {
        item->m_nReserve = id;
        // The field is written directly, so the tree has to be marked as changed by hand.
        m_pPlaceTree->m_bModified = 1;
    }
}

void CKavDoc::SetItemTime(int32_t index, FileTime time)
{
    if (GetItem(index) != nullptr)
        m_pPlaceTree->SetTime(index, time);
}

void CKavDoc::UnhidePlace(int32_t index)
{
    // The last argument selects the bits to change and the one before gives their new value, so
    // only PLACE_HIDDEN is cleared.
    if (GetItem(index) != nullptr)
        m_pPlaceTree->SetItemFlags(index, 0, PLACE_HIDDEN);
}

// Searches only below the mail place, by the value in m_nRef2. When nothing matches, GetItem turns
// the index into null.
CItem* CKavDoc::FindItemById(int32_t value) const
{
    if (GetItem(PLACE_MAIL) == nullptr)
        return nullptr;
    return GetItem(m_pPlaceTree->FindDescendantByRef2(PLACE_MAIL, value));
}

bool CKavDoc::IsItemNew(int32_t index) const
{
    const CItem* item = GetItem(index);
    // Both ends count: with current patrol 10 and m_nNewPatrols 2, items from patrols 8, 9 and 10
    // are new.
    return item != nullptr && item->m_nPatrol >= m_nPatrol - m_nNewPatrols && item->m_nPatrol <= m_nPatrol;
}

// Rooms, libraries and sent mail folders climb to the nearest forum, and a patio room asks its
// direct parent. Other places use the top place's handle, and this includes a forum itself, unlike
// in ResolvePatrolCursor.
std::string CKavDoc::GetPlaceHandle(int32_t index) const
{
    const CItem* item = GetItem(index);
    const CItem* owner = nullptr;
    if (item != nullptr) {
        if (item->m_nKind == KIND_CONFERENCE_ROOM || item->m_nKind == KIND_LIBRARY ||
            item->m_nKind == KIND_SENT_MAIL_FOLDER) {
            // Bounded by the tree's size, so a damaged parent chain cannot loop.
            int32_t i = item->m_nParent;
            for (int32_t steps = 0; i >= 0 && steps < GetItemCount(); ++steps) {
                const CItem* p = GetItem(i);
                if (p == nullptr)
                    break;
                if (p->m_nKind == KIND_FORUM) {
                    owner = p;
                    break;
                }
                i = p->m_nParent;
            }
        } else if (item->m_nKind == KIND_PATIO_ROOM) {
            owner = GetItem(item->m_nParent);
        }
    }
    // An owner with an empty handle is passed over in favour of the top place.
    if (owner != nullptr && owner->m_szName[0] != '\0')
        return owner->m_szName;
    const CItem* root = GetItem(0);
    return root != nullptr ? root->m_szName : "";
}

int32_t CKavDoc::InsertItem(int32_t parent, const char* code, const char* title, int32_t kind, const char* id,
                            int32_t number)
{
    // AddForum takes neither id nor number, so both arguments are ignored for a forum.
    if (kind == KIND_FORUM)
        return m_pPlaceTree->AddForum(parent, code, title);
    const int32_t index = m_pPlaceTree->InsertItemEx(parent, number, 0, code, title, kind, 0, 0, id, "", 0, 0);
    // A home party also gets two flags, a text and the path "/" right after insertion; a failed
    // insertion skips this.
    if (index >= 0 && kind == KIND_HOME_PARTY) {
        m_pPlaceTree->SetItemFlags(index, 0x800 | 0x1000, 0x800 | 0x1000);
        m_pPlaceTree->SetText(index, Utf8ToCp932("/／"));
        m_pPlaceTree->SetPath(index, "/");
    }
    return index;
}

// The number is stored twice: 7 gives the code "~M000007" and the reference value 7, by which
// FindItemById can find a folder below the mail place. Returns -1 when no number is free.
int32_t CKavDoc::NewMailFolder(int32_t parent)
{
    const int32_t n = NewMailFolderNumber();
    if (n == NO_FREE_NUMBER)
        return -1;
    char code[16];
    std::snprintf(code, sizeof code, "~M%06d", static_cast<int>(n));
    const int32_t index =
        m_pPlaceTree->InsertItem(parent, 0, 0, code, Utf8ToCp932("新しいﾒｰﾙ ﾌｫﾙﾀﾞ").c_str(), KIND_MAIL_FOLDER, 0);
    if (index >= 0)
        m_pPlaceTree->SetRef2(index, n);
    return index;
}
