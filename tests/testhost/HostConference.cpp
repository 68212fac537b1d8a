/*
 * Produces the host's side of reading in conference rooms: texts laid out by byte columns in
 * Shift-JIS, and the commands that send them. AddRoomCommands puts the handlers on a room menu;
 * they look up the room through the access functions, build the whole answer as one string and
 * then print it. Read pointers live in the shared state under "place/room" and decide what counts
 * as unread, while a listing's progress is kept in session settings so that its pager can rebuild
 * the same rows.
 */
#include "testhost/HostConference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

// Columns are counted in bytes, which fits Shift-JIS on a terminal: a full-width character takes
// two bytes and two columns. A line already past the column is left as it is.
std::string Pad(std::string line, size_t column)
{
    if (line.size() < column)
        line.resize(column, ' ');
    return line;
}

// Cuts or fills to exactly width bytes; 16 hold eight full-width characters.
std::string Fixed(const std::string& sjis, size_t width)
{
    return Pad(sjis.substr(0, width), width);
}

// format must take exactly one int; the result is cut at 31 characters.
std::string Num(const char* format, int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Counted from the room's messages on each call, so the number shown follows from their commentOn
// values.
int CommentsOn(const HostRoom& room, int number)
{
    return static_cast<int>(std::count_if(room.messages.begin(), room.messages.end(),
                                          [&](const HostMessage& m) { return m.commentOn == number; }));
}

const HostMessage* Find(const HostRoom& room, int number)
{
    for (const HostMessage& m : room.messages)
        if (m.number == number)
            return &m;
    return nullptr;
}

// Every message ends with CR LF, which EndMessage relies on when it puts the mark on the last
// line.
std::string MessageText(const HostRoom& room, const HostMessage& m, bool longHeads)
{
    std::string head = room.zeroNumbers ? (longHeads ? Num("%05d/", m.number) : Num("%03d/", m.number))
                                        : (longHeads ? Num("%5d/", m.number) : Num("%3d/", m.number));
    // In the short form the ID starts at column 10, the handle at 20 and the title at 38; in the
    // long form at 12, 22 and 39. Padding after the number keeps these columns when it has more
    // digits than its format's width.
    head = Pad(head, longHeads ? 12 : 10) + Fixed(m.id, 8) + "  " + Fixed(Sjis(m.handle), 16);
    head = Pad(head, longHeads ? 39 : 38) + Sjis(m.title);
    std::string second = Num("(%02d)   ", room.number) + m.date;
    const int comments = CommentsOn(room, m.number);
    // A message that has comments but answers none shows 0 as its target here.
    if (m.commentOn > 0 || comments > 0)
        second = Pad(second, 23) + Num("%5d", m.commentOn) + Sjis(" へのコメント");
    if (comments > 0)
        second = Pad(second, 54) + std::to_string(comments) + Sjis(" 件");
    std::string out = head + "\r\n" + second + "\r\n";
    for (const std::string& l : m.body)
        out += Sjis(l) + "\r\n";
    return out;
}

// One answer being built, possibly over several rooms. printed and lastRoom count printed messages
// only, so a room with nothing unread doesn't become the room the session ends in. style is a
// reference and must outlive the reading.
struct Reading {
    const HostConferenceStyle& style;
    bool patio;
    int printed = 0;
    int lastRoom = 0;
    bool endMarkOnLastLine = false;  // of the message printed last
    std::string out = {};
};

// Ends the message printed last with the end mark, in its room's form.
void EndMessage(Reading& r)
{
    // "text" CR LF becomes "text \b" CR LF in this form, and "text" CR LF " \b" in the other.
    if (r.endMarkOnLastLine && r.out.size() >= 2 && r.out.compare(r.out.size() - 2, 2, "\r\n") == 0)
        r.out.insert(r.out.size() - 2, " \b");
    else
        r.out += " \b";
}

// false when the line went.
bool AddMessages(CHostSession& s, Reading& r, const HostRoom& room, int from)
{
    for (const HostMessage& m : room.messages) {
        if (m.number < from)
            continue;
        // Checked before a further message is added: with a limit of 2, a reading of exactly two
        // messages ends normally and a third one drops the line. The count runs over all rooms of
        // the reading. What was gathered is sent first, without the end mark of its last message.
        if (r.style.dropAfterMessages > 0 && r.printed == r.style.dropAfterMessages) {
            s.PrintBytes(r.out);
            s.Drop();
            return false;
        }
        // The mark closes the message before, so it must be written before endMarkOnLastLine takes
        // the value of this message's room.
        if (r.printed > 0)
            EndMessage(r);
        r.out += MessageText(room, m, r.style.longHeads);
        r.lastRoom = room.number;
        r.endMarkOnLastLine = room.endMarkOnLastLine;
        ++r.printed;
    }
    return true;
}

std::string Opening(HostMreOpening opening)
{
    switch (opening) {
    case HostMreOpening::DashLine: return Sjis("- 未読発言 -\r\n");
    case HostMreOpening::EmptyLine: return "\r\n";
    case HostMreOpening::Head: break;
    }
    return {};
}

void FinishReading(CHostSession& s, Reading& r)
{
    // In a forum every text ends with the end mark; a patio's last one ends at
    // its prompt.
    if (r.printed > 0 && !r.patio)
        EndMessage(r);
    s.PrintBytes(r.out);
}

// Keeps the stored order, which need not be by number. Without commentsToo only messages that
// answer no other remain.
std::vector<HostMessage> TitleRows(const HostRoom& room, int from, bool commentsToo)
{
    std::vector<HostMessage> rows;
    for (const HostMessage& m : room.messages)
        if (m.number >= from && (commentsToo || m.commentOn == 0))
            rows.push_back(m);
    return rows;
}

// from is an index into rows, not a message number. With three titles a page and five rows, the
// first call prints indexes 0 to 2 and stores "3"; the second prints the rest and enters the end
// menu.
void ListTitles(CHostSession& s, const std::string& menu, const HostRoom& room, const std::vector<HostMessage>& rows,
                const HostConferenceStyle& style, size_t from)
{
    std::string out;
    if (from == 0)
        out = Sjis("\r\n番号  ID        日付         TO   CO    題名\r\n");
    size_t i = from;
    for (int onPage = 0; i < rows.size(); ++i, ++onPage) {
        if (style.titlesPerPage > 0 && onPage == style.titlesPerPage)
            break;
        const HostMessage& m = rows[i];
        // "26/12/20 10:30" becomes "12/20 10:30"; a shorter date leaves eleven blanks so the
        // columns stay in line.
        const std::string date = m.date.size() >= 14 ? m.date.substr(3) : std::string(11, ' ');
        std::string line = Num("%4d  ", m.number) + Fixed(m.id, 8) + "  " + Pad(date, 11) + "  ";
        line += Num("%4d ", m.commentOn) + Num("%4d  ", CommentsOn(room, m.number)) + Sjis(m.title);
        if (m.title.empty())
            line = line.substr(0, 27);  // the line ends before the comment columns
        out += line + "\r\n";
    }
    s.PrintBytes(out);
    if (i < rows.size()) {
        s.SetSetting("titles.next", std::to_string(i));
        s.Enter(menu + ".MORE");
    } else {
        s.Enter(menu + ".END");
    }
}

}  // namespace

