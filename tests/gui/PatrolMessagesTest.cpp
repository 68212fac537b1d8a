// Every message that the patrol and the line's threads send or post to the UI
// thread, through the program's own main window and its patrol link, as the
// patrol thread sends it: each reaches the handler that does its work. A
// request dropped by the main window answers 0 and does nothing, which is what
// each row would then see.

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "ShellPatrolRig.h"
#include "common/RecordingConnection.h"
#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/MessageTable.h"
#include "framework/UpdateHint.h"
#include "framework/View.h"
#include "mailtext/ComDoc.h"
#include "patrol/CommRequestTable.h"
#include "patrol/MainFrameRelay.h"
#include "patrol/PatrolHandlers.h"
#include "platform/Codepage.h"
#include "shell/MainFrame.h"
#include "shell/PatrolBar.h"
#include "shell/PatrolLink.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/Maintenance.h"

namespace {

// Also the name of the member's folder under the data root, where the composed texts are written
// and later looked for.
constexpr char kUser[] = "KAV00001";
constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;

// One hint as the document sent it to its views. The owner is null when the hint came without a
// CUpdateHint.
struct SeenHint {
    LPARAM hint;
    const CItem* owner;
};

// Joins the document as an ordinary view and only notes what it is told. A handler whose sole
// effect is a refresh can be checked through it without any window.
class HintView : public CView {
public:
    void OnUpdate(CView*, LPARAM hint, CHintObject* object) override
    {
        const auto* h = dynamic_cast<CUpdateHint*>(object);
        seen.push_back({hint, h ? h->m_pOwner : nullptr});
    }
    // A null owner matches any hint with that number; the patrol count row uses this, as it names
    // no owner.
    bool Saw(LPARAM hint, const CItem* owner) const
    {
        for (const SeenHint& s : seen)
            if (s.hint == hint && (owner == nullptr || s.owner == owner))
                return true;
        return false;
    }
    std::vector<SeenHint> seen;
};

// One message as a thread other than the UI thread sends or posts it, and what
// its handler did.
struct PatrolMessage {
    const char* name;
    uint32_t message;
    // A sent message brings back the handler's own answer. A posted one returns before the handler
    // has run, so its row must judge by effects and not by the LRESULT.
    bool posted;
    // Called just before the message goes out, not when the table is built. It can therefore read
    // the state that earlier rows left and prepare what its own row needs.
    std::function<std::pair<WPARAM, LPARAM>()> values;
    // Runs on the test's thread after the queue has run empty, so effects of posted messages are
    // already there.
    std::function<void(LRESULT)> check;
};

class PatrolMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        CComDoc::InstallMaker();
        root = PatrolRig::MakeDataRoot("messages");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(rig.OpenMember(root, kUser));
        // The connection writes each call as text into the fixture's calls, such as "HangUp 0",
        // and no real line is used.
        doc().SetConnection(std::make_unique<RecordingConnection>(calls));
        doc().AddView(&view);
        access.TelnetName = "kavhost.example";
        access.TelnetPort = "2323";
        // The block only borrows the record, so TearDown clears the pointer first. The name and
        // port set above come back in the row that resolves the host.
        rig.Block().m_pAccessPoint = &access;
        CItemArray& tree = *doc().GetPlaceTree();
        forum = tree.AddForum(PLACE_FORUMS, "FTEST", "FTEST");
        // Three entries, because the rows use them up: one is sent, one becomes a MIME mail and
        // one is removed.
        mail = AddReservedMail("一行目です。");
        other = AddReservedMail("二通目です。");
        removed = AddReservedMail("三通目です。");
        // The outbox stays loaded, so that the cursors on it stay valid.
        list = doc().LoadContents2(Outbox());
        // After the removal the index may belong to another entry or to none, so the check
        // searches by unique ID.
        removedUid = Cursor(removed).m_pItem->m_nUID;
    }

    void TearDown() override
    {
        rig.Block().m_pAccessPoint = nullptr;
        // Still null if an assertion stopped SetUp early, since TearDown runs even then. Otherwise
        // the list goes back before the member is closed.
        if (list)
            doc().ReleaseContents(list);
        doc().RemoveView(&view);
        rig.CloseMember();
        std::filesystem::remove_all(root);
    }

    CKavDoc& doc() { return *rig.m_doc; }
    CItem* Outbox() { return doc().GetItem(PLACE_SENT_MAIL); }

    int32_t AddReservedMail(const std::string& line)
    {
        const int32_t i = doc().NewMail(false, "KAV00002", Utf8ToCp932("件名"), PLACE_SENT_MAIL);
        EXPECT_GT(i, 0);
        // This local list hides the member of the same name, which SetUp fills only after the last
        // mail has been added.
        CItemArray* list = doc().LoadContents2(Outbox());
        CItem& e = *list->GetItem(i);
        char name[32];
        // The file is named after the entry's number with six digits: number 7 gives ~C000007.MSG.
        // The row for a sent mail builds the same name to see that the file has gone.
        std::snprintf(name, sizeof name, "~C%06d.MSG", e.m_nNumber);
        // Written as CP932 bytes without a line end. The row that sends the next line expects
        // these same bytes on the connection.
        std::ofstream(root + "/" + kUser + "/" + name, std::ios::binary) << Utf8ToCp932(line);
        e.m_nTemplate = -1;
        e.m_nNew = 1;
        list->SetReservationId(i, 5);
        doc().ReleaseContents(list);
        return i;
    }

    // A cursor on an outbox entry, valid while the row's message is on its way.
    ItemCursor& Cursor(int32_t index)
    {
        // There is one cursor for the whole fixture, and each call overwrites it. As a member it
        // outlives the lambda that hands its address to the message, and the row's check can still
        // read it.
        cursor = ItemCursor{};
        cursor.m_nIndex = index;
        cursor.m_pItem = list->GetItem(index);
        cursor.m_pList = list;
        return cursor;
    }

    bool Called(const std::string& call) const
    {
        // The whole text must match, arguments included, so a handler that mixes up WPARAM and
        // LPARAM fails the row.
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // As the patrol thread does it: sent (the thread waits) or posted.
    LRESULT FromPatrolThread(const PatrolMessage& row)
    {
        // Evaluated here on the test's thread, which stands for the UI thread, because the rows
        // touch the document and the frame.
        const auto [w, l] = row.values();
        std::atomic<bool> done{false};
        LRESULT result = 0;
        std::thread patrol([&] {
            // The result is a plain variable: it is written before done is set and read only after
            // the join, so the two threads never use it at once.
            result = row.posted ? GetApp().PostToMainWnd(row.message, w, l) : GetApp().SendToMainWnd(row.message, w, l);
            done = true;
        });
        // A sent message holds the patrol thread until this thread has handled it. Joining without
        // running the queue first would leave each waiting for the other.
        EXPECT_TRUE(rig.RunUntil([&] { return done.load(); }, 10000));
        patrol.join();
        // A post may finish while its message is still queued, so the queue is emptied before the
        // row is checked.
        rig.Queue().RunUntilIdle();
        return result;
    }

    // WM_KAV_COMM carries many requests: the code travels in WPARAM and its argument, if there is
    // one, in LPARAM.
    static std::pair<WPARAM, LPARAM> Comm(int code, LPARAM arg = 0) { return {static_cast<WPARAM>(code), arg}; }
    template <class T>
    static LPARAM P(T* pointer)
    {
        return reinterpret_cast<LPARAM>(pointer);
    }

    std::vector<PatrolMessage> Rows();

    ShellPatrolRig rig;
    std::string root;
    std::vector<std::string> calls;
    HintView view;
    AccessPointRecord access;
    int32_t forum = -1;
    int32_t mail = -1;
    int32_t other = -1;
    int32_t removed = -1;
    uint32_t removedUid = 0;
    CItemArray* list = nullptr;
    ItemCursor cursor;
    // The buffers and values from here down are members because a handler writes into them through
    // an address, and the row's check reads them afterwards.
    std::vector<char> addresses = std::vector<char>(CKavDoc::RESOLVED_ADDRESSES_SIZE, '\0');
    char mimePath[260] = {};
    int32_t position = 0;
    std::string password;
    int terminalShown = 0;
    bool uiCallRan = false;
    std::function<void()> uiCall = [this] { uiCallRan = true; };
};

