/*
 * Plays the announcement area and the bulletin board of the test host as a set of named menus over
 * a scenario's articles. The ANN and BUL commands, or the two outside entries, choose an area, and
 * the session then moves from menu to menu by name through lists, articles, posting and deletion.
 * What one session must remember between prompts (page, remaining articles, post in progress,
 * article to delete) lies in its settings, so each has to be set before the menu that reads it is
 * entered. Posts, deletions and read requests go into the HostBulletinState, guarded by its mutex,
 * and lists are rebuilt from it each time they are needed.
 */
#include "testhost/HostBulletin.h"

#include <algorithm>
#include <cstdlib>

#include "testhost/HostConference.h"
#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

constexpr const char* kGt = "\r\n＞";
constexpr const char* kBbs = "\r\nBBS>";

// An article as the host shows it, in Shift-JIS.
struct Shown {
    // The number is what the member types to read or delete the article; lookups and sorting go by
    // it.
    int number = 0;
    std::string id;
    std::string handle;
    std::string date;  // YY/MM/DD
    std::string time;
    std::string title;
    std::string keywords;
    int refs = 0;
    std::vector<std::string> body;

    // Cuts the year off: "26/12/27" becomes "12/27". A date shorter than eight characters comes
    // back whole.
    std::string MonthDay() const { return date.size() >= 8 ? date.substr(3, 5) : date; }
};

// A non-empty "bulletin.outside" means the session came in by a code and not by the ANN or BUL
// command. It stays set until one of these two commands clears it.
bool Outside(CHostSession& s) { return !s.Setting("bulletin.outside").empty(); }

// The key under which posts, deletions and read requests of one area are kept in the shared state,
// such as the place followed by "/ANN" or "/BUL". Inside an outside area the code alone is the
// key, without the area name.
std::string Key(const HostBulletinAccess& access, CHostSession& s, const char* area)
{
    return Outside(s) ? s.Setting("bulletin.outside") : access.place(s) + "/" + area;
}

// Builds the current list: the scenario's articles without the deleted ones, plus the posts stored
// under the same key, ordered by number. It takes the state's mutex itself, so a caller must not
// hold it already.
std::vector<Shown> Listed(const std::vector<HostArticle>& base, const std::string& key, HostBulletinState& state)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<Shown> out;
    for (const HostArticle& a : base) {
        // A deletion is stored as key, slash and number, so article 3 is hidden by an entry ending
        // in "/ANN/3" or "/BUL/3". The deletion menus build "del.key" in this same form; both
        // sides have to change together.
        if (std::find(state.deleted.begin(), state.deleted.end(), key + "/" + std::to_string(a.number)) !=
            state.deleted.end())
            continue;
        // The scenario's texts go through Sjis here, while the posts below are taken as they were
        // typed in the session.
        Shown s{a.number, a.id, Sjis(a.handle), a.date, a.time, Sjis(a.title), Sjis(a.keywords), a.refs, {}};
        for (const std::string& l : a.body)
            s.body.push_back(Sjis(l));
        out.push_back(s);
    }
    for (const HostBulletinPost& p : state.posts) {
        if (p.place != key)
            continue;
        // Author, date and time of a post are fixed values, so its list line does not depend on
        // when the test runs.
        out.push_back({p.number, "KAV00001", Sjis("わたし"), "26/12/27", "09:00", p.subject, p.keys, 0, p.lines});
    }
    // Posts were appended behind the scenario's articles, so the sort puts them in their place.
    // The paging index counts positions in this order.
    std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) { return a.number < b.number; });
    return out;
}

// The result points into the vector passed in, so the caller has to keep that vector alive while
// it uses the article. Null means no article has the number.
const Shown* FindShown(const std::vector<Shown>& shown, int number)
{
    for (const Shown& s : shown)
        if (s.number == number)
            return &s;
    return nullptr;
}

// One more than the highest number in use, or 1 for an empty area: articles up to 5 and a post 6
// give 7. Deleted scenario articles still count, so their numbers are not given out again. It
// reads the posts without locking; the caller must hold the state's mutex.
int NextNumber(const std::vector<HostArticle>& base, const std::string& key, HostBulletinState& state)
{
    int n = 0;
    for (const HostArticle& a : base)
        n = std::max(n, a.number);
    for (const HostBulletinPost& p : state.posts)
        if (p.place == key)
            n = std::max(n, p.number);
    return n + 1;
}

