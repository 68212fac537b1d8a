// The browser over what a real patrol stored: the test host has mail and a
// forum room of messages with comments; after the patrol the member reads in
// the browser, the counts and marks follow, history goes back and forward, a
// reply is composed, and a second patrol stores while the browser is open.

#include <QMdiArea>
#include <gtest/gtest.h>

#include <cstdlib>

#include "GuiTestSupport.h"
#include "LoopbackAccessPoint.h"
#include "PatrolRig.h"
#include "framework/AppState.h"
#include "mailtext/ComDoc.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "shell/BrowserCommands.h"
#include "shell/BrowserDefaults.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "testhost/HostMailService.h"
#include "testhost/HostPlaces.h"
#include "testhost/TelnetHost.h"

namespace {

constexpr char kUser[] = "KAV00001";

// The source literals are UTF-8 while the store and the message pane hand back CP932, so expected
// text is converted here before it is compared.
std::string S(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

// The texts stay UTF-8, unlike what S() makes, because they go to the test host. A commentOn of 0
// marks a message of its own, and another number is that of the message it answers. The id keeps
// eight characters only for one-digit numbers: 3 gives KAV00003.
HostMessage Msg(int number, const std::string& title, int commentOn = 0)
{
    HostMessage m;
    m.number = number;
    m.id = "KAV0000" + std::to_string(number);
    m.handle = "はなこ";
    m.title = title;
    m.commentOn = commentOn;
    m.body = {title + " の本文です。"};
    return m;
}

// The second body line repeats the subject, which lets a test find a particular mail in the
// collected text whatever order the mails were read in.
HostMail Mail(const std::string& id, const std::string& subject)
{
    HostMail m;
    m.id = id;
    m.senderName = "差出人";
    m.senderId = "KV000001";
    m.subject = subject;
    m.body = {"こんにちは。", subject + " の本文です。"};
    return m;
}

class BrowserPatrol : public ::testing::Test {
protected:
    // The place tree belongs to the document, so the member is opened before any place is added.
    // The browser defaults are shared by all windows of the process and are reset here, or
    // settings left by an earlier test would shape this one's window.
    void SetUp() override
    {
        root = PatrolRig::MakeDataRoot("browser");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(rig.OpenMember(root, kUser));
        rig.Block().m_dwIdleTime = 120;
        rig.Block().m_dwTimeout = 8000;
        CComDoc::InstallMaker();
        GetBrowserDefaults() = BrowserDefaults{};

        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        forum = tree.AddForum(PLACE_FORUMS, "FA", "FA");
        const int32_t folder = tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER);
        Define(folder, 0);
        room = tree.InsertItem(folder, 1, 0, "FA", S("雑談").c_str(), KIND_CONFERENCE_ROOM, 0);
        // The room's number 1 stands in the inserted item, at the end of this path and in the
        // host's room below. Change one and the other two have to follow, or the local place and
        // the host's room no longer match.
        tree.SetPath(room, tree.GetPathName(folder) + "/1");
        Define(room, RSV_ROOM_MRE);

        HostForum fa;
        fa.code = "FA";
        fa.title = "フォーラムA";
        HostRoom r;
        r.number = 1;
        r.name = "雑談";
        // Message 2 comments on message 1 while 1 and 3 stand alone, so the subject tree should
        // show two top rows with one row hanging under the first. The unread count below equals
        // the number of messages.
        r.messages = {Msg(1, "はじめまして"), Msg(2, "よろしく", 1), Msg(3, "三番目")};
        r.unread = 3;
        fa.conference = {r};
        world.forums = {fa};
        mailbox->Add(Mail("ID000001", "ごあいさつ"));
        mailbox->Add(Mail("ID000002", "お知らせ"));
        m_area.resize(900, 640);
        m_area.show();
    }

    // The browser windows were built on a reference to the document, so they are deleted before
    // the member is closed. Connection settings and password live outside the fixture and would
    // otherwise reach the next test. The data directory is removed last, when nothing here still
    // has it open.
    void TearDown() override
    {
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(rig.m_doc.get()))
            delete frame;
        rig.CloseMember();
        GetConnectionSettings().GetList().RemoveAll();
        GetApp().ClearPassword();
        host.reset();
        std::system(("rm -rf '" + root + "'").c_str());
    }

