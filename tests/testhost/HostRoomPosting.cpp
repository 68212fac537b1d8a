// Posting in a room of the test host: "COM" (a new message) and "RE n" (a
// comment on message n) open the text input, where "SUB:" names the title and
// "RE:" the comment target of a new message, and "/POST" posts the text; "/E"
// gives it up. A read-only room and a room that takes no posts answer with a
// "－" notice, a comment on a number the room does not hold with a "◆" notice.

#include "testhost/HostConference.h"

#include <algorithm>
#include <cstdlib>

#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

// The posting branch and HoldsNumber() both build their key here, so they meet in the same entry
// of state.latest. A place "A" and room 3 give "A/3".
std::string Key(const HostRoomAccess& access, CHostSession& s, int room)
{
    return access.place(s) + "/" + std::to_string(room);
}

// A number counts as held when the room lists it, or when it was given to a post made during the
// run. With room.Latest() at 10 and a counter at 12, 11 and 12 are held and 13 is not.
bool HoldsNumber(const HostRoom& room, HostConferenceState& state, const std::string& key, int number)
{
    for (const HostMessage& m : room.messages)
        if (m.number == number)
            return true;
    std::lock_guard<std::mutex> lock(state.mutex);
    // find() rather than [], so that a mere check leaves no zero counter behind.
    const auto it = state.latest.find(key);
    return it != state.latest.end() && number > room.Latest() && number <= it->second;
}

// Settings last as long as the session, so leftovers of an earlier text are reset before the text
// menu is entered.
void StartText(CHostSession& s, const std::string& menu, int target)
{
    s.SetSetting("post.target", std::to_string(target));
    s.SetSetting("post.title", "");
    s.SetSetting("post.re", "");
    s.SetSetting("post.text", "");
    s.SetSetting("post.header", "1");
    s.SetSetting("post.count", "0");
    s.Print("\r\n発言を入力してください (題名は SUB:、コメント先は RE: で指定、終了は行頭で/E)\r\n");
    s.Enter(menu);
}

}  // namespace

std::vector<HostPost> HostConferenceState::Posts()
{
    std::lock_guard<std::mutex> lock(mutex);
    return posts;
}

std::map<std::string, HostMessageMarks> HostConferenceState::Marks()
{
    std::lock_guard<std::mutex> lock(mutex);
    return marks;
}

// The caller must add the returned menu to the scenario, because Enter() ends the session on a
// name it cannot find. The actions hold copies of access and of the shared pointer, which keeps
// the state alive as long as they exist.
std::vector<HostMenu> AddRoomPosting(HostMenu& menu, const HostRoomAccess& access,
                                     std::shared_ptr<HostConferenceState> state)
{
    const std::string textMenu = menu.name + ".TEXT";
    // False means that the member is in no room, and the caller prints that notice. A refusal
    // prints its own notice and returns true.
    const auto start = [=](CHostSession& s, int target) {
        const HostRoom* room = access.room(s);
        if (!room)
            return false;
        if (room->readOnly || room->refusesPosts) {
            s.Print("\r\n－この会議室には書き込みできません－");
            return true;
        }
        if (target > 0 && !HoldsNumber(*room, *state, Key(access, s, room->number), target)) {
            s.Print("\r\n◆該当する発言はありません◆");
            return true;
        }
        StartText(s, textMenu, target);
        return true;
    };
    menu.On("COM", [=](CHostSession& s, const std::string&) {
        if (!start(s, 0))
            s.Print("\r\n◆会議室に入ってから発言してください◆");
    });
    menu.OnPrefix("RE ", [=](CHostSession& s, const std::string& line) {
        // Skips the three bytes of "RE ", so "RE 12" gives 12.
        if (!start(s, std::atoi(line.c_str() + 3)))
            s.Print("\r\n◆会議室に入ってから発言してください◆");
    });

    // The text: the header lines come first, every line is taken without a
    // prompt.
    HostMenu text = HostMenu::Make(textMenu, "");
    text.Otherwise([=](CHostSession& s, const std::string& line) {
        s.NoPrompt();
        const HostRoom* room = access.room(s);
        // The room is looked up again for each line, and a null one must leave here because /POST
        // reads room->number.
        if (line == "/E" || !room) {
            s.Print("\r\n－発言を中止しました－");
            s.Enter(access.roomMenu);
            return;
        }
        if (line == "/POST") {
            HostPost post;
            post.place = access.place(s);
            post.room = room->number;
            post.commentOn = std::atoi(s.Setting("post.target").c_str());
            post.title = s.Setting("post.title");
            post.reLine = s.Setting("post.re");
            // The setting keeps the whole header line, hence the offset 3: "RE:15" replaces the
            // target by 15, while "RE:NON" or a bare "RE:" leaves it.
            if (post.reLine.size() > 3 && post.reLine.compare(3, 3, "NON") != 0)
                post.commentOn = std::atoi(post.reLine.c_str() + 3);
            // The count tells no text at all from one empty line, since post.text is empty in both
            // cases.
            if (s.Setting("post.count") != "0") {
                const std::string body = s.Setting("post.text");
                size_t at = 0;
                for (size_t end; (end = body.find('\n', at)) != std::string::npos; at = end + 1)
                    post.lines.push_back(body.substr(at, end - at));
                // The last line has no "\n" after it, so the loop leaves it over: "a\nb" yields
                // "a" there and "b" here.
                post.lines.push_back(body.substr(at));
            }
            {
                // Numbering and storing share one lock, so two sessions cannot take the same
                // number.
                std::lock_guard<std::mutex> lock(state->mutex);
                int& latest = state->latest[Key(access, s, room->number)];
                // A new counter starts at 0, so a room whose Latest() is 10 gives 11 first and
                // then 12.
                latest = std::max(latest, room->Latest()) + 1;
                post.number = latest;
                state->posts.push_back(post);
            }
            s.Print("\r\n－発言番号 " + std::to_string(post.number) + " で登録しました－");
            s.Enter(access.roomMenu);
            return;
        }
        if (s.Setting("post.header") == "1") {
            if (line.rfind("SUB:", 0) == 0) {
                s.SetSetting("post.title", line.substr(4));
                return;
            }
            if (line.rfind("RE:", 0) == 0) {
                s.SetSetting("post.re", line);
                return;
            }
            // The first line that is no header closes the header and is itself text. A later
            // "SUB:" line is then text too.
            s.SetSetting("post.header", "0");
        }
        const int count = std::atoi(s.Setting("post.count").c_str());
        s.SetSetting("post.text", count == 0 ? line : s.Setting("post.text") + "\n" + line);
        s.SetSetting("post.count", std::to_string(count + 1));
    });
    return {text};
}
