/*
 * Turns one message list into a set of linked Shift-JIS pages in a folder. A request with a list
 * goes to a short-lived site object, whose run asks about overwriting, writes the fixed files,
 * then walks the selected messages, adding a line to the open contents file and writing a page for
 * each. The page builders only return strings; the run and the write helpers touch the disk. Links
 * and file names come from the same functions, which keeps them in step. A refusal, a failed write
 * or a cancel gives false and leaves the files written so far.
 */
#include "mailtext/HtmlExport.h"

#include "framework/AppState.h"
#include "framework/File.h"
#include "framework/MessageTable.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/Sync.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr uint32_t MSG_OVERWRITE_ALL = 1244;  // "'%1' は既に存在します。本当に全てのﾌｧｲﾙを上書きして継続しますか?"
constexpr uint32_t MSG_CANNOT_OPEN = 28689;   // "%1 がｵｰﾌﾟﾝできません"
// Progress is sent and the cancel event polled only at a written page whose place in the tree
// order is a multiple of this.
constexpr int32_t PROGRESS_STEP = 16;
constexpr const char* CRLF = "\r\n";

// The pages are Shift-JIS; these three bytes never occur as a trail byte, so
// a byte-wise replacement cannot split a character.
std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// A file name as a link: every byte but the unreserved characters of a URL
// percent-escaped, so that a browser finds the UTF-8 name on disk whatever
// the page's own charset, and a quote or "#" in the name breaks nothing.
std::string Href(std::string_view name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        // A plain char may be signed; as an unsigned byte the shift below stays within 0 to 15 for
        // Japanese bytes too. "#" is 0x23, so it takes digits[2] and digits[3] and becomes "%23".
        const auto b = static_cast<uint8_t>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

// The place title goes into headings with its angle brackets made square.
std::string SquareTitle(std::string title)
{
    // One byte replaces one byte, so "A<b>" becomes "A[b]" and the brackets need no entity later.
    for (char& c : title) {
        if (c == '<')
            c = '[';
        else if (c == '>')
            c = ']';
    }
    return title;
}

// A failure of stat for whatever reason counts as absent; opening the file for writing then brings
// up the trouble.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Asks only when the file is there. With no UI services to ask through, an existing file is kept
// and the answer is no.
bool ConfirmOverwrite(const std::string& path)
{
    if (!Exists(path))
        return true;
    CUiServices* ui = GetApp().m_pUiServices;
    return ui != nullptr && ui->MessageBox(MSG_OVERWRITE_ALL, MB_YESNO | MB_ICONEXCLAMATION, 0, path) == IDYES;
}

// The file is created anew, so the overwrite question has to come before this call. Binary mode
// leaves the CR LF pairs as the builders made them.
bool OpenForWriting(CFile& file, const std::string& path)
{
    if (file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary))
        return true;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(MSG_CANNOT_OPEN, MB_OK | MB_ICONEXCLAMATION, 0, path);
    return false;
}