    // Gives a place its reservation definition. The item's kind picks the array that receives the
    // new definition, and what AddNew returns is kept in the item, so the place must already be in
    // the tree when this is called.
    void Define(int32_t index, uint32_t flags)
    {
        CItem* item = rig.m_doc->GetPlaceTree()->GetItem(index);
        item->m_nReserve =
            static_cast<int32_t>(rig.m_doc->GetReserveArray(item->m_nKind)->AddNew("def", 0, 0, flags));
    }

    // Builds a new host from the current mailbox and world each time, so a test changes what the
    // next patrol finds by editing those two between calls. The earlier host is dropped first. A
    // patrol that does not start or finish is recorded as a failure, but the last result is still
    // returned, so callers assert on it.
    int32_t RunPatrol()
    {
        host.reset();
        CHostScenario sc = CHostScenario::Standard();
        HostBanner banner;
        banner.newMail = static_cast<int>(mailbox->Mails().size());
        // Every mail in the box counts as both new and unread: two mails give 2 and 2, and an
        // emptied box gives 0 and 0.
        banner.unreadMail = banner.newMail;
        sc.banner = banner;
        AddMailService(sc, mailbox);
        AddPlaces(sc, world);
        host = std::make_unique<CTelnetHost>(std::move(sc));
        // The port is known only once the host exists, and the patrol must find the access point
        // when it starts, so this stands between the two.
        UseOnlyLoopbackAccessPoint(host->Port());
        rig.m_doc->StartPatrolIfIdle();
        EXPECT_TRUE(rig.m_doc->HasPatrolThread());
        // The patrol's notices reach the browser through the main window's
        // relay, which this thread serves, as the window's events.
        EXPECT_TRUE(rig.RunUntil(
            [&] {
                RunEventsFor(0);
                return !rig.m_doc->HasPatrolThread();
            },
            90000));
        return rig.m_doc->GetLastPatrolResult();
    }

    // The caller does not delete the window; TearDown does, before the document closes. Events run
    // briefly at the end so that showing and resizing have taken effect before a test looks at the
    // panes.
    CSplitterFrame* OpenBrowser()
    {
        auto* frame = new CSplitterFrame(*rig.m_doc);
        m_area.addSubWindow(frame);
        frame->show();
        frame->resize(860, 600);
        RunEventsFor(20);
        return frame;
    }

    // Lists only the child rows the model has already made; it fetches nothing itself. A parent
    // whose comments were not yet asked for can therefore give an empty list. The labels are
    // turned into CP932 to compare with S().
    std::vector<std::string> Labels(CSubView& view, const QModelIndex& parent)
    {
        std::vector<std::string> labels;
        for (int r = 0; r < view.model()->rowCount(parent); ++r)
            labels.push_back(Utf8ToCp932(view.model()->index(r, 0, parent).data().toString().toStdString()));
        return labels;
    }
    // The top row of the subject tree is the place itself, and its entries hang one level below,
    // hence index(0, 0) as the parent.
    std::vector<std::string> RootLabels(CSubView& view) { return Labels(view, view.model()->index(0, 0)); }

    // Checks the place tree first and then the list of each place that has a contents file. Each
    // list loaded here is released again. The ASSERT leaves only this helper, not the calling
    // test, which carries on after the recorded failure.
    void ExpectConsistent()
    {
        CItemArray& tree = *rig.m_doc->GetPlaceTree();
        EXPECT_EQ(tree.CheckPlaceTree(), 0);
        for (int32_t p = 0; p < tree.GetCount(); ++p) {
            if (!rig.m_doc->ContentsFileExists(p))
                continue;
            CItemArray* list = rig.m_doc->LoadContentsByIndex(p, false);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->CheckList(), 0) << p;
            rig.m_doc->ReleaseContents(list);
        }
    }

    // Members are destroyed in reverse order, so the window area goes before the rig. The mailbox
    // is shared with the host's mail service.
    PatrolRig rig;
    std::string root;
    HostWorld world;
    std::shared_ptr<CHostMailbox> mailbox = std::make_shared<CHostMailbox>();
    std::unique_ptr<CTelnetHost> host;
    QMdiArea m_area;
    int32_t forum = -1, room = -1;
};

