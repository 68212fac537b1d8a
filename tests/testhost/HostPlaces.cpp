/*
 * Builds the places of the test host from a HostWorld: forums with their rooms and libraries,
 * patios, the weekly notices and small root services, each as menus of the scenario. AddPlaces
 * copies the world into a shared object, which the handlers capture, and registers the menus.
 * While a session runs, handlers find its place again through settings such as "forum", "room",
 * "lib" and "patio", so these must be stored before a menu that reads them is entered. GoForum and
 * PatioId decide whether joining, a password or an agreement comes first; ShowForum and ShowPatio
 * complete the entry.
 */
#include "testhost/HostPlaces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

constexpr const char* kTopPrompt = "\r\n＞";
constexpr const char* kForumPrompt = "\r\nFORUM>";

// Changes only the bytes a to z, whatever the locale. The second byte of a Shift_JIS character can
// fall in that range, so this suits ASCII codes and commands, not titles.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The argument after a command word: "MES  3" from position 4 gives "3". A line that ends before
// it, or holds only spaces there, gives an empty string; spaces at the end are kept.
std::string Rest(const std::string& line, size_t from)
{
    const size_t a = line.find_first_not_of(' ', from);
    return a == std::string::npos ? std::string() : line.substr(a);
}

bool Has(const std::vector<int>& v, int n)
{
    return std::find(v.begin(), v.end(), n) != v.end();
}

// The world with its lookups, which ignore case and take the first match. They return pointers
// into w, or null, so the lists must not grow or shrink once handlers are in use.
struct World {
    HostWorld w;

    const HostForum* Forum(const std::string& code) const
    {
        for (const HostForum& f : w.forums)
            if (Upper(f.code) == Upper(code))
                return &f;
        return nullptr;
    }
    // Works for any list whose elements have a code; the caller names the list, so no World object
    // is needed.
    template <class Place>
    static const Place* ByCode(const std::vector<Place>& places, const std::string& code)
    {
        for (const Place& p : places)
            if (Upper(p.code) == Upper(code))
                return &p;
        return nullptr;
    }
    const HostPatio* Patio(const std::string& id) const
    {
        for (const HostPatio& p : w.patios)
            if (Upper(p.id) == Upper(id))
                return &p;
        return nullptr;
    }
};

const HostRoom* FindRoom(const std::vector<HostRoom>& rooms, int n)
{
    for (const HostRoom& r : rooms)
        if (r.number == n)
            return &r;
    return nullptr;
}

// The room numbers a place has: its rooms with messages when it has them.
bool HasRoom(const std::vector<int>& rooms, const std::vector<HostRoom>& conference, int n)
{
    // With a conference the plain number list is not consulted at all, and a refused room counts
    // as one that doesn't exist.
    if (conference.empty())
        return Has(rooms, n);
    const HostRoom* r = FindRoom(conference, n);
    return r && !r->refused;
}

// Gives a place that lists only numbers the same form as one with messages, so RoomListText can
// show both. Number 3 becomes the room "会議室3".
std::vector<HostRoom> PlainRooms(const std::vector<int>& numbers)
{
    std::vector<HostRoom> out;
    for (int n : numbers) {
        HostRoom r;
        r.number = n;
        r.name = "会議室" + std::to_string(n);
        out.push_back(r);
    }
    return out;
}

// Only the number is set; the other fields keep their defaults.
std::vector<HostLibrary> PlainLibraries(const std::vector<int>& numbers)
{
    std::vector<HostLibrary> out;
    for (int n : numbers) {
        HostLibrary l;
        l.number = n;
        out.push_back(l);
    }
    return out;
}

bool HasLibrary(const HostForum& f, int n)
{
    for (const HostLibrary& l : f.library)
        if (l.number == n)
            return true;
    return false;
}

std::string TitleLine(const HostForum& f)
{
    // The name to show can differ from the code the forum is looked up by; without one the code is
    // shown.
    const std::string name = f.goName.empty() ? f.code : f.goName;
    switch (f.titleLine) {
    case HostTitleLine::Blanks: return Sjis("＜" + f.title + "＞    " + name);
    case HostTitleLine::GoOr: return Sjis("＜" + f.title + "＞ GO " + name + " or MES " + name);
    // Leaves the switch for the return below it, which also covers a value outside the
    // enumeration.
    case HostTitleLine::Go: break;
    }
    return Sjis("＜" + f.title + "＞ GO " + name);
}

