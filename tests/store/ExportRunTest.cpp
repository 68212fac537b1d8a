// The export as the wizard's worker runs it: the text file and the deletion of
// what was written, the HTML site, and the names the wizard offers and uses.

#include "TrashFixture.h"

#include "framework/Messages.h"
#include "mailtext/ExportRun.h"
#include "store/DateTime.h"

namespace {

// Each entry is its title, a bar and its body, as Entries gives it. The tests count on the order:
// 0 is the message MarkFirstMessage marks, 1 is the comment that goes with it when comments are
// asked for, and 2 is a message of its own.
const std::vector<std::string> kRoomEntries = {"最初の発言|こんにちは。\r\n", ".コメント|#1 へのコメント\r\n",
                                               "二番目|二番目の本文\r\n"};

class ExportRunFixture : public TrashFixture {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        m_out = m_dir + "/out";
        ASSERT_EQ(::mkdir(m_out.c_str(), 0700), 0);
        // Keeps each progress message as a pair of state and percentage. In the tests below state
        // 0 is the export, {2, 0} the switch to deleting and 1 the deletion's own bar.
        m_pDialog = std::make_unique<CHandlerWnd>(m_scope.Queue(), [this](uint32_t m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_KAV_WORKPROGRESS)
                m_progress.emplace_back(static_cast<int>(w), static_cast<int>(l));
            return 0;
        });
    }

    // A which of 0 takes all entries and 1 the marked ones. fullPath is worked out here once, so a
    // test that changes fileName or folder afterwards does not move the text file.
    ExportParams Params(int32_t which, bool comments, int32_t deleteMode)
    {
        ExportParams p;
        p.which = which;
        p.withComments = comments;
        p.sortKey = CItemArray::SORT_NUMBER;
        p.fileName = "room.LOG";
        p.folder = m_out;
        p.fullPath = MakeFullPath(m_out, p.fileName);
        p.deleteMode = deleteMode;
        return p;
    }

    // There is no early return between load and release, so the list is given back after a failed
    // export too.
    bool Run(const ExportParams& params, CEvent* cancel = nullptr)
    {
        CItemArray* list = Load(m_room);
        const bool ok = ExportTextAndDelete(*m_doc, *list, params, m_pDialog.get(), cancel);
        m_doc->ReleaseContents(list);
        return ok;
    }

    // Marks and releases the list before Run loads it again, so the tests that use it rely on the
    // mark outliving the release.
    void MarkFirstMessage()
    {
        CItemArray* list = Load(m_room);
        list->SetMark(m_message);
        m_doc->ReleaseContents(list);
    }

    // The export writes the bodies in code page 932; they are converted so that they compare with
    // the UTF-8 literals here.
    std::string Written() const { return Cp932ToUtf8(ReadTextFile(m_out + "/room.LOG")); }

    std::string m_out;
    std::unique_ptr<CHandlerWnd> m_pDialog;
    std::vector<std::pair<int, int>> m_progress;
};

