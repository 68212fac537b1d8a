/*
 * Plays the library part of a forum as a set of menus driven by typed lines. Commands on the
 * library menu look up a file or open a dialogue, and the dialogue steps leave their answers in
 * the session's string settings for later steps to read. File data moves through a B-Plus peer on
 * the session's channel. Uploads and the owner's changes are appended to the shared state under
 * its mutex; the libraries themselves are only read here, so later lists do not show those
 * changes.
 */
#include "testhost/HostLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "testhost/BPlusPeer.h"
#include "testhost/HostMenu.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

int Registered(const HostLibrary& library)
{
    int n = 0;
    for (const HostFile& f : library.files)
        n += f.registered ? 1 : 0;
    return n;
}

// MM/DD of the newest file (the list's last date), or a fixed day.
std::string LatestDate(const HostLibrary& library)
{
    for (const HostFile& f : library.files)
        if (f.date.size() == 8)
            return f.date.substr(3, 5);
    return "12/20";
}

}  // namespace

std::string LibraryListText(const std::vector<HostLibrary>& libraries)
{
    std::string out = Sjis("\r\n番号　総数　登録済　最新　　ライブラリ名");
    for (const HostLibrary& l : libraries) {
        // An unlisted library is left out of this text only: CurrentLibrary does not look at the
        // flag, so its number still works.
        if (!l.listed)
            continue;
        CSjisLine line;
        line.RightTo(4, std::to_string(l.number))
            .RightTo(10, std::to_string(l.files.size()))
            .RightTo(17, std::to_string(Registered(l)))
            .At(20, LatestDate(l))
            .At(28, l.name);
        out += "\r\n" + line.Str();
    }
    return out;
}

namespace {

// Returns a pointer into the vector that the access function supplies, so it is fetched anew for
// each typed line and not kept. Null means that there are no libraries here or none with this
// number.
const HostLibrary* CurrentLibrary(CHostSession& s, const HostLibraryAccess& access, int number)
{
    const std::vector<HostLibrary>* libraries = access.libraries(s);
    if (!libraries)
        return nullptr;
    for (const HostLibrary& l : *libraries)
        if (l.number == number)
            return &l;
    return nullptr;
}

const HostLibrary* InLibrary(CHostSession& s, const HostLibraryAccess& access)
{
    // Text that does not start with a number counts as 0, which finds nothing unless a library has
    // that number.
    return CurrentLibrary(s, access, std::atoi(s.Setting("lib").c_str()));
}

const HostFile* FindFile(const HostLibrary* library, int number)
{
    if (!library)
        return nullptr;
    for (const HostFile& f : library->files)
        if (f.number == number)
            return &f;
    return nullptr;
}

// For "SEA LIB:3 DT:>261220" and the key " DT:>" the result is "261220". Without the key it is
// empty, which FileLines takes as no date limit.
std::string After(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? std::string() : line.substr(at + key.size());
}

std::string FileLine(const HostFile& f)
{
    CSjisLine line;
    line.RightTo(4, std::to_string(f.number))
        .Bytes(f.registered ? "*" : " ")
        .At(6, f.id)
        .At(15, f.date.empty() ? "  /  /  " : f.date)
        .RightTo(31, std::to_string(f.data.size()))
        .RightTo(36, std::to_string(f.refs))
        .At(37, std::string(1, f.type))
        .At(39, f.title);
    return line.Crlf();
}

// The files from a date on ("yymmdd"; empty: all), newest first as the host
// lists them.
std::vector<std::string> FileLines(const HostLibrary& library, const std::string& since)
{
    std::vector<std::string> out;
    for (auto it = library.files.rbegin(); it != library.files.rend(); ++it) {
        std::string day = it->date;
        day.erase(std::remove(day.begin(), day.end(), '/'), day.end());
        // With the slashes gone, "26/12/20" becomes "261220" and compares as text with the given
        // date, because both have the same width. A file without a date appears only when no date
        // is asked for.
        if (since.empty() || (!day.empty() && day >= since))
            out.push_back(FileLine(*it));
    }
    return out;
}

// Prints the lines from the setting's position on, with "more>" after a page.
void PrintFileLines(CHostSession& s, const HostLibraryStyle& style, const std::vector<std::string>& lines,
                    size_t from, const std::string& pagerMenu, const std::string& endMenu)
{
    std::string out;
    size_t i = from;
    // The page count starts at zero on each call, while i runs over the whole list. With 2 lines a
    // page and 5 lines, the calls start at 0, 2 and 4. With 4 lines the second call reaches the
    // end of the list, so no "more>" follows an exactly full last page.
    for (int onPage = 0; i < lines.size(); ++i, ++onPage) {
        if (style.filesPerPage > 0 && onPage == style.filesPerPage)
            break;
        out += lines[i];
    }
    s.PrintBytes(out);
    if (i < lines.size()) {
        // The pager menu gets nothing but the next typed line, so the position and the menu to end
        // in wait in the settings.
        s.SetSetting("files.next", std::to_string(i));
        s.SetSetting("files.end", endMenu);
        s.Enter(pagerMenu);
        return;
    }
    s.Enter(endMenu);
}

// Each line is closed by the mark, not merely separated by it. An empty line therefore survives
// the way through Split, and an empty list becomes an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + '\x01';
    return out;
}

