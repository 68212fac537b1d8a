#include "platform/XdgFolders.h"

#include <gtest/gtest.h>

namespace {

// The forms xdg-user-dirs writes, and the ones a reader must pass over.
TEST(XdgFolders, UserDirectoryFromTheDesktopsFile)
{
    const std::string file =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n"
        "XDG_MUSIC_DIR=\"/srv/music/\"\n"
        "XDG_VIDEOS_DIR=\"$HOME/\"\n"
        "XDG_PICTURES_DIR=\"$HOMEPICS\"\n"
        "XDG_TEMPLATES_DIR=\"relative/place\"\n";
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"DOWNLOAD", "/home/m/ダウンロード"},
        {"DESKTOP", "/home/m/Desktop"},
        {"MUSIC", "/srv/music"},
        {"VIDEOS", ""},     // the home folder itself: not set
        {"PICTURES", ""},   // not $HOME followed by a separator
        {"TEMPLATES", ""},  // not an absolute path
        {"DOCUMENTS", ""},  // not named at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgUserDirectoryIn(file, c.name, "/home/m"), c.expected) << c.name;
}

}  // namespace
