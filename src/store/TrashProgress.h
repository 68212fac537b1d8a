#pragma once
// A delete, move to the trash or restore of a list's entries, and the
// auto-delete run, as a job behind the trash's progress dialog: the dialog (the
// shell's) runs the job on a worker thread, shows its progress and offers
// Cancel. The job reaches the store only through the UI thread, so the worker
// owns nothing but its loop. Without a shell the job runs at once on the
// caller's thread.

#include "platform/Sync.h"
#include "store/TrashOperation.h"

#include <cstdint>
#include <string>

class CItemArray;
class CKavDoc;

// What the dialog was asked to run.
struct TrashProgressRequest {
    EntryOperation m_op;
    CItemArray* m_pList = nullptr;  // the list of the entries (none for the auto-delete run)
    bool m_bInterruptible = true;   // Cancel stops the job; else it is only remembered
    bool m_bAutoDelete = false;     // the auto-delete run over every place
};

// The dialog as the running job sees it. Both are called from the job's
// thread.
class ITrashProgress {
public:
    virtual ~ITrashProgress() = default;
    virtual void ReportProgress(int percent) = 0;
    // The place being worked on (Shift-JIS).
    virtual void ShowPlace(const std::string& title) = 0;
};

class ITrashDialogs {
public:
    virtual ~ITrashDialogs() = default;
    // Runs the progress dialog modally while CKavDoc::TrashThreadProc runs the
    // request on a worker; the job's result.
    virtual bool RunTrashProgress(CKavDoc& doc, const TrashProgressRequest& request) = 0;
};

// The shell's progress dialog, or none. Not owned.
void SetTrashDialogs(ITrashDialogs* dialogs);
ITrashDialogs* GetTrashDialogs();

// The one cancel signal of the trash jobs (manual-reset; the export shares it).
CEvent& GetTrashCancelEvent();

// A Cancel pressed while a job that must not stop half-way ran: the next
// interruptible operation refuses to start and takes the request.
void RequestTrashCancel();
bool TakeTrashCancelRequest();
void ClearTrashCancelRequest();

// The help topics of the delete and the move-to-trash questions.
inline constexpr uint32_t HELP_DELETE = 200;
inline constexpr uint32_t HELP_TRASH = 201;

// A question of the trash whose text (UTF-8 here, with %1 for arg) the string
// table does not hold; IDCANCEL without UI services.
int AskTrashQuestion(const std::string& utf8, uint32_t style, uint32_t helpId, const char* arg);