// Turns the write exception into a result, so that callers can chain writes with && and still
// close their files.
bool WriteAll(CFile& file, const std::string& text)
{
    try {
        file.Write(text.data(), text.size());
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

// Lines joined with CR LF after each.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + CRLF;
    return out;
}

// Lives for one export. It keeps a reference to the request, which must outlive it, and
// dereferences the list while being built, so the null check belongs before the constructor.
class CHtmlSite {
public:
    explicit CHtmlSite(const HtmlExportRequest& r)
        : m_r(r), m_list(*r.list), m_room(IsHtmlRoomMode(r.placeKind)), m_base(SafeHtmlBaseName(r.baseName)),
          m_title(SquareTitle(r.placeTitle))
    {
    }

    bool Run(CWnd* progress, CEvent* cancel);

private:
    std::string Path(const std::string& name) const { return MakeFullPath(m_r.folder, name); }
    std::string Head(const char* tail) const { return m_base + tail; }
    // The number that names a page. Room pages thus keep their names when the list positions
    // shift; elsewhere the position itself is used.
    int32_t KeyOf(int32_t index) const { return m_room ? m_list.GetNumber(index) : index; }
    std::string PageOf(int32_t index) const;
    std::string NumberPrefix(int32_t index) const;
    std::string Byline(int32_t index) const;
    std::string Link(int32_t index, const char* label) const;
    std::string StyleSheet() const;
    std::string Frameset() const;
    std::string Welcome() const;
    std::string ContentsHead() const;
    std::string ContentsLine(int32_t index, int32_t& level, int32_t target) const;
    std::string MessagePage(const HtmlExportPage& page, int32_t next, int32_t prev);
    std::string MessageText(int32_t index);
    bool WriteFile(const std::string& name, const std::string& text) const;

    const HtmlExportRequest& m_r;
    CItemArray& m_list;
    const bool m_room;
    const std::string m_base;
    const std::string m_title;
};

std::string CHtmlSite::PageOf(int32_t index) const
{
    char name[32];
    // Padded to five digits, not cut to them: base "log" and key 123 give "log_00123.htm", while
    // key 123456 gives "log_123456.htm". The buffer holds the longest 32-bit value with its sign.
    std::snprintf(name, sizeof name, "_%05d.htm", KeyOf(index));
    return m_base + name;
}

std::string CHtmlSite::NumberPrefix(int32_t index) const
{
    // Number 15 in a room gives "#15 " with its blank; otherwise the result is empty, so callers
    // can add it without a test.
    return m_room && m_r.showNumber ? "#" + std::to_string(m_list.GetNumber(index)) + " " : std::string();
}

std::string CHtmlSite::Byline(int32_t index) const
{
    const CItem& item = *m_list.GetItem(index);
    return EscapeHtml(item.m_szName) + " " + FormatFileTimeString(FFT_DATE, item.m_ftTime);
}

// A negative index means there is nowhere to go: the label then stays as plain text and the
// navigation line keeps its shape.
std::string CHtmlSite::Link(int32_t index, const char* label) const
{
    const std::string text = Utf8ToCp932(label);
    return index < 0 ? text : "<a href=\"" + Href(PageOf(index)) + "\">" + text + "</a>";
}

std::string CHtmlSite::StyleSheet() const
{
    return Lines({"A:link {text-decoration: none; color: blue; }", "A:visited {text-decoration: none; color: green; }",
                  "A:active {text-decoration: none; background: yellow; color: red; }",
                  "A:hover {text-decoration: UNDERLINE; color: red; }"});
}

// The charset declared here is why the Japanese literals in the builders pass through Utf8ToCp932
// before they join the page.
const char* const kMeta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-sjis\">";

// The frame name "article" is the one the contents page sets as its base target, so a click in the
// upper frame opens the message in the lower one. Both names must change together.
std::string CHtmlSite::Frameset() const
{
    return Lines({"<html>", "<head>", kMeta, "<title>" + m_title + "</title>", "</head>",
                  "<frameset rows=\"30%,70%\">",
                  "<frame src=\"" + Href(Head("_cnt.htm")) + "\" name=\"contents\" target=\"article\">",
                  "<frame src=\"" + Href(Head("_welc.htm")) + "\" name=\"article\">", "<noframes>", "<body>",
                  "<p><a href=\"" + Href(Head("_cnt.htm")) + "\">" + Utf8ToCp932("目次") + "</a></p>", "</body>",
                  "</noframes>", "</frameset>", "</html>"});
}

std::string CHtmlSite::Welcome() const
{
    return Lines({"<html>", "<head>", kMeta,
                  "<link REL=\"stylesheet\" HREF=\"" + Href(Head("_style.css")) + "\" TYPE=\"text/css\">",
                  "<title>" + m_title + Utf8ToCp932(" へようこそ</title>"), "</head>", "<body>",
                  Utf8ToCp932("<h3>ようこそ</h3>"),
                  Utf8ToCp932("これは、<b>") + m_title + Utf8ToCp932("</b>という会議室です。</body>"), "</html>"});
}

// Leaves one <dl> open on purpose; the run counts it as level 1 and closes it in the tail.
std::string CHtmlSite::ContentsHead() const
{
    return Lines({"<html>", "", "<head>", "<base target=\"article\">", "<title>" + m_title + "</title>", kMeta,
                  "<link REL=\"stylesheet\" HREF=\"" + Href(Head("_style.css")) + "\" TYPE=\"text/css\">", "</head>",
                  "<body>", "<h2>" + m_title + "</h2>", "<hr>", "<dl>"});
}

// Moves the nesting from the previous line's level to this one's before writing the entry. Going
// from 1 to 3 opens two lists, going back to 1 closes two. The level is the caller's variable,
// since the tail needs the last value.
std::string CHtmlSite::ContentsLine(int32_t index, int32_t& level, int32_t target) const
{
    std::string out;
    for (; level < target; ++level)
        out += std::string("<dd><dl>") + CRLF;
    for (; level > target; --level)
        out += std::string("</dl></dd>") + CRLF;
    out += "<dt>" + NumberPrefix(index) + "<b><a href=\"" + Href(PageOf(index)) + "\">" +
           EscapeHtml(m_list.GetTitle(index)) + "</a></b> <i>" + Byline(index) + "</i></dt>" + CRLF;
    return out;
}

// A room's stored text begins with three lines of the host's head, which the
// page shows on its own line instead.
std::string CHtmlSite::MessageText(int32_t index)
{
    std::vector<AttachmentRecord> attachments;
    std::string text = m_list.GetMailText(index, attachments);
    if (!m_room)
        return text;
    // Finds the third line feed and returns what follows: "a\nb\nc\nd" gives "d". A text with
    // fewer than three line feeds has no body beyond the head and gives an empty string.
    size_t pos = 0;
    for (int n = 0; n < 3; ++n) {
        pos = text.find('\n', pos);
        if (pos == std::string::npos)
            return std::string();
        ++pos;
    }
    return text.substr(pos);
}

// Next and previous are list indexes of the neighbouring exported pages, or -1 at either end. The
// up link goes by the parent in the list, where 0 stands for no parent message and is turned into
// -1. With the default target "_top" the contents link replaces the whole window, so the frameset
// doesn't open inside its own lower frame.
std::string CHtmlSite::MessagePage(const HtmlExportPage& page, int32_t next, int32_t prev)
{
    const int32_t index = page.index;
    const int32_t parent = m_list.GetParent(index);
    const std::string title = EscapeHtml(m_list.GetTitle(index));
    std::string out = Lines({"<html>", "", "<head>", "<title>" + m_title + ": " + title + "</title>", kMeta,
                             "<link REL=\"stylesheet\" HREF=\"" + Href(Head("_style.css")) + "\" TYPE=\"text/css\"></head>",
                             "<body>",
                             Utf8ToCp932("<p>[ <a href=\"../index.htm\" target=\"_top\">ホーム</a> | <a href=\"") +
                                 Href(Head("_frm.htm")) + "\" target=\"" + m_r.contentTarget + "\">" +
                                 Utf8ToCp932("目次</a> | ") + Link(next, "次へ") + " | " + Link(prev, "前へ") +
                                 " | " + Link(parent > 0 ? parent : -1, "上へ") + " ]</p>",
                             "<hr>", "<p>" + NumberPrefix(index) + "<b>" + title + "</b> <i>" + Byline(index) + "</i>",
                             "</p>", "<pre>"});
    out += EscapeHtml(MessageText(index));
    out += Lines({"</pre>", "</body>", "</html>"});
    return out;
}

bool CHtmlSite::WriteFile(const std::string& name, const std::string& text) const
{
    CFile file;
    if (!OpenForWriting(file, Path(name)))
        return false;
    const bool ok = WriteAll(file, text);
    // Closed after a failed write too, before the result is passed on.
    file.Close();
    return ok;
}

bool CHtmlSite::Run(CWnd* progress, CEvent* cancel)
{
    // All four questions come before the first write, so a no here leaves the folder as it was.
    for (const char* tail : {"_cnt.htm", "_style.css", "_frm.htm", "_welc.htm"})
        if (!ConfirmOverwrite(Path(Head(tail))))
            return false;
    if (!WriteFile(Head("_style.css"), StyleSheet()) || !WriteFile(Head("_frm.htm"), Frameset()) ||
        !WriteFile(Head("_welc.htm"), Welcome()))
        return false;
    CFile contents;
    if (!OpenForWriting(contents, Path(Head("_cnt.htm"))))
        return false;
    bool ok = WriteAll(contents, ContentsHead());
    const std::vector<HtmlExportPage> pages = MakeHtmlExportPages(m_r);
    // At least 1, because the percentage below divides by it.
    const int32_t count = std::max<int32_t>(1, m_list.GetCount());
    // The number of <dl> elements open in the contents file; the head has opened the first.
    int32_t level = 1;
    for (size_t i = 0; i < pages.size() && ok; ++i) {
        // Neighbours are taken from the filtered pages and not from the tree, so these two links
        // skip messages that were left out.
        const int32_t next = i + 1 < pages.size() ? pages[i + 1].index : -1;
        const int32_t prev = i > 0 ? pages[i - 1].index : -1;
        // The && chain keeps the order: contents line, question, page. A no to the question or a
        // failed write clears ok and ends the loop, with the entry already in the contents.
        ok = WriteAll(contents, ContentsLine(pages[i].index, level, pages[i].level)) &&
             ConfirmOverwrite(Path(PageOf(pages[i].index))) &&
             WriteFile(PageOf(pages[i].index), MessagePage(pages[i], next, prev));
        // The place in the tree order counts skipped messages as well, so the percentage follows
        // the walk: step 32 of 200 sends 16.
        if (ok && pages[i].steps % PROGRESS_STEP == 0) {
            if (progress != nullptr)
                SendTo<WM_KAV_WORKPROGRESS>(*progress, Code{0}, Code{pages[i].steps * 100 / count});
            if (cancel != nullptr && cancel->Wait(0)) {
                contents.Close();  // the contents stay without their tail
                return false;
            }
        }
    }
    std::string tail;
    // Closes what the last entry left nested: a last level of 3 needs two closings before the
    // outer list ends.
    for (; level > 1; --level)
        tail += std::string("</dl></dd>") + CRLF;
    tail += Lines({"</dl>", "</body>", "</html>"});
    // Written even when the loop stopped on a failure, so the contents page still ends properly;
    // the result stays false in that case.
    const bool tailed = WriteAll(contents, tail);
    contents.Close();
    return ok && tailed;
}

// Entry 0 is not a message and is refused along with indexes past the end. The marks are looked at
// last, so a marked message without text is still left out.
bool Exported(const HtmlExportRequest& r, int32_t index)
{
    const CItemArray& list = *r.list;
    if (index <= 0 || index >= list.GetCount() || list.GetNewCount(index) <= 0)
        return false;
    // Room pages are named by number, so a message without one would have no name of its own.
    if (IsHtmlRoomMode(r.placeKind) && list.GetNumber(index) <= 0)
        return false;
    if (!r.markedOnly || list.IsMarked(index))
        return true;
    return r.withComments && list.IsInMarkedThread(index);
}

}  // namespace

