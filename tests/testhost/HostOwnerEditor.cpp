/*
 * Runs the text editor, the hello message dialogue, the applicant queue and the refused-ID list of
 * the owner menus. Each dialogue keeps its progress in the session's "own.*" settings, in
 * Shift-JIS as received, and changes the shared state, kept in UTF-8, under its mutex. StartEditor
 * copies a stored text into "own.buf", the menus edit that copy, and Commit writes it back once
 * the user confirms. The menus are registered under a prefix P, and the functions that enter them
 * must be given the same prefix. The hello dialogue also needs a menu P + "ITEM" to return to.
 */
#include "testhost/HostOwnerEditor.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <set>

#include "platform/Codepage.h"
#include "testhost/HostConference.h"
#include "testhost/HostMenu.h"
#include "testhost/HostOwner.h"
#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

namespace {

// A hello message longer than this many bytes (30 full-width characters) is refused.
constexpr size_t kHelloMax = 60;

HostMenu Ask(const std::string& name, std::string_view promptUtf8, HostAction answer)
{
    return HostMenu::Make(name, promptUtf8).Otherwise(std::move(answer));
}

// Splits at LF. An empty string gives no lines, while a trailing LF gives a last empty one: "a\n"
// becomes "a" and "".
std::vector<std::string> Lines(const std::string& joined)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (!joined.empty() && from <= joined.size()) {
        const size_t lf = joined.find('\n', from);
        out.push_back(joined.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos)
            break;
        from = lf + 1;
    }
    return out;
}

// Puts LF between lines and not after the last, so "a" and "b" become "a\nb", which Lines splits
// back into the same two.
std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

void Commit(CHostSession& s, HostOwnerState* st)
{
    if (!st)
        return;
    std::vector<std::string> text;
    // Converted before the lock is taken, to hold it only for the store. An empty buffer stores a
    // text without lines, and StartEditor then treats the slot as new.
    for (const std::string& l : Lines(s.Setting("own.buf")))
        text.push_back(Cp932ToUtf8(l));
    std::lock_guard<std::mutex> lock(st->mutex);
    const std::string slot = s.Setting("own.slot");
    st->texts[slot] = text;
    st->log.push_back(slot);
}

// Reads the shared hello text without locking, so the caller must hold the state's mutex.
std::string HelloPrompt(const HostOwnerState& st)
{
    return Sjis("\r\n現在 :" + st.hello + "\r\n新しいメッセージ (/Dで削除 改行で終了)\r\n");
}

std::string RefusedLine(const HostRefusedId& r, bool wide)
{
    // The wide form moves the name and the date four columns to the right, from 10 to 14 and from
    // 28 to 32.
    return CSjisLine().Text(r.id).At(wide ? 14 : 10, r.name).At(wide ? 32 : 28, r.date).Str();
}

}  // namespace

void StartEditor(CHostSession& s, HostOwnerState* st, const std::string& P, const std::string& slot,
                 const std::string& back)
{
    if (!st) {
        s.Enter(back);
        return;
    }
    std::vector<std::string> text;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        // The index operator creates an empty entry for a slot not seen before, so this read needs
        // the lock as much as a write does.
        for (const std::string& l : st->texts[slot])
            text.push_back(Sjis(l));
    }
    s.SetSetting("own.slot", slot);
    s.SetSetting("own.back", back);
    // Editing works on this copy; if the final question is declined, the stored text stays as it
    // was.
    s.SetSetting("own.buf", Join(text));
    if (text.empty()) {
        s.SetSetting("own.mode", "new");
        s.Print("\r\nテキストを入力してください (終了は行頭で/E)\r\n");
        s.Enter(P + "INPUT");
        return;
    }
    s.SetSetting("own.mode", "edit");
    s.Print("\r\n現在のテキストは " + std::to_string(text.size()) + " 行です");
    s.Enter(P + "EDIT");
}

void StartHelloEditor(CHostSession& s, HostOwnerState* st, const std::string& P)
{
    if (!st)
        return;
    std::lock_guard<std::mutex> lock(st->mutex);
    // Printed here because the text contains the current message, which changes; the "HELLO" menu
    // itself has an empty prompt.
    s.PrintBytes(HelloPrompt(*st));
    s.Enter(P + "HELLO");
}

