// The forum keeper's menus of the test host. The dialogue of one step runs
// through menus named "OWN.*"; the session settings "own.*" carry the text
// being edited ("own.slot", "own.buf" with its lines joined by LF, and
// "own.back", the menu an editor returns to).

#include "testhost/HostOwner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Codepage.h"
#include "testhost/HostMenu.h"
#include "testhost/HostOwnerEditor.h"
#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

// Given to Make as the prompt, not as the menu text, so it appears whether the menu display is on
// or off.
constexpr const char* kOwnerMenu =
    "\r\n保守メニュー\r\n1:フォーラム情報 2:保守メッセージ 3:電子会議 4:ライブラリ\r\n"
    "5:会員管理 6:保守パスワード 7:歓迎メール E:終了\r\n＞";
// Two lines: a client that reads the first up to its line end still meets "\n＞".
constexpr const char* kMemberMenu =
    "\r\n会員管理 (1:資格変更 2:入会承認 3:会員一覧\r\n 4:退会者 10:利用拒否ID E:終了)\r\n＞";

// Makes a menu with no commands, so whatever line arrives goes to the answer handler, which must
// check the line itself.
HostMenu Ask(const std::string& name, std::string_view promptUtf8, HostAction answer)
{
    return HostMenu::Make(name, promptUtf8).Otherwise(std::move(answer));
}

std::string ApplicantLine(const HostApplicant& a)
{
    return CSjisLine().Text(a.id).At(9, a.name).At(26, a.time).Str();
}

// One applicant and the question, which offers "W" only with a welcome mail.
void AskApplicant(CHostSession& s, HostOwnerState& st, bool first)
{
    const std::optional<HostApplicant> applicant = NextApplicant(s, st, first);
    if (!applicant) {
        // The notice is for an empty list at the start. After the last answer the dialogue goes
        // back to the member menu without it.
        if (first)
            s.Print("－入会希望者はいません－");
        s.Enter("OWN.MEM");
        return;
    }
    const std::string line = ApplicantLine(*applicant);
    bool welcome = false;
    {
        // The flag is copied out so that the lock ends before anything is printed or entered.
        // NextApplicant above takes the same non-recursive mutex, so the lock must not be widened
        // to cover that call.
        std::lock_guard<std::mutex> lock(st.mutex);
        welcome = st.welcomeMail;
    }
    s.PrintBytes((first ? Sjis("入会希望者一覧\r\n") : std::string("\r\n")) + line);
    // The choice of menu also tells Answer whether "W" was offered.
    s.Enter(welcome ? "OWN.APPLYW" : "OWN.APPLY");
}

void Answer(CHostSession& s, HostOwnerState* st, const std::string& line)
{
    if (!st)
        return;
    if (line == "E") {
        s.Enter("OWN.MEM");
        return;
    }
    const bool welcome = s.MenuName() == "OWN.APPLYW";
    // Letters are compared exactly, so "y" is not an answer. A line that is no answer repeats the
    // question and leaves the applicant list as it is.
    if (line != "Y" && line != "N" && line != "D" && !(line == "W" && welcome)) {
        s.Prompt();
        return;
    }
    // The answer must be recorded before the next applicant is fetched, because recording moves
    // the dialogue on. With A, B and C waiting at position 0, "Y" removes A and position 0 is now
    // B; "N" then keeps B and moves to position 1, which is C.
    RecordAnswer(s, *st, line, line == "N");  // "N": not now
    AskApplicant(s, *st, false);
}

// The members are made up from the count alone: with 3 members the IDs run from KAV00001 to
// KAV00003. A count of 0 gives just the closing line.
void ShowMembers(CHostSession& s, const HostOwnerState& st)
{
    std::string out;
    for (int n = 1; n <= st.members; ++n) {
        // Room for "KAV", the up to ten digits of a positive int and the terminating null.
        char id[16];
        std::snprintf(id, sizeof id, "KAV%05d", n);
        out += CSjisLine().Text(id).At(10, "会員" + std::to_string(n)).At(30, "26/01/01").Crlf();
    }
    s.PrintBytes(out + Sjis("表示終了\r\n"));
    s.Enter("OWN.MEMEND");
}

