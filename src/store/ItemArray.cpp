#include "store/ItemArray.h"

#include "platform/WholeFile.h"

#include "framework/File.h"
#include "store/DateTime.h"
#include "store/StoreDocument.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Standard child titles, as Shift-JIS bytes.
constexpr const char* TITLE_ANN = "\x82\xA8\x92m\x82\xE7\x82\xB9";  // お知らせ
constexpr const char* TITLE_BUL = "\x8C" "f\x8E\xA6\x94\xC2";  // 掲示板
constexpr const char* TITLE_MES = "\x93" "d\x8Eq\x89\xEF\x8B" "c";  // 電子会議
constexpr const char* TITLE_LIB = "\xD7\xB2\xCC\xDE\xD7\xD8";  // ﾗｲﾌﾞﾗﾘ
constexpr const char* TITLE_SYM = "SYSOP\x88\xB6\xD2\xB0\xD9";  // SYSOP宛ﾒｰﾙ
constexpr const char* TITLE_MAINT = "\x95\xDB\x8E\xE7";  // 保守
constexpr const char* TITLE_APPROVE = "\x93\xFC\x89\xEF\x8F\xB3\x94" "F";  // 入会承認
constexpr const char* TITLE_REFUSED = "\x97\x98\x97p\x8B\x91\x94\xDBID";  // 利用拒否ID
constexpr const char* TITLE_LEFT = "\x91\xDE\x89\xEF\x8E\xD2\x95\x5C\x8E\xA6";  // 退会者表示
constexpr const char* TITLE_MEMBERS = "\x89\xEF\x88\xF5\x8F\xEE\x95\xF1";  // 会員情報
constexpr const char* TITLE_SO = "\x8A" "e\xBB\xB0\xCB\xDE\xBD\x82\xCC\x97\x98\x97p\x8F\xF3\x8B\xB5(SO)";  // 各ｻｰﾋﾞｽの利用状況(SO)
constexpr const char* TITLE_SO2 = "\xB1\xB8\xBE\xBD\x8F\xF3\x8B\xB5(SO2)";  // ｱｸｾｽ状況(SO2)
constexpr const char* TITLE_SO3 = "\x8A" "e\xBB\xB0\xCB\xDE\xBD\x82\xCC\x97\x98\x97p\x8F\xDA\x8D\xD7\x8F\xF3\x8B\xB5(SO3)";  // 各ｻｰﾋﾞｽの利用詳細状況(SO3)
constexpr const char* TITLE_SO4 = "\x91O\x8C\x8E\x82\xCC\x8A" "e\xBB\xB0\xCB\xDE\xBD\x82\xCC\x97\x98\x97p\x8F\xF3\x8B\xB5(SO4)";  // 前月の各ｻｰﾋﾞｽの利用状況(SO4)
constexpr const char* TITLE_OUTLINE = "\xCC\xAB\xB0\xD7\xD1\x8AT\x97v";  // ﾌｫｰﾗﾑ概要
constexpr const char* TITLE_THRICE = "3\x89\xF1\x95\x5C\x8E\xA6\xD2\xAF\xBE\xB0\xBC\xDE";  // 3回表示ﾒｯｾｰｼﾞ
constexpr const char* TITLE_TEMP_OPEN = "\x88\xEA\x8E\x9E\x97\x98\x97p\xB5\xB0\xCC\xDF\xC6\xDD\xB8\xDE";  // 一時利用ｵｰﾌﾟﾆﾝｸﾞ
constexpr const char* TITLE_JOIN_OPEN = "\x93\xFC\x89\xEF\x8A\xF3\x96]\xB5\xB0\xCC\xDF\xC6\xDD\xB8\xDE";  // 入会希望ｵｰﾌﾟﾆﾝｸﾞ
constexpr const char* TITLE_GENERAL_OPEN = "\x88\xEA\x94\xCA\x97\x98\x97p\xB5\xB0\xCC\xDF\xC6\xDD\xB8\xDE";  // 一般利用ｵｰﾌﾟﾆﾝｸﾞ
constexpr const char* TITLE_HELLO = "\xCA\xDB\xB0\xD2\xAF\xBE\xB0\xBC\xDE";  // ﾊﾛｰﾒｯｾｰｼﾞ
constexpr const char* TITLE_WELCOME = "\x8A\xBD\x8C}\xD2\xB0\xD9";  // 歓迎ﾒｰﾙ
constexpr const char* TITLE_GUESTS = "\x97\x98\x97p\x8E\xD2\x88\xEA\x97\x97";  // 利用者一覧

constexpr int32_t READ_FLOOR_SPAN = 1000;
constexpr int32_t FIRST_HIGH_ROOM_NUMBER = 21;  // rooms from here on are found by title
constexpr size_t BODY_MOVE_CHUNK = 64 * 1024;

bool SameText(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

bool IsRoomKind(int32_t kind)
{
    return kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM;
}

bool IsHighRoom(const CItem& it)
{
    return IsRoomKind(it.m_nKind) && it.m_nNumber >= FIRST_HIGH_ROOM_NUMBER;
}

bool InTrash(const CItem& it)
{
    return (it.m_dwFlags & ITEM_IN_TRASH) != 0;
}

// The path before its last "/", unless that "/" is the first character.
std::string CutBeforeLastSlash(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return path;
    return path.substr(0, slash);
}

}  // namespace

const CRuntimeClass CItemArray::classCItemArray = {"CItemArray", 1, &CItemArray::CreateObject};

CObject* CItemArray::CreateObject()
{
    return new CItemArray;
}

namespace {
const bool g_itemArrayRegistered = (CRuntimeClass::Register(&CItemArray::classCItemArray), true);
}

CItemArray::CItemArray() = default;

CItemArray::~CItemArray()
{
    DestroyItems();
    if (m_pBodyFile)
        m_pBodyFile->Close();
    m_bodyReader.Close();
}


void CItemArray::SetBodyFile(std::unique_ptr<IBodyFile> file)
{
    CSingleLock lock(m_bodyLock);
    if (m_pBodyFile)
        m_pBodyFile->Close();
    m_pBodyFile = std::move(file);
}

// ---- Counting and access -----------------------------------------------------------

int32_t CItemArray::GetCount() const
{
    CSingleLock lock(m_arrayLock);
    return static_cast<int32_t>(m_items.size());
}

CItem* CItemArray::GetItem(int32_t index) const
{
    CSingleLock lock(m_arrayLock);
    // None outside the array: an index from a damaged file or a stale view must
    // never reach past the items.
    return IsIndex(index) ? Item(static_cast<size_t>(index)) : nullptr;
}

int32_t CItemArray::GetFirstChild(int32_t i) const
{
    if (i == -1)
        return GetCount() > 0 ? 0 : -1;
    return GetItem(i)->m_nChild;
}

void CItemArray::SetNewCount(int32_t i, int32_t v)
{
    GetItem(i)->m_nNew = v;
    m_bModified = 1;
}

void CItemArray::SetItemFlags(int32_t i, uint32_t value, uint32_t mask)
{
    GetItem(i)->SetFlags(value, mask);
    m_bModified = 1;
}

void CItemArray::SetRef(int32_t i, int32_t v)
{
    GetItem(i)->m_nRef = v;
    m_bModified = 1;
}

void CItemArray::SetTemplate(int32_t i, int32_t v)
{
    GetItem(i)->m_nTemplate = v;
    m_bModified = 1;
}

void CItemArray::SetBodyOffset(int32_t i, int32_t v)
{
    GetItem(i)->m_nOffset = v;
    m_bModified = 1;
}

void CItemArray::SetTitle(int32_t i, const char* s)
{
    GetItem(i)->SetTitle(s);
    m_bModified = 1;
}

void CItemArray::SetCode(int32_t i, const char* s)
{
    GetItem(i)->SetCode(s);
    m_bModified = 1;
}