// Besides page names, this decides whether numbers are shown and whether the three head lines are
// cut from the text.
bool IsHtmlRoomMode(int32_t placeKind)
{
    return placeKind == KIND_CONFERENCE_ROOM || placeKind == KIND_PATIO_ROOM;
}

void ReadHtmlExportProfile(const std::string& userId, HtmlExportRequest& request)
{
    // Without stored entries the target is "_top" and numbers are shown; any nonzero value shows
    // them.
    CProfile& profile = CProfile::Instance();
    request.contentTarget = profile.GetProfileString(userId, "HtmlContentTarget", "_top");
    request.showNumber = profile.GetProfileInt(userId, "HtmlShowNumber", 1) != 0;
}

std::vector<HtmlExportPage> MakeHtmlExportPages(const HtmlExportRequest& request)
{
    std::vector<HtmlExportPage> pages;
    if (request.list == nullptr)
        return pages;
    // Counts skipped messages too: for the order 5, 7, 9 with 7 left out, the pages carry steps 1
    // and 3.
    int32_t steps = 0;
    for (int32_t index : request.treeOrder) {
        ++steps;
        if (Exported(request, index))
            pages.push_back({index, request.list->GetDepth(index), steps});
    }
    return pages;
}

// "\" and ":" end a folder part as "/" does: a path built from the base would
// otherwise be taken for a path of its own and leave the chosen folder.
std::string SafeHtmlBaseName(const std::string& name)
{
    const std::string base = GetFileNamePart(name);
    // An empty base still gives usable names, because the fixed tails such as "_cnt.htm" are added
    // to it.
    return base == "." || base == ".." ? std::string() : base;
}

bool ExportPlaceToHtml(const HtmlExportRequest& request, CWnd* progress, CEvent* cancel)
{
    if (request.list == nullptr)
        return false;
    return CHtmlSite(request).Run(progress, cancel);
}
