#pragma once
// The files that an entry names in its attached-file-names text.

#include <string>

// Moves the attached file from oldPath to newPath, asking and telling the
// member what stands in the way (a file that is gone, a name that is taken);
// true when the entry is to take the new path.
bool RenameAttachedFile(const std::string& oldPath, const std::string& newPath);
