/*
 * Drives an import over several log files and holds the list handling the readers share. The job
 * runs file by file and stops at the first that fails, while one progress record counts across all
 * of them. A list opened here has its body file open as well and must go back through the closing
 * function.
 */
#include "mailtext/LogImportRun.h"

#include "framework/MessageTable.h"
#include "framework/WorkerThread.h"
#include "mailtext/LogImportState.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellServices.h"

#include <sys/stat.h>

CItemArray* OpenImportList(CKavDoc& doc, int32_t index)
{
    CItem* place = doc.GetItem(index);
    CItemArray* list = place ? doc.LoadContents2(place) : nullptr;
    // A nonzero result is a failure; the list is released here, so null leaves the caller nothing
    // to close.
    if (list && list->OpenDataFile(0) != 0) {
        doc.ReleaseContents(list);
        list = nullptr;
    }
    return list;
}

void CloseImportList(CKavDoc& doc, CItemArray* list)
{
    list->CloseDataFile();
    doc.SaveContents(list);
    doc.ReleaseContents(list);
}

int64_t SumOfFileSizes(const std::vector<std::string>& files)
{
    int64_t total = 0;
    for (const std::string& path : files) {
        struct stat st {};
        // A file that can't be examined adds nothing to the total.
        if (::stat(path.c_str(), &st) == 0)
            total += static_cast<int64_t>(st.st_size);
    }
    return total;
}

bool ImportLogs(CKavDoc& doc, const LogImportJob& job, CWorkerContext& context)
{
    // The cancel event was reset when the worker started, before the thread existed.
    LogImportProgress progress;
    progress.total = SumOfFileSizes(job.files);
    progress.context = &context;
    for (const std::string& path : job.files) {
        const bool done = job.mode == LogImportJob::MODE_ALL_PLACES ? ImportLogScreens(doc, path, job, progress)
                                                                   : ImportLogToPlace(doc, path, job, progress);
        if (!done)
            return false;
    }
    return true;
}

bool ImportLogToPlace(CKavDoc& doc, const std::string& path, const LogImportJob& job, LogImportProgress& progress)
{
    if (!ImportLogPlace(doc, path, job.target, progress))
        return false;
    // Reached only after a complete import, so a failed or cancelled log stays where it is.
    if (job.recycle)
        DeleteToRecycleBin(path);
    return true;
}

void SortImportedMail(CKavDoc& doc)
{
    std::vector<CItemArray*> held;
    const CItemArray& tree = *doc.GetPlaceTree();
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
        const int32_t kind = tree.GetKind(i);
        if (kind != KIND_RECEIVED_MAIL_FOLDER && kind != KIND_MAIL_FOLDER)
            continue;
        // The loaded lists are held until the sort message has been sent, then saved and released.
        if (CItemArray* list = doc.LoadContentsAt(i)) {
            list->m_bModified = 1;
            held.push_back(list);
        }
    }
    SendToMain<WM_KAV_MAILSORT>(Code{1});
    for (CItemArray* list : held) {
        doc.SaveContents(list);
        doc.ReleaseContents(list);
    }
}
