// Where the member may make folders: below the service root, a folder or a
// favorites folder, never below the fixed mail places; mail folders only in
// the electronic mail.

#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

bool CKavDoc::CanCreateFolderAt(int32_t index) const
{
    const CItem* place = GetItem(index);
    if (place == nullptr || index == PLACE_RECEIVED_MAIL || index == PLACE_SENT_MAIL || index == PLACE_TEMPLATES)
        return false;
    return place->m_nKind == KIND_FOLDER || place->m_nKind == KIND_ROOT || place->m_nKind == KIND_FAVORITES;
}

bool CKavDoc::IsInMailArea(int32_t index) const
{
    if (index == PLACE_MAIL)
        return true;
    if (index < 1 || GetItem(index) == nullptr || GetItemKind(index) != KIND_FOLDER)
        return false;
    int32_t steps = 0;
    for (int32_t p = GetItemParent(index); p > 0 && steps++ < GetItemCount(); p = GetItemParent(p))
        if (p == PLACE_MAIL)
            return true;
    return false;
}
