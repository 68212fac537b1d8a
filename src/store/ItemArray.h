#pragma once
// The items of the place tree or of one place's list, linked into a tree by array
// index. Item 0 is the root: the service root in the place tree, the list header in
// a list. Items are appended in order of arrival; the tree order is in the links.
//
// Two threads (the UI thread and the patrol) work on the same arrays. The array
// lock covers the storage and every multi-step link change, the id counter and the
// counters; field reads and writes through item pointers are not locked. The body
// file has a lock of its own, taken inside the array lock and never the other way.

#include "framework/Archive.h"
#include "framework/Wnd.h"
#include "platform/FileTime.h"
#include "platform/Sync.h"
#include "store/AttachmentRecord.h"
#include "store/BodyFile.h"
#include "store/DiskBodyFile.h"
#include "store/Item.h"
#include "store/ItemPool.h"
#include "store/MyFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CItemArray;
struct ExportParams;

// Names an item and carries a partial record: what to insert or assign, and which
// fields (mask). For an insertion the index is the parent's.
struct ItemCursor {
    int32_t m_nIndex = -1;
    CItem* m_pItem = nullptr;          // owned by whoever made the cursor
    CItemArray* m_pList = nullptr;     // null when the cursor names a place
    uint32_t m_dwMask = 0;
    int32_t m_nValue = 0;              // the read mark that IM_LIST_READ_MARK sets
    char m_szHandle[40] = {};
    int32_t m_nSelectionKind = 0;      // 0 nothing, 1 an item, 2 the terminal, 3 the event log
};

class CItemArray : public CObject {
public:
    static const CRuntimeClass classCItemArray;
    static CObject* CreateObject();

    CItemArray();
    ~CItemArray() override;
    CItemArray(const CItemArray&) = delete;
    CItemArray& operator=(const CItemArray&) = delete;

    const CRuntimeClass* GetRuntimeClass() const override { return &classCItemArray; }
    // The items and the list's trailer; a reader accepts every older trailer and
    // repairs what it did not carry. Holds the array lock throughout.
    void Serialize(CArchive& ar) override;
    // Serialize's load, then CheckLinkStructure's answer for what was read: the
    // links are taken as each item is read, rather than gathered again from a
    // hundred thousand items that have left the processor's cache.
    int LoadAndCheckLinks(CArchive& ar);

    // ---- List file
    static constexpr uint32_t LIST_VERSION = 6;
    enum LoadResult { LOAD_NO_FILE = 0, LOAD_OK = 1, LOAD_DAMAGED = 2 };
    // true when written, or when the array is empty (an existing file then stays).
    bool SaveFile(const std::string& path);
    // Empties the array and sets the owner first, whatever the result.
    LoadResult LoadFile(const std::string& path, CItem* owner);
    // Whether an unread entry (not read, m_nNew above 0) lies below the index; for
    // index 0 the answer is kept in m_bHasUnread.
    bool HasUnread(int32_t index);

    // ---- Counting and access
    int32_t GetCount() const;
    CItem* GetItem(int32_t index) const;
    CCriticalSection& GetArrayLock() { return m_arrayLock; }
    CCriticalSection& GetBodyLock() { return m_bodyLock; }

