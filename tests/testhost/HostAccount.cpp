/*
 * Adds password change, handle change, forum list and billing to a scripted host. Each dialogue is
 * a chain of menus whose actions enter the next one, and most return to TOP. What one session has
 * typed so far is kept in its settings, while the account's state is shared and guarded by its
 * mutex. AddAccountServices builds on the scenario's TOP and BILL menus and puts its commands
 * ahead of those already there.
 */
#include "testhost/HostAccount.h"

#include <cstdlib>

#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

constexpr const char* kTopPrompt = "\r\n＞";

// A menu that behaves as the main menu but has no prompt of its own: the host
// has just ended its text with a prompt of another form.
constexpr const char* kAfterOwnPrompt = "ACCOUNTQUIET";

}  // namespace

// Lets a menu with another prompt take main menu commands. If the action stays in the menu, TOP's
// prompt is printed and NoPrompt called, so that the menu's own prompt does not follow; if the
// action enters another menu, nothing is added here.
void RunAsMainMenu(CHostSession& s, const std::string& line)
{
    const HostMenu* top = s.Scenario().Find("TOP");
    if (!top)
        return;
    const std::string before = s.MenuName();
    if (const HostCommand* c = top->Find(line))
        c->action(s, line);
    else if (top->otherwise)
        top->otherwise(s, line);
    if (s.MenuName() == before) {
        s.PrintBytes(top->prompt);
        s.NoPrompt();
    }
}

namespace {

// ---- Password

void AddPasswordChange(CHostScenario& sc, const HostAccount& account)
{
    const auto state = account.state;
    // Converted once, so that it can be compared with the bytes the client types. An empty
    // password in the account accepts any current one.
    const std::string asked = Sjis(account.password);
    const bool refuse = account.refusePasswordChange;
    sc.AddMenu(HostMenu::Make("PWCURRENT", "\r\n現パスワード\r\n：")
                   .Masked()
                   .Otherwise([asked](CHostSession& s, const std::string& line) {
                       // The verdict is only noted; a wrong password shows up after the
                       // confirmation, when the change is refused.
                       s.SetSetting("password.current", asked.empty() || line == asked ? "good" : "wrong");
                       s.Enter("PWNEW");
                   }));
    sc.AddMenu(HostMenu::Make("PWNEW", "\r\n新パスワード\r\n：")
                   .Masked()
                   .Otherwise([state](CHostSession& s, const std::string& line) {
                       std::lock_guard<std::mutex> lock(state->mutex);
                       state->password = line;  // taken once confirmed
                       s.Enter("PWCONFIRM");
                   }));
    sc.AddMenu(HostMenu::Make("PWCONFIRM", "\r\n新パスワード（確認）\r\n：")
                   .Masked()
                   .Otherwise([state, refuse](CHostSession& s, const std::string& line) {
                       bool changed = false;
                       {
                           // The block ends the lock before the session prints and moves on.
                           std::lock_guard<std::mutex> lock(state->mutex);
                           // An empty new password is refused even when both entries agree. On
                           // refusal the stored entry is cleared, so an unconfirmed one does not
                           // remain in the state.
                           changed = !refuse && s.Setting("password.current") == "good" && line == state->password &&
                                     !line.empty();
                           if (changed)
                               ++state->passwordChanges;
                           else
                               state->password.clear();
                       }
                       s.Print(changed ? "\r\nパスワードは変更されました" : "\r\n◆パスワードを変更できませんでした◆");
                       s.Enter("TOP");
                   }));
}

// ---- Handle

void AddHandleChange(CHostScenario& sc, const HostAccount& account)
{
    const auto state = account.state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // The state starts with the account's handle; from then on the menus read and change only
        // the state.
        state->handle = Sjis(account.handle);
    }
    sc.AddMenu(HostMenu::Make("HANDLEMENU", kTopPrompt, {}, "\r\n会員情報の変更\r\n 1:住所  2:ハンドル  E:終了")
                   .On("2", [state](CHostSession& s, const std::string&) {
                       std::lock_guard<std::mutex> lock(state->mutex);
                       // Without a handle there is nothing to change or delete, so the question is
                       // left out.
                       s.Enter(state->handle.empty() ? "HANDLEENTRY" : "HANDLEASK");
                   })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("TOP"); }));
    sc.AddMenu(HostMenu::Make("HANDLEASK", "\r\nハンドル (1:変更  2:削除  E:終了)\r\n：")
                   .On("1", [](CHostSession& s, const std::string&) { s.Enter("HANDLEENTRY"); })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("TOP"); }));
    sc.AddMenu(HostMenu::Make("HANDLEENTRY", "\r\nハンドル (漢字で16文字以内)\r\n：")
                   .Otherwise([](CHostSession& s, const std::string& line) {
                       // Held in the session until HANDLEPUBLIC. Turning it down at the
                       // confirmation leaves the registered handle untouched.
                       s.SetSetting("handle.new", line);
                       s.Enter(line.empty() ? "TOP" : "HANDLECONFIRM");
                   }));
    sc.AddMenu(HostMenu::Make("HANDLECONFIRM", "\r\n登録しますか (1:はい  2:いいえ)\r\n：")
                   .On("1", [](CHostSession& s, const std::string&) { s.Enter("HANDLEPUBLIC"); })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("TOP"); }));
    sc.AddMenu(HostMenu::Make("HANDLEPUBLIC", "\r\n公開しますか (1:する  2:しない)\r\n：")
                   .Otherwise([state](CHostSession& s, const std::string&) {
                       std::lock_guard<std::mutex> lock(state->mutex);
                       // Stored at this step, whichever answer is given.
                       state->handle = s.Setting("handle.new");
                       s.Enter("HANDLEDONE");
                   }));
    sc.AddMenu(HostMenu::Make("HANDLEDONE", "\r\n登録しました (改行で終了)\r\n：")
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("TOP"); }));
}

