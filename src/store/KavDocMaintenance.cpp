// The document's maintenance records (what the owner maintenance of forums and
// of the own patio decided offline and found at the host) and the small
// place-tree functions that the patrol and the views share.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/View.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/MessageBarsView.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Numbers that new rooms and folders below a forum's folder may take; the lower
// ones are the host's own.
constexpr int32_t FREE_NUMBER_FIRST = 21;
constexpr int32_t FREE_NUMBER_LAST = 259;

// Mail entries that may carry a stored file in m_strPath: the mail categories of
// the mail phase (0x20, 0x800) and the data-type bit 0x1000.
constexpr uint32_t MAIL_FILE_FLAGS = 0x20 | 0x800 | 0x1000;

// What a forum's record and the own-patio block share, with the assistant's mode
// as the record operations read it.
struct RecordView {
    MaintenanceLists* lists = nullptr;
    int32_t mode = 0;
};

// Cuts a text that came from the host to a field of max bytes; an embedded NUL
// ends it, as it would in the record's fixed field.
std::string CutToField(const std::string& text, size_t max)
{
    std::vector<char> buf(max + 1);
    const size_t n = SafeStrCopyN(buf.data(), text.c_str(), buf.size());
    return std::string(buf.data(), n);
}

void CutEntryFields(MaintenanceEntry& entry)
{
    entry.m_szID = CutToField(entry.m_szID, MAINT_ID_MAX);
    entry.m_szName = CutToField(entry.m_szName, MAINT_NAME_MAX);
}

bool IsTreeIndex(const CItemArray& tree, int32_t i)
{
    return i >= 0 && i < tree.GetCount();
}

void BroadcastPlaceHint(CKavDoc& doc, int32_t hint, int32_t place)
{
    CUpdateHint object(place, -1, 0);
    doc.CDocument::UpdateAllViews(nullptr, hint, &object);
}

// The places of a subtree, every place after everything below it.
void CollectPostOrder(const CItemArray& tree, int32_t place, std::vector<CItem*>& out)
{
    // A damaged tree with a cycle would never end: every item is visited once.
    std::vector<bool> visited(static_cast<size_t>(tree.GetCount()), false);
    std::function<void(int32_t)> visit = [&](int32_t i) {
        visited[static_cast<size_t>(i)] = true;
        for (int32_t c = tree.GetFirstChild(i); IsTreeIndex(tree, c) && !visited[static_cast<size_t>(c)];
             c = tree.GetNextSibling(c))
            visit(c);
        out.push_back(tree.GetItem(i));
    };
    visit(place);
}

int32_t IndexOfItem(const CItemArray& tree, const CItem* item)
{
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
        if (tree.GetItem(i) == item)
            return i;
    }
    return -1;
}

// TEMPORARY stand-in for the trash's permanent delete of a place tree (that
// delete also runs the list operation with its progress and deletes composed
// texts): removes the places deepest first with their list and body files.
// Refuses, changing nothing, while a list of the subtree is in use.
bool DeletePlaceTreePermanently(CKavDoc& doc, int32_t place)
{
    CItemArray& tree = *doc.GetPlaceTree();
    if (place <= 0 || !IsTreeIndex(tree, place))
        return false;
    // Cache before tree, as everywhere; held to the end so that no list of the
    // subtree is taken while its place goes.
    CSingleLock cacheLock(doc.m_csContents);
    CSingleLock treeLock(tree.GetArrayLock());
    std::vector<CItem*> order;
    CollectPostOrder(tree, place, order);

    std::vector<std::string> cachedNames;
    for (const auto& [name, list] : doc.m_mapContents) {
        for (const CItem* item : order) {
            if (list->GetOwner() != item)
                continue;
            if (list->m_nUsers > 0)
                return false;
            cachedNames.push_back(name);
        }
    }
    for (const std::string& name : cachedNames)
        doc.m_mapContents.erase(name);

    for (CItem* item : order) {
        const int32_t i = IndexOfItem(tree, item);
        if (i <= 0)
            continue;
        if (CKavDoc::HasContentsList(item->m_nKind)) {
            const std::string name =
                CKavDoc::MakeContentsName(item->m_szCode, item->m_nKind, item->m_nNumber, item->m_dwFlags);
            if (!name.empty()) {
                const std::string body =
                    doc.MakeContentsPath(item->m_szCode, item->m_nKind, item->m_nNumber, item->m_dwFlags);
                std::remove(doc.MakeDataPath(name).c_str());
                std::remove(body.c_str());
            }
        }
        BroadcastPlaceHint(doc, HINT_PLACE_REMOVED, i);
        tree.RemoveItem(i);
    }
    return true;
}