// Puts a line end before each line, not after it, so the text ends without one and the next prompt
// can bring its own.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += "\r\n" + l;
    return out;
}

// ---- Announcements

std::string AnnouncementHeader(HostAnnouncementLayout layout)
{
    // Dated and Timed share the default header, since both have the title at column 18.
    switch (layout) {
    case HostAnnouncementLayout::Wide: return Sjis("番号  提供日付        題名");
    case HostAnnouncementLayout::Counted: return Sjis("番号  提供日付  参照  題名");
    case HostAnnouncementLayout::Undated: return Sjis("番号  題名");
    default: return Sjis("番号  提供日付    題名");
    }
}

std::string AnnouncementLine(const Shown& a, HostAnnouncementLayout layout)
{
    CSjisLine line;
    line.RightTo(3, std::to_string(a.number));
    // The columns are Shift-JIS bytes and have to match AnnouncementHeader. In Counted the header
    // has 番号 at 0 to 3, 提供日付 at 6 to 13, 参照 at 16 to 19 and 題名 at 22, so the count ends at 20 and
    // the title starts at 22. The At with an empty text only sets the column for the title, which
    // is appended after the switch.
    switch (layout) {
    case HostAnnouncementLayout::Dated: line.At(6, a.date).At(18, ""); break;
    case HostAnnouncementLayout::Timed: line.At(6, a.MonthDay() + " " + a.time).At(18, ""); break;
    case HostAnnouncementLayout::Wide: line.At(6, a.date).At(22, ""); break;
    case HostAnnouncementLayout::Counted: line.At(6, a.date).RightTo(20, std::to_string(a.refs)).At(22, ""); break;
    case HostAnnouncementLayout::Undated: line.At(6, ""); break;
    }
    return line.Bytes(a.title).Str();
}

std::string AnnouncementText(const Shown& a)
{
    std::vector<std::string> lines = {Sjis("番号 ") + std::to_string(a.number) + "  " + a.date + "  " + a.title};
    lines.insert(lines.end(), a.body.begin(), a.body.end());
    // Drops the leading line end that Joined puts before the first line, because ShowArticles
    // starts an article directly after the echo's line end.
    return Joined(lines).substr(2);
}

// The list, page by page behind the pager when the area has one.
void ShowAnnouncementList(CHostSession& s, const HostAnnouncements& area, const std::vector<Shown>& shown, size_t from)
{
    // Only the first page carries the header; later pages go on with the bare lines.
    std::string out = from == 0 ? "\r\n" + AnnouncementHeader(area.layout) : std::string();
    size_t i = from;
    for (; i < shown.size(); ++i) {
        if (area.perPage > 0 && i > from && (i - from) % static_cast<size_t>(area.perPage) == 0)
            break;
        out += "\r\n" + AnnouncementLine(shown[i], area.layout);
    }
    if (i < shown.size()) {
        s.PrintBytes(out);
        // The index of the first entry not yet shown, which ANNPAGE hands back as from.
        s.SetSetting("ann.page", std::to_string(i));
        s.Enter("ANNPAGE");
        return;
    }
    s.PrintBytes(out);
    s.Enter("ANNAREA");
}

void EnterAnnouncements(CHostSession& s, const HostBulletinAccess& access, HostBulletinState& state)
{
    const HostAnnouncements* area = access.announcements(s);
    if (!area || area->missing) {
        s.Print("\r\n◆お知らせはありません◆");
        return;
    }
    // An outside area goes straight to its list even when it has the menu form, so posting and
    // deleting are not offered there.
    if (area->menuForm && !Outside(s)) {
        s.Print("\r\nお知らせ (1:取出  2:登録  3:削除  E:終了)");
        s.Enter("ANNMENU");
        return;
    }
    ShowAnnouncementList(s, *area, Listed(area->articles, Key(access, s, "ANN"), state), 0);
}

// ---- Boards

std::string BoardHeader(bool longForm)
{
    return Sjis(longForm ? "番号  登録者ID  登録日       参照  題名" : "番号  登録者ID  登録日  参照  題名");
}

