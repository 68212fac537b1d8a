// The browser's read-on steps: a page of the shown text first, the next
// entry when the text has no page left; and the middle mouse button, which
// runs them when the member turned it on.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "store/ProcessSettings.h"

namespace {

constexpr uint32_t ID_NEXT_UNREAD_SCROLL = 32886;
constexpr uint32_t ID_NEXT_NEW_SCROLL = 33011;
constexpr uint32_t ID_BACK_SCROLL = 32922;

}  // namespace

void CSplitterFrame::RegisterReadOnCommands()
{
    OnCommand(ID_NEXT_UNREAD_SCROLL, [this] { OnNextUnreadScroll(); });
    OnCommand(ID_NEXT_NEW_SCROLL, [this] { OnNextNewScroll(); });
    OnCommand(ID_BACK_SCROLL, [this] { OnBackScroll(); });
}

void CSplitterFrame::OnNextUnreadScroll()
{
    if (!m_pMsgView->ScrollPage(true))
        GotoNextUnreadOrNew(false);
}

void CSplitterFrame::OnNextNewScroll()
{
    if (!m_pMsgView->ScrollPage(true))
        GotoNextUnreadOrNew(true);
}

void CSplitterFrame::OnBackScroll()
{
    if (m_pMsgView->ScrollPage(false))
        return;
    if (m_history.CanGoBack()) {
        GoBack();
        m_pMsgView->GotoTextEnd();
    } else if (CUiServices* ui = GetApp().m_pUiServices) {
        ui->Beep();
    }
}

bool CSplitterFrame::OnMiddleButton(Qt::KeyboardModifiers modifiers)
{
    if (GetProcessSettings().m_bEnableMButton == 0)
        return false;
    const bool control = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    if (control && shift)
        return false;
    if (control)
        m_pPlaceView->SelectItem(0);
    else if (shift)
        OnBackScroll();
    else
        OnNextUnreadScroll();
    return true;
}
