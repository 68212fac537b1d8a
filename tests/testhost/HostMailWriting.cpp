// The test host's mail writing. A mail is written after COM (or FOR <id>, which
// forwards a received mail with a text added), line by line up to "/POST"; a file
// goes up after "UPL TYPE:<type> PROT:BPL" and its file name by B-Plus. Then
// the host asks its questions, each ending in "\r\n：" (a MIME mail, "UPL
// PROT:BPL TYPE:MIM", names its recipients in its header and is asked only its
// subject and confirmations): the recipients one by
// one (each confirmed, with the recipient's absence notice shown first when the
// member left one; a forum's address confirmed in a form of its own; an unknown
// ID refused; a recipient given twice offered for deletion), up to the host's
// limit; the subject when none came; and whether to send. "MEXP" allows a mail
// of more than 270 lines; "EDI" gives the mail just sent further recipients.
// A forum's sysop list (SYM) writes to its sysop with "1": the text, then only
// the confirmation, and back to the list's "＞".
//
// The draft lives in the session's settings ("w.*"), so a new connection starts
// with none.

#include "testhost/HostMailService.h"

#include "testhost/BPlusPeer.h"
#include "testhost/HostMenu.h"
#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

#include <algorithm>
#include <cctype>

namespace {

// The limit itself is still accepted: 270 counted lines pass at "/POST", and 271 need "MEXP".
constexpr size_t kLongMailLines = 270;
// A control byte parts the recipients in "w.to", because a session setting holds one string and an
// address may itself contain blanks or punctuation.
constexpr char kSep = '\x1f';

// Reverses Append: "A\x1fB" gives A and B. An empty string gives no parts, which is what lets
// callers take an empty "w.to" as "no recipients yet".
std::vector<std::string> SplitSep(const std::string& joined)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < joined.size()) {
        const size_t sep = joined.find(kSep, start);
        parts.push_back(joined.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        start = sep == std::string::npos ? joined.size() : sep + 1;
    }
    return parts;
}

// Adds one value to a joined setting. The first value goes in without a separator, since a leading
// one would make SplitSep return an empty first recipient.
void Append(CHostSession& s, const std::string& name, const std::string& value)
{
    const std::string old = s.Setting(name);
    s.SetSetting(name, old.empty() ? value : old + kSep + value);
}

bool IsUserId(const std::string& id)
{
    // The casts matter: typed lines may hold Shift-JIS bytes, which can be negative as plain char,
    // and passing those to isupper or isdigit is undefined.
    return id.size() == 8 && std::all_of(id.begin(), id.end(), [](char c) {
               return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
           });
}

// The line stops after this many bytes: an upload that goes on past them finds
// the line gone under it.
class CDroppingChannel : public IHostChannel {
public:
    // Holds a reference, so the wrapped line must outlive this object. A limit of 0 means the line
    // is not cut.
    CDroppingChannel(IHostChannel& line, size_t limit) : m_line(line), m_limit(limit) {}
    int Receive(std::string& data, uint32_t timeoutMs) override
    {
        if (Gone())
            return -1;
        const size_t before = data.size();
        const int r = m_line.Receive(data, timeoutMs);
        // Counts by how much the buffer grew, so it relies on the wrapped Receive appending to
        // data. The read that crosses the limit already reports -1: with a limit of 100, reads of
        // 60 and then 50 bytes give 110, and the second one fails although its bytes are in data.
        m_received += data.size() - before;
        return Gone() ? -1 : r;
    }
    bool Send(std::string_view data) override { return !Gone() && m_line.Send(data); }
    bool SendRaw(std::string_view wire) override { return !Gone() && m_line.SendRaw(wire); }
    bool Gone() const { return m_limit > 0 && m_received >= m_limit; }

private:
    IHostChannel& m_line;
    size_t m_limit;
    size_t m_received = 0;
};

}  // namespace

// The handlers behind the mail writing menus. Each takes one typed line, records what it means in
// the session's "w.*" settings and enters the menu whose handler takes the next line. The usual
// path is StartDraft, WriteLine or UploadName, then Recipient and Confirm in turns, EndRecipients,
// Subject and Send. Until Send the mailbox is just read; Send alone turns the draft into a
// HostOutgoing. The object itself keeps no draft, so sessions can share it.
struct HostWritingActions {
    std::shared_ptr<CHostMailbox> box;

