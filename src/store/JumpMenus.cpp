/*
 * Builds the entries of the menus that lead to a place or an entry of the document, and acts on
 * the command chosen from them. Each Build call for entries, reserved places or favorites refills
 * a member list in step with the command ids it gives out, so an id less its range's first id is
 * an index into that list. Choose relies on those lists, so it must follow the Build call whose
 * menu was shown. The menu of new definitions needs no list, as its ids carry the value
 * themselves.
 */
#include "store/JumpMenus.h"

#include "framework/Hints.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t kNoEntry = 0xFFFFFFFF;

JumpMenuItem NothingItem()
{
    JumpMenuItem item;
    item.id = 1;  // an item, never chosen: it is grayed
    item.text = Utf8ToCp932("(なし)");
    item.enabled = false;
    return item;
}

bool InTrash(const CItem& place)
{
    return (place.m_dwFlags & ITEM_IN_TRASH) != 0;
}

}  // namespace

// Doubles each single-byte ampersand, since a menu takes a lone one as the mark of an access key:
// "R&D" becomes "R&&D". A lead byte is copied together with the byte after it, so the second half
// of a character is not looked at by itself.
std::string MenuItemText(const std::string& title)
{
    std::string text;
    for (size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        text += c;
        if (IsSjisLeadByte(c) && i + 1 < title.size())
            text += title[++i];
        else if (c == '&')
            text += '&';
    }
    return text;
}

// Collects marked or unsent entries over all places, up to maxItems. Places in the trash count for
// marked entries only. Records and items grow together, so the item with id firstId + 3 belongs to
// records[3].
std::vector<JumpMenuItem> CJumpMenus::BuildEntries(uint32_t placeFlag, bool marked, uint32_t firstId,
                                                   size_t maxItems, std::vector<EntryRecord>& records)
{
    records.clear();
    std::vector<JumpMenuItem> items;
    const CItemArray& tree = *m_doc.GetPlaceTree();
    for (int32_t p = 0; p < tree.GetCount() && items.size() < maxItems; ++p) {
        const CItem& place = *tree.GetItem(p);
        // The place's flag is tested first so that contents are loaded only where a match is to be
        // expected.
        if ((place.m_dwFlags & placeFlag) == 0 || (!marked && InTrash(place)))
            continue;
        CItemArray* list = m_doc.LoadContentsAt(p);
        if (list == nullptr)
            continue;
        for (int32_t i = 1; i < list->GetCount() && items.size() < maxItems; ++i) {
            const CItem& entry = *list->GetItem(i);
            if (marked ? (entry.m_dwFlags & ITEM_MARKED) == 0 : !entry.IsUnsentKind())
                continue;
            // Unique IDs are kept rather than positions, because the contents are released below
            // and ShowEntry has to find the entry anew.
            records.push_back({place.m_nUID, entry.m_nUID});
            items.push_back({firstId + static_cast<uint32_t>(items.size()), MenuItemText(entry.m_szTitle)});
        }
        m_doc.ReleaseContents(list);
    }
    // The placeholder gets no record, so Choose finds nothing to show for it.
    if (items.empty())
        items.push_back(NothingItem());
    return items;
}

std::vector<JumpMenuItem> CJumpMenus::BuildComposed(size_t maxItems)
{
    // The ids must stay inside their range: one from 100 to 109 would allow 10 items, whatever the
    // caller asks for.
    const size_t limit = std::min<size_t>(maxItems, ID_COMPOSED_LAST - ID_COMPOSED_FIRST + 1);
    return BuildEntries(PLACE_HAS_UNSENT, false, ID_COMPOSED_FIRST, limit, m_composed);
}

std::vector<JumpMenuItem> CJumpMenus::BuildMarked(size_t maxItems)
{
    const size_t limit = std::min<size_t>(maxItems, ID_MARKED_LAST - ID_MARKED_FIRST + 1);
    return BuildEntries(PLACE_HAS_MARKED, true, ID_MARKED_FIRST, limit, m_marked);
}

std::vector<JumpMenuItem> CJumpMenus::BuildReserved(size_t maxItems)
{
    m_reserved.clear();
    std::vector<JumpMenuItem> items;
    const size_t limit = std::min<size_t>(maxItems, ID_RESERVED_LAST - ID_RESERVED_FIRST + 1);
    const CItemArray& tree = *m_doc.GetPlaceTree();
    for (int32_t p = 0; p < tree.GetCount() && items.size() < limit; ++p) {
        const CItem& place = *tree.GetItem(p);
        // Both 0 and -1 leave a place out of this menu.
        if (place.m_nReserve == 0 || place.m_nReserve == -1)
            continue;
        m_reserved.push_back(place.m_nUID);
        const std::string text = std::string(place.m_szTitle) + " (" + tree.GetFullTitle(p) + ")";
        items.push_back({ID_RESERVED_FIRST + static_cast<uint32_t>(items.size()), MenuItemText(text)});
    }
    if (items.empty())
        items.push_back(NothingItem());
    return items;
}

