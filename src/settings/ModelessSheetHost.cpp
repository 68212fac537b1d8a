/*
 * Joins a sheet from the caller's factory to a new host frame and wires them both ways: closing
 * the host hides the sheet, and the sheet's help button reaches the main window, looked up anew at
 * each press. A separate idle pass pushes the current help mode back into the sheets.
 */
#include "settings/ModelessSheetHost.h"

#include <QWhatsThis>

#include "framework/AppState.h"
#include "framework/qt/MainFrameBase.h"
#include "framework/qt/PropertyFrame.h"
#include "settings/MyModelessSheet.h"

CPropertyFrame* CreateModelessSheetHost(QWidget* mainWindow, bool pinned, const ModelessSheetFactory& makeSheet)
{
    auto* host = new CPropertyFrame(mainWindow, pinned);
    CMyModelessSheet* sheet = nullptr;
    const bool made = host->Create([&](QWidget* frame, bool pin) -> QWidget* {
        sheet = makeSheet ? makeSheet(frame) : nullptr;
        if (sheet == nullptr)
            return nullptr;
        if (pin)
            sheet->Pin();
        sheet->SetHelpModeCommand([] {
            if (auto* main = dynamic_cast<CMainFrameBase*>(GetApp().GetMainWnd()))
                main->ExecuteCommand(ID_CONTEXT_HELP);
        });
        return sheet;
    });
    // With an empty factory, or one that gives null, there is no sheet, and the host must not stay
    // behind as an empty child of the main window.
    if (!made) {
        delete host;
        return nullptr;
    }
    host->SetCloseHandler([sheet] { sheet->Hide(); });
    return host;
}

void UpdateModelessHelpButtons(QWidget* mainWindow)
{
    if (mainWindow == nullptr)
        return;
    // The hosts are the main window's own children: no walk of its views on
    // every idle pass.
    const bool helpMode = QWhatsThis::inWhatsThisMode();
    for (CPropertyFrame* host : mainWindow->findChildren<CPropertyFrame*>(Qt::FindDirectChildrenOnly))
        if (auto* sheet = dynamic_cast<CMyModelessSheet*>(host->GetSheet()))
            sheet->UpdateHelpButton(helpMode);
}
