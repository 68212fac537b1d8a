// The requests and notices between the patrol thread and the main window: a
// worker thread plays the patrol, the test thread is the UI thread with the
// relay as the main window, and a view records the hints the document sends.

#include "res/StringTable.h"
#include "LineTestSupport.h"

#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/Messages.h"
#include "framework/View.h"
#include "patrol/MainFrameRequests.h"
#include "patrol/PatrolHandlers.h"
#include "patrol/PatrolNotices.h"
#include "patrol/SerialReader.h"
#include "store/ItemKinds.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Everything here runs on one fixture, which builds a small place tree and attaches a recording
// view to the bench's document. A call made on the worker is either sent, so that the test thread
// has to pump the queue until it returns, or posted, so that it can be left queued and drained
// later. What came through is then read from the recorded hints, from handlers installed on the
// relay, and from one order list that the view and a handler both write to.
struct SeenHint {
    LPARAM hint;
    const CItem* owner;
    int32_t index;
    bool operator==(const SeenHint&) const = default;
};

// Keeps two records: m_seen holds the full details for exact comparison, while the order list
// holds plain text so that handlers can add their own entries between the hints.
class CRecordingView : public CView {
public:
    explicit CRecordingView(std::vector<std::string>& order) : m_order(order) {}
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        // The cast gives null both for a missing object and for one of another type; such a hint
        // is still recorded, with a null owner and index -1.
        const auto* update = dynamic_cast<CUpdateHint*>(object);
        m_seen.push_back({hint, update ? update->m_pOwner : nullptr, update ? update->m_nIndex : -1});
        m_order.push_back("hint " + std::to_string(hint));
    }
    std::vector<SeenHint> m_seen;

private:
    std::vector<std::string>& m_order;
};

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CItemArray* tree = m_bench.Doc().GetPlaceTree();
        tree->InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
        // The forum goes in before the board, so removing it later moves the board down by one
        // index; NoticesNamePlacesThatStayValid depends on this order.
        m_nForum = tree->InsertItem(0, 0, 0, "FORUM1", "forum", KIND_FORUM, 0);
        m_nBoard = tree->InsertItem(0, 0, 0, "BOARD1", "board", KIND_BOARD, 0);
        // Hints about m_list are expected to name the list's owner, so the tests compare against
        // the board item.
        m_list.SetOwner(tree->GetItem(m_nBoard));
        m_bench.Doc().AddView(&m_view);
    }
    // The view is destroyed before m_bench, so it must be detached here or the document would keep
    // a pointer to a dead view.
    void TearDown() override { m_bench.Doc().RemoveView(&m_view); }

    // Runs body on a worker thread (the patrol) while the UI thread serves it.
    void OnPatrolThread(const std::function<void()>& body)
    {
        std::atomic<bool> done{false};
        CThread patrol;
        patrol.Start([&] {
            body();
            done = true;
        });
        // EXPECT rather than ASSERT, so a timeout still reaches Join; the thread uses body and
        // done by reference and must end before they go out of scope.
        EXPECT_TRUE(m_bench.RunUntil([&] { return done.load(); }));
        patrol.Join();
    }

    int RequestFromPatrol(int code, intptr_t arg = 0)
    {
        // Starts at -1, which no case expects, so a request that never answered is not mistaken
        // for the answer 0.
        int result = -1;
        OnPatrolThread([&] { result = m_requests.Request(code, arg); });
        return result;
    }

    CItem* Place(int32_t index) { return m_bench.Doc().GetPlaceTree()->GetItem(index); }

    CLineBench m_bench;
    CMainFrameRequests m_requests;
    // Must stay declared before m_view, which holds a reference to it for its whole life.
    std::vector<std::string> m_order;
    CRecordingView m_view{m_order};
    CItemArray m_list;
    int32_t m_nForum = -1;
    int32_t m_nBoard = -1;
};

