#pragma once
// A sent-mail folder (kind 10) other than the one coded "MAIL", which the mail
// phase sends.

#include "patrol/PlaceProcedure.h"

class CSentMailFolderProcedure : public IPlaceProcedure {
public:
    void Run(CAutoPatrol& patrol, ItemCursor& cursor) override;
};