void ShowQuitters(CHostSession& s, HostOwnerState& st)
{
    std::string out = Sjis("退会者一覧");
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // The line end goes before each entry, so an empty list leaves the heading alone, without
        // a trailing line end.
        for (const std::string& l : st.quitters)
            out += "\r\n" + Sjis(l);
    }
    s.PrintBytes(out);
    s.Enter("OWN.MEM");
}

// Tells two refusals apart: a session without a state may not use the command at all, while a
// keeper who asks for a report that is not in the map gets the number error. No menu is entered,
// so the current one goes on.
void ShowReport(CHostSession& s, HostOwnerState* st, const std::string& name)
{
    if (!st) {
        s.Print("\r\n◆そのコマンドは使えません◆");
        return;
    }
    std::string out;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        const auto it = st->reports.find(name);
        if (it == st->reports.end()) {
            out = Sjis("◆番号が正しくありません◆");
        } else {
            for (size_t i = 0; i < it->second.size(); ++i)
                out += (i ? "\r\n" : "") + Sjis(it->second[i]);
        }
    }
    s.PrintBytes(out);
}

void AddReports(HostMenu& m, const OwnerStateOf& state)
{
    // The handlers outlive this call, so they hold a copy of the state lookup and a pointer to a
    // string literal. The lookup runs anew for each command, which lets one menu serve sessions
    // with and without a state. The match is exact, so "SO" does not catch "SO2".
    for (const char* name : {"SO", "SO2", "SO3", "SO4"})
        m.On(name, [state, name](CHostSession& s, const std::string&) { ShowReport(s, state(s), name); });
}

// One handler serves the three password menus and tells the step from the current menu's name. The
// shared password changes only in the last step; a wrong old password or a failed confirmation
// leads back to "OWN" with the old one still in force.
void ChangePassword(CHostSession& s, HostOwnerState* st, const std::string& line)
{
    if (!st)
        return;
    const std::string menu = s.MenuName();
    std::lock_guard<std::mutex> lock(st->mutex);
    if (menu == "OWN.PW1") {
        if (line != st->password) {
            s.Print("\r\n◆パスワードが違います◆");
            s.Enter("OWN");
            return;
        }
        s.Enter("OWN.PW2");
    } else if (menu == "OWN.PW2") {
        // The new password waits in the session until it is confirmed. An empty one is taken here
        // but fails at "OWN.PW3", which refuses an empty line even when both entries agree.
        s.SetSetting("own.pw", line);
        s.Enter("OWN.PW3");
    } else if (line != s.Setting("own.pw") || line.empty()) {
        s.Print("\r\n◆パスワードが一致しません◆");
        s.Enter("OWN");
    } else {
        st->password = line;
        st->log.push_back("password");
        s.Print("\r\n－パスワードは変更されました－");
        s.Enter("OWN");
    }
}

void AskWelcomeTitle(CHostSession& s, HostOwnerState* st)
{
    if (!st)
        return;
    std::string title;
    {
        // Copied under the lock and printed after it is released. An empty title means that none
        // is registered, and the line with the current title is then left out.
        std::lock_guard<std::mutex> lock(st->mutex);
        title = st->welcomeTitle;
    }
    if (!title.empty())
        s.Print("\r\n題名（現在）:" + title);
    s.Enter("OWN.WTITLE");
}

}  // namespace

std::vector<std::string> HostOwnerState::Log()
{
    // Returns a copy made under the mutex, so a test can look through it while the host goes on.
    // The caller must not hold the mutex already.
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::vector<std::string> HostOwnerState::Text(const std::string& slot)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Uses find, not the index operator, so that asking for a slot does not create it. A slot
    // never written and one saved without lines both give an empty result.
    const auto it = texts.find(slot);
    return it == texts.end() ? std::vector<std::string>() : it->second;
}

