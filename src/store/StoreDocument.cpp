#include "store/StoreDocument.h"

#include <atomic>

namespace {
// Read by the patrol thread while the UI thread opens and closes documents.
std::atomic<IStoreDocument*> g_storeDocument{nullptr};
}  // namespace

IStoreDocument* GetStoreDocument()
{
    return g_storeDocument.load();
}

void SetStoreDocument(IStoreDocument* doc)
{
    g_storeDocument.store(doc);
}
