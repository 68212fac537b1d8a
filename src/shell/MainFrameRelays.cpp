// The main window's view, help and relay commands: the received mail, the
// Properties window closed, the help index, and the relays through which a
// sender outside the menus opens the sheets and wizards by a posted command.

#include "shell/MainFrame.h"

#include "framework/CmdTarget.h"
#include "shell/MainMenu.h"
#include "shell/PropertiesWindow.h"
#include "store/KavDoc.h"

namespace {

// Each relay posts the command beside it, so that the sheet opens after the
// sender's own handling has ended.
constexpr uint32_t kRelays[][2] = {
    {36864, 32818}, {36865, 32819}, {36866, 32827}, {36867, 32828}, {36868, 32834}, {36870, 32768},
    {36871, 32960}, {36872, 33017}, {36873, 32863}, {36874, 32835}, {36875, 32840}, {36876, 33021},
    {36877, 32831}, {36878, 32987}, {36879, 32996}, {36880, 32957}, {36881, 32837},
};

}  // namespace

void CMainFrame::RegisterViewCommands()
{
    OnCommand(ID_VIEW_RECEIVED_MAIL, [this] {
        if (CKavDoc* doc = GetDocument())
            doc->ShowPlace(PLACE_RECEIVED_MAIL, -1, false, true);
    });
    OnUpdateCommand(ID_VIEW_RECEIVED_MAIL, [this](CCmdUI& cmdUI) { cmdUI.Enable(GetDocument() != nullptr); });
    OnCommand(ID_CLOSE_PROPERTIES, [this] { m_pProperties->HideIfVisible(); });
    OnCommand(ID_HELP, [this] { ExecuteCommand(ID_HELP_INDEX); });
    for (const auto& relay : kRelays)
        OnCommand(relay[0], [this, target = relay[1]] {
            const LPARAM lParam = GetCommandLParam();
            QMetaObject::invokeMethod(
                this, [this, target, lParam] { ExecuteCommand(target, lParam); }, Qt::QueuedConnection);
        });
}
