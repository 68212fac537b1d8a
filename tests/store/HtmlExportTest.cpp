// The HTML export of a room's messages, read back by Python's html.parser as an
// independent reader: every page is well formed, every link names a written
// page, stored text shows as text (never as markup), and the contents nest as
// the subject tree does. The overwrite questions, marked-only choices, the
// cancel and names that would leave the folder are covered too.

#include "KavDocTestUtil.h"

#include "common/RunPython.h"

#include "framework/MessageTable.h"
#include "mailtext/HtmlExport.h"
#include "store/ItemKinds.h"
#include "store/MimeCharset.h"
#include "store/StoreDocument.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

// The one id expected in AskedIds when a file of the site is already there and the first reply is
// IDNO.
constexpr uint32_t MSG_OVERWRITE_ALL = 1244;

// Prints, per page, "FILE name", then "ERR ..." for a tag left open or closed
// out of turn, "LINK target" for every href and src, and "TEXT data".
const char* const kReader = R"PY(
import html.parser, os, sys
VOID = {"meta", "link", "hr", "frame", "base", "br"}
class R(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
    def handle_starttag(self, tag, attrs):
        for k, v in attrs:
            if k in ("href", "src"):
                print("LINK", v)
        if tag not in VOID:
            self.open.append(tag)
    def handle_endtag(self, tag):
        if not self.open or self.open.pop() != tag:
            print("ERR close", tag)
    def handle_data(self, data):
        if data.strip():
            print("TEXT", data.strip().replace("\r", "").replace("\n", "|"))
folder = sys.argv[1] if len(sys.argv) > 1 else FOLDER
for name in sorted(os.listdir(folder)):
    if not name.endswith(".htm"):
        continue
    print("FILE", name)
    r = R()
    r.feed(open(os.path.join(folder, name), "rb").read().decode("cp932"))
    r.close()
    for tag in r.open:
        print("ERR open", tag)
)PY";

// What the reader printed for one page, in the order it came. Links and texts hold what follows
// the tag word; errors hold the whole line, so a failure message shows it as printed.
struct SitePage {
    std::vector<std::string> links, texts, errors;
};

