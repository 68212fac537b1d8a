// The actions on a room's messages in the test host, as the room commands, the
// forum's owner menu and the own patio's setup menu ask for them. What they
// change is kept in the conference state's marks, by "place/room/number".
//
// The dialogue of one action runs through menus named after the room menu
// ("ROOM.ACT.PW", ...); the session settings "act.*" carry the action, its
// message and how it was reached ("room": a room command, "som": the forum's
// owner menu, "setup": the patio's setup menu).

#include "testhost/HostConference.h"

#include <cstdlib>

#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

// One instance serves all the handlers of a room menu. It holds nothing about a single session:
// the helpers take the session and read the running action back from its settings, so the
// callbacks in access must answer for the session they are given.
struct Actions {
    HostRoomAccess access;
    std::shared_ptr<HostConferenceState> state;
    std::string prefix;  // "<room menu>.ACT."

    std::string Menu(const char* name) const { return prefix + name; }
    // The room comes from the session, so the same message number gives different keys in
    // different rooms: number 15 in room 2 ends in "/2/15". Without a room the middle part is 0.
    std::string Key(CHostSession& s, int number) const
    {
        const HostRoom* room = access.room(s);
        return access.place(s) + "/" + std::to_string(room ? room->number : 0) + "/" + std::to_string(number);
    }
    // Yields 0 when the setting is empty or not a number, which is also what Start stores while
    // the message is still to be asked for.
    int Number(CHostSession& s) const { return std::atoi(s.Setting("act.n").c_str()); }
    // Looks only at the room's own list and not at the marks, so a message marked as deleted is
    // still found; Named and HOW look at the marks for that. The pointer leads into the room's
    // messages and is good only while that list stays unchanged.
    const HostMessage* Find(CHostSession& s, int number) const
    {
        const HostRoom* room = access.room(s);
        if (!room)
            return nullptr;
        for (const HostMessage& m : room->messages)
            if (m.number == number)
                return &m;
        return nullptr;
    }
    // Returns a copy, so the caller can go on without the lock. A message nobody has touched gives
    // default marks, and no entry is made for it.
    HostMessageMarks Marks(CHostSession& s, int number) const
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // Key calls access.place and access.room while the mutex is held, so those callbacks must
        // not lock the conference state themselves.
        const auto it = state->marks.find(Key(s, number));
        return it == state->marks.end() ? HostMessageMarks() : it->second;
    }
    // Works on the message in "act.n", which must be set before, and creates its marks on first
    // use. The change runs under the mutex, which is not recursive: calling Marks or Change from
    // inside it would block.
    template <class F>
    void Change(CHostSession& s, F change) const
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        change(state->marks[Key(s, Number(s))]);
    }
    // A missing callback and an empty password both mean that the member does not keep this place.
    bool Keeps(CHostSession& s) const { return access.maintenancePassword && !access.maintenancePassword(s).empty(); }

    void Start(CHostSession& s, const std::string& kind, const std::string& via, int number) const
    {
        s.SetSetting("act.kind", kind);
        s.SetSetting("act.via", via);
        s.SetSetting("act.n", std::to_string(number));
        // Emptied so that a deletion message typed for an earlier action cannot end up on this
        // one.
        s.SetSetting("act.text", "");
    }
    // The end of one action: back in the room, or at the next number of the
    // owner's or the setup's message menu.
    void Finish(CHostSession& s) const
    {
        const std::string via = s.Setting("act.via");
        if (via == "room") {
            s.Enter(access.roomMenu);
        } else {
            // "act.kind" is kept, so the next number gets the same action again until an empty
            // line or "E" ends the series.
            s.Enter(Menu("NUMBER"));
        }
    }
    // Where a rejected password leaves the member.
    void AfterRejection(CHostSession& s) const
    {
        s.Enter(s.Setting("act.via") == "som" ? access.ownerMenu : access.roomMenu);
    }
    // The step after the message was named: by the action, and for hold and
    // publish by the message's state.
    void Named(CHostSession& s) const
    {
        const std::string kind = s.Setting("act.kind");
        // The marks are read afresh here, since the same message may be named again after an
        // earlier action changed it. Only "del" and "mark" stop at a deleted message; "link" and
        // "title" go on.
        const HostMessageMarks marks = Marks(s, Number(s));
        if (marks.deleted && (kind == "del" || kind == "mark")) {
            s.Print("\r\n◆既に削除されています◆");
            if (s.Setting("act.via") == "room")
                s.Enter(access.roomMenu);
            else if (s.Setting("act.via") == "som")
                s.Enter(access.ownerMenu);
            else
                s.Enter(Menu("NUMBER"));
            return;
        }
        // "mark" is one command for both directions: a message not on hold goes through DELTEXT to
        // DOHOLD, one on hold through LIFT to DOLIFT. What is left over for the last branch is the
        // retitling.
        if (kind == "del")
            s.Enter(Menu("DELTEXT"));
        else if (kind == "mark")
            s.Enter(Menu(marks.held ? "LIFT" : "DELTEXT"));
        else if (kind == "link")
            s.Enter(Menu(s.Setting("act.via") == "setup" ? "LINKHOW" : "TARGET"));
        else
            s.Enter(Menu("TITLE"));
    }
};