void CItemArray::SetName(int32_t i, const char* s)
{
    GetItem(i)->SetName(s);
    m_bModified = 1;
}

void CItemArray::SetText(int32_t i, const std::string& s)
{
    GetItem(i)->m_strText = s;
    m_bModified = 1;
}

void CItemArray::SetPath(int32_t i, const std::string& s)
{
    GetItem(i)->m_strPath = s;
    m_bModified = 1;
}

void CItemArray::SetTime(int32_t i, FileTime t)
{
    GetItem(i)->m_ftTime = t;
    m_bModified = 1;
}

int32_t CItemArray::GetReservationId(int32_t i) const
{
    CSingleLock lock(m_arrayLock);
    return IsIndex(i) ? Item(static_cast<size_t>(i))->m_nReserve : -1;
}

// ---- Unique ids -----------------------------------------------------------------

uint32_t CItemArray::TakeUniqueID()
{
    CSingleLock lock(m_arrayLock);
    uint32_t uid = m_nLastUID + 1;
    if (uid == 0 || uid == 0xFFFFFFFFu)
        uid = 1;
    m_nLastUID = uid;
    return uid;
}

void CItemArray::GiveBackUniqueID(uint32_t uid)
{
    CSingleLock lock(m_arrayLock);
    // The counter steps on from uid-1 to uid again; 0 steps on to 1 as well.
    if (uid != 0 && m_nLastUID == uid)
        m_nLastUID = uid - 1;
}

// ---- Tree operations ----------------------------------------------------------------

int32_t CItemArray::LinkAsLastChild(int32_t parent, int32_t index)
{
    if (parent == -1)
        return -1;
    CItem& p = *Item(static_cast<size_t>(parent));
    // A child link outside the array (a damaged list) is replaced, never followed.
    if (!IsIndex(p.m_nChild)) {
        p.m_nChild = index;
        return -1;
    }
    const int32_t known = LastChildFromHint(parent, index);
    const int32_t last = known != -1 ? known : GetLastChild(parent);
    Item(static_cast<size_t>(last))->m_nNext = index;
    return last;
}

int32_t CItemArray::LastChildFromHint(int32_t parent, int32_t index) const
{
    // Entries arrive one after another under the same parent, or a place and
    // then its rooms under it: the last one appended, or its ancestor under this
    // parent, is then the last child, found without walking the siblings (which
    // made filling a long list or tree quadratic). It is trusted only while it
    // still ends that parent's chain; the climb is bounded, as a damaged parent
    // chain may loop.
    constexpr int MAX_HINT_CLIMB = 8;
    int32_t i = m_nLastAppended;
    for (int steps = 0; IsIndex(i) && i != index && steps < MAX_HINT_CLIMB; ++steps) {
        const CItem& it = *Item(static_cast<size_t>(i));
        if (it.m_nParent == parent)
            return it.m_nNext == -1 ? i : -1;
        i = it.m_nParent;
    }
    return -1;
}

int32_t CItemArray::Add(CItem* item)
{
    CSingleLock lock(m_arrayLock);
    m_items.push_back(item);
    m_bModified = 1;
    return static_cast<int32_t>(m_items.size()) - 1;
}

int32_t CItemArray::InsertItemEx(int32_t parent, int32_t number, int32_t offset, const char* code,
                                 const char* title, int32_t kind, int32_t nNew, FileTime time,
                                 const char* id, const char* name, int32_t ref, int32_t value)
{
    int32_t index;
    {
        // Taking the index, linking and appending are one step: another thread
        // appending in between would take the same index.
        CSingleLock lock(m_arrayLock);
        if (parent != -1 && !IsIndex(parent))
            return -1;
        index = static_cast<int32_t>(m_items.size());
        const uint32_t uid = TakeUniqueID();
        CItem* item = nullptr;
        try {
            item = m_pool.Make(parent, -1, number, offset, code, title, kind, nNew, time, id, name, ref, value, uid);
            // Room for the append before anything is linked, so that the append
            // cannot fail after the links changed; grown geometrically, or a long
            // list would be copied whole at every insertion.
            if (m_items.size() == m_items.capacity())
                m_items.reserve(std::max<size_t>(16, m_items.capacity() * 2));
        } catch (...) {
            if (item != nullptr)
                m_pool.Free(item);
            GiveBackUniqueID(uid);
            throw;
        }
        item->m_nPrev = LinkAsLastChild(parent, index);
        Add(item);
        m_nLastAppended = index;
    }
    if (m_pOwner != nullptr && nNew >= 1)
        SetHasUnread();
    // A reservation being written counts as unsent from the start, as one read
    // in from a cursor does: the place shows it and the walks find it.
    if (m_pOwner != nullptr && GetItem(index)->IsUnsentKind() && ++m_nUnsent == 1)
        SetOwnerFlag(PLACE_HAS_UNSENT, true);
    return index;
}

int32_t CItemArray::InsertItem(int32_t parent, int32_t number, int32_t offset, const char* code,
                               const char* title, int32_t kind, int32_t nNew)
{
    return InsertItemEx(parent, number, offset, code, title, kind, nNew, 0, "", "", 0, 0);
}

int32_t CItemArray::InsertFromCursor(ItemCursor& cursor)
{
    if (cursor.m_pItem == nullptr)
        return -1;
    CItem& src = *cursor.m_pItem;
    const int32_t parent = cursor.m_nIndex;
    int32_t index;
    bool unread;
    {
        CSingleLock lock(m_arrayLock);
        if (parent != -1 && !IsIndex(parent))
            return -1;
        if (cursor.m_dwMask & IM_LIST_READ_MARK) {
            m_nReadMark = cursor.m_nValue;
            cursor.m_dwMask &= ~IM_LIST_READ_MARK;
        }
        index = static_cast<int32_t>(m_items.size());
        const uint32_t uid = TakeUniqueID();
        CItem* item = nullptr;
        try {
            item = m_pool.Make(src, cursor.m_dwMask | IM_PARENT | IM_PREV | IM_UID);
            // Room for the append before anything is linked, so that the append
            // cannot fail after the links changed; grown geometrically, or a long
            // list would be copied whole at every insertion.
            if (m_items.size() == m_items.capacity())
                m_items.reserve(std::max<size_t>(16, m_items.capacity() * 2));
        } catch (...) {
            if (item != nullptr)
                m_pool.Free(item);
            GiveBackUniqueID(uid);
            throw;
        }
        // Nothing below can fail, so the cursor changes only for an addition that
        // happens.
        src.m_nParent = parent;
        src.m_nPrev = LinkAsLastChild(parent, index);
        src.m_nUID = uid;
        cursor.m_dwMask |= IM_PARENT | IM_PREV | IM_UID;
        item->m_nParent = src.m_nParent;
        item->m_nPrev = src.m_nPrev;
        item->m_nUID = uid;
        // A new last child has no next sibling and no children, whatever the
        // cursor's record says.
        item->m_nNext = -1;
        item->m_nChild = -1;
        CItem& added = *item;
        Add(item);

        unread = m_pOwner != nullptr && added.m_nNew >= 1 && (added.m_dwFlags & ITEM_READ) == 0;
        if (added.m_nReserve != -1)
            UpdateFirstReserved(index);
        if ((cursor.m_dwMask & IM_PATROL) && m_pOwner != nullptr)
            m_pOwner->m_nPatrol = src.m_nPatrol;
        if (added.IsUnsentKind() && ++m_nUnsent == 1)
            SetOwnerFlag(PLACE_HAS_UNSENT, true);
        if ((added.m_dwFlags & ITEM_MARKED) && ++m_nMarked == 1)
            SetOwnerFlag(PLACE_HAS_MARKED, true);
    }
    // Outside the array lock: the document may take the contents-cache lock, which
    // comes before the array locks.
    if (unread)
        SetHasUnread();
    return index;
}

