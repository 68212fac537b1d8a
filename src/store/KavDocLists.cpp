// Place lists: the names of the list and body files of a place, the counters
// that name new files, the cache of open place lists shared by the UI thread and
// the patrol thread, and the cache of composed texts (UI thread only).

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "store/ListFileStore.h"
#include "store/PathUtil.h"

#include <cstdio>

namespace {

// The first character of a list file's extension for a (folded) kind; 0 for a
// kind without a list. The body file's character is the next one up.
char KindCharacter(int32_t kind)
{
    if (kind == KIND_FORUM || kind == KIND_ROOT || kind == KIND_TRASH)
        return '0';
    if ((kind >= 0 && kind <= 12) || kind == KIND_PLAIN_PLACE)
        return static_cast<char>('A' + 2 * kind);
    if (kind >= 13 && kind <= 16)
        return static_cast<char>('2' + 2 * (kind - 13));
    return 0;
}

std::string FormatCounterName(const char* format, int32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, format, static_cast<int>(number));
    return name;
}

// The main window's handler logs and shows it; the argument is a C text that
// stays valid while the message is sent.
void SendStatusText(uint32_t id, const std::string& arg)
{
    SendToMain<WM_KAV_STATUSTEXT>(Code{id}, Pointer<const char>{arg.c_str()});
}

}  // namespace

// ---- File names

bool CKavDoc::HasContentsList(int32_t kind)
{
    return kind >= 0 || kind == KIND_FORUM || kind == KIND_ROOT || kind == KIND_TRASH;
}

std::string CKavDoc::MakeContentsName(const char* baseName, int32_t kind, int32_t number, uint32_t flags)
{
    if (kind == KIND_CLIPPING_FOLDER || kind == KIND_BOARD || kind >= KIND_UNKNOWN_PLACE || (flags & ITEM_IN_TRASH)) {
        if (kind != KIND_OWNER_LIST && kind != KIND_OWNER_MESSAGE)
            number = 0;
        kind = kind == KIND_MAINTENANCE ? KIND_CLIPPING : KIND_MAIL_FOLDER;
    }
    const char k = KindCharacter(kind);
    // A code read from a damaged or foreign file ("../../ESC", "/tmp/x") must
    // never name a list or body file outside the member's folder: such a place
    // has no files.
    if (k == 0 || !IsPlainNamePart(baseName))
        return {};
    std::string name = baseName;
    name += '.';
    name += k;
    name += static_cast<char>('A' + number % 26);
    name += static_cast<char>('0' + number / 26);
    return name;
}

std::string CKavDoc::MakeContentsPath(const char* baseName, int32_t kind, int32_t number, uint32_t flags) const
{
    std::string name = MakeContentsName(baseName, kind, number, flags);
    if (name.empty())
        return {};
    char& k = name[name.size() - 3];
    ++k;
    return MakeDataPath(name);
}

std::string CKavDoc::MakeDataPath(std::string_view fileName) const
{
    return GetUserFolderString() + std::string(fileName);
}

// ---- Counters

int32_t CKavDoc::NextFreeNumber(int32_t& counter, const char* format)
{
    int32_t n = counter;
    for (int32_t tried = 0; tried < COUNTER_MAX; ++tried) {
        n = n >= COUNTER_MAX || n < 0 ? 1 : n + 1;
        if (!IsExistingFile(MakeDataPath(FormatCounterName(format, n)))) {
            counter = n;
            return n;
        }
    }
    return NO_FREE_NUMBER;
}

int32_t CKavDoc::NewMessageFileNumber() { return NextFreeNumber(m_nLastMessageFile, "~C%06d.MSG"); }
int32_t CKavDoc::NewTemplateFileNumber() { return NextFreeNumber(m_nLastTemplateFile, "~T%06d.MSG"); }
int32_t CKavDoc::NewMailFolderNumber() { return NextFreeNumber(m_nLastMailFolderFile, "~M%06d.4A0"); }
int32_t CKavDoc::NewClippingFileNumber() { return NextFreeNumber(m_nLastClipFolderFile, "~C%06d.4A0"); }
int32_t CKavDoc::NewForumFileNumber() { return NextFreeNumber(m_nLastUnknownPlaceFile, "~U%06d.4A0"); }
int32_t CKavDoc::NewTrashPlaceFileNumber() { return NextFreeNumber(m_nLastTrashFile, "~R%06d.4A0"); }