    // Every new draft must begin here, or text, file or recipients of an abandoned one would leak
    // into it. "mexp" and "w.sent" are left alone on purpose of order: "MEXP" comes before the
    // command that starts the draft, and "EDI" comes after the mail is sent.
    void StartDraft(CHostSession& s, const std::string& command, const std::string& forwardOf)
    {
        for (const char* name : {"w.subject", "w.from", "w.body", "w.to", "w.pending", "w.file", "w.type"})
            s.SetSetting(name, "");
        s.SetSetting("w.command", command);
        s.SetSetting("w.forward", forwardOf);
        s.SetSetting("w.lines", "0");
        // An "EDI" given up halfway leaves this set; without the reset, Send would add the new
        // draft's recipients to the previous mail.
        s.SetSetting("w.edit", "");
    }

    void Compose(CHostSession& s, const std::string&)
    {
        StartDraft(s, "COM", "");
        s.Print("\r\n本文を入力してください（行頭で/Eで中止 /POSTで送信）\r\n");
        s.Enter("MAILWRITE");
    }

    void Forward(CHostSession& s, const std::string& line)
    {
        // The handler gets the whole line with its prefix, so the identifier starts after the four
        // bytes of "FOR ".
        const std::string id = line.size() > 4 ? line.substr(4) : std::string();
        bool known = false;
        {
            // The lock covers just the search, as the test may change the mailbox meanwhile. A
            // deleted mail counts as unknown, and the user then stays in the same menu.
            std::lock_guard lock(box->m_mutex);
            for (const HostMail& m : box->m_mails)
                known = known || (m.id == id && !m.deleted);
        }
        if (!known) {
            s.Print("\r\n◆番号の選択に誤りがあります◆");
            return;
        }
        StartDraft(s, "FOR", id);
        s.Print("\r\n回送するメールに付け加える文を入力してください（行頭で/Eで中止 /POSTで送信）\r\n");
        s.Enter("MAILWRITE");
    }

    // Takes one line of the text. "/E" and "/POST" work only as the whole line; "/POST now" is
    // body text.
    void WriteLine(CHostSession& s, const std::string& line)
    {
        const int lines = std::atoi(s.Setting("w.lines").c_str());
        if (line == "/E") {
            s.Print("\r\n－中止しました－");
            s.Enter("MAIL");
            return;
        }
        if (line == "/POST") {
            const bool sysop = s.Setting("w.command") == "SYM";
            // Checked at the end and not per line, so the user can type past the limit and is
            // refused at "/POST". "SUB:" and "FROM:" header lines are not in the count.
            if (static_cast<size_t>(lines) > kLongMailLines && s.Setting("mexp") != "1") {
                s.Print("\r\n◆270行を超えるメールはMEXPの後に書いてください◆");
                s.Enter(sysop ? "SYSOPMAIL" : "MAIL");
                return;
            }
            // A sysop's mail has its recipient already: only the confirmation.
            s.Enter(sysop ? "MAILSEND" : "MAILTO1");
            return;
        }
        // Header lines are recognised only ahead of the body, in either order. After "SUB:Hello",
        // "FROM:Me", "Text" the count is 1, and a later "SUB:x" is stored as body. A blank line
        // counts as body too, so it also ends the headers.
        if (lines == 0 && line.compare(0, 4, "SUB:") == 0 && s.Setting("w.body").empty()) {
            s.SetSetting("w.subject", line.substr(4));
        } else if (lines == 0 && line.compare(0, 5, "FROM:") == 0 && s.Setting("w.body").empty()) {
            s.SetSetting("w.from", line.substr(5));
        } else {
            // Every stored line ends in "\n", blank ones included. Send's splitting loop depends
            // on that.
            s.SetSetting("w.body", s.Setting("w.body") + line + "\n");
            s.SetSetting("w.lines", std::to_string(lines + 1));
        }
        s.NoPrompt();
    }

