#include "store/ListFileStore.h"

#include "store/PathUtil.h"

void AddListHeader(CItemArray& list, const std::string& listFileName, const CItem* owner)
{
    list.InsertItem(-1, 0, 0, listFileName.c_str(), owner != nullptr ? owner->m_szTitle : "", KIND_LIST_HEADER, 0);
}

CItemArray::LoadResult CStandInListFileStore::Load(CItemArray& list, const std::string& path, CItem* owner)
{
    list.RemoveAll();
    list.SetOwner(owner);
    if (!IsExistingFile(path))
        return CItemArray::LOAD_NO_FILE;
    AddListHeader(list, GetFileNameOfPath(path), owner);
    list.m_bModified = 0;
    return CItemArray::LOAD_OK;
}

bool CStandInListFileStore::Save(CItemArray&, const std::string&)
{
    return true;
}

IListFileStore& GetStandInListFileStore()
{
    static CStandInListFileStore store;
    return store;
}