std::string BoardLine(const Shown& a, bool longForm)
{
    CSjisLine line;
    // The columns follow BoardHeader in Shift-JIS bytes. In the short form 登録日 starts at 16, 参照
    // ends at 28 and the title is at 30; the long form adds the time to the date, which moves the
    // last two to 33 and 35.
    line.RightTo(3, std::to_string(a.number)).At(6, a.id);
    if (longForm)
        line.At(16, a.MonthDay() + " " + a.time).RightTo(33, std::to_string(a.refs)).At(35, "");
    else
        line.At(16, a.MonthDay()).RightTo(28, std::to_string(a.refs)).At(30, "");
    return line.Bytes(a.title).Str();
}

std::string BoardText(const Shown& a)
{
    std::vector<std::string> lines = {Sjis("番号 ") + std::to_string(a.number) + "  " + a.id + "  " + a.MonthDay() +
                                      "  " + a.title};
    CSjisLine second;
    second.At(6, "").Bytes(a.handle).At(24, "検索キー：").Bytes(a.keywords);
    lines.push_back(second.Str());
    lines.insert(lines.end(), a.body.begin(), a.body.end());
    return Joined(lines).substr(2);
}

void ShowBoardList(CHostSession& s, const HostBoard& board, const std::vector<Shown>& shown, size_t from)
{
    // An empty board returns to its own prompt, so BULREAD is entered only after a list with
    // articles.
    if (shown.empty()) {
        s.Print("\r\n－登録はありません－");
        s.Enter("BULBOARD");
        return;
    }
    std::string out = from == 0 ? "\r\n" + BoardHeader(board.longForm) + "\r\n" : std::string();
    size_t i = from;
    for (; i < shown.size(); ++i) {
        if (board.perPage > 0 && i > from && (i - from) % static_cast<size_t>(board.perPage) == 0)
            break;
        // Here the line end follows each line, unlike in the announcement list, because the
        // "more>" prompt has none of its own and must start on a new line.
        out += BoardLine(shown[i], board.longForm) + "\r\n";
    }
    s.PrintBytes(out);
    if (i < shown.size()) {
        s.SetSetting("bul.page", std::to_string(i));
        s.Enter("BULMORE");
        return;
    }
    s.Enter("BULREAD");
}

// The numbers the line asks for, without those of 0 or below. An empty result tells the callers
// that the line was no request to read.
std::vector<int> AskedNumbers(const std::string& line)
{
    std::vector<int> out;
    for (int n : HostRanges(line))
        if (n > 0)
            out.push_back(n);
    return out;
}

// Keeps the line as typed behind the key, as in "…/BUL:1,3", so a test can check what was asked
// for. It locks the mutex itself.
void NoteAsked(HostBulletinState& state, const std::string& key, const std::string& line)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    state.readAsked.push_back(key + ":" + line);
}

// The text input of a post: its header lines first (each a prompt of its
// own), then every line up to "/POST".
HostMenu PostTextMenu(const std::string& name, const std::vector<std::string>& headers, const std::string& back,
                      const std::function<std::string(CHostSession&)>& key,
                      const std::function<int(CHostSession&)>& nextNumber, std::shared_ptr<HostBulletinState> state)
{
    HostMenu text = HostMenu::Make(name, "");
    // The handler copies all the arguments, and its shared_ptr keeps the state alive as long as
    // the menu exists.
    text.Otherwise([=](CHostSession& s, const std::string& line) {
        s.NoPrompt();
        if (line == "/E") {
            s.Print("\r\n－中止しました－");
            s.Enter(back);
            return;
        }
        if (line == "/POST") {
            HostBulletinPost post;
            post.place = key(s);
            post.subject = s.Setting("post.subject");
            post.keys = s.Setting("post.keys");
            const std::string body = s.Setting("post.text");
            const int count = std::atoi(s.Setting("post.count").c_str());
            size_t at = 0;
            // The stored count decides how many lines there are, since the text alone cannot tell
            // no line from one empty line. A count of 3 with "a", an empty line and "b" gives
            // exactly these three; a count of 0 leaves the post without lines.
            for (int i = 0; i < count; ++i) {
                const size_t end = body.find('\n', at);
                post.lines.push_back(body.substr(at, end == std::string::npos ? std::string::npos : end - at));
                at = end == std::string::npos ? body.size() : end + 1;
            }
            // Has to come before the lock below: the callbacks given by BulletinMenus take the
            // same mutex, which is not recursive.
            post.number = nextNumber(s);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->posts.push_back(post);
            }
            s.Print("\r\n－登録しました－");
            s.Enter(back);
            return;
        }
        // The headers are accepted only in their order and only before the first text line.
        // "SUBJ:abc" sets the subject to "abc" and makes "KEY:" the next one expected.
        const size_t header = static_cast<size_t>(std::atoi(s.Setting("post.header").c_str()));
        if (header < headers.size() && line.rfind(headers[header], 0) == 0) {
            // The first header is the subject and any later one the keys, so a third header would
            // overwrite the second.
            s.SetSetting(header == 0 ? "post.subject" : "post.keys", line.substr(headers[header].size()));
            s.SetSetting("post.header", std::to_string(header + 1));
            return;
        }
        // The first line that is not the expected header ends the header part for good. A "KEY:"
        // line typed after it, or typed where "SUBJ:" was due, becomes text.
        s.SetSetting("post.header", std::to_string(headers.size()));
        const int count = std::atoi(s.Setting("post.count").c_str());
        // Tests the count and not the text, so that an empty first line still gets its separator
        // when the second one follows.
        s.SetSetting("post.text", count == 0 ? line : s.Setting("post.text") + "\n" + line);
        s.SetSetting("post.count", std::to_string(count + 1));
    });
    return text;
}