void CItemArray::UpdateFromCursor(const ItemCursor& cursor)
{
    // The index comes from another thread's walk of the list; one that no longer
    // names an item changes nothing.
    if (cursor.m_pItem == nullptr || cursor.m_nIndex < 0 || cursor.m_nIndex >= GetCount())
        return;
    CItem& it = *GetItem(cursor.m_nIndex);
    // Links change only through the tree operations: a cursor that inserted an
    // entry keeps the parent and previous sibling of that moment in its mask, and
    // they may be stale by the time the same cursor updates the entry.
    constexpr uint32_t LINK_BITS = IM_PARENT | IM_NEXT | IM_PREV | IM_CHILD;
    it.AssignMasked(*cursor.m_pItem, cursor.m_dwMask & ~LINK_BITS);
    m_bModified = 1;
    if (m_pOwner != nullptr && it.m_nNew >= 1 && (it.m_dwFlags & ITEM_READ) == 0)
        SetHasUnread();
    if ((cursor.m_dwMask & IM_PATROL) && m_pOwner != nullptr)
        m_pOwner->m_nPatrol = cursor.m_pItem->m_nPatrol;
}

int32_t CItemArray::FindMatching(const ItemCursor& cursor) const
{
    if (cursor.m_pItem == nullptr)
        return -1;
    return FindBackward(1, [&](const CItem& it) { return it.CompareMasked(*cursor.m_pItem, cursor.m_dwMask); });
}

void CItemArray::Unlink(int32_t index)
{
    m_nLastAppended = -1;  // moves and removals change whose chain ends where
    CItem& it = *Item(static_cast<size_t>(index));
    if (IsIndex(it.m_nNext))
        Item(static_cast<size_t>(it.m_nNext))->m_nPrev = it.m_nPrev;
    if (IsIndex(it.m_nPrev))
        Item(static_cast<size_t>(it.m_nPrev))->m_nNext = it.m_nNext;
    if (IsIndex(it.m_nParent) && Item(static_cast<size_t>(it.m_nParent))->m_nChild == index)
        Item(static_cast<size_t>(it.m_nParent))->m_nChild = it.m_nNext;
}

// A list the link check passes may still name the item from outside its
// chains (an entry the walk never reaches that gives it as parent). Such links
// take what the item itself linked to, so that no index moving down into the
// item's place makes an entry its own parent or sibling.
void CItemArray::SpliceOut(int32_t index)
{
    const CItem& gone = *Item(static_cast<size_t>(index));
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto self = static_cast<int32_t>(i);
        if (self == index)
            continue;
        CItem& other = *Item(i);
        auto replace = [&](int32_t& link, int32_t with) {
            if (link == index)
                link = with == self ? -1 : with;
        };
        replace(other.m_nParent, gone.m_nParent);
        replace(other.m_nNext, gone.m_nNext);
        replace(other.m_nPrev, gone.m_nPrev);
        replace(other.m_nChild, gone.m_nNext);
    }
}

bool CItemArray::MoveItem(int32_t newParent, int32_t index)
{
    CSingleLock lock(m_arrayLock);
    if (!IsIndex(newParent) || !IsIndex(index) || newParent == index || IsDescendantOf(newParent, index))
        return false;
    Unlink(index);
    CItem& it = *Item(static_cast<size_t>(index));
    it.m_nNext = -1;
    it.m_nPrev = LinkAsLastChild(newParent, index);
    it.m_nParent = newParent;
    m_bModified = 1;
    return true;
}

bool CItemArray::MoveChildrenById(int32_t newParent, int32_t value)
{
    CSingleLock lock(m_arrayLock);
    if (m_items.empty())
        return false;
    bool moved = false;
    size_t steps = 0;
    for (int32_t i = Item(0)->m_nChild; IsIndex(i) && steps++ < m_items.size();) {
        const int32_t next = Item(static_cast<size_t>(i))->m_nNext;
        if (Item(static_cast<size_t>(i))->m_nRef2 == value && MoveItem(newParent, i))
            moved = true;
        i = next;
    }
    return moved;
}

int CItemArray::MoveChildrenToRoot(int32_t parent)
{
    CSingleLock lock(m_arrayLock);
    if (!IsIndex(parent) || Item(static_cast<size_t>(parent))->m_nChild == -1)
        return 0;
    size_t steps = 0;
    for (int32_t i = Item(static_cast<size_t>(parent))->m_nChild; IsIndex(i) && steps++ < m_items.size();) {
        const int32_t next = Item(static_cast<size_t>(i))->m_nNext;
        MoveItem(0, i);
        i = next;
    }
    return 1;
}

void CItemArray::RemoveItem(int32_t index)
{
    CSingleLock lock(m_arrayLock);
    if (!IsIndex(index))
        return;
    // Children left in place would point at whatever item moves into this index.
    if (index != 0)
        MoveChildrenToRoot(index);
    CItem& it = *Item(static_cast<size_t>(index));
    if (it.IsUnsentKind())
        DecUnsentCount();
    else if (m_pOwner != nullptr && it.m_nLength > 0 && it.m_nKind != KIND_MESSAGE_SHORTCUT)
        CutBody(index);
    Unlink(index);
    SpliceOut(index);
    if (it.m_dwFlags & ITEM_MARKED)
        ToggleMark(index);
    m_items.erase(m_items.begin() + index);
    m_pool.Free(&it);
    for (CItem* other : ReadyItems())
        other->AdjustIndexes(index);
    if (m_nFirstReserved > 0 && m_nFirstReserved > index)
        --m_nFirstReserved;
    m_bModified = 1;
}

void CItemArray::RemoveAll()
{
    CSingleLock lock(m_arrayLock);
    m_nLastAppended = -1;
    DestroyItems();
}

void CItemArray::DestroyItems()
{
    m_pool.DestroyAll(m_items);
    m_items.clear();
}

bool CItemArray::MoveBodyBytes(uint64_t from, uint64_t to, uint64_t count)
{
    std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(count, BODY_MOVE_CHUNK)));
    // Copying upward from the lowest bytes is safe: the target lies below the source.
    for (uint64_t done = 0; done < count;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, buf.size()));
        if (!m_pBodyFile->ReadAt(from + done, buf.data(), n) || !m_pBodyFile->WriteAt(to + done, buf.data(), n))
            return false;
        done += n;
    }
    return true;
}

void CItemArray::CutBody(int32_t index)
{
    CSingleLock bodyLock(m_bodyLock);
    if (!m_pBodyFile || !m_pBodyFile->Open())
        return;  // the body stays in the file; no entry points to it any more
    const CItem& it = *Item(static_cast<size_t>(index));
    const uint64_t start = static_cast<uint64_t>(it.m_nOffset);
    const uint64_t length = static_cast<uint64_t>(it.m_nLength);
    const uint64_t end = start + length;
    uint64_t fileLength = 0;
    if (m_pBodyFile->GetLength(fileLength)) {
        if (end < fileLength) {
            if (MoveBodyBytes(end, start, fileLength - end) && m_pBodyFile->SetLength(start + (fileLength - end))) {
                // Every body behind the cut moves down by the cut's length. A body
                // that began inside the cut (damaged data) now begins where the cut
                // did; it never makes the others move by less.
                for (size_t j = 0; j < m_items.size(); ++j) {
                    CItem& other = *Item(j);
                    if (static_cast<int32_t>(j) == index || other.m_nKind == KIND_MESSAGE_SHORTCUT)
                        continue;
                    const uint64_t off = static_cast<uint64_t>(other.m_nOffset);
                    if (other.m_nOffset < 0 || off <= start)
                        continue;
                    other.m_nOffset = static_cast<int32_t>(off >= end ? off - length : start);
                    m_bModified = 1;
                }
            }
        } else if (start < fileLength) {
            m_pBodyFile->SetLength(start);
        }
    }
    m_pBodyFile->Close();
}