// ASCII letters compared without case; double-byte characters byte for byte, so
// a trail byte is never folded.
bool SamePathNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsSjisLeadByte(a[i])) {
            if (a[i] != b[i] || (i + 1 < a.size() && a[i + 1] != b[i + 1]))
                return false;
            ++i;
            continue;
        }
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Moves a file; across file systems as a copy and a delete. The target is never
// overwritten.
bool MoveFileNoReplace(const std::string& from, const std::string& to)
{
    if (PathExists(to))
        return false;
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::error_code ec;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec)) {
        if (!PathExists(from) || ec != std::errc::file_exists)
            std::filesystem::remove(to, ec);
        return false;
    }
    if (!std::filesystem::remove(from, ec)) {
        std::filesystem::remove(to, ec);
        return false;
    }
    return true;
}

bool IsLibraryFileKind(int32_t kind)
{
    return kind >= KIND_LIBRARY_FILE_FIRST && kind <= KIND_LIBRARY_FILE_LAST;
}

}  // namespace

// ---- Records

MaintenanceRecord* CKavDoc::LookupMaintenanceRecord(const char* key) const
{
    return key == nullptr ? nullptr : m_mapMaintenance.Lookup(key);
}

void CKavDoc::FreeMaintenanceRecords()
{
    m_mapMaintenance.RemoveAll();
}

void CKavDoc::FreeMaintenanceRecordArrays(MaintenanceRecord* record)
{
    if (record != nullptr)
        record->FreeArrays();
}

namespace {

RecordView FindRecordView(CKavDoc& doc, const char* key)
{
    if (key == nullptr)
        return {&doc.m_OwnMaintenance, doc.m_OwnMaintenance.m_nAssistant != 0 ? 1 : 0};
    MaintenanceRecord* record = doc.LookupMaintenanceRecord(key);
    if (record == nullptr)
        return {};
    return {record, record->m_nApprovalMode};
}

}  // namespace

void CKavDoc::CreateMaintenanceRecord(int32_t forum)
{
    CItemArray& tree = *m_pPlaceTree;
    if (forum <= 0 || !IsTreeIndex(tree, forum) || tree.GetKind(forum) != KIND_FORUM)
        return;
    tree.SetItemFlags(forum, FORUM_MAINTAINED, FORUM_MAINTAINED);
    m_mapMaintenance.Add(tree.GetPathName(forum));
    SetModifiedFlag(true);
    if (tree.FindChildByKind(forum, KIND_MAINTENANCE) != -1)
        return;
    const int32_t node = tree.AddMaintenanceArea(forum);
    if (node != -1)
        BroadcastPlaceHint(*this, HINT_PLACE_INSERTED, node);
}

bool CKavDoc::RemoveMaintenanceRecord(int32_t forum)
{
    CItemArray& tree = *m_pPlaceTree;
    if (forum <= 0 || !IsTreeIndex(tree, forum))
        return false;
    const std::string key = tree.GetPathName(forum);
    MaintenanceRecord* record = m_mapMaintenance.Lookup(key);
    if (record == nullptr)
        return false;
    CItem* forumItem = tree.GetItem(forum);
    const int32_t node = tree.FindChildByKind(forum, KIND_MAINTENANCE);
    if (node != -1 && !DeletePlaceTreePermanently(*this, node))
        return false;
    FreeMaintenanceRecordArrays(record);
    m_mapMaintenance.Remove(key);
    SetModifiedFlag(true);
    // Without its record the forum is no longer maintained; a kept flag would make
    // the views and the next patrol treat it as maintained.
    const int32_t now = IndexOfItem(tree, forumItem);
    if (now > 0) {
        tree.SetItemFlags(now, 0, FORUM_MAINTAINED);
        BroadcastPlaceHint(*this, HINT_PLACE_STATE, now);
    }
    return true;
}

