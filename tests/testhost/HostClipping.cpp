/*
 * Builds the clipping dialogue as menus that pass the session on to each other by name. Between
 * inputs the place is kept in session settings: "clip.folder" is the folder, "clip.page" the index
 * where the title list goes on, and "clip.read" the numbers read last. Articles are not removed
 * from the given data; deletions are recorded in the shared state and filtered out whenever a list
 * or a text is made. Handlers on several sessions can share that state, so its vectors are used
 * under its mutex, held for short blocks only.
 */
#include "testhost/HostClipping.h"

#include <algorithm>
#include <cstdlib>

#include "testhost/HostConference.h"
#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

constexpr const char* kGt = "\r\n＞";

const HostClipFolder* FindFolder(const HostClipping& clipping, int number)
{
    for (const HostClipFolder& f : clipping.folders)
        if (f.number == number)
            return &f;
    return nullptr;
}

// Takes the state's mutex itself, so a caller must not hold it: std::mutex is not recursive. The
// key has the form DeleteArticles writes, e.g. "2/15" for article 15 of folder 2.
bool Deleted(HostClippingState& state, int folder, int number)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::string key = std::to_string(folder) + "/" + std::to_string(number);
    return std::find(state.deleted.begin(), state.deleted.end(), key) != state.deleted.end();
}

// An unknown folder and one whose articles are all deleted both give an empty list. The pointers
// lead into clipping, which must outlive them.
std::vector<const HostArticle*> Shown(const HostClipping& clipping, HostClippingState& state, int folder)
{
    std::vector<const HostArticle*> out;
    if (const HostClipFolder* f = FindFolder(clipping, folder))
        for (const HostArticle& a : f->articles)
            if (!Deleted(state, folder, a.number))
                out.push_back(&a);
    return out;
}

// "26/12/20" and "10:30" give "12/20 10:30"; a date shorter than eight characters is taken as it
// stands.
std::string MonthDayTime(const HostArticle& a)
{
    return (a.date.size() >= 8 ? a.date.substr(3, 5) : a.date) + " " + a.time;
}

std::string FolderList(const HostClipping& clipping)
{
    std::string out = Sjis("\r\nクリッピングフォルダ　ニュースを読む");
    for (size_t i = 0; i < clipping.folders.size(); ++i) {
        const HostClipFolder& f = clipping.folders[i];
        // The first line keeps its blank even when the folder is marked.
        std::string line = (f.marked && i > 0 ? "*" : " ") + std::to_string(f.number) + "  " + Sjis(f.name);
        if (f.newCount >= 0)
            line += " (" + std::to_string(f.newCount) + ")";
        out += "\r\n" + line;
    }
    return out;
}

// from is an index into the articles still shown, not an article number. The list is made anew for
// each page, so a deletion between two pages shifts what follows. The header comes on the first
// page only.
void ShowTitles(CHostSession& s, const HostClipping& clipping, HostClippingState& state, size_t from)
{
    const int folder = std::atoi(s.Setting("clip.folder").c_str());
    const std::vector<const HostArticle*> shown = Shown(clipping, state, folder);
    std::string out = from == 0 ? Sjis("\r\n番号  日付時刻    題名") : std::string();
    size_t i = from;
    for (; i < shown.size(); ++i) {
        // With perPage 2 and five articles the first call prints indexes 0 and 1 and stops at 2,
        // the next starts at 2 and stops at 4. The test i > from lets each page print at least one
        // line. A list that ends exactly at a page's end gets no pager.
        if (clipping.perPage > 0 && i > from && (i - from) % static_cast<size_t>(clipping.perPage) == 0)
            break;
        out += "\r\n" + CSjisLine().RightTo(3, std::to_string(shown[i]->number)).At(6, MonthDayTime(*shown[i]))
                            .At(18, shown[i]->title).Str();
    }
    if (i < shown.size()) {
        // The "more>" prompt brings no line break of its own, unlike the "＞" prompt, so it is
        // added here.
        s.PrintBytes(out + "\r\n");
        s.SetSetting("clip.page", std::to_string(i));
        s.Enter("CLIPMORE");
        return;
    }
    s.PrintBytes(out);
    s.Enter("CLIPTITLES");
}

// A number deleted twice is recorded twice, which does no harm: Deleted only looks for a match.
void DeleteArticles(HostClippingState& state, int folder, const std::vector<int>& numbers)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    for (int n : numbers)
        state.deleted.push_back(std::to_string(folder) + "/" + std::to_string(n));
}

}  // namespace

// Gives a copy made under the lock, so the caller can look at it while a session goes on adding.
std::vector<std::string> HostClippingState::Deleted()
{
    std::lock_guard<std::mutex> lock(mutex);
    return deleted;
}

std::vector<std::string> HostClippingState::Answers()
{
    std::lock_guard<std::mutex> lock(mutex);
    return answers;
}

std::vector<std::string> HostClippingState::Asked()
{
    std::lock_guard<std::mutex> lock(mutex);
    return asked;
}