// Clears what an earlier post left behind, since neither "/POST" nor "/E" resets these settings.
// The text menus rely on it: without the reset, old lines and a finished header part would carry
// over into the new post.
void StartPost(CHostSession& s, const char* intro, const std::string& menu)
{
    s.SetSetting("post.subject", "");
    s.SetSetting("post.keys", "");
    s.SetSetting("post.text", "");
    s.SetSetting("post.count", "0");
    s.SetSetting("post.header", "0");
    s.Print(intro);
    s.Enter(menu);
}

// The deletion's confirmation, then the article is gone.
HostMenu ConfirmDeletionMenu(const std::string& name, const std::string& back, std::shared_ptr<HostBulletinState> state)
{
    return HostMenu::Make(name, "\r\n削除 (1:削除する  2:しない)\r\n：")
        .Otherwise([=](CHostSession& s, const std::string& line) {
            // Only "1" deletes; any other answer cancels. The key comes from "del.key", which the
            // menu before has set. The lock ends with this block, before anything is printed.
            if (line == "1") {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->deleted.push_back(s.Setting("del.key"));
            }
            s.Print(line == "1" ? "\r\n－削除しました－" : "\r\n－中止しました－");
            s.Enter(back);
        });
}

}  // namespace

// Returns a copy made under the lock, so a test can look through it while sessions go on changing
// the state. The two functions below do the same.
std::vector<HostBulletinPost> HostBulletinState::Posts()
{
    std::lock_guard<std::mutex> lock(mutex);
    return posts;
}

std::vector<std::string> HostBulletinState::Deleted()
{
    std::lock_guard<std::mutex> lock(mutex);
    return deleted;
}

std::vector<std::string> HostBulletinState::ReadAsked()
{
    std::lock_guard<std::mutex> lock(mutex);
    return readAsked;
}

// Shows the first of the numbers that has a text and leaves the others to nextMenu. If 2, 9 and 4
// are asked for and 9 does not exist, article 2 is printed, "art.rest" becomes "4" and nextMenu is
// entered; its call then prints 4 and enters endMenu. When none of them exists, endMenu follows
// without a message.
void ShowArticles(CHostSession& s, const std::vector<int>& numbers,
                  const std::function<std::string(CHostSession&, int)>& text, const std::string& nextMenu,
                  const std::string& endMenu)
{
    // The echo's line end came before: an article starts at once.
    std::vector<int> held;
    // An empty text stands for an article that is not there. The test is repeated for the
    // remaining numbers at each step, so one deleted in the meantime is passed over.
    for (int n : numbers)
        if (!text(s, n).empty())
            held.push_back(n);
    if (held.empty()) {
        s.Enter(endMenu);
        return;
    }
    s.PrintBytes(text(s, held.front()));
    if (held.size() == 1) {
        s.Enter(endMenu);
        return;
    }
    std::string rest;
    for (size_t i = 1; i < held.size(); ++i)
        rest += (rest.empty() ? "" : ",") + std::to_string(held[i]);
    s.SetSetting("art.rest", rest);
    // The "next>" prompt has no line end of its own, while the menus used as endMenu begin with
    // one.
    s.PrintBytes("\r\n");
    s.Enter(nextMenu);
}

