#pragma once
// One run of the log import as the import wizard starts it on its worker: the
// chosen files in order, into all the places their screens show or into one
// place, each imported file moved to the trash when the member chose so.

#include "store/LogImporter.h"

#include <cstdint>
#include <string>
#include <vector>

class CKavDoc;
class CWorkerContext;

struct LogImportJob {
    static constexpr int32_t MODE_ALL_PLACES = 0;

    int32_t mode = MODE_ALL_PLACES;  // else the messages go into the target alone
    int32_t target = -1;             // place-tree index of the one place
    bool recycle = false;            // imported files go to the trash
    std::vector<std::string> files;
};

class CItemArray;

// The list of the place at the index with its body file open, for appending;
// none when either cannot be had. Give it back with CloseImportList.
CItemArray* OpenImportList(CKavDoc& doc, int32_t place);
void CloseImportList(CKavDoc& doc, CItemArray* list);

// The sum of the sizes of the files whose status can be read.
int64_t SumOfFileSizes(const std::vector<std::string>& files);

// The worker's body: every file in order, stopping at the first that fails or
// is cancelled (false).
bool ImportLogs(CKavDoc& doc, const LogImportJob& job, CWorkerContext& context);

// The one-place driver, as the file check's rebuild also uses it (a progress
// with no total reports nothing).
bool ImportLogPlace(CKavDoc& doc, const std::string& path, int32_t place, LogImportProgress& progress);
// The same into the job's target, the file recycled after a success.
bool ImportLogToPlace(CKavDoc& doc, const std::string& path, const LogImportJob& job, LogImportProgress& progress);
// The driver that follows the captured screens through every place they show.
bool ImportLogScreens(CKavDoc& doc, const std::string& path, const LogImportJob& job, LogImportProgress& progress);
