/*
 * Plays the host's mail service: listing, reading, downloading and deleting received mail, and
 * listing and cancelling sent mail. The mailbox holds the data behind one mutex, and the actions,
 * shared by the menu handlers, work on it directly. Between typed lines a dialogue keeps only ids
 * and numbers in the session's settings and looks the mail up again at each step. Deleting and
 * cancelling set a flag and leave the entry in its list. The way into the menu decides whether
 * lists use the classic or the NEWMAIL layout.
 */
#include "testhost/HostMailService.h"

#include <cstdio>
#include <cstdlib>

#include "testhost/BPlusPeer.h"
#include "testhost/HostScenario.h"
#include "testhost/HostSession.h"
#include "testhost/SjisLine.h"

void CHostMailbox::Add(HostMail mail)
{
    std::lock_guard lock(m_mutex);
    m_mails.push_back(std::move(mail));
}

void CHostMailbox::AddSent(HostSentMail sent)
{
    std::lock_guard lock(m_mutex);
    m_sent.push_back(std::move(sent));
}

// Empties the received mail only; sent mail, members and rules stay.
void CHostMailbox::ClearMails()
{
    std::lock_guard lock(m_mutex);
    m_mails.clear();
}

// The copy is made under the lock, so the caller can go through it while a session changes the
// box.
std::vector<HostMail> CHostMailbox::Mails() const
{
    std::lock_guard lock(m_mutex);
    return m_mails;
}

std::vector<HostSentMail> CHostMailbox::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int CHostMailbox::Compressions() const
{
    std::lock_guard lock(m_mutex);
    return m_compressions;
}

// Takes the lock itself, so the option menus call it without holding the mutex.
bool CHostMailbox::MimeOn() const
{
    std::lock_guard lock(m_mutex);
    return m_mimeOn;
}

void CHostMailbox::SetMimeOn(bool on)
{
    std::lock_guard lock(m_mutex);
    m_mimeOn = on;
}

void CHostMailbox::AddMember(HostMember member)
{
    std::lock_guard lock(m_mutex);
    m_members.push_back(std::move(member));
}

std::vector<HostOutgoing> CHostMailbox::Outgoing() const
{
    std::lock_guard lock(m_mutex);
    return m_outgoing;
}

HostWritingRules CHostMailbox::Rules() const
{
    std::lock_guard lock(m_mutex);
    return m_rules;
}

void CHostMailbox::SetRules(const HostWritingRules& rules)
{
    std::lock_guard lock(m_mutex);
    m_rules = rules;
}

namespace {

constexpr const char* kMailPrompt = "\r\nMAIL>";
constexpr const char* kConfirmDelete = "\r\n削除しますか (1:する 2:しない)\r\n：";

bool NewmailForm(const CHostSession& s)
{
    // The setting is made by the two commands that enter the mail menu from the top. Anything but
    // "ON" means the classic layout.
    return s.Setting("NEWMAIL") == "ON";
}

// A field of the given byte width: cut at a character boundary, padded with blanks.
std::string Field(std::string_view utf8, size_t width)
{
    std::string sjis = Sjis(utf8);
    size_t cut = 0;
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = (static_cast<unsigned char>(sjis[i]) >= 0x81 && i + 1 < sjis.size()) ? 2 : 1;
        // A character that would cross the width is left out whole. Three two-byte characters in a
        // field of 5 keep two of them, 4 bytes, and get one blank.
        if (i + n > width)
            break;
        i += n;
        cut = i;
    }
    sjis.resize(cut);
    sjis.append(width - sjis.size(), ' ');
    return sjis;
}

// The second word of a command line: "REA 00012 X" gives "00012". Without a second word the result
// is empty.
std::string Arg(const std::string& line)
{
    const size_t sp = line.find(' ');
    if (sp == std::string::npos)
        return {};
    const size_t a = line.find_first_not_of(' ', sp);
    if (a == std::string::npos)
        return {};
    const size_t b = line.find(' ', a);
    return line.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

}  // namespace

