// The structural checks of the place tree and of a place's list that the file
// check runs. Each answers 0 or the code of the first problem found; the few
// repairs they offer are asked first and go through RemoveItem.

#include "store/ItemArray.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "store/StoreDocument.h"

#include <initializer_list>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int LINK_LOOP_ANCESTOR = 103;  // an item is its own ancestor
constexpr int LINK_LOOP_SIBLING = 106;   // a sibling chain or the tree walk comes back
constexpr uint32_t MSG_SHORTCUT_TARGET_MISSING = 28715;  // "%1 のﾘﾝｸ先が見つかりませんでした。"

const char* const ASK_REMOVE_DEAD_FAVORITE =
    "お気に入りのｼｮｰﾄｶｯﾄ \"%1\" のﾘﾝｸ先が見つかりませんでした。このお気に入りのｼｮｰﾄｶｯﾄを削除しますか?";
const char* const ASK_REPAIR_SECOND_TRASH = "ごみ箱が２つ以上存在します。修復しますか?";
const char* const SAY_EMPTY_TRASHES_FIRST = "先に、すべてのごみ箱を空にしてからこの動作を繰り返してください。";
const char* const ASK_REMOVE_DEAD_SHORTCUTS =
    "ｼｮｰﾄｶｯﾄ \"%1\" のﾘﾝｸ先が見つかりませんでした。この場所のﾘﾝｸ先が見つからないｼｮｰﾄｶｯﾄをすべて削除しますか?";

// Asked through the UI services, so that a check on a worker thread shows its box
// on the UI thread. No UI services: nothing is confirmed.
int Ask(const char* utf8Pattern, const char* title, uint32_t style)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui == nullptr)
        return IDCANCEL;
    const std::string text = FormatString(Utf8ToCp932(utf8Pattern), {std::string_view(title)});
    return ui->MessageBoxText(text, style);
}

