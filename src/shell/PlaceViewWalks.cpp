// The place tree's walks for the browser's next and previous commands: tree
// order as shown (hidden places only when the pane shows them).

#include "shell/PlaceView.h"

#include <algorithm>

#include "shell/TreeOrder.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ServiceLink.h"

// Tests one place against one walk mode. An index without a place and an unknown mode both answer
// false, so a walk passes over them.
bool CPlaceView::QualifiesForWalk(int32_t index, int mode) const
{
    const CItem* place = m_doc.GetItem(index);
    if (place == nullptr)
        return false;
    switch (mode) {
    case WALK_STORED:
        return m_doc.ContentsFileExists(index);
    case WALK_UNREAD:
        return (place->m_dwFlags & PLACE_HAS_UNREAD) != 0;
    case WALK_NEW:
        return m_doc.IsItemNew(index);
    case WALK_MARKED:
        return (place->m_dwFlags & PLACE_HAS_MARKED) != 0;
    case WALK_UNSENT:
        return (place->m_dwFlags & PLACE_HAS_UNSENT) != 0;
    case WALK_RESERVED:
        // Either sign is enough: the place's reserved flag, or a reservation id of its own other
        // than -1.
        return (place->m_dwFlags & PLACE_HAS_RESERVED) != 0 || m_doc.GetPlaceReservationId(index) != -1;
    default:
        return false;
    }
}

bool CPlaceView::SelectAlongPlaces(int mode, bool forward)
{
    // The order is built anew for each step from ChildrenOf, so it follows the tree as it stands
    // now. The lambda names a reference as its return type to avoid copying each child list.
    const std::vector<int32_t> order =
        ExpandedTreeOrder(0, static_cast<size_t>(m_doc.GetItemCount()),
                          [this](int32_t at) -> const std::vector<int32_t>& { return ChildrenOf(at); });
    const auto from = std::find(order.begin(), order.end(), GetSelectedIndex());
    if (forward) {
        // The selection itself is not tested. With the order 0, 4, 7 and 4 selected, the walk
        // starts at 7; when the selection is not in the order, it starts at 0. It does not wrap
        // round at the end.
        for (auto at = from == order.end() ? order.begin() : from + 1; at != order.end(); ++at)
            if (QualifiesForWalk(*at, mode))
                return SelectItem(*at);
        return false;
    }
    // The iterator is decremented before the test, so the selection is skipped here too. With 0,
    // 4, 7 and 4 selected, the first place tried is 0; without a selection in the order it is 7.
    for (auto at = from == order.end() ? order.end() : from; at != order.begin();)
        if (QualifiesForWalk(*--at, mode))
            return SelectItem(*at);
    return false;
}

bool CPlaceView::SelectNextPlace(int mode)
{
    return SelectAlongPlaces(mode, true);
}

bool CPlaceView::SelectPreviousPlace(int mode)
{
    return SelectAlongPlaces(mode, false);
}

bool CPlaceView::JumpToConference(int32_t number, bool library)
{
    const int32_t room = FindRoomAround(*m_doc.GetPlaceTree(), GetSelectedIndex(), number, library);
    // A negative room means none was found, and the selection then stays as it is.
    return room >= 0 && SelectItem(room);
}
