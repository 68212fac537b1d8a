#pragma once
// Opening files whose names came from outside (a host's download, a mail's
// attachment) so that nothing already in the folder decides where the bytes
// go: a new file is made only where no entry of that name exists, and no
// symbolic link is ever followed, dangling or not.

#include <cstdio>
#include <string>

// A new plain file for writing; nullptr when anything of that name exists
// (a file, a folder, a link) or it cannot be made.
std::FILE* CreateNewPlainFile(const std::string& path);
// An existing plain file for reading and writing, position at its start;
// nullptr when the name is a link, a folder or anything but a plain file.
std::FILE* OpenPlainFileForUpdate(const std::string& path);
// The name is a plain file itself (a link to one is not).
bool IsPlainFile(const std::string& path);
// Something of that name is in its folder (a dangling link counts).
bool IsTakenName(const std::string& path);
