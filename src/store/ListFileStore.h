#pragma once
// How the document reads and writes the list file of a place. The document's
// contents cache goes through this interface only, so the file form can change
// (and tests can count writes or make them fail) without touching the cache.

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

// The body file that belongs to a list file: the same name with the first
// character of the extension one higher ("ABC.MD0" -> "ABC.ND0"); empty when the
// path has no such extension.
std::string BodyFilePathOfListFile(const std::string& listPath);

// The list files on disk: CItemArray::LoadFile and SaveFile. A loaded list gets
// its body file first, so that the repairs of older lists can measure it and
// removals cut their bodies out of it. A file that loads without a header item
// counts as damaged: every user of a list relies on index 0.
class CDiskListFileStore : public IListFileStore {
public:
    CItemArray::LoadResult Load(CItemArray& list, const std::string& path, CItem* owner) override;
    bool Save(CItemArray& list, const std::string& path) override;
};

// The store the document uses when none was set.
IListFileStore& GetDefaultListFileStore();
