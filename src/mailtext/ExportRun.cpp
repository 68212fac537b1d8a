/*
 * Turns the choices made for an export into file names, a deletion mode and an HTML request, and
 * then runs the job. RunExport hands an HTML job over whole; a text job is written first and its
 * entries are deleted afterwards if the mode asks for it. The same parameters steer both steps of
 * a text job, so the deletion selects by the same marked and comment choices. The helpers keep no
 * state between calls.
 */
#include "mailtext/ExportRun.h"

#include "framework/MessageTable.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/TrashProgress.h"

namespace {

// The deletion's percentages on the second bar of the export's progress page.
class DeleteProgress : public ITrashProgress {
public:
    explicit DeleteProgress(CWnd* window) : m_pWindow(window) {}
    void ReportProgress(int percent) override
    {
        // Without a progress window the deletion runs the same, just unreported.
        if (m_pWindow != nullptr)
            SendTo<WM_KAV_WORKPROGRESS>(*m_pWindow, Code{1}, Code{percent});
    }
    void ShowPlace(const std::string&) override {}

private:
    CWnd* m_pWindow;
};

}  // namespace

std::string DefaultExportFileName(const std::string& placeTitle, FileTime today)
{
    return OutsideFileName(MakeSafeFileName(placeTitle, false) + FormatFileTimeString(FFT_YYMMDD, today) + ".LOG");
}

std::string ExportFullPath(const std::string& folder, const std::string& name)
{
    return folder.empty() ? std::string() : MakeSafeChildPath(ExpandEnvironment(folder), name);
}

std::string WithoutExtension(const std::string& name)
{
    // "." is never the trail byte of a double-byte character.
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes: "a.b.LOG" gives "a.b", and ".LOG" gives an empty name.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int32_t ExportDeleteMode(bool deleteAfter, bool deleteWithoutTrash, bool placeInTrash)
{
    if (!deleteAfter)
        return EXPORT_DELETE_KEEP;
    return deleteWithoutTrash || placeInTrash ? EXPORT_DELETE_NOW : EXPORT_DELETE_TO_TRASH;
}

EntryOperation ExportDeleteOperation(const ExportParams& params)
{
    EntryOperation op;
    op.m_nMode = params.which == 1 ? SELECT_MARKED : SELECT_ALL;
    // Comments are added only to marked entries; a selection of all entries needs no such
    // widening.
    op.m_bThread = params.which == 1 && params.withComments;
    // Every mode other than the trash one ends up as a delete, even the one that keeps the
    // entries. Callers must therefore check the mode before they use this operation.
    op.m_nOps = params.deleteMode == EXPORT_DELETE_TO_TRASH ? APPLY_TRASH : APPLY_DELETE;
    op.m_nIndex = 0;
    return op;
}

HtmlExportRequest MakeHtmlExportRequest(const ExportParams& params, CItemArray& list, const std::string& userId,
                                        std::vector<int32_t> treeOrder)
{
    HtmlExportRequest request;
    request.list = &list;
    // A list without an owner leaves the place's title and kind at their defaults.
    if (const CItem* owner = list.GetOwner()) {
        request.placeTitle = owner->m_szTitle;
        request.placeKind = owner->m_nKind;
    }
    request.baseName = params.fileName;
    request.folder = params.folder;
    request.markedOnly = params.which == 1;
    request.withComments = params.withComments;
    ReadHtmlExportProfile(userId, request);
    request.treeOrder = std::move(treeOrder);
    return request;
}

std::string HtmlFramePath(const ExportParams& params)
{
    return MakeFullPath(params.folder, SafeHtmlBaseName(params.fileName) + "_frm.htm");
}

bool ExportTextAndDelete(CKavDoc& doc, CItemArray& list, const ExportParams& params, CWnd* progress, CEvent* cancel)
{
    // Nothing is deleted unless the export reports success, so a failed or cancelled one keeps its
    // entries.
    if (!list.ExportText(params, progress, cancel))
        return false;
    // A mode that is neither of the two deletions counts as keeping, and the export is then
    // complete.
    if (params.deleteMode != EXPORT_DELETE_TO_TRASH && params.deleteMode != EXPORT_DELETE_NOW)
        return true;
    if (progress != nullptr)
        SendTo<WM_KAV_WORKPROGRESS>(*progress, Code{2}, Code{0});
    DeleteProgress bar(progress);
    // The cancel event is not handed on to the deletion. Its result becomes the result of the
    // whole job, so false can also mean that the file was written but the deletion failed.
    return doc.ApplyToEntries(&list, ExportDeleteOperation(params), &bar);
}

bool RunExport(CKavDoc& doc, const ExportJob& job, CWnd* progress, CEvent* cancel)
{
    if (job.list == nullptr)
        return false;
    // An HTML job takes its settings from the prepared request; the deletion mode in the
    // parameters has no effect on it.
    if (job.params.format == 1)
        return ExportPlaceToHtml(job.html, progress, cancel);
    return ExportTextAndDelete(doc, *job.list, job.params, progress, cancel);
}
