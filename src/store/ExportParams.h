#pragma once
// What the member chose for an export: the text export and the HTML export
// both read it, the export wizard fills it before its worker starts.

#include <cstdint>
#include <string>

struct ExportParams {
    int32_t format = 0;        // 0 text, 1 HTML
    int32_t which = 0;         // 0 all, 1 marked only
    bool withComments = false; // with marked only: the comments below them too
    int32_t sortKey = 1;       // CItemArray::ExportSortKey
    bool reverse = false;
    std::string fileName;
    std::string folder;
    std::string fullPath;
    int32_t existingMode = 2;  // 0 overwrite, 1 append, 2 abort
    int32_t deleteMode = 1;    // 1 keep, 3 to the trash, 5 delete
};

// The choices the document keeps from one export to the next (the folder is
// its "ExportPath"). The wizard never writes the existing-file mode back, so
// every export starts from "abort".
struct ExportChoices {
    int32_t format = 0;
    bool withComments = true;
    int32_t sortKey = 1;
    bool reverse = false;
    bool deleteAfter = false;
    bool openAtOnce = true;
    int32_t existingMode = 2;
};