int32_t CKavDoc::UpdateMaintenanceRecord(const char* key, MaintenanceEntry* applicant)
{
    std::unique_ptr<MaintenanceEntry> entry(applicant);
    const RecordView view = FindRecordView(*this, key);
    if (view.lists == nullptr || entry == nullptr)
        return 0;
    CutEntryFields(*entry);
    MaintenanceEntryArray& applicants = view.lists->m_arrApplicants;
    for (auto it = applicants.begin(); it != applicants.end(); ++it) {
        if ((*it)->m_szID != entry->m_szID)
            continue;
        const int32_t decision = (*it)->m_nValue;
        if (decision != 0) {
            applicants.erase(it);  // a decision is carried out once
            SetModifiedFlag(true);
        }
        return decision;
    }
    // An unknown mode (from a damaged file) approves nobody by itself.
    if (view.mode != 1 && view.mode != 2) {
        applicants.push_back(std::move(entry));
        SetModifiedFlag(true);
        return 0;
    }
    for (const std::string& held : view.lists->m_arrHeldIDs) {
        if (entry->m_szID.find(held) != std::string::npos) {
            applicants.push_back(std::move(entry));
            SetModifiedFlag(true);
            return 0;
        }
    }
    return view.mode == 1 ? 2 : 1;
}

void CKavDoc::AddMaintenanceEntry(const char* key, MaintenanceEntry* entry)
{
    std::unique_ptr<MaintenanceEntry> owned(entry);
    const RecordView view = FindRecordView(*this, key);
    if (view.lists == nullptr)
        return;
    if (owned == nullptr) {
        view.lists->m_arrRefused.clear();
        SetModifiedFlag(true);
        return;
    }
    CutEntryFields(*owned);
    view.lists->m_arrRefused.push_back(std::move(owned));
    SetModifiedFlag(true);
}

MaintenanceEntry* CKavDoc::FindMaintenanceEntry(const char* key, int32_t* pos, int32_t value)
{
    const RecordView view = FindRecordView(*this, key);
    if (view.lists == nullptr || pos == nullptr || *pos < 0)
        return nullptr;
    const MaintenanceEntryArray& refused = view.lists->m_arrRefused;
    const int32_t count = static_cast<int32_t>(refused.size());
    for (int32_t i = *pos; i < count; ++i) {
        if (refused[static_cast<size_t>(i)]->m_nValue == value) {
            *pos = i + 1;
            return refused[static_cast<size_t>(i)].get();
        }
    }
    *pos = std::max(*pos, count);
    return nullptr;
}

LRESULT CKavDoc::DispatchRecordMessage(CKavDoc* doc, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // The four messages carry the key alike; the two pairs their second value.
    static_assert(std::is_same_v<MessageW<WM_KAV_RECORDUPDATE>, MessageW<WM_KAV_RECORDFIND1>>);
    static_assert(std::is_same_v<MessageL<WM_KAV_RECORDUPDATE>, MessageL<WM_KAV_RECORDADD>>);
    static_assert(std::is_same_v<MessageL<WM_KAV_RECORDFIND2>, MessageL<WM_KAV_RECORDFIND1>>);
    const char* key = ReadW<WM_KAV_RECORDUPDATE>(wParam).value;
    switch (message) {
    case WM_KAV_RECORDUPDATE:
    case WM_KAV_RECORDADD: {
        MaintenanceEntry* entry = ReadL<WM_KAV_RECORDUPDATE>(lParam).value;
        if (doc == nullptr) {
            delete entry;
            return 0;
        }
        if (message == WM_KAV_RECORDUPDATE)
            return doc->UpdateMaintenanceRecord(key, entry);
        doc->AddMaintenanceEntry(key, entry);
        return 0;
    }
    case WM_KAV_RECORDFIND2:
    case WM_KAV_RECORDFIND1:
        if (doc == nullptr)
            return 0;
        return reinterpret_cast<LRESULT>(doc->FindMaintenanceEntry(key, ReadL<WM_KAV_RECORDFIND1>(lParam).value,
                                                                   message == WM_KAV_RECORDFIND2 ? 2 : 1));
    case WM_KAV_RECORDPASSWORD: {
        std::string* password = ReadL<WM_KAV_RECORDPASSWORD>(lParam).value;
        if (doc && password && key == nullptr) {
            *password = doc->m_OwnMaintenance.m_szPassword;
            return password->empty() ? 0 : 1;
        }
        const MaintenanceRecord* record = doc ? doc->LookupMaintenanceRecord(key) : nullptr;
        if (!record || !password)
            return 0;
        *password = record->m_szPassword;
        return password->empty() ? 0 : 1;
    }
    default:
        return 0;
    }
}

// ---- Place-tree functions
//
// The patrol thread walks the tree too (the UI thread may add places meanwhile):
// a walk holds the tree's array lock, which is re-entrant.

int32_t CKavDoc::FindForumOf(int32_t place) const
{
    const CItemArray& tree = *m_pPlaceTree;
    CSingleLock lock(m_pPlaceTree->GetArrayLock());
    for (int32_t steps = 0, i = place; i > 0 && IsTreeIndex(tree, i) && steps < tree.GetCount(); ++steps) {
        if (tree.GetKind(i) == KIND_FORUM)
            return i;
        i = tree.GetParent(i);
    }
    return -1;
}

