// A place's list file as the store reads it: a list that loads is checked, and
// then every entry is removed in turn, the way a member deletes entries, with
// moves and last-child walks between; none of it may leave the list's bounds.

#include "FuzzSupport.h"
#include "store/ItemArray.h"

#include <fstream>

namespace {

void ExerciseLinks(CItemArray& list)
{
    list.CheckList();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        list.GetLastChild(i);
        list.IsDescendantOf(i, 0);
        list.GetDepth(i);
    }
    if (list.GetCount() > 2)
        list.MoveItem(1, list.GetCount() - 1);
    list.MoveChildrenToRoot(list.GetCount() / 2);
    while (list.GetCount() > 1) {
        list.RemoveItem(list.GetCount() / 2);
        if (list.CheckLinkStructure() != 0)
            std::abort();  // a removal made a sound list unsound
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzUiScope();
    static const std::string path = FuzzScratchFolder() + "/fuzz.lst";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CItemArray list;
    CItem owner;
    owner.m_nKind = KIND_MAIL_FOLDER;
    if (list.LoadFile(path, &owner) == CItemArray::LOAD_OK)
        ExerciseLinks(list);
    return 0;
}