int32_t CItemArray::GetLastChild(int32_t parent) const
{
    CSingleLock lock(m_arrayLock);
    int32_t i;
    if (parent == -1)
        i = m_items.empty() ? -1 : 0;
    else
        i = IsIndex(parent) ? Item(static_cast<size_t>(parent))->m_nChild : -1;
    if (!IsIndex(i))
        return -1;
    // Bounded by the count: a damaged chain that loops must not hang the caller.
    for (size_t steps = 0; steps < m_items.size(); ++steps) {
        const int32_t next = Item(static_cast<size_t>(i))->m_nNext;
        if (!IsIndex(next))
            break;
        i = next;
    }
    return i;
}

bool CItemArray::IsDescendantOf(int32_t index, int32_t candidate) const
{
    CSingleLock lock(m_arrayLock);
    int32_t i = index;
    for (size_t steps = 0; IsIndex(i) && steps <= m_items.size(); ++steps) {
        const int32_t parent = Item(static_cast<size_t>(i))->m_nParent;
        if (parent == candidate)
            return true;
        if (parent <= 0)
            return false;
        i = parent;
    }
    return false;
}

int CItemArray::GetDepth(int32_t index) const
{
    CSingleLock lock(m_arrayLock);
    int depth = 0;
    for (int32_t i = index; i > 0 && IsIndex(i) && depth <= static_cast<int>(m_items.size()); ++depth)
        i = Item(static_cast<size_t>(i))->m_nParent;
    return depth;
}

std::string CItemArray::GetFullTitle(int32_t index) const
{
    CSingleLock lock(m_arrayLock);
    if (!IsIndex(index))
        return std::string();
    int32_t current = Item(static_cast<size_t>(index))->m_nParent;
    if (!IsIndex(current))
        return std::string();
    std::string title = Item(static_cast<size_t>(current))->m_szTitle;
    for (size_t steps = 0; steps < m_items.size(); ++steps) {
        const int32_t up = Item(static_cast<size_t>(current))->m_nParent;
        if (up < 1 || !IsIndex(up) || Item(static_cast<size_t>(up))->m_nKind == KIND_FOLDER)
            break;
        title = std::string(Item(static_cast<size_t>(up))->m_szTitle) + " / " + title;
        current = up;
    }
    return title;
}

void CItemArray::UpdateItemAndAncestors(int32_t index)
{
    IStoreDocument* doc = GetStoreDocument();
    if (doc == nullptr)
        return;
    const int32_t count = GetCount();
    for (int32_t i = index, steps = 0; i >= 0 && i < count && steps <= count; ++steps) {
        auto hint = std::make_unique<CUpdateHint>(m_pOwner, i, 1);
        doc->UpdateAllViews(HINT_ITEM_STATE, hint.get());
        i = GetItem(i)->m_nParent;
    }
}

// ---- Counters and reservation state -----------------------------------------------

void CItemArray::SetOwnerFlag(uint32_t bit, bool on)
{
    if (m_pOwner != nullptr)
        m_pOwner->SetFlags(on ? bit : 0, bit);
}

void CItemArray::SetReservationId(int32_t index, int32_t id)
{
    GetItem(index)->m_nReserve = id;
    if (id == -1)
        SetFirstReservedIndex(FindFirstReserved());
    else
        UpdateFirstReserved(index);
}

void CItemArray::UpdateFirstReserved(int32_t index)
{
    CSingleLock lock(m_arrayLock);
    if (m_nFirstReserved == -1 || m_nFirstReserved > index)
        m_nFirstReserved = index;
    SetOwnerFlag(PLACE_HAS_RESERVED, m_nFirstReserved != -1);
    m_bModified = 1;
}

void CItemArray::SetFirstReservedIndex(int32_t index)
{
    CSingleLock lock(m_arrayLock);
    m_nFirstReserved = index;
    SetOwnerFlag(PLACE_HAS_RESERVED, m_nFirstReserved != -1);
    m_bModified = 1;
}

void CItemArray::ClearReservationId(int32_t index)
{
    GetItem(index)->m_nReserve = -1;
    m_bModified = 1;
}

int32_t CItemArray::FindFirstReserved() const
{
    return FindForward(1, [](const CItem& it) { return it.m_nReserve != -1; });
}

void CItemArray::RaiseReadFloor()
{
    if (m_pOwner == nullptr)
        return;
    const int64_t floor = static_cast<int64_t>(m_pOwner->m_nNew) - READ_FLOOR_SPAN;
    if (m_nReadMark < floor) {
        m_nReadMark = static_cast<int32_t>(floor);
        m_bModified = 1;
    }
}

void CItemArray::DecUnsentCount()
{
    CSingleLock lock(m_arrayLock);
    if (m_nUnsent > 0)
        --m_nUnsent;
    if (m_nUnsent == 0)
        SetOwnerFlag(PLACE_HAS_UNSENT, false);
}

void CItemArray::SetHasUnread()
{
    m_bModified = 1;
    if (m_bHasUnread != 0)
        return;
    m_bHasUnread = 1;
    IStoreDocument* doc = GetStoreDocument();
    if (doc != nullptr && m_pOwner != nullptr)
        doc->SetPlaceUnread(m_pOwner, true);
}

void CItemArray::ToggleMark(int32_t index)
{
    CSingleLock lock(m_arrayLock);
    if (!IsIndex(index))
        return;
    CItem& it = *Item(static_cast<size_t>(index));
    it.m_dwFlags ^= ITEM_MARKED;
    if (it.m_dwFlags & ITEM_MARKED) {
        if (++m_nMarked == 1)
            SetOwnerFlag(PLACE_HAS_MARKED, true);
    } else {
        if (m_nMarked > 0)
            --m_nMarked;
        if (m_nMarked == 0)
            SetOwnerFlag(PLACE_HAS_MARKED, false);
    }
    m_bModified = 1;
}

// ---- Standard children -----------------------------------------------------------------

namespace {
struct StandardChild {
    int32_t number;
    const char* title;
    int32_t kind;
    bool underPlace;     // the path starts from the place's path, else from the area's
    const char* suffix;
};
}  // namespace

int32_t CItemArray::AddForum(int32_t parent, const char* code, const char* title)
{
    const int32_t forum = InsertItem(parent, 0, 0, code, title, KIND_FORUM, 0);
    if (forum < 0)
        return -1;
    SetPath(forum, code);
    AddForumRooms(forum, code, code);
    return forum;
}

int32_t CItemArray::AddForumRooms(int32_t forum, const char* code, const std::string& basePath)
{
    const struct { const char* title; int32_t kind; const char* suffix; } rooms[] = {
        {TITLE_ANN, KIND_ANNOUNCEMENTS, "/ANN"}, {TITLE_BUL, KIND_FORUM_BOARD, "/BUL"},
        {TITLE_MES, KIND_CONFERENCE_FOLDER, "/MES"}, {TITLE_LIB, KIND_LIBRARY_FOLDER, "/LIB"},
        {TITLE_SYM, KIND_MAIL_TO_ID, "/SYM"},
    };
    int32_t first = -1;
    for (const auto& r : rooms) {
        const int32_t i = InsertItem(forum, 0, 0, code, r.title, r.kind, 0);
        if (i < 0)
            return -1;
        SetPath(i, basePath + r.suffix);
        if (first == -1)
            first = i;
    }
    return first;
}