// The forum's entry: the opening lines and the title line, then its prompt
// (the forum prompt, or the menu and "＞" in the menu form).
void ShowForum(CHostSession& s, const HostForum& f)
{
    std::string out = "\r\n";
    for (const std::string& l : f.opening)
        out += Sjis(l) + "\r\n";
    out += TitleLine(f);
    // Stores the code as the world spells it, not as the member typed it. The forum's menus look
    // their forum up through this setting, so it comes before Enter.
    s.SetSetting("forum", f.code);
    // GoForum switches the menu form on again at each entry, so "SET MEN OFF" lasts only for the
    // current visit.
    const bool menu = f.menuForm && s.Setting("forum.men") != "OFF";
    if (menu)
        out += Sjis("\r\n1:電子会議 2:ライブラリ\r\n3:オプション\r\nE:終了");
    // The text has already been through Sjis, so it goes out as bytes; Print is for the UTF-8
    // literals.
    s.PrintBytes(out);
    s.Enter(menu ? "FORUMMENU" : "FORUM");
}

// An unknown name ends at TOP, someone who hasn't joined gets the join menu, and everyone else
// goes straight into the forum.
void GoForum(CHostSession& s, const World& world, const std::string& code)
{
    const HostForum* f = world.Forum(code);
    if (!f) {
        s.Print("\r\n◆そのような名前はありません◆\r\n");
        s.Print("\r\n1:メール 2:フォーラム\r\n3:パティオ");
        s.Enter("TOP");
        return;
    }
    s.SetSetting("forum.men", "ON");
    // Joining doesn't change the shared world. The session's own "joined." setting stands in for
    // membership, so one session's joining leaves the others as they were.
    if (!f->member && s.Setting("joined." + f->code) != "1") {
        // Stored before the member has joined, because the registration step finds the forum
        // through it.
        s.SetSetting("forum", f->code);
        // Ends without a line break, because the prompt of FORUMJOIN carries on the same line with
        // choice 3.
        s.PrintBytes("\r\n" + TitleLine(*f) + "\r\n" + Sjis("1:案内 2:見学 "));
        s.Enter("FORUMJOIN");
        return;
    }
    ShowForum(s, *f);
}

void ShowPatio(CHostSession& s, const HostPatio& p)
{
    s.SetSetting("patio", p.id);
    if (p.approval) {
        s.Print("\r\n◆パティオ設定者による入会承認が必要です◆\r\n");
        s.Enter("TOP");
        return;
    }
    // The owner sees the owner message and the applicants waiting.
    const std::string opening = p.owner && Upper(p.id) == Upper(s.UserId()) ? PatioOwnerOpening(*p.owner) : "";
    // The opening comes back already converted, so only the heading passes through Sjis here.
    const std::string out = Sjis("\r\n" + p.title + " へようこそ") + opening +
                            RoomListText(p.conference.empty() ? PlainRooms(p.rooms) : p.conference);
    s.PrintBytes(out);
    s.Enter("PATIO");
}

void PatioId(CHostSession& s, const World& world, const std::string& line)
{
    // An empty line means the user's own patio, whether from Enter at the ID prompt or from "MOV "
    // with nothing after it. Only that form skips the password and the agreement; an ID typed out
    // goes through both, even the user's own.
    const std::string id = line.empty() ? s.UserId() : line;
    const HostPatio* p = world.Patio(id);
    if (!p) {
        s.Print("\r\n◆そのパティオはありません◆");
        s.Enter("TOP");
        return;
    }
    // The password and agreement menus look the patio up through this setting, so it is stored
    // before either is entered.
    s.SetSetting("patio", p->id);
    const bool own = line.empty();
    // The password comes before the agreement. This function ends here, so PATIOPW makes the
    // agreement check itself once the password is right.
    if (!own && !p->password.empty()) {
        s.Enter("PATIOPW");
        return;
    }
    if (!own && p->agreement && s.Setting("joined." + p->id) != "1") {
        s.Enter("PATIOAGREE");
        return;
    }
    ShowPatio(s, *p);
}

std::string NoticeText(const HostWeeklyNotice& n, int number)
{
    char head[32];
    // The number is padded to two places, so 3 gives "No. 3 ". The buffer has room for any int.
    std::snprintf(head, sizeof head, "No.%2d ", number);
    std::string out = std::string(head) + n.date + "  " + Sjis(n.title) + "\r\n";
    for (const std::string& l : n.body)
        out += Sjis(l) + "\r\n";
    return out;
}

