#pragma once
// The menus of the toolbar's drop-down buttons that lead into the browser: the
// entries being written, the marked entries, the reserved places, the
// favorites, and the definition of new. Each menu is built from the document
// when it opens; the items keep what they lead to until it is built again, so
// that the choice goes where the member saw it even when the lists have moved.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CKavDoc;

inline constexpr uint32_t ID_NEW_DEFINITION_FIRST = 32928;  // N = id - first earlier patrols count as new
inline constexpr uint32_t ID_NEW_DEFINITION_LAST = 32935;
inline constexpr uint32_t ID_FAVORITE_FIRST = 33024;
inline constexpr uint32_t ID_FAVORITE_LAST = 34047;
inline constexpr uint32_t ID_COMPOSED_FIRST = 34048;
inline constexpr uint32_t ID_COMPOSED_LAST = 34303;
inline constexpr uint32_t ID_MARKED_FIRST = 34304;
inline constexpr uint32_t ID_MARKED_LAST = 34559;
inline constexpr uint32_t ID_RESERVED_FIRST = 34560;
inline constexpr uint32_t ID_RESERVED_LAST = 34815;

struct JumpMenuItem {
    uint32_t id = 0;  // 0 with no popup: a separator
    std::string text;  // Shift-JIS, "&" doubled where it comes from a title
    bool enabled = true;
    bool checked = false;
    std::vector<JumpMenuItem> popup;  // a sub-menu's items
};

class CJumpMenus {
public:
    explicit CJumpMenus(CKavDoc& doc) : m_doc(doc) {}

    // The lists stop at maxItems (what fits on the screen); an empty one
    // holds one grayed "(なし)".
    std::vector<JumpMenuItem> BuildComposed(size_t maxItems);
    std::vector<JumpMenuItem> BuildMarked(size_t maxItems);
    std::vector<JumpMenuItem> BuildReserved(size_t maxItems);
    // The favorites folder's shortcuts, its folders as sub-menus.
    std::vector<JumpMenuItem> BuildFavorites();
    // "前回のみ新着" to "8回前まで新着", the current one checked, each with the
    // time of that patrol when one is recorded.
    std::vector<JumpMenuItem> BuildNewDefinitions() const;

    // The browser goes where the item leads; false for an id no item has.
    bool Choose(uint32_t id);

private:
    struct EntryRecord {
        uint32_t place;
        uint32_t entry;
    };
    std::vector<JumpMenuItem> BuildEntries(uint32_t placeFlag, bool marked, uint32_t firstId, size_t maxItems,
                                           std::vector<EntryRecord>& records);
    void AddFavoriteChildren(int32_t folder, std::vector<JumpMenuItem>& items);
    bool ShowEntry(const EntryRecord& record);

    CKavDoc& m_doc;
    std::vector<EntryRecord> m_composed;
    std::vector<EntryRecord> m_marked;
    std::vector<uint32_t> m_reserved;   // places' unique ids
    std::vector<int32_t> m_favorites;   // shortcuts' tree indexes
};

// The title as a menu item shows it: "&" doubled.
std::string MenuItemText(const std::string& title);
