#pragma once
// How the document reads and writes the list file of a place. The document's
// contents cache goes through this interface only, so the file form can change
// (and tests can count writes or make them fail) without touching the cache.
//
// TEMPORARY: the stand-in in use until the list file's reader and writer are
// built: a list file that exists loads as an empty list with its header item,
// and a save writes nothing and succeeds.

#include "store/ItemArray.h"

#include <string>

class IListFileStore {
public:
    virtual ~IListFileStore() = default;
    // Empties list, sets its owner and reads the file at path into it. A list
    // that loads must have its header item (index 0) with the list-file name as
    // its code.
    virtual CItemArray::LoadResult Load(CItemArray& list, const std::string& path, CItem* owner) = 0;
    // true when the list is on disk.
    virtual bool Save(CItemArray& list, const std::string& path) = 0;
};

// The header item of a new list: parent -1, number 0, the list-file name as its
// code, the place's title, kind -2.
void AddListHeader(CItemArray& list, const std::string& listFileName, const CItem* owner);

class CStandInListFileStore : public IListFileStore {
public:
    CItemArray::LoadResult Load(CItemArray& list, const std::string& path, CItem* owner) override;
    bool Save(CItemArray& list, const std::string& path) override;
};

// The store the document uses when none was set.
IListFileStore& GetStandInListFileStore();
