// The auto-delete: which rule a place follows, which entries a rule takes,
// when the run on closing comes and what the member's answers do, and the
// progress dialog's job with its Cancel, on a worker that reaches the store
// only through the UI thread.

#include "TrashFixture.h"

#include "framework/MessageQueue.h"
#include "framework/Messages.h"
#include "framework/View.h"
#include "framework/WorkerThread.h"
#include "store/DateTime.h"
#include "store/KindTables.h"
#include "store/TrashProgress.h"

#include <set>
#include <thread>

namespace {

// File times count units of 100 nanoseconds: 86400 seconds times 10,000,000 gives this day.
constexpr int64_t FILETIME_PER_DAY = 864000000000LL;
constexpr int64_t FILETIME_PER_HOUR = 36000000000LL;

// Prepares a room with one fresh entry and three old ones, one of them marked, under a rule of 30
// days that the room gets through its kind's default.
class AutoDeleteFixture : public TrashFixture {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        CItemArray* list = Load(m_room);
        const int32_t fresh = AddEntry(*list, 0, 4, 0, "新しい", "昨日の本文\r\n");
        // Index 0 is the list's root and is left out. The fresh entry becomes 1 day old and the
        // others 31 days, one day past the rule's limit.
        for (int32_t i = 1; i < list->GetCount(); ++i)
            list->GetItem(i)->m_ftTime = GetLocalFileTime() - (i == fresh ? 1 : 31) * FILETIME_PER_DAY;
        list->GetItem(m_message)->m_dwFlags |= ITEM_MARKED;
        m_doc->ReleaseContents(list);
        // Messages recorded during the preparation are dropped, so the tests can count from zero.
        m_scope.Ui().Clear();
        m_doc->m_bAutoDeleteOn = true;
        // Without the confirmation a run asks nothing. Tests of the question switch it on again.
        m_doc->m_bConfirmAutoDelete = false;
        m_rule = m_doc->GetDeleteRules()->GetIdAt(1);  // "30日後削除"
        RoomDefault() = static_cast<int32_t>(m_rule);
    }

    // Returns a reference into the document's table of defaults, so a test can assign the room
    // kind's rule through it.
    int32_t& RoomDefault()
    {
        return m_doc->m_nDefaultDeleteRule[static_cast<size_t>(KindToDeleteIndex(KIND_CONFERENCE_ROOM))];
    }
    // Looks the rule up at each call, so it reaches the current document after a case has set
    // everything up again.
    CDelete& Rule() { return *m_doc->GetDeleteRules()->FindById(m_rule); }

    // Gives the bare titles of a place as a set, so order does not matter. A negative place, as
    // when no trash copy exists, gives an empty set.
    std::set<std::string> Titles(int32_t place)
    {
        std::set<std::string> titles;
        // An entry's text has leading dots before the title and a "|" after it, and both ends are
        // cut: "..abc|x" gives "abc".
        for (const std::string& entry : place < 0 ? std::vector<std::string>{} : Entries(place))
            titles.insert(entry.substr(entry.find_first_not_of('.'), entry.find('|') - entry.find_first_not_of('.')));
        return titles;
    }

    uint32_t m_rule = 0;
};

// One setting of the rule, with the titles expected to stay in the room and those expected in its
// trash copy.
struct RuleCase {
    const char* name;
    bool keepMarked, keepComments, direct;
    std::set<std::string> stay, trashed;
};