// "1-3,5" gives 1, 2, 3, 5. Repeated numbers stay repeated, a backward range such as "5-3" gives
// nothing, and a part without digits gives 0. A range yields at most 1000 numbers, so a huge upper
// end can't fill the memory. Empty text gives an empty list.
std::vector<int> HostRanges(const std::string& text)
{
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t comma = text.find(',', i);
        const std::string part = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        const size_t dash = part.find('-');
        const int a = std::atoi(part.c_str());
        const int b = dash == std::string::npos ? a : std::atoi(part.c_str() + dash + 1);
        for (int n = a; n <= b && n - a < 1000; ++n)
            out.push_back(n);
        if (comma == std::string::npos)
            break;
        i = comma + 1;
    }
    return out;
}

// The highest number, not the last stored, as messages may stand out of order; 0 for an empty
// room.
int HostRoom::Latest() const
{
    int n = 0;
    for (const HostMessage& m : messages)
        n = std::max(n, m.number);
    return n;
}

std::string RoomListText(const std::vector<HostRoom>& rooms)
{
    std::string out = Sjis("\r\n番号　発言 (未読) 　最新　　会議室名");
    for (const HostRoom& r : rooms) {
        if (!r.listed)
            continue;
        // The date comes from the message stored last; a room without one shows this fixed date.
        std::string date = "12/20";
        if (!r.messages.empty() && r.messages.back().date.size() >= 8)
            date = r.messages.back().date.substr(3, 5);
        out += "\r\n" + Num("%2d ", r.number) + Num("%7d ", r.Latest()) + Num("(%4d)   ", r.unread) + date + "   " +
               Sjis(r.name);
    }
    return out;
}