// Prints one notice per call and stops while further numbers remain, leaving the request and the
// position in the session for WEEKLYMORE. With "1,3" it prints notice 1 and stores "1,3" and
// position 1; the next call gets "3", prints that and ends at WEEKLY.
void ShowNotices(CHostSession& s, const World& world, const std::string& line)
{
    const std::vector<int> numbers = HostRanges(line);
    std::string out;
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        // Numbers outside the list are passed over silently; when none is valid, only the closing
        // text appears. Notices count from 1, the vector from 0.
        if (n < 1 || n > static_cast<int>(world.w.weekly.size()))
            continue;
        out += NoticeText(world.w.weekly[static_cast<size_t>(n - 1)], n);
        if (i + 1 < numbers.size()) {
            // The prompt "\r\n＞" of the pager follows.
            s.PrintBytes(out + Sjis("続き (改行で次文書　E:終了)"));
            // This is an index into the numbers asked for, not the number of a notice.
            s.SetSetting("weekly.rest", std::to_string(i + 1));
            s.SetSetting("weekly.asked", line);
            s.Enter("WEEKLYMORE");
            return;
        }
    }
    s.PrintBytes(out + Sjis("表示終了"));
    s.Enter("WEEKLY");
}

}  // namespace

// Used both for "GO NEW" and for the login banner. The last title has no line break after it,
// because the prompt that follows begins with one.
std::string WeeklyListText(const HostWorld& world)
{
    std::string out = Sjis("今週のお知らせ    NEW\r\n番号  題名\r\n");
    for (size_t i = 0; i < world.weekly.size(); ++i) {
        // Room for a number of four digits with its spaces and the terminator; snprintf would cut
        // off a longer one.
        char num[8];
        std::snprintf(num, sizeof num, " %2d  ", static_cast<int>(i + 1));
        out += std::string(num) + Sjis(world.weekly[i].title);
        if (i + 1 < world.weekly.size())
            out += "\r\n";
    }
    if (world.weeklyPromptText)
        out += Sjis("\r\n番号またはコマンドを入力してください");
    return out;
}

