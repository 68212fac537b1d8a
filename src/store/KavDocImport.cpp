/*
 * Passes an import request on to the document sheets, or does nothing without them.
 */
#include "store/KavDoc.h"

#include "store/DocSheets.h"

void CKavDoc::DoImport(int32_t place, bool canOnePlace, int32_t folder)
{
    if (IDocSheets* sheets = GetDocSheets())
        sheets->RunImportSheet(*this, place, canOnePlace, folder);
}
