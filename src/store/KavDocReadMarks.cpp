// Read marks of whole subtrees: everything below a place read at once, or its
// new entries unread again.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "store/ItemKinds.h"

#include <functional>

namespace {

// The place and each place below it, in sibling order, depth first; every
// place is visited once even in a tree whose links loop.
void ForEachPlaceBelow(CKavDoc& doc, int32_t index, const std::function<void(int32_t)>& visit)
{
    const CItemArray& tree = *doc.GetPlaceTree();
    std::vector<bool> seen(static_cast<size_t>(tree.GetCount()), false);
    std::function<void(int32_t)> walk = [&](int32_t i) {
        if (i < 0 || i >= tree.GetCount() || seen[static_cast<size_t>(i)])
            return;
        seen[static_cast<size_t>(i)] = true;
        visit(i);
        for (int32_t c = tree.GetFirstChild(i); c >= 0 && c < tree.GetCount(); c = tree.GetNextSibling(c))
            walk(c);
    };
    walk(index);
}

}  // namespace

void CKavDoc::MarkAllRead(int32_t index)
{
    ForEachPlaceBelow(*this, index, [this](int32_t place) {
        if (!ContentsFileExists(place))
            return;
        if (CItemArray* list = LoadContentsByIndex(place, false)) {
            list->MarkAllRead();
            ReleaseContents(list);
        }
    });
}

void CKavDoc::MarkNewUnread(int32_t index)
{
    ForEachPlaceBelow(*this, index, [this](int32_t place) {
        if (!ContentsFileExists(place))
            return;
        CItemArray* list = LoadContentsByIndex(place, false);
        if (list == nullptr)
            return;
        bool changed = false;
        for (int32_t i = 1; i < list->GetCount(); ++i) {
            if (list->GetNewCount(i) > 0 && list->IsNewByPatrol(i) && list->IsRead(i)) {
                list->SetItemFlags(i, 0, ITEM_READ);
                changed = true;
            }
        }
        if (changed) {
            list->m_bHasUnread = 1;
            list->m_bModified = 1;
            SetPlaceUnread(list->GetOwner(), true);
            UpdateAllViews(HINT_NEW_MARKED, nullptr);
        }
        ReleaseContents(list);
    });
}