// One long walk in which each stage starts from what the previous one left: the unread marks, the
// history and the selected place all carry over. Moving or dropping a stage changes the numbers
// expected later.
TEST_F(BrowserPatrol, WhatAPatrolStoredIsReadInTheBrowser)
{
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    ExpectConsistent();
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    CSubView& sub = *frame->GetSubView();
    // Checked before any place is chosen, because choosing one reads its first unread entry. An
    // overlay of 1 means something unread in the place or below it, and 0 means nothing left.
    EXPECT_EQ(places.GetOverlay(0), 1);
    EXPECT_EQ(places.GetOverlay(PLACE_RECEIVED_MAIL), 1);
    EXPECT_EQ(places.GetOverlay(forum), 1);

    // The room: its messages with the comment under its target, the first
    // unread chosen and read.
    ASSERT_TRUE(places.SelectItem(room));
    CItemArray* list = frame->GetCurrentPlace();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(RootLabels(sub), (std::vector<std::string>{S("はじめまして"), S("三番目")}));
    const QModelIndex first = sub.model()->index(0, 0, sub.model()->index(0, 0));
    // Comment rows are made on demand, so they are fetched here before Labels counts them.
    if (sub.model()->canFetchMore(first))
        sub.model()->fetchMore(first);
    EXPECT_EQ(Labels(sub, first), (std::vector<std::string>{S("よろしく")}));
    const int32_t shown = frame->GetCurrentIndex();
    // Entry 0 of a list is its header, so a shown message has an index above 0.
    ASSERT_GT(shown, 0);
    EXPECT_EQ(list->GetNumber(shown), 1);
    EXPECT_TRUE(list->IsRead(shown));
    EXPECT_NE(frame->GetMessageLine(0).find(S("はじめまして")), std::string::npos);
    // The steps follow the thread: from message 1 to its comment 2, then to message 3, after which
    // nothing is unread and the call returns false.
    ASSERT_TRUE(sub.GotoNextUnread());
    EXPECT_EQ(list->GetNumber(frame->GetCurrentIndex()), 2);
    ASSERT_TRUE(sub.GotoNextUnread());
    EXPECT_EQ(list->GetNumber(frame->GetCurrentIndex()), 3);
    EXPECT_FALSE(sub.GotoNextUnread());
    EXPECT_EQ(places.GetOverlay(room), 0);
    EXPECT_EQ(places.GetOverlay(0), 1) << "the mail is still unread";

    // The received mail.
    ASSERT_TRUE(places.SelectItem(PLACE_RECEIVED_MAIL));
    CItemArray* mail = frame->GetCurrentPlace();
    ASSERT_NE(mail, nullptr);
    for (int32_t i = 0; i < mail->GetCount(); ++i)
        // The program's welcome from the first start, and the two mails, read in turn.
    EXPECT_EQ(RootLabels(sub).size(), 3u);
    const int32_t firstMail = frame->GetCurrentIndex();
    ASSERT_GT(firstMail, 0);
    std::string read;
    // Choosing the place already put the first mail on the screen, so its text is taken before the
    // first move. The loop ends when no unread mail is left.
    do {
        EXPECT_EQ(mail->GetKind(frame->GetCurrentIndex()), KIND_RECEIVED_MAIL);
        EXPECT_TRUE(mail->IsRead(frame->GetCurrentIndex()));
        for (int line = 0; line < frame->GetMessageLineCount(); ++line)
            read += frame->GetMessageLine(line) + "\n";
    } while (sub.GotoNextUnread());
    EXPECT_NE(read.find(S("ごあいさつ の本文です。")), std::string::npos);
    EXPECT_NE(read.find(S("お知らせ の本文です。")), std::string::npos);
    EXPECT_EQ(places.GetOverlay(PLACE_RECEIVED_MAIL), 0);

    // History: back through the mails into the room where reading ended, and
    // forward again.
    for (int step = 0; step < 3; ++step)
        frame->GoBack();
    EXPECT_EQ(places.GetSelectedIndex(), room);
    EXPECT_EQ(frame->GetCurrentPlace()->GetNumber(frame->GetCurrentIndex()), 3);
    frame->GoForward();
    EXPECT_EQ(places.GetSelectedIndex(), PLACE_RECEIVED_MAIL);
    EXPECT_EQ(frame->GetCurrentIndex(), firstMail);
    mail = frame->GetCurrentPlace();  // taken again when the place came back

    // A reply composed offline opens in its compose document.
    int32_t templateUsed = 0;
    const int32_t answered = mail->FindByTitleAndKind(S("ごあいさつ").c_str(), KIND_RECEIVED_MAIL);
    const int32_t reply = rig.m_doc->NewReplyMail(false, PLACE_RECEIVED_MAIL, answered, false, templateUsed, "");
    ASSERT_GT(reply, 0);
    // The index returned for the reply counts within this place's list, so the place is chosen
    // before the message.
    ASSERT_TRUE(places.SelectItem(3));
    ASSERT_TRUE(sub.SelectMessage(reply));
    // A reply being composed shows in mode 2 with a compose document, whereas a stored message is
    // read in mode 1.
    EXPECT_EQ(frame->GetMode(), 2);
    EXPECT_NE(frame->GetComDoc(), nullptr);
    ExpectConsistent();

    // The first message with its comment to the trash and back.
    ASSERT_TRUE(places.SelectItem(room));
    ASSERT_TRUE(sub.SelectMessage(frame->GetCurrentPlace()->FindByNumber(1)));
    // The answer is queued before the command, because the command asks its question while it
    // runs. The comment goes along with its message: had it stayed, it would not be missing from
    // the top rows below.
    rig.Ui().QueueReply(IDYES);
    ASSERT_TRUE(sub.OnCmdMsg(ID_DELETE_SELECTED, nullptr));
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{S("三番目")}));
    ExpectConsistent();
    // The trash holds a copy of the room with a list of its own. The message keeps its number 1
    // there but need not keep its index, so it is looked up by number.
    const int32_t copy = rig.m_doc->GetPlaceTree()->FindTrashCopy(*rig.m_doc->GetItem(room));
    ASSERT_TRUE(places.SelectItem(copy));
    ASSERT_TRUE(sub.SelectMessage(frame->GetCurrentPlace()->FindByNumber(1)));
    rig.Ui().QueueReply(IDYES);
    ASSERT_TRUE(sub.OnCmdMsg(ID_RESTORE_SELECTED, nullptr));
    ASSERT_TRUE(places.SelectItem(room));
    // Back at the end of the list, which is the registration order shown.
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{S("三番目"), S("はじめまして")}));
    ExpectConsistent();

    // What the patrol brought unread again, then the whole tree read at once.
    ASSERT_TRUE(places.OnCmdMsg(ID_MARK_NEW_UNREAD, nullptr));
    // The list is taken from the frame after the command, and message 3 is found by number, since
    // deleting and restoring may have moved the entries.
    CItemArray* roomList = frame->GetCurrentPlace();
    EXPECT_FALSE(roomList->IsRead(roomList->FindByNumber(3)));
    EXPECT_EQ(places.GetOverlay(room), 1);
    EXPECT_NE(sub.GetOverlay(roomList->FindByNumber(3)), 0) << "marked new again";
    // Place 0 is the root of the tree. Its mark clears only if the room made unread just above was
    // reached as well.
    ASSERT_TRUE(places.SelectItem(0));
    ASSERT_TRUE(places.OnCmdMsg(ID_MARK_ALL_READ, nullptr));
    EXPECT_EQ(places.GetOverlay(0), 0);
    ExpectConsistent();
}