int32_t CItemArray::AddMaintenanceArea(int32_t place)
{
    if (!IsIndex(place) || FindChildByKind(place, KIND_MAINTENANCE) != -1)
        return -1;
    const std::string code = GetCodePtr(place);
    const std::string placePath = GetPathName(place);
    const std::string somPath = placePath + "/SOM";
    const int32_t area = InsertItem(place, 0, 0, code.c_str(), TITLE_MAINT, KIND_MAINTENANCE, 0);
    SetPath(area, somPath);
    const StandardChild children[] = {
        {1, TITLE_APPROVE, KIND_OWNER_LIST, false, "/2"},
        {2, TITLE_REFUSED, KIND_OWNER_LIST, false, "/10"},
        {3, TITLE_LEFT, KIND_OWNER_LIST, false, "/4"},
        {4, TITLE_MEMBERS, KIND_OWNER_LIST, true, "/MEM"},
        {5, TITLE_SO, KIND_OWNER_LIST, true, "/SO"},
        {6, TITLE_SO2, KIND_OWNER_LIST, true, "/SO2"},
        {7, TITLE_SO3, KIND_OWNER_LIST, true, "/SO3"},
        {8, TITLE_SO4, KIND_OWNER_LIST, true, "/SO4"},
        {11, TITLE_OUTLINE, KIND_OWNER_MESSAGE, false, "/2/1"},
        {12, TITLE_THRICE, KIND_OWNER_MESSAGE, false, "/2/2"},
        {13, TITLE_TEMP_OPEN, KIND_OWNER_MESSAGE, false, "/2/3"},
        {14, TITLE_JOIN_OPEN, KIND_OWNER_MESSAGE, false, "/2/4"},
        {15, TITLE_GENERAL_OPEN, KIND_OWNER_MESSAGE, false, "/2/5"},
        {16, TITLE_HELLO, KIND_OWNER_MESSAGE, false, "/2/6"},
        {17, TITLE_WELCOME, KIND_OWNER_MESSAGE, false, ""},
    };
    for (const StandardChild& c : children) {
        const int32_t i = InsertItem(area, c.number, 0, code.c_str(), c.title, c.kind, 0);
        SetPath(i, (c.underPlace ? placePath : somPath) + c.suffix);
    }
    return area;
}

int32_t CItemArray::AddGuestArea(int32_t place, bool withMaintenance)
{
    if (!IsIndex(place))
        return -1;
    const int32_t existing = FindChildByKind(place, KIND_OWNER_LIST);
    if (existing != -1)
        return existing;
    const std::string code = GetCodePtr(place);
    const std::string placePath = GetPathName(place);
    const int32_t guests = InsertItem(place, 3, 0, code.c_str(), TITLE_GUESTS, KIND_OWNER_LIST, 0);
    SetPath(guests, placePath + "/GUE");
    if (withMaintenance) {
        const std::string setupPath = placePath + "/SETUP";
        const int32_t area = InsertItem(place, 0, 0, code.c_str(), TITLE_MAINT, KIND_MAINTENANCE, 0);
        SetPath(area, setupPath);
        const int32_t approve = InsertItem(area, 1, 0, code.c_str(), TITLE_APPROVE, KIND_OWNER_LIST, 0);
        SetPath(approve, setupPath + "/7");
        const int32_t refused = InsertItem(area, 2, 0, code.c_str(), TITLE_REFUSED, KIND_OWNER_LIST, 0);
        SetPath(refused, setupPath + "/6");
    }
    return guests;
}

// ---- Predicates on the owner and on entries ----------------------------------------------

bool CItemArray::IsRoomList() const
{
    if (m_pOwner == nullptr)
        return false;
    const int32_t k = m_pOwner->m_nKind;
    return k == KIND_HOME_PARTY || k == KIND_CONFERENCE_ROOM || k == KIND_PATIO_ROOM;
}

bool CItemArray::IsOwnerForumRoom() const
{
    if (m_pOwner == nullptr)
        return false;
    const int32_t k = m_pOwner->m_nKind;
    return k == KIND_HOME_PARTY || (k >= KIND_ANNOUNCEMENTS && k <= KIND_PATIO_ROOM) || k == KIND_BOARD;
}

bool CItemArray::IsNewByPatrol(int32_t index) const
{
    if (index == 0 || !IsIndex(index))
        return false;
    const IStoreDocument* doc = GetStoreDocument();
    if (doc == nullptr)
        return false;
    const int64_t current = doc->GetPatrolNumber();
    const int64_t patrol = GetItem(index)->m_nPatrol;
    return patrol >= current - doc->GetRecentPatrolCount() && patrol <= current;
}

std::string CItemArray::GetEntryLinkText(int32_t index) const
{
    if (!IsOwnerForumRoom())
        return std::string();
    return m_pOwner->GetLinkText() + "/" + std::to_string(GetItem(index)->m_nNumber);
}

// ---- Finders -----------------------------------------------------------------------------

template <class Pred>
int32_t CItemArray::FindForward(int32_t from, Pred pred) const
{
    CSingleLock lock(m_arrayLock);
    for (int32_t i = from; IsIndex(i); ++i)
        if (pred(*Item(static_cast<size_t>(i))))
            return i;
    return -1;
}

template <class Pred>
int32_t CItemArray::FindBackward(int32_t downTo, Pred pred) const
{
    CSingleLock lock(m_arrayLock);
    for (int32_t i = static_cast<int32_t>(m_items.size()) - 1; i >= downTo && i >= 0; --i)
        if (pred(*Item(static_cast<size_t>(i))))
            return i;
    return -1;
}

template <class Pred>
int32_t CItemArray::FindChild(int32_t parent, Pred pred) const
{
    CSingleLock lock(m_arrayLock);
    int32_t i = parent == -1 ? (m_items.empty() ? -1 : 0)
                             : (IsIndex(parent) ? Item(static_cast<size_t>(parent))->m_nChild : -1);
    for (size_t steps = 0; IsIndex(i) && steps < m_items.size(); ++steps) {
        if (pred(*Item(static_cast<size_t>(i))))
            return i;
        i = Item(static_cast<size_t>(i))->m_nNext;
    }
    return -1;
}

// Depth first below the parent: an item, then its children, then its next sibling.
// Kept on an explicit stack, since a long comment chain is as deep as it is long.
template <class Pred>
int32_t CItemArray::FindDeep(int32_t parent, Pred pred) const
{
    CSingleLock lock(m_arrayLock);
    const int32_t start = parent == -1 ? (m_items.empty() ? -1 : 0)
                                       : (IsIndex(parent) ? Item(static_cast<size_t>(parent))->m_nChild : -1);
    std::vector<int32_t> pending;  // the next siblings still to visit
    int32_t i = start;
    for (size_t steps = 0; steps <= m_items.size();) {
        if (!IsIndex(i)) {
            if (pending.empty())
                break;
            i = pending.back();
            pending.pop_back();
            continue;
        }
        ++steps;
        const CItem& it = *Item(static_cast<size_t>(i));
        if (pred(it))
            return i;
        if (IsIndex(it.m_nNext))
            pending.push_back(it.m_nNext);
        i = it.m_nChild;
    }
    return -1;
}

int32_t CItemArray::FindByIDField(const char* id) const
{
    return FindBackward(1, [&](const CItem& it) { return it.m_szID[0] != '\0' && SameText(it.m_szID, id); });
}

int32_t CItemArray::FindByCode(const char* code) const
{
    return FindForward(0, [&](const CItem& it) { return !InTrash(it) && SameText(it.m_szCode, code); });
}

int32_t CItemArray::FindByCodeAndKind(const char* code, int32_t kind) const
{
    return FindForward(0, [&](const CItem& it) {
        return !InTrash(it) && it.m_nKind == kind && SameText(it.m_szCode, code);
    });
}

int32_t CItemArray::FindByCodeAndKindDeep(int32_t parent, const char* code, int32_t kind) const
{
    return FindDeep(parent, [&](const CItem& it) { return it.m_nKind == kind && SameText(it.m_szCode, code); });
}

int32_t CItemArray::FindByKind(int32_t kind) const
{
    return FindForward(0, [&](const CItem& it) { return it.m_nKind == kind; });
}

int32_t CItemArray::FindChildByKind(int32_t parent, int32_t kind) const
{
    return FindChild(parent, [&](const CItem& it) { return it.m_nKind == kind; });
}