// The mail menu's actions; a friend of the mailbox.
struct HostMailActions {
    // The handlers share this struct and it shares the mailbox, so the box lives as long as any
    // menu that uses it.
    std::shared_ptr<CHostMailbox> box;

    // The caller must hold the mailbox mutex, and the pointer is good only that long, since a mail
    // added later can move the vector's elements. Deleted mails are skipped, so a stored id may
    // stop matching between two steps.
    HostMail* Find(const std::string& id)
    {
        for (HostMail& m : box->m_mails)
            if (m.id == id && !m.deleted)
                return &m;
        return nullptr;
    }

    // Classic: one line of at least 74 bytes. NEWMAIL: the first line with the
    // sender field, the second with the subject.
    static std::string ListLines(const HostMail& m, int number, bool newmail)
    {
        // Four digits, two blanks and the closing zero take 7 bytes; numbers up to 99999 still
        // fit.
        char num[8];
        std::snprintf(num, sizeof num, "%4d  ", number);
        // Expects a date with a four-digit year: "2026/12/20 10:00" gives "12/20". A string
        // shorter than 5 characters would make substr throw.
        const std::string date = m.sentAt.substr(5, 5);
        if (!newmail) {
            CSjisLine l;
            // The fixed widths 6 + 16 + 5 + 2 + 1 + 1 + 40 + 1 put the mail's id after 72 bytes.
            // Changing one of them shifts the columns under the header that List prints.
            l.Bytes(num).Bytes(Field(m.senderName, 16)).Bytes(date).Bytes("  ");
            l.Bytes(std::string(1, m.kind)).Bytes(" ").Bytes(Field(m.subject, 40)).Bytes(" ").Bytes(m.id);
            return l.Str();
        }
        CSjisLine first;
        // Here 6 + 16 + 5 + 1 + 33 + 1 + 4 bytes come before the id, which is 66. The subject has
        // its own line and is not cut.
        first.Bytes(num).Bytes(Field(m.senderName, 16)).Bytes(date).Bytes(" ");
        first.Bytes(Field(m.senderId, 33)).Bytes(std::string(1, m.kind)).Bytes("    ").Bytes(m.id);
        return first.Str() + "\r\n" + "      " + Sjis(m.subject);
    }