TEST_F(AutoDeleteFixture, ARuleTakesTheOldEntriesAndSparesWhatItKeeps)
{
    // The fresh entry stays in each case. Sparing the marked entry does not spare its comment:
    // that needs keepComments as well.
    const RuleCase cases[] = {
        {"KeepsNothing", false, false, false, {"新しい"}, {"最初の発言", "コメント", "二番目"}},
        {"KeepsMarked", true, false, false, {"最初の発言", "新しい"}, {"コメント", "二番目"}},
        {"KeepsMarkedAndTheirComments", true, true, false, {"最初の発言", "コメント", "新しい"}, {"二番目"}},
        {"DeletesDirectly", false, false, true, {"新しい"}, {}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A run removes entries, so each case starts again from a newly prepared document. The
        // rule is changed only after that, as the preparation would undo it.
        TearDown();
        SetUp();
        Rule().m_bKeepMarked = c.keepMarked;
        Rule().m_bKeepComments = c.keepComments;
        Rule().m_dwOptions = c.direct ? DELETE_DIRECTLY : 0;
        ASSERT_TRUE(m_doc->AutoDeleteOnClose());
        EXPECT_EQ(Titles(m_room), c.stay);
        // With direct deletion no trash copy is made, and the set of its titles is empty.
        EXPECT_EQ(Titles(CopyOf(m_room)), c.trashed);
        EXPECT_EQ(m_scope.Ui().AskedCount(), 0u);
        ExpectConsistent();
    }
}

TEST_F(AutoDeleteFixture, APlaceFollowsItsOwnRuleItsKindsDefaultOrNone)
{
    CItem* room = m_doc->GetItem(m_room);
    const uint32_t other = m_doc->GetDeleteRules()->GetIdAt(2);
    // A place's own value of 0 means the kind's default, a negative one means no rule, and a
    // positive one is the id of a rule.
    struct Case {
        const char* name;
        bool on;
        int32_t placeRule, kindDefault;
        uint32_t trashFlag;
        uint32_t expected;  // 0: none
    } cases[] = {
        {"KindDefault", true, 0, static_cast<int32_t>(m_rule), 0, m_rule},
        {"OwnRuleBeforeTheDefault", true, static_cast<int32_t>(other), static_cast<int32_t>(m_rule), 0, other},
        {"NegativeIsNone", true, -1, static_cast<int32_t>(m_rule), 0, 0},
        {"DefaultNone", true, 0, 0, 0, 0},
        {"RuleGone", true, 999, static_cast<int32_t>(m_rule), 0, 0},
        {"SwitchedOff", false, 0, static_cast<int32_t>(m_rule), 0, 0},
        {"InTheTrash", true, 0, static_cast<int32_t>(m_rule), ITEM_IN_TRASH, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_doc->m_bAutoDeleteOn = c.on;
        room->m_nDeleteRule = c.placeRule;
        RoomDefault() = c.kindDefault;
        // The trash flag is cleared before the case's value is put in, so nothing carries over
        // from the case before.
        room->m_dwFlags = (room->m_dwFlags & ~ITEM_IN_TRASH) | c.trashFlag;
        const CDelete* rule = m_doc->GetAutoDeleteRule(room);
        EXPECT_EQ(rule != nullptr ? rule->m_nId : 0u, c.expected);
        // The yes-or-no question must agree with the lookup: a place can be auto-deleted exactly
        // when a rule is found for it.
        EXPECT_EQ(m_doc->CanAutoDeletePlace(room), c.expected != 0);
    }
}

TEST_F(AutoDeleteFixture, TheRuleComboMapsRowsAndIdsBothWays)
{
    CDeleteArray& rules = *m_doc->GetDeleteRules();
    const int32_t first = static_cast<int32_t>(rules.GetIdAt(0)), third = static_cast<int32_t>(rules.GetIdAt(2));
    // Row 0 stands for the default and row 1 for none, so the rules begin at row 2: the third
    // rule, index 2, is at row 4.
    const std::pair<int32_t, int32_t> rows[] = {{0, 0}, {1, -1}, {2, first}, {4, third}};
    for (const auto& [pos, id] : rows) {
        EXPECT_EQ(m_doc->RuleComboPosToId(pos), id) << pos;
        EXPECT_EQ(m_doc->RuleIdToComboPos(id), pos) << id;
    }
    EXPECT_EQ(m_doc->RuleComboPosToId(5), 0) << "beyond the rules";
    EXPECT_EQ(m_doc->RuleIdToComboPos(999), 1) << "a rule that no longer exists shows as none";
}

TEST_F(AutoDeleteFixture, TheRunOnClosingComesOncePerInterval)
{
    // Taken once before the cases, so a run's new time can be no earlier than this value.
    const FileTime now = GetLocalFileTime();
    // A last run in the future counts as due. Otherwise a clock that was once set ahead would hold
    // back the runs until that time came.
    struct Case {
        const char* name;
        int32_t hours;
        FileTime last;
        bool runs;
    } cases[] = {
        {"NeverRan", 12, 0, true},
        {"WithinTheInterval", 12, now - FILETIME_PER_HOUR, false},
        {"IntervalPassed", 12, now - 13 * FILETIME_PER_HOUR, true},
        {"ZeroHoursRunsAtEveryClose", 0, now - 1, true},
        {"LastRunInTheFuture", 12, now + FILETIME_PER_HOUR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Interval and last run are set after the new preparation, which would replace them.
        m_doc->m_nAutoDeleteHours = c.hours;
        m_doc->m_ftAutoDelete = c.last;
        ASSERT_TRUE(m_doc->AutoDeleteOnClose());
        // A run leaves only the fresh entry; without one all four are still there. The stored time
        // moves only with a run.
        EXPECT_EQ(Titles(m_room).size(), c.runs ? 1u : 4u);
        if (c.runs)
            EXPECT_GE(m_doc->m_ftAutoDelete, now);
        else
            EXPECT_EQ(m_doc->m_ftAutoDelete, c.last);
    }
}

TEST_F(AutoDeleteFixture, TheMembersAnswerRunsSkipsOrKeepsTheDocumentOpen)
{
    // mayRefuse tells whether the close can be called off. When it cannot, Cancel acts like No:
    // the document closes without a run.
    struct Case {
        const char* name;
        int answer;
        bool mayRefuse;
        bool closes, runs;
    } cases[] = {
        {"Yes", IDYES, true, true, true},
        {"NoClosesWithoutARun", IDNO, true, true, false},
        {"CancelRefusesTheClose", IDCANCEL, true, false, false},
        {"CancelWhenNobodyCanAnswer", IDCANCEL, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_doc->m_bConfirmAutoDelete = true;
        m_scope.Ui().QueueReply(c.answer);
        // A false return alone does not mean the document stays open; it counts as refused only
        // when the document recorded that as well.
        EXPECT_EQ(m_doc->SaveOnClose(c.mayRefuse) || !m_doc->WasCloseRefused(), c.closes);
        EXPECT_EQ(Titles(m_room).size(), c.runs ? 1u : 4u);
        // The time of the last run starts at 0 and is set only by a run, so after No or Cancel the
        // next close asks again.
        EXPECT_EQ(m_doc->m_ftAutoDelete != 0, c.runs);
        // This must hold before the first recorded message is read below.
        ASSERT_EQ(m_scope.Ui().AskedCount(), 1u);
        const MessageBoxRequest asked = m_scope.Ui().GetAsked()[0].request;
        EXPECT_EQ(Cp932ToUtf8(asked.text), "自動削除を実行してもよろしいですか?");
        EXPECT_EQ(asked.style & MB_TYPEMASK, MB_YESNOCANCEL);
    }
}

TEST_F(AutoDeleteFixture, WithTheTrashEmptiedOnExitTheRunDeletesAndTheTrashIsEmptied)
{
    // Puts something in the trash before the run, so that finding it empty at the end proves
    // something.
    CItemArray* root = Load(0);
    AddEntry(*root, 0, 0, 0, "お知らせ", "本文\r\n");
    m_doc->ReleaseContents(root);
    ASSERT_TRUE(m_doc->DeletePlace(0, APPLY_TRASH));
    m_doc->m_bEmptyTrashOnExit = true;
    m_doc->m_bConfirmAutoDelete = true;
    m_scope.Ui().QueueReply(IDYES);

    ASSERT_TRUE(m_doc->AutoDeleteOnClose());
    // The run itself spares the fresh entry as usual; only the way of the old ones differs.
    EXPECT_EQ(Titles(m_room), std::set<std::string>{"新しい"});
    EXPECT_LT(CopyOf(m_room), 0) << "deleted at once, not moved to the trash";
    EXPECT_EQ(Cp932ToUtf8(m_scope.Ui().GetAsked()[0].request.text),
              "自動削除を実行してもよろしいですか? 終了後、ごみ箱は空になります。");

    // The trash is checked only after SaveOnClose, the step that follows the run when the document
    // closes.
    m_doc->SaveOnClose(true);
    EXPECT_FALSE(m_doc->WasCloseRefused());
    EXPECT_TRUE(m_doc->IsTrashEmpty());
    ExpectConsistent();
}

// A dialog stand-in that cancels at the first progress it is shown.
class CancellingProgress : public ITrashProgress {
public:
    // The event is set from inside the progress call, while the entry being handled is not yet
    // finished.
    void ReportProgress(int percent) override
    {
        m_percents.push_back(percent);
        GetTrashCancelEvent().SetEvent();
    }
    void ShowPlace(const std::string& title) override { m_places.push_back(Cp932ToUtf8(title)); }
    std::vector<int> m_percents;
    std::vector<std::string> m_places;
};

TEST_F(AutoDeleteFixture, CancelKeepsWhatWasCarriedAndLeavesTheRest)
{
    CItemArray* list = Load(m_room);
    // The count includes the root, so filling up to 70 leaves 69 entries.
    while (list->GetCount() < 70)
        AddEntry(*list, 0, list->GetCount() + 1, 0, "古い", "本文\r\n");
    const int32_t count = list->GetCount() - 1;
    // The event is shared by the jobs, so a signal left from earlier would stop this one too soon.
    GetTrashCancelEvent().ResetEvent();
    CancellingProgress dialog;
    EXPECT_FALSE(m_doc->ApplyToEntries(list, EntryOperation{SELECT_ALL, false, APPLY_TRASH, 0, -1}, &dialog));
    m_doc->ReleaseContents(list);
    GetTrashCancelEvent().ResetEvent();

    // Progress comes every 64 entries counted down from the last, and the move
    // stops after the entry at which Cancel came.
    ASSERT_EQ(dialog.m_percents.size(), 1u);
    // With 69 entries, 5 are moved and 64 stay. At the report 4 were done, so the percentage is 4
    // * 100 / 69 = 5, and the entry in hand is still carried out.
    const int32_t moved = count - 64;
    EXPECT_EQ(dialog.m_percents[0], (count - 1 - 64) * 100 / count);
    // The trash copy's contents can fail to load, so the pointer is checked before use.
    CItemArray* copy = m_doc->LoadContentsByIndex(CopyOf(m_room), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCount() - 1, moved);
    m_doc->ReleaseContents(copy);
    list = Load(m_room);
    EXPECT_EQ(list->GetCount() - 1, count - moved);
    m_doc->ReleaseContents(list);
    ExpectConsistent();
}

// The third argument of DoDeleteItems says whether the job can be interrupted. A request that one
// job ignores waits for the next that can, and stops it once.
TEST_F(AutoDeleteFixture, ACancelOfAJobThatCouldNotStopRefusesTheNextInterruptibleOne)
{
    CItemArray* list = Load(m_room);
    RequestTrashCancel();
    EXPECT_TRUE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, false, APPLY_TRASH, m_message, -1}, false, true))
        << "not interruptible: goes on, and the request stays";
    // The index is looked up by entry number only after the first deletion, which may have shifted
    // the places in the list.
    const int32_t second = list->FindByNumber(3);
    EXPECT_FALSE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, false, APPLY_TRASH, second, -1}, true, true));
    EXPECT_TRUE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, false, APPLY_TRASH, second, -1}, true, true))
        << "the request was taken by the refusal";
    m_doc->ReleaseContents(list);
    // Only the single entries were taken: the first one's comment stays in the room.
    EXPECT_EQ(Titles(CopyOf(m_room)), (std::set<std::string>{"最初の発言", "二番目"}));
    EXPECT_EQ(Titles(m_room), (std::set<std::string>{"コメント", "新しい"}));
}

