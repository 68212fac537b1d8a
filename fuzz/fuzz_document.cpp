// The member's document file as the reader meets it: a file that loads must
// also be walkable (every place's forum, trash and title found in bounded
// steps) and written again; one that does not must be refused with an error.

#include "FuzzSupport.h"
#include "store/KavDoc.h"
#include "store/ProcessSettings.h"

#include <cstring>

namespace {

FieldKey FixedKey()
{
    FieldKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    return key;
}

CKavDoc& Doc()
{
    static CKavDoc* doc = [] {
        FuzzScratchFolder();
        FuzzUiScope();
        SetUserFolderString(FuzzScratchFolder() + "/");
        auto* d = new CKavDoc;
        // No user ID: each load reads only the bytes, never the profile.
        d->GetHostSession().m_szUserID[0] = '\0';
        d->SetFieldKey(FixedKey());
        return d;
    }();
    return *doc;
}

void WalkPlaces(CKavDoc& doc)
{
    CItemArray& tree = *doc.GetPlaceTree();
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
        doc.FindForumOf(i);
        doc.IsInTrash(i);
        tree.GetFullTitle(i);
        tree.GetDepth(i);
        tree.GetLastChild(i);
    }
    tree.CheckPlaceTree();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CKavDoc& doc = Doc();
    doc.GetEventLog().ResetEventLog();
    try {
        CArchive ar = CArchive::ForLoading(std::vector<uint8_t>(data, data + size));
        doc.Serialize(ar);
    } catch (const CArchiveException&) {
        doc.DeleteContents();
        return 0;
    }
    WalkPlaces(doc);
    CArchive out = CArchive::ForStoring();
    doc.Serialize(out);
    doc.DeleteContents();
    GetProcessSettings().Reset();
    return 0;
}