std::vector<HostMenu> AddRoomCommands(HostMenu& menu, const HostRoomAccess& access, const HostConferenceStyle& style,
                                     std::shared_ptr<HostConferenceState> state)
{
    // The handlers run after this call, so they capture copies of the name, access and style, and
    // share the state.
    const std::string name = menu.name;
    const auto key = [access](CHostSession& s, int room) { return access.place(s) + "/" + std::to_string(room); };
    menu.OnPrefix("MRE ROO:", [=](CHostSession& s, const std::string& line) {
        const std::vector<HostRoom>* rooms = access.rooms(s);
        if (!rooms)
            return;
        // "MRE ROO:" has eight characters and " MOD:" five. "MRE ROO:3 MOD:12" leaves "3 MOD:12":
        // atoi stops at the blank and gives room 3, and the text after the mark gives message 12.
        const std::string arg = line.substr(8);
        const size_t mod = arg.find(" MOD:");
        Reading r{style, access.patio};
        r.out = Opening(style.opening);
        if (mod != std::string::npos) {
            const int number = std::atoi(arg.c_str());
            const int from = std::atoi(arg.c_str() + mod + 5);
            const auto room = std::find_if(rooms->begin(), rooms->end(), [&](const HostRoom& h) { return h.number == number; });
            // The starting message must exist itself; a gap in the numbers is not skipped to the
            // next one.
            if (room == rooms->end() || !Find(*room, from)) {
                s.Print("\r\n◆その発言はありません◆");
                return;
            }
            // When the line went, the handler must end here: the pointer stays, so this room's
            // messages still count as unread.
            if (!AddMessages(s, r, *room, from))
                return;
            state->pointers[key(s, number)] = room->Latest();
        } else {
            for (int number : HostRanges(arg)) {
                for (const HostRoom& room : *rooms) {
                    if (room.number != number)
                        continue;
                    // A room without a pointer gets 0 and is read from message 1. The pointer
                    // moves after each room, so if the line drops in a later room, the earlier
                    // ones stay read. Unknown room numbers are passed over.
                    int& pointer = state->pointers[key(s, number)];
                    if (!AddMessages(s, r, room, pointer + 1))
                        return;
                    pointer = room.Latest();
                }
            }
            if (r.printed == 0) {
                // The opening already in r.out is dropped here; the notice replaces the whole
                // answer.
                s.Print("\r\n◆未読発言はありません◆");
                return;
            }
        }
        FinishReading(s, r);
        // Moves the session into the room of the message printed last, so later commands such as
        // "RC" apply to that room.
        if (r.printed > 0) {
            s.SetSetting(access.roomSetting, std::to_string(r.lastRoom));
            s.Enter(access.roomMenu);
        }
    });
    // One message by its number, printed as the unread reading prints it.
    menu.OnPrefix("#", [=](CHostSession& s, const std::string& line) {
        // Leaves the read pointer and the menu as they are. Being in no room gives the same notice
        // as an unknown number.
        const HostRoom* room = access.room(s);
        const HostMessage* m = room ? Find(*room, std::atoi(line.c_str() + 1)) : nullptr;
        if (!m) {
            s.Print("\r\n◆該当する発言はありません◆");
            return;
        }
        Reading r{style, access.patio};
        r.out = "\r\n";
        r.out += MessageText(*room, *m, style.longHeads);
        r.printed = 1;
        r.endMarkOnLastLine = room->endMarkOnLastLine;
        FinishReading(s, r);
    });
    menu.OnPrefix("RC ", [=](CHostSession& s, const std::string& line) {
        const HostRoom* room = access.room(s);
        if (!room)
            return;
        const int n = std::atoi(line.c_str() + 3);
        // The pointer names the last message read: after "RC 7" the unread reading starts at 8,
        // and "RC 0" makes everything unread. With 12 as the latest, "RC 50" sets 12 and says so;
        // a number in range is set without an answer.
        int& pointer = state->pointers[key(s, room->number)];
        if (n < 0 || n > room->Latest()) {
            pointer = room->Latest();
            s.Print("\r\n有効範囲外の番号なので " + std::to_string(pointer) + " にセットしました");
            return;
        }
        pointer = n;
    });
    for (const char* word : {"RT", "RM"}) {
        const bool commentsToo = std::string(word) == "RT";
        menu.OnPrefix(word, [=](CHostSession& s, const std::string& line) {
            const HostRoom* room = access.room(s);
            if (!room)
                return;
            std::string arg = line.substr(2);
            int from = 0;
            // The number after the pointer may not exist, so it isn't looked up; with nothing
            // unread the empty rows below bring the notice. A number that was typed must exist.
            if (arg == "N") {
                from = state->pointers[key(s, room->number)] + 1;
            } else {
                from = std::atoi(arg.c_str());
                if (!Find(*room, from)) {
                    s.Print("\r\n◆その発言はありません◆");
                    return;
                }
            }
            const std::vector<HostMessage> rows = TitleRows(*room, from, commentsToo);
            if (rows.empty()) {
                s.Print("\r\n◆その発言はありません◆");
                return;
            }
            // Stored for the pager, which makes the rows again. The starting number is kept rather
            // than the pointer, so the rows don't depend on where the pointer stands later.
            s.SetSetting("titles.all", commentsToo ? "1" : "0");
            s.SetSetting("titles.from", std::to_string(from));
            ListTitles(s, name, *room, rows, style, 0);
        });
    }
    // The pager of a listing ("more>", an empty line goes on) and its end ("＞",
    // "E" goes back to the room).
    HostMenu more = HostMenu::Make(name + ".MORE", "more>");
    more.Otherwise([=](CHostSession& s, const std::string&) {
        const HostRoom* room = access.room(s);
        if (!room) {
            s.Enter(name);
            return;
        }
        // titles.from is a message number that selects the rows, titles.next an index into them;
        // both come from the listing under way.
        const std::vector<HostMessage> rows =
            TitleRows(*room, std::atoi(s.Setting("titles.from").c_str()), s.Setting("titles.all") == "1");
        ListTitles(s, name, *room, rows, style, static_cast<size_t>(std::atoi(s.Setting("titles.next").c_str())));
    });
    HostMenu end = HostMenu::Make(name + ".END", "\r\n＞");
    // Any line goes back to the room menu, not just "E".
    end.Otherwise([=](CHostSession& s, const std::string&) { s.Enter(name); });
    // ListTitles enters these two by names made from the room menu's name, so both must be added
    // along with it.
    return {more, end};
}
