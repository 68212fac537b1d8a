#pragma once
// The log import into one place: a captured log read line by line, its
// messages (conference and patio rooms, home parties, mail folders) found by
// their listing and head lines and stored as entries of the place's list with
// their bodies in its body file. A message already stored with its body is not
// stored again.

#include "store/LogImporter.h"

#include <string>
#include <vector>

class CItemArray;
struct ItemCursor;

class CLogImporter : public ILogImporter {
public:
    bool ImportLogPlace(CKavDoc& doc, const std::string& path, int32_t place, LogImportProgress& progress) override;
};

// One collected message into the list; the lines are cleared and the entry's
// flags reset for the next one.
void FinishImportedMessage(CKavDoc& doc, ItemCursor& cursor, std::vector<std::string>& lines, CItemArray& list);

// The importer the program installs.
CLogImporter& GetMailTextLogImporter();