int32_t CItemArray::FindChildByKinds(int32_t parent, int32_t kind1, int32_t kind2) const
{
    return FindChild(parent, [&](const CItem& it) { return it.m_nKind == kind1 || it.m_nKind == kind2; });
}

int32_t CItemArray::FindChildPostOrShortcut(int32_t parent) const
{
    return FindChildByKinds(parent, KIND_POST, KIND_MESSAGE_SHORTCUT);
}

bool CItemArray::HasPostOrShortcut(int32_t parent) const
{
    return FindChildPostOrShortcut(parent) != -1;
}

int32_t CItemArray::FindChildByCodeKindNumber(int32_t parent, const char* code, int32_t kind, int32_t number) const
{
    return FindChild(parent, [&](const CItem& it) {
        return it.m_nKind == kind && it.m_nNumber == number && SameText(it.m_szCode, code);
    });
}

int32_t CItemArray::FindByTitleDeep(int32_t parent, const char* title) const
{
    return FindDeep(parent, [&](const CItem& it) { return SameText(it.m_szTitle, title); });
}

int32_t CItemArray::FindByTitleAndKind(const char* title, int32_t kind) const
{
    return FindForward(1, [&](const CItem& it) { return it.m_nKind == kind && SameText(it.m_szTitle, title); });
}

int32_t CItemArray::FindByTitleAndTime(const char* title, FileTime time) const
{
    return FindBackward(1, [&](const CItem& it) {
        return (it.m_dwFlags & ITEM_TITLE_FIXED) == 0 && it.m_ftTime == time && SameText(it.m_szTitle, title);
    });
}

int32_t CItemArray::FindByTitleAndTimeAny(const char* title, FileTime time) const
{
    return FindBackward(1, [&](const CItem& it) { return it.m_ftTime >= time && SameText(it.m_szTitle, title); });
}

int32_t CItemArray::FindDescendantByNumber2(int32_t parent, int32_t number) const
{
    return FindDeep(parent, [&](const CItem& it) { return it.m_nNumber == number; });
}

int32_t CItemArray::FindChildByNumberNotSysop(int32_t parent, int32_t number) const
{
    return FindChild(parent, [&](const CItem& it) {
        return it.m_nNumber == number && it.m_nKind != KIND_OWNER_LIST && it.m_nKind != KIND_MAINTENANCE;
    });
}

int32_t CItemArray::FindChildByNumber(int32_t parent, int32_t number) const
{
    return FindChild(parent, [&](const CItem& it) { return it.m_nNumber == number; });
}

int32_t CItemArray::FindByNumber(int32_t number) const
{
    return FindBackward(1, [&](const CItem& it) { return it.m_nNumber == number; });
}

int32_t CItemArray::FindByNumberAndKind(int32_t number, int32_t kind) const
{
    return FindBackward(1, [&](const CItem& it) { return it.m_nNumber == number && it.m_nKind == kind; });
}

int32_t CItemArray::FindByNumberKindTime(int32_t number, int32_t kind, FileTime time) const
{
    return FindBackward(1, [&](const CItem& it) {
        return it.m_nNumber == number && it.m_nKind == kind && it.m_ftTime == time;
    });
}

int32_t CItemArray::FindDescendantByRef2(int32_t parent, int32_t value) const
{
    return FindDeep(parent, [&](const CItem& it) { return it.m_nRef2 == value; });
}

int32_t CItemArray::FindByUniqueID(uint32_t uid) const
{
    return FindBackward(0, [&](const CItem& it) { return it.m_nUID == uid; });
}

int32_t CItemArray::FindByPathName(const std::string& path) const
{
    int32_t highRoom = -1;
    const int32_t found = FindForward(0, [&](const CItem& it) {
        if (it.m_nKind == KIND_HOME_PARTY || InTrash(it) || it.m_strPath != path)
            return false;
        return !IsHighRoom(it);
    });
    if (found != -1)
        return found;
    // High-numbered rooms share paths; the last one is the answer.
    {
        CSingleLock lock(m_arrayLock);
        for (int32_t i = 0; IsIndex(i); ++i) {
            const CItem& it = *Item(static_cast<size_t>(i));
            if (it.m_nKind != KIND_HOME_PARTY && !InTrash(it) && it.m_strPath == path && IsHighRoom(it))
                highRoom = i;
        }
    }
    return highRoom;
}

int32_t CItemArray::FindTrashCopy(const CItem& place) const
{
    const int32_t kind = place.m_nKind;
    return FindForward(0, [&](const CItem& it) {
        if (!InTrash(it) || it.m_nKind != kind)
            return false;
        switch (kind) {
        case KIND_RECEIVED_MAIL_FOLDER:
        case KIND_SENT_MAIL_FOLDER:
            return true;
        case KIND_MAIL_FOLDER:
        case KIND_FOLDER:
        case KIND_SHORTCUT:
            return SameText(it.m_szTitle, place.m_szTitle);
        case KIND_HOME_PARTY:
            return it.m_strPath == place.m_szCode;
        default:
            if (IsHighRoom(place))
                return SameText(it.m_szTitle, place.m_szTitle);
            return it.m_strPath == place.m_strPath;
        }
    });
}

int32_t CItemArray::FindTrashOriginal(const CItem& copy) const
{
    const int32_t kind = copy.m_nKind;
    if (kind == KIND_TRASH)
        return -1;
    return FindForward(0, [&](const CItem& it) {
        if (InTrash(it) || it.m_nKind != kind)
            return false;
        switch (kind) {
        case KIND_RECEIVED_MAIL_FOLDER:
        case KIND_BILLING:
        case KIND_WEEKLY_NOTICES:
        case KIND_MAIL_SEND_RECORD:
        case KIND_CLIPPING:
            return true;
        case KIND_MAIL_FOLDER:
        case KIND_FOLDER:
        case KIND_SHORTCUT:
            return SameText(it.m_szTitle, copy.m_szTitle);
        case KIND_HOME_PARTY:
            return copy.m_strPath == it.m_szCode;
        default:
            if (IsHighRoom(copy))
                return SameText(it.m_szTitle, copy.m_szTitle) &&
                       CutBeforeLastSlash(it.m_strPath) == CutBeforeLastSlash(copy.m_strPath);
            return it.m_strPath == copy.m_strPath;
        }
    });
}

// ---- Checks --------------------------------------------------------------------------------

namespace {

// The first broken link of item i (100 to 107 as the file check numbers them),
// or 0. A link is followed only after it was found inside the array.
int BrokenLinkOf(const std::vector<CItemArray::Links>& links, int32_t i)
{
    const int32_t count = static_cast<int32_t>(links.size());
    auto at = [&](int32_t j) -> const CItemArray::Links& { return links[static_cast<size_t>(j)]; };
    auto outside = [&](int32_t link) { return link < -1 || link >= count; };
    const CItemArray::Links& it = at(i);
    if (outside(it.parent)) return 100;
    if (outside(it.next)) return 101;
    if (outside(it.child)) return 102;
    if (it.child != -1 && at(it.child).parent != i) return 103;
    if (it.next == i) return 106;
    if (it.next != -1 && at(it.next).prev != i) return 104;
    if (it.prev == i) return 107;
    // A previous sibling outside the array is never followed; it counts as a
    // previous sibling that does not point back.
    if (outside(it.prev)) return 105;
    if (it.prev != -1 && at(it.prev).next != i) return 105;
    return 0;
}

}  // namespace

std::vector<CItemArray::Links> CItemArray::CollectLinks() const
{
    std::vector<Links> links;
    links.reserve(m_items.size());
    for (CItem* it : ReadyItems())
        links.push_back({it->m_nParent, it->m_nNext, it->m_nPrev, it->m_nChild});
    return links;
}

