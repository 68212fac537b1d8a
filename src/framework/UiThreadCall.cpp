/*
 * Chooses between calling directly and a blocking send to the main window's queue.
 */
#include "framework/UiThreadCall.h"

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"

bool RunOnUiThread(const std::function<void()>& change)
{
    CWnd* wnd = GetApp().GetMainWnd();
    CMessageQueue* queue = wnd ? wnd->GetQueue() : nullptr;
    if (!queue || queue->IsQueueThread()) {
        change();
        return true;
    }
    // Only the address of the callable travels, valid because this frame waits.
    return SendToMain<WM_KAV_UICALL>({}, {&change}) != 0;
}
