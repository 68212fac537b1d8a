#include "store/LogImporter.h"

#include <atomic>

namespace {

std::atomic<ILogImporter*> g_importer{nullptr};

}  // namespace

void SetLogImporter(ILogImporter* importer) { g_importer = importer; }
ILogImporter* GetLogImporter() { return g_importer; }