// Gives each test a document with one empty room and an empty folder to export into. Tests add
// their messages first and call Request afterwards, since the request copies the indexes the list
// has at that moment.
class HtmlExport : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        // The base class has to make m_doc first, as all the rest works on it. It is then set as
        // the store document before any item goes in.
        ScratchDocFixture::SetUp();
        m_doc->SetListFileStore(nullptr);
        SetStoreDocument(m_doc.get());
        m_doc->SetUpNewMember();
        CItemArray& tree = *m_doc->GetPlaceTree();
        const int32_t forum = m_doc->InsertItem(PLACE_FORUMS, "FABC", Sjis("写真").c_str(), KIND_FORUM, "", 0);
        // The room hangs below the forum's conference folder, which is looked up by kind and so
        // must already be there once the forum is inserted.
        m_room = tree.InsertItem(tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER), 3, 0, "FABC",
                                 Sjis("会議室").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_out = m_dir + "/site";
        std::filesystem::create_directory(m_out);
    }
    void TearDown() override
    {
        // The list goes back while the document still lives, and the store document is cleared
        // before the base class takes down the one it points to. A test that never called List has
        // nothing to release.
        if (m_list != nullptr)
            m_doc->ReleaseContents(m_list);
        SetStoreDocument(nullptr);
        ScratchDocFixture::TearDown();
    }
    CItemArray& List()
    {
        // Loaded at the first call and kept, so that Add, Request and SetMark work on one and the
        // same list and TearDown has a single load to release.
        if (m_list == nullptr)
            m_list = m_doc->LoadContents2(m_doc->GetItem(m_room));
        return *m_list;
    }
    int32_t Add(int32_t parent, int32_t number, const char* title, const std::string& body)
    {
        CItemArray& list = List();
        EXPECT_EQ(list.OpenDataFile(0), 0);
        // Taken before the write, which moves the position: the item must point to where its text
        // begins. Together with the length set below it marks the body in the data file.
        const int64_t offset = list.GetDataPosition();
        list.WriteData(body.data(), body.size());
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(parent, number, static_cast<int32_t>(offset), "", Sjis(title).c_str(),
                                            KIND_MESSAGE, 1, 0, "ABC00001", "Hana", 0, 0);
        list.GetItem(i)->m_nLength = static_cast<int32_t>(body.size());
        return i;
    }
    // #10 with its comment #11 and that one's comment #12, then #13 on top.
    void AddThread()
    {
        // In a fresh list the four get the indexes 1 to 4 and the levels 1, 2, 3 and 1. #12 has
        // two lines, fewer than the three a room page drops; the others have three head lines and
        // text after them.
        m_a = Add(0, 10, "最初", Sjis("head\r\nhead\r\nhead\r\n本文 & <tag>\r\n"));
        m_b = Add(m_a, 11, "返事", "h\r\nh\r\nh\r\nreply\r\n");
        m_c = Add(m_b, 12, "返事の返事", "h\r\nh\r\n");
        m_d = Add(0, 13, "<b>bold</b>", "h\r\nh\r\nh\r\nlast\r\n");
    }
    HtmlExportRequest Request(int32_t kind = KIND_CONFERENCE_ROOM)
    {
        // Fields not set here keep the defaults of the struct, so a test changes just the choice
        // it is about.
        HtmlExportRequest r;
        r.list = &List();
        r.placeTitle = Sjis("会議<室>");
        r.placeKind = kind;
        r.baseName = "site";
        r.folder = m_out;
        // Index 0 is the parent of the top messages and no message itself. Ascending indexes equal
        // tree order here because the tests add a message before its comments and finish a thread
        // before the next one.
        for (int32_t i = 1; i < List().GetCount(); ++i)
            r.treeOrder.push_back(i);
        return r;
    }
    std::string Read(const std::string& name) const
    {
        // Binary mode keeps the CR LF pairs that the tests search for. A file that cannot be
        // opened gives an empty string.
        std::ifstream in(m_out + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> Written() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_out))
            names.insert(e.path().filename().string());
        return names;
    }
    std::optional<std::map<std::string, SitePage>> ReadSite() const
    {
        // The folder is set as a variable in front of the script, which falls back on it when it
        // gets no argument. No output at all means Python could not be run, and the callers then
        // skip instead of failing.
        std::string script = std::string("FOLDER = \"") + m_out + "\"\n" + kReader;
        const std::optional<std::string> out = RunPython(script);
        if (!out)
            return std::nullopt;
        std::map<std::string, SitePage> site;
        std::istringstream lines(*out);
        std::string line, file;
        // Each line is split at its first blank only, since texts hold blanks themselves: "TEXT a
        // b" gives "TEXT" and "a b". A FILE line just switches the page, so a page without a link,
        // text or error gets no entry in the map.
        while (std::getline(lines, line)) {
            const size_t sp = line.find(' ');
            const std::string tag = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
            if (tag == "FILE")
                file = rest;
            else if (tag == "LINK")
                site[file].links.push_back(rest);
            else if (tag == "TEXT")
                site[file].texts.push_back(rest);
            else
                site[file].errors.push_back(line);
        }
        return site;
    }

    CItemArray* m_list = nullptr;
    int32_t m_room = -1, m_a = -1, m_b = -1, m_c = -1, m_d = -1;
    std::string m_out;
};

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    // Compares whole texts. A title such as "<b>bold</b>" is found only if the page escaped it; as
    // live markup the reader would report "bold" alone.
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(HtmlExport, ARoomBecomesAWellFormedSiteWhoseLinksAllNameWrittenPages)
{
    AddThread();
    ASSERT_TRUE(ExportPlaceToHtml(Request(), nullptr, nullptr));
    // The sets are compared whole, so a stray extra file fails too. Each message page carries the
    // message number in five digits, #10 giving site_00010.htm.
    EXPECT_EQ(Written(), (std::set<std::string>{"site_cnt.htm", "site_style.css", "site_frm.htm", "site_welc.htm",
                                                "site_00010.htm", "site_00011.htm", "site_00012.htm",
                                                "site_00013.htm"}));
    const auto site = ReadSite();
    if (!site)
        GTEST_SKIP() << "no python3";
    const std::set<std::string> written = Written();
    for (const auto& [name, page] : *site) {
        // The streamed message is evaluated only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(page.errors.empty()) << name << ": " << page.errors.front();
        // The index page is the one target allowed outside the written set, as it lies above the
        // export folder.
        for (const std::string& link : page.links)
            EXPECT_TRUE(link == "../index.htm" || written.count(link) != 0) << name << " -> " << link;
    }
    // Stored text is shown as text: the title's markup and the body's "<tag>".
    EXPECT_TRUE(Has(site->at("site_00013.htm").texts, "<b>bold</b>"));
    EXPECT_TRUE(Has(site->at("site_00010.htm").texts, "本文 & <tag>"));
    EXPECT_TRUE(Has(site->at("site_cnt.htm").texts, "<b>bold</b>"));
    // The place title's brackets are squared in every heading.
    EXPECT_TRUE(Has(site->at("site_cnt.htm").texts, "会議[室]"));
    EXPECT_TRUE(Has(site->at("site_welc.htm").texts, "会議[室]"));
    EXPECT_TRUE(Has(site->at("site_00011.htm").links, "site_00010.htm"));  // up
}