    int32_t GetParent(int32_t i) const { return GetItem(i)->m_nParent; }
    int32_t GetNextSibling(int32_t i) const { return GetItem(i)->m_nNext; }
    int32_t GetFirstChild(int32_t i) const;
    int32_t GetNumber(int32_t i) const { return GetItem(i)->m_nNumber; }
    void SetNumber(int32_t i, int32_t v) { GetItem(i)->m_nNumber = v; }
    int32_t GetNewCount(int32_t i) const { return GetItem(i)->m_nNew; }
    void SetNewCount(int32_t i, int32_t v);
    int32_t GetKind(int32_t i) const { return GetItem(i)->m_nKind; }
    uint32_t GetFlags(int32_t i) const { return GetItem(i)->m_dwFlags; }
    void SetItemFlags(int32_t i, uint32_t value, uint32_t mask);
    int32_t GetRef(int32_t i) const { return GetItem(i)->m_nRef; }
    void SetRef(int32_t i, int32_t v);
    void SetTemplate(int32_t i, int32_t v);
    int32_t GetRef2(int32_t i) const { return GetItem(i)->m_nRef2; }
    void SetRef2(int32_t i, int32_t v) { GetItem(i)->m_nRef2 = v; }
    void SetBodyOffset(int32_t i, int32_t v);
    const char* GetTitle(int32_t i) const { return GetItem(i)->m_szTitle; }
    void SetTitle(int32_t i, const char* s);
    const char* GetCodePtr(int32_t i) const { return GetItem(i)->m_szCode; }
    void SetCode(int32_t i, const char* s);
    const char* GetNamePtr(int32_t i) const { return GetItem(i)->m_szName; }
    void SetName(int32_t i, const char* s);
    char* GetIDFieldPtr(int32_t i) const { return GetItem(i)->m_szID; }
    const char* GetTextPtr(int32_t i) const { return GetItem(i)->m_strText.c_str(); }
    void SetText(int32_t i, const std::string& s);
    std::string GetPathName(int32_t i) const { return GetItem(i)->m_strPath; }
    void SetPath(int32_t i, const std::string& s);
    FileTime GetTime(int32_t i) const { return GetItem(i)->m_ftTime; }
    void SetTime(int32_t i, FileTime t);
    uint32_t GetUniqueID(int32_t i) const { return GetItem(i)->m_nUID; }
    int32_t GetReservationId(int32_t i) const;

    // ---- Unique ids
    // The next id of the counter: never 0 and never 0xFFFFFFFF (which reads as -1 in
    // the fields that hold ids), going on at 1 after the top.
    uint32_t TakeUniqueID();
    // Gives an id back when the addition it was taken for did not happen; only the
    // id taken last can be given back.
    void GiveBackUniqueID(uint32_t uid);

    // ---- Tree operations
    int32_t InsertItemEx(int32_t parent, int32_t number, int32_t offset, const char* code,
                         const char* title, int32_t kind, int32_t nNew, FileTime time,
                         const char* id, const char* name, int32_t ref, int32_t value);
    int32_t InsertItem(int32_t parent, int32_t number, int32_t offset, const char* code,
                       const char* title, int32_t kind, int32_t nNew);
    // -1 when the cursor's parent index is not -1 or an item of the array.
    int32_t InsertFromCursor(ItemCursor& cursor);
    void UpdateFromCursor(const ItemCursor& cursor);
    int32_t FindMatching(const ItemCursor& cursor) const;
    // false (and nothing moves) when either index is not an item, or the new parent
    // is the item itself or lies below it.
    bool MoveItem(int32_t newParent, int32_t index);
    bool MoveChildrenById(int32_t newParent, int32_t value);
    int MoveChildrenToRoot(int32_t parent);
    void RemoveItem(int32_t index);
    void RemoveAll();
    int32_t GetLastChild(int32_t parent) const;
    bool IsDescendantOf(int32_t index, int32_t candidate) const;
    // Whether a walk may take its next step, to i: i is an item, and the walk has
    // taken no more steps than there are items (a loop made after the load's
    // check must not hold a walker, nor whoever waits for it, for ever).
    bool WalkGoesOn(int32_t i, int32_t& steps) const { return IsIndex(i) && steps++ < GetCount(); }
    int GetDepth(int32_t index) const;
    std::string GetFullTitle(int32_t index) const;
    void UpdateItemAndAncestors(int32_t index);

    // ---- Counters and reservation state
    void SetReservationId(int32_t index, int32_t id);
    void UpdateFirstReserved(int32_t index);
    void SetFirstReservedIndex(int32_t index);
    void ClearReservationId(int32_t index);
    int32_t FindFirstReserved() const;
    void RaiseReadFloor();
    void DecUnsentCount();
    void SetHasUnread();
    void ToggleMark(int32_t index);

    // ---- Standard children
    int32_t AddForum(int32_t parent, const char* code, const char* title);
    int32_t AddForumRooms(int32_t forum, const char* code, const std::string& basePath);
    int32_t AddMaintenanceArea(int32_t place);
    int32_t AddGuestArea(int32_t place, bool withMaintenance);

    // ---- Predicates on the owner and on entries
    bool IsRoomList() const;
    bool IsOwnerForumRoom() const;
    bool IsNewByPatrol(int32_t index) const;
    std::string GetEntryLinkText(int32_t index) const;