// ---- The contents cache

void CKavDoc::SetListFileStore(IListFileStore* store)
{
    CSingleLock lock(m_csContents);
    m_pListFiles = store;
}

IListFileStore& CKavDoc::ListFiles() const
{
    return m_pListFiles != nullptr ? *m_pListFiles : GetDefaultListFileStore();
}

size_t CKavDoc::GetCachedListCount() const
{
    CSingleLock lock(m_csContents);
    return m_mapContents.size();
}

CItemArray* CKavDoc::PeekCachedList(const std::string& name) const
{
    CSingleLock lock(m_csContents);
    return FindCachedLocked(name);
}

CItemArray* CKavDoc::FindCachedLocked(const std::string& name) const
{
    const auto it = m_mapContents.find(name);
    return it == m_mapContents.end() ? nullptr : it->second.get();
}

bool CKavDoc::ContentsFileExists(int32_t index) const
{
    const CItem* place = GetItem(index);
    if (place == nullptr || !HasContentsList(place->m_nKind))
        return false;
    const std::string name = MakeContentsName(place->m_szCode, place->m_nKind, place->m_nNumber, place->m_dwFlags);
    return !name.empty() && IsExistingFile(MakeDataPath(name));
}

// Must not be called with m_csContents held: a second loader of the same list
// waits for the first one's file lock outside the cache lock.
CItemArray* CKavDoc::LoadList(CItem* place, bool log, MissingList missing)
{
    if (place == nullptr || !HasContentsList(place->m_nKind))
        return nullptr;
    const std::string name = MakeContentsName(place->m_szCode, place->m_nKind, place->m_nNumber, place->m_dwFlags);
    if (name.empty())
        return nullptr;

    std::shared_ptr<CCriticalSection> fileLock;
    {
        CSingleLock lock(m_csContents);
        if (CItemArray* cached = FindCachedLocked(name)) {
            cached->AddRef();
            return cached;
        }
        auto& slot = m_mapLoading[name];
        if (!slot)
            slot = std::make_shared<CCriticalSection>();
        fileLock = slot;
    }

    // Drops this loader's claim on the name's file lock, and the lock itself once
    // no other loader waits for it.
    auto finish = [&]() {
        fileLock->Unlock();
        fileLock.reset();
        const auto it = m_mapLoading.find(name);
        if (it != m_mapLoading.end() && it->second.use_count() == 1)
            m_mapLoading.erase(it);
    };

    fileLock->Lock();
    {
        CSingleLock lock(m_csContents);
        if (CItemArray* cached = FindCachedLocked(name)) {
            cached->AddRef();
            finish();
            return cached;
        }
    }

    const std::string path = MakeDataPath(name);
    if (log)
        WriteCheckLogMessage(1204, name);
    auto list = std::make_unique<CItemArray>();
    const CItemArray::LoadResult result = ListFiles().Load(*list, path, place);
    if (result == CItemArray::LOAD_OK || (result == CItemArray::LOAD_NO_FILE && missing == MissingList::MakeEmpty)) {
        if (result == CItemArray::LOAD_NO_FILE) {
            list->RemoveAll();
            list->SetOwner(place);
            AddListHeader(*list, name, place);
        }
        CItemArray* entered = list.get();
        {
            CSingleLock lock(m_csContents);
            m_mapContents.emplace(name, std::move(list));
            entered->AddRef();
            finish();
        }
        if (log)
            WriteCheckLogMessage(1205, name);
        if (result == CItemArray::LOAD_NO_FILE)
            SendToMain<WM_KAV_PLACELOADED>(Pointer<CItem>{place});
        return entered;
    }

    {
        CSingleLock lock(m_csContents);
        finish();
    }
    if (result == CItemArray::LOAD_DAMAGED) {
        if (log)
            WriteCheckLogMessage(28730, path);
        SendStatusText(28730, path);
    } else if (log) {
        WriteCheckLogMessage(1106, name);
    }
    return nullptr;
}

