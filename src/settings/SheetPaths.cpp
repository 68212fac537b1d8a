/*
 * Opens the desktop's folder chooser, and puts a test for absolute paths in front of the store's
 * own folder check.
 */
#include "settings/SheetPaths.h"

#include <QFileDialog>

#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "settings/SheetText.h"
#include "store/PathUtil.h"

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

bool ValidateSheetPath(std::string& folder, ValidatePathQuiet quiet, uint64_t requiredKB)
{
    const std::string expanded = ExpandEnvironment(folder);
    // An empty folder skips this test and goes on to ValidatePath; a folder that expands to
    // nothing fails here.
    if (!folder.empty() && (expanded.empty() || expanded[0] != '/')) {
        if (quiet != VALIDATE_SILENT)
            SheetMessageText(folder + Utf8ToCp932("\nは無効なﾊﾟｽです。"), MB_ICONEXCLAMATION);
        return false;
    }
    return ValidatePath(folder, quiet, requiredKB);
}
