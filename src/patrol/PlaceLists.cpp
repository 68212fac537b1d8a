/*
 * Brings the children of one place in the tree into line with a listing from the host. Refresh
 * moves to the place and looks for the listing's header in the text that comes back; Parse cuts
 * the text behind that header into lines and passes each line its parser accepts to
 * MergeListedPlace. The merge marks the children it touches with ITEM_SEEN_IN_LIST, and a closing
 * walk in Parse clears those marks and can report children without one. Rooms and libraries share
 * this path, with a Kind record carrying what differs.
 */
#include "patrol/PlaceLists.h"

#include "patrol/AutoPatrol.h"
#include "patrol/ConferenceText.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/SharedEntry.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_ROOM_RENAMED = 30217;
constexpr uint32_t IDS_LIBRARY_RENAMED = 30218;
constexpr uint32_t IDS_ROOM_ADDED = 30219;
constexpr uint32_t IDS_LIBRARY_ADDED = 30220;
constexpr uint32_t IDS_ROOM_MISSING = 30221;
constexpr uint32_t IDS_LIBRARY_MISSING = 30222;
constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;

// Children numbered above this are not reported when the listing misses them.
constexpr int32_t kReportedNumbers = 20;

}  // namespace

// A line for which parse returns false is skipped. The header must be in the encoding of the
// received text, because it is searched for byte by byte.
struct CPlaceLists::Kind {
    bool library;
    std::string header;
    bool (*parse)(const std::string&, ListedPlace&);
};

namespace {

// The leading line feed ties the match to the start of a line and counts in the header's size, so
// Parse resumes right behind the last header byte. The conversion runs once, on the first call.
const std::string& RoomHeader()
{
    static const std::string h = Utf8ToCp932("\n番号　発言 (未読) 　最新　　会議室名");
    return h;
}

const std::string& LibraryHeader()
{
    static const std::string h = Utf8ToCp932("\n番号　総数　登録済　最新　　ライブラリ名");
    return h;
}

}  // namespace

int CPlaceLists::RefreshRoomList(ItemCursor& cursor, bool updateOnly)
{
    static const Kind rooms{false, RoomHeader(), &ParseRoomListLine};
    return Refresh(cursor, updateOnly, rooms);
}

int CPlaceLists::RefreshLibraryList(ItemCursor& cursor)
{
    static const Kind libraries{true, LibraryHeader(), &ParseLibraryListLine};
    return Refresh(cursor, false, libraries);
}

int CPlaceLists::ParseRoomList(ItemCursor& cursor, bool updateOnly, const std::string& text, size_t position)
{
    static const Kind rooms{false, RoomHeader(), &ParseRoomListLine};
    return Parse(cursor, updateOnly, text, position, rooms);
}

int CPlaceLists::ParseLibraryList(ItemCursor& cursor, const std::string& text, size_t position)
{
    static const Kind libraries{true, LibraryHeader(), &ParseLibraryListLine};
    return Parse(cursor, false, text, position, libraries);
}

int CPlaceLists::Refresh(ItemCursor& cursor, bool updateOnly, const Kind& kind)
{
    std::string text;
    const int r = m_engine.GoToPlace(cursor, &text);
    // A failed move and a reply without the header both leave this at npos and fall through to the
    // checks below.
    const size_t at = r == 0 ? text.find(kind.header) : std::string::npos;
    if (at != std::string::npos)
        return Parse(cursor, updateOnly, text, at, kind);
    // With the engine's status already set, the failure is not put down to the place, which keeps
    // its reservation and icon.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem)
        return 0;
    PatrolStatusText(IDS_PLACE_UNREACHABLE, cursor.m_pItem->m_szTitle);
    // For a patio only the status text is issued; its reservation and icon stay as they are.
    if (kind.library || cursor.m_pItem->m_nKind != KIND_PATIO) {
        CItemArray* tree = m_engine.m_pPlaceTree;
        tree->GetItem(cursor.m_nIndex)->m_nReserve = -1;
        ChangeSharedEntry(*tree, cursor.m_nIndex,
                          [&](CItem& shared) { shared.SetFlags(ITEM_ALT_ICON, ITEM_ALT_ICON); });
        NotifyPlaceChanged(tree, cursor.m_nIndex);
    }
    return 0;
}