// Adds the children of one folder, calling itself for each folder inside to fill its popup. All
// levels share m_favorites, so the ids run on through the nesting: two shortcuts in a subfolder
// take the first two ids and a shortcut after that folder the third. Once the id range is used up,
// further shortcuts are left out.
void CJumpMenus::AddFavoriteChildren(int32_t folder, std::vector<JumpMenuItem>& items)
{
    const CItemArray& tree = *m_doc.GetPlaceTree();
    int32_t steps = 0;
    for (int32_t child = tree.GetFirstChild(folder); tree.WalkGoesOn(child, steps); child = tree.GetNextSibling(child)) {
        const CItem& item = *tree.GetItem(child);
        if (item.m_nKind == KIND_FOLDER) {
            JumpMenuItem popup{0, MenuItemText(item.m_szTitle)};
            AddFavoriteChildren(child, popup.popup);
            items.push_back(std::move(popup));
        } else if (item.m_nKind == KIND_SHORTCUT && ID_FAVORITE_FIRST + m_favorites.size() <= ID_FAVORITE_LAST) {
            items.push_back({ID_FAVORITE_FIRST + static_cast<uint32_t>(m_favorites.size()), MenuItemText(item.m_szTitle)});
            // This is a position in the place tree, not a unique ID as in the other lists, and it
            // is pushed after the id was derived from the list's size.
            m_favorites.push_back(child);
        }
    }
}

std::vector<JumpMenuItem> CJumpMenus::BuildFavorites()
{
    m_favorites.clear();
    std::vector<JumpMenuItem> items;
    const int32_t folder = m_doc.GetPlaceTree()->FindChildByKind(0, KIND_FAVORITES);
    // Without a favorites folder the result stays empty, with no placeholder item.
    if (folder >= 0)
        AddFavoriteChildren(folder, items);
    return items;
}

// Offers one item for each id of the range. The count shown is one more than the value stored: n =
// 2 reads as 3, shows the time in m_ftPatrols[2] and is checked when m_nNewPatrols is 2.
std::vector<JumpMenuItem> CJumpMenus::BuildNewDefinitions() const
{
    std::vector<JumpMenuItem> items;
    for (uint32_t n = 0; n <= ID_NEW_DEFINITION_LAST - ID_NEW_DEFINITION_FIRST; ++n) {
        std::string text = n == 0 ? Utf8ToCp932("前回のみ新着(&1)")
                                  : std::to_string(n + 1) + Utf8ToCp932("回前まで新着(&") + std::to_string(n + 1) + ")";
        // The patrol that the definition reaches back to.
        const FileTime when = n < m_doc.m_ftPatrols.size() ? m_doc.m_ftPatrols[n] : 0;
        if (IsFileTimeSet(when))
            text += " - " + FormatFileTimeString(FFT_DATE_TIME_SHORT, when);
        JumpMenuItem item{ID_NEW_DEFINITION_FIRST + n, text};
        item.checked = m_doc.m_nNewPatrols == static_cast<int32_t>(n);
        items.push_back(std::move(item));
    }
    return items;
}

// Finds the recorded place and entry again, as either may have gone since the menu was built. A
// missing place gives false, whereas a missing entry still shows the place, with -1 for the entry.
bool CJumpMenus::ShowEntry(const EntryRecord& record)
{
    const int32_t place = m_doc.GetPlaceTree()->FindByUniqueID(record.place);
    if (place < 0)
        return false;
    int32_t entry = -1;
    if (CItemArray* list = m_doc.LoadContentsAt(place)) {
        entry = list->FindByUniqueID(record.entry);
        m_doc.ReleaseContents(list);
    }
    m_doc.ShowPlace(place, entry, false, entry < 0);
    return true;
}

// Returns true when the id led to something shown or set, and false for an id outside the lists or
// a target that is gone.
bool CJumpMenus::Choose(uint32_t id)
{
    const auto at = [](uint32_t value, uint32_t first, size_t count) {
        // Returns count itself for an id that is not in the list: with first 100 and count 3, 102
        // gives 2 and 103 gives 3. The lower bound is tested first because the unsigned
        // subtraction would wrap.
        return value >= first && value - first < count ? static_cast<size_t>(value - first) : count;
    };
    if (const size_t k = at(id, ID_COMPOSED_FIRST, m_composed.size()); k < m_composed.size())
        return ShowEntry(m_composed[k]);
    if (const size_t k = at(id, ID_MARKED_FIRST, m_marked.size()); k < m_marked.size())
        return ShowEntry(m_marked[k]);
    if (const size_t k = at(id, ID_RESERVED_FIRST, m_reserved.size()); k < m_reserved.size()) {
        const int32_t place = m_doc.GetPlaceTree()->FindByUniqueID(m_reserved[k]);
        if (place >= 0)
            m_doc.ShowPlace(place, -1, false, true);
        return place >= 0;
    }
    if (const size_t k = at(id, ID_FAVORITE_FIRST, m_favorites.size()); k < m_favorites.size()) {
        // A shortcut is followed to its target place, and a negative result means there is none to
        // show.
        const int32_t place = m_doc.ResolveShortcut(m_doc.GetItem(m_favorites[k]));
        if (place >= 0)
            m_doc.ShowPlace(place, -1, false, true);
        return place >= 0;
    }
    if (id >= ID_NEW_DEFINITION_FIRST && id <= ID_NEW_DEFINITION_LAST) {
        m_doc.m_nNewPatrols = static_cast<int32_t>(id - ID_NEW_DEFINITION_FIRST);
        m_doc.SetModifiedFlag();
        m_doc.UpdateAllViews(nullptr, HINT_REDRAW_MARKS, nullptr);
        return true;
    }
    return false;
}