HostMenu Ask(const std::string& name, std::string_view promptUtf8, HostAction answer)
{
    return HostMenu::Make(name, promptUtf8).Otherwise(std::move(answer));
}

}  // namespace

// Hangs the commands on the room menu, and SETUP on the patio menu when one is given (it may be
// null). The dialogue menus are returned, and the caller has to add them to the scenario, as the
// handlers enter them by name. Those names are built from roomMenu.name at this point, so it must
// not change afterwards.
std::vector<HostMenu> AddRoomActions(HostMenu& roomMenu, HostMenu* patioMenu, const HostRoomAccess& access,
                                     std::shared_ptr<HostConferenceState> state)
{
    // The handlers outlive this call, so each captures the shared pointer by value and not a
    // reference to a local.
    const auto a = std::make_shared<Actions>(Actions{access, state, roomMenu.name + ".ACT."});
    std::vector<HostMenu> menus;

    // Room commands that name a message: the notice when the room lacks it.
    const auto named = [a](const char* kind, bool ownerOnly, const char* next) {
        // kind and next are kept as bare pointers, so only string literals may be passed for them.
        return [a, kind, ownerOnly, next](CHostSession& s, const std::string& line) {
            // The number starts after the first blank: in "DEL 12" the blank is at 3, reading
            // begins at 4 and gives 12. Text that is no number gives 0 and is then looked up like
            // any other number.
            const int n = std::atoi(line.c_str() + line.find(' ') + 1);
            // Checked before the lookup, so a member who does not keep the place gets the same
            // notice whether or not the message exists.
            if (ownerOnly && !a->Keeps(s)) {
                s.Print("\r\n◆そのコマンドは使えません◆");
                return;
            }
            const HostMessage* m = a->Find(s, n);
            if (!m) {
                s.Print("\r\n◆該当する発言はありません◆");
                return;
            }
            // Without the keeper's right a member can name only messages written under his own ID.
            if (!ownerOnly && m->id != s.UserId()) {
                s.Print("\r\n◆ご自分の発言ではありません◆");
                return;
            }
            a->Start(s, kind, "room", n);
            // Compared as a string, because comparing the pointers would compare addresses and not
            // the text.
            if (std::string(next) == "PW")
                s.Enter(a->Menu("PW"));
            else
                a->Named(s);
        };
    };
    // No password for one's own message: the empty next step leads straight to Named.
    roomMenu.OnPrefix("RD ", named("del", false, ""));
    const bool patio = access.patio;
    // In a patio the keeper is not asked for the password here, but the Keeps check still applies.
    roomMenu.OnPrefix("DEL ", named("del", true, patio ? "" : "PW"));
    if (!patio) {
        roomMenu.OnPrefix("TDE ", named("mark", true, "PW"));
        roomMenu.OnPrefix("LCH ", named("link", true, "PW"));
        roomMenu.OnPrefix("REN ", [a](CHostSession& s, const std::string& line) {
            if (!a->Keeps(s)) {
                s.Print("\r\n◆そのコマンドは使えません◆");
                return;
            }
            // The number is not looked up yet; the password menu does that, so an unknown one is
            // reported only after the right password.
            a->Start(s, "title", "room", std::atoi(line.c_str() + 4));
            s.Enter(a->Menu("PW"));
        });
        roomMenu.On("SOM", [a](CHostSession& s, const std::string&) {
            if (!a->Keeps(s)) {
                s.Print("\r\n◆そのコマンドは使えません◆");
                return;
            }
            // Neither action nor number is known yet: SOMACTION sets the first and NUMBER the
            // second.
            a->Start(s, "", "som", 0);
            s.Enter(a->Menu("PW"));
        });
    } else {
        roomMenu.On("E", [a](CHostSession& s, const std::string&) { s.Enter(a->access.ownerMenu); });
    }

    // The maintenance password: wrong or empty, two input prompts follow.
    HostMenu pw = Ask(a->Menu("PW"), "\r\nパスワード\r\n：", [a](CHostSession& s, const std::string& line) {
        const std::string expected = a->access.maintenancePassword ? a->access.maintenancePassword(s) : "";
        // The empty line is refused on its own account, since it would otherwise equal the empty
        // password that stands for a missing callback.
        if (line.empty() || line != expected) {
            s.Print(line.empty() ? "\r\n◆入力データがありません◆" : "\r\n◆パスワードが違います◆");
            s.Enter(a->Menu("BAD1"));
            return;
        }
        // Must come before the lookup below, because "SOM" arrives with number 0 and would be
        // turned away there.
        if (s.Setting("act.via") == "som") {
            // True means that the callback has taken the member on to its own owner menu;
            // otherwise the short menu here is shown.
            if (a->access.enterOwnerMenu && a->access.enterOwnerMenu(s))
                return;
            s.Print("\r\n保守メニュー\r\n1:会員 2:メッセージ 3:電子会議 4:ライブラリ");
            s.Enter(a->Menu("SOM"));
            return;
        }
        if (!a->Find(s, a->Number(s))) {
            s.Print("\r\n◆入力データが正しくありません◆");
            s.Enter(a->Menu("BAD1"));
            return;
        }
        a->Named(s);
    });
    menus.push_back(pw.Masked());
    // NUMBER sends unknown numbers here too. The two lines are read and dropped, not compared with
    // the password, so a second try needs the command again.
    menus.push_back(Ask(a->Menu("BAD1"), "\r\n：", [a](CHostSession& s, const std::string&) { s.Enter(a->Menu("BAD2")); }));
    menus.push_back(Ask(a->Menu("BAD2"), "\r\n：", [a](CHostSession& s, const std::string&) { a->AfterRejection(s); }));

    // The forum's owner menu: conference rooms, message maintenance, the room,
    // then 1 delete or 2 retitle and the number.
    menus.push_back(Ask(a->Menu("SOM"), "\r\n＞", [a](CHostSession& s, const std::string& line) {
        s.Enter(line == "3" ? a->Menu("SOM3") : a->access.ownerMenu);
    }));
    menus.push_back(Ask(a->Menu("SOM3"), "\r\n1:会議室名 2:発言の管理 3:案内\r\n＞", [a](CHostSession& s, const std::string& line) {
        s.Enter(line == "2" ? a->Menu("SOMROOM") : a->access.ownerMenu);
    }));
    // The typed room number is not used: the steps that follow take the messages of the room that
    // access.room gives for the session.
    menus.push_back(Ask(a->Menu("SOMROOM"), "\r\n会議室番号\r\n＞", [a](CHostSession& s, const std::string&) {
        s.Enter(a->Menu("SOMACTION"));
    }));
    menus.push_back(Ask(a->Menu("SOMACTION"), "\r\n1:削除 2:題名の変更\r\n＞", [a](CHostSession& s, const std::string& line) {
        s.SetSetting("act.kind", line == "1" ? "del" : "title");
        s.Enter(a->Menu("NUMBER"));
    }));

    // The message number of the owner's and the setup's message menus; an
    // empty line ends them.
    menus.push_back(Ask(a->Menu("NUMBER"), "\r\n番号\r\n：", [a](CHostSession& s, const std::string& line) {
        const std::string via = s.Setting("act.via");
        if (line.empty() || line == "E") {
            if (via == "setup")
                s.Enter(a->Menu("PMSG"));
            else if (via == "som")
                s.Enter(a->access.ownerMenu);
            else
                s.Enter(a->access.roomMenu);
            return;
        }
        const int n = std::atoi(line.c_str());
        s.SetSetting("act.n", std::to_string(n));
        // Finish returns here without passing through Start, so the text of the previous message
        // has to be cleared at this point as well.
        s.SetSetting("act.text", "");
        if (!a->Find(s, n)) {
            s.Print("\r\n◆入力データが正しくありません◆");
            s.Enter(a->Menu("BAD1"));
            return;
        }
        a->Named(s);
    }));

    // Delete and hold: the deletion message, its confirmation, the scope.
    menus.push_back(Ask(a->Menu("DELTEXT"), "\r\n削除メッセージ (改行のみ: なし)\r\n：", [a](CHostSession& s, const std::string& line) {
        s.SetSetting("act.text", line);
        // An empty line skips the confirmation: "del" goes straight to SCOPE and "mark" to DOHOLD.
        // With a text both pass through TEXTOK first.
        const bool del = s.Setting("act.kind") == "del";
        if (!line.empty())
            s.Enter(a->Menu("TEXTOK"));
        else
            s.Enter(a->Menu(del ? "SCOPE" : "DOHOLD"));
    }));
    menus.push_back(Ask(a->Menu("TEXTOK"), "\r\n確認 (1:登録 2:やめる)\r\n：", [a](CHostSession& s, const std::string& line) {
        // Declining drops only the message text; the deletion or hold itself goes on without one.
        if (line != "1")
            s.SetSetting("act.text", "");
        s.Enter(a->Menu(s.Setting("act.kind") == "del" ? "SCOPE" : "DOHOLD"));
    }));
    menus.push_back(Ask(a->Menu("SCOPE"), "\r\n削除範囲 (1:この発言 2:コメントも)\r\n：", [a](CHostSession& s, const std::string& line) {
        const std::string text = s.Setting("act.text");
        // Any other answer leaves the marks alone and just ends the action. The choice "2" is
        // recorded on the named message; no marks of its comments are written here.
        if (line == "1" || line == "2")
            a->Change(s, [&](HostMessageMarks& m) {
                m.deleted = true;
                m.deletionText = text;
                m.withComments = line == "2";
            });
        a->Finish(s);
    }));
    menus.push_back(Ask(a->Menu("DOHOLD"), "\r\n保留にしますか (1:する 2:しない)\r\n：", [a](CHostSession& s, const std::string& line) {
        const std::string text = s.Setting("act.text");
        if (line == "1")
            a->Change(s, [&](HostMessageMarks& m) {
                // The hold keeps its text in the same field as a deletion does, which is why
                // lifting the hold has to clear it.
                m.held = true;
                m.deletionText = text;
            });
        a->Finish(s);
    }));
    // A message on hold: the offer to lift the hold.
    menus.push_back(Ask(a->Menu("LIFT"), "\r\n確認 保留を解除しますか (1:解除 2:やめる)\r\n：", [a](CHostSession& s, const std::string& line) {
        // Lifting takes two confirmations, here and in DOLIFT; nothing is changed before the
        // second.
        if (line == "1") {
            s.Enter(a->Menu("DOLIFT"));
            return;
        }
        // Declined: a room command asks for the next number, "E" ends it.
        if (s.Setting("act.via") == "room")
            s.Enter(a->Menu("NEXT"));
        else
            a->Finish(s);
    }));
    menus.push_back(Ask(a->Menu("DOLIFT"), "\r\n実行しますか (1:はい 2:いいえ)\r\n：", [a](CHostSession& s, const std::string& line) {
        if (line == "1")
            a->Change(s, [](HostMessageMarks& m) {
                m.held = false;
                m.deletionText.clear();
            });
        a->Finish(s);
    }));
    // Whatever is typed, a number as well as "E", leads back to the room.
    menus.push_back(Ask(a->Menu("NEXT"), "\r\n番号 (E:終了)\r\n：", [a](CHostSession& s, const std::string&) {
        s.Enter(a->access.roomMenu);
    }));

    // The comment target.
    menus.push_back(Ask(a->Menu("LINKHOW"), "\r\n1:コメント先の変更 2:やめる\r\n：", [a](CHostSession& s, const std::string& line) {
        if (line == "1")
            s.Enter(a->Menu("TARGET"));
        else
            a->Finish(s);
    }));
    // Shared by TARGET and TARGETAGAIN, so after an unknown number the same rules apply again.
    // With message 12 present, "12" stores 12, an empty line stores 0 for no target, and an
    // unknown 99 asks anew. The empty line must skip the lookup, as it would search for message 0.
    const auto target = [a](CHostSession& s, const std::string& line) {
        if (line == "E") {
            a->Finish(s);
            return;
        }
        const int n = std::atoi(line.c_str());
        if (!line.empty() && !a->Find(s, n)) {
            s.Print("\r\n◆該当する発言はありません◆");
            s.Enter(a->Menu("TARGETAGAIN"));
            return;
        }
        s.SetSetting("act.target", std::to_string(line.empty() ? 0 : n));
        s.Enter(a->Menu("TARGETOK"));
    };
    menus.push_back(Ask(a->Menu("TARGET"), "\r\nコメント先番号 (改行のみ: なし)\r\n：", target));
    menus.push_back(Ask(a->Menu("TARGETAGAIN"), "\r\n：", target));
    menus.push_back(Ask(a->Menu("TARGETOK"), "\r\n確認 (1:変更 2:やめる)\r\n：", [a](CHostSession& s, const std::string& line) {
        const int to = std::atoi(s.Setting("act.target").c_str());
        if (line == "1")
            a->Change(s, [&](HostMessageMarks& m) { m.commentOn = to; });
        a->Finish(s);
    }));

    // The title: a forum's room command takes an empty one as giving up; the
    // owner menu and a patio ask how far the change goes.
    menus.push_back(Ask(a->Menu("TITLE"), "\r\n新題名\r\n：", [a, patio](CHostSession& s, const std::string& line) {
        s.SetSetting("act.title", line);
        // In a patio an empty title passes on to the confirmation; HOW then leaves the message as
        // it is.
        if (line.empty() && !patio) {
            s.Enter(s.Setting("act.via") == "som" ? a->access.ownerMenu : a->access.roomMenu);
            return;
        }
        s.Enter(a->Menu("TITLEOK"));
    }));
    menus.push_back(Ask(a->Menu("TITLEOK"), "\r\n確認 (1:変更 2:やめる)\r\n：", [a](CHostSession& s, const std::string& line) {
        if (line != "1") {
            a->Finish(s);
            return;
        }
        // A room command changes this one title without asking for the scope and leaves
        // withComments as it was.
        if (s.Setting("act.via") == "room") {
            const std::string title = s.Setting("act.title");
            a->Change(s, [&](HostMessageMarks& m) { m.title = title; });
            a->Finish(s);
            return;
        }
        s.Enter(a->Menu("HOW"));
    }));
    menus.push_back(Ask(a->Menu("HOW"), "\r\n変更方法 (1:この発言 2:コメントも)\r\n：", [a](CHostSession& s, const std::string& line) {
        // Named lets a deleted message through for retitling, so the owner's and the setup's path
        // is stopped here, before anything is written.
        if (a->Marks(s, a->Number(s)).deleted) {
            s.Print("\r\n◆既に削除されています◆");
            a->Finish(s);
            return;
        }
        const std::string title = s.Setting("act.title");
        // Unlike in SCOPE, any answer carries out the change; only "2" extends it to the comments.
        if (!title.empty())
            a->Change(s, [&](HostMessageMarks& m) {
                m.title = title;
                m.withComments = line == "2";
            });
        a->Finish(s);
    }));

    // The own patio's setup menu and its message menu.
    if (patioMenu) {
        patioMenu->On("SETUP", [a](CHostSession& s, const std::string&) {
            if (!a->Keeps(s)) {
                s.Print("\r\n◆そのコマンドは使えません◆");
                return;
            }
            s.Enter(a->Menu("SETUPPW"));
        });
        HostMenu setupPw = Ask(a->Menu("SETUPPW"), "\r\nパスワード\r\n：", [a](CHostSession& s, const std::string& line) {
            // The callback is called without a test for null because SETUP, the way in, has
            // already checked it through Keeps. This menu must not be entered by another way
            // without that check.
            if (line != a->access.maintenancePassword(s)) {
                s.Print("\r\n◆パスワードが違います◆");
                s.Enter(a->Menu("SETUPBAD1"));
                return;
            }
            s.Print("\r\n設定メニュー\r\n1:所有者メッセージ 2:利用者パスワード 3:保守パスワード 5:利用方法\r\n"
                    "6:利用拒否ID 7:入会承認 8:発言の管理");
            s.Enter(a->Menu("SETUP"));
        });
        menus.push_back(setupPw.Masked());
        menus.push_back(Ask(a->Menu("SETUPBAD1"), "\r\n：", [a](CHostSession& s, const std::string&) { s.Enter(a->Menu("SETUPBAD2")); }));
        menus.push_back(Ask(a->Menu("SETUPBAD2"), "\r\n：", [a](CHostSession& s, const std::string&) { s.Enter(a->access.ownerMenu); }));
        menus.push_back(Ask(a->Menu("SETUP"), "\r\n＞", [a](CHostSession& s, const std::string& line) {
            // The callback gets every choice but "8", which belongs to the message menu here. If
            // it is missing or returns false, the member goes to the owner menu.
            if (line != "8" && a->access.setupItem && a->access.setupItem(s, line))
                return;
            s.Enter(line == "8" ? a->Menu("PMSG") : a->access.ownerMenu);
        }));
        menus.push_back(Ask(a->Menu("PMSG"), "\r\n2:削除 3:題名 4:コメント先 5:保留/公開 E:終了\r\n＞",
                            [a](CHostSession& s, const std::string& line) {
                                const char* kind = line == "2" ? "del" : line == "3" ? "title" : line == "4" ? "link"
                                                                      : line == "5" ? "mark" : nullptr;
                                if (!kind) {
                                    s.Enter(a->Menu("SETUP"));
                                    return;
                                }
                                // The number stays 0 until NUMBER asks for it. No password is
                                // asked again, as the setup menu was reached through SETUPPW.
                                a->Start(s, kind, "setup", 0);
                                s.Enter(a->Menu("NUMBER"));
                            }));
    }
    return menus;
}