// A new text goes from "INPUT" to "REG", by way of "FIX" if something was typed. An existing one
// starts in "EDIT", where "I" leads to "INPUT" and back, and "E" leads to "CHANGE". "REG" and
// "CHANGE" are where the buffer is saved or dropped.
void AddEditorMenus(CHostScenario& sc, const OwnerStateOf& State, const std::string& P)
{
    // The menu to return to is read when the question is answered, so the same editor menus serve
    // all callers of StartEditor.
    const auto back = [](CHostSession& s) { s.Enter(s.Setting("own.back")); };
    HostMenu edit = HostMenu::Make(P + "EDIT", "\r\n〓");
    edit.On("L", [](CHostSession& s, const std::string&) {
        std::string out;
        int n = 0;
        for (const std::string& l : Lines(s.Setting("own.buf"))) {
            char head[8];
            // Gives "001 " for the first line; the buffer has room for six digits, the space and
            // the null.
            std::snprintf(head, sizeof head, "%03d ", ++n);
            out += head + l + "\r\n";
        }
        s.PrintBytes(out + Sjis("編集 (L:一覧 D:削除 I:挿入 E:終了)"));
    });
    edit.On("D", [P](CHostSession& s, const std::string&) { s.Enter(P + "EDITDEL"); });
    edit.On("I", [P](CHostSession& s, const std::string&) {
        s.SetSetting("own.mode", "insert");
        s.Enter(P + "INPUT");
    });
    edit.On("E", [P](CHostSession& s, const std::string&) { s.Enter(P + "CHANGE"); });
    edit.Otherwise([](CHostSession& s, const std::string&) { s.Print("\r\n◆コマンドが違います◆"); });
    sc.AddMenu(edit);
    sc.AddMenu(Ask(P + "EDITDEL", "\r\n削除する行 (例 1-3)\r\n：", [P](CHostSession& s, const std::string& line) {
        const std::vector<int> numbers = HostRanges(line);
        const std::set<int> gone(numbers.begin(), numbers.end());
        std::vector<std::string> kept;
        // Counts each line, deleted or not, so the numbers refer to the list as it was shown:
        // deleting 1 and 3 from a, b, c, d leaves b and d. Numbers beyond the end have no effect.
        int n = 0;
        for (const std::string& l : Lines(s.Setting("own.buf")))
            if (!gone.count(++n))
                kept.push_back(l);
        s.SetSetting("own.buf", Join(kept));
        s.Enter(P + "EDIT");
    }));
    // The text typed in: every line is kept, "/E" at the start of a line ends it.
    sc.AddMenu(Ask(P + "INPUT", "", [P](CHostSession& s, const std::string& line) {
        // Only a line that is exactly "/E" ends the input; "/e" or "/E1" becomes part of the text.
        if (line != "/E") {
            std::vector<std::string> lines = Lines(s.Setting("own.buf"));
            // Goes to the end of the buffer, also after "I", which asks for no position.
            lines.push_back(line);
            s.SetSetting("own.buf", Join(lines));
            s.NoPrompt();
            return;
        }
        // An insertion returns to the editor. For a new text, "FIX" is skipped when the buffer is
        // empty, as there is nothing to correct.
        if (s.Setting("own.mode") == "insert")
            s.Enter(P + "EDIT");
        else
            s.Enter(s.Setting("own.buf").empty() ? P + "REG" : P + "FIX");
    }));
    sc.AddMenu(Ask(P + "FIX", "\r\n修正しますか (1:する 2:しない)\r\n：", [P](CHostSession& s, const std::string& line) {
        s.Enter(line == "1" ? P + "EDIT" : P + "REG");
    }));
    for (const char* name : {"REG", "CHANGE"}) {
        const char* prompt = std::string(name) == "REG" ? "\r\n登録しますか (1:する 2:しない)\r\n："
                                                        : "\r\n変更しますか (1:する 2:しない)\r\n：";
        sc.AddMenu(Ask(P + name, prompt, [State, back](CHostSession& s, const std::string& line) {
            if (line == "1")
                Commit(s, State(s));
            back(s);
        }));
    }

    // The hello message: one line, kept as it was on an empty one.
    sc.AddMenu(Ask(P + "HELLO", "", [State, P](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (!st || line.empty()) {
            s.Enter(P + "ITEM");
            return;
        }
        std::lock_guard<std::mutex> lock(st->mutex);
        if (line == "/D") {
            // Deletes at once, without passing through the confirmation in "HELLOOK".
            st->hello.clear();
            st->log.push_back("hello");
            s.Enter(P + "ITEM");
            return;
        }
        // Counts Shift-JIS bytes: 30 full-width characters make 60 and pass, 31 make 62 and are
        // refused.
        if (line.size() > kHelloMax) {
            // The session stays in "HELLO", so the question is printed again by hand, and NoPrompt
            // keeps the menu's own prompt from following it. HelloPrompt relies on the lock taken
            // above.
            s.PrintBytes(Sjis("\r\n◆全角30文字以内で入力してください◆") + HelloPrompt(*st));
            s.NoPrompt();
            return;
        }
        s.SetSetting("own.hello", line);
        s.Enter(P + "HELLOOK");
    }));
    sc.AddMenu(Ask(P + "HELLOOK", "\r\n確認 (1:登録 2:やめる)\r\n：", [State, P](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (st && line == "1") {
            std::lock_guard<std::mutex> lock(st->mutex);
            st->hello = Cp932ToUtf8(s.Setting("own.hello"));
            st->log.push_back("hello");
        }
        s.Enter(P + "ITEM");
    }));
}