std::vector<HostMenu> ClippingMenus(const HostClipping& given, std::shared_ptr<HostClippingState> state,
                                    const std::function<void(HostMenu&)>& carry)
{
    // The handlers outlive this call, so they share a copy of the settings instead of referring to
    // the argument.
    const auto clipping = std::make_shared<HostClipping>(given);
    std::vector<HostMenu> menus;
    const auto enterFolder = [=](CHostSession& s, int number) {
        if (!FindFolder(*clipping, number)) {
            s.Print("\r\n◆そのフォルダはありません◆");
            return;
        }
        s.SetSetting("clip.folder", std::to_string(number));
        // Forgets what was read in the folder before; otherwise "E" would ask about deleting those
        // numbers in this one.
        s.SetSetting("clip.read", "");
        if (Shown(*clipping, *state, number).empty()) {
            s.Print("\r\n◆記事はありません◆");
            return;
        }
        ShowTitles(s, *clipping, *state, 0);
    };
    // An empty result means there is no such article or it is deleted. An article with an empty
    // body still gives its head line, so the two can't be confused.
    const std::function<std::string(CHostSession&, int)> text = [=](CHostSession& s, int n) {
        const int folder = std::atoi(s.Setting("clip.folder").c_str());
        for (const HostArticle* a : Shown(*clipping, *state, folder)) {
            if (a->number != n)
                continue;
            std::string out = Sjis("番号 ") + std::to_string(n) + "  " + MonthDayTime(*a) + "  " + Sjis(a->title);
            for (const std::string& l : a->body)
                out += "\r\n" + Sjis(l);
            return out;
        }
        return std::string();
    };

    HostMenu service = HostMenu::Make("CLIP", kGt);
    service.On("3", [=](CHostSession& s, const std::string&) {
        if (clipping->folders.empty()) {
            s.Print("\r\n◆現在クリッピングは設定されていません◆");
            return;
        }
        s.PrintBytes(FolderList(*clipping));
        s.Enter("CLIPFOLDERS");
    });
    // carry has to run before push_back, which copies the menu: commands added to service later
    // would not reach the list.
    carry(service);
    menus.push_back(service);

    HostMenu folders = HostMenu::Make("CLIPFOLDERS", kGt);
    folders.On("M", [](CHostSession& s, const std::string&) {
        s.SetSetting("clip.read", "");
        s.Enter("CLIPTITLES");
    });
    folders.On("E", [](CHostSession& s, const std::string&) { s.Enter("CLIP"); });
    // A line that is no number becomes 0 and gets the notice, unless a folder is numbered 0.
    folders.Otherwise([=](CHostSession& s, const std::string& line) { enterFolder(s, std::atoi(line.c_str())); });
    carry(folders);
    menus.push_back(folders);

    HostMenu titles = HostMenu::Make("CLIPTITLES", kGt);
    titles.On("E", [](CHostSession& s, const std::string&) {
        s.Enter(s.Setting("clip.read").empty() ? "CLIPFOLDERS" : "CLIPASK");
    });
    titles.Otherwise([=](CHostSession& s, const std::string& line) {
        std::vector<int> numbers;
        // Zero and negative numbers are dropped, so a word, which HostRanges turns into 0, leads
        // to the notice below.
        for (int n : HostRanges(line))
            if (n > 0)
                numbers.push_back(n);
        {
            // Recorded before the checks, so refused requests are kept too. The block ends the
            // lock before text is called, which takes the same mutex through Deleted.
            std::lock_guard<std::mutex> lock(state->mutex);
            state->asked.push_back(s.Setting("clip.folder") + ":" + line);
        }
        if (numbers.empty() || clipping->refuseNumbers) {
            s.Print("\r\n◆番号又はコマンドを入力してください◆\r\n");
            return;
        }
        // Keeps only numbers that have an article: "1,99" with no article 99 leaves "1". The comma
        // form is what HostRanges reads back when the deletion is confirmed. Each reading replaces
        // the one before.
        std::string read;
        for (int n : numbers)
            if (!text(s, n).empty())
                read += (read.empty() ? "" : ",") + std::to_string(n);
        s.SetSetting("clip.read", read);
        ShowArticles(s, numbers, text, "CLIPNEXT", "CLIPEND");
    });
    carry(titles);
    menus.push_back(titles);
    menus.push_back(ArticleNextMenu("CLIPNEXT", text, "CLIPEND"));
    // Whatever is typed after the last article leads to the deletion question.
    menus.push_back(HostMenu::Make("CLIPEND", kGt).Otherwise([](CHostSession& s, const std::string&) {
        s.Enter("CLIPASK");
    }));
    menus.push_back(HostMenu::Make("CLIPMORE", "more>").Otherwise([=](CHostSession& s, const std::string&) {
        ShowTitles(s, *clipping, *state, static_cast<size_t>(std::atoi(s.Setting("clip.page").c_str())));
    }));
    menus.push_back(
        HostMenu::Make("CLIPASK", "\r\n記事削除 (1:全記事削除  2:今読んだ記事を削除  3:削除しない)\r\n：")
            .Otherwise([=](CHostSession& s, const std::string& line) {
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    state->answers.push_back(line);
                }
                // "1" deletes at once, "2" needs a second answer, and other lines delete nothing.
                // The numbers are collected before DeleteArticles is called, as both take the
                // mutex.
                const int folder = std::atoi(s.Setting("clip.folder").c_str());
                if (line == "1") {
                    std::vector<int> all;
                    for (const HostArticle* a : Shown(*clipping, *state, folder))
                        all.push_back(a->number);
                    DeleteArticles(*state, folder, all);
                } else if (line == "2") {
                    s.Enter("CLIPASKOK");
                    return;
                }
                s.Enter("CLIPFOLDERS");
            }));
    menus.push_back(HostMenu::Make("CLIPASKOK", "\r\n削除 (1:削除する  2:しない)\r\n：")
                        .Otherwise([=](CHostSession& s, const std::string& line) {
                            {
                                // Goes into the same list as the first answer: "2" and then "1"
                                // leaves both, in that order.
                                std::lock_guard<std::mutex> lock(state->mutex);
                                state->answers.push_back(line);
                            }
                            if (line == "1")
                                DeleteArticles(*state, std::atoi(s.Setting("clip.folder").c_str()),
                                               HostRanges(s.Setting("clip.read")));
                            s.Enter("CLIPFOLDERS");
                        }));
    return menus;
}