bool AskYes(const char* utf8Pattern, const char* title)
{
    return Ask(utf8Pattern, title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool IsOneOf(int32_t kind, std::initializer_list<int32_t> kinds)
{
    for (int32_t k : kinds)
        if (k == kind)
            return true;
    return false;
}

// The code for an entry kind that does not suit the owner's kind, or 0.
int EntryKindForOwner(int32_t owner, int32_t kind)
{
    switch (owner) {
    case KIND_RECEIVED_MAIL_FOLDER:
    case KIND_MAIL_FOLDER:
        return IsOneOf(kind, {KIND_RECEIVED_MAIL, KIND_MESSAGE_SHORTCUT, KIND_SENT_MAIL, KIND_ABSENCE_NOTICE,
                              KIND_SENT_MAIL_2, KIND_FORWARDED_BINARY_MAIL, KIND_MAIL_TO_SEND, KIND_FORWARD_MAIL,
                              KIND_BINARY_MAIL}) ? 0 : 601;
    case KIND_SENT_MAIL_FOLDER:
        return IsOneOf(kind, {KIND_SENT_MAIL, KIND_MAIL_TO_SEND, KIND_ABSENCE_NOTICE, KIND_FORWARD_MAIL,
                              KIND_SENT_MAIL_2, KIND_BINARY_MAIL, KIND_FORWARDED_BINARY_MAIL}) ? 0 : 602;
    case KIND_MAIL_SEND_RECORD:
        return kind == KIND_SEND_STATUS ? 0 : 603;
    case KIND_HOME_PARTY:
    case KIND_CONFERENCE_ROOM:
    case KIND_PATIO_ROOM:
        return IsOneOf(kind, {KIND_MESSAGE, KIND_MESSAGE_SHORTCUT, KIND_POST}) ? 0 : 604;
    case KIND_BOARD:
    case KIND_FORUM_BOARD:
        return IsOneOf(kind, {KIND_MESSAGE, KIND_POST_OFFLINE, KIND_MESSAGE_SHORTCUT}) ? 0 : 610;
    case KIND_LIBRARY:
        if (kind >= KIND_LIBRARY_FILE_FIRST && kind <= KIND_LIBRARY_FILE_LAST)
            return 0;
        return IsOneOf(kind, {KIND_MESSAGE_SHORTCUT, KIND_POST, KIND_UPLOAD_FILE}) ? 0 : 605;
    case KIND_PATIO:
    case KIND_CONFERENCE_FOLDER:
    case KIND_LIBRARY_FOLDER:
    case KIND_ANNOUNCEMENTS:
        return IsOneOf(kind, {KIND_MESSAGE, KIND_POST}) ? 0 : 606;
    case KIND_BILLING:
    case KIND_WEEKLY_NOTICES:
    case KIND_CLIPPING_FOLDER:
        return kind == KIND_MESSAGE ? 0 : 606;
    case KIND_TEMPLATE_FOLDER:
        return kind == KIND_TEMPLATE ? 0 : 607;
    default:
        return 0;
    }
}

// The kind of first child a place of this kind must have (when it has children),
// and the code when it has not; 0 for kinds without the rule.
int FirstChildRule(int32_t place, int32_t child)
{
    switch (place) {
    case KIND_PATIO:
        return child == KIND_PATIO_ROOM || child == KIND_OWNER_LIST ? 0 : 503;
    case KIND_CONFERENCE_FOLDER:
        return child == KIND_CONFERENCE_ROOM ? 0 : 504;
    case KIND_LIBRARY_FOLDER:
        return child == KIND_LIBRARY ? 0 : 505;
    case KIND_CLIPPING:
        return child == KIND_CLIPPING_FOLDER ? 0 : 506;
    default:
        return 0;
    }
}

bool IsPlaceWithoutChildren(int32_t kind)
{
    return kind == KIND_HOME_PARTY || (kind >= KIND_ANNOUNCEMENTS && kind <= KIND_WEEKLY_NOTICES);
}

// 0 for a file that is missing.
int64_t BodyFileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

// Whether following one kind of link from every item ever comes back to an item
// of the same walk. Each item is coloured on one walk and marked done on a second
// walk of the same items, so the whole pass is linear and keeps no path.
template <class Next>
bool LinksLoop(size_t count, Next next)
{
    enum : uint8_t { UNSEEN, ON_PATH, DONE };
    std::vector<uint8_t> state(count, UNSEEN);
    auto inside = [count](int32_t i) { return i >= 0 && static_cast<size_t>(i) < count; };
    for (size_t start = 0; start < count; ++start) {
        if (state[start] != UNSEEN)
            continue;
        int32_t i = static_cast<int32_t>(start);
        while (inside(i) && state[static_cast<size_t>(i)] == UNSEEN) {
            state[static_cast<size_t>(i)] = ON_PATH;
            i = next(static_cast<size_t>(i));
        }
        if (inside(i) && state[static_cast<size_t>(i)] == ON_PATH)
            return true;
        for (i = static_cast<int32_t>(start); inside(i) && state[static_cast<size_t>(i)] == ON_PATH;
             i = next(static_cast<size_t>(i)))
            state[static_cast<size_t>(i)] = DONE;
    }
    return false;
}

}  // namespace

namespace {

// The walk the views and finders make: item 0 and its siblings, each item's
// children before its next sibling. No item may be reached twice; `reached`
// counts the items the walk came to.
int WalkFromRoot(const std::vector<CItemArray::Links>& links, size_t& reached)
{
    const size_t count = links.size();
    std::vector<uint8_t> seen(count, 0);
    std::vector<int32_t> pending;
    reached = 0;
    if (count > 0) {
        pending.push_back(0);
        seen[0] = 1;
        reached = 1;
    }
    while (!pending.empty()) {
        const CItemArray::Links& it = links[static_cast<size_t>(pending.back())];
        pending.pop_back();
        for (const auto& [link, code] : {std::pair{it.next, LINK_LOOP_SIBLING}, std::pair{it.child, LINK_LOOP_ANCESTOR}}) {
            if (link < 0)
                continue;
            if (seen[static_cast<size_t>(link)])
                return code;
            seen[static_cast<size_t>(link)] = 1;
            ++reached;
            pending.push_back(link);
        }
    }
    return 0;
}

}  // namespace

// Runs after the per-item rules, so every link is an index of the array or -1 and
// every child and sibling link is answered by its back link. Loops can still
// pass those rules, and a walk of the tree would then never end.
int CItemArray::CheckLinkCycles(const std::vector<Links>& links)
{
    size_t reached = 0;
    const int walk = WalkFromRoot(links, reached);
    // A sound tree, the usual case, needs no more than the one walk: when it
    // reaches every item once, the root has no parent and every sibling shares
    // its chain's parent, each item's parent was reached before the item, so no
    // chain of parents can come back round.
    if (walk == 0 && reached == links.size() && (links.empty() || links[0].parent == -1) &&
        SiblingOfAnotherParent(links) == 0)
        return 0;
    const size_t count = links.size();
    if (LinksLoop(count, [&](size_t i) { return links[i].parent; }))
        return LINK_LOOP_ANCESTOR;
    if (LinksLoop(count, [&](size_t i) { return links[i].next; }))
        return LINK_LOOP_SIBLING;
    return walk;
}

int CItemArray::SiblingOfAnotherParent(const std::vector<Links>& links)
{
    for (const auto& it : links)
        if (it.next != -1 && links[static_cast<size_t>(it.next)].parent != it.parent)
            return 103;
    return 0;
}

int CItemArray::CheckPlaceTree()
{
    if (const int code = CheckLinks())
        return code;
    int trashCount = 0;
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (const int code = CheckPlaceRules(i, trashCount)) {
            if (code < 0) {  // removed: the next item moved into this index
                --i;
                continue;
            }
            return code;
        }
    }
    return 0;
}