// The shell's dialog as a test stand-in: the job on a worker below normal
// priority, this thread serving its requests until it ends.
class WorkerDialogs : public ITrashDialogs, public ITrashProgress {
public:
    // The worker's progress arrives as a window message with the percentage in lParam, so
    // m_percents is filled by the window's handler and not by the job directly.
    explicit WorkerDialogs(CMessageQueue& queue)
        : m_wnd(queue, [this](uint32_t message, WPARAM, LPARAM lParam) {
              if (message == WM_KAV_WORKPROGRESS)
                  m_percents.push_back(static_cast<int>(lParam));
              return LRESULT{0};
          })
    {
    }
    // Starts the document's job on the worker and returns its result once the worker has ended.
    bool RunTrashProgress(CKavDoc& doc, const TrashProgressRequest& request) override
    {
        ++m_runs;
        bool result = false;
        // The job captures local variables by reference. They stay valid because the function does
        // not return before Join.
        m_worker.Start(&m_wnd, &GetTrashCancelEvent(), [&](CWorkerContext& context) {
            m_context = &context;
            result = doc.TrashThreadProc(request, this);
            return WPARAM{0};
        });
        // While waiting, Join has to serve what the worker sends to this thread. A plain wait
        // would leave the two waiting for each other.
        m_worker.Join();
        return result;
    }
    // Called by the job, so m_context is already set. The context passes the value on to the
    // window.
    void ReportProgress(int percent) override { m_context->ReportProgress(percent); }
    void ShowPlace(const std::string& title) override { m_places.push_back(Cp932ToUtf8(title)); }