std::vector<std::string> Split(const std::string& joined)
{
    std::vector<std::string> out;
    size_t from = 0;
    // Only text closed by a mark counts as a line; a rest after the last mark is dropped, and an
    // empty string gives no lines.
    for (size_t at = joined.find('\x01'); at != std::string::npos; at = joined.find('\x01', from)) {
        out.push_back(joined.substr(from, at - from));
        from = at + 1;
    }
    return out;
}

void ListFiles(CHostSession& s, const HostLibraryStyle& style, const HostLibrary* library, const std::string& since,
               const std::string& head, const std::string& endMenu)
{
    const std::vector<std::string> lines = library ? FileLines(*library, since) : std::vector<std::string>{};
    // A null library, a list with nothing in it and a style that asks for the notice all end the
    // same way, so callers need not check the library first.
    if (style.noticeOnList || lines.empty()) {
        s.Print("\r\n◆該当するデータはありません◆");
        s.Enter(endMenu);
        return;
    }
    s.PrintBytes(head);
    // The whole list is stored, not the rest of it, because the position saved by PrintFileLines
    // counts from the first line. Later pages come from this copy and stay consistent with the
    // first one.
    s.SetSetting("files.lines", Joined(lines));
    PrintFileLines(s, style, lines, 0, "LIBFILES.MORE", endMenu);
}

const char* Attribute(char type)
{
    switch (type) {
    case 'T': return "テキスト";
    case 'J': return "JPEG";
    case 'N': return "NAPLPS";
    default: return "バイナリ";
    }
}

std::string Description(const HostFile& f)
{
    std::string out = Sjis("データ名：" + f.title) + "\r\n" + Sjis("　　　ID：") + f.id + "\r\n" +
                      Sjis("登録日付：") + f.date + "\r\n" + Sjis(std::string("　　属性：") + Attribute(f.type)) +
                      "\r\n" + Sjis("　バイト：") + std::to_string(f.data.size()) + "\r\n" + Sjis("　　参照：") +
                      std::to_string(f.refs) + "\r\n";
    for (const std::string& l : f.description)
        out += Sjis(l) + "\r\n";
    return out;
}

// The key is place, library and file, such as "F/3/12". The file number comes from the session, so
// the keeper command must have stored it before the confirmation gets here.
void Record(HostLibraryState& state, CHostSession& s, const HostLibraryAccess& access, const std::string& what)
{
    std::lock_guard lock(state.mutex);
    state.changes.emplace_back(access.place(s) + "/" + s.Setting("lib") + "/" + s.Setting("keeper.file"), what);
}

}  // namespace

