#pragma once
// Folders chosen on the sheets: the desktop's folder chooser, and the folder
// check of the sheets, which takes only absolute paths (a relative one would
// depend on the process's current folder, which nothing here changes).

#include <QString>
#include <string>

#include "store/ValidatePath.h"

class QWidget;

// The chosen folder, or empty when nothing was chosen.
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& start);
// ValidatePath for a sheet's folder (file-system bytes); a path that is not
// absolute after its environment references are expanded fails with the
// invalid-path message (silently at VALIDATE_SILENT).
bool ValidateSheetPath(std::string& folder, ValidatePathQuiet quiet, uint64_t requiredKB = 0);