// ---- Forum list

struct ForumList {
    std::vector<HostForumGroup> groups;
    size_t pageLines = 0;
    HostListEnd end = HostListEnd::Prompt;
};

// Shows the list from the line of the group on, up to its next pause. A page
// ends without its last line end: the pause's prompt brings it.
void ShowForumList(CHostSession& s, const ForumList& list, size_t group, size_t line)
{
    // The group has to exist: ContinueForumList checks it, and the menus offering ALL are entered
    // only when the list has groups.
    const HostForumGroup& g = list.groups[group];
    std::string out;
    // The heading belongs to a group's first page; a page that continues the group starts at a
    // later line and goes without.
    if (line == 0)
        out += Sjis("\r\n「" + g.name + "」\r\n");
    // The pause is tested before a line is added, so it comes only when more lines follow. Five
    // lines at two a page pause with flist.line at 2 and 4; four lines pause once, at 2.
    for (size_t shown = 0; line < g.lines.size(); ++line, ++shown) {
        if (list.pageLines > 0 && shown == list.pageLines) {
            s.PrintBytes(out);
            // The position goes into the session's settings because the list itself is shared by
            // all sessions and stays unchanged.
            s.SetSetting("flist.group", std::to_string(group));
            s.SetSetting("flist.line", std::to_string(line));
            s.Enter("FLISTMORE");
            return;
        }
        out += (shown > 0 ? "\r\n" : "") + g.lines[line];
    }
    if (group + 1 < list.groups.size()) {
        s.PrintBytes(out);
        s.SetSetting("flist.group", std::to_string(group + 1));
        s.SetSetting("flist.line", "0");
        s.Enter("FLISTNEXT");
        return;
    }
    if (list.end == HostListEnd::Period) {
        // This text ends with its own prompt, so the menu entered next has an empty one; TOP would
        // print a second.
        s.PrintBytes(out + Sjis("\r\n以上でフォーラム一覧を終わります。＞"));
        s.Enter(kAfterOwnPrompt);
        return;
    }
    s.PrintBytes(out);
    s.Enter("TOP");
}

void ContinueForumList(CHostSession& s, const ForumList& list, const std::string& line)
{
    // Only an empty line goes on. Other input ends the list and is not run as a command.
    if (!line.empty()) {
        s.Enter("TOP");
        return;
    }
    // The setting was written by ShowForumList; strtoul would turn an empty one into 0, the first
    // group.
    const size_t group = std::strtoul(s.Setting("flist.group").c_str(), nullptr, 10);
    const size_t from = std::strtoul(s.Setting("flist.line").c_str(), nullptr, 10);
    if (group < list.groups.size())
        ShowForumList(s, list, group, from);
}

