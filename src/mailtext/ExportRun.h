#pragma once
// The export as the wizard runs it: the name it offers, the deletion the
// member's choices give, and the job its worker carries out (the HTML site, or
// the text file followed by the deletion of what was written).

#include <cstdint>
#include <string>
#include <vector>

#include "mailtext/HtmlExport.h"
#include "platform/FileTime.h"
#include "store/ExportParams.h"
#include "store/TrashOperation.h"

class CKavDoc;
class CItemArray;
class CWnd;
class CEvent;

inline constexpr int32_t EXPORT_DELETE_KEEP = 1;
inline constexpr int32_t EXPORT_DELETE_TO_TRASH = 3;
inline constexpr int32_t EXPORT_DELETE_NOW = 5;

// The name offered for a place's export: its title made safe for a file name
// (it comes from the host, so it never names a folder), today as "yymmdd" and
// ".LOG", in the file system's UTF-8.
std::string DefaultExportFileName(const std::string& placeTitle, FileTime today);
// The export file: the name's last component in the folder (environment
// expanded), so that whatever the name holds the file stays there; empty
// without a folder.
std::string ExportFullPath(const std::string& folder, const std::string& name);
// The name without its extension (from the last "."): the HTML site's base.
std::string WithoutExtension(const std::string& name);
// What happens to the exported entries: kept, moved to the trash, or deleted
// (without the trash by the member's option, or when they are in it already).
int32_t ExportDeleteMode(bool deleteAfter, bool deleteWithoutTrash, bool placeInTrash);
// The entry operation that removes what the text export took.
EntryOperation ExportDeleteOperation(const ExportParams& params);

// The HTML export's request for the list under the choices; the tree order is
// the subject pane's, computed where the pane lives.
HtmlExportRequest MakeHtmlExportRequest(const ExportParams& params, CItemArray& list, const std::string& userId,
                                        std::vector<int32_t> treeOrder);
// The page Finish opens: the frameset in the folder.
std::string HtmlFramePath(const ExportParams& params);

struct ExportJob {
    ExportParams params;
    CItemArray* list = nullptr;
    HtmlExportRequest html;  // format 1 only
};

// The text export followed by the deletion its mode asks for: the progress
// window gets code 2 when the deletion starts and code 1 percentages during it.
// With everything deleted the entries' composed texts go here; the list itself
// is the caller's to remove. true when both succeeded.
bool ExportTextAndDelete(CKavDoc& doc, CItemArray& list, const ExportParams& params, CWnd* progress, CEvent* cancel);

// The worker's body; true on success, false on a failure or a cancel.
bool RunExport(CKavDoc& doc, const ExportJob& job, CWnd* progress, CEvent* cancel);