int32_t CKavDoc::FindForumOfItem(const CItem* item) const
{
    if (item == nullptr)
        return -1;
    const CItemArray& tree = *m_pPlaceTree;
    CSingleLock lock(m_pPlaceTree->GetArrayLock());
    if (item->m_nKind != KIND_FORUM)
        return FindForumOf(item->m_nParent);
    // An item does not know its own index; a forum's first child does.
    if (IsTreeIndex(tree, item->m_nChild)) {
        const int32_t parent = tree.GetParent(item->m_nChild);
        if (parent > 0 && IsTreeIndex(tree, parent) && tree.GetItem(parent) == item)
            return parent;
    }
    // A forum without children is still its own forum.
    const int32_t i = IndexOfItem(tree, item);
    return i > 0 ? i : -1;
}

int32_t CKavDoc::FindOwningForum(int32_t place) const
{
    const CItemArray& tree = *m_pPlaceTree;
    CSingleLock lock(m_pPlaceTree->GetArrayLock());
    auto kindOf = [&](int32_t i) { return i > 0 && IsTreeIndex(tree, i) ? tree.GetKind(i) : KIND_ROOT; };
    auto parentOf = [&](int32_t i) { return IsTreeIndex(tree, i) ? tree.GetParent(i) : -1; };
    if (place <= 0 || !IsTreeIndex(tree, place))
        return -1;
    const int32_t parent = parentOf(place);
    const int32_t grand = parentOf(parent);
    switch (tree.GetKind(place)) {
    case KIND_FORUM:
        return place;
    case KIND_CONFERENCE_FOLDER:
    case KIND_LIBRARY_FOLDER:
    case KIND_ANNOUNCEMENTS:
    case KIND_FORUM_BOARD:
    case KIND_MAIL_TO_ID:
    case KIND_MAINTENANCE:
        return kindOf(parent) == KIND_FORUM ? parent : -1;
    case KIND_CONFERENCE_ROOM:
    case KIND_LIBRARY: {
        const int32_t k = kindOf(parent);
        return (k == KIND_CONFERENCE_FOLDER || k == KIND_LIBRARY_FOLDER) && kindOf(grand) == KIND_FORUM ? grand : -1;
    }
    case KIND_SENT_MAIL_FOLDER:
        return kindOf(parent) == KIND_MAIL_TO_ID && kindOf(grand) == KIND_FORUM ? grand : -1;
    case KIND_OWNER_LIST:
    case KIND_OWNER_MESSAGE:
        return kindOf(parent) == KIND_MAINTENANCE && kindOf(grand) == KIND_FORUM ? grand : -1;
    default:
        return -1;
    }
}

int32_t CKavDoc::FindFreeChildNumber(int32_t place) const
{
    const CItemArray& tree = *m_pPlaceTree;
    CSingleLock lock(m_pPlaceTree->GetArrayLock());
    if (!IsTreeIndex(tree, place))
        return NO_FREE_NUMBER;
    const int32_t parent = tree.GetParent(place);
    if (parent != -1 && !IsTreeIndex(tree, parent))
        return NO_FREE_NUMBER;
    // One walk marks every number in the range; a walk per number would visit the
    // subtree up to 239 times.
    std::vector<bool> used(FREE_NUMBER_LAST + 1, false);
    std::vector<int32_t> pending;
    pending.push_back(parent == -1 ? 0 : tree.GetFirstChild(parent));
    for (int32_t steps = 0; !pending.empty() && steps < tree.GetCount();) {
        const int32_t i = pending.back();
        pending.pop_back();
        if (!IsTreeIndex(tree, i))
            continue;
        ++steps;
        const int32_t n = tree.GetNumber(i);
        if (n >= FREE_NUMBER_FIRST && n <= FREE_NUMBER_LAST)
            used[static_cast<size_t>(n)] = true;
        pending.push_back(tree.GetNextSibling(i));
        pending.push_back(tree.GetFirstChild(i));
    }
    for (int32_t n = FREE_NUMBER_FIRST; n <= FREE_NUMBER_LAST; ++n) {
        if (!used[static_cast<size_t>(n)])
            return n;
    }
    return NO_FREE_NUMBER;
}

int32_t CKavDoc::FindChildByNumber(int32_t place, int32_t number) const
{
    if (!IsTreeIndex(*m_pPlaceTree, place))
        return -1;
    return m_pPlaceTree->FindDescendantByNumber2(place, number);
}