std::vector<PatrolMessage> PatrolMessages::Rows()
{
    // These messages name a place by its unique ID and not by its index in the tree, so the index
    // is translated when the row runs.
    const auto uid = [this](int32_t place) { return static_cast<WPARAM>(doc().GetItem(place)->m_nUID); };
    const auto ownerUid = [this] { return static_cast<LPARAM>(Outbox()->m_nUID); };
    const auto none = [](int code) { return [code] { return Comm(code); }; };
    const auto called = [this](const char* call) { return [this, call](LRESULT) { EXPECT_TRUE(Called(call)) << call; }; };
    // The order of the rows matters, as all of them work on one document. The text must be opened
    // before its next line can be sent, and the refused ID must be added before it can be found.
    return {
        // The line and its transfers.
        {"transfer notice", WM_KAV_XFERNOTIFY, false, [] { return std::pair<WPARAM, LPARAM>{5, 6}; },
         [this](LRESULT r) {
             EXPECT_TRUE(Called("OnTransferNotify 5 6"));
             // Since a dropped message answers 0, a 3 here shows that the handler's own answer
             // travels back to the waiting thread. The access point row does the same with 4.
             EXPECT_EQ(r, 3);
         }},
        {"serial notice, sent", WM_KAV_SERIALNOTIFY, false, [] { return std::pair<WPARAM, LPARAM>{0, 101}; },
         called("OnSerialNotify 101")},
        {"serial notice, posted", WM_KAV_SERIALNOTIFY, true, [] { return std::pair<WPARAM, LPARAM>{0, 103}; },
         called("OnSerialNotify 103")},
        {"socket notice", WM_KAV_SOCKET, true, [] { return std::pair<WPARAM, LPARAM>{4, 9}; },
         called("OnSocketNotice 4 9")},
        {"host resolved", WM_KAV_HOSTRESOLVED, true, [] { return std::pair<WPARAM, LPARAM>{7, 8}; },
         called("OnHostResolved 7 8")},
        {"service resolved", WM_KAV_SERVRESOLVED, true, [] { return std::pair<WPARAM, LPARAM>{7, 9}; },
         called("OnServiceResolved 7 9")},
        // The patrol's requests.
        {"send text", WM_KAV_COMM, false, [] { return Comm(KAV_COMM_SENDTEXT, P("ATZ\r")); },
         called("SendString ATZ\r")},
        {"open port", WM_KAV_COMM, false, none(KAV_COMM_OPENPORT), called("OpenDirectPort")},
        {"dial by telephony", WM_KAV_COMM, false, none(KAV_COMM_DIALTAPI), called("DialTapi")},
        {"connect telnet", WM_KAV_COMM, false, none(KAV_COMM_CONNECTTELNET), called("ConnectTelnet")},
        {"next access point", WM_KAV_COMM, false, none(KAV_COMM_NEXTAP),
         [this](LRESULT r) {
             EXPECT_TRUE(Called("NextAccessPoint"));
             EXPECT_EQ(r, 4);
         }},
        {"resolve host", WM_KAV_COMM, false, none(KAV_COMM_RESOLVEHOST),
         called("ResolveTelnetHost kavhost.example 2323")},
        {"clean up sockets", WM_KAV_COMM, false, none(KAV_COMM_CLEANUPWINSOCK), called("CleanupWinsock")},
        {"hang up, posted", WM_KAV_COMM, true, none(KAV_COMM_HANGUP), called("HangUp 0")},
        {"dial-up networking", WM_KAV_COMM, false, none(KAV_COMM_DIALRAS), called("DialRas")},
        {"reconnect", WM_KAV_COMM, false, none(KAV_COMM_RECONNECT), called("Reconnect")},
        {"open the body file", WM_KAV_COMM, false, [this] { return Comm(KAV_COMM_OPENBODYFILE, P(Outbox())); },
         [](LRESULT r) { EXPECT_GE(r, 0); }},
        {"open the text to send", WM_KAV_COMM, false, [this] { return Comm(KAV_COMM_OPENSENDTEXT, P(&Cursor(mail))); },
         [](LRESULT r) { EXPECT_EQ(r, 1); }},
        {"send its next line", WM_KAV_COMM, false, none(KAV_COMM_SENDNEXTLINE),
         [this](LRESULT r) {
             EXPECT_GT(r, 0);
             // The calls were cleared before this row, so the bytes come from this request and not
             // from the one that opened the text.
             EXPECT_TRUE(Called("SendBytes " + Utf8ToCp932("一行目です。"))) << (calls.empty() ? "" : calls[0]);
         }},
        {"reserved mail sent", WM_KAV_COMM, false, [this] { return Comm(KAV_COMM_RESERVEDSENT, P(&Cursor(mail))); },
         [this](LRESULT) {
             char name[32];
             std::snprintf(name, sizeof name, "~C%06d.MSG", cursor.m_pItem->m_nNumber);
             EXPECT_FALSE(std::filesystem::exists(root + "/" + kUser + "/" + name)) << "its composed text went";
         }},
        {"remove a reserved entry", WM_KAV_COMM, false,
         [this] { return Comm(KAV_COMM_REMOVERESERVATION, P(&Cursor(removed))); },
         [this](LRESULT) { EXPECT_LE(list->FindByUniqueID(removedUid), 0); }},
        {"create a forum's record", WM_KAV_COMM, false,
         [this] {
             // A forum's record is asked for by index alone; the item and list of the cursor stay
             // empty, unlike in the outbox rows.
             cursor = ItemCursor{};
             cursor.m_nIndex = forum;
             return Comm(KAV_COMM_CREATERECORD, P(&cursor));
         },
         [this](LRESULT) { EXPECT_NE(doc().GetItem(forum)->m_dwFlags & CKavDoc::FORUM_MAINTAINED, 0u); }},
        // Mail sending.
        {"resolve the recipients", WM_KAV_RESOLVEADDR, false,
         [this] { return std::pair<WPARAM, LPARAM>{reinterpret_cast<WPARAM>(addresses.data()), P("KAV00002")}; },
         [this](LRESULT r) {
             EXPECT_GE(r, 0);
             EXPECT_STREQ(addresses.data(), "KAV00002");
         }},
        {"build a MIME mail", WM_KAV_BUILDMIME, false,
         [this] { return std::pair<WPARAM, LPARAM>{reinterpret_cast<WPARAM>(&Cursor(other)), P(mimePath)}; },
         [this](LRESULT r) {
             EXPECT_EQ(r, 1);
             // The handler writes the new file's path into mimePath, and the check deletes the
             // file because the handler leaves it in place.
             EXPECT_TRUE(std::filesystem::exists(mimePath)) << mimePath;
             std::filesystem::remove(mimePath);
         }},
        // The sort of the sent mail ends by marking a list without unread
        // entries read.
        {"sort the mail", WM_KAV_MAILSORT, false,
         [this] {
             // Raised by hand first, so that finding it cleared afterwards can only be the work of
             // the sort.
             Outbox()->SetFlags(PLACE_HAS_UNREAD, PLACE_HAS_UNREAD);
             return std::pair<WPARAM, LPARAM>{2, 0};
         },
         [this](LRESULT) { EXPECT_EQ(Outbox()->m_dwFlags & PLACE_HAS_UNREAD, 0u); }},
        // The event log, the views and the patrol bar.
        {"status text", WM_KAV_STATUSTEXT, false,
         [] { return std::pair<WPARAM, LPARAM>{IDS_LOGIN_SUCCEEDED, P("KAV00001")}; },
         [this](LRESULT) {
             // An ASSERT, because calling back() on an empty log would be undefined behaviour.
             ASSERT_FALSE(doc().GetEventLog().GetEntries().empty());
             EXPECT_EQ(doc().GetEventLog().GetEntries().back().m_nId, IDS_LOGIN_SUCCEEDED);
         }},
        {"entry added", WM_KAV_LISTADDED, true, [=] { return std::pair<WPARAM, LPARAM>{1, ownerUid()}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_ITEM_UPDATED, Outbox())); }},
        {"entry shown", WM_KAV_LISTUPDATED, false, [=] { return std::pair<WPARAM, LPARAM>{1, ownerUid()}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_ITEM_ADDED, Outbox())); }},
        {"entry changed", WM_KAV_ITEMCHANGED, true, [=] { return std::pair<WPARAM, LPARAM>{1, ownerUid()}; },
         [this](LRESULT) {
             // One message has two effects for the views, the changed entry and its selection, and
             // both must arrive.
             EXPECT_TRUE(view.Saw(HINT_MESSAGE_CHANGED, Outbox()));
             EXPECT_TRUE(view.Saw(HINT_MESSAGE_SELECTED, Outbox()));
         }},
        {"place added", WM_KAV_PLACEADDED, true, [=, this] { return std::pair<WPARAM, LPARAM>{uid(forum), 0}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_PLACE_INSERTED, doc().GetItem(forum))); }},
        {"place changed", WM_KAV_PLACECHANGED, true, [=, this] { return std::pair<WPARAM, LPARAM>{uid(forum), 0}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_PLACE_STATE, doc().GetItem(forum))); }},
        {"list replaced", WM_KAV_SELECTITEM, false, [=] { return std::pair<WPARAM, LPARAM>{uid(PLACE_SENT_MAIL), 0}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_LIST_REPLACED, Outbox())); }},
        {"list reloaded", WM_KAV_LISTRELOAD, false, [=] { return std::pair<WPARAM, LPARAM>{uid(PLACE_SENT_MAIL), 0}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_LIST_COUNTS, Outbox())); }},
        {"place unread", WM_KAV_PLACEUNREAD, false, [] { return std::pair<WPARAM, LPARAM>{PLACE_SENT_MAIL, 0}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_PLACE_UNREAD, Outbox())); }},
        {"patrol count", WM_KAV_PATROLCOUNT, false, [] { return std::pair<WPARAM, LPARAM>{0, 0}; },
         [this](LRESULT) { EXPECT_TRUE(view.Saw(HINT_REDRAW_MARKS, nullptr)); }},
        {"stay online", WM_KAV_STAYONLINE, true,
         [this] {
             // Installed only when this row runs. It counts calls rather than setting a flag, so a
             // message handled twice fails as well.
             doc().m_lineHooks.showTerminal = [this] { ++terminalShown; };
             return std::pair<WPARAM, LPARAM>{0, 0};
         },
         [this](LRESULT) { EXPECT_EQ(terminalShown, 1); }},
        {"patrol step", WM_KAV_PATROLSTEP, true,
         [this] {
             // The bar has to exist before the step arrives. The 183 in WPARAM is then read back
             // as the bar's animation.
             rig.m_frame.LoadToolBars();
             rig.m_frame.ShowPatrolBar();
             return std::pair<WPARAM, LPARAM>{183, 0};
         },
         [this](LRESULT) {
             ASSERT_NE(rig.m_frame.GetPatrolBar(), nullptr);
             EXPECT_EQ(rig.m_frame.GetPatrolBar()->GetAnimation(), 183u);
         }},
        // The owner maintenance's records (a null key: the own patio's).
        {"add a refused ID", WM_KAV_RECORDADD, false,
         [] { return std::pair<WPARAM, LPARAM>{0, P(new MaintenanceEntry{1, "KV000009", "", 0})}; }, [](LRESULT) {}},
        {"find the refused IDs of value 1", WM_KAV_RECORDFIND1, false,
         [this] { return std::pair<WPARAM, LPARAM>{0, P(&position)}; },
         [](LRESULT r) {
             // The answer is a pointer carried in an LRESULT, so it is checked for null before
             // use. It must lead to the entry added by the row above, whose value is 1.
             ASSERT_NE(r, 0);
             EXPECT_EQ(reinterpret_cast<MaintenanceEntry*>(r)->m_szID, "KV000009");
         }},
        {"find the refused IDs of value 2", WM_KAV_RECORDFIND2, false,
         [this] {
             // The search keeps its place in position, which the previous row may have moved.
             // Starting again from 0, it passes the only entry, finds no value 2 and answers 0.
             position = 0;
             return std::pair<WPARAM, LPARAM>{0, P(&position)};
         },
         [](LRESULT r) { EXPECT_EQ(r, 0); }},
        {"an applicant", WM_KAV_RECORDUPDATE, false,
         [] { return std::pair<WPARAM, LPARAM>{0, P(new MaintenanceEntry{0, "KV000010", "", 0})}; },
         [this](LRESULT) {
             position = 0;
             EXPECT_EQ(doc().m_OwnMaintenance.m_arrApplicants.size(), 1u);
         }},
        {"the maintenance password", WM_KAV_RECORDPASSWORD, false,
         [this] {
             // The handler copies this into the string whose address the message carries, and
             // answers 1.
             doc().m_OwnMaintenance.m_szPassword = "owner123";
             return std::pair<WPARAM, LPARAM>{0, P(&password)};
         },
         [this](LRESULT r) {
             EXPECT_EQ(r, 1);
             EXPECT_EQ(password, "owner123");
         }},
        // The end of the patrol thread, and a change the patrol asks the UI thread for.
        {"the patrol's end", WM_COMMAND, true, [] { return std::pair<WPARAM, LPARAM>{ID_PATROL_END, 0}; },
         called("OnPatrolThreadEnd")},
        {"a change on the UI thread", WM_KAV_UICALL, false, [this] { return std::pair<WPARAM, LPARAM>{0, P(&uiCall)}; },
         [this](LRESULT) { EXPECT_TRUE(uiCallRan); }},
    };
}