// TOP must already be in the scenario. The mail menus are optional, but they get the commands of
// the places only if they were added before this call, because Find looks for them now.
void AddPlaces(CHostScenario& sc, const HostWorld& hw)
{
    // The handlers run long after this call, so they share this copy and the caller's world need
    // not outlive it.
    auto world = std::make_shared<World>(World{hw});
    // Filled below, once the forum's commands exist.
    auto bulletin = std::make_shared<HostBulletinAccess>();
    // Done once before any handler exists, so the rest of the code reads only library and never
    // the plain numbers.
    for (HostForum& f : world->w.forums)
        if (f.library.empty())
            f.library = PlainLibraries(f.libraries);
    // The mail service's entry commands reach the mail menu from every place.
    std::vector<HostCommand> carried;
    // Collected before TOP gets its new commands, and copied, since the menu's own list is changed
    // below.
    for (const HostCommand& c : sc.Menu("TOP").commands)
        if (c.text == "MAIL" || c.text == "GO NEWMAIL")
            carried.push_back(c);
    const auto globals = [world, carried, bulletin](HostMenu& m) {
        // Put at the front, ahead of the "GO " prefix added next, which fits "GO NEWMAIL" as well.
        m.commands.insert(m.commands.begin(), carried.begin(), carried.end());
        m.OnPrefix("GO ", [world, bulletin](CHostSession& s, const std::string& line) {
            // The fixed names are compared in capitals, and so is the boards list, whose entries
            // must therefore be written in capitals; the other lookups ignore case. The order of
            // the tests matters: a forum whose code equals an earlier name can't be reached by GO.
            const std::string target = Upper(Rest(line, 3));
            if (target == "PATIOID") {
                s.Enter("PATIOID");
            } else if (target == "BILL") {
                s.Print("\r\n請求明細\r\n今月のご利用額 0円");
                s.Enter("BILL");
            } else if (target == "CLIP") {
                s.Enter("CLIP");
            } else if (target == "NEW") {
                if (world->w.weekly.empty()) {
                    s.Print("\r\n－現在情報はありません－");
                    s.Enter("TOP");
                    return;
                }
                s.PrintBytes("\r\n" + WeeklyListText(world->w));
                s.Enter("WEEKLY");
            } else if (World::ByCode(world->w.outsideBoards, target)) {
                EnterOutsideBoard(s, target);
            } else if (World::ByCode(world->w.outsideAnnouncements, target)) {
                EnterOutsideAnnouncements(s, *bulletin, *world->w.bulletinState, target);
            } else if (std::find(world->w.boards.begin(), world->w.boards.end(), target) != world->w.boards.end()) {
                s.Print("\r\n掲示板です");
                s.Enter("BBS");
            } else {
                // Whatever is left is taken for a forum, and GoForum reports a name that doesn't
                // exist.
                GoForum(s, *world, target);
            }
        });
        m.OnPrefix("MOV ", [world](CHostSession& s, const std::string& line) { PatioId(s, *world, Rest(line, 4)); });
        m.On("TT", [](CHostSession& s, const std::string&) { s.Enter("TOP"); });
        m.On("BYE", [](CHostSession& s, const std::string&) { s.Logout(); });
    };
    globals(sc.Menu("TOP"));
    for (const char* other : {"MAIL"})
        if (sc.Find(other))
            globals(sc.Menu(other));

    HostMenu forum = HostMenu::Make("FORUM", kForumPrompt);
    const auto forumCommands = [world, bulletin](HostMenu& m) {
        // Accepted without output or a change of menu; with no entry of its own the line would be
        // left to the menu's fallback.
        m.On("SEND OFF", [](CHostSession&, const std::string&) {});
        m.OnPrefix("SET ", [](CHostSession& s, const std::string& line) {
            // Acts only in the menu form. Any other SET line in a forum's menus is taken without
            // effect.
            if (Upper(line) == "SET MEN OFF" && s.MenuName() == "FORUMMENU") {
                s.SetSetting("forum.men", "OFF");
                s.Enter("FORUM");
            }
        });
        m.On("MES", [world](CHostSession& s, const std::string&) {
            const HostForum* f = world->Forum(s.Setting("forum"));
            if (f && !f->conference.empty())
                s.PrintBytes(Sjis("\r\n電子会議室のご案内\r\n本日も書き込みをお待ちしています") +
                             RoomListText(f->conference));
            else
                s.Print("\r\n番号 会議室名\r\n   1 雑談\r\n   2 質問");
            s.Enter("CONF");
        });
        m.OnPrefix("MES ", [world](CHostSession& s, const std::string& line) {
            // Text that is not a number becomes 0 and is refused like any room the forum doesn't
            // have.
            const int n = std::atoi(Rest(line, 4).c_str());
            const HostForum* f = world->Forum(s.Setting("forum"));
            if (!f || !HasRoom(f->rooms, f->conference, n)) {
                s.Print("\r\n◆その会議室はありません◆");
                s.Enter("FORUMGT");
                return;
            }
            // The parsed number is stored rather than the text, so "MES 3 x" leaves "3".
            s.SetSetting("room", std::to_string(n));
            s.Print("会議室 " + std::to_string(n) + " の案内\r\nここは会議室です\r\n未読 0 件");
            // Null when the forum lists only room numbers; such a room has no read-only mark to
            // show.
            const HostRoom* room = FindRoom(f->conference, n);
            if (room && room->readOnly)
                s.Print("\r\n－この会議室はリードオンリーです－");
            s.Enter("ROOM");
        });
        m.On("LIB", [world](CHostSession& s, const std::string&) {
            const HostForum* f = world->Forum(s.Setting("forum"));
            if (f)
                s.PrintBytes(Sjis("\r\nライブラリのご案内\r\n新しいデータをどうぞ\r\n") + LibraryListText(f->library));
            s.Enter("LIBS");
        });
        m.OnPrefix("LIB ", [world](CHostSession& s, const std::string& line) {
            const int n = std::atoi(Rest(line, 4).c_str());
            const HostForum* f = world->Forum(s.Setting("forum"));
            if (!f || !HasLibrary(*f, n)) {
                s.Print("\r\n◆そのライブラリはありません◆");
                s.Enter("FORUMGT");
                return;
            }
            s.SetSetting("lib", std::to_string(n));
            s.Enter("LIB");
        });
        m.On("SYM", [world](CHostSession& s, const std::string&) {
            const HostForum* kept = world->Forum(s.Setting("forum"));
            // A forum with an owner state opens the keeper's menu here; the others show a fixed
            // list of IDs.
            if (kept && kept->owner) {
                EnterOwnerSysopMenu(s);
                return;
            }
            s.Print("\r\n送信先ID一覧\r\n   1 KV00002");
            // With the mail service the list's numbers write a mail to the sysop.
            s.Enter(s.Scenario().Find("SYSOPMAIL") ? "SYSOPMAIL" : "FORUMGT");
        });
        AddBulletinCommands(m, *bulletin, world->w.bulletinState);
    };
    // The access must be complete before forumCommands runs for the first time, since that hands
    // it on to AddBulletinCommands. BulletinMenus below is the first use of both.
    bulletin->announcements = [world](CHostSession& s) -> const HostAnnouncements* {
        // An announcement place outside the forums takes precedence while its setting holds a
        // name. With an empty setting the current forum's own announcements apply; the board below
        // follows the same rule.
        if (const std::string outside = s.Setting("bulletin.outside"); !outside.empty())
            return World::ByCode(world->w.outsideAnnouncements, outside);
        const HostForum* f = world->Forum(s.Setting("forum"));
        return f ? &f->announcements : nullptr;
    };
    bulletin->board = [world](CHostSession& s) -> const HostBoard* {
        if (const std::string outside = s.Setting("bulletin.outside"); !outside.empty())
            return World::ByCode(world->w.outsideBoards, outside);
        const HostForum* f = world->Forum(s.Setting("forum"));
        return f ? &f->board : nullptr;
    };
    bulletin->place = [](CHostSession& s) { return s.Setting("forum"); };
    for (HostMenu& m : BulletinMenus(*bulletin, world->w.bulletinState, [&](HostMenu& m) {
             forumCommands(m);
             globals(m);
         }))
        sc.AddMenu(m);
    // The commands go on before AddMenu, which is given the finished menu. One already registered,
    // such as SYSOPMAIL, has to be changed through sc.Menu.
    forumCommands(forum);
    globals(forum);
    sc.AddMenu(forum);
    HostMenu forumMenu = HostMenu::Make("FORUMMENU", kTopPrompt);
    forumCommands(forumMenu);
    globals(forumMenu);
    sc.AddMenu(forumMenu);
    // A forum's own "＞" answer to a wrong number or name.
    HostMenu forumGt = HostMenu::Make("FORUMGT", kTopPrompt);
    forumCommands(forumGt);
    globals(forumGt);
    sc.AddMenu(forumGt);
    if (sc.Find("SYSOPMAIL")) {
        forumCommands(sc.Menu("SYSOPMAIL"));
        globals(sc.Menu("SYSOPMAIL"));
    }

    // The setting's name is kept as a bare pointer in the handler, so callers must pass a string
    // literal.
    const auto roomCommands = [world](HostMenu& m, const char* roomsSetting) {
        m.OnPrefix("RX ", [world, roomsSetting](CHostSession& s, const std::string& line) {
            s.SetSetting(roomsSetting, Rest(line, 3));
            // Entering the same menu again shows its prompt for the new room. The number is not
            // checked here.
            s.Enter(s.MenuName());
        });
    };
    // The room commands, posting and actions reach a place only through these callbacks, so the
    // same code serves forums and patios. Each callback looks the place up anew from the session's
    // settings.
    HostRoomAccess forumRooms;
    forumRooms.rooms = [world](CHostSession& s) -> const std::vector<HostRoom>* {
        const HostForum* f = world->Forum(s.Setting("forum"));
        return f ? &f->conference : nullptr;
    };
    forumRooms.room = [world](CHostSession& s) -> const HostRoom* {
        const HostForum* f = world->Forum(s.Setting("forum"));
        // The setting keeps its number after the member has left the room, so it counts only in a
        // menu whose name begins with "ROOM". In CONF the result is null, while "ROOM.ACT.SOMROOM"
        // still has its room.
        return f && s.MenuName().rfind("ROOM", 0) == 0 ? FindRoom(f->conference, std::atoi(s.Setting("room").c_str())) : nullptr;
    };
    forumRooms.place = [](CHostSession& s) { return s.Setting("forum"); };
    forumRooms.roomSetting = "room";
    forumRooms.roomMenu = "ROOM";
    forumRooms.maintenancePassword = [world](CHostSession& s) {
        const HostForum* f = world->Forum(s.Setting("forum"));
        if (f && f->owner) {
            // An owner state's password can change while the host runs, so it is copied under the
            // lock. It takes precedence over the fixed maintenance password.
            std::lock_guard<std::mutex> lock(f->owner->mutex);
            return f->owner->password;
        }
        return f ? f->maintenancePassword : std::string();
    };
    forumRooms.enterOwnerMenu = [world](CHostSession& s) {
        const HostForum* f = world->Forum(s.Setting("forum"));
        if (f && f->owner)
            EnterForumOwnerMenu(s);
        // Tells the caller whether the keeper's menu was entered; false means the session has not
        // moved.
        return f && f->owner;
    };
    forumRooms.ownerMenu = "FORUMGT";
    HostRoomAccess patioRooms;
    patioRooms.patio = true;
    patioRooms.rooms = [world](CHostSession& s) -> const std::vector<HostRoom>* {
        const HostPatio* p = world->Patio(s.Setting("patio"));
        return p ? &p->conference : nullptr;
    };
    patioRooms.room = [world](CHostSession& s) -> const HostRoom* {
        const HostPatio* p = world->Patio(s.Setting("patio"));
        // The same rule as for forums, with the patio's own menu prefix and setting. Since the
        // name must begin with the prefix, "PATIOROOM" doesn't pass the forum's test for "ROOM".
        return p && s.MenuName().rfind("PATIOROOM", 0) == 0 ? FindRoom(p->conference, std::atoi(s.Setting("patio.room").c_str()))
                                                : nullptr;
    };
    // The prefix keeps a patio apart from a forum with the same code, as both use one conference
    // state.
    patioRooms.place = [](CHostSession& s) { return "patio:" + s.Setting("patio"); };
    patioRooms.roomSetting = "patio.room";
    patioRooms.roomMenu = "PATIOROOM";
    // Null unless the patio the session is in carries the user's own ID. The setup state and the
    // maintenance password both go through this check.
    const auto ownPatio = [world](CHostSession& s) -> const HostPatio* {
        const HostPatio* p = world->Patio(s.Setting("patio"));
        return p && Upper(p->id) == Upper(s.UserId()) ? p : nullptr;
    };
    patioRooms.maintenancePassword = [ownPatio](CHostSession& s) {
        const HostPatio* p = ownPatio(s);
        if (p && p->owner) {
            std::lock_guard<std::mutex> lock(p->owner->mutex);
            return p->owner->password;
        }
        return p ? p->setupPassword : std::string();
    };
    patioRooms.ownerMenu = "PATIO";
    HostPatioSetupAccess patioSetup;
    patioSetup.state = [ownPatio](CHostSession& s) -> HostOwnerState* {
        const HostPatio* p = ownPatio(s);
        // Also null for an own patio without an owner state, in which case the setup items answer
        // false.
        return p ? p->owner.get() : nullptr;
    };
    patioSetup.setupMenu = "PATIOROOM.ACT.SETUP";
    // Set before patioRooms is handed to the functions that build the menus from it.
    patioRooms.setupItem = AddPatioSetup(sc, patioSetup);
    // Adds commands to the given menu and registers the further menus these need. The scenario is
    // captured by reference, which is enough because this runs only during AddPlaces.
    const auto conferenceCommands = [&sc, world](HostMenu& m, const HostRoomAccess& access) {
        for (HostMenu& extra : AddRoomCommands(m, access, world->w.conferenceStyle, world->w.conferenceState))
            sc.AddMenu(extra);
    };
    // What a member does in a room besides reading: posting, and the actions
    // on its messages (a patio's setup menu is added to the patio's menu).
    const auto roomWork = [&sc, world](HostMenu& m, const HostRoomAccess& access, HostMenu* patioMenu = nullptr) {
        for (HostMenu& extra : AddRoomPosting(m, access, world->w.conferenceState))
            sc.AddMenu(extra);
        for (HostMenu& extra : AddRoomActions(m, patioMenu, access, world->w.conferenceState))
            sc.AddMenu(extra);
    };

    HostMenu conf = HostMenu::Make("CONF", kTopPrompt);
    conf.Otherwise([world](CHostSession& s, const std::string& line) {
        const HostForum* f = world->Forum(s.Setting("forum"));
        const int n = std::atoi(line.c_str());
        if (!f || !HasRoom(f->rooms, f->conference, n)) {
            s.Print("\r\n◆その会議室はありません◆");
            return;
        }
        // Keeps the line as typed; later reads pass it through atoi again and so reach the same
        // room that was checked.
        s.SetSetting("room", line);
        s.Enter("ROOM");
    });
    forumCommands(conf);
    globals(conf);
    conferenceCommands(conf, forumRooms);
    sc.AddMenu(conf);
    HostMenu room = HostMenu::Make("ROOM", "\r\nCCS(N)>");
    roomCommands(room, "room");
    forumCommands(room);
    globals(room);
    conferenceCommands(room, forumRooms);
    roomWork(room, forumRooms);
    sc.AddMenu(room);
    // As with the rooms, the library commands see the forum only through these callbacks.
    HostLibraryAccess libraryAccess;
    libraryAccess.libraries = [world](CHostSession& s) -> const std::vector<HostLibrary>* {
        const HostForum* f = world->Forum(s.Setting("forum"));
        return f ? &f->library : nullptr;
    };
    libraryAccess.place = [](CHostSession& s) { return s.Setting("forum"); };
    HostMenu libs = HostMenu::Make("LIBS", kTopPrompt);
    AddLibraryFolderCommands(libs, libraryAccess, world->w.libraryStyle);
    libs.Otherwise([world](CHostSession& s, const std::string& line) {
        const HostForum* f = world->Forum(s.Setting("forum"));
        if (!f || !HasLibrary(*f, std::atoi(line.c_str()))) {
            s.Print("\r\n◆そのライブラリはありません◆");
            return;
        }
        s.SetSetting("lib", line);
        s.Enter("LIB");
    });
    forumCommands(libs);
    globals(libs);
    sc.AddMenu(libs);
    HostMenu lib = HostMenu::Make("LIB", "\r\nLIB>");
    lib.OnPrefix("LX ", [](CHostSession& s, const std::string& line) {
        s.SetSetting("lib", Rest(line, 3));
        s.Enter("LIB");
    });
    forumCommands(lib);
    globals(lib);
    for (HostMenu& extra : AddLibraryCommands(lib, libraryAccess, world->w.libraryStyle, world->w.libraryState))
        sc.AddMenu(extra);
    sc.AddMenu(lib);
    // The prompt a library's file list leaves the member at.
    HostMenu libList = HostMenu::Make("LIBLIST", kTopPrompt);
    forumCommands(libList);
    globals(libList);
    sc.AddMenu(libList);

    // Membership: the join menu, then name, confirmation and registration.
    sc.AddMenu(HostMenu::Make("FORUMJOIN", "3:入会手続き\r\n＞").Otherwise([world](CHostSession& s, const std::string& l) {
        // Only choice 3 leads on; any other answer goes back to TOP without joining.
        if (l == "3")
            s.Enter("JOINNAME");
        else
            s.Enter("TOP");
    }));
    sc.AddMenu(HostMenu::Make("JOINNAME", "\r\n氏名（ハンドル）\r\n：").Otherwise([](CHostSession& s, const std::string& l) {
        s.SetSetting("join.handle", l);
        s.Enter("JOINCONFIRM");
    }));
    sc.AddMenu(HostMenu::Make("JOINCONFIRM", "\r\n確認 (1:はい 2:いいえ)\r\n：")
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("JOINREGISTER"); }));
    sc.AddMenu(HostMenu::Make("JOINREGISTER", "\r\n登録しますか (1:する 2:しない)\r\n：")
                   .Otherwise([world](CHostSession& s, const std::string& l) {
                       const HostForum* f = world->Forum(s.Setting("forum"));
                       if (l != "1" || !f) {
                           s.Enter("TOP");
                           return;
                       }
                       // From now on GoForum lets this session in directly. The setting uses the
                       // code as the world spells it, the same key that GoForum reads.
                       s.SetSetting("joined." + f->code, "1");
                       s.Print("\r\n－登録完了－");
                       ShowForum(s, *f);
                   }));

    // Patios.
    sc.AddMenu(HostMenu::Make("PATIOID", "\r\nパティオID\r\n：").Otherwise([world](CHostSession& s, const std::string& l) {
        PatioId(s, *world, l);
    }));
    sc.AddMenu(HostMenu::Make("PATIOPW", "\r\nパスワード\r\n：").Masked().Otherwise([world](CHostSession& s, const std::string& l) {
        const HostPatio* p = world->Patio(s.Setting("patio"));
        // One wrong password ends the attempt at TOP, and so does a patio that can no longer be
        // found.
        if (!p || l != p->password) {
            s.Print("\r\n◆パスワードが違います◆");
            s.Enter("TOP");
            return;
        }
        // Repeats the check of PatioId, which stopped at the password and didn't get this far.
        // Someone who agreed earlier in the session goes straight in.
        if (p->agreement && s.Setting("joined." + p->id) != "1") {
            s.Enter("PATIOAGREE");
            return;
        }
        ShowPatio(s, *p);
    }));
    sc.AddMenu(HostMenu::Make("PATIOAGREE", "\r\n規約に同意しますか (1: 同意する  2: しない)\r\n：")
                   .Otherwise([](CHostSession& s, const std::string& l) { s.Enter(l == "1" ? "PATIONAME" : "TOP"); }));
    sc.AddMenu(HostMenu::Make("PATIONAME", "\r\n氏名\r\n：").Otherwise([](CHostSession& s, const std::string& l) {
        s.SetSetting("join.handle", l);
        s.Enter("PATIOCONFIRM");
    }));
    sc.AddMenu(HostMenu::Make("PATIOCONFIRM", "\r\n確認 (1:登録 2:やめる)\r\n：")
                   .Otherwise([world](CHostSession& s, const std::string& l) {
                       const HostPatio* p = world->Patio(s.Setting("patio"));
                       if (l != "1" || !p) {
                           s.Enter("TOP");
                           return;
                       }
                       // Recorded only after the confirmation, so breaking off at the name or here
                       // means the agreement is asked again next time.
                       s.SetSetting("joined." + p->id, "1");
                       ShowPatio(s, *p);
                   }));
    HostMenu patio = HostMenu::Make("PATIO", kTopPrompt);
    patio.Otherwise([world](CHostSession& s, const std::string& line) {
        const HostPatio* p = world->Patio(s.Setting("patio"));
        // Anything that is no command of the patio is read as a room number. A wrong one leaves
        // the member in this menu, with the stored room unchanged.
        if (!p || !HasRoom(p->rooms, p->conference, std::atoi(line.c_str()))) {
            s.Print("\r\n◆その会議室はありません◆");
            return;
        }
        s.SetSetting("patio.room", line);
        s.Enter("PATIOROOM");
    });
    patio.On("GUE", [world](CHostSession& s, const std::string&) {
        const HostPatio* p = world->Patio(s.Setting("patio"));
        // A refused list leaves the session in the patio's menu; a shown one moves it to PATIOGUE,
        // which "E" leaves again.
        if (!p || p->usersRefused) {
            s.Print("◆利用者一覧は表示できません◆");
            return;
        }
        std::string out = Sjis("利用者一覧");
        for (const std::string& l : p->users)
            out += "\r\n" + Sjis(l);
        s.PrintBytes(out);
        s.Enter("PATIOGUE");
    });
    globals(patio);
    conferenceCommands(patio, patioRooms);
    sc.AddMenu(patio);
    HostMenu patioUsers = HostMenu::Make("PATIOGUE", kTopPrompt);
    patioUsers.On("E", [](CHostSession& s, const std::string&) { s.Enter("PATIO"); });
    globals(patioUsers);
    sc.AddMenu(patioUsers);
    HostMenu patioRoom = HostMenu::Make("PATIOROOM", "\r\nPATIO(N)>");
    roomCommands(patioRoom, "patio.room");
    globals(patioRoom);
    conferenceCommands(patioRoom, patioRooms);
    // PATIO must be registered by now: the setup menu is added to the scenario's menu, and a
    // change to the local one would no longer reach it.
    roomWork(patioRoom, patioRooms, &sc.Menu("PATIO"));
    sc.AddMenu(patioRoom);

    // The keeper's menus of a forum.
    HostOwnerAccess owner;
    // Null for a forum without an owner state and for a session that is in no known forum.
    owner.state = [world](CHostSession& s) -> HostOwnerState* {
        const HostForum* f = world->Forum(s.Setting("forum"));
        return f ? f->owner.get() : nullptr;
    };
    // Captures local functions by reference, so it may be called only while AddPlaces runs and
    // must not be kept for a session's handlers.
    owner.decorate = [&](HostMenu& m) {
        forumCommands(m);
        globals(m);
    };
    owner.roomMessages = "ROOM.ACT.SOMROOM";
    // The menus named here and in reportMenus are registered above, so AddForumOwner has to stay
    // after them.
    owner.forumMenus = {"FORUM", "FORUMMENU", "FORUMGT", "CONF", "LIBS", "LIBLIST"};
    owner.reportMenus = {"ROOM", "LIB"};
    AddForumOwner(sc, owner);

    // The root's services.
    for (HostMenu& m : ClippingMenus(world->w.clipping, world->w.clippingState, globals))
        sc.AddMenu(m);
    // Two plain stops that offer only the commands known everywhere and differ in their prompt.
    for (const char* name : {"BILL", "BBS"}) {
        HostMenu m = HostMenu::Make(name, std::string(name) == "BBS" ? "\r\nBBS>" : kTopPrompt);
        globals(m);
        sc.AddMenu(m);
    }
    HostMenu weekly = HostMenu::Make("WEEKLY", kTopPrompt);
    weekly.OnPrefix("SET ", [](CHostSession& s, const std::string& line) {
        // The last space parts the name from the value: in "SET MEN OFF" it is at 7, giving "MEN"
        // and "OFF". In "SET MEN" it is at 3, before any name, and the line is ignored.
        const size_t value = line.rfind(' ');
        if (value > 4)
            s.SetSetting(Upper(line.substr(4, value - 4)), Upper(line.substr(value + 1)));
    });
    weekly.Otherwise([world](CHostSession& s, const std::string& line) { ShowNotices(s, *world, line); });
    globals(weekly);
    sc.AddMenu(weekly);
    // With notices to show, the login ends with their list and starts in WEEKLY instead of the
    // usual menu. Without any, the banner stays as it was.
    if (hw.weeklyAtLogin && !hw.weekly.empty()) {
        sc.banner.trailer = WeeklyListText(hw);
        sc.banner.menu = "WEEKLY";
    }
    sc.AddMenu(HostMenu::Make("WEEKLYMORE", kTopPrompt).Otherwise([world](CHostSession& s, const std::string& line) {
        if (line == "E") {
            s.Enter("WEEKLY");
            return;
        }
        // Any line but "E" goes on to the next notice. The numbers not yet shown are joined into a
        // new request: "2,4,5" with position 1 becomes "4,5". ShowNotices then prints notice 4 and
        // stores "4,5" with position 1, so the request shrinks each time and the position always
        // refers to the stored one.
        const std::vector<int> asked = HostRanges(s.Setting("weekly.asked"));
        const size_t from = static_cast<size_t>(std::atoi(s.Setting("weekly.rest").c_str()));
        std::string rest;
        for (size_t i = from; i < asked.size(); ++i)
            rest += (rest.empty() ? "" : ",") + std::to_string(asked[i]);
        ShowNotices(s, *world, rest);
    }));
}