TEST_F(HtmlExport, ContentsNestAsTheTreeAndTheEndsHavePlainLinks)
{
    AddThread();
    ASSERT_TRUE(ExportPlaceToHtml(Request(), nullptr, nullptr));
    const std::string cnt = Read("site_cnt.htm");
    // Starts at the entry of #12, so the closings searched for are those between it and #13. Going
    // from level 3 back to level 1 ends two lists, hence the two "</dl></dd>" pairs before the
    // next "<dt>".
    const std::string between = cnt.substr(cnt.find("site_00012.htm"));
    const std::string nested = "</i></dt>\r\n</dl></dd>\r\n</dl></dd>\r\n<dt>#13 ";
    EXPECT_NE(between.find(nested), std::string::npos);
    EXPECT_NE(cnt.find("</i></dt>\r\n<dd><dl>\r\n<dt>#11 <b><a href=\"site_00011.htm\">"), std::string::npos);
    EXPECT_TRUE(cnt.ends_with("</dt>\r\n</dl>\r\n</body>\r\n</html>\r\n"));

    const std::string first = Read("site_00010.htm"), last = Read("site_00013.htm");
    // Next and previous follow the flat order of the pages, not the level: #13 has #12 before it,
    // though that lies two levels deeper. Where there is no target the word stays without a link,
    // as "up" does for both of these top messages.
    EXPECT_NE(first.find(Sjis("<a href=\"site_00011.htm\">次へ</a> | 前へ | 上へ ]")), std::string::npos);
    EXPECT_NE(last.find(Sjis(" | 次へ | <a href=\"site_00012.htm\">前へ</a> | 上へ ]")), std::string::npos);
    EXPECT_NE(first.find(Sjis("<p>#10 <b>最初</b> <i>Hana ")), std::string::npos);
    // A room's text loses its three head lines; two lines leave nothing.
    EXPECT_NE(first.find(Sjis("<pre>\r\n本文 &amp; &lt;tag&gt;\r\n</pre>\r\n")), std::string::npos);
    EXPECT_NE(Read("site_00012.htm").find("<pre>\r\n</pre>\r\n"), std::string::npos);
}

TEST_F(HtmlExport, NumbersFollowTheProfileChoiceAndOtherPlacesUseTheListIndex)
{
    AddThread();
    HtmlExportRequest r = Request();
    r.showNumber = false;
    ASSERT_TRUE(ExportPlaceToHtml(r, nullptr, nullptr));
    // "#1" begins each of #10 to #13, so one search rules out all four numbers.
    EXPECT_EQ(Read("site_cnt.htm").find("#1"), std::string::npos);
    EXPECT_EQ(Read("site_00012.htm").find("#12"), std::string::npos);

    // The first site is cleared away so that no file of it can raise an overwrite question or be
    // counted among the names of the second export.
    std::filesystem::remove_all(m_out);
    std::filesystem::create_directory(m_out);
    // In a mail folder the pages are named by list index, so #10 to #13 become 00001 to 00004.
    // showNumber is left at its default here, and still the contents show no number.
    ASSERT_TRUE(ExportPlaceToHtml(Request(KIND_MAIL_FOLDER), nullptr, nullptr));
    EXPECT_TRUE(Written().count("site_00001.htm") && Written().count("site_00004.htm"));
    EXPECT_EQ(Read("site_cnt.htm").find("#1"), std::string::npos);
    // Outside rooms the whole stored text is shown.
    EXPECT_NE(Read("site_00001.htm").find("<pre>\r\nhead\r\n"), std::string::npos);
}

