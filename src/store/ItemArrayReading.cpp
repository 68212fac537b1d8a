// Reading state of a list's entries: read and unread with the list's has-unread
// cache and the owner's has-unread state, marks with their count, and the icon an
// entry shows in the subject tree.

#include "store/ItemArray.h"

#include "framework/Hints.h"
#include "store/StoreDocument.h"

#include <atomic>

namespace {

std::atomic<bool> g_markReadSuppressed{false};

void ClearPlaceUnread(CItem* owner)
{
    IStoreDocument* doc = GetStoreDocument();
    if (doc != nullptr && owner != nullptr)
        doc->SetPlaceUnread(owner, false);
}

bool HasAttachment(const CItem& it)
{
    if (it.m_dwFlags & (ITEM_MIME_PARTS | ITEM_UUENCODED | ITEM_MULTIPART))
        return true;
    return it.m_nKind >= KIND_LIBRARY_FILE_FIRST && it.m_nKind <= KIND_LIBRARY_FILE_LAST && !it.m_strPath.empty();
}

// Picture numbers of the subject tree's image list.
enum Icon : int {
    ICON_HEADER = 0,          // +1 open
    ICON_THREAD_READ = 2,     // +1 open
    ICON_LEAF_READ = 4,
    ICON_THREAD_UNREAD = 5,   // +1 open
    ICON_LEAF_UNREAD = 7,
    ICON_THREAD_OLD = 8,      // +1 open
    ICON_LEAF_OLD = 10,
    ICON_SENT = 11,
    ICON_TO_SEND = 12,
    ICON_BINARY_MAIL = 13,
    ICON_TEMPLATE = 16,
    ICON_SHORTCUT = 21,
    ICON_STATUS_WAITING = 22,
    ICON_STATUS_DONE = 23,
    ICON_STATUS_FIXED = 24,
    ICON_THREAD_READ_ATTACHED = 25,    // +1 open
    ICON_LEAF_READ_ATTACHED = 27,
    ICON_THREAD_UNREAD_ATTACHED = 28,  // +1 open
    ICON_LEAF_UNREAD_ATTACHED = 30,
    ICON_SENT_ATTACHED = 31,
    ICON_TO_SEND_WITH_FILE = 32,
    ICON_BINARY_THREAD = 33,           // +1 open
    ICON_BINARY_LEAF = 35,
    ICON_SENT_ALT = 36,
    ICON_SENT_ALT_ATTACHED = 37,
    ICON_BINARY_MAIL_ALT = 38,
};

}  // namespace

void CItemArray::SetMarkReadSuppressed(bool on) { g_markReadSuppressed = on; }

bool CItemArray::IsMarkReadSuppressed() { return g_markReadSuppressed; }

bool CItemArray::IsRead(int32_t index) const
{
    return IsIndex(index) && (GetItem(index)->m_dwFlags & ITEM_READ) != 0;
}

void CItemArray::MarkRead(int32_t index)
{
    if (g_markReadSuppressed || !IsIndex(index))
        return;
    CItem& it = *GetItem(index);
    if ((it.m_dwFlags & ITEM_READ) == 0) {
        it.m_dwFlags |= ITEM_READ;
        m_bModified = 1;
    }
    if (!HasUnread(0))
        ClearPlaceUnread(m_pOwner);
}

bool CItemArray::MarkUnread(int32_t index)
{
    if (!IsIndex(index))
        return false;
    CItem& it = *GetItem(index);
    if ((it.m_dwFlags & ITEM_READ) == 0)
        return false;
    it.m_dwFlags &= ~ITEM_READ;
    m_bModified = 1;
    // Only an entry that takes part in the unread state makes the place unread;
    // an old one would light the place up with nothing to read in it.
    if (it.m_nNew > 0)
        SetHasUnread();
    return true;
}

void CItemArray::MarkAllRead()
{
    {
        CSingleLock lock(m_arrayLock);
        for (CItem* item : ReadyItems())
            if (item->m_nNew > 0)
                item->m_dwFlags |= ITEM_READ;
        m_bHasUnread = 0;
        m_bModified = 1;
    }
    // Outside the array lock: the document sends to the main window.
    ClearPlaceUnread(m_pOwner);
    if (IStoreDocument* doc = GetStoreDocument())
        doc->UpdateAllViews(HINT_NEW_MARKED, nullptr);
}

bool CItemArray::IsMarked(int32_t index) const
{
    if (index <= 0 || !IsIndex(index))
        return false;
    return (GetItem(index)->m_dwFlags & ITEM_MARKED) != 0;
}