void AddLibraryFolderCommands(HostMenu& folder, const HostLibraryAccess& access, const HostLibraryStyle& style)
{
    folder.OnPrefix("SEA LIB:", [=](CHostSession& s, const std::string& line) {
        // The number starts after the 8 characters of "SEA LIB:", and atoi stops at the blank
        // before "DT:".
        const int number = std::atoi(line.c_str() + 8);
        const HostLibrary* library = CurrentLibrary(s, access, number);
        const std::string head =
            library ? "\r\nLIB:" + std::to_string(number) + " " + Sjis(library->name) + "\r\n" : std::string();
        // The head may be empty for an unknown library, since ListFiles then prints its notice
        // instead. The list ends in the menu where the command was typed, not in a library.
        ListFiles(s, style, library, After(line, " DT:>"), head, s.MenuName());
    });
}

std::vector<HostMenu> AddLibraryCommands(HostMenu& lib, const HostLibraryAccess& access,
                                         const HostLibraryStyle& style, std::shared_ptr<HostLibraryState> state)
{
    const std::string listHead = Sjis("\r\n番号  ID       日付     バイト 参照 種 データ名\r\n");
    lib.On("DIR", [=](CHostSession& s, const std::string&) {
        ListFiles(s, style, InLibrary(s, access), "", listHead, "LIBLIST");
    });
    lib.OnPrefix("SCA DT:", [](CHostSession& s, const std::string& line) {
        // The date has to wait in the settings while the host asks for a search key. The key
        // itself is not used: LIBSCAKEY lists every file from that date on.
        s.SetSetting("files.since", line.substr(7));
        s.Enter("LIBSCAKEY");
    });
    lib.OnPrefix("DOW ", [=](CHostSession& s, const std::string& line) {
        const int number = std::atoi(line.c_str() + 4);
        const HostFile* f = FindFile(InLibrary(s, access), number);
        if (!f) {
            s.Print("\r\n◆番号が違います◆");
            return;
        }
        // The number is stored, not the pointer, and the file is looked up again when the download
        // starts.
        s.SetSetting("dow.file", std::to_string(number));
        s.PrintBytes(Description(*f));
        s.Enter("LIBDOWASK");
    });
    lib.OnPrefix("UPL TYPE:", [](CHostSession& s, const std::string& line) {
        // Takes the three characters after the 9 of "UPL TYPE:"; the rest of the line is not read.
        s.SetSetting("upl.type", line.substr(9, 3));
        s.SetSetting("upl.keysAsked", "0");
        // The description menu appends to this setting, so without the reset an upload would start
        // with the lines of the one before.
        s.SetSetting("upl.description", "");
        s.Enter("LIBUPLNAME");
    });
    // Adds one owner command. The library menu is captured by reference only for the calls just
    // below, while the handler it adds keeps copies. The fixed offset 4 relies on each command
    // being three letters and a blank.
    const auto keeper = [&lib, access, style](const char* command, const char* confirmMenu) {
        lib.OnPrefix(std::string(command) + " ", [=](CHostSession& s, const std::string& line) {
            const int number = std::atoi(line.c_str() + 4);
            s.SetSetting("keeper.file", std::to_string(number));
            s.SetSetting("keeper.next", confirmMenu);
            // With a password set, a missing file is reported only after the password has been
            // accepted, by the check in LIBKEEPERPW.
            if (!style.password.empty()) {
                s.Enter("LIBKEEPERPW");
                return;
            }
            if (!FindFile(InLibrary(s, access), number)) {
                s.Print("\r\n－該当するデータはありません－");
                return;
            }
            s.Enter(confirmMenu);
        });
    };
    keeper("OPE", "LIBOPE");
    keeper("CLO", "LIBCLO");
    keeper("DEL", "LIBDEL");
    keeper("CHA", "LIBCHAITEM");

    std::vector<HostMenu> menus;
    // Any typed line, even an empty one, shows the next page; there is no way to stop early.
    menus.push_back(HostMenu::Make("LIBFILES.MORE", "more>").Otherwise([style](CHostSession& s, const std::string&) {
        const std::vector<std::string> lines = Split(s.Setting("files.lines"));
        PrintFileLines(s, style, lines, static_cast<size_t>(std::atoi(s.Setting("files.next").c_str())),
                       "LIBFILES.MORE", s.Setting("files.end"));
    }));
    menus.push_back(HostMenu::Make("LIBSCAKEY", "\r\n検索キー\r\n：").Otherwise([=](CHostSession& s, const std::string&) {
        ListFiles(s, style, InLibrary(s, access), s.Setting("files.since"), listHead, "LIBLIST");
    }));

    // Description and download.
    menus.push_back(HostMenu::Make("LIBDOWASK", "1:ダウンロードする E:終了\r\n：").Otherwise([](CHostSession& s, const std::string& l) {
        s.Enter(l == "1" ? "LIBDOWNAME" : "LIB");
    }));
    menus.push_back(HostMenu::Make("LIBDOWNAME", "\r\nファイル名\r\n：").Otherwise([=](CHostSession& s, const std::string& name) {
        const HostFile* f = FindFile(InLibrary(s, access), std::atoi(s.Setting("dow.file").c_str()));
        // An unknown file number starts no transfer; the dialogue just goes back to the library.
        if (f) {
            BPlusPeerOptions options = s.Knobs().Transfer();
            // The knobs are read when the transfer starts, and a pace in the library style
            // overrides theirs. Zero leaves the knobs' value alone.
            if (style.downloadBitsPerSecond != 0)
                options.bitsPerSecond = style.downloadBitsPerSecond;
            CBPlusPeer peer(s.Channel(), options);
            s.Note(peer.Download(name, f->data) ? "B-Plus sent " + name : "B-Plus failed " + name);
        }
        s.Enter("LIB");
    }));

    // Upload.
    const auto field = [](const char* name, const char* prompt, const char* setting, const char* next) {
        return HostMenu::Make(name, prompt).Otherwise([setting, next](CHostSession& s, const std::string& l) {
            if (*setting)
                s.SetSetting(setting, l);
            s.Enter(next);
        });
    };
    menus.push_back(field("LIBUPLNAME", "\r\nデータ名\r\n：", "upl.title", "LIBUPLNAMEOK"));
    menus.push_back(field("LIBUPLNAMEOK", "\r\n確認 (1:はい 2:いいえ)\r\n：", "", "LIBUPLKEYS"));
    menus.push_back(field("LIBUPLKEYS", "\r\n検索キー\r\n：", "upl.keys", "LIBUPLKEYSOK"));
    // Refusing happens once: the second answer overwrites the first in "upl.keys" and leads
    // straight to the description.
    menus.push_back(HostMenu::Make("LIBUPLKEYSOK", "\r\n確認 (1:はい 2:いいえ)\r\n：").Otherwise([style](CHostSession& s, const std::string&) {
        s.Enter(style.refuseKeys ? "LIBUPLKEYS2" : "LIBUPLDESC");
    }));
    menus.push_back(field("LIBUPLKEYS2", "\r\n◆その検索キーは使えません◆\r\n検索キー\r\n：", "upl.keys", "LIBUPLDESC"));
    menus.push_back(HostMenu::Make("LIBUPLDESC", "", "", "\r\n補足説明 (/POST で終了)\r\n").Otherwise([](CHostSession& s, const std::string& l) {
        if (l == "/POST") {
            s.Enter("LIBUPLITEM");
            return;
        }
        // Lines pile up here until "/POST", which is not stored itself. The mark after each line
        // lets Split separate them again.
        s.SetSetting("upl.description", s.Setting("upl.description") + l + '\x01');
    }));
    menus.push_back(field("LIBUPLITEM", "\r\n処理項目 (1:登録する 2:中止)\r\n：", "", "LIBUPLFILE"));
    menus.push_back(HostMenu::Make("LIBUPLFILE", "\r\nファイル名\r\n：").Otherwise([=](CHostSession& s, const std::string& name) {
        HostUpload u;
        u.place = access.place(s) + "/" + s.Setting("lib");
        u.type = s.Setting("upl.type");
        u.title = s.Setting("upl.title");
        u.keys = s.Setting("upl.keys");
        u.description = Split(s.Setting("upl.description"));
        u.fileName = name;
        CBPlusPeer peer(s.Channel(), s.Knobs().Transfer());
        // The transfer runs before the state is locked, so other sessions are not held up by it. A
        // failed upload is recorded as well, with complete left false.
        u.complete = peer.Upload(name, u.data);
        s.Note(u.complete ? "B-Plus received " + name : "B-Plus failed " + name);
        {
            std::lock_guard lock(state->mutex);
            state->uploads.push_back(std::move(u));
        }
        s.Enter("LIB");
    }));

    // The keeper's commands.
    menus.push_back(HostMenu::Make("LIBKEEPERPW", "\r\nパスワード\r\n：").Masked().Otherwise([=](CHostSession& s, const std::string& l) {
        // A wrong password does not lead back to this prompt: the next two menus take any answer
        // and end in the library.
        if (l != style.password) {
            s.Print("\r\n◆入力データが違います◆");
            s.Enter("LIBKEEPERPW2");
            return;
        }
        if (!FindFile(InLibrary(s, access), std::atoi(s.Setting("keeper.file").c_str()))) {
            s.Print("\r\n－該当するデータはありません－");
            s.Enter("LIB");
            return;
        }
        s.Enter(s.Setting("keeper.next"));
    }));
    menus.push_back(field("LIBKEEPERPW2", "\r\n再入力しますか (1:する Enter:しない)\r\n：", "", "LIBKEEPERPW3"));
    menus.push_back(field("LIBKEEPERPW3", "\r\n処理を中止します (Enter)\r\n：", "", "LIB"));
    // Only "1" records the change; any other answer goes back without a trace.
    const auto confirm = [=](const char* name, const char* prompt, const char* change) {
        return HostMenu::Make(name, prompt).Otherwise([=](CHostSession& s, const std::string& l) {
            if (l == "1")
                Record(*state, s, access, change);
            s.Enter("LIB");
        });
    };
    menus.push_back(confirm("LIBOPE", "\r\n登録 (公開) しますか (1:はい 2:いいえ)\r\n：", "open"));
    menus.push_back(confirm("LIBCLO", "\r\n解除 (保留) しますか (1:はい 2:いいえ)\r\n：", "closed"));
    menus.push_back(confirm("LIBDEL", "\r\n削除しますか (1:はい 2:いいえ)\r\n：", "deleted"));
    menus.push_back(HostMenu::Make("LIBCHAITEM", "\r\n変更項目 (1:データ名 2:検索キー E:終了)\r\n：").Otherwise([=](CHostSession& s, const std::string& l) {
        if (l == "1") {
            const HostFile* f = FindFile(InLibrary(s, access), std::atoi(s.Setting("keeper.file").c_str()));
            s.PrintBytes(Sjis("\r\n現在のデータ名：" + (f ? f->title : std::string())));
            s.Enter("LIBCHANAME");
        } else if (l == "E") {
            s.Enter("LIBCHASAVE");
        }
    }));
    menus.push_back(HostMenu::Make("LIBCHANAME", "\r\n新しいデータ名\r\n：").Otherwise([](CHostSession& s, const std::string& l) {
        if (l.empty()) {
            s.Enter("LIBCHAITEM");
            return;
        }
        s.SetSetting("cha.title", l);
        s.Enter("LIBCHACONFIRM");
    }));
    menus.push_back(HostMenu::Make("LIBCHACONFIRM", "\r\n確認 (1:はい 2:いいえ)\r\n：").Otherwise([](CHostSession& s, const std::string& l) {
        // The typed title counts only once it is confirmed here. Several renames in one dialogue
        // overwrite each other, so the last confirmed title is the one saved.
        if (l == "1")
            s.SetSetting("cha.accepted", s.Setting("cha.title"));
        s.Enter("LIBCHAITEM");
    }));
    menus.push_back(HostMenu::Make("LIBCHASAVE", "\r\n変更を登録しますか (1:はい 2:いいえ)\r\n：").Otherwise([=](CHostSession& s, const std::string& l) {
        if (l == "1" && !s.Setting("cha.accepted").empty())
            Record(*state, s, access, "title:" + s.Setting("cha.accepted"));
        // Cleared on both answers, so that a title turned down here cannot be saved by the next
        // change dialogue.
        s.SetSetting("cha.accepted", "");
        s.Enter("LIB");
    }));
    return menus;
}