TEST_F(HtmlExport, MarkedOnlyTakesTheMarkedAndWithCommentsWhatLiesBelowThem)
{
    AddThread();
    // Its index stands in treeOrder like the others, so leaving it out is up to the choice of
    // pages and not to the request.
    const int32_t skipped = Add(0, 0, "no number", "x");
    List().SetMark(m_a);
    struct Case {
        bool withComments;
        std::vector<int32_t> expect;
    } cases[] = {{false, {m_a}}, {true, {m_a, m_b, m_c}}};
    // With the mark on #10 alone, withComments brings in #11 and also #12, a comment on a comment.
    // The vectors are compared in order, so the pages must keep tree order too.
    for (const Case& c : cases) {
        HtmlExportRequest r = Request();
        r.markedOnly = true;
        r.withComments = c.withComments;
        std::vector<int32_t> got;
        for (const HtmlExportPage& p : MakeHtmlExportPages(r))
            got.push_back(p.index);
        EXPECT_EQ(got, c.expect) << c.withComments;
    }
    HtmlExportRequest all = Request();
    const auto pages = MakeHtmlExportPages(all);
    // An assert, because back() and pages[2] below need the entries to be there.
    ASSERT_EQ(pages.size(), 4u);  // the unnumbered message is not a room message
    EXPECT_NE(pages.back().index, skipped);
    // Levels count from 1: #10 is 1, #11 is 2 and #12 is 3.
    EXPECT_EQ(pages[2].level, 3);
}

TEST_F(HtmlExport, ADeclinedOverwriteWritesNothingAndADeclinedPageLeavesCompleteContents)
{
    AddThread();
    // A single file of the site is enough to bring up the question, and it comes before anything
    // is written.
    WriteTextFile(m_out + "/site_frm.htm", "mine");
    m_scope.Ui().QueueReply(IDNO);
    EXPECT_FALSE(ExportPlaceToHtml(Request(), nullptr, nullptr));
    EXPECT_EQ(m_scope.Ui().AskedIds(), std::vector<uint32_t>{MSG_OVERWRITE_ALL});
    EXPECT_EQ(Written(), std::set<std::string>{"site_frm.htm"});
    EXPECT_EQ(Read("site_frm.htm"), "mine");

    WriteTextFile(m_out + "/site_00012.htm", "mine");
    // Both site_frm.htm and site_00012.htm exist now. IDYES answers the question for the whole
    // site, yet the message page gets a question of its own, and IDNO to that ends the export at
    // #12.
    m_scope.Ui().QueueReplies({IDYES, IDNO});
    EXPECT_FALSE(ExportPlaceToHtml(Request(), nullptr, nullptr));
    EXPECT_EQ(Read("site_00012.htm"), "mine");
    EXPECT_EQ(Written().count("site_00013.htm"), 0u);
    const std::string cnt = Read("site_cnt.htm");
    EXPECT_TRUE(cnt.ends_with("</dl>\r\n</body>\r\n</html>\r\n"));
    EXPECT_EQ(cnt.find("site_00013.htm"), std::string::npos);
}