// Passes its own name as the next menu, so it comes back to itself until one article is left. What
// the member types is ignored: every line goes on to the next article.
HostMenu ArticleNextMenu(const std::string& name, const std::function<std::string(CHostSession&, int)>& text,
                         const std::string& endMenu)
{
    return HostMenu::Make(name, "next>").Otherwise([=](CHostSession& s, const std::string&) {
        ShowArticles(s, HostRanges(s.Setting("art.rest")), text, name, endMenu);
    });
}

void EnterOutsideAnnouncements(CHostSession& s, const HostBulletinAccess& access, HostBulletinState& state,
                               const std::string& code)
{
    // Must be set before the area is entered, because EnterAnnouncements picks the form and the
    // key by it.
    s.SetSetting("bulletin.outside", code);
    EnterAnnouncements(s, access, state);
}

void EnterOutsideBoard(CHostSession& s, const std::string& code)
{
    s.SetSetting("bulletin.outside", code);
    s.Print("\r\n掲示板です");
    s.Enter("BULBOARD");
}

// Both commands clear the outside code first; otherwise Key would still name the area visited
// before, and not that of the current place.
void AddBulletinCommands(HostMenu& m, const HostBulletinAccess& access, std::shared_ptr<HostBulletinState> state)
{
    m.On("ANN", [access, state](CHostSession& s, const std::string&) {
        s.SetSetting("bulletin.outside", "");
        EnterAnnouncements(s, access, *state);
    });
    m.On("BUL", [access](CHostSession& s, const std::string&) {
        s.SetSetting("bulletin.outside", "");
        const HostBoard* board = access.board(s);
        if (!board || board->refused) {
            s.Print("\r\n◆この掲示板は利用できません◆\r\n");
            return;  // the forum's prompt follows
        }
        if (board->noticeFirst)
            s.Print("\r\n◆本日は書き込みが多くなっています\r\n");
        s.Enter("BULBOARD");
    });
}

