/*
 * Holds the process-wide state that links trash jobs to the shell's dialogs: a registered dialog
 * pointer, a cancel event and a separate remembered cancel flag.
 */
#include "store/TrashProgress.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"

#include <atomic>

namespace {

ITrashDialogs* g_pTrashDialogs = nullptr;
std::atomic<bool> g_bCancelRequest{false};

}  // namespace

void SetTrashDialogs(ITrashDialogs* dialogs)
{
    g_pTrashDialogs = dialogs;
}

ITrashDialogs* GetTrashDialogs()
{
    return g_pTrashDialogs;
}

CEvent& GetTrashCancelEvent()
{
    static CEvent cancel(true, false);
    return cancel;
}

void RequestTrashCancel()
{
    g_bCancelRequest.store(true);
}

bool TakeTrashCancelRequest()
{
    // Reads and clears in one atomic step, so one request is taken only once.
    return g_bCancelRequest.exchange(false);
}

void ClearTrashCancelRequest()
{
    g_bCancelRequest.store(false);
}

int AskTrashQuestion(const std::string& utf8, uint32_t style, uint32_t helpId, const char* arg)
{
    CUiServices* ui = GetApp().m_pUiServices;
    if (ui == nullptr)
        return IDCANCEL;
    // Only the template is converted; arg goes in unconverted, so it must already be Shift-JIS and
    // not null.
    return ui->MessageBoxText(FormatString(Utf8ToCp932(utf8), {std::string_view(arg)}), style, helpId);
}