    void List(CHostSession& s)
    {
        // Held to the end, because the collected pointers lead into the mailbox's own vector.
        std::lock_guard lock(box->m_mutex);
        std::vector<const HostMail*> shown;
        for (const HostMail& m : box->m_mails)
            if (!m.deleted)
                shown.push_back(&m);
        if (shown.empty())
            return;  // the bare prompt: nothing waiting
        const bool newmail = NewmailForm(s);
        std::string out = "\r\n";
        out += newmail ? Sjis("番号  差出人          日付  差出人ID                         種別\r\n"
                              "      題名                                                       識別子\r\n")
                       : Sjis("番号  差出人          日付   種 題名                                    識別子\r\n");
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i > 0)
                out += "\r\n";
            // The number is the place among the mails shown, so it shifts when an earlier one is
            // deleted. The commands do not use it: Find compares the id at the end of the line.
            out += ListLines(*shown[i], static_cast<int>(i + 1), newmail);
        }
        s.PrintBytes(out);  // the prompt's own CR LF ends the last line
    }

    static std::string HeaderLine(const HostMail& m, bool newmail)
    {
        CSjisLine h;
        if (!newmail) {
            // Name at 4, ID at 22, date and time (two-digit year) at 40.
            h.Text("差出").Bytes(Field(m.senderName, 16)).At(22, "").Bytes(Field(m.senderId, 12));
            h.At(40, m.sentAt.substr(2));
        } else {
            // The label takes 6 bytes, so the name starts at 6, the ID at 24 and the date, with
            // its full year, at 58.
            h.Text("差出人").Bytes(Field(m.senderName, 18)).Bytes(Field(m.senderId, 34)).Bytes(m.sentAt);
        }
        return h.Str();
    }

    void Read(CHostSession& s, const std::string& line)
    {
        std::lock_guard lock(box->m_mutex);
        HostMail* m = Find(Arg(line));
        if (!m) {
            s.Print("\r\n◆番号の選択に誤りがあります◆");
            return;
        }
        // Counted as soon as the header is shown, even if the member never pages to the end.
        ++m->reads;
        std::string out;
        if (m->forwards.empty())
            out += "\r\n";
        // The first forwarding line is followed by a line of its own; a second
        // one comes right before the header.
        for (size_t i = 0; i < m->forwards.size(); ++i) {
            out += Sjis(m->forwards[i]) + "\r\n";
            if (i == 0)
                out += Sjis("－－－－－－－－－－－－－－－－") + "\r\n";
        }
        out += HeaderLine(*m, NewmailForm(s)) + "\r\n";
        s.PrintBytes(out);
        // MAILMORE and MAILACTION get only the typed line, so they find the mail through this id.
        s.SetSetting("mail.reading", m->id);
        s.SetSetting("mail.line", "0");
        ShowBody(s, *m, 0);
    }

    // Called with the mailbox locked, since the mail is a reference into it. It shows one page and
    // then picks the next menu: the pager while lines remain, else the action prompt. An empty
    // body goes straight to the action prompt.
    void ShowBody(CHostSession& s, const HostMail& m, size_t from)
    {
        std::string out;
        size_t i = from;
        for (; i < m.body.size(); ++i) {
            // With 20 lines a page and a body of 45, the pages start at 0, 20 and 40. The test for
            // i > from is needed because the remainder is 0 at the first line too; without it no
            // page would ever show anything. A page size of 0 shows the body in one go.
            if (m.pageLines > 0 && i > from && (i - from) % static_cast<size_t>(m.pageLines) == 0)
                break;
            out += Sjis(m.body[i]) + "\r\n";
        }
        s.PrintBytes(out);
        if (i < m.body.size()) {
            s.SetSetting("mail.line", std::to_string(i));
            s.Enter("MAILMORE");
        } else {
            s.Enter("MAILACTION");
        }
    }

    void More(CHostSession& s)
    {
        std::lock_guard lock(box->m_mutex);
        HostMail* m = Find(s.Setting("mail.reading"));
        // The mail may have been deleted between two pages, for instance by another session; the
        // reader then lands back in the mail menu.
        if (!m) {
            s.Enter("MAIL");
            return;
        }
        ShowBody(s, *m, static_cast<size_t>(std::atoi(s.Setting("mail.line").c_str())));
    }

    void Action(CHostSession& s, const std::string& line)
    {
        {
            // The inner block gives the lock back before the menu changes. Lines other than "DEL"
            // and "SAV" leave the mail as it is.
            std::lock_guard lock(box->m_mutex);
            if (HostMail* m = Find(s.Setting("mail.reading"))) {
                if (line == "DEL")
                    m->deleted = true;
                else if (line == "SAV")
                    m->saved = true;
            }
        }
        s.Enter("MAIL");
    }

    void Delete(CHostSession& s, const std::string& line)
    {
        std::lock_guard lock(box->m_mutex);
        // Deleted mails still count here, so this notice is for a box that holds no entries at
        // all; otherwise an id that is not found gets the other notice.
        if (box->m_mails.empty()) {
            s.Print("\r\n－あなた宛のメールはありません－");
            return;
        }
        if (!Find(Arg(line))) {
            s.Print("\r\n◆番号の選択に誤りがあります◆");
            return;
        }
        // Nothing is deleted yet: the id waits for the answer in MAILDEL.
        s.SetSetting("mail.deleting", Arg(line));
        s.Enter("MAILDEL");
    }

    void ConfirmDelete(CHostSession& s, const std::string& line)
    {
        {
            std::lock_guard lock(box->m_mutex);
            // Looks the mail up again, as it may be gone by now. This step also serves the
            // question after a download, which stores its id in the same setting.
            HostMail* m = Find(s.Setting("mail.deleting"));
            if (m && line == "1")
                m->deleted = true;
        }
        s.Enter("MAIL");
    }

    void Download(CHostSession& s, const std::string& line)
    {
        std::lock_guard lock(box->m_mutex);
        HostMail* m = Find(Arg(line));
        if (!m || m->refuseDownload) {
            s.Print("\r\n◆このメールは受信できません◆");
            return;
        }
        // The size announced is the mail's own field and is not counted from the file, so a test
        // must set both if they are to agree.
        s.Print("\r\n(BPLUS)\r\n" + std::to_string(m->size) + " バイトあります\r\n");
        s.SetSetting("mail.downloading", m->id);
        s.Enter("MAILDOWNNAME");
    }

    void DownloadName(CHostSession& s, const std::string& line)
    {
        if (line.empty()) {
            s.Enter("MAIL");
            return;
        }
        // The file goes by B-Plus under the name given; then the host asks what
        // to do with the mail.
        std::string file;
        {
            // The file is copied out so that the lock is free during the transfer, which may take
            // long. No pointer to the mail is kept over that time.
            std::lock_guard lock(box->m_mutex);
            if (const HostMail* m = Find(s.Setting("mail.downloading")))
                file = m->file;
        }
        if (!file.empty()) {
            CBPlusPeer peer(s.Channel(), s.Knobs().Transfer());
            const bool sent = peer.Download(line, file);
            s.Note(sent ? "B-Plus sent " + line : "B-Plus failed " + line);
            std::lock_guard lock(box->m_mutex);
            // Found anew, because the box may have changed during the transfer. Only a completed
            // one counts as a download and records the name used.
            if (HostMail* m = Find(s.Setting("mail.downloading")); m && sent) {
                ++m->downloads;
                m->downloadedAs = line;
            }
        }
        // Reached after a failed transfer and for a mail without a file too, so the client meets
        // the delete question either way.
        s.Enter("MAILDEL");
        s.SetSetting("mail.deleting", s.Setting("mail.downloading"));
    }

    static std::string SentLines(const HostSentMail& m, bool newmail)
    {
        std::string receipt = m.receipt;
        // Cuts or pads to 11 bytes, so an empty receipt still fills its column and the recipient's
        // ID starts at 22. The name then follows at 36, or at 56 in the NEWMAIL layout.
        receipt.resize(11, ' ');
        CSjisLine first;
        first.Bytes(m.date).Bytes("   ").Bytes(receipt).At(22, "");
        first.Bytes(Field(m.toId, newmail ? 34 : 14)).Text(m.toName);
        return first.Str() + "\r\n" + "      " + Sjis(m.subject);
    }

    void SentList(CHostSession& s)
    {
        std::lock_guard lock(box->m_mutex);
        // Nothing is printed for an empty list, so the client sees the bare prompt.
        if (box->m_sent.empty())
            return;
        const bool newmail = NewmailForm(s);
        std::string out = "\r\n";
        out += newmail ? Sjis("送信日  受信日時      宛先ID                            名前\r\n")
                       : Sjis("送信日  受信日時      宛先ID        名前\r\n");
        for (size_t i = 0; i < box->m_sent.size(); ++i) {
            if (i > 0)
                out += "\r\n";
            out += SentLines(box->m_sent[i], newmail);
        }
        s.PrintBytes(out);
    }

    void Compress(CHostSession& s)
    {
        {
            std::lock_guard lock(box->m_mutex);
            // Compressing changes no mail; the count lets a test see that the dialogue was carried
            // through.
            ++box->m_compressions;
        }
        s.Enter("MAIL");
    }

    // Lists the mails that can still be cancelled for one recipient and numbers them from 1. If
    // mails went to A, B and A, then "CAN A" shows the first as 1 and the third as 2. When none is
    // left, the session stays in the menu it came from.
    void Cancel(CHostSession& s, const std::string& line)
    {
        std::lock_guard lock(box->m_mutex);
        const std::string id = Arg(line);
        std::string out;
        int n = 0;
        for (const HostSentMail& m : box->m_sent) {
            if (m.toId != id || m.cancelled)
                continue;
            char num[8];
            std::snprintf(num, sizeof num, "%4d", ++n);
            out += CSjisLine().Bytes(num).At(6, "").Bytes(m.date).At(14, m.subject).Crlf();
        }
        if (n == 0) {
            s.Print("\r\n－該当する送信済みメールはありません－");
            return;
        }
        // CancelConfirm counts again from this id, so both loops must skip the same mails or the
        // number would pick another one.
        s.SetSetting("can.id", id);
        s.PrintBytes("\r\n" + Sjis("送信日　題名\r\n") + out);
        s.Enter("MAILCANNUM");
    }

    void CancelNumber(CHostSession& s, const std::string& line)
    {
        if (line.empty()) {
            s.Enter("MAILCANID");
            return;
        }
        s.SetSetting("can.number", line);
        s.Enter("MAILCANMSG");
    }

    void CancelConfirm(CHostSession& s, const std::string& line)
    {
        if (line == "1") {
            std::lock_guard lock(box->m_mutex);
            const std::string id = s.Setting("can.id");
            int n = 0;
            // The number is first checked here. Text that is not a number becomes 0 and matches
            // nothing, as counting starts at 1; a number past the end matches nothing either, and
            // no message is printed. New mail is added at the end of the list and does not shift
            // the numbers.
            const int wanted = std::atoi(s.Setting("can.number").c_str());
            for (HostSentMail& m : box->m_sent) {
                if (m.toId != id || m.cancelled)
                    continue;
                if (++n == wanted) {
                    m.cancelled = true;
                    s.Print("\r\n－削除完了－");
                    break;
                }
            }
        }
        s.Enter("MAILCANID");
    }

    void CancelId(CHostSession& s, const std::string& line)
    {
        if (line.empty())
            s.Enter("MAIL");
        else
            Cancel(s, "CAN " + line);
    }

    void Options(CHostSession& s) { s.Enter("MAILOPT"); }

    void OptionChoice(CHostSession& s, const std::string& line)
    {
        if (line == "E") {
            s.Enter("MAIL");
            return;
        }
        // Of the numbered options only this one leads anywhere; the others enter no menu.
        if (line == "4") {
            const bool on = box->MimeOn();
            s.Print(std::string("\r\nMIME属性 現在：") + (on ? "有効" : "無効"));
            s.Enter("MAILOPTMIME");
        }
    }

    void MimeChoice(CHostSession& s, const std::string& line)
    {
        // Any answer but "2" leaves the switch alone. Both calls lock for themselves, so the mutex
        // must not be held here.
        if (line == "2")
            box->SetMimeOn(!box->MimeOn());
        s.Enter("MAILOPT");
    }
};

