#pragma once
// The folders a Linux desktop names for a user (the XDG base directories and
// the user directories of xdg-user-dirs). Paths are file-system bytes.

#include <string>
#include <string_view>

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string XdgDataHome();
// A user directory ("DOWNLOAD", "DOCUMENTS", ...) as the desktop's
// user-dirs.dirs names it ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs); empty when it names none, or names the home
// folder itself (the desktop's way of saying "not set").
std::string XdgUserDirectory(std::string_view name);
// The same from the text of a user-dirs.dirs file, for the given home folder.
std::string XdgUserDirectoryIn(std::string_view fileText, std::string_view name, const std::string& home);