TEST_F(RelayTest, RequestsReachTheDocumentAndAnswerZeroWithout)
{
    CPtyMaster pty;
    ASSERT_TRUE(pty.IsOpen());
    m_bench.UseDevice(pty.SlavePath());
    int dialled = 0;
    // The 7 is merely a recognisable value: getting it back shows that the handler's own result
    // travels to the patrol thread.
    m_bench.Relay().SetCommHandler(KAV_COMM_DIALTAPI, [&](CKavDoc&, LPARAM) -> LRESULT {
        ++dialled;
        return 7;
    });
    static const char kText[] = "ATZ\r";
    struct Case {
        const char* name;
        int code;
        intptr_t arg;
        int withDoc;
    };
    // The order matters: the first row opens the port that the second one writes to. Sending text
    // answers 0 even when it works, so the bytes are checked at the pty instead.
    const Case cases[] = {
        {"open port", KAV_COMM_OPENPORT, 0, 1},
        {"send text", KAV_COMM_SENDTEXT, reinterpret_cast<intptr_t>(kText), 0},
        {"handler of another part", KAV_COMM_DIALTAPI, 0, 7},
        {"code nobody handles yet", KAV_COMM_NEXTAP, 0, 0},
        {"unknown code", 999, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestFromPatrol(c.code, c.arg), c.withDoc) << c.name;
    EXPECT_EQ(pty.Receive(4), "ATZ\r");
    EXPECT_EQ(dialled, 1);

    // The document closed: every request answers 0 and reaches no handler.
    GetApp().SetCurrentDoc(nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(RequestFromPatrol(c.code, c.arg), 0) << c.name;
    EXPECT_EQ(dialled, 1);
    EXPECT_EQ(pty.Drain(100), "");
    GetApp().SetCurrentDoc(&m_bench.Doc());
}

TEST_F(RelayTest, OpenPortWithoutAccessPointFails)
{
    m_bench.Host().m_pAccessPoint = nullptr;
    EXPECT_EQ(RequestFromPatrol(KAV_COMM_OPENPORT), 0);
    EXPECT_EQ(m_bench.Doc().GetLineKind(), -1);
}

TEST_F(RelayTest, SendTextCursorCarriesEntryListAndCutName)
{
    CItem entry;
    std::string seenName;
    const CItem* seenEntry = nullptr;
    const CItemArray* seenList = nullptr;
    // Copies the fields out during the call, because the cursor is only known to exist while the
    // request runs.
    m_bench.Relay().SetCommHandler(KAV_COMM_OPENSENDTEXT, [&](CKavDoc&, LPARAM arg) -> LRESULT {
        const auto* cursor = reinterpret_cast<const ItemCursor*>(arg);
        seenName = cursor->m_szHandle;
        seenEntry = cursor->m_pItem;
        seenList = cursor->m_pList;
        return 1;
    });
    // 38 bytes and a double-byte character: the character would end past byte 39.
    const std::string name = std::string(38, 'n') + "\x82\xA0";
    int result = 0;
    OnPatrolThread([&] { result = m_requests.OpenSendText(&m_list, &entry, name.c_str()); });
    EXPECT_EQ(result, 1);
    // The name is 38 + 2 = 40 bytes. Cutting at 39 would keep the lead byte 0x82 alone, so the
    // whole character is dropped and 38 bytes remain.
    EXPECT_EQ(seenName, std::string(38, 'n'));
    EXPECT_EQ(seenEntry, &entry);
    EXPECT_EQ(seenList, &m_list);
}

TEST_F(RelayTest, HangUpAfterLogoutComesAfterTheNoticesBeforeIt)
{
    m_bench.Relay().SetCommHandler(KAV_COMM_HANGUP, [&](CKavDoc&, LPARAM) -> LRESULT {
        m_order.push_back("hang-up");
        return 0;
    });
    CItemArray* tree = m_bench.Doc().GetPlaceTree();
    // The patrol does not wait for the hang-up: all three are queued before the
    // UI thread handles any.
    CThread patrol;
    // Started directly rather than through OnPatrolThread, which would pump the queue and handle
    // notices before all three are waiting.
    patrol.Start([&] {
        NotifyPlaceChanged(tree, m_nForum);
        NotifyItemList(&m_list, 3);
        // This 0 is returned while the hang-up is still queued, so it says nothing about the
        // handler's result.
        EXPECT_EQ(m_requests.Request(KAV_COMM_HANGUP, 0), 0);
    });
    // Nothing pumps the queue here, so Join returns only because none of the three calls waits for
    // the UI thread.
    patrol.Join();
    EXPECT_EQ(m_bench.Queue().PendingCount(), 3u);
    m_bench.Queue().RunUntilIdle();
    EXPECT_EQ(m_order, (std::vector<std::string>{"hint " + std::to_string(HINT_PLACE_STATE),
                                                 "hint " + std::to_string(HINT_ITEM_UPDATED), "hang-up"}));
}

TEST_F(RelayTest, NoticesNamePlacesThatStayValid)
{
    CItemArray* tree = m_bench.Doc().GetPlaceTree();
    CItemArray forumList;
    forumList.SetOwner(Place(m_nForum));
    CThread patrol;
    patrol.Start([&] {
        NotifyItemList(&m_list, 5);
        NotifyItemChanged(&forumList, 2);
        NotifyPlaceAdded(tree, m_nBoard);
        NotifyPlaceChanged(tree, m_nForum);
    });
    patrol.Join();
    // Before the UI thread comes to them the tree grows and the forum goes: the
    // board moves down one index, the forum's notices find nothing.
    for (int i = 0; i < 64; ++i)
        tree->InsertItem(0, 0, 0, "", "later place", KIND_BOARD, 0);
    tree->RemoveItem(m_nForum);
    // Looked up by unique ID because the saved index is stale after the removal. The 64 later
    // places do not shift the board; only the forum's removal does.
    const int32_t board = tree->FindByUniqueID(m_list.GetOwner()->m_nUID);
    ASSERT_EQ(board, m_nBoard - 1);
    m_bench.Queue().RunUntilIdle();

    // Four notices give two hints, in posting order. The insertion was posted with index m_nBoard
    // but arrives with the board's current one, m_nBoard - 1.
    EXPECT_EQ(m_view.m_seen, (std::vector<SeenHint>{{HINT_ITEM_UPDATED, Place(board), 5},
                                                    {HINT_PLACE_INSERTED, Place(board), board}}));
}

TEST_F(RelayTest, HintsOfTheListNotices)
{
    CThread patrol;
    patrol.Start([&] { NotifyItemChanged(&m_list, 4); });
    patrol.Join();
    m_bench.Queue().RunUntilIdle();
    // Sent: the hint is broadcast before the call returns.
    OnPatrolThread([&] { NotifyItemView(&m_list, 6); });
    const CItem* board = Place(m_nBoard);
    // The single NotifyItemChanged accounts for the first two hints, both with index 4;
    // NotifyItemView gives the third.
    EXPECT_EQ(m_view.m_seen, (std::vector<SeenHint>{{HINT_MESSAGE_CHANGED, board, 4},
                                                    {HINT_MESSAGE_SELECTED, board, 4},
                                                    {HINT_ITEM_ADDED, board, 6}}));
}

TEST_F(RelayTest, StatusTextIsCopiedDuringTheCall)
{
    char text[16] = "forum1";
    OnPatrolThread([&] {
        PatrolStatusText(1061, text);
        // Overwrites the buffer as soon as the call returns; had only the pointer been kept, the
        // log could show "changed" instead of "forum1".
        std::strcpy(text, "changed");
        PatrolStatus(1235);
    });
    const CEventLog& log = m_bench.Doc().GetEventLog();
    ASSERT_EQ(log.GetEventLogCount(), 2);
    EXPECT_EQ(log.GetEventLogEntry(0)->m_strText, FormatString(LoadString(1061), {"forum1"}));
    EXPECT_EQ(log.GetEventLogEntry(1)->m_strText, FormatString(LoadString(1235), {}));
}

TEST_F(RelayTest, SerialNoticesPatrolEndAndHandlersOfOtherParts)
{
    int ended = 0;
    m_bench.Relay().SetPatrolEndHandler([&](CKavDoc& doc) {
        EXPECT_EQ(&doc, &m_bench.Doc());
        ++ended;
    });
    uint32_t sortMask = 0;
    m_bench.Relay().SetMessageHandler(WM_KAV_MAILSORT, [&](CKavDoc&, WPARAM mask, LPARAM) -> LRESULT {
        sortMask = static_cast<uint32_t>(mask);
        return 0;
    });
    // Sent from the test thread, which is the UI thread itself, so the answer comes back without
    // pumping.
    EXPECT_EQ(m_bench.Relay().SendMessage(WM_KAV_SERIALNOTIFY, 0, SERIAL_DATA), 1);
    // Posted, so the end handler runs only when the queue is drained on the next line.
    GetApp().PostToMainWnd(WM_COMMAND, ID_PATROL_END, 0);
    m_bench.Queue().RunUntilIdle();
    EXPECT_EQ(ended, 1);
    OnPatrolThread([] { RequestMailSort(3); });
    EXPECT_EQ(sortMask, 3u);

    GetApp().SetCurrentDoc(nullptr);
    EXPECT_EQ(m_bench.Relay().SendMessage(WM_KAV_SERIALNOTIFY, 0, SERIAL_DATA), 0);
    // Without a document the command is still taken from the queue but the handler is not called,
    // so the count stays at 1.
    GetApp().PostToMainWnd(WM_COMMAND, ID_PATROL_END, 0);
    m_bench.Queue().RunUntilIdle();
    EXPECT_EQ(ended, 1);
    GetApp().SetCurrentDoc(&m_bench.Doc());
}

}  // namespace

TEST_F(RelayTest, TheMailSendAsksForResolvedRecipients)
{
    // Installs the patrol's real handlers, where the other tests use lambdas of their own.
    SetPatrolHandlers(m_bench.Relay());
    CAddrArray& book = *m_bench.Doc().GetAddrBook();
    book.AddRoot();
    book.AddEntry(0, CAddr::ADDRESS, 0, "INET:hana@example.org", "hana");
    m_bench.Doc().m_bMailByNewmail = false;
    // Filled with 'x' so that the string comparison below can succeed only if the handler writes
    // the terminating zero itself.
    std::vector<char> buffer(CKavDoc::RESOLVED_ADDRESSES_SIZE, 'x');
    LRESULT result = 0;
    OnPatrolThread([&] {
        result = SendToMain<WM_KAV_RESOLVEADDR>(Pointer<char>{buffer.data()}, Pointer<const char>{"ABC12345,hana"});
    });
    EXPECT_EQ(result, 1);
    // "ABC12345" has no entry in the book and passes through unchanged, while "hana" is replaced
    // by the address stored under that name.
    EXPECT_STREQ(buffer.data(), "ABC12345,INET:hana@example.org");
    OnPatrolThread([&] {
        result = SendToMain<WM_KAV_RESOLVEADDR>(Pointer<char>{buffer.data()}, Pointer<const char>{"nobody"});
    });
    // A name that cannot be resolved is reported through the return value.
    EXPECT_EQ(result, CKavDoc::RESOLVE_INVALID);
}
