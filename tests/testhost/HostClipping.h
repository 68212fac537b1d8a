#pragma once
// The clipping service of the test host ("GO CLIP"): "3" shows the member's
// folders (the first line after a blank, others after a blank or an asterisk,
// the count of new articles in parentheses where the host shows one), a
// folder's number its title list (with "more>"), the numbers asked for in a
// folder the articles one by one with "next>", and after the last the question
// whether to delete the articles (all, the ones just read, or none); "M" goes
// back into the folder read last, "E" out of a folder (with the question when
// something was read).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testhost/HostBulletin.h"

struct HostMenu;

struct HostClipFolder {
    int number = 1;
    std::string name = "経済ニュース";  // UTF-8
    int newCount = -1;    // >= 0: " (n)" after the name
    bool marked = false;  // the line starts with "*" (unless it is the first)
    std::vector<HostArticle> articles;  // date and time as listed
};

struct HostClipping {
    std::vector<HostClipFolder> folders;  // none: "3" answers with a notice
    int perPage = 0;                      // >0: "more>" after that many title lines
    bool refuseNumbers = false;           // a reading is answered with the notice line
};

// What the members did, kept across sessions.
struct HostClippingState {
    std::mutex mutex;
    std::vector<std::string> deleted;  // "folder/number"
    std::vector<std::string> answers;  // the deletion question's answers, as given
    std::vector<std::string> asked;    // "folder:ranges"

    std::vector<std::string> Deleted();
    std::vector<std::string> Answers();
    std::vector<std::string> Asked();
};

// The service's menus ("CLIP" and those of its folders); carry adds the global
// commands to each.
std::vector<HostMenu> ClippingMenus(const HostClipping& clipping, std::shared_ptr<HostClippingState> state,
                                    const std::function<void(HostMenu&)>& carry);