    void Upload(CHostSession& s, const std::string& line)
    {
        const size_t type = line.find("TYPE:");
        StartDraft(s, "UPL", "");
        // Takes the three characters after "TYPE:", wherever it stands in the line: "UPL TYPE:BIN
        // PROT:BPL" has it at 4, so characters 9 to 11 give "BIN". Without "TYPE:" the upload
        // counts as "TXT".
        s.SetSetting("w.type", type == std::string::npos ? "TXT" : line.substr(type + 5, 3));
        s.Enter("MAILUPLNAME");
    }

    void UploadName(CHostSession& s, const std::string& line)
    {
        if (line.empty()) {
            s.Enter("MAIL");
            return;
        }
        // Read afresh for each upload, so a test can change the faults between two of them.
        const HostWritingRules rules = box->Rules();
        BPlusPeerOptions options;
        options.faults.abortAfter = rules.uploadAbortAfter;
        options.waitMs = 1500;
        options.tries = 4;
        CDroppingChannel channel(s.Channel(), rules.dropAfterUploadBytes);
        CBPlusPeer peer(channel, options);
        std::string data;
        const bool whole = peer.Upload(line, data);
        // Must come before the look at whole: a cut line also makes the transfer fail, and the
        // failure message and menu would then go to a session that is to be dropped.
        if (channel.Gone()) {
            s.Note("B-Plus upload cut: line dropped");
            s.Drop();
            return;
        }
        s.Note(whole ? "B-Plus received " + line : "B-Plus upload failed " + line);
        if (!whole) {
            s.Print("\r\n◆ファイルを受信できませんでした◆");
            s.Enter("MAIL");
            return;
        }
        s.SetSetting("w.file", data);
        if (s.Setting("w.type") == "MIM") {
            // A MIME mail names its recipients in its own header.
            const std::vector<std::string> to = MimeRecipients(data);
            if (to.empty()) {
                s.Print("\r\n◆宛先がありません◆");
                s.Enter("MAIL");
                return;
            }
            // The header's recipients go into "w.to" directly, without the duplicate, membership
            // and limit checks of Recipient and Confirm.
            for (const std::string& r : to)
                Append(s, "w.to", r);
            s.Enter("MAILSUBJ");
            return;
        }
        s.Enter("MAILTO1");
    }