    // ---- Finders (index or -1)
    int32_t FindByIDField(const char* id) const;
    int32_t FindByCode(const char* code) const;
    int32_t FindByCodeAndKind(const char* code, int32_t kind) const;
    int32_t FindByCodeAndKindDeep(int32_t parent, const char* code, int32_t kind) const;
    int32_t FindByKind(int32_t kind) const;
    int32_t FindChildByKind(int32_t parent, int32_t kind) const;
    int32_t FindChildByKinds(int32_t parent, int32_t kind1, int32_t kind2) const;
    int32_t FindChildPostOrShortcut(int32_t parent) const;
    bool HasPostOrShortcut(int32_t parent) const;
    int32_t FindChildByCodeKindNumber(int32_t parent, const char* code, int32_t kind, int32_t number) const;
    int32_t FindByTitleDeep(int32_t parent, const char* title) const;
    int32_t FindByTitleAndKind(const char* title, int32_t kind) const;
    int32_t FindByTitleAndTime(const char* title, FileTime time) const;
    int32_t FindByTitleAndTimeAny(const char* title, FileTime time) const;
    int32_t FindDescendantByNumber2(int32_t parent, int32_t number) const;
    int32_t FindChildByNumberNotSysop(int32_t parent, int32_t number) const;
    int32_t FindChildByNumber(int32_t parent, int32_t number) const;
    int32_t FindByNumber(int32_t number) const;
    int32_t FindByNumberAndKind(int32_t number, int32_t kind) const;
    int32_t FindByNumberKindTime(int32_t number, int32_t kind, FileTime time) const;
    int32_t FindDescendantByRef2(int32_t parent, int32_t value) const;
    int32_t FindByUniqueID(uint32_t uid) const;
    int32_t FindByPathName(const std::string& path) const;
    int32_t FindTrashCopy(const CItem& place) const;
    int32_t FindTrashOriginal(const CItem& copy) const;

    // ---- Checks
    // 0, an item's validation code (200-221) or the first broken link (100-107).
    // Links that close a loop are broken links too, since a walk of the tree would
    // never end: 106 for a sibling chain that loops or a walk that comes back to an
    // item through a sibling link, 103 for an item that is its own ancestor or is
    // reached again through a child link.
    int CheckLinks() const;
    // Only the links of CheckLinks (100-107 with their loops): what a walk, a move
    // or a removal needs to hold, whatever the fields say.
    int CheckLinkStructure() const;
    // The four links of every item side by side: the link checks pass over them
    // several times, each pass over one compact array rather than every item.
    struct Links {
        int32_t parent, next, prev, child;
    };
    std::vector<Links> CollectLinks() const;
    // Loops among links that each hold on their own (0, or the list check's code).
    static int CheckLinkCycles(const std::vector<Links>& links);
    // Runs once every item's own links hold and no loop was found: a sibling that
    // names another parent would be moved or removed under the wrong parent, and
    // a removal could then make an entry its own parent. Reported as a child
    // whose parent is not the chain's (103).
    static int SiblingOfAnotherParent(const std::vector<Links>& links);
    // CheckLinks, then the rules of places (300, 301, 500-506) on the place tree;
    // asks before it removes a dead favorites shortcut or a second trash.
    int CheckPlaceTree();
    // CheckLinks, then the rules of entries (400, 600-611) on a place's list; asks
    // before it removes message shortcuts whose target is gone.
    int CheckList();

    // ---- Body file: one append handle and readers of its own per read. Every step
    // takes the body-file lock for itself; the storing pattern (open, position,
    // write, close) holds it per step, not for the whole pattern.
    static constexpr int DATA_FILE_ERROR = -3;
    // The owner place's body file by the document's naming; empty without one.
    std::string MakeDataFileName() const;
    // Opens the append handle at the end of the file (made when missing); text mode
    // writes each LF of WriteDataText as CR LF. 0, or -3 after an error box.
    int OpenDataFile(int textMode);
    // Opens the array's own reader at the offset (for the thread that owns the
    // list); 0, or -3 after an event-log entry.
    int OpenForRead(int32_t offset);
    // The same on a reader of the caller's, so that two threads never share one.
    int OpenForRead(CMyFile& reader, int64_t offset);
    int64_t GetDataPosition();
    // Bytes written (in text mode the CRs added count too); -1 when not open.
    int64_t WriteDataText(std::string_view text);
    // Each line followed by CR LF; the bytes written.
    int64_t WriteBodies(const std::vector<std::string>& lines);
    // Plain bytes at the append position, in either mode.
    bool WriteData(const void* buffer, size_t n);
    size_t ReadData(void* buffer, size_t n);
    void SeekData(int64_t position);
    int64_t GetDataLength();
    bool SetDataLength(int64_t n);
    void SeekDataEnd();
    void CloseDataFile();
    bool IsDataFileOpen();
    // The entry's body; empty for no body, a body file that cannot be read or an
    // offset that lies outside the file; a cut file gives what is there.
    std::string ReadBody(int32_t index);

