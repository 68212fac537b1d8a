#pragma once
// Renaming a file that an entry keeps as its attachment or download.

#include <string>

// Moves the file at oldPath to newPath. When the old file is gone and the new
// one exists, the member may take the new one as the entry's file. false,
// after telling the member why, when nothing may change.
bool RenameAttachedFile(const std::string& oldPath, const std::string& newPath);
