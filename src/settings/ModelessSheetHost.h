#pragma once
// A modeless sheet in its host window: the small tool window the main window
// owns (CPropertyFrame). Closing the host only hides the sheet (and unpins it);
// the sheet's help button puts the main window into its help mode, and the main
// window's idle update shows that mode on every hosted sheet's help button.

#include <cstdint>
#include <functional>

#include "framework/qt/CommonCommands.h"

class QWidget;
class CMyModelessSheet;
class CPropertyFrame;

// Makes the host owned by the main window and the sheet in it; pinned is handed
// to the new sheet. Null when the sheet could not be made.
using ModelessSheetFactory = std::function<CMyModelessSheet*(QWidget* host)>;
CPropertyFrame* CreateModelessSheetHost(QWidget* mainWindow, bool pinned, const ModelessSheetFactory& makeSheet);

// The help buttons of the main window's hosted sheets as its help mode stands.
void UpdateModelessHelpButtons(QWidget* mainWindow);
