/*
 * Reads and writes place lists through CItemArray, pairing each list it loads with the body file
 * whose name is derived from the list's path.
 */
#include "store/ListFileStore.h"

#include "store/DiskBodyFile.h"
#include "store/PathUtil.h"

void AddListHeader(CItemArray& list, const std::string& listFileName, const CItem* owner)
{
    list.InsertItem(-1, 0, 0, listFileName.c_str(), owner != nullptr ? owner->m_szTitle : "", KIND_LIST_HEADER, 0);
}

std::string BodyFilePathOfListFile(const std::string& listPath)
{
    const size_t dot = listPath.find_last_of('.');
    const size_t slash = listPath.find_last_of('/');
    // The size test wants exactly three characters after the dot. The slash test rejects "d.x/A",
    // which also has four characters from its dot, but where the directory name would be changed.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || listPath.size() - dot != 4)
        return {};
    std::string body = listPath;
    ++body[dot + 1];
    return body;
}

CItemArray::LoadResult CDiskListFileStore::Load(CItemArray& list, const std::string& path, CItem* owner)
{
    const std::string body = BodyFilePathOfListFile(path);
    list.SetBodyFile(body.empty() ? nullptr : std::make_unique<CDiskBodyFile>(body));
    const CItemArray::LoadResult result = list.LoadFile(path, owner);
    // A load that succeeds without items is turned into a failure, so LOAD_OK promises that index
    // 0 exists.
    if (result == CItemArray::LOAD_OK && list.GetCount() == 0) {
        list.RemoveAll();
        return CItemArray::LOAD_DAMAGED;
    }
    return result;
}

bool CDiskListFileStore::Save(CItemArray& list, const std::string& path)
{
    return list.SaveFile(path);
}

IListFileStore& GetDefaultListFileStore()
{
    static CDiskListFileStore store;
    return store;
}
