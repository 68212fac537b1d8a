#pragma once
// A library folder (kind 3): the owner's maintenance texts and the library
// list, then each library below it with its file list and reservations.

#include "patrol/PlaceProcedure.h"

class CLibraryFolderProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