void CItemArray::SetMark(int32_t index)
{
    if (IsIndex(index) && (GetItem(index)->m_dwFlags & ITEM_MARKED) == 0)
        ToggleMark(index);
}

void CItemArray::ClearAllMarks()
{
    CSingleLock lock(m_arrayLock);
    for (int32_t i = 0; IsIndex(i) && m_nMarked > 0; ++i)
        if (Item(static_cast<size_t>(i))->m_dwFlags & ITEM_MARKED)
            ToggleMark(i);
}

bool CItemArray::IsInMarkedThread(int32_t index) const
{
    CSingleLock lock(m_arrayLock);
    if (!IsIndex(index))
        return false;
    // Bounded by the count: a damaged parent chain that loops must not hang.
    int32_t i = Item(static_cast<size_t>(index))->m_nParent;
    for (size_t steps = 0; i >= 1 && IsIndex(i) && steps < m_items.size(); ++steps) {
        const CItem& it = *Item(static_cast<size_t>(i));
        if (it.m_dwFlags & ITEM_MARKED)
            return true;
        i = it.m_nParent;
    }
    return false;
}

int CItemArray::GetIconIndex(int32_t index, bool open, bool noThreadTest) const
{
    if (!IsIndex(index))
        return ICON_LEAF_OLD;
    const CItem& it = *GetItem(index);
    const uint32_t f = it.m_dwFlags;
    const bool attached = HasAttachment(it);
    const bool hasChildren = it.m_nChild != -1;
    switch (it.m_nKind) {
    case KIND_MAIL_TO_SEND:
    case KIND_POST:
    case KIND_FORWARD_MAIL:
    case KIND_POST_OFFLINE:
        return it.m_strPath.empty() ? ICON_TO_SEND : ICON_TO_SEND_WITH_FILE;
    case KIND_SENT_MAIL:
    case KIND_SENT_MAIL_2:
        if (f & ITEM_ALT_MAIL_ICON)
            return attached ? ICON_SENT_ALT_ATTACHED : ICON_SENT_ALT;
        return attached ? ICON_SENT_ATTACHED : ICON_SENT;
    case KIND_LIST_HEADER:
        return ICON_HEADER + (open ? 1 : 0);
    case KIND_TEMPLATE:
        return ICON_TEMPLATE;
    case KIND_BINARY_MAIL:
    case KIND_FORWARDED_BINARY_MAIL:
    case KIND_UPLOAD_FILE:
        return (f & ITEM_ALT_MAIL_ICON) ? ICON_BINARY_MAIL_ALT : ICON_BINARY_MAIL;
    case KIND_MESSAGE_SHORTCUT:
        return ICON_SHORTCUT;
    case KIND_SEND_STATUS:
        if (f & ITEM_TITLE_FIXED)
            return ICON_STATUS_FIXED;
        return it.m_ftTime2 != 0 ? ICON_STATUS_DONE : ICON_STATUS_WAITING;
    case KIND_RECEIVED_MAIL:
        if (f & (ITEM_BINARY | PLACE_SHOW_HANDLE_SEPARATOR)) {
            if (hasChildren)
                return ICON_BINARY_THREAD + (open ? 1 : 0);
            return ICON_BINARY_LEAF;
        }
        break;
    default:
        break;
    }

    const int32_t ownerKind = m_pOwner != nullptr ? m_pOwner->m_nKind : KIND_MIN - 1;
    const bool commentOfBoard = it.m_nKind == KIND_MESSAGE && it.m_nRef > 0 && ownerKind != KIND_FORUM_BOARD &&
                                ownerKind != KIND_BOARD;
    bool leaf = !hasChildren && !commentOfBoard;
    if (!leaf && !noThreadTest && index != 0 &&
        (ownerKind == KIND_HOME_PARTY || ownerKind == KIND_CONFERENCE_ROOM || ownerKind == KIND_PATIO_ROOM) &&
        !HasPostOrShortcut(index))
        leaf = true;

    const bool read = (f & ITEM_READ) != 0;
    const bool isNew = it.m_nNew != 0;
    if (leaf) {
        if (!isNew)
            return ICON_LEAF_OLD;
        if (attached)
            return read ? ICON_LEAF_READ_ATTACHED : ICON_LEAF_UNREAD_ATTACHED;
        return read ? ICON_LEAF_READ : ICON_LEAF_UNREAD;
    }
    int icon;
    if (!isNew)
        icon = ICON_THREAD_OLD;
    else if (attached)
        icon = read ? ICON_THREAD_READ_ATTACHED : ICON_THREAD_UNREAD_ATTACHED;
    else
        icon = read ? ICON_THREAD_READ : ICON_THREAD_UNREAD;
    return icon + (open ? 1 : 0);
}
