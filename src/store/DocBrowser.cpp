/*
 * Keeps one process-wide browser pointer and passes a document's request to show a place on to it;
 * while none is set, the request is dropped.
 */
#include "store/DocBrowser.h"

#include "store/KavDoc.h"

namespace {
IDocBrowser* g_browser = nullptr;
}  // namespace

void SetDocBrowser(IDocBrowser* browser) { g_browser = browser; }
IDocBrowser* GetDocBrowser() { return g_browser; }

void CKavDoc::ShowPlace(int32_t place, int32_t entry, bool properties, bool firstUnread)
{
    if (g_browser != nullptr)
        g_browser->ShowPlace(*this, place, entry, properties, firstUnread);
}