CItemArray* CKavDoc::LoadContents(CItem* place, bool log)
{
    return LoadList(place, log, MissingList::Refuse);
}

CItemArray* CKavDoc::LoadContentsByIndex(int32_t index, bool log)
{
    return LoadContents(GetItem(index), log);
}

CItemArray* CKavDoc::LoadTemplateList()
{
    return LoadContentsByIndex(PLACE_TEMPLATES, false);
}

CItemArray* CKavDoc::LoadContents2(CItem* place)
{
    return LoadList(place, false, MissingList::MakeEmpty);
}

CItemArray* CKavDoc::LoadContentsAt(int32_t index)
{
    return LoadContents2(GetItem(index));
}

// The list's file is named by its cache key, which was made from the place: the
// header's code comes from the file itself and never names the file to write.
bool CKavDoc::SaveContentsLocked(const std::string& name, CItemArray* list, std::string& failedPath,
                                 bool* firstFailure)
{
    if (list == nullptr || list->GetCount() == 0 || !list->m_bModified)
        return true;
    const std::string path = MakeDataPath(name);
    if (ListFiles().Save(*list, path)) {
        list->m_bModified = 0;
        m_setUnsavedLists.erase(name);
        return true;
    }
    failedPath = path;
    const bool first = m_setUnsavedLists.insert(name).second;
    if (firstFailure != nullptr)
        *firstFailure = first;
    return false;
}

std::map<std::string, std::unique_ptr<CItemArray>>::iterator CKavDoc::FindCacheEntryLocked(const CItemArray* list)
{
    if (list != nullptr && list->GetCount() > 0) {
        const auto it = m_mapContents.find(list->GetCodePtr(0));
        if (it != m_mapContents.end() && it->second.get() == list)
            return it;
    }
    for (auto it = m_mapContents.begin(); it != m_mapContents.end(); ++it)
        if (it->second.get() == list)
            return it;
    return m_mapContents.end();
}

bool CKavDoc::SaveContents(CItemArray* list)
{
    std::string failedPath;
    bool ok = true;
    {
        CSingleLock lock(m_csContents);
        const auto it = FindCacheEntryLocked(list);
        if (it != m_mapContents.end())
            ok = SaveContentsLocked(it->first, list, failedPath);
    }
    if (!ok)
        SendStatusText(28731, failedPath);
    return ok;
}

// The last user's release writes the list and drops it. A list whose write
// failed stays cached with no users (its changes would otherwise be lost): the
// next load hands it out again, and the next release or document save tries the
// write again.
void CKavDoc::ReleaseContents(CItemArray* list)
{
    if (list == nullptr)
        return;
    std::string failedPath;
    bool firstFailure = false;
    {
        CSingleLock lock(m_csContents);
        if (list->Release() > 0)
            return;
        list->m_nUsers = 0;
        const auto it = FindCacheEntryLocked(list);
        if (it == m_mapContents.end())
            return;  // not one of the cache's lists
        if (SaveContentsLocked(it->first, list, failedPath, &firstFailure)) {
            m_mapContents.erase(it);
            return;
        }
    }
    ReportWriteFailure(failedPath, firstFailure);
}