void AddForumList(CHostScenario& sc, const HostAccount& account)
{
    // One copy that the menu actions hold together, so it lasts as long as they do, independent of
    // account.
    const auto list = std::make_shared<ForumList>(ForumList{account.forumGroups, account.forumPageLines,
                                                            account.forumListEnd});
    const char* countMenu = account.forumCountAtMore ? "FLISTCOUNTMORE" : "FLISTCOUNT";
    sc.Menu("TOP").commands.insert(
        sc.Menu("TOP").commands.begin(),
        {Sjis("GO FLIST"), HostMatch::Exact, [list, countMenu](CHostSession& s, const std::string&) {
             if (list->groups.empty()) {
                 s.Print("\r\n－現在情報はありません－");
                 return;
             }
             size_t count = 0;
             // The total over all groups: two groups of 3 and 2 lines announce 5.
             for (const HostForumGroup& g : list->groups)
                 count += g.lines.size();
             s.Print("\r\nフォーラム一覧\r\n情報数 " + std::to_string(count) + "\r\n全部を表示するには ALL");
             s.Enter(countMenu);
         }});
    // Two menus that differ in name and prompt only; the account's setting decides which one GO
    // FLIST enters. Commands other than ALL work as in the main menu.
    for (const auto& [name, prompt] : {std::pair{"FLISTCOUNT", kTopPrompt}, std::pair{"FLISTCOUNTMORE", "\r\nmore>"}})
        sc.AddMenu(HostMenu::Make(name, prompt)
                       .On("ALL", [list](CHostSession& s, const std::string&) { ShowForumList(s, *list, 0, 0); })
                       .Otherwise(RunAsMainMenu));
    // Both pauses continue from the stored position, so one action serves the next page and the
    // next group alike.
    for (const auto& [name, prompt] : {std::pair{"FLISTMORE", "\r\nmore>"}, std::pair{"FLISTNEXT", "\r\nnext>"}})
        sc.AddMenu(HostMenu::Make(name, prompt).Otherwise([list](CHostSession& s, const std::string& line) {
            ContinueForumList(s, *list, line);
        }));
    sc.AddMenu(HostMenu::Make(kAfterOwnPrompt, "").Otherwise(RunAsMainMenu));
}

// ---- Billing

void AddBilling(CHostScenario& sc, const HostAccount& account)
{
    HostMenu& bill = sc.Menu("BILL");
    bill.entryText = Sjis("\r\n 1:ご利用時間  2:ご利用料金明細  E:終了");
    const std::vector<std::string> details = account.billing;
    // Put in front, so that it comes before a "2" the menu may already have. The details are
    // copied into the action, which runs long after this function has returned.
    bill.commands.insert(bill.commands.begin(), {"2", HostMatch::Exact, [details](CHostSession& s, const std::string&) {
                                                     if (details.empty()) {
                                                         s.Print("\r\n◆このIDでは，本サービスはご利用できません◆");
                                                         return;
                                                     }
                                                     std::string out = "\r\n12月分のご利用料金は次のとおりです\r\n\r\n";
                                                     for (const std::string& l : details)
                                                         out += l + "\r\n";
                                                     s.Print(out + "表示情報選択 (1:前月  2:今月  E:終了)");
                                                 }});
}

}  // namespace

// The code field starts at column 48 and takes 10 characters besides the code. A code of 3 letters
// ends at 61 and needs no padding; one of 2 ends at 60 and gets a space.
std::string ForumListLine(const std::string& title, const std::string& code)
{
    CSjisLine line;
    line.Text(title).At(48, "[ kavex:" + code + " ]");
    // The list's lines are 61 bytes and more; a short name is padded to it.
    if (line.Width() < 61)
        line.At(61 - 1, " ");
    return line.Str();
}

void AddAccountServices(CHostScenario& sc, const HostAccount& account)
{
    AddPasswordChange(sc, account);
    AddHandleChange(sc, account);
    AddForumList(sc, account);
    AddBilling(sc, account);
    HostMenu& top = sc.Menu("TOP");
    // Inserted last and at the front, so these two stand before GO FLIST in the list.
    top.commands.insert(top.commands.begin(),
                        {{"GO PASSWORD", HostMatch::Exact, [](CHostSession& s, const std::string&) { s.Enter("PWCURRENT"); }},
                         {"GO HANDLE", HostMatch::Exact, [](CHostSession& s, const std::string&) { s.Enter("HANDLEMENU"); }}});
}