std::optional<HostApplicant> NextApplicant(CHostSession& s, HostOwnerState& st, bool first)
{
    if (first)
        s.SetSetting("own.next", "0");
    // "own.next" is the position in the waiting list; RecordAnswer moves it past those left
    // waiting.
    const size_t next = static_cast<size_t>(std::atoi(s.Setting("own.next").c_str()));
    std::lock_guard<std::mutex> lock(st.mutex);
    if (next >= st.applicants.size())
        return std::nullopt;
    // A copy, so it stays usable after the lock is released and after RecordAnswer erases the
    // entry.
    return st.applicants[next];
}

void RecordAnswer(CHostSession& s, HostOwnerState& st, const std::string& answer, bool waiting)
{
    std::lock_guard<std::mutex> lock(st.mutex);
    const size_t next = static_cast<size_t>(std::atoi(s.Setting("own.next").c_str()));
    // Checked again because the list is shared and may have become shorter since the question was
    // shown.
    if (next >= st.applicants.size())
        return;
    // Must come before the erase below, which removes the entry whose ID is the key. A later
    // answer for the same ID replaces the earlier one.
    st.answers[st.applicants[next].id] = answer;
    if (waiting)
        s.SetSetting("own.next", std::to_string(next + 1));
    else
        st.applicants.erase(st.applicants.begin() + static_cast<std::ptrdiff_t>(next));
}

void EnterRefusedIds(CHostSession& s, HostOwnerState* st, const std::string& P, const std::string& back, bool wide)
{
    if (!st) {
        s.Print("\r\n◆そのコマンドは使えません◆");
        return;
    }
    // The refused-ID menus read the return menu and the column layout from these settings, so both
    // must be set before "REF" is entered.
    s.SetSetting("own.refback", back);
    s.SetSetting("own.refwide", wide ? "1" : "");
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(st->mutex);
        closed = st->refusedClosed;
    }
    if (closed) {
        s.Print("\r\n◆番号が正しくありません◆");
        s.Enter(back);
        return;
    }
    s.Enter(P + "REF");
}

void AddRefusedIdMenus(CHostScenario& sc, const OwnerStateOf& State, const std::string& P)
{
    sc.AddMenu(Ask(P + "REF", "\r\n利用拒否ID (1:追加 2:削除 3:一覧 E:終了)\r\n：", [State, P](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (line == "E" || !st) {
            s.Enter(s.Setting("own.refback"));
        } else if (line == "1" || line == "2") {
            s.SetSetting("own.refop", line);
            s.Enter(P + "REFID");
        } else if (line == "3") {
            std::string out = Sjis("利用拒否ID一覧");
            std::lock_guard<std::mutex> lock(st->mutex);
            // The lock covers the whole walk, since another session could change the list
            // meanwhile.
            for (const HostRefusedId& r : st->refused)
                out += "\r\n" + RefusedLine(r, !s.Setting("own.refwide").empty());
            s.PrintBytes(out);
        }
    }));
    sc.AddMenu(Ask(P + "REFID", "\r\nID (改行で終了)\r\n：", [State, P](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (line.empty() || !st) {
            s.Enter(P + "REF");
            return;
        }
        const bool add = s.Setting("own.refop") == "1";
        bool listed = false;
        {
            std::lock_guard<std::mutex> lock(st->mutex);
            listed = std::any_of(st->refused.begin(), st->refused.end(), [&](const HostRefusedId& r) { return r.id == line; });
        }
        // Adding needs an ID that is not listed and deleting one that is, so equal flags mean a
        // refusal: add and listed both true is a duplicate, both false is an unknown entry. The
        // length is judged first in the message too. After a refusal the menu stays and asks for
        // another ID.
        if (line.size() != 8 || listed == add) {
            s.Print(line.size() != 8 ? "\r\n◆そのIDはありません◆" : add ? "\r\n◆既に登録されています◆" : "\r\n◆登録されていません◆");
            return;
        }
        // Kept for "REFOK", whose own line holds only the answer to the question.
        s.SetSetting("own.refid", line);
        s.PrintBytes("\r\n" + line);
        s.Enter(P + "REFOK");
    }));
    sc.AddMenu(Ask(P + "REFOK", "\r\n確認 (1:実行 2:やめる)\r\n：", [State, P](CHostSession& s, const std::string& line) {
        HostOwnerState* st = State(s);
        if (st && line == "1") {
            const std::string id = s.Setting("own.refid");
            std::lock_guard<std::mutex> lock(st->mutex);
            if (s.Setting("own.refop") == "1") {
                st->refused.push_back({id, "利用者", "2026/12/27 07:00"});
                st->refusedChanges.push_back("+" + id);
            } else {
                // Removes every entry with this ID, should the list hold it more than once.
                st->refused.erase(std::remove_if(st->refused.begin(), st->refused.end(),
                                                 [&](const HostRefusedId& r) { return r.id == id; }),
                                  st->refused.end());
                st->refusedChanges.push_back("-" + id);
            }
        }
        // Goes back to the ID question with "own.refop" unchanged, so several IDs can be added or
        // deleted in a row until an empty line ends it.
        s.Enter(P + "REFID");
    }));
}
