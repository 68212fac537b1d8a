/*
 * Finds folders from the environment, the password database and the text of user-dirs.dirs.
 * XdgDataHome and XdgUserDirectory each try an environment variable first and fall back to a path
 * below the home folder. XdgUserDirectory then reads the file whole and leaves the parsing to
 * XdgUserDirectoryIn, which uses only its arguments.
 */
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

// Unset, empty and relative values all come back empty, so callers need a single test.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // The strings of pw lie in buf; returning pw_dir copies it before buf goes.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string XdgDataHome()
{
    const std::string xdg = AbsoluteEnv("XDG_DATA_HOME");
    return xdg.empty() ? HomeFolder() + "/.local/share" : xdg;
}

// The file's lines are XDG_<NAME>_DIR="$HOME/sub" or XDG_<NAME>_DIR="/abs";
// anything else (comments, other forms) is passed over.
std::string XdgUserDirectoryIn(std::string_view fileText, std::string_view name, const std::string& home)
{
    const std::string key = "XDG_" + std::string(name) + "_DIR=\"";
    std::istringstream in{std::string(fileText)};
    std::string line, found;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos)
            continue;
        std::string value = line.substr(key.size(), end - key.size());
        // With home /home/u, "$HOME/Music" becomes /home/u/Music; "$HOMEX/a" stays as it is and
        // fails the absolute-path test below.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        // A later valid line for the same name replaces an earlier one.
        if (!value.empty() && value[0] == '/')
            found = value;
    }
    if (found.empty() || WithoutTrailingSlash(found) == WithoutTrailingSlash(home))
        return {};
    return WithoutTrailingSlash(found);
}

std::string XdgUserDirectory(std::string_view name)
{
    const std::string home = HomeFolder();
    std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
    if (config.empty())
        config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return XdgUserDirectoryIn(text.str(), name, home);
}