// The list pointer and the index of message 3 are taken before the second patrol and used after
// it. The test thus also requires that the patrol stores into the list the browser is showing and
// leaves existing indexes alone.
TEST_F(BrowserPatrol, APatrolStoresWhileTheBrowserIsOpenAndTheSelectionStays)
{
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    CSplitterFrame* frame = OpenBrowser();
    CSubView& sub = *frame->GetSubView();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(room));
    CItemArray* list = frame->GetCurrentPlace();
    ASSERT_NE(list, nullptr);
    const int32_t third = list->FindByNumber(3);
    ASSERT_TRUE(sub.SelectMessage(third));

    // The new comment answers the selected message 3, so the patrol adds an entry right under the
    // selection. The emptied mailbox leaves this comment as the only new thing on the host.
    world.forums[0].conference[0].messages.push_back(Msg(4, "新しいコメント", 3));
    world.forums[0].conference[0].unread = 1;
    mailbox->ClearMails();
    ASSERT_EQ(RunPatrol(), PATROL_OK);
    EXPECT_EQ(frame->GetPlaceView()->GetSelectedIndex(), room);
    EXPECT_EQ(sub.GetSelectedIndex(), third);
    const int32_t added = list->FindByNumber(4);
    ASSERT_GT(added, 0);
    EXPECT_EQ(list->GetParent(added), third);
    // Selecting the new comment reads it, which shows that the open window can already reach it
    // without choosing the room again.
    ASSERT_TRUE(sub.SelectMessage(added));
    EXPECT_TRUE(list->IsRead(added));
    ExpectConsistent();
}

}  // namespace
