// The own patio's setup items in the test host: the owner message (the
// patio's opening text), the user and maintenance passwords, the admission
// method, the refused IDs and the membership applications. The dialogue of an
// item runs through menus named "OWNP.*".

#include "testhost/HostOwner.h"

#include <cstdlib>

#include "platform/Codepage.h"
#include "testhost/HostMenu.h"
#include "testhost/HostOwnerEditor.h"
#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

// The editor and refused-ID menus are registered and entered under this prefix. The menus made
// below spell it out in their names, so both must change together.
constexpr const char* kPrefix = "OWNP.";
// What ends the applications: the setup menu's first line, then its prompt.
constexpr const char* kSetupLine = "設定（1:所有者メッセージ 2:利用者パスワード 3:保守パスワード）";

// The handler takes whatever line comes in, so each one decides itself what an unexpected answer
// does. The menu is returned by value, which lets the password questions chain Masked() onto it.
HostMenu Ask(const std::string& name, std::string_view promptUtf8, HostAction answer)
{
    return HostMenu::Make(name, promptUtf8).Otherwise(std::move(answer));
}

// A time of 16 characters, as in "YYYY/MM/DD HH:MM", has no seconds and gets ":00"; other lengths
// are printed as they are.
std::string ApplicantLine(const HostApplicant& a)
{
    const std::string time = a.time.size() == 16 ? a.time + ":00" : a.time;
    return CSjisLine().Text(a.id).At(14, a.name).At(32, time).Crlf();
}

// The steps that several menu handlers share. The one instance is const: what changes lies in the
// session's settings while a dialogue runs, and in HostOwnerState once it is confirmed.
struct Setup {
    HostPatioSetupAccess access;

    void Back(CHostSession& s) const { s.Enter(access.setupMenu); }

    // Without an applicant the dialogue ends in the setup menu. The flag first tells an empty
    // list, which gets its own message, from one whose last applicant has just been answered.
    void AskApplicant(CHostSession& s, HostOwnerState& st, bool first) const
    {
        const std::optional<HostApplicant> applicant = NextApplicant(s, st, first);
        if (!applicant) {
            s.Print(std::string(first ? "－入会希望者はいません－\r\n" : "") + kSetupLine);
            Back(s);
            return;
        }
        s.PrintBytes(ApplicantLine(*applicant));
        s.Enter("OWNP.APPLY");
    }

    // The password items: the current one, the new one and its confirmation.
    void Password(CHostSession& s, HostOwnerState& st, const std::string& line) const
    {
        // One handler serves the three password menus and knows its step by the menu's name. A
        // renamed menu would fall through to the confirmation branch.
        const std::string step = s.MenuName();
        const bool user = s.Setting("own.pwkind") == "user";
        // Held to the end, because the password below is a reference into the state. A std::mutex
        // can't be locked twice by one thread, so nothing called from here may lock it again.
        std::lock_guard<std::mutex> lock(st.mutex);
        std::string& password = user ? st.userPassword : st.password;
        if (step == "OWNP.PW1") {
            if (line != password) {
                s.Print("\r\n◆パスワードが違います◆");
                Back(s);
                return;
            }
            s.Enter("OWNP.PW2");
        } else if (step == "OWNP.PW2") {
            // The new password waits in the session, and the state keeps the old one until the
            // confirmation matches. An empty one gets this far but is turned down there, since an
            // empty confirmation counts as a mismatch.
            s.SetSetting("own.pw", line);
            s.Enter("OWNP.PW3");
        } else if (line.empty() || line != s.Setting("own.pw")) {
            s.Print("\r\n◆パスワードが一致しません◆");
            Back(s);
        } else {
            password = line;
            st.log.push_back(user ? "user password" : "password");
            s.Print("\r\n－変更完了－");
            Back(s);
        }
    }
};