TEST(ExportRunNames, TheOfferedNameIsTheSafeTitleWithTheDate)
{
    const FileTime day = ParseDateTime("2026/01/05 23:59", 0);
    // Each separator turns into one blank while dots stay, so "../../etc/passwd" gives ".. .. etc
    // passwd". The day follows as two digits each of year, month and day, 260105, and the time
    // 23:59 leaves no trace.
    struct Case {
        const char* title;
        const char* expect;
    } cases[] = {
        {"会議室３", "会議室３260105.LOG"},
        {"../../etc/passwd", ".. .. etc passwd260105.LOG"},  // no separator survives
        {"a\\b:c", "a b c260105.LOG"},
    };
    for (const Case& c : cases) {
        // The file system's names are UTF-8: the name goes there as it is.
        const std::string name = DefaultExportFileName(Sjis(c.title), day);
        EXPECT_EQ(name, c.expect);
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
    // Just the part from the last dot on goes: "a.b.html" keeps "a.b", a name without a dot stays
    // whole, and ".htm" leaves an empty base.
    struct Ext {
        const char* name;
        const char* base;
    } exts[] = {{"file.htm", "file"}, {"a.b.html", "a.b"}, {"file", "file"}, {".htm", ""}};
    for (const Ext& e : exts)
        EXPECT_EQ(WithoutExtension(e.name), e.base) << e.name;
}

TEST(ExportRunNames, TheDeleteModeAndItsOperation)
{
    // Without deleteAfter the other two flags do not count. With it, either withoutTrash or a
    // place already in the trash means deleting at once.
    struct Case {
        bool deleteAfter, withoutTrash, inTrash;
        int32_t mode;
    } cases[] = {
        {false, true, true, EXPORT_DELETE_KEEP},    {true, false, false, EXPORT_DELETE_TO_TRASH},
        {true, true, false, EXPORT_DELETE_NOW},     {true, false, true, EXPORT_DELETE_NOW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportDeleteMode(c.deleteAfter, c.withoutTrash, c.inTrash), c.mode)
            << c.deleteAfter << c.withoutTrash << c.inTrash;

    ExportParams p;
    p.which = 1;
    p.withComments = true;
    p.deleteMode = EXPORT_DELETE_TO_TRASH;
    EntryOperation op = ExportDeleteOperation(p);
    EXPECT_EQ(op.m_nMode, SELECT_MARKED);
    EXPECT_TRUE(op.m_bThread);
    EXPECT_EQ(op.m_nOps, APPLY_TRASH);
    // withComments is still true from above, so the false m_bThread below comes from which being
    // 0.
    p.which = 0;
    p.deleteMode = EXPORT_DELETE_NOW;
    op = ExportDeleteOperation(p);
    EXPECT_EQ(op.m_nMode, SELECT_ALL);
    EXPECT_FALSE(op.m_bThread) << "comments only go with marked messages";
    EXPECT_EQ(op.m_nOps, APPLY_DELETE);
    EXPECT_EQ(op.m_nIndex, 0);
}

TEST_F(ExportRunFixture, KeepingWritesTheTextAndLeavesTheEntries)
{
    ASSERT_TRUE(Run(Params(0, false, EXPORT_DELETE_KEEP)));
    EXPECT_EQ(Written(), "こんにちは。\r\n#1 へのコメント\r\n二番目の本文\r\n");
    EXPECT_EQ(Entries(m_room), kRoomEntries);
    EXPECT_EQ(m_progress, (std::vector<std::pair<int, int>>{{0, 0}, {0, 100}})) << "no deleting state";
}

TEST_F(ExportRunFixture, TheMarkedWithCommentsGoToTheTrashAfterTheExport)
{
    MarkFirstMessage();
    ASSERT_TRUE(Run(Params(1, true, EXPORT_DELETE_TO_TRASH)));
    EXPECT_EQ(Written(), "こんにちは。\r\n#1 へのコメント\r\n");
    EXPECT_EQ(Entries(m_room), (std::vector<std::string>{kRoomEntries[2]}));
    // CopyOf finds the room's counterpart in the trash, and gives -1 when there is none, which the
    // later tests use as proof that nothing was moved.
    EXPECT_EQ(Entries(CopyOf(m_room)), (std::vector<std::string>{kRoomEntries[0], kRoomEntries[1]}));
    // The page switches to deleting, then the second bar runs to 100.
    const auto deleting = std::find(m_progress.begin(), m_progress.end(), std::pair<int, int>{2, 0});
    // Must hold before the next check: without the {2, 0} pair that search would cover the whole
    // list and prove nothing about the order.
    ASSERT_NE(deleting, m_progress.end());
    EXPECT_EQ(std::find_if(m_progress.begin(), deleting, [](auto p) { return p.first != 0; }), deleting);
    EXPECT_EQ(m_progress.back(), (std::pair<int, int>{1, 100}));
    ExpectConsistent();
}

TEST_F(ExportRunFixture, TheMarkedAloneAreDeletedWithoutTheTrash)
{
    MarkFirstMessage();
    ASSERT_TRUE(Run(Params(1, false, EXPORT_DELETE_NOW)));
    EXPECT_EQ(Written(), "こんにちは。\r\n");
    EXPECT_EQ(CopyOf(m_room), -1) << "nothing went to the trash";
    const std::vector<std::string> left = Entries(m_room);
    // The remaining list is not compared as a whole, so what becomes of the comment whose message
    // was deleted is left open here.
    EXPECT_EQ(std::count(left.begin(), left.end(), kRoomEntries[0]), 0);
    EXPECT_EQ(std::find(left.begin(), left.end(), kRoomEntries[2]) != left.end(), true);
    ExpectConsistent();
}

TEST_F(ExportRunFixture, AFailedOrCancelledExportDeletesNothing)
{
    CEvent cancel(true, false);
    cancel.SetEvent();
    EXPECT_FALSE(Run(Params(0, false, EXPORT_DELETE_NOW), &cancel));
    EXPECT_EQ(Entries(m_room), kRoomEntries);

    ExportParams unwritable = Params(0, false, EXPORT_DELETE_TO_TRASH);
    // The folder "missing" does not exist, so the file cannot be opened. With the trash mode set,
    // unchanged entries and no trash copy show that the deletion was not reached.
    unwritable.fullPath = m_out + "/missing/room.LOG";
    EXPECT_FALSE(Run(unwritable));
    EXPECT_EQ(Entries(m_room), kRoomEntries);
    EXPECT_EQ(CopyOf(m_room), -1);
}

TEST_F(ExportRunFixture, TheHtmlJobWritesTheSiteUnderTheBaseNameInTheFolder)
{
    CItemArray* list = Load(m_room);
    ExportJob job;
    job.params = Params(0, false, EXPORT_DELETE_KEEP);
    job.params.format = 1;
    // The name tries to climb out of the folder. Just its base "site" may be used, so the frame
    // page has to appear in m_out and not in m_dir above it.
    job.params.fileName = "../site";
    job.list = list;
    std::vector<int32_t> order;
    // Starts at 1 because index 0 of a list is not an entry; a list without entries still has a
    // count of 1.
    for (int32_t i = 1; i < list->GetCount(); ++i)
        order.push_back(i);
    job.html = MakeHtmlExportRequest(job.params, *list, "ABC00001", order);
    EXPECT_EQ(job.html.placeKind, KIND_CONFERENCE_ROOM);
    EXPECT_EQ(Cp932ToUtf8(job.html.placeTitle), "会議室３");
    ASSERT_TRUE(RunExport(*m_doc, job, m_pDialog.get(), nullptr));
    // The job holds a plain pointer to the list, so the release waits until RunExport has
    // returned.
    m_doc->ReleaseContents(list);
    EXPECT_EQ(HtmlFramePath(job.params), m_out + "/site_frm.htm");
    EXPECT_TRUE(IsExistingFile(m_out + "/site_frm.htm"));
    EXPECT_FALSE(IsExistingFile(m_dir + "/site_frm.htm"));
    EXPECT_EQ(Entries(m_room), kRoomEntries);
}

}  // namespace