    CHandlerWnd m_wnd;
    CWorkerThread m_worker;
    // Set when the job begins and used only while it runs.
    CWorkerContext* m_context = nullptr;
    int m_runs = 0;
    std::vector<int> m_percents;
    std::vector<std::string> m_places;
};

// Records the thread of every hint the document broadcasts.
class ThreadView : public CView {
public:
    // A set is enough: one hint from another thread adds a second id, however many came from the
    // right one.
    void OnUpdate(CView*, LPARAM, CHintObject*) override { m_threads.insert(std::this_thread::get_id()); }
    std::set<std::thread::id> m_threads;
};

TEST_F(AutoDeleteFixture, TheDialogsJobChangesTheStoreOnlyOnTheUiThread)
{
    // The document's work is sent through the application's main window, so one is set for this
    // test and taken away at the end.
    CHandlerWnd main(m_scope.Queue(), nullptr);
    GetApp().SetMainWnd(&main);
    WorkerDialogs dialogs(m_scope.Queue());
    SetTrashDialogs(&dialogs);
    ThreadView view;
    m_doc->AddView(&view);

    // This first run takes the entry and its comment, which leaves one old entry for the
    // auto-delete below.
    EXPECT_TRUE(TrashEntry(m_room, m_message)) << "with its comment";
    EXPECT_EQ(dialogs.m_runs, 1);
    EXPECT_EQ(dialogs.m_percents.back(), 100);
    ASSERT_TRUE(m_doc->AutoDeleteOnClose());
    EXPECT_EQ(dialogs.m_runs, 2);
    EXPECT_EQ(dialogs.m_places, std::vector<std::string>{"会議室３"}) << "the one place with entries";
    EXPECT_EQ(dialogs.m_percents.back(), 100);

    // View, dialogs and window are local objects, so they are unhooked before the test ends and
    // the document or application could still call them.
    m_doc->RemoveView(&view);
    SetTrashDialogs(nullptr);
    GetApp().SetMainWnd(nullptr);
    EXPECT_EQ(view.m_threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(Titles(m_room), std::set<std::string>{"新しい"});
    // Both runs filled the same trash copy: two entries from the first and one from the second.
    EXPECT_EQ(Titles(CopyOf(m_room)), (std::set<std::string>{"最初の発言", "コメント", "二番目"}));
    ExpectConsistent();
}

}  // namespace