bool CKavDoc::IsInTrash(int32_t place) const
{
    return IsTreeIndex(*m_pPlaceTree, place) && (m_pPlaceTree->GetFlags(place) & ITEM_IN_TRASH) != 0;
}

namespace {

bool GetRootFlag(const CItemArray& tree, uint32_t bit)
{
    return tree.GetCount() > 0 && (tree.GetFlags(0) & bit) != 0;
}

void ToggleRootFlag(CKavDoc& doc, uint32_t bit)
{
    CItemArray& tree = *doc.GetPlaceTree();
    if (tree.GetCount() == 0)
        return;
    tree.SetItemFlags(0, tree.GetFlags(0) ^ bit, bit);
    doc.SetModifiedFlag(true);
    BroadcastPlaceHint(doc, HINT_PLACE_STATE, 0);
}

}  // namespace

bool CKavDoc::GetNoLogout() const
{
    return GetRootFlag(*m_pPlaceTree, ROOT_STAY_LOGGED_IN);
}

void CKavDoc::ToggleNoLogout()
{
    ToggleRootFlag(*this, ROOT_STAY_LOGGED_IN);
}

bool CKavDoc::GetGetForumList() const
{
    return GetRootFlag(*m_pPlaceTree, ROOT_FETCH_FORUM_LIST);
}

void CKavDoc::ToggleGetForumList()
{
    ToggleRootFlag(*this, ROOT_FETCH_FORUM_LIST);
}

bool CKavDoc::ContainsChar(std::string_view ch) const
{
    if (ch.empty() || ch.size() > 2)
        return false;
    const std::string& marks = m_strQuoteMarks;
    for (size_t i = 0; i < marks.size();) {
        // A lead byte at the very end has no trail byte to take.
        const size_t len = IsSjisLeadByte(marks[i]) && i + 1 < marks.size() ? 2 : 1;
        if (std::string_view(marks).substr(i, len) == ch)
            return true;
        i += len;
    }
    return false;
}

void CKavDoc::RefreshMessageViews()
{
    // A copy: a view may detach itself while it lays out.
    const std::vector<CView*> views = GetViews();
    for (CView* view : views) {
        if (auto* bars = dynamic_cast<IMessageBarsView*>(view))
            bars->RecalcMessageBars();
    }
}

// ---- Downloaded files

bool CKavDoc::MoveEntryFile(CItem* entry, const std::string& newFolder) const
{
    if (entry == nullptr || entry->m_strPath.empty() || m_szDownPath.empty() || newFolder.empty())
        return false;
    // The stored path is the member's and may come from an old file; its name is
    // taken as it stands, never expanded.
    const std::string name = GetFileNamePart(entry->m_strPath);
    if (name.empty() || !SamePathNoCase(entry->m_strPath, MakeFullPath(m_szDownPath, name)))
        return false;
    if (!IsExistingFile(entry->m_strPath))
        return false;
    const std::string target = MakeFullPath(newFolder, name);
    if (!MoveFileNoReplace(entry->m_strPath, target))
        return false;
    entry->m_strPath = target;
    return true;
}

void CKavDoc::MoveDownloadedFiles(const std::string& newFolder)
{
    // TODO(shell): the wait cursor around the move belongs to the UI services,
    // which do not offer one yet.
    CDocument::UpdateAllViews(nullptr, HINT_BEGIN_BULK, nullptr);
    for (int32_t i = PLACE_RECEIVED_MAIL; i < GetItemCount(); ++i) {
        const int32_t kind = GetItemKind(i);
        if (IsInTrash(i) || (kind != KIND_RECEIVED_MAIL_FOLDER && kind != KIND_LIBRARY && kind != KIND_MAIL_FOLDER))
            continue;
        CItemArray* list = LoadContentsByIndex(i, false);
        if (list == nullptr)
            continue;
        {
            CSingleLock lock(list->GetArrayLock());
            bool moved = false;
            for (int32_t e = 1; e < list->GetCount(); ++e) {
                CItem* entry = list->GetItem(e);
                const bool wanted = kind == KIND_LIBRARY ? IsLibraryFileKind(entry->m_nKind)
                                                         : (entry->m_dwFlags & MAIL_FILE_FLAGS) != 0;
                if (wanted && MoveEntryFile(entry, newFolder))
                    moved = true;
            }
            if (moved)
                list->m_bModified = 1;
        }
        ReleaseContents(list);
    }
    // Views that held their redraw for the bulk change take it up again.
    CDocument::UpdateAllViews(nullptr, HINT_END_BULK, nullptr);
}
