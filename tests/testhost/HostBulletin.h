#pragma once
// The announcement areas and boards of the test host: a forum's "ANN" (the
// title list in its dated, timed, wide, counted and undated layouts, or the
// menu of a member who may post, with its posting "2" and deletion "3") and
// "BUL" (the board at "BBS>", or a notice before it, or a notice that refuses
// it), boards and announcement areas outside forums reached by "GO", and at the
// board "REA" (short and long form, "more>"), "DEL" (two forms of its list),
// "COM" (subject, keys, text up to "/POST"); the texts asked for by their
// numbers, one by one with "next>", the last followed by the area's prompt.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHostSession;
struct HostMenu;

struct HostArticle {
    int number = 1;
    std::string id = "KAV00009";
    std::string handle = "はなこ";  // UTF-8; a board text's second line
    std::string date = "26/12/20";  // YY/MM/DD
    std::string time = "10:30";     // shown by the timed layouts
    std::string title = "お知らせ";  // UTF-8
    int refs = 0;
    std::string keywords;  // UTF-8; a board text's second line
    std::vector<std::string> body = {"本文です。"};  // UTF-8 lines (ASCII lines stay as they are)
};

enum class HostAnnouncementLayout {
    Dated,     // "番号  提供日付    題名", YY/MM/DD
    Timed,     // the same header, MM/DD hh:mm
    Wide,      // "番号  提供日付        題名", YY/MM/DD
    Counted,   // "番号  提供日付  参照  題名"
    Undated,   // "番号  題名"
};

// How the area answers "E" after a reading.
enum class HostLeaveAnswer { Forum, Prompt, Question };

struct HostAnnouncements {
    std::string code;  // outside a forum: the GO word
    std::vector<HostArticle> articles = {HostArticle{}};
    HostAnnouncementLayout layout = HostAnnouncementLayout::Dated;
    bool menuForm = false;  // the member may post: "ANN" shows the menu, "1" the list
    bool missing = false;   // "ANN" answers with a notice: the forum has none
    int perPage = 0;        // >0: the pager after that many list lines
    HostLeaveAnswer leave = HostLeaveAnswer::Forum;
};

struct HostBoard {
    std::string code;  // outside a forum: the GO word
    std::vector<HostArticle> articles;
    bool longForm = false;    // the title list with times and the wide header
    bool deletionB = false;   // "DEL" lists in the form with the user IDs
    int perPage = 0;          // >0: "more>" after that many title lines
    bool refused = false;     // "BUL" shows a notice and stays in the forum
    bool noticeFirst = false; // "BUL" shows a notice line, then the board
    bool refuseNumbers = false;  // a reading is answered with the notice line
};

// What members posted and deleted, kept across sessions. A place is
// "<forum>/ANN", "<forum>/BUL" or the GO word.
struct HostBulletinPost {
    std::string place;
    std::string subject;  // Shift-JIS, as sent
    std::string keys;     // Shift-JIS, boards only
    std::vector<std::string> lines;  // Shift-JIS
    int number = 0;
};

struct HostBulletinState {
    std::mutex mutex;
    std::vector<HostBulletinPost> posts;
    std::vector<std::string> deleted;  // "place/number"
    std::vector<std::string> readAsked;  // "place:ranges" as asked

    std::vector<HostBulletinPost> Posts();
    std::vector<std::string> Deleted();
    std::vector<std::string> ReadAsked();
};

// Where the session stands: the forum's or the GO word's area and board.
struct HostBulletinAccess {
    std::function<const HostAnnouncements*(CHostSession&)> announcements;
    std::function<const HostBoard*(CHostSession&)> board;
    std::function<std::string(CHostSession&)> place;  // the forum's code
};

// "ANN" and "BUL" for a forum menu.
void AddBulletinCommands(HostMenu& forumMenu, const HostBulletinAccess& access,
                         std::shared_ptr<HostBulletinState> state);
// The menus of the areas and boards, to be added to the scenario; carry adds
// the forum's and the global commands to the menus that take them.
std::vector<HostMenu> BulletinMenus(const HostBulletinAccess& access, std::shared_ptr<HostBulletinState> state,
                                    const std::function<void(HostMenu&)>& carry);
// Into an area or board outside a forum by its GO word (the place setting is set).
void EnterOutsideAnnouncements(CHostSession& s, const HostBulletinAccess& access, HostBulletinState& state,
                               const std::string& code);
void EnterOutsideBoard(CHostSession& s, const std::string& code);

// Prints the articles asked for, one by one: "next>" after each but the last,
// after which the end menu's prompt follows. text gives an article's lines
// (Shift-JIS, without the last line end), empty for a number there is none of.
void ShowArticles(CHostSession& s, const std::vector<int>& numbers,
                  const std::function<std::string(CHostSession&, int)>& text, const std::string& nextMenu,
                  const std::string& endMenu);
// The menu that goes on with ShowArticles after "next>".
HostMenu ArticleNextMenu(const std::string& name, const std::function<std::string(CHostSession&, int)>& text,
                         const std::string& endMenu);