// Wires the mail menus into the scenario. The actions object is shared by value into the handlers,
// so it outlives this call, and each dialogue menu passes its line on to one step of it.
void AddMailService(CHostScenario& sc, std::shared_ptr<CHostMailbox> mailbox)
{
    auto a = std::make_shared<HostMailActions>(HostMailActions{std::move(mailbox)});
    const auto enter = [](bool newmail) {
        return [newmail](CHostSession& s, const std::string&) {
            // Set before entering, so that the first list already has the right layout. It stays
            // until the member enters mail again by either command.
            s.SetSetting("NEWMAIL", newmail ? "ON" : "OFF");
            s.Enter("MAIL");
        };
    };
    HostMenu& top = sc.Menu("TOP");
    // Both commands are put in front of those the top menu already has; "MAIL" is inserted second
    // and so ends up first.
    top.commands.insert(top.commands.begin(), {Sjis("GO NEWMAIL"), HostMatch::Exact, enter(true)});
    top.commands.insert(top.commands.begin(), {Sjis("MAIL"), HostMatch::Exact, enter(false)});
    HostMenu mail = HostMenu::Make("MAIL", kMailPrompt);
    // Must come before the next statement, which moves the menu into the scenario.
    AddMailWriting(sc, mail, a->box);
    sc.AddMenu(std::move(mail)
                   .On("LIS", [a](CHostSession& s, const std::string&) { a->List(s); })
                   .OnPrefix("REA ", [a](CHostSession& s, const std::string& l) { a->Read(s, l); })
                   .OnPrefix("DEL ", [a](CHostSession& s, const std::string& l) { a->Delete(s, l); })
                   .OnPrefix("DOW ", [a](CHostSession& s, const std::string& l) { a->Download(s, l); })
                   .On("SDL", [a](CHostSession& s, const std::string&) { a->SentList(s); })
                   .On("CON SDL", [](CHostSession& s, const std::string&) { s.Enter("MAILCON1"); })
                   .OnPrefix("CAN ", [a](CHostSession& s, const std::string& l) { a->Cancel(s, l); })
                   .On("OPT", [a](CHostSession& s, const std::string&) { a->Options(s); })
                   .On("E", [](CHostSession& s, const std::string&) { s.Enter("TOP"); })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Print("\r\nコマンドが正しくありません"); }));
    // Any line, even an empty one, turns the page.
    sc.AddMenu(HostMenu::Make("MAILMORE", "more>").Otherwise([a](CHostSession& s, const std::string&) {
        a->More(s);
    }));
    sc.AddMenu(HostMenu::Make("MAILACTION", "action:").Otherwise([a](CHostSession& s, const std::string& l) {
        a->Action(s, l);
    }));
    // Shared by the "DEL" command and the end of a download; both leave the mail's id in
    // "mail.deleting".
    sc.AddMenu(HostMenu::Make("MAILDEL", kConfirmDelete).Otherwise([a](CHostSession& s, const std::string& l) {
        a->ConfirmDelete(s, l);
    }));
    sc.AddMenu(HostMenu::Make("MAILDOWNNAME", "ファイル名：").Otherwise([a](CHostSession& s, const std::string& l) {
        a->DownloadName(s, l);
    }));
    sc.AddMenu(HostMenu::Make("MAILCON1", "\r\n編集処理 (1:圧縮 2:終了)\r\n：")
                   .Otherwise([](CHostSession& s, const std::string& l) { s.Enter(l == "1" ? "MAILCON2" : "MAIL"); }));
    sc.AddMenu(HostMenu::Make("MAILCON2", "\r\n圧縮 (1:する 2:しない)\r\n：")
                   .Otherwise([a](CHostSession& s, const std::string& l) {
                       if (l == "1")
                           a->Compress(s);
                       else
                           s.Enter("MAIL");
                   }));
    sc.AddMenu(HostMenu::Make("MAILCANNUM", "\r\n削除する番号を入力してください\r\n＞")
                   .Otherwise([a](CHostSession& s, const std::string& l) { a->CancelNumber(s, l); }));
    // The message typed here is accepted but not kept.
    sc.AddMenu(HostMenu::Make("MAILCANMSG", "\r\n削除メッセージの入力\r\n：")
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("MAILCANCONF"); }));
    sc.AddMenu(HostMenu::Make("MAILCANCONF", "\r\n削除 (1:削除する 2:しない)\r\n：")
                   .Otherwise([a](CHostSession& s, const std::string& l) { a->CancelConfirm(s, l); }));
    // After a confirmation the dialogue comes back here for the next ID, and an empty line leads
    // out to the mail menu.
    sc.AddMenu(HostMenu::Make("MAILCANID", "\r\n削除対象IDの入力\r\n：")
                   .Otherwise([a](CHostSession& s, const std::string& l) { a->CancelId(s, l); }));
    sc.AddMenu(HostMenu::Make("MAILOPT", "\r\n1:ハンドル 2:パスワード 3:転送 4:MIME E:終了\r\n＞")
                   .Otherwise([a](CHostSession& s, const std::string& l) { a->OptionChoice(s, l); }));
    sc.AddMenu(HostMenu::Make("MAILOPTMIME", "\r\n1:そのまま 2:切り替える\r\n：")
                   .Otherwise([a](CHostSession& s, const std::string& l) { a->MimeChoice(s, l); }));
}