// Returns whether the line was one of the items handled here. False, as for "4" or when the
// session has no owner state, leaves the line to the caller.
bool SetupItem(const Setup& setup, CHostSession& s, const std::string& line)
{
    HostOwnerState* st = setup.access.state ? setup.access.state(s) : nullptr;
    if (!st)
        return false;
    if (line == "1") {
        s.Enter("OWNP.MSG");
    } else if (line == "2" || line == "3") {
        // Items 2 and 3 run through the same three menus, and this setting tells Password which of
        // the two passwords is meant.
        s.SetSetting("own.pwkind", line == "2" ? "user" : "maintenance");
        s.Enter("OWNP.PW1");
    } else if (line == "5") {
        s.Enter("OWNP.MODE");
    } else if (line == "6") {
        EnterRefusedIds(s, st, kPrefix, setup.access.setupMenu, true);
    } else if (line == "7") {
        setup.AskApplicant(s, *st, true);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The result is already in the host's codepage. Each part begins with its own line break, so the
// text can follow a heading directly, and it is empty with neither a message nor applicants.
std::string PatioOwnerOpening(HostOwnerState& st)
{
    std::lock_guard<std::mutex> lock(st.mutex);
    std::string out;
    // Looked up with find, so that showing the patio doesn't add an empty entry to the texts.
    const auto it = st.texts.find("owner");
    if (it != st.texts.end())
        for (const std::string& l : it->second)
            out += "\r\n" + Sjis(l);
    if (!st.applicants.empty())
        out += Sjis("\r\n＊現在入会希望者が " + std::to_string(st.applicants.size()) + " 名います");
    return out;
}

std::function<bool(CHostSession&, const std::string&)> AddPatioSetup(CHostScenario& sc,
                                                                    const HostPatioSetupAccess& access)
{
    // The handlers outlive this call, so they hold the setup through a shared pointer and the
    // state function as a copy.
    const auto setup = std::make_shared<const Setup>(Setup{access});
    const OwnerStateOf State = access.state;
    const auto back = [setup](CHostSession& s) { setup->Back(s); };

    // The owner message: "2" deletes the old one, "1" writes the new one.
    HostMenu message = HostMenu::Make("OWNP.MSG", "\r\n所有者メッセージ (1:登録 2:削除 E:終了)\r\n＞");
    message.On("1", [State](CHostSession& s, const std::string&) { StartEditor(s, State(s), kPrefix, "owner", "OWNP.MSG"); });
    message.On("2", [State](CHostSession& s, const std::string&) {
        HostOwnerState* st = State(s);
        bool has = false;
        if (st) {
            // The inner block releases the lock before the session prints or changes its menu.
            std::lock_guard<std::mutex> lock(st->mutex);
            has = !st->texts["owner"].empty();
        }
        if (has)
            s.Enter("OWNP.MSGDEL");
        else
            s.Print("\r\n－所有者メッセージはありません－");
    });
    message.On("E", [back](CHostSession& s, const std::string&) { back(s); });
    sc.AddMenu(message);
    sc.AddMenu(Ask("OWNP.MSGDEL", "\r\n削除しますか (1:する 2:しない)\r\n：", [State](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (st && line == "1") {
            std::lock_guard<std::mutex> lock(st->mutex);
            // The entry stays with no lines, which the opening text and the check under "2" both
            // treat as no message.
            st->texts["owner"].clear();
            st->log.push_back("owner deleted");
        }
        s.Enter("OWNP.MSG");
    }));
    AddEditorMenus(sc, State, kPrefix);
    AddRefusedIdMenus(sc, State, kPrefix);

    // The passwords.
    const auto password = [setup, State](CHostSession& s, const std::string& line) {
        if (HostOwnerState* st = State(s))
            setup->Password(s, *st, line);
    };
    sc.AddMenu(Ask("OWNP.PW1", "\r\n現パスワード\r\n：", password).Masked());
    sc.AddMenu(Ask("OWNP.PW2", "\r\n新しいパスワードの設定\r\n：", password).Masked());
    sc.AddMenu(Ask("OWNP.PW3", "\r\nパスワード (確認)\r\n：", password).Masked());

    // The admission method: a user password, or open with or without approval.
    sc.AddMenu(Ask("OWNP.MODE", "\r\n利用方法 (1:パスワード制 2:公開)\r\n：", [back](CHostSession& s, const std::string& line) {
        // Choice 1 leads through two password questions to admission 1. Choice 2 leads to
        // admission 2 without approval, or to 3 with it. The state is written only in the last
        // step of each path, so leaving earlier changes nothing.
        if (line != "1" && line != "2") {
            back(s);
            return;
        }
        s.SetSetting("own.mode", line);
        s.Enter("OWNP.MODEOK");
    }));
    sc.AddMenu(Ask("OWNP.MODEOK", "\r\n確認 (1:変更 2:やめる)\r\n：", [back](CHostSession& s, const std::string& line) {
        if (line != "1")
            back(s);
        else
            s.Enter(s.Setting("own.mode") == "1" ? "OWNP.MODEPW1" : "OWNP.APPROVE");
    }));
    sc.AddMenu(Ask("OWNP.MODEPW1", "\r\nパスワードの設定\r\n：", [](CHostSession& s, const std::string& line) {
        s.SetSetting("own.pw", line);
        s.Enter("OWNP.MODEPW2");
    }).Masked());
    sc.AddMenu(Ask("OWNP.MODEPW2", "\r\nパスワード (確認)\r\n：", [State, back](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (!st || line.empty() || line != s.Setting("own.pw")) {
            s.Print("\r\n◆パスワードが一致しません◆");
        } else {
            std::lock_guard<std::mutex> lock(st->mutex);
            // Method, password and log entry change under one lock, so a reader holding the mutex
            // never sees the new method with the old password.
            st->admission = 1;
            st->userPassword = line;
            st->log.push_back("admission 1");
        }
        back(s);
    }).Masked());
    sc.AddMenu(Ask("OWNP.APPROVE", "\r\n入会承認を行いますか (1:行う 2:行わない)\r\n：", [](CHostSession& s, const std::string& line) {
        // Kept unchecked: after the confirmation "1" means approval, and any other answer means
        // none.
        s.SetSetting("own.approve", line);
        s.Enter("OWNP.APPROVEOK");
    }));
    sc.AddMenu(Ask("OWNP.APPROVEOK", "\r\n確認 (1:変更 2:やめる)\r\n：", [State, back](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (!st || line != "1") {
            back(s);
            return;
        }
        // Approval needs one more question, about the existing members, so nothing is stored yet.
        if (s.Setting("own.approve") == "1") {
            s.Enter("OWNP.EXISTING");
            return;
        }
        std::lock_guard<std::mutex> lock(st->mutex);
        st->admission = 2;
        st->userPassword.clear();
        st->log.push_back("admission 2");
        back(s);
    }));
    sc.AddMenu(Ask("OWNP.EXISTING", "\r\n既存の参加者を承認済みにしますか (1:する 2:しない)\r\n：", [](CHostSession& s, const std::string& line) {
        s.SetSetting("own.existing", line);
        s.Enter("OWNP.EXISTINGOK");
    }));
    sc.AddMenu(Ask("OWNP.EXISTINGOK", "\r\n確認 (1:実行 2:やめる)\r\n：", [State, back](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (st && line == "1") {
            std::lock_guard<std::mutex> lock(st->mutex);
            st->admission = 3;
            st->existingApproved = s.Setting("own.existing") == "1";
            st->userPassword.clear();
            st->log.push_back("admission 3");
        }
        back(s);
    }));

    // The applications, one question each: 1 approve, 2 hold, 3 refuse.
    sc.AddMenu(Ask("OWNP.APPLY", "承認 (1:承認 2:保留 3:拒否)：", [setup, State](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (!st)
            return;
        if (line != "1" && line != "2" && line != "3") {
            // Asks again about the same applicant, as neither the answer nor the position has
            // changed.
            s.Prompt();
            return;
        }
        // Must come before the next question, because the answer belongs to the applicant the
        // session asked about last.
        RecordAnswer(s, *st, line, line == "2");  // "2": held
        setup->AskApplicant(s, *st, false);
    }));
    return [setup](CHostSession& s, const std::string& line) { return SetupItem(*setup, s, line); };
}