int CPlaceLists::Parse(ItemCursor& cursor, bool updateOnly, const std::string& text, size_t position,
                       const Kind& kind)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    CItem* place = tree->GetItem(cursor.m_nIndex);
    const bool patio = place->m_nKind == KIND_PATIO;
    // A patio's opening text was stored when the patio was entered.
    if (kind.library || !patio) {
        // The byte just before the header is left out too, which is where the carriage return of a
        // CR LF pair sits: a header found at 120 stores bytes 0 to 118. A header at 0 gives an
        // empty opening.
        const std::string opening = text.substr(0, position > 0 ? position - 1 : 0);
        m_engine.StoreOpeningMessage(opening, place, 1, 1);
    }
    const int32_t childKind = kind.library ? KIND_LIBRARY : (patio ? KIND_PATIO_ROOM : KIND_CONFERENCE_ROOM);
    // Copies, since the loop inserts into the same tree and must not depend on the place pointer
    // staying valid.
    const std::string code = place->m_szCode;
    const std::string path = place->m_strPath;
    size_t from = position + kind.header.size();
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        // When no CR LF was left, end is the text's size, so this steps past it and ends the loop.
        from = end + 2;
        // The last line stops at the prompt's line feed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ListedPlace listed;
        if (kind.parse(line, listed))
            MergeListedPlace(cursor.m_nIndex, listed.number, childKind, code.c_str(), listed.name, listed.count,
                             listed.count2, listed.time, ITEM_SEEN_IN_LIST, path, updateOnly);
    }
    // Any other status skips the walk, so an interrupted patrol does not report children as
    // missing.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return 1;
    NotifyPlaceChanged(tree, cursor.m_nIndex);
    int32_t steps = 0;
    for (int32_t i = tree->GetFirstChild(cursor.m_nIndex); tree->WalkGoesOn(i, steps); i = tree->GetNextSibling(i)) {
        const int32_t k = tree->GetKind(i);
        if (!kind.library && (k == KIND_OWNER_LIST || k == KIND_MAINTENANCE))
            continue;
        // Clearing the mark lets the next listing show afresh which children it holds. An unmarked
        // child numbered 20 is still reported, 21 is not.
        if ((tree->GetFlags(i) & ITEM_SEEN_IN_LIST) != 0)
            ChangeSharedEntry(*tree, i, [&](CItem& shared) { shared.SetFlags(0, ITEM_SEEN_IN_LIST); });
        else if (tree->GetNumber(i) <= kReportedNumbers)
            PatrolStatusText(kind.library ? IDS_LIBRARY_MISSING : IDS_ROOM_MISSING, tree->GetTitle(i));
    }
    return 1;
}

void CPlaceLists::MergeListedPlace(int32_t parentIndex, int32_t number, int32_t kind, const char* code,
                                   const std::string& name, int32_t count, int32_t count2, FileTime time,
                                   uint32_t flagValue, const std::string& parentPath, bool updateOnly)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    const bool library = kind == KIND_LIBRARY;
    // The name is not part of the key, so a changed name on a known number is a rename and not a
    // new place.
    const int32_t found = tree->FindChildByCodeKindNumber(parentIndex, code, kind, number);
    if (found >= 0) {
        if (!updateOnly && name != tree->GetTitle(found)) {
            PatrolStatusText(library ? IDS_LIBRARY_RENAMED : IDS_ROOM_RENAMED, name.c_str());
            tree->SetTitle(found, name.c_str());
            if (CKavDoc* doc = m_engine.m_pDoc) {
                if (CItemArray* list = doc->LoadContentsByIndex(found, false)) {
                    if (list->GetCount() > 0)
                        list->SetTitle(0, name.c_str());
                    // Entry 0 of the place's own contents list was given the same title; the list
                    // is flagged as modified before it is released.
                    list->m_bModified = 1;
                    doc->ReleaseContents(list);
                }
            }
        }
        tree->SetNewCount(found, count);
        tree->SetRef(found, count2);
        tree->SetTime(found, time);
        ChangeSharedEntry(*tree, found, [&](CItem& shared) { shared.SetFlags(flagValue, flagValue); });
        NotifyPlaceChanged(tree, found);
        return;
    }
    if (updateOnly)
        return;
    const uint32_t addedText = library                    ? IDS_LIBRARY_ADDED
                               : kind == KIND_PATIO_ROOM ? IDS_PATIO_ROOM_ADDED
                                                         : IDS_ROOM_ADDED;
    PatrolStatusText(addedText, name.c_str());
    const int32_t added =
        tree->InsertItemEx(parentIndex, number, 0, code, name.c_str(), kind, count, time, "", "", count2, 0);
    if (added < 0)
        return;
    // Parent path "a/b" and number 7 give "a/b/7".
    tree->SetPath(added, parentPath + "/" + std::to_string(number));
    NotifyPlaceAdded(tree, added);
    ChangeSharedEntry(*tree, added, [&](CItem& shared) { shared.SetFlags(flagValue, flagValue); });
}
