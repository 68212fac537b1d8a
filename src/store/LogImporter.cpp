/*
 * Keeps the installed importer in an atomic pointer, and turns the lines read into percentage
 * reports and a cancel answer.
 */
#include "store/LogImporter.h"

#include "framework/WorkerThread.h"

#include <atomic>

namespace {

std::atomic<ILogImporter*> g_importer{nullptr};

}  // namespace

void SetLogImporter(ILogImporter* importer) { g_importer = importer; }
ILogImporter* GetLogImporter() { return g_importer; }

bool LogImportProgress::CountLine(size_t length)
{
    done += static_cast<int64_t>(length) + 2;
    if (total <= 0)
        return true;
    // With total 1000, a first line of 8 bytes gives 10 * 100 / 1000 = 1.
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent)
        return true;
    lastPercent = percent;
    if (context == nullptr)
        return true;
    context->ReportProgress(percent);
    return !context->IsCancelled();
}
