// Shortcuts in the favorites: each keeps the unique id of the place it leads
// to, so that it follows the place wherever the place is moved.

#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

int32_t CKavDoc::CreateShortcut(int32_t parent, int32_t place, const char* title)
{
    if (GetItem(parent) == nullptr || GetItem(place) == nullptr || title == nullptr || *title == '\0')
        return -1;
    const auto target = static_cast<int32_t>(GetItemUid(place));
    const int32_t index = m_pPlaceTree->InsertItem(parent, target, 0, "", title, KIND_SHORTCUT, 0);
    if (index >= 0)
        SetModifiedFlag();
    return index;
}

int32_t CKavDoc::ResolveShortcut(const CItem* shortcut)
{
    if (shortcut == nullptr || shortcut->m_nKind != KIND_SHORTCUT || shortcut->m_nNumber == 0)
        return -1;
    return m_pPlaceTree->FindByUniqueID(static_cast<uint32_t>(shortcut->m_nNumber));
}