TEST_F(HtmlExport, ABaseNameWithFoldersStaysInsideTheExportFolder)
{
    AddThread();
    // A backslash or a drive colon ends a folder part as "/" does; the site
    // must not go to the current folder as a path of its own.
    const std::string cwd = std::filesystem::current_path().string();
    // All four come down to "escape", the part after the last separator. The folder is emptied in
    // each round, so a file found there belongs to the base name being tried.
    for (const char* base : {"../../escape", "..\\..\\escape", "sub\\escape", "C:escape"}) {
        SCOPED_TRACE(base);
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directories(m_out);
        HtmlExportRequest r = Request();
        r.baseName = base;
        ASSERT_TRUE(ExportPlaceToHtml(r, nullptr, nullptr));
        EXPECT_TRUE(Written().count("escape_frm.htm"));
        // m_out lies directly in m_dir, so one step up leads to m_dir and the two steps of
        // "../../escape" to its parent. Both places are looked at.
        EXPECT_FALSE(std::filesystem::exists(m_dir + "/escape_frm.htm"));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_dir).parent_path() / "escape_frm.htm"));
        // Looks for "escape" anywhere in the name: where a backslash is an ordinary character, a
        // stray file could have the folder parts in its name.
        for (const auto& e : std::filesystem::directory_iterator(cwd))
            EXPECT_EQ(e.path().filename().string().find("escape"), std::string::npos) << e.path();
    }
}

// The member's name for the site as the file system has it (UTF-8), with a
// quote, "#", "%" and blanks: the files carry it as it is and every link,
// escaped, leads a browser to one of them.
TEST_F(HtmlExport, ANameOfAnyCharactersIsKeptOnDiskAndEveryEscapedLinkFindsItsPage)
{
    AddThread();
    HtmlExportRequest r = Request();
    const std::string base = "議事録 \"最新\" #1 100%";
    r.baseName = base;
    ASSERT_TRUE(ExportPlaceToHtml(r, nullptr, nullptr));
    const std::set<std::string> written = Written();
    EXPECT_TRUE(written.count(base + "_frm.htm"));
    EXPECT_TRUE(written.count(base + "_00010.htm"));
    const auto site = ReadSite();
    if (!site)
        GTEST_SKIP() << "no python3";
    size_t links = 0;
    for (const auto& [name, page] : *site) {
        EXPECT_TRUE(page.errors.empty()) << name << ": " << page.errors.front();
        for (const std::string& link : page.links) {
            // Left as they are, a quote would end the attribute, "#" would begin a fragment, and a
            // blank may not stand in a URL.
            EXPECT_EQ(link.find_first_of("\" #"), std::string::npos) << link;
            // The decoded link has to equal a name on disk byte for byte, so the "%" of "100%"
            // must come through the escaping as well.
            EXPECT_TRUE(link == "../index.htm" || written.count(PercentDecode(link)) != 0) << name << " -> " << link;
            ++links;
        }
    }
    // Makes sure there were links to check; with none the loops above would pass without testing
    // anything.
    EXPECT_GT(links, 10u);
}

TEST_F(HtmlExport, ProgressComesEverySixteenStepsAndACancelStopsThere)
{
    for (int n = 1; n <= 40; ++n)
        Add(0, n, "t", "h\r\nh\r\nh\r\nx\r\n");
    std::vector<int> progress;
    CHandlerWnd page(m_scope.Queue(), [&](uint32_t message, WPARAM, LPARAM lParam) {
        if (message == WM_KAV_WORKPROGRESS)
            progress.push_back(static_cast<int>(lParam));
        return LRESULT{0};
    });
    // Not set yet, so the first export runs to its end although it is given an event to watch.
    CEvent cancel(true, false);
    ASSERT_TRUE(ExportPlaceToHtml(Request(), &page, &cancel));
    // 40 messages and one more step make 41. In whole numbers 1600 / 41 is 39 and 3200 / 41 is 78;
    // the next multiple of sixteen, 48, lies beyond the last step, so no third report comes.
    EXPECT_EQ(progress, (std::vector<int>{16 * 100 / 41, 32 * 100 / 41}));

    cancel.SetEvent();
    EXPECT_FALSE(ExportPlaceToHtml(Request(), &page, &cancel));
    EXPECT_TRUE(std::filesystem::exists(m_out + "/site_00016.htm"));
    EXPECT_FALSE(std::filesystem::exists(m_out + "/site_00017.htm") &&
                 Read("site_00017.htm").find("x") == std::string::npos);
    // A cancel, unlike a declined page, leaves the contents unclosed. The first run had completed
    // this file, so the missing end also shows that the second run began it anew.
    EXPECT_EQ(Read("site_cnt.htm").find("</html>"), std::string::npos);
}

}  // namespace