// 0, a code, or -1 when the item was removed.
int CItemArray::CheckPlaceRules(int32_t index, int& trashCount)
{
    const CItem& it = *GetItem(index);
    if (const int code = it.CheckPlaceKind())
        return code;
    const int32_t child = it.m_nChild;
    const int32_t childKind = child >= 0 ? GetItem(child)->m_nKind : 0;
    if (IsPlaceWithoutChildren(it.m_nKind) && child != -1)
        return 500;
    if (it.m_nKind == KIND_FORUM && (it.m_dwFlags & ITEM_IN_TRASH) == 0) {
        if (child == -1)
            return 501;
        if (childKind != KIND_ANNOUNCEMENTS)
            return 502;
    }
    if (child != -1)
        if (const int code = FirstChildRule(it.m_nKind, childKind))
            return code;

    IStoreDocument* doc = GetStoreDocument();
    if (it.m_nKind == KIND_SHORTCUT && doc != nullptr && doc->ResolveShortcut(&it) == -1) {
        if (AskYes(ASK_REMOVE_DEAD_FAVORITE, it.m_szTitle)) {
            RemoveItem(index);
            return -1;
        }
    }
    if (it.m_nKind == KIND_TRASH && ++trashCount > 1) {
        if (AskYes(ASK_REPAIR_SECOND_TRASH, "")) {
            if (child == -1) {
                RemoveItem(index);
                --trashCount;
                return -1;
            }
            Ask(SAY_EMPTY_TRASHES_FIRST, "", MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return 0;
}

int CItemArray::CheckList()
{
    if (const int code = CheckLinks())
        return code;
    const int32_t ownerKind = m_pOwner != nullptr ? m_pOwner->m_nKind : KIND_MIN - 1;
    const int64_t bodySize = BodyFileSize(MakeDataFileName());
    bool removeAllDead = false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (const int code = CheckEntryRules(i, ownerKind, bodySize, removeAllDead)) {
            if (code < 0) {
                --i;
                continue;
            }
            return code;
        }
    }
    return 0;
}

// 0, a code, or -1 when the entry was removed.
int CItemArray::CheckEntryRules(int32_t index, int32_t ownerKind, int64_t bodySize, bool& removeAllDead)
{
    const CItem& it = *GetItem(index);
    if (const int code = it.CheckEntryKind())
        return code;
    if (index == 0)
        return it.m_nKind == KIND_LIST_HEADER ? 0 : 600;
    if (const int code = EntryKindForOwner(ownerKind, it.m_nKind))
        return code;

    IStoreDocument* doc = GetStoreDocument();
    int32_t place = -1, entry = -1;
    if (it.m_nKind == KIND_MESSAGE_SHORTCUT && doc != nullptr && !doc->FindItemByIds(&it, &place, &entry)) {
        const std::string title = it.m_szTitle;
        SendToMain<WM_KAV_STATUSTEXT>(Code{MSG_SHORTCUT_TARGET_MISSING}, Pointer<const char>{title.c_str()});
        if (!removeAllDead)
            removeAllDead = AskYes(ASK_REMOVE_DEAD_SHORTCUTS, title.c_str());
        if (removeAllDead) {
            RemoveItem(index);
            return -1;
        }
    }
    // A negative offset is as broken as one past the end: no body lies there.
    if (it.m_nLength > 0 && (it.m_nOffset < 0 || int64_t{it.m_nOffset} + it.m_nLength > bodySize))
        return 609;
    return 0;
}