namespace {

// Item by item its own fields (when a validation is given) and then its links,
// so the first fault in the array is the one reported; then the whole structure.
template <class Validate>
int CheckLinksOf(const std::vector<CItemArray::Links>& links, Validate validate)
{
    for (int32_t i = 0; i < static_cast<int32_t>(links.size()); ++i) {
        if (const int code = validate(i))
            return code;
        if (const int code = BrokenLinkOf(links, i))
            return code;
    }
    if (const int code = CItemArray::CheckLinkCycles(links))
        return code;
    return CItemArray::SiblingOfAnotherParent(links);
}

}  // namespace

int CItemArray::CheckLinks() const
{
    CSingleLock lock(m_arrayLock);
    return CheckLinksOf(CollectLinks(), [&](int32_t i) { return Item(static_cast<size_t>(i))->Validate(); });
}

int CItemArray::CheckLinkStructure() const
{
    CSingleLock lock(m_arrayLock);
    return CheckLinksOf(CollectLinks(), [](int32_t) { return 0; });
}

// ---- List file -----------------------------------------------------------------------------

namespace {

constexpr uint32_t TRAILER_MARK = 0xFFFFFFFEu;
// About what an entry of a list takes in the file: the room reserved ahead.
constexpr size_t TYPICAL_ITEM_BYTES = 192;
// The least an item takes in the file: its tag and the shortest older record.
constexpr size_t MIN_ITEM_BYTES = 90;  // -2: no read mark of the oldest form
constexpr uint32_t TRAILER_WORDS = 6;
constexpr uint32_t FIRST_VERSION_WITH_FIXED_WORDS = 4;
constexpr uint32_t FIRST_VERSION_WITH_DATES = 2;
constexpr uint32_t FIRST_VERSION_WITHOUT_REPAIRS = 5;
constexpr int32_t HIGHEST_PLAUSIBLE_READ_MARK = 64999;
constexpr uint32_t ROOM_SKIP_READ_MARK_REPAIR = 0x40000000;

void SkipListStrings(CArchive& ar, uint32_t count)
{
    if (count > ar.Remaining())
        throw CArchiveException("list: string count larger than the file");
    for (uint32_t i = 0; i < count; ++i)
        ar.ReadString();
}

void SkipListWords(CArchive& ar, uint64_t count)
{
    if (count > ar.Remaining() / 4)
        throw CArchiveException("list: word count larger than the file");
    for (uint64_t i = 0; i < count; ++i)
        ar.ReadUInt32();
}

}  // namespace

void CItemArray::Serialize(CArchive& ar)
{
    CSingleLock lock(m_arrayLock);
    if (ar.IsStoring()) {
        StoreList(ar);
        return;
    }
    LoadListWhole(ar, nullptr);
}

int CItemArray::LoadAndCheckLinks(CArchive& ar)
{
    CSingleLock lock(m_arrayLock);
    std::vector<Links> links;
    LoadListWhole(ar, &links);
    return CheckLinksOf(links, [](int32_t) { return 0; });
}

void CItemArray::LoadListWhole(CArchive& ar, std::vector<Links>* links)
{
    try {
        LoadList(ar, links);
    } catch (...) {
        DestroyItems();  // never a half-read list
        throw;
    }
}

void CItemArray::StoreList(CArchive& ar)
{
    ar.ReserveObjects(m_items.size());
    ar.ReserveBytes(m_items.size() * TYPICAL_ITEM_BYTES);
    ar.WriteCount(static_cast<uint32_t>(m_items.size()));
    // An entry not made since the load is written from its record, read into
    // one copy, rather than made for good.
    CItemPool::RecordReader records(m_pool);
    CItem copy;
    for (const CItem* item : m_items)
        ar.WriteOwnedObject(records.ReadIfPending(item, copy) ? &copy : item);
    ar.WriteUInt32(TRAILER_MARK);
    ar.WriteUInt32(LIST_VERSION);
    ar.WriteUInt32(TRAILER_WORDS);
    for (int32_t v : {m_nReadMark, m_bHasUnread.load(), m_nFirstReserved, static_cast<int32_t>(m_nLastUID), m_nMarked, m_nUnsent})
        ar.WriteInt32(v);
    ar.WriteUInt32(0);  // strings
    ar.WriteUInt32(1);  // times
    ar.WriteUInt64(m_ftListTime);
    ar.WriteUInt32(0);
}

void CItemArray::LoadList(CArchive& ar, std::vector<Links>* links)
{
    m_nLastAppended = -1;
    DestroyItems();
    const uint32_t count = ar.ReadCount(2);  // every slot holds at least its tag
    // Room for what the rest of the file can hold, not for what a damaged count says.
    const size_t room = std::min<size_t>(count, ar.Remaining() / MIN_ITEM_BYTES);
    m_items.reserve(room);
    // Bytes held whole are kept for the entries, each made when first used; a
    // file read part by part is made into entries as it is read.
    const bool pending = ar.SharedBytes() != nullptr;
    if (pending)
        m_pool.BeginPending(ar.SharedBytes(), ar.Position() + ar.Remaining(), room);
    else
        m_pool.Reserve(room);
    if (links != nullptr)
        links->reserve(room);
    for (uint32_t i = 0; i < count; ++i) {
        // The array owns its items: a second reference to an item read before
        // (one item owned twice) is refused by the archive, and an empty slot
        // would leave a hole: the list is damaged.
        m_items.push_back(nullptr);
        if (!(pending ? ReadPendingListItem(ar, links) : ReadListItem(ar, links)))
            throw CArchiveException("list: empty item slot");
    }

    m_nVersion = 0;
    m_bModified = 1;
    const uint32_t first = ar.ReadUInt32();
    if (first != TRAILER_MARK) {
        m_nReadMark = static_cast<int32_t>(first);
        m_bHasUnread = 1;
    } else {
        m_nVersion = ar.ReadUInt32();
        if (m_nVersion >= FIRST_VERSION_WITH_FIXED_WORDS) {
            ar.ReadUInt32();  // the word count; these versions always hold six
            m_nReadMark = ar.ReadInt32();
            m_bHasUnread = ar.ReadInt32();
            m_nFirstReserved = ar.ReadInt32();
            m_nLastUID = ar.ReadUInt32();
            m_nMarked = ar.ReadInt32();
            m_nUnsent = ar.ReadInt32();
            SkipListStrings(ar, ar.ReadUInt32());
            const uint32_t times = ar.ReadUInt32();
            m_ftListTime = ar.ReadUInt64();
            if (times > 1) {
                if (times - 1 > ar.Remaining() / 8)
                    throw CArchiveException("list: time count larger than the file");
                for (uint32_t t = 1; t < times; ++t)
                    ar.ReadUInt64();
            }
            ar.ReadUInt32();
            m_bModified = 0;
        } else {
            LoadOlderTrailer(ar, m_nVersion);
        }
    }
    if (m_nFirstReserved < -1)
        m_nFirstReserved = FindFirstReserved();
}

bool CItemArray::ReadListItem(CArchive& ar, std::vector<Links>* links)
{
    CItem* item = m_items.back() = m_pool.Make();
    if (!ar.ReadOwnedObjectInto(*item))
        return false;
    if (links != nullptr)
        links->push_back({item->m_nParent, item->m_nNext, item->m_nPrev, item->m_nChild});
    return true;
}

bool CItemArray::ReadPendingListItem(CArchive& ar, std::vector<Links>* links)
{
    return ar.ReadOwnedRecord(&CItem::classCItem, [&](CArchive& in) {
        const size_t at = in.Position();
        int32_t l[4];
        if (CItem::SkipCurrentRecord(in, l)) {
            m_items.back() = m_pool.Pending(at);
            if (links != nullptr)
                links->push_back({l[0], l[1], l[2], l[3]});
        } else {
            // A record of the older form is converted now, as it is read.
            CItem* item = m_items.back() = m_pool.MadeInPending();
            if (item != nullptr)
                item->Serialize(in);
            if (links != nullptr && item != nullptr)
                links->push_back({item->m_nParent, item->m_nNext, item->m_nPrev, item->m_nChild});
        }
        // Each record takes at least the room the run was made for.
        if (m_items.back() == nullptr)
            throw CArchiveException("list: more entries than the file can hold");
    });
}