    // ---- Mail text
    // The header block of a received mail (-17); empty for other kinds.
    std::string GetMailHeader(int32_t index, bool always);
    // The text to show for a mail; its attachments are appended to the list.
    std::string GetMailText(int32_t index, std::vector<AttachmentRecord>& attachments);
    // The Reply-To address, or empty.
    std::string GetReplyToAddress(int32_t index);
    // Appends the form-feed line and the file's lines (CR LF) through the open
    // append handle and fills a received mail's name, title, time and flags from
    // its header. The bytes appended; 0 when the file or the handle is not open.
    int32_t ImportMailFile(const std::string& path, CItem* item);

    // ---- Read state and marks
    // The mail sort reads mails without marking them read: a process-wide switch.
    static void SetMarkReadSuppressed(bool on);
    static bool IsMarkReadSuppressed();
    bool IsRead(int32_t index) const;
    void MarkRead(int32_t index);
    bool MarkUnread(int32_t index);
    void MarkAllRead();
    bool IsMarked(int32_t index) const;
    void SetMark(int32_t index);
    void ClearAllMarks();
    bool IsInMarkedThread(int32_t index) const;

    // ---- Titles
    static constexpr size_t REPLY_TITLE_SIZE = 41;  // 40 bytes and the NUL
    // 0 when an existing reply prefix was renumbered or normalised, 1 when "RE:" was
    // added or the title copied as it is.
    int MakeReplyTitle(char (&out)[REPLY_TITLE_SIZE], int32_t index, bool plain, bool numbered) const;
    void MakeForwardTitle(char (&out)[REPLY_TITLE_SIZE], int32_t index) const;
    // Renames the item and, below it, its comment chain (kind -3 children only).
    void RenameRecursive(int32_t index, const char* title, bool reply);

    // ---- Export of chosen entries' raw bodies to a text file
    enum ExportSortKey { SORT_INDEX = 0, SORT_NUMBER = 1, SORT_TITLE = 2, SORT_CODE = 3, SORT_NAME = 4, SORT_TIME = 5 };
    // Sorts chosen indexes by the key (array order where the key does not decide).
    void SortSelection(std::vector<int32_t>& selection, int key, bool descending) const;
    // Writes the bodies in the selection's order, nothing between them; append 1
    // adds to an existing file, any other value replaces it. Progress (code 0, in
    // percent) goes to the dialog when there is one, and the cancel event stops
    // the run. false on failure (a partly written file stays).
    bool ExportBodies(const std::vector<int32_t>& selection, const std::string& path, int32_t append, CWnd* dialog,
                      CEvent* cancel);
    // The text export: all or the marked entries (with their comments when
    // asked), sorted as chosen, to the full path (appended in mode 1).
    bool ExportText(const ExportParams& params, CWnd* dialog, CEvent* cancel);

    // ---- Entries a delete, move-to-trash or restore takes (EntrySelection.cpp)
    // Entry indexes in index order; the header is never among them.
    std::vector<int32_t> SelectEntries(int32_t mode, bool thread, int32_t index, int32_t days, FileTime now) const;

    // ---- Icons: the picture of an entry in the subject tree's image list.
    int GetIconIndex(int32_t index, bool open, bool noThreadTest) const;

    // The body file that removals cut bodies out of; none means bodies stay.
    void SetBodyFile(std::unique_ptr<IBodyFile> file);
    // The read handle of the body file; used under the body-file lock.
    CMyFile& GetBodyReader() { return m_bodyReader; }
    void SetOwner(CItem* owner) { m_pOwner = owner; }
    CItem* GetOwner() const { return m_pOwner; }
    int32_t AddRef() { return ++m_nUsers; }
    int32_t Release() { return --m_nUsers; }