void EnterForumOwnerMenu(CHostSession& s)
{
    s.Enter("OWN");
}

void EnterOwnerSysopMenu(CHostSession& s)
{
    s.Enter("OWN.SYM");
}

void AddForumOwner(CHostScenario& sc, const HostOwnerAccess& access)
{
    // The stored handlers keep copies of State, forumPrompt and roomMessages, so access need not
    // outlive this call. Only decorate holds references, and it is used just while this function
    // runs.
    const OwnerStateOf State = access.state;
    const HostAction som = [State](CHostSession& s, const std::string&) {
        if (!State(s)) {
            s.Print("\r\n◆そのコマンドは使えません◆");
            return;
        }
        s.Enter("OWN.SOMPW");
    };
    // The owner menus take the forum's commands, "SOM" among them.
    const auto decorate = [&sc, &access, State, som](HostMenu m) {
        // Runs after the menu's own commands were added. Find takes the first match, so those go
        // before the reports, "SOM" and the forum's commands: "2" in the owner menu stays the
        // owner's "2" even if the forum knows a "2" as well.
        AddReports(m, State);
        m.commands.push_back({Sjis("SOM"), HostMatch::Exact, som});
        // The function must be set, since calling an empty std::function throws.
        access.decorate(m);
        sc.AddMenu(std::move(m));
    };
    for (const std::string& name : access.forumMenus) {
        HostMenu& m = sc.Menu(name);
        // Put at the front so that no command or prefix already in the forum's menu can take "SOM"
        // first. The reports go to the end and yield to the menu's existing commands.
        m.commands.insert(m.commands.begin(), {Sjis("SOM"), HostMatch::Exact, som});
        AddReports(m, State);
    }
    for (const std::string& name : access.reportMenus)
        AddReports(sc.Menu(name), State);

    // The password, and the two input prompts that follow a wrong one.
    sc.AddMenu(Ask("OWN.SOMPW", "\r\nパスワード\r\n：", [State](CHostSession& s, const std::string& line) {
                   HostOwnerState* st = State(s);
                   // Stays empty when the session has no state. Empty input is refused before the
                   // comparison and other input differs from the empty text, so such a session
                   // cannot get to "OWN".
                   std::string expected;
                   if (st) {
                       std::lock_guard<std::mutex> lock(st->mutex);
                       expected = st->password;
                   }
                   if (line.empty() || line != expected) {
                       s.Print(line.empty() ? "\r\n◆入力データがありません◆" : "\r\n◆パスワードが違います◆");
                       s.Enter("OWN.BAD1");
                       return;
                   }
                   s.Enter("OWN");
               }).Masked());
    // Neither of these prompts looks at its line: after a rejected password two more lines are
    // taken, whatever they hold, and then the forum prompt returns.
    sc.AddMenu(Ask("OWN.BAD1", "\r\n：", [](CHostSession& s, const std::string&) { s.Enter("OWN.BAD2"); }));
    const std::string forumPrompt = access.forumPrompt;
    sc.AddMenu(Ask("OWN.BAD2", "\r\n：", [forumPrompt](CHostSession& s, const std::string&) { s.Enter(forumPrompt); }));

    HostMenu own = HostMenu::Make("OWN", kOwnerMenu);
    own.On("2", [](CHostSession& s, const std::string&) { s.Enter("OWN.ITEM"); });
    own.On("3", [](CHostSession& s, const std::string&) { s.Enter("OWN.CONF"); });
    own.On("4", [](CHostSession& s, const std::string&) { s.Enter("OWN.LIB"); });
    own.On("5", [](CHostSession& s, const std::string&) { s.Enter("OWN.MEM"); });
    own.On("6", [](CHostSession& s, const std::string&) { s.Enter("OWN.PW1"); });
    own.On("7", [State](CHostSession& s, const std::string&) { AskWelcomeTitle(s, State(s)); });
    own.On("E", [forumPrompt](CHostSession& s, const std::string&) { s.Enter(forumPrompt); });
    decorate(own);
    const auto password = [State](CHostSession& s, const std::string& line) { ChangePassword(s, State(s), line); };
    sc.AddMenu(Ask("OWN.PW1", "\r\n現パスワード\r\n：", password).Masked());
    sc.AddMenu(Ask("OWN.PW2", "\r\n新パスワード\r\n：", password).Masked());
    sc.AddMenu(Ask("OWN.PW3", "\r\n新パスワード (確認)\r\n：", password).Masked());

    // The member management.
    HostMenu mem = HostMenu::Make("OWN.MEM", kMemberMenu);
    mem.On("2", [State](CHostSession& s, const std::string&) {
        // Without a state nothing is entered or printed, and the member menu stays the current
        // one.
        if (HostOwnerState* st = State(s))
            AskApplicant(s, *st, true);
    });
    mem.On("3", [](CHostSession& s, const std::string&) { s.Enter("OWN.MEMSEARCH"); });
    mem.On("4", [State](CHostSession& s, const std::string&) {
        if (HostOwnerState* st = State(s))
            ShowQuitters(s, *st);
    });
    mem.On("10", [State](CHostSession& s, const std::string&) { EnterRefusedIds(s, State(s), "OWN.", "OWN.MEM", false); });
    mem.On("E", [](CHostSession& s, const std::string&) { s.Enter("OWN"); });
    decorate(mem);
    const auto answer = [State](CHostSession& s, const std::string& line) { Answer(s, State(s), line); };
    sc.AddMenu(Ask("OWN.APPLYW", "(Y/W/N/D/E):", answer));
    sc.AddMenu(Ask("OWN.APPLY", "(Y/N/D/E):", answer));
    // The search item and the start number are asked for but do not narrow the list: apart from
    // "E" here, whatever is typed leads to the full list of ShowMembers.
    sc.AddMenu(Ask("OWN.MEMSEARCH", "\r\n検索項目 (1:ID 2:氏名 改行:全員)\r\n：", [](CHostSession& s, const std::string& line) {
        s.Enter(line == "E" ? "OWN.MEM" : "OWN.MEMSTART");
    }));
    sc.AddMenu(Ask("OWN.MEMSTART", "\r\n開始番号 (改行:先頭)\r\n：", [State](CHostSession& s, const std::string&) {
        if (HostOwnerState* st = State(s))
            ShowMembers(s, *st);
    }));
    sc.AddMenu(Ask("OWN.MEMEND", "次の操作 (E:終了)＞", [](CHostSession& s, const std::string&) { s.Enter("OWN.MEMSEARCH"); }));
    AddRefusedIdMenus(sc, State, "OWN.");

    // The maintenance messages and the hello message.
    sc.AddMenu(Ask("OWN.ITEM", "\r\n変更項目 (1:フォーラム概要 2:3回表示 3:一時利用 4:入会希望 5:一般利用 6:ハロー E:終了)\r\n：",
                   [State](CHostSession& s, const std::string& line) {
                       // atoi gives 0 for a line that does not start with a number, so an empty
                       // line or a word opens no editor. "3" opens the slot "msg3", and the editor
                       // comes back to this menu.
                       const int n = std::atoi(line.c_str());
                       if (line == "E")
                           s.Enter("OWN");
                       else if (n >= 1 && n <= 5)
                           StartEditor(s, State(s), "OWN.", "msg" + line, "OWN.ITEM");
                       else if (n == 6)
                           StartHelloEditor(s, State(s), "OWN.");
                       else
                           s.Prompt();
                   }));
    // StartEditor and StartHelloEditor enter menus by prefix and name, so these must be registered
    // with the same "OWN." that the calls in this function pass.
    AddEditorMenus(sc, State, "OWN.");

    // The guides of the conference and library menus.
    const std::string roomMessages = access.roomMessages;
    HostMenu conf = HostMenu::Make("OWN.CONF", "\r\n1:会議室名 2:発言の管理 3:案内\r\n＞");
    conf.On("2", [roomMessages](CHostSession& s, const std::string&) { s.Enter(roomMessages); });
    conf.On("3", [](CHostSession& s, const std::string&) { s.Enter("OWN.CONFGUIDE"); });
    decorate(conf);
    HostMenu lib = HostMenu::Make("OWN.LIB", "\r\n1:ライブラリ名 2:データの管理 3:案内\r\n＞");
    lib.On("3", [](CHostSession& s, const std::string&) { s.Enter("OWN.LIBGUIDE"); });
    decorate(lib);
    // Both guides have the same form and differ in their slot. The slot is a pointer to a literal
    // and so stays valid in the handler after the loop. The editor goes back to "OWN", not to the
    // guide menu.
    for (const auto& [menu, slot] : {std::pair<const char*, const char*>{"OWN.CONFGUIDE", "conf"}, {"OWN.LIBGUIDE", "lib"}}) {
        HostMenu guide = HostMenu::Make(menu, "\r\n案内 (1:登録 2:表示)\r\n＞");
        guide.On("1", [State, slot](CHostSession& s, const std::string&) { StartEditor(s, State(s), "OWN.", slot, "OWN"); });
        decorate(guide);
    }

    // The welcome mail: its title, the send record, then its text.
    sc.AddMenu(Ask("OWN.WTITLE", "\r\n新しい題名 (改行: 変更しない)\r\n：", [](CHostSession& s, const std::string& line) {
        if (line.empty()) {
            s.Enter("OWN.WRECORD");
            return;
        }
        // Held in the session as received; the shared title changes only when the next menu gets
        // "1".
        s.SetSetting("own.title", line);
        s.Enter("OWN.WTITLEOK");
    }));
    sc.AddMenu(Ask("OWN.WTITLEOK", "\r\n確認 (1:変更 2:やめる)\r\n：", [State](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (line == "1" && st) {
            std::lock_guard<std::mutex> lock(st->mutex);
            // The line came in Shift-JIS while the state keeps UTF-8, which AskWelcomeTitle joins
            // to its UTF-8 text when it shows the title.
            st->welcomeTitle = Cp932ToUtf8(s.Setting("own.title"));
            st->log.push_back("welcome title");
        }
        // Taken on either answer, so that declining the new title still leads on to the mail's
        // text.
        s.Enter("OWN.WRECORD");
    }));
    sc.AddMenu(Ask("OWN.WRECORD", "\r\n送信簿表示 (改行: しない)\r\n：", [State](CHostSession& s, const std::string&) {
        StartEditor(s, State(s), "OWN.", "welcome", "OWN");
    }));

    // The keeper's mail-to-SYSOP menu and its guide.
    HostMenu sym = HostMenu::Make("OWN.SYM", "\r\nSYSOP 宛メール (1:メールを書く 3:保守メッセージ)\r\n＞");
    sym.On("3", [](CHostSession& s, const std::string&) { s.Enter("OWN.SYMGUIDE"); });
    decorate(sym);
    HostMenu symGuide = HostMenu::Make("OWN.SYMGUIDE", "\r\n保守メッセージ (1:登録 2:表示)\r\n＞");
    // Goes back to "OWN.SYM" because this menu is entered on its own through EnterOwnerSysopMenu,
    // not from "OWN".
    symGuide.On("1", [State](CHostSession& s, const std::string&) { StartEditor(s, State(s), "OWN.", "sysop", "OWN.SYM"); });
    decorate(symGuide);
}
