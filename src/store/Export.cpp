// The text export of chosen entries: their raw bodies, one after the other, in
// the order of a sort key.

#include "store/ItemArray.h"

#include "store/BodyFileReader.h"
#include "store/ExportParams.h"
#include "store/TrashOperation.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"

#include <cstring>

namespace {

constexpr uint32_t MSG_CANNOT_OPEN = 28689;  // "%1 がｵｰﾌﾟﾝできません"
constexpr size_t PROGRESS_STEP = 32;

bool NumberDoesNotSort(int32_t kind)
{
    return kind == KIND_POST || kind == KIND_UPLOAD_FILE || kind == KIND_POST_OFFLINE;
}

int CompareText(const char* a, const char* b, int byIndex)
{
    if (a[0] == '\0' && b[0] == '\0')
        return byIndex;
    const int c = std::strcmp(a, b);
    return c != 0 ? c : byIndex;
}

// A merge sort of its own: the comparison may not be a strict weak order (the
// number key applies only to some pairs), and a library sort may then read
// outside the range; a merge never does.
template <class Less>
void MergeSort(std::vector<int32_t>& v, Less less)
{
    std::vector<int32_t> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
            while (i < mid)
                tmp[k++] = v[i++];
            while (j < hi)
                tmp[k++] = v[j++];
        }
        v.swap(tmp);
    }
}

}  // namespace

void CItemArray::SortSelection(std::vector<int32_t>& selection, int key, bool descending) const
{
    const int32_t ownerKind = m_pOwner != nullptr ? m_pOwner->m_nKind : KIND_MIN - 1;
    std::erase_if(selection, [&](int32_t i) { return !IsIndex(i); });
    // Each entry looked up once: a lookup per comparison took the list's lock
    // some million times for a large place.
    std::vector<const CItem*> items(static_cast<size_t>(GetCount()), nullptr);
    for (const int32_t i : selection)
        items[static_cast<size_t>(i)] = GetItem(i);
    auto compare = [&](int32_t ia, int32_t ib) {
        const int byIndex = ia < ib ? -1 : (ia > ib ? 1 : 0);
        const CItem& a = *items[static_cast<size_t>(ia)];
        const CItem& b = *items[static_cast<size_t>(ib)];
        switch (key) {
        case SORT_NUMBER:
            if (!NumberDoesNotSort(a.m_nKind) && !NumberDoesNotSort(b.m_nKind) && a.m_nKind != KIND_SEND_STATUS &&
                ownerKind != KIND_WEEKLY_NOTICES && a.m_nNumber > 0 && b.m_nNumber > 0 && a.m_nNumber != b.m_nNumber)
                return a.m_nNumber < b.m_nNumber ? -1 : 1;
            return byIndex;
        case SORT_TITLE:
            return CompareText(a.m_szTitle, b.m_szTitle, byIndex);
        case SORT_CODE:
            return CompareText(a.m_szCode, b.m_szCode, byIndex);
        case SORT_NAME:
            return CompareText(a.m_szName, b.m_szName, byIndex);
        case SORT_TIME:
            if (a.m_ftTime != b.m_ftTime)
                return a.m_ftTime < b.m_ftTime ? -1 : 1;
            return byIndex;
        default:
            return byIndex;
        }
    };
    MergeSort(selection, [&](int32_t a, int32_t b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
}

namespace {

// The export's bodies copied from the body file a run at a time: bodies that lie
// one after the other in the file are one copy, which the kernel makes from file
// to file; a write per message made the export many times slower than writing
// its bytes.
class CExportCopier {
public:
    CExportCopier(CFile& out, CBodyFileReader& bodies) : m_out(out), m_bodies(bodies) {}
    void Add(int32_t index)
    {
        int64_t offset = 0, length = 0;
        if (!m_bodies.Extent(index, offset, length))
            return;
        if (offset != m_end)
            Flush();
        if (m_start == m_end)
            m_start = offset;
        m_end = offset + length;
    }
    void Flush()
    {
        if (m_end > m_start)
            m_out.CopyFrom(m_bodies.File(), static_cast<uint64_t>(m_start), static_cast<uint64_t>(m_end - m_start));
        m_start = m_end = 0;
    }

private:
    CFile& m_out;
    CBodyFileReader& m_bodies;
    int64_t m_start = 0, m_end = 0;
};

}  // namespace

bool CItemArray::ExportBodies(const std::vector<int32_t>& selection, const std::string& path, int32_t append,
                              CWnd* dialog, CEvent* cancel)
{
    CFile file;
    const unsigned mode = CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary |
                          (append == 1 ? CFile::modeNoTruncate : 0u);
    if (!file.Open(path, mode)) {
        if (CUiServices* ui = GetApp().m_pUiServices)
            ui->MessageBox(MSG_CANNOT_OPEN, MB_OK | MB_ICONEXCLAMATION, 0, path);
        return false;
    }
    const size_t count = selection.size();
    CBodyFileReader bodies(*this);
    CExportCopier out(file, bodies);
    try {
        if (append == 1)
            file.SeekToEnd();
        for (size_t pos = 0; pos < count; ++pos) {
            out.Add(selection[pos]);
            if (pos % PROGRESS_STEP == 0) {
                if (dialog != nullptr)
                    SendTo<WM_KAV_WORKPROGRESS>(*dialog, Code{0}, Code{static_cast<intptr_t>(pos * 100 / count)});
                if (cancel != nullptr && cancel->Wait(0)) {
                    out.Flush();
                    file.Close();
                    return false;
                }
            }
        }
        out.Flush();
    } catch (const CFileException&) {
        file.Close();
        return false;
    }
    file.Close();
    if (dialog != nullptr)
        SendTo<WM_KAV_WORKPROGRESS>(*dialog, Code{0}, Code{100});
    return true;
}

bool CItemArray::ExportText(const ExportParams& params, CWnd* dialog, CEvent* cancel)
{
    const bool marked = params.which == 1;
    std::vector<int32_t> selection =
        SelectEntries(marked ? SELECT_MARKED : SELECT_ALL, marked && params.withComments, 0, 0, 0);
    SortSelection(selection, params.sortKey, params.reverse);
    return ExportBodies(selection, params.fullPath, params.existingMode == 1 ? 1 : 0, dialog, cancel);
}