    int32_t m_nUsers = 0;
    uint32_t m_nVersion = 0;
    std::unique_ptr<int32_t[]> m_pSelection;
    int32_t m_nReadMark = -1;
    // The patrol sets it outside the array lock (the lock order puts the
    // contents cache first) while the views read it.
    std::atomic<int32_t> m_bHasUnread = 0;
    int32_t m_bModified = 0;
    FileTime m_ftListTime = 0;
    int32_t m_nFirstReserved = -1;
    CItem* m_pOwner = nullptr;
    uint32_t m_nLastUID = 256;
    int32_t m_nMarked = 0;
    int32_t m_nUnsent = 0;
    // One use of the list is held for the whole mail phase (HoldMailFolderLists).
    bool m_bHeld = false;

private:
    // Appends under the array lock; the id was taken by the caller under the same
    // lock and is given back when the append fails.
    int32_t Add(CItem* item);
    // Frees every item (none is left) and the blocks they lay in.
    void DestroyItems();
    // Links a new last child of parent (or a top-level item for -1) that will take
    // the index `index`; answers its previous sibling.
    int32_t LinkAsLastChild(int32_t parent, int32_t index);
    // The parent's last child as the item appended last tells it; -1 when it does not.
    int32_t LastChildFromHint(int32_t parent, int32_t index) const;
    void Unlink(int32_t index);
    void CutBody(int32_t index);
    int CheckEntryRules(int32_t index, int32_t ownerKind, int64_t bodySize, bool& removeAllDead);
    int CheckPlaceRules(int32_t index, int& trashCount);
    bool MoveBodyBytes(uint64_t from, uint64_t to, uint64_t count);
    void SetOwnerFlag(uint32_t bit, bool on);
    void StoreList(CArchive& ar);
    void LoadListWhole(CArchive& ar, std::vector<Links>* links);
    void LoadList(CArchive& ar, std::vector<Links>* links);
    void LoadOlderTrailer(CArchive& ar, uint32_t version);
    void ResetListState();
    void RepairOlderList();
    void RepairRoomReadMark();
    bool IsIndex(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(m_items.size()); }
    template <class Pred>
    int32_t FindForward(int32_t from, Pred pred) const;
    template <class Pred>
    int32_t FindBackward(int32_t downTo, Pred pred) const;
    template <class Pred>
    int32_t FindChild(int32_t parent, Pred pred) const;
    template <class Pred>
    int32_t FindDeep(int32_t parent, Pred pred) const;

    // The item at an index of the array, made from its record first if the load
    // left it pending: every use of an item goes through here.
    // Links of other items that still name the item after its unlinking.
    void SpliceOut(int32_t index);
    CItem* Item(size_t i) const { return m_pool.Ready(m_items[i]); }
    struct ReadyItemRange {
        const CItemArray* array;
        struct Iterator {
            const CItemArray* array;
            size_t i;
            CItem* operator*() const { return array->Item(i); }
            Iterator& operator++()
            {
                ++i;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return i != other.i; }
        };
        Iterator begin() const { return {array, 0}; }
        Iterator end() const { return {array, array->m_items.size()}; }
    };
    // The items in index order, each through Item.
    ReadyItemRange ReadyItems() const { return {this}; }
    // One entry of a list being read; false for an empty slot.
    bool ReadListItem(CArchive& ar, std::vector<Links>* links);
    bool ReadPendingListItem(CArchive& ar, std::vector<Links>* links);

    // Index to item; the items themselves lie in the pool's blocks.
    std::vector<CItem*> m_items;
    CItemPool m_pool;
    mutable CCriticalSection m_arrayLock;
    CCriticalSection m_bodyLock;
    int32_t m_nLastAppended = -1;  // the item InsertItemEx appended last (a hint, checked before use)
    std::unique_ptr<IBodyFile> m_pBodyFile;
    CMyFile m_bodyReader;
    std::unique_ptr<CDiskBodyFile> m_pDataFile;  // the append handle, while open
    uint64_t m_nDataPos = 0;
    bool m_bDataTextMode = false;
};
