// Item records and the archive's object tags: a run of records in any of
// their stored forms, with class tags and references between them, read until
// the bytes end or the archive refuses them.

#include "FuzzSupport.h"
#include "store/Item.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CArchive ar = CArchive::ForLoading(std::vector<uint8_t>(data, data + size));
    std::vector<std::unique_ptr<CObject>> owned;
    try {
        while (ar.Remaining() > 0) {
            CObject* obj = ar.ReadOwnedObject(&CItem::classCItem);
            if (obj == nullptr)
                continue;
            owned.emplace_back(obj);
            static_cast<CItem*>(obj)->Validate();
            // Older records are converted and dropped while a load goes on: a
            // later reference must never reach a dropped one.
            if (owned.size() % 2 == 0)
                owned.pop_back();
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