bool CKavDoc::SaveAllContents()
{
    std::vector<std::pair<std::string, bool>> failed;
    {
        CSingleLock lock(m_csContents);
        for (auto it = m_mapContents.begin(); it != m_mapContents.end();) {
            std::string failedPath;
            bool firstFailure = false;
            if (!SaveContentsLocked(it->first, it->second.get(), failedPath, &firstFailure)) {
                failed.emplace_back(failedPath, firstFailure);
                ++it;
            } else if (it->second->m_nUsers <= 0) {
                it = m_mapContents.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& [path, first] : failed)
        ReportWriteFailure(path, first);
    return failed.empty();
}

// Outside the cache lock: the main window and the message box run on the UI
// thread, which may itself be waiting for the cache lock. The status text goes
// out at every failure, the box only at the first failure of a list.
void CKavDoc::ReportWriteFailure(const std::string& path, bool askMember)
{
    SendStatusText(28731, path);
    if (askMember) {
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(28731, MB_ICONEXCLAMATION, 0, path);
    }
}

// ---- Composed texts (UI thread only)

namespace {

std::string ComDocFileName(int32_t number, int32_t kind)
{
    return FormatCounterName(kind == KIND_TEMPLATE ? "~T%06d.MSG" : "~C%06d.MSG", number);
}

}  // namespace

CComposedText* CKavDoc::GetComDoc(int32_t number, int32_t kind)
{
    auto& map = kind == KIND_TEMPLATE ? m_mapTemplateDocs : m_mapMessageDocs;
    const auto it = map.find(number);
    if (it != map.end())
        return it->second.get();
    std::unique_ptr<CComposedText> doc = MakeComposedText();
    if (doc == nullptr)
        return nullptr;
    // A text that cannot be read stays cached as it is: the compose document
    // keeps such a text from ever being written over the member's file.
    doc->OnOpenDocument(MakeDataPath(ComDocFileName(number, kind)));
    return map.emplace(number, std::move(doc)).first->second.get();
}

void CKavDoc::DeleteComDoc(int32_t number, int32_t kind)
{
    auto& map = kind == KIND_TEMPLATE ? m_mapTemplateDocs : m_mapMessageDocs;
    map.erase(number);
    std::remove(MakeDataPath(ComDocFileName(number, kind)).c_str());
}

bool CKavDoc::SaveComDocs()
{
    bool ok = true;
    for (auto* map : {&m_mapMessageDocs, &m_mapTemplateDocs})
        for (auto& [number, doc] : *map)
            ok = doc->DoFileSave() && ok;
    return ok;
}

void CKavDoc::RecalcComDocs()
{
    for (auto* map : {&m_mapMessageDocs, &m_mapTemplateDocs})
        for (auto& [number, doc] : *map)
            doc->RecalcLines();
}

CComposedText* CKavDoc::GetComDocByIndex(int32_t templateNumber, int32_t& ref)
{
    ref = 0;
    if (templateNumber == 0)
        return nullptr;
    // The template list stays cached once read (the template lookups keep it), so
    // a use is added only when it is read for the first time.
    const CItem* folder = GetItem(PLACE_TEMPLATES);
    CItemArray* list = folder != nullptr ? PeekCachedList(MakeContentsName(folder->m_szCode, folder->m_nKind,
                                                                           folder->m_nNumber, folder->m_dwFlags))
                                         : nullptr;
    if (list == nullptr)
        list = LoadTemplateList();
    if (list == nullptr)
        return nullptr;
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        if (list->GetNumber(i) == templateNumber) {
            ref = list->GetRef(i);
            return GetComDoc(templateNumber, KIND_TEMPLATE);
        }
    }
    return nullptr;
}

bool CKavDoc::FindItemByUids(int32_t& place, int32_t& entry, const CItem& item)
{
    place = entry = -1;
    for (int32_t i = 0; i < GetItemCount(); ++i) {
        if (GetItemUid(i) != static_cast<uint32_t>(item.m_nRef2))
            continue;
        CItemArray* list = LoadContentsByIndex(i, false);
        if (list == nullptr)
            return false;
        for (int32_t e = 1; e < list->GetCount(); ++e) {
            if (list->GetUniqueID(e) == static_cast<uint32_t>(item.m_nRef)) {
                place = i;
                entry = e;
                break;
            }
        }
        ReleaseContents(list);
        return entry > 0;
    }
    return false;
}