void CItemArray::LoadOlderTrailer(CArchive& ar, uint32_t version)
{
    const uint32_t words = ar.ReadUInt32();
    m_nReadMark = ar.ReadInt32();
    m_bHasUnread = ar.ReadInt32();
    m_nFirstReserved = 0;
    m_nMarked = 0;
    m_nUnsent = 0;
    int32_t* const later[] = {&m_nFirstReserved, reinterpret_cast<int32_t*>(&m_nLastUID), &m_nMarked, &m_nUnsent};
    if (words > 2 && uint64_t(words - 2) > ar.Remaining() / 4)
        throw CArchiveException("list: word count larger than the file");
    for (uint32_t w = 2; w < words && w < 2 + std::size(later); ++w)
        *later[w - 2] = ar.ReadInt32();
    if (words > 2 + std::size(later))
        SkipListWords(ar, uint64_t(words) - 2 - std::size(later));

    if (words < 4) {
        for (CItem* item : ReadyItems())
            item->m_nUID = TakeUniqueID();
    }
    if (words < 5) {
        m_nMarked = 0;
        for (size_t i = 1; i < m_items.size(); ++i)
            m_nMarked += (Item(i)->m_dwFlags & ITEM_MARKED) ? 1 : 0;
    }
    if (words < 6) {
        m_nUnsent = 0;
        for (size_t i = 1; i < m_items.size(); ++i)
            m_nUnsent += Item(i)->IsUnsentKind() ? 1 : 0;
    }

    SkipListStrings(ar, ar.ReadUInt32());
    const uint32_t times = ar.ReadUInt32();
    if (version >= FIRST_VERSION_WITH_DATES) {
        constexpr size_t OLD_DATE_BYTES = 12;
        if (times > ar.Remaining() / OLD_DATE_BYTES)
            throw CArchiveException("list: date count larger than the file");
        for (uint32_t t = 0; t < times; ++t) {
            const int32_t status = ar.ReadInt32();
            const double date = ar.ReadDouble();
            if (t == 0)
                m_ftListTime = OleDateToFileTime(date, status);
        }
    }
    ar.ReadUInt32();
}

void CItemArray::ResetListState()
{
    RemoveAll();
    m_nVersion = 0;
    m_nReadMark = -1;
    m_bHasUnread = 0;
    m_bModified = 0;
    m_ftListTime = 0;
    m_nFirstReserved = -1;
    m_nLastUID = 256;
    m_nMarked = 0;
    m_nUnsent = 0;
}

bool CItemArray::SaveFile(const std::string& path)
{
    // Put in its place only when complete and on the disk, so that a failed
    // write never leaves a cut list where the old one was. The bytes go to the
    // file as they are made; the array lock is held while they are, not while
    // the file is synced.
    bool empty = false;
    const bool written = WriteWholeFileFrom(path, [&](const WholeFileSink& sink) {
        CSingleLock lock(m_arrayLock);
        empty = m_items.empty();
        return !empty && CArchive::StoreTo(sink, [this](CArchive& ar) { Serialize(ar); });
    });
    return written || empty;
}

CItemArray::LoadResult CItemArray::LoadFile(const std::string& path, CItem* owner)
{
    CSingleLock lock(m_arrayLock);
    ResetListState();
    m_pOwner = owner;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return LOAD_NO_FILE;
    int linkCode = 0;
    try {
        CArchive ar = CArchive::ForLoadingWholeFile(path, UINT64_MAX);
        linkCode = LoadAndCheckLinks(ar);
    } catch (const CArchiveException&) {
        ResetListState();
        return LOAD_DAMAGED;
    }
    // Links out of range or in a loop would send every walk, move and removal
    // outside the list or round for ever: such a list is damaged.
    if (linkCode != 0) {
        ResetListState();
        return LOAD_DAMAGED;
    }
    if (m_nVersion < FIRST_VERSION_WITHOUT_REPAIRS)
        RepairOlderList();
    if (m_pOwner != nullptr) {
        SetOwnerFlag(PLACE_HAS_UNREAD, HasUnread(0));
        SetOwnerFlag(PLACE_HAS_MARKED, m_nMarked > 0);
        SetOwnerFlag(PLACE_HAS_UNSENT, m_nUnsent > 0);
        if (m_nVersion < LIST_VERSION)
            RepairRoomReadMark();
    }
    return LOAD_OK;
}

// Lists before version 5 kept no comment target for some entries and no body
// lengths: both are rebuilt from what the list does hold.
void CItemArray::RepairOlderList()
{
    for (CItem* item : ReadyItems()) {
        if (item->m_nRef2 != -1)
            continue;
        item->m_nRef2 = item->m_nParent < 1 || !IsIndex(item->m_nParent)
                            ? 0
                            : Item(static_cast<size_t>(item->m_nParent))->m_nNumber;
        m_bModified = 1;
    }
    CSingleLock bodyLock(m_bodyLock);
    if (!m_pBodyFile || !m_pBodyFile->Open())
        return;
    uint64_t fileLength = 0;
    const bool known = m_pBodyFile->GetLength(fileLength);
    m_pBodyFile->Close();
    if (!known)
        return;
    // A body reaches to the next body's start: the smallest offset above its own
    // among the items that have a body. Message shortcuts keep a unique id in
    // the offset field, not a position, so they neither bound a body nor get
    // one. The offsets are sorted once, so a long list is repaired in
    // n log n rather than n squared.
    const int64_t f = static_cast<int64_t>(fileLength);
    std::vector<int32_t> starts;
    starts.reserve(m_items.size());
    for (CItem* item : ReadyItems()) {
        if (item->m_nKind != KIND_MESSAGE_SHORTCUT && item->m_nOffset >= 0)
            starts.push_back(item->m_nOffset);
    }
    std::sort(starts.begin(), starts.end());
    for (CItem* item : ReadyItems()) {
        if (item->m_nLength != -1)
            continue;
        if (item->m_nNew < 1 || item->m_nKind == KIND_MESSAGE_SHORTCUT) {
            item->m_nLength = 0;
            m_bModified = 1;
            continue;
        }
        const auto next = std::upper_bound(starts.begin(), starts.end(), item->m_nOffset);
        const int64_t end = next != starts.end() && *next < f ? *next : f;
        // A body said to start beyond the end of the file has nothing left of it.
        item->m_nLength = static_cast<int32_t>(std::clamp<int64_t>(end - item->m_nOffset, 0, INT32_MAX));
        m_bModified = 1;
    }
}

void CItemArray::RepairRoomReadMark()
{
    CItem& owner = *m_pOwner;
    if (!IsRoomKind(owner.m_nKind) || (owner.m_dwFlags & ROOM_SKIP_READ_MARK_REPAIR))
        return;
    if (m_nReadMark >= 1 && m_nReadMark <= HIGHEST_PLAUSIBLE_READ_MARK) {
        owner.m_nRef2 = m_nReadMark;
    } else if (m_items.size() > 1) {
        owner.m_nRef2 = m_nReadMark;
        m_nReadMark = Item(m_items.size() - 1)->m_nNumber;
    }
    owner.RaiseReadFloor(READ_FLOOR_SPAN);
}

bool CItemArray::HasUnread(int32_t index)
{
    if (index == 0 && m_bHasUnread == 0)
        return false;
    const bool found = FindDeep(index, [](const CItem& it) {
        return (it.m_dwFlags & ITEM_READ) == 0 && it.m_nNew > 0;
    }) != -1;
    if (index == 0 && m_bHasUnread != (found ? 1 : 0)) {
        m_bHasUnread = found ? 1 : 0;
        m_bModified = 1;
    }
    return found;
}