    // The addresses of the "To:" field (with its continuation lines) of a mail.
    static std::vector<std::string> MimeRecipients(const std::string& mail)
    {
        std::string field;
        bool inTo = false;
        for (size_t start = 0; start < mail.size();) {
            const size_t end = mail.find("\r\n", start);
            const std::string line = mail.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? mail.size() : end + 2;
            // The blank line ends the header, so a "To:" in the mail's text is not taken for a
            // recipient field.
            if (line.empty())
                break;
            // A folded line belongs to the field before it. It is added only while that field is
            // "To:"; "To: A," followed by " B" gives " A, B", which splits into A and B.
            if (line[0] == ' ' || line[0] == '\t') {
                if (inTo)
                    field += line;
                continue;
            }
            // Matches the field name in upper or lower case. The colon must be the third
            // character, which keeps other names beginning with "To" out.
            inTo = line.size() >= 3 && std::toupper(static_cast<unsigned char>(line[0])) == 'T' &&
                   std::toupper(static_cast<unsigned char>(line[1])) == 'O' && line[2] == ':';
            if (inTo)
                field = line.substr(3);
        }
        std::vector<std::string> out;
        size_t from = 0;
        while (from <= field.size() && !field.empty()) {
            const size_t comma = field.find(',', from);
            std::string a = field.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            // Trims both ends. For a piece of blanks alone the first erase empties it, and the
            // second then gets npos + 1, which is 0, so it is valid on the empty string. Such
            // pieces, as after a trailing comma, are dropped.
            a.erase(0, a.find_first_not_of(" \t"));
            a.erase(a.find_last_not_of(" \t") + 1);
            if (!a.empty())
                out.push_back(a);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        return out;
    }

    // A number of the sysop list: a mail to that sysop.
    void SysopMail(CHostSession& s, const std::string&)
    {
        StartDraft(s, "SYM", "");
        // Has to follow StartDraft, which clears "w.to". With the recipient set here, WriteLine
        // can go from "/POST" straight to the send question.
        s.SetSetting("w.to", "KV00002");
        s.Print("\r\nシスオペへのメールです。本文を入力してください（行頭で/Eで中止 /POSTで送信）\r\n");
        s.Enter("MAILWRITE");
    }

    void LongMail(CHostSession& s, const std::string&)
    {
        // Kept outside the "w.*" names that StartDraft resets, so it still holds when the text is
        // finished. No menu is entered, so the user stays where the command was given.
        s.SetSetting("mexp", "1");
        s.Print("\r\n－長文メールを受け付けます－");
    }

    void Edit(CHostSession& s, const std::string&)
    {
        // Set by Send, so there is something to edit only after this session has sent a mail.
        if (s.Setting("w.sent").empty()) {
            s.Print("\r\n◆修正するメールがありません◆");
            return;
        }
        s.Enter("MAILEDI");
    }

    void EditChoice(CHostSession& s, const std::string& line)
    {
        if (line != "2") {
            s.Enter("MAIL");
            return;
        }
        s.SetSetting("w.edit", "1");
        // The mail's earlier recipients are already in its record. Emptying the list makes Send
        // add just the new ones, and the limit in Confirm counts from zero again.
        s.SetSetting("w.to", "");
        s.Enter("MAILTO1");
    }

    // The caller must hold the mailbox mutex, and keep it for as long as it uses the result, which
    // points into the member list. Returns null for an unknown ID.
    const HostMember* Member(const std::string& id) const
    {
        for (const HostMember& m : box->m_members)
            if (m.id == id)
                return &m;
        return nullptr;
    }

    // A recipient line at "宛先": refused, offered for deletion, or to be confirmed.
    void Recipient(CHostSession& s, const std::string& line)
    {
        if (line.empty()) {
            EndRecipients(s);
            return;
        }
        const bool newmail = s.Setting("NEWMAIL") == "ON";
        const std::vector<std::string> given = SplitSep(s.Setting("w.to"));
        if (std::find(given.begin(), given.end(), line) != given.end()) {
            s.SetSetting("w.pending", line);
            s.PrintBytes(line + Sjis(" は指定済みです\r\n"));
            s.Enter("MAILTODEL");
            return;
        }
        s.SetSetting("w.pending", line);
        // A bare address with "@" is accepted only in the NEWMAIL form; otherwise it needs "INET:"
        // in front, or it falls through to the member lookup and is refused.
        if (line.compare(0, 5, "INET:") == 0 || (newmail && line.find('@') != std::string::npos)) {
            s.PrintBytes(line + Sjis(" 宛（インターネット）\r\n"));
            s.Enter("MAILTOOK");
            return;
        }
        // Needs just "F" and a digit, as in "F12", and comes before the member lookup, so a test
        // member whose ID begins that way could not be reached.
        if (line.size() >= 2 && line[0] == 'F' && std::isdigit(static_cast<unsigned char>(line[1]))) {
            s.PrintBytes(Sjis("確認　フォーラム") + line + Sjis("のシスオペ宛に送ります\r\nシスオペ：管理人\r\n"));
            s.Enter("MAILTOOKF");
            return;
        }
        // Held to the end of the method because m points into the shared member list, which the
        // test may extend.
        std::lock_guard lock(box->m_mutex);
        // A line that is not eight capitals and digits skips the lookup and is refused like an
        // unknown ID.
        const HostMember* m = IsUserId(line) ? Member(line) : nullptr;
        if (!m) {
            s.PrintBytes(Sjis("◆") + line + Sjis(" は登録されていません◆\r\n"));
            s.Enter("MAILTO");
            return;
        }
        if (!m->absence.empty()) {
            std::string notice = line + Sjis("不在通知：");
            for (const std::string& l : m->absence)
                notice += Sjis(l) + "\r\n";
            s.PrintBytes(notice);
            s.Enter("MAILTOOKA");
            return;
        }
        s.PrintBytes(line + " " + Sjis(m->name) + Sjis(" さん宛\r\n"));
        s.Enter("MAILTOOK");
    }

    // Answers all three confirmation menus. Anything but "1" discards the pending recipient and
    // asks on.
    void Confirm(CHostSession& s, const std::string& line)
    {
        if (line == "1")
            Append(s, "w.to", s.Setting("w.pending"));
        s.SetSetting("w.pending", "");
        // Reaching the limit acts like an empty line: with a limit of 10, the tenth "1" ends the
        // questions without another prompt.
        if (SplitSep(s.Setting("w.to")).size() >= box->Rules().maxRecipients) {
            EndRecipients(s);
            return;
        }
        s.Enter("MAILTO");
    }

    void DeleteRecipient(CHostSession& s, const std::string& line)
    {
        if (line == "1") {
            std::vector<std::string> given = SplitSep(s.Setting("w.to"));
            given.erase(std::remove(given.begin(), given.end(), s.Setting("w.pending")), given.end());
            // The list is rebuilt through Append, so it must be emptied first. With A, B, C given
            // and B pending, the setting becomes A and C; removing the last one leaves it empty.
            s.SetSetting("w.to", "");
            for (const std::string& g : given)
                Append(s, "w.to", g);
        }
        s.Enter("MAILTO");
    }

    // Reached by an empty line or by the limit. With no recipient the draft is given up, which
    // also happens when the user has deleted them all.
    void EndRecipients(CHostSession& s)
    {
        if (s.Setting("w.to").empty()) {
            s.Print("\r\n◆宛先がありません◆");
            s.Enter("MAIL");
            return;
        }
        // The subject is asked only if no "SUB:" line gave one, and not during "EDI", where the
        // sent mail has its subject already.
        s.Enter(s.Setting("w.subject").empty() && s.Setting("w.edit").empty() ? "MAILSUBJ" : "MAILSEND");
    }

    void Subject(CHostSession& s, const std::string& line)
    {
        // The default is converted to Shift-JIS because the setting otherwise holds the bytes as
        // typed.
        s.SetSetting("w.subject", line.empty() ? Sjis("（無題）") : line);
        s.Enter(s.Setting("w.type") == "MIM" ? "MAILMIMECONF" : "MAILSEND");
    }

    // A MIME mail's recipients are shown for confirmation as a whole.
    void MimeConfirm(CHostSession& s, const std::string& line)
    {
        if (line != "1") {
            s.Print("\r\n－中止しました－");
            s.Enter("MAIL");
            return;
        }
        s.Enter("MAILSEND");
    }

    void Send(CHostSession& s, const std::string& line)
    {
        // A sysop mail was started from the forum's list and returns there, whether it is sent or
        // given up.
        const char* back = s.Setting("w.command") == "SYM" ? "SYSOPMAIL" : "MAIL";
        if (line != "1") {
            s.Print("\r\n－中止しました－");
            s.Enter(back);
            return;
        }
        {
            std::lock_guard lock(box->m_mutex);
            // An edit extends the newest record in the mailbox instead of adding one, so the test
            // still sees a single mail. The check for an empty list guards back(), which is
            // undefined on an empty vector.
            if (!s.Setting("w.edit").empty() && !box->m_outgoing.empty()) {
                for (const std::string& r : SplitSep(s.Setting("w.to")))
                    box->m_outgoing.back().recipients.push_back(r);
            } else {
                HostOutgoing out;
                out.command = s.Setting("w.command");
                out.forwardOf = s.Setting("w.forward");
                out.type = s.Setting("w.type");
                out.subject = s.Setting("w.subject");
                out.from = s.Setting("w.from");
                const std::string body = s.Setting("w.body");
                // "a\n\nb\n" gives "a", an empty line and "b". If the last "\n" were absent, lf +
                // 1 would wrap to 0 and the loop would start over without end.
                for (size_t start = 0; start < body.size();) {
                    const size_t lf = body.find('\n', start);
                    out.body.push_back(body.substr(start, lf - start));
                    start = lf + 1;
                }
                out.recipients = SplitSep(s.Setting("w.to"));
                out.file = s.Setting("w.file");
                out.announcedLong = s.Setting("mexp") == "1";
                box->m_outgoing.push_back(std::move(out));
            }
        }
        // Opens "EDI" for this session. Clearing "w.edit" next makes the following mail a record
        // of its own.
        s.SetSetting("w.sent", "1");
        s.SetSetting("w.edit", "");
        s.Print("\r\n－送信しました－");
        s.Enter(back);
    }
};

// Registers the commands in the caller's mail menu and one menu for each question. The names given
// to Make are the ones the handlers pass to Enter, so both must change together.
void AddMailWriting(CHostScenario& sc, HostMenu& mail, std::shared_ptr<CHostMailbox> mailbox)
{
    auto a = std::make_shared<HostWritingActions>(HostWritingActions{std::move(mailbox)});
    // Wraps a method as a menu handler. Each handler holds a share of the actions object, which in
    // turn keeps the mailbox alive after this function returns.
    const auto act = [a](void (HostWritingActions::*f)(CHostSession&, const std::string&)) {
        return [a, f](CHostSession& s, const std::string& l) { ((*a).*f)(s, l); };
    };
    mail.On("COM", act(&HostWritingActions::Compose))
        .OnPrefix("FOR ", act(&HostWritingActions::Forward))
        .OnPrefix("UPL ", act(&HostWritingActions::Upload))
        .On("MEXP", act(&HostWritingActions::LongMail))
        .On("EDI", act(&HostWritingActions::Edit));
    // A forum's sysop list (SYM); the place menus add their commands to it.
    sc.AddMenu(HostMenu::Make("SYSOPMAIL", "\r\n＞")
                   .On("1", act(&HostWritingActions::SysopMail))
                   .On("MEXP", act(&HostWritingActions::LongMail)));
    // Has no commands of its own: every line goes to WriteLine, so a text line such as "COM" or
    // "MEXP" is body and not a command.
    sc.AddMenu(HostMenu::Make("MAILWRITE", "").Otherwise(act(&HostWritingActions::WriteLine)));
    sc.AddMenu(HostMenu::Make("MAILUPLNAME", "\r\nファイル名：").Otherwise(act(&HostWritingActions::UploadName)));
    // The first question after the text has a line of its own before it; the
    // later ones follow the echo of the answer at once.
    sc.AddMenu(HostMenu::Make("MAILTO1", "\r\n宛先ID（改行のみで終了）\r\n：").Otherwise(act(&HostWritingActions::Recipient)));
    sc.AddMenu(HostMenu::Make("MAILTO", "宛先\r\n：").Otherwise(act(&HostWritingActions::Recipient)));
    // This menu and the next two differ only in their prompts, which continue the line Recipient
    // has just printed for a plain, an absent or a forum recipient.
    sc.AddMenu(HostMenu::Make("MAILTOOK", "確認します\r\n (1:はい 2:いいえ)\r\n：").Otherwise(act(&HostWritingActions::Confirm)));
    sc.AddMenu(HostMenu::Make("MAILTOOKA", "確認 (1:はい 2:いいえ)\r\n：").Otherwise(act(&HostWritingActions::Confirm)));
    sc.AddMenu(HostMenu::Make("MAILTOOKF", " (1:はい 2:いいえ)\r\n：").Otherwise(act(&HostWritingActions::Confirm)));
    sc.AddMenu(HostMenu::Make("MAILTODEL", "削除しますか (1:する 2:しない)\r\n：").Otherwise(act(&HostWritingActions::DeleteRecipient)));
    sc.AddMenu(HostMenu::Make("MAILSUBJ", "\r\n題名（改行のみで「（無題）」）\r\n：").Otherwise(act(&HostWritingActions::Subject)));
    sc.AddMenu(HostMenu::Make("MAILMIMECONF", "\r\n宛先はヘッダのとおりです\r\n確認 (1:はい 2:いいえ)\r\n：").Otherwise(act(&HostWritingActions::MimeConfirm)));
    sc.AddMenu(HostMenu::Make("MAILSEND", "\r\n送信しますか\r\n (1:送信する 2:中止)\r\n：").Otherwise(act(&HostWritingActions::Send)));
    sc.AddMenu(HostMenu::Make("MAILEDI", "\r\n修正する項目を選んでください\r\n1:本文 2:宛先\r\n：").Otherwise(act(&HostWritingActions::EditChoice)));
}