TEST_F(PatrolMessages, EveryMessageOfThePatrolReachesItsHandlerThroughTheMainWindow)
{
    for (const PatrolMessage& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Emptied for each row, so no row can pass on a call or hint left by an earlier one. The
        // vector itself stays the same object, as the connection goes on writing into it.
        calls.clear();
        view.seen.clear();
        row.check(FromPatrolThread(row));
    }
}

// The relay's own list is the one the main window goes by: each message the
// patrol's handlers took has a row above (a message of the table that the
// patrol neither sends nor posts is the shell's own).
TEST_F(PatrolMessages, EveryMessageWithAHandlerHasARow)
{
    std::vector<uint32_t> covered;
    for (const PatrolMessage& row : Rows())
        covered.push_back(row.message);
    // A second relay, used only to ask which messages the handlers registered for. Nothing is sent
    // through it, and the values of the rows are never evaluated.
    CMainFrameRelay relay(rig.Queue());
    SetPatrolHandlers(relay);
    // Checks one direction only: a handled message without a row fails, while a row such as
    // WM_COMMAND need not be in the table. It compares message numbers, so a single WM_KAV_COMM
    // row covers that message whatever its code; a new code needs a row added by hand.
    for (const MessageRow& row : kMessageRows)
        if (relay.Handles(row.id))
            EXPECT_NE(std::find(covered.begin(), covered.end(), row.id), covered.end()) << row.name;
}

}  // namespace
