/*
 * Keeps a simulated world on disk from one session to the next. SessionScenario reads the world
 * and state files together, and Build turns their sections into the mail, forums, patios, boards
 * and account of a scenario, while filling a Live record that shares the state objects given to
 * the services. SessionEnded reads those objects back, so it must follow the SessionScenario call
 * of the same client. It produces tab-separated record lines, which ReadRecord can parse, and
 * sections in the world file's form, which the next Load picks up. Session text is CP932 and
 * becomes UTF-8 on the way out.
 */
#include "testhost/WorldHost.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/Codepage.h"
#include "testhost/HostSession.h"
#include "testhost/HostWorldFile.h"

namespace {

using Section = HostWorldSection;

// Yields 0 when the argument does not start with a number, and ignores leading zeros, so "02" and
// "2" name the same room.
int ArgInt(const Section& s, size_t i)
{
    return std::atoi(s.Arg(i).c_str());
}

std::string Utf8(const std::string& sjis)
{
    return Cp932ToUtf8(sjis);
}

// The bytes a mail or a file sends: "datafile" (a file beside the world) or
// "data" (the value as it stands, escapes undone).
std::string DataOf(const CHostWorldFile& file, const Section& s, const std::string& fallback)
{
    // "datafile" wins when it can be read. If it cannot, the search goes on to "data" and then to
    // the fallback, without an error.
    std::string bytes;
    if (s.Has("datafile") && file.ReadNamedFile(s.Get("datafile"), bytes))
        return bytes;
    return s.Has("data") ? s.Get("data") : fallback;
}

HostMail MailOf(const CHostWorldFile& file, const Section& s)
{
    HostMail m;
    // The id must stay as the file has it: SessionEnded writes it back as the section's argument
    // to mark the same mail deleted or saved.
    m.id = s.Arg(0);
    const std::string kind = s.Get("kind", "text");
    // An unknown kind becomes a blank, the same as text. This has to be settled before the
    // sender's name, whose default depends on it.
    m.kind = kind == "binary" ? 'B' : kind == "nap" ? 'N' : kind == "mime" ? 'M' : ' ';
    m.senderId = s.Get("from", "KAV00009");
    m.senderName = s.Get("fromname", m.kind == 'M' ? "INET GATE" : "はなこ");
    m.sentAt = s.Get("sent", m.sentAt);
    m.subject = s.Get("subject", "題名");
    m.forwards = s.All("forward");
    m.body = s.All("body");
    m.pageLines = s.Int("page-lines", 0);
    m.file = DataOf(file, s, {});
    // An explicit size overrides the real one. Without it, a mail with a 500-byte file reports
    // 500, and one without a file reports 1200.
    m.size = static_cast<size_t>(s.Int("size", m.file.empty() ? 1200 : static_cast<int>(m.file.size())));
    m.refuseDownload = s.Flag("refuse-download");
    m.deleted = s.Flag("deleted");
    m.saved = s.Flag("saved");
    return m;
}

// The first argument is the place, which ArticlesOf has already matched, so the number is the
// second. Keys that are absent leave the defaults of HostArticle in force.
HostArticle ArticleOf(const Section& s)
{
    HostArticle a;
    a.number = ArgInt(s, 1);
    a.id = s.Get("id", a.id);
    a.handle = s.Get("handle", a.handle);
    a.date = s.Get("date", a.date);
    a.time = s.Get("time", a.time);
    a.title = s.Get("title", a.title);
    a.refs = s.Int("refs", 0);
    a.keywords = s.Get("keywords");
    // All is called only when the key is there, so that a section without a body keeps the default
    // text instead of getting an empty list. The same guard is used for the other lists with
    // defaults below.
    if (s.Has("body"))
        a.body = s.All("body");
    return a;
}

// A missing or unknown name falls back to Dated.
HostAnnouncementLayout LayoutOf(const std::string& name)
{
    if (name == "timed")
        return HostAnnouncementLayout::Timed;
    if (name == "wide")
        return HostAnnouncementLayout::Wide;
    if (name == "counted")
        return HostAnnouncementLayout::Counted;
    if (name == "undated")
        return HostAnnouncementLayout::Undated;
    return HostAnnouncementLayout::Dated;
}

// The articles of a place, and the highest number among them.
std::vector<HostArticle> ArticlesOf(const CHostWorldFile& file, const char* kind, const std::string& place, int& latest)
{
    std::vector<HostArticle> articles;
    for (const Section* s : file.OfKind(kind))
        if (s->Arg(0) == place && !s->Flag("deleted")) {
            articles.push_back(ArticleOf(*s));
            // latest is only ever raised, so the caller's starting value acts as a floor. Callers
            // pass a map entry, which begins at 0 when the place is new, and SessionEnded counts
            // on from it.
            latest = std::max(latest, articles.back().number);
        }
    std::sort(articles.begin(), articles.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return articles;
}

HostAnnouncements AnnouncementsOf(const CHostWorldFile& file, const std::string& place, int& latest)
{
    HostAnnouncements a;
    a.code = place;
    a.articles = ArticlesOf(file, "announcement", place, latest);
    const Section* s = file.Find("announcements", {place});
    // The area counts as missing only if it has neither a section of its own nor an article. One
    // article is enough to make it exist with default settings.
    a.missing = !s && a.articles.empty();
    if (s) {
        a.layout = LayoutOf(s->Get("layout"));
        a.menuForm = s->Flag("menu");
        a.perPage = s->Int("per-page", 0);
        const std::string leave = s->Get("leave");
        a.leave = leave == "prompt" ? HostLeaveAnswer::Prompt
                  : leave == "question" ? HostLeaveAnswer::Question
                                        : HostLeaveAnswer::Forum;
    }
    return a;
}

HostBoard BoardOf(const CHostWorldFile& file, const std::string& place, int& latest)
{
    HostBoard b;
    b.code = place;
    b.articles = ArticlesOf(file, "bulletin", place, latest);
    const Section* s = file.Find("board", {place});
    // Without a section the board is refused when it has no articles. With one, the flag read
    // below replaces this result, so an empty board can be opened by writing its section.
    b.refused = !s && b.articles.empty();
    if (s) {
        b.longForm = s->Flag("long");
        b.deletionB = s->Get("deletion") == "b";
        b.perPage = s->Int("per-page", 0);
        b.noticeFirst = s->Flag("notice-first");
        b.refused = s->Flag("refused");
    }
    return b;
}

// Builds the rooms of a forum or patio and enters their reading pointers and latest numbers in
// state. Both kinds of place share one state object, so a forum and a patio must not have the same
// code.
std::vector<HostRoom> RoomsOf(const CHostWorldFile& file, const std::string& place, HostConferenceState& state)
{
    std::vector<HostRoom> rooms;
    for (const Section* s : file.OfKind("room")) {
        if (s->Arg(0) != place)
            continue;
        HostRoom r;
        r.number = ArgInt(*s, 1);
        r.name = s->Get("name", r.name);
        r.readOnly = s->Flag("readonly");
        r.refused = s->Flag("refused");
        r.listed = s->Flag("listed", true);
        r.refusesPosts = !s->Flag("posts", true);
        r.zeroNumbers = s->Get("numbers") == "zero";
        r.endMarkOnLastLine = s->Get("end-mark") == "last-line";
        for (const Section* m : file.OfKind("message")) {
            // Messages stand in sections of their own, with place, room and number as arguments.
            // Numbers are compared as integers, and deleted messages are left out before they can
            // count as unread.
            if (m->Arg(0) != place || ArgInt(*m, 1) != r.number || m->Flag("deleted"))
                continue;
            HostMessage msg;
            msg.number = ArgInt(*m, 2);
            msg.id = m->Get("id", msg.id);
            msg.handle = m->Get("handle", msg.handle);
            msg.title = m->Get("title", msg.title);
            msg.date = m->Get("date", msg.date);
            msg.commentOn = m->Int("comment", 0);
            if (m->Has("body"))
                msg.body = m->All("body");
            r.messages.push_back(msg);
        }
        std::sort(r.messages.begin(), r.messages.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
        // The key has the form place/room, for example "FAB/2". SessionEnded splits it at the
        // slash to write the pointer back, so both sides must keep to this form.
        const std::string key = place + "/" + std::to_string(r.number);
        const int pointer = s->Int("pointer", 0);
        state.pointers[key] = pointer;
        state.latest[key] = r.Latest();
        // Unless the file gives a count, unread is the number of messages above the pointer: with
        // messages 1, 2, 3 and 5 and a pointer of 2 it is 2. It has to be worked out before the
        // room is moved into the list.
        r.unread = s->Int("unread", static_cast<int>(std::count_if(r.messages.begin(), r.messages.end(),
                                                                   [&](const HostMessage& m) { return m.number > pointer; })));
        rooms.push_back(std::move(r));
    }
    std::sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return rooms;
}

std::vector<HostLibrary> LibrariesOf(const CHostWorldFile& file, const std::string& forum, std::map<std::string, int>& latest)
{
    std::vector<HostLibrary> libraries;
    for (const Section* s : file.OfKind("library")) {
        if (s->Arg(0) != forum)
            continue;
        HostLibrary l;
        l.number = ArgInt(*s, 1);
        l.name = s->Get("name", l.name);
        l.listed = s->Flag("listed", true);
        // A reference into the map, so raising it below updates the caller's entry. Looking it up
        // here also creates an entry of 0 for a library without files.
        int& highest = latest[forum + "/" + std::to_string(l.number)];
        for (const Section* f : file.OfKind("file")) {
            if (f->Arg(0) != forum || ArgInt(*f, 1) != l.number)
                continue;
            HostFile h;
            h.number = ArgInt(*f, 2);
            // Done before the deleted test, so that a removed file keeps its number taken: with
            // files 1, 2 and a deleted 3, the next upload becomes 4.
            highest = std::max(highest, h.number);
            if (f->Flag("deleted"))
                continue;
            h.id = f->Get("id", h.id);
            h.date = f->Get("date", h.date);
            const std::string type = f->Get("type", "B");
            // Only the first character counts, and the test for an empty value keeps type[0] from
            // yielding a null character.
            h.type = type.empty() ? 'B' : type[0];
            h.title = f->Get("title", h.title);
            h.refs = f->Int("refs", 0);
            h.registered = f->Flag("registered", true);
            h.data = DataOf(file, *f, h.data);
            if (f->Has("description"))
                h.description = f->All("description");
            l.files.push_back(h);
        }
        std::sort(l.files.begin(), l.files.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
        libraries.push_back(std::move(l));
    }
    std::sort(libraries.begin(), libraries.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return libraries;
}

// Makes one part of a record line, with its own leading tab. ReadRecord splits at tabs and line
// ends, so the escaping must leave neither in the value.
std::string Field(const std::string& key, const std::string& value)
{
    return "\t" + key + "=" + HostWorldEscape(value);
}

// Ends every line with a newline, the last one included. Field then escapes the text, which lets a
// whole message fit on one record line.
std::string Lines(const std::vector<std::string>& sjisLines)
{
    std::string text;
    for (const std::string& l : sjisLines)
        text += Utf8(l) + "\n";
    return text;
}

// Writes a section head such as [message FAB 2 15]. The arguments are joined by blanks and not
// escaped, so they must contain no blank or bracket.
void Header(std::ostringstream& out, const std::string& kind, const std::vector<std::string>& args)
{
    out << "\n[" << kind;
    for (const std::string& a : args)
        out << ' ' << a;
    out << "]\n";
}

void Value(std::ostringstream& out, const std::string& key, const std::string& value)
{
    out << key << " = " << HostWorldEscape(value) << "\n";
}

// Repeats the key for every line of text, which is the form that All collects again when the
// section is read.
void Body(std::ostringstream& out, const std::string& key, const std::vector<std::string>& sjisLines)
{
    for (const std::string& l : sjisLines)
        Value(out, key, Utf8(l));
}

// Cuts at the first slash only, so a key of three parts takes two calls: "FAB/2/15" gives "FAB"
// and "2/15", and the latter gives "2" and "15". Without a slash the second part is empty.
std::pair<std::string, std::string> SplitPlace(const std::string& place)
{
    const size_t slash = place.find('/');
    if (slash == std::string::npos)
        return {place, {}};
    return {place.substr(0, slash), place.substr(slash + 1)};
}

}  // namespace

// A missing key and an empty value look the same to the caller.
std::string CWorldHost::RecordLine::Get(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// The default paths are built from m_worldPath because the parameter has been moved from by then.
// This needs m_worldPath to be declared ahead of the other two paths in the class, since members
// are initialised in order of declaration.
CWorldHost::CWorldHost(std::string worldPath, std::string statePath, std::string recordPath)
    : m_worldPath(std::move(worldPath)),
      m_statePath(statePath.empty() ? m_worldPath + ".state" : std::move(statePath)),
      m_recordPath(recordPath.empty() ? m_worldPath + ".record" : std::move(recordPath))
{
}

// The world is read first, so that the state is laid over it. SessionEnded writes partial
// sections, such as a room with nothing but a pointer, which make sense only on top of the full
// ones. Only the state file is read with the extra argument, as it may not exist before a session
// has ended.
bool CWorldHost::Load(CHostWorldFile& file, std::string* error) const
{
    return file.Read(m_worldPath, error) && file.Read(m_statePath, error, true);
}

bool CWorldHost::Check(std::string* error)
{
    CHostWorldFile file;
    return Load(file, error);
}

int CWorldHost::SessionsEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions;
}

CHostScenario CWorldHost::SessionScenario()
{
    CHostWorldFile file;
    std::string error;
    Live live;
    // A world that no longer reads serves its member nothing but the login.
    if (!Load(file, &error))
        file = CHostWorldFile();
    CHostScenario sc = Build(file, live);
    // Reading and building happen outside the lock, which covers just the handover of Live. From
    // here until the next client, m_live describes the scenario being returned.
    std::lock_guard lock(m_mutex);
    m_live = std::move(live);
    return sc;
}

CHostScenario CWorldHost::Build(const CHostWorldFile& file, Live& live) const
{
    CHostScenario sc = CHostScenario::Standard();
    const Section* member = nullptr;
    // The first member with a password is the one who can log in; the others become people the
    // mailbox knows. If none has a password, the standard login stays and memberId remains empty,
    // which later keeps SessionEnded from writing a member section.
    for (const Section* s : file.OfKind("member"))
        if (s->Has("password") && !member)
            member = s;
    if (member) {
        sc.userId = member->Arg(0);
        sc.password = member->Get("password");
        live.memberId = sc.userId;
        live.handle = member->Get("handle");
    }

    live.mailbox = std::make_shared<CHostMailbox>();
    for (const Section* s : file.OfKind("member"))
        if (s != member)
            live.mailbox->AddMember(HostMember{s->Arg(0), s->Get("name", s->Get("handle")), s->All("absence")});
    int waiting = 0;
    for (const Section* s : file.OfKind("mail")) {
        HostMail m = MailOf(file, *s);
        // Deleted mails are still added to the mailbox but not counted, so the banner announces
        // only those that remain.
        waiting += m.deleted ? 0 : 1;
        live.mailbox->Add(std::move(m));
    }
    for (const Section* s : file.OfKind("sent")) {
        HostSentMail sent;
        sent.date = s->Get("date", sent.date);
        sent.receipt = s->Get("receipt");
        sent.toId = s->Get("to");
        sent.toName = s->Get("toname");
        sent.subject = s->Get("subject");
        sent.cancelled = s->Flag("cancelled");
        live.mailbox->AddSent(sent);
        // Counted so that the sections SessionEnded writes for new mail can go on with the next
        // number.
        ++live.sentCount;
    }
    live.mailbox->SetMimeOn(file.Find("mime") && file.Find("mime")->Flag("on"));

    if (const Section* b = file.Find("banner")) {
        if (b->Has("opening"))
            sc.banner.openingLines = b->All("opening");
        sc.banner.lastLogout = b->Get("lastlogout", sc.banner.lastLogout);
    }
    sc.banner.newMail = waiting;
    sc.banner.unreadMail = waiting;

    HostWorld world;
    // Live takes the same state objects that the world passes to the services. They must be taken
    // before the world is handed over, and not replaced afterwards, or SessionEnded would look at
    // objects no session has touched.
    live.conference = world.conferenceState;
    live.bulletin = world.bulletinState;
    live.library = world.libraryState;
    if (const Section* h = file.Find("host")) {
        world.conferenceStyle.longHeads = h->Get("heads") == "long";
        const std::string opening = h->Get("reading-opens");
        world.conferenceStyle.opening = opening == "empty" ? HostMreOpening::EmptyLine
                                        : opening == "head" ? HostMreOpening::Head
                                                            : HostMreOpening::DashLine;
        world.conferenceStyle.titlesPerPage = h->Int("titles-per-page", 0);
        world.libraryStyle.filesPerPage = h->Int("files-per-page", 0);
    }
    for (const Section* s : file.OfKind("forum")) {
        HostForum f;
        f.code = s->Arg(0);
        f.title = s->Get("title", f.code);
        f.goName = s->Get("goname");
        const std::string form = s->Get("title-line");
        f.titleLine = form == "blanks" ? HostTitleLine::Blanks : form == "go-or" ? HostTitleLine::GoOr : HostTitleLine::Go;
        f.member = s->Flag("member", true);
        f.menuForm = s->Flag("menu");
        if (s->Has("opening"))
            f.opening = s->All("opening");
        f.maintenancePassword = s->Get("password");
        f.conference = RoomsOf(file, f.code, *world.conferenceState);
        // Drops the rooms a new HostForum starts with, so that only those from the file remain;
        // the libraries are treated the same way.
        f.rooms.clear();
        f.library = LibrariesOf(file, f.code, live.latestFile);
        f.libraries.clear();
        // The suffixes ANN and BUL keep the two number series of a forum apart. A post's place is
        // used as the key into the same map when the session ends.
        f.announcements = AnnouncementsOf(file, f.code, live.latestArticle[f.code + "/ANN"]);
        f.board = BoardOf(file, f.code, live.latestArticle[f.code + "/BUL"]);
        world.forums.push_back(std::move(f));
    }
    for (const Section* s : file.OfKind("patio")) {
        HostPatio p;
        p.id = s->Arg(0);
        p.title = s->Get("title", p.id);
        p.password = s->Get("password");
        p.agreement = s->Flag("agreement");
        p.approval = s->Flag("approval");
        if (s->Has("users"))
            p.users = s->All("users");
        p.setupPassword = s->Get("setup-password");
        p.conference = RoomsOf(file, p.id, *world.conferenceState);
        p.rooms.clear();
        // A patio also carries a plain list of room numbers, rebuilt here from the rooms read, in
        // ascending order.
        for (const HostRoom& r : p.conference)
            p.rooms.push_back(r.number);
        world.patios.push_back(std::move(p));
    }
    // Areas and boards outside forums: those whose place is no forum's code.
    const auto isForum = [&](const std::string& place) { return file.Find("forum", {place}) != nullptr; };
    // An outside area needs its own section to exist; articles alone do not create one, as they do
    // inside a forum.
    for (const Section* s : file.OfKind("announcements"))
        if (!isForum(s->Arg(0))) {
            world.outsideAnnouncements.push_back(AnnouncementsOf(file, s->Arg(0), live.latestArticle[s->Arg(0)]));
            // Remembered because the place of a post outside a forum does not say whether it is an
            // announcement area or a board.
            live.outsideAnnouncements.insert(s->Arg(0));
        }
    world.boards.clear();
    for (const Section* s : file.OfKind("board"))
        if (!isForum(s->Arg(0)))
            world.outsideBoards.push_back(BoardOf(file, s->Arg(0), live.latestArticle[s->Arg(0)]));
    for (const Section* s : file.OfKind("weekly")) {
        HostWeeklyNotice n;
        n.title = s->Get("title", "お知らせ");
        n.date = s->Get("date", n.date);
        if (s->Has("body"))
            n.body = s->All("body");
        world.weekly.push_back(std::move(n));
    }

    HostAccount account;
    account.password = sc.password;
    account.handle = live.handle;
    for (const Section* s : file.OfKind("forumlist")) {
        HostForumGroup group;
        group.name = s->Arg(0);
        for (const std::string& code : s->All("forum")) {
            const Section* f = file.Find("forum", {code});
            // A code that is listed without a forum section is shown with the code as its title.
            group.lines.push_back(ForumListLine(f ? f->Get("title", code) : code, code));
        }
        account.forumGroups.push_back(std::move(group));
    }
    live.account = account.state;

    AddMailService(sc, live.mailbox);
    AddPlaces(sc, world);
    AddAccountServices(sc, account);
    return sc;
}

// Turns what the session left behind into record lines and state sections. Live is copied under
// the lock, but its pointers still lead to the shared objects, while its counters can be advanced
// here without touching m_live.
void CWorldHost::SessionEnded(HostEnd how, const CHostTranscript& transcript)
{
    Live live;
    int session = 0;
    size_t seen = 0;
    {
        std::lock_guard lock(m_mutex);
        live = m_live;
        session = ++m_sessions;
        seen = m_transcriptSeen;
    }
    const std::string tag = Field("session", std::to_string(session));
    std::vector<std::string> record;
    std::ostringstream state;
    state << "\n# session " << session << "\n";

    const std::vector<HostEntry> entries = transcript.Entries();
    // The transcript runs on through all sessions, so reading starts where the last one stopped:
    // if session 1 ended with 40 entries, session 2 begins at index 40.
    for (size_t i = seen; i < entries.size(); ++i)
        if (entries[i].kind == HostEntryKind::Line)
            record.push_back("command" + tag + Field("menu", entries[i].menu) + Field("text", Utf8(entries[i].bytes)));

    // A mail gives one record line with its recipients joined by commas, but one sent section for
    // each of them. With three sent mails on file, a mail to two people adds sections 4 and 5.
    for (const HostOutgoing& o : live.mailbox->Outgoing()) {
        std::string to;
        for (const std::string& r : o.recipients)
            to += (to.empty() ? "" : ",") + Utf8(r);
        record.push_back("mail" + tag + Field("command", o.command) + Field("to", to) + Field("subject", Utf8(o.subject)) +
                         Field("type", o.type) + Field("forward", o.forwardOf) + Field("text", Lines(o.body)) +
                         Field("bytes", std::to_string(o.file.size())));
        for (const std::string& r : o.recipients) {
            Header(state, "sent", {std::to_string(++live.sentCount)});
            Value(state, "date", "12/27");
            Value(state, "to", Utf8(r));
            Value(state, "subject", Utf8(o.subject));
        }
    }
    for (const HostMail& m : live.mailbox->Mails()) {
        if (m.reads > 0)
            record.push_back("mail-read" + tag + Field("id", m.id));
        // A mail that is both deleted and saved is written as deleted.
        if (m.deleted || m.saved) {
            record.push_back(std::string(m.deleted ? "mail-deleted" : "mail-saved") + tag + Field("id", m.id));
            Header(state, "mail", {m.id});
            Value(state, m.deleted ? "deleted" : "saved", "yes");
        }
    }
    for (const HostSentMail& s : live.mailbox->Sent())
        if (s.cancelled)
            record.push_back("sent-cancelled" + tag + Field("to", s.toId) + Field("subject", s.subject));

    for (const HostPost& p : live.conference->Posts()) {
        const std::string title = p.title.empty() ? std::string("(無題)") : Utf8(p.title);
        record.push_back("post" + tag + Field("place", p.place) + Field("room", std::to_string(p.room)) +
                         Field("number", std::to_string(p.number)) + Field("comment", std::to_string(p.commentOn)) +
                         Field("title", title) + Field("text", Lines(p.lines)));
        // The arguments are the ones RoomsOf matches on, so the next session finds the post in its
        // room.
        Header(state, "message", {p.place, std::to_string(p.room), std::to_string(p.number)});
        Value(state, "id", live.memberId);
        Value(state, "handle", live.handle);
        Value(state, "title", title);
        Value(state, "date", "26/12/27 21:00");
        Value(state, "comment", std::to_string(p.commentOn));
        Body(state, "body", p.lines);
    }
    // Keys have the form place/room/number. The section written holds only the deleted flag, which
    // is enough for RoomsOf to leave the message out.
    for (const auto& [key, marks] : live.conference->Marks()) {
        if (!marks.deleted)
            continue;
        record.push_back("post-deleted" + tag + Field("message", key));
        const auto [place, rest] = SplitPlace(key);
        const auto [room, number] = SplitPlace(rest);
        Header(state, "message", {place, room, number});
        Value(state, "deleted", "yes");
    }
    {
        // The pointers are read straight from the shared state, so its mutex is held for the whole
        // loop.
        std::lock_guard lock(live.conference->mutex);
        if (!live.conference->pointers.empty())
            for (const auto& [key, value] : live.conference->pointers) {
                const auto [place, room] = SplitPlace(key);
                Header(state, "room", {place, room});
                Value(state, "pointer", std::to_string(value));
            }
    }

    for (const HostBulletinPost& p : live.bulletin->Posts()) {
        record.push_back("article" + tag + Field("place", p.place) + Field("number", std::to_string(p.number)) +
                         Field("title", Utf8(p.subject)) + Field("keys", Utf8(p.keys)) + Field("text", Lines(p.lines)));
        const auto [place, area] = SplitPlace(p.place);
        // A post without a number takes the one after the highest known for its place: after 7
        // comes 8. Advancing the map entry keeps a second post from getting the same number.
        const int number = p.number > 0 ? p.number : ++live.latestArticle[p.place];
        // "FAB/ANN" is an announcement by its suffix and "FAB/BUL" a bulletin. A place without a
        // slash is an announcement only if Build noted it as an outside area.
        const bool announcement = area == "ANN" || (area.empty() && live.outsideAnnouncements.count(place) > 0);
        Header(state, announcement ? "announcement" : "bulletin", {place, std::to_string(number)});
        Value(state, "id", live.memberId);
        Value(state, "handle", live.handle);
        Value(state, "title", Utf8(p.subject));
        Value(state, "keywords", Utf8(p.keys));
        Body(state, "body", p.lines);
    }
    for (const std::string& d : live.bulletin->Deleted())
        record.push_back("article-deleted" + tag + Field("article", d));

    {
        std::lock_guard lock(live.library->mutex);
        for (const HostUpload& u : live.library->uploads) {
            record.push_back("upload" + tag + Field("place", u.place) + Field("name", Utf8(u.fileName)) +
                             Field("title", Utf8(u.title)) + Field("type", u.type) + Field("keys", Utf8(u.keys)) +
                             Field("description", Lines(u.description)) + Field("bytes", std::to_string(u.data.size())) +
                             Field("complete", u.complete ? "yes" : "no"));
            // An unfinished upload is put on record but leaves no file and no section, so it takes
            // up no number.
            if (!u.complete)
                continue;
            const auto [forum, library] = SplitPlace(u.place);
            const int number = ++live.latestFile[u.place];
            const std::string dataName = m_statePath + ".upload-" + std::to_string(session) + "-" + std::to_string(number);
            // The temporary stream closes at the end of this statement, so the data is written out
            // before the state names it.
            std::ofstream(dataName, std::ios::binary | std::ios::trunc) << u.data;
            Header(state, "file", {forum, library, std::to_string(number)});
            Value(state, "id", live.memberId);
            Value(state, "type", u.type.empty() ? "B" : u.type.substr(0, 1));
            Value(state, "title", Utf8(u.title));
            Value(state, "datafile", dataName);
            Body(state, "description", u.description);
        }
        for (const auto& [key, what] : live.library->changes) {
            record.push_back("file-change" + tag + Field("file", key) + Field("change", Utf8(what)));
            // The key is forum/library/number. The section keeps the file's number in use while
            // LibrariesOf leaves the file itself out.
            if (what == "deleted") {
                const auto [forum, rest] = SplitPlace(key);
                const auto [library, number] = SplitPlace(rest);
                Header(state, "file", {forum, library, number});
                Value(state, "deleted", "yes");
            }
        }
    }

    {
        std::lock_guard lock(live.account->mutex);
        const std::string handle = Utf8(live.account->handle);
        // The handle is compared in UTF-8 with the one from the file, so an unchanged handle
        // writes nothing.
        if (handle != live.handle && !live.memberId.empty()) {
            record.push_back("handle" + tag + Field("id", live.memberId) + Field("handle", handle));
            Header(state, "member", {live.memberId});
            Value(state, "handle", handle);
        }
        // The record notes only that the password changed; the new value goes to the state, where
        // the next login needs it.
        if (live.account->passwordChanges > 0 && !live.memberId.empty()) {
            record.push_back("password" + tag + Field("id", live.memberId));
            Header(state, "member", {live.memberId});
            Value(state, "password", Utf8(live.account->password));
        }
    }
    record.push_back("end" + tag + Field("how", HostEndName(how)));
    {
        std::lock_guard lock(m_mutex);
        m_transcriptSeen = entries.size();
    }
    Write(record, state.str());
}

// Both files are appended to, so earlier sessions stay. The state is written and closed before the
// record is opened, so a reader who finds the end line of a session can expect its state to be
// there as well.
void CWorldHost::Write(const std::vector<std::string>& record, const std::string& state)
{
    std::ofstream(m_statePath, std::ios::app | std::ios::binary) << state;
    std::ofstream out(m_recordPath, std::ios::app | std::ios::binary);
    for (const std::string& line : record)
        out << line << "\n";
}

// The first field is the kind and the rest are key=value pairs: a line with the fields post,
// session=1 and room=2 gives kind "post" and two values. A file that cannot be opened gives an
// empty list.
std::vector<CWorldHost::RecordLine> CWorldHost::ReadRecord(const std::string& path)
{
    std::vector<RecordLine> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string raw; std::getline(in, raw);) {
        RecordLine line;
        std::istringstream fields(raw);
        std::getline(fields, line.kind, '\t');
        for (std::string field; std::getline(fields, field, '\t');) {
            // Splits at the first equals sign, so the value may contain more of them. A field
            // without one is skipped, and a repeated key keeps its last value.
            const size_t eq = field.find('=');
            if (eq != std::string::npos)
                line.values[field.substr(0, eq)] = HostWorldUnescape(field.substr(eq + 1));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}