// Builds the menus whose names the Enter calls in this code use, apart from "TOP" and "FORUM",
// which the caller has to supply. The carry function is applied to ANNAREA, ANNMENU, BULBOARD and
// BULREAD; the pagers, the text input and the deletion menus take only their own answers.
std::vector<HostMenu> BulletinMenus(const HostBulletinAccess& access, std::shared_ptr<HostBulletinState> state,
                                    const std::function<void(HostMenu&)>& carry)
{
    std::vector<HostMenu> menus;
    const auto annKey = [access](CHostSession& s) { return Key(access, s, "ANN"); };
    const auto bulKey = [access](CHostSession& s) { return Key(access, s, "BUL"); };
    // Lists anew on each call, so a handler sees the posts and deletions made since the last
    // prompt. Without an area the list is empty.
    const auto annShown = [=](CHostSession& s) {
        const HostAnnouncements* a = access.announcements(s);
        return a ? Listed(a->articles, annKey(s), *state) : std::vector<Shown>{};
    };
    const auto bulShown = [=](CHostSession& s) {
        const HostBoard* b = access.board(s);
        return b ? Listed(b->articles, bulKey(s), *state) : std::vector<Shown>{};
    };
    const std::function<std::string(CHostSession&, int)> annText = [=](CHostSession& s, int n) {
        // The list needs a name here because FindShown returns a pointer into it.
        const std::vector<Shown> shown = annShown(s);
        const Shown* a = FindShown(shown, n);
        return a ? AnnouncementText(*a) : std::string();
    };
    const std::function<std::string(CHostSession&, int)> bulText = [=](CHostSession& s, int n) {
        const std::vector<Shown> shown = bulShown(s);
        const Shown* a = FindShown(shown, n);
        return a ? BoardText(*a) : std::string();
    };

    // The area's prompt after its list: numbers read, "E" leaves.
    HostMenu area = HostMenu::Make("ANNAREA", kGt);
    area.On("E", [access](CHostSession& s, const std::string&) {
        const HostAnnouncements* a = access.announcements(s);
        const HostLeaveAnswer leave = a ? a->leave : HostLeaveAnswer::Forum;
        // The question is tested first, so it is asked in an outside area too. Otherwise an
        // outside area leads to the top menu whatever its setting, and a forum's own area does so
        // only with Prompt.
        if (leave == HostLeaveAnswer::Question)
            s.Enter("ANNLEAVE");
        else
            s.Enter(leave == HostLeaveAnswer::Prompt || Outside(s) ? "TOP" : "FORUM");
    });
    // Accepts "M" without an answer, which keeps it from getting the message about numbers below.
    area.On("M", [](CHostSession&, const std::string&) {});
    area.Otherwise([=](CHostSession& s, const std::string& line) {
        const std::vector<int> numbers = AskedNumbers(line);
        if (numbers.empty()) {
            s.Print("\r\n◆番号又はコマンドを入力してください◆");
            return;
        }
        // Only lines with a usable number are recorded here; the board's prompt records the others
        // too.
        NoteAsked(*state, annKey(s), line);
        ShowArticles(s, numbers, annText, "ANNNEXT", "ANNAREA");
    });
    // Has to happen before push_back, which stores a copy: commands added to the local menu later
    // would not reach the list.
    carry(area);
    menus.push_back(area);
    menus.push_back(ArticleNextMenu("ANNNEXT", annText, "ANNAREA"));
    // Either answer leads to the forum, and nothing is stored about it.
    menus.push_back(HostMenu::Make("ANNLEAVE", "\r\n既読を記録しますか (1:する  2:しない)\r\n：")
                        .Otherwise([](CHostSession& s, const std::string&) { s.Enter("FORUM"); }));
    menus.push_back(HostMenu::Make("ANNPAGE", "\r\n続き (改行で表示　E:終了)\r\n＞")
                        .Otherwise([=](CHostSession& s, const std::string& line) {
                            const HostAnnouncements* a = access.announcements(s);
                            // Only "E" stops the list; any other line, an empty one included,
                            // shows the next page.
                            if (!a || line == "E") {
                                s.Enter("ANNAREA");
                                return;
                            }
                            ShowAnnouncementList(s, *a, annShown(s),
                                                 static_cast<size_t>(std::atoi(s.Setting("ann.page").c_str())));
                        }));

    // The menu of a member who may post.
    HostMenu menu = HostMenu::Make("ANNMENU", kGt);
    menu.On("1", [=](CHostSession& s, const std::string&) {
        // After the list the session is at ANNAREA or ANNPAGE, no longer at this menu.
        if (const HostAnnouncements* a = access.announcements(s))
            ShowAnnouncementList(s, *a, annShown(s), 0);
    });
    menu.On("2", [](CHostSession& s, const std::string&) {
        StartPost(s, "\r\nお知らせを入力してください (終了は行頭で/E)\r\n", "ANNTEXT");
    });
    menu.On("3", [=](CHostSession& s, const std::string&) {
        const std::vector<Shown> shown = annShown(s);
        if (shown.empty()) {
            s.Print("\r\n◆削除できるお知らせはありません◆");
            return;
        }
        std::string out = "\r\n" + Sjis("番号  提供日付        題名");
        // The deletion list has its own fixed columns, whatever layout the area uses for reading,
        // and is not paged.
        for (const Shown& a : shown)
            out += "\r\n" + CSjisLine().RightTo(4, std::to_string(a.number)).At(6, a.date).At(22, "").Bytes(a.title).Str();
        s.PrintBytes(out);
        s.Enter("ANNDEL");
    });
    menu.On("E", [](CHostSession& s, const std::string&) { s.Enter("FORUM"); });
    carry(menu);
    menus.push_back(menu);
    HostMenu del = HostMenu::Make("ANNDEL", kGt);
    del.Otherwise([=](CHostSession& s, const std::string& line) {
        const std::vector<Shown> shown = annShown(s);
        // Text that is no number becomes 0 in atoi and, like an unknown number, leads back to the
        // menu without a message.
        if (line == "E" || !FindShown(shown, std::atoi(line.c_str()))) {
            s.Enter("ANNMENU");
            return;
        }
        // The number is written anew from its parsed value, so "03" gives the "/3" that Listed
        // compares with.
        s.SetSetting("del.key", annKey(s) + "/" + std::to_string(std::atoi(line.c_str())));
        s.Enter("ANNDELOK");
    });
    menus.push_back(del);
    menus.push_back(ConfirmDeletionMenu("ANNDELOK", "ANNMENU", state));
    menus.push_back(PostTextMenu(
        "ANNTEXT", {"SUB:"}, "ANNMENU", annKey,
        [=](CHostSession& s) {
            const HostAnnouncements* a = access.announcements(s);
            // NextNumber expects the mutex to be held, and PostTextMenu calls this function
            // without it.
            std::lock_guard<std::mutex> lock(state->mutex);
            return a ? NextNumber(a->articles, annKey(s), *state) : 1;
        },
        state));

    // The board.
    HostMenu board = HostMenu::Make("BULBOARD", kBbs);
    board.On("REA", [=](CHostSession& s, const std::string&) {
        if (const HostBoard* b = access.board(s))
            ShowBoardList(s, *b, bulShown(s), 0);
    });
    board.On("DEL", [=](CHostSession& s, const std::string&) {
        const HostBoard* b = access.board(s);
        const std::vector<Shown> shown = bulShown(s);
        if (!b || shown.empty()) {
            s.Print("\r\n◆削除できるメッセージはありません◆");
            return;
        }
        // The two headers need different columns: with deletionB the title stands at 30, behind
        // the ID and the date. The other form has no ID and uses full-width spaces of two bytes,
        // which puts the date at 6 and the title at 20.
        std::string out = "\r\n" + Sjis(b->deletionB ? "番号  登録者ID  登録日        題名" : "番号　登録日　　　　題名");
        for (const Shown& a : shown) {
            CSjisLine line;
            line.RightTo(4, std::to_string(a.number));
            if (b->deletionB)
                line.At(6, a.id).At(16, a.MonthDay()).At(30, "");
            else
                line.At(6, a.MonthDay()).At(20, "");
            out += "\r\n" + line.Bytes(a.title).Str();
        }
        s.PrintBytes(out);
        s.Enter("BULDEL");
    });
    board.On("COM", [](CHostSession& s, const std::string&) {
        StartPost(s, "\r\n掲示板に書き込みます (SUBJ:題名 KEY:検索キー 終了は行頭で/E)\r\n", "BULTEXT");
    });
    carry(board);
    menus.push_back(board);
    HostMenu read = HostMenu::Make("BULREAD", kGt);
    read.Otherwise([=](CHostSession& s, const std::string& line) {
        const HostBoard* b = access.board(s);
        const std::vector<int> numbers = AskedNumbers(line);
        if (line.empty() || line == "E") {
            s.Enter("BULBOARD");
            return;
        }
        if (line == "M")
            return;
        // Recorded before the checks, so a test also sees the requests that the board refuses.
        // Leaving and "M" have returned by now and are not recorded.
        NoteAsked(*state, bulKey(s), line);
        if (numbers.empty() || (b && b->refuseNumbers)) {
            s.Print("\r\n◆番号又はコマンドを入力してください◆\r\n");
            return;
        }
        ShowArticles(s, numbers, bulText, "BULNEXT", "BULREAD");
    });
    carry(read);
    menus.push_back(read);
    menus.push_back(ArticleNextMenu("BULNEXT", bulText, "BULREAD"));
    // Any line shows the next page; this pager has no answer for stopping early.
    menus.push_back(HostMenu::Make("BULMORE", "more>").Otherwise([=](CHostSession& s, const std::string&) {
        if (const HostBoard* b = access.board(s))
            ShowBoardList(s, *b, bulShown(s), static_cast<size_t>(std::atoi(s.Setting("bul.page").c_str())));
    }));
    HostMenu bulDel = HostMenu::Make("BULDEL", kGt);
    bulDel.Otherwise([=](CHostSession& s, const std::string& line) {
        // The list may be a temporary here, since the pointer is only tested for null within the
        // same expression.
        if (line == "E" || !FindShown(bulShown(s), std::atoi(line.c_str()))) {
            s.Enter("BULBOARD");
            return;
        }
        s.SetSetting("del.key", bulKey(s) + "/" + std::to_string(std::atoi(line.c_str())));
        s.Enter("BULDELOK");
    });
    menus.push_back(bulDel);
    menus.push_back(ConfirmDeletionMenu("BULDELOK", "BULBOARD", state));
    // The order of the two headers matters: PostTextMenu stores the first as the subject and the
    // second as the keys.
    menus.push_back(PostTextMenu(
        "BULTEXT", {"SUBJ:", "KEY:"}, "BULBOARD", bulKey,
        [=](CHostSession& s) {
            const HostBoard* b = access.board(s);
            std::lock_guard<std::mutex> lock(state->mutex);
            return b ? NextNumber(b->articles, bulKey(s), *state) : 1;
        },
        state));
    return menus;
}
