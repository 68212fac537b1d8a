/*
 * Checks the frame base class with a small command table, menu tree and four command targets in
 * place of the real program's. A command passes from the view to its document, the frame and the
 * application until one handles it, and the same route answers whether it is enabled or checked.
 * Menus ask for that state when they are shown, toolbar buttons and status panes in the idle pass.
 * Messages from other threads arrive through the queue, which runs only while a test runs events
 * with a pump in place. The fixture's handlers write into m_ran, so a test that needs a fresh
 * record clears it first.
 */
#include "GuiTestSupport.h"
#include "framework/Document.h"
#include "framework/Messages.h"
#include "framework/MessageQueue.h"
#include "framework/View.h"
#include "framework/qt/MainFrameBase.h"
#include "framework/qt/QtMessagePump.h"
#include "platform/Thread.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t ID_PROPERTIES = 32829;
constexpr uint32_t ID_AUTOPATROL = 32790;
constexpr uint32_t ID_NOLOGOUT = 33022;
constexpr uint32_t ID_ABOUT = 57664;
constexpr uint32_t ID_VIEW_ONLY = 40001;
constexpr uint32_t ID_DOC_ONLY = 40002;
// This id is in the table and in a menu but gets no handler, while ID_ALL gets one in all four
// targets, so the two show the end of the route and its order.
constexpr uint32_t ID_NOBODY = 40003;
constexpr uint32_t ID_ALL = 40004;
constexpr uint32_t ID_PRIORITY_FIRST = 32875;
constexpr uint32_t ID_PRIORITY_LAST = 32882;
constexpr uint32_t INDICATOR_TIME = 2565;

// Each row holds the id, the menu text, the accelerator and the prompt. A prompt is split at its
// line break into status text and button tip, and a tab in the menu text starts a key name that
// the built item does not repeat.
CCommandTable TestCommands()
{
    return {
        {ID_PROPERTIES, Sjis("ﾌﾟﾛﾊﾟﾃｨ(&R)"), "Alt+Return", Sjis("選択されている項目のﾌﾟﾛﾊﾟﾃｨを表示します\nﾌﾟﾛﾊﾟﾃｨ")},
        {ID_AUTOPATROL, Sjis("自動巡回(&A)\tF4"), "F4", {}},
        {ID_NOLOGOUT, Sjis("ﾛｸﾞｱｳﾄしない(&N)"), {}, {}},
        {ID_ABOUT, Sjis("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), {}, {}},
        {ID_VIEW_ONLY, Sjis("表示"), {}, {}},
        {ID_DOC_ONLY, Sjis("文書"), {}, {}},
        {ID_NOBODY, Sjis("誰も"), {}, {}},
        {ID_ALL, Sjis("全部"), {}, {}},
    };
}

// Only ids listed here get a menu item; ID_VIEW_ONLY and ID_DOC_ONLY are left out and are run by
// id alone.
std::vector<MenuEntry> TestMenus()
{
    return {
        MenuPopup(Sjis("ﾌｧｲﾙ(&F)"), {MenuCommand(ID_PROPERTIES), MenuSeparator(), MenuCommand(ID_NOBODY)}),
        MenuPopup(Sjis("通信(&C)"), {MenuCommand(ID_AUTOPATROL), MenuCommand(ID_NOLOGOUT),
                                     MenuPopup(Sjis("優先度(&P)"), {MenuCommand(ID_ALL)})}),
        MenuPopup(Sjis("ﾍﾙﾌﾟ(&H)"), {MenuCommand(ID_ABOUT)}),
    };
}

// The document and the view are command targets too, so that handlers can be hung on either one.
class TestDoc : public CDocument, public CCmdTarget {};
class TestView : public QTextEdit, public CView, public CCmdTarget {};

class TestFrame : public CMainFrameBase {
public:
    using CMainFrameBase::CMainFrameBase;
    std::vector<uint32_t> m_timerFired;
    std::vector<uint32_t> m_messages;

protected:
    void OnTimer(uint32_t id) override
    {
        m_timerFired.push_back(id);
        // Killing the timer from inside its own handler has to work: timer 2 must fire once and
        // then be gone.
        if (id == 2)
            KillTimer(2);  // a one-shot, as the break timer is
    }
    LRESULT OnMessage(uint32_t message, WPARAM, LPARAM) override
    {
        m_messages.push_back(message);
        // A fixed answer other than zero lets a sender on another thread tell that its message
        // came this far.
        return 5;
    }
};

// A frame with the test commands, one child holding a view of a document, and
// an application target; each target records what it ran.
class FrameWithRoute : public testing::Test {
protected:
    void SetUp() override
    {
        m_frame.SetCommandTable(TestCommands());
        m_frame.BuildMenuBar(TestMenus());
        m_frame.SetAppTarget(&m_app);
        m_view = new TestView;
        m_doc.AddView(m_view);
        m_frame.AddChild(m_view)->show();
        m_frame.resize(500, 300);
        m_frame.show();
        // The view and the document are on the route only through the active child, so the child
        // is made active explicitly and not left to the window system.
        m_frame.GetMdiArea()->setActiveSubWindow(m_frame.GetMdiArea()->subWindowList().front());
        m_view->setFocus();

        // ID_ALL is registered with view, document, frame and application alike; which of them
        // runs shows who is asked first.
        for (uint32_t id : {ID_VIEW_ONLY, ID_ALL})
            m_view->OnCommand(id, [this, id] { m_ran.push_back({"view", id}); });
        for (uint32_t id : {ID_DOC_ONLY, ID_ALL})
            m_doc.OnCommand(id, [this, id] { m_ran.push_back({"doc", id}); });
        for (uint32_t id : {ID_PROPERTIES, ID_ALL})
            m_frame.OnCommand(id, [this, id] { m_ran.push_back({"frame", id}); });
        for (uint32_t id : {ID_ABOUT, ID_ALL})
            m_app.OnCommand(id, [this, id] { m_ran.push_back({"app", id}); });
        m_frame.OnCommand(ID_AUTOPATROL, [this] { m_ran.push_back({"frame", ID_AUTOPATROL}); });
        // The handler reads m_canPatrol at the time it is asked, so a test changes the command's
        // state by setting the flag and then causing an update.
        m_frame.OnUpdateCommand(ID_AUTOPATROL, [this](CCmdUI& ui) { ui.Enable(m_canPatrol); });
        m_frame.OnCommand(ID_NOLOGOUT, [this] { m_noLogout = !m_noLogout; });
        m_frame.OnUpdateCommand(ID_NOLOGOUT, [this](CCmdUI& ui) { ui.SetCheck(m_noLogout ? 1 : 0); });
    }
    void TearDown() override
    {
        // m_doc is declared after m_frame and so is destroyed first, while the frame's child
        // window still holds the view. The view is therefore taken off the document here, unless a
        // test has closed it and set the pointer to null.
        if (m_view)
            m_doc.RemoveView(m_view);
    }

    // A menu item and GetAction(id) are the same QAction, so comparing pointers finds it. Submenus
    // are not searched, and the result is null when this menu lacks the command.
    QAction* ItemOf(QMenu* menu, uint32_t id)
    {
        for (QAction* a : menu->actions())
            if (a == m_frame.GetAction(id))
                return a;
        return nullptr;
    }

    CMessageQueue m_queue;
    TestFrame m_frame{m_queue};
    CCmdTarget m_app;
    TestDoc m_doc;
    TestView* m_view = nullptr;
    std::vector<std::pair<std::string, uint32_t>> m_ran;
    bool m_canPatrol = false;
    bool m_noLogout = false;
};

TEST_F(FrameWithRoute, MenusCarryTheJapaneseTextsMnemonicsAndAccelerators)
{
    const QList<QAction*> top = m_frame.menuBar()->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), Screen("ﾌｧｲﾙ(&F)"));
    EXPECT_EQ(top[1]->text(), Screen("通信(&C)"));
    EXPECT_EQ(top[2]->text(), Screen("ﾍﾙﾌﾟ(&H)"));
    QMenu* comm = m_frame.FindMenu(Sjis("通信(&C)"));
    ASSERT_NE(comm, nullptr);
    QAction* patrol = ItemOf(comm, ID_AUTOPATROL);
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(patrol->text(), Screen("自動巡回(&A)"));  // the tab's key name comes from the accelerator
    EXPECT_EQ(patrol->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(m_frame.GetAction(ID_PROPERTIES)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));
    // The prompt's two parts: the status bar's text and the button's tip.
    EXPECT_EQ(m_frame.GetAction(ID_PROPERTIES)->statusTip(), Screen("選択されている項目のﾌﾟﾛﾊﾟﾃｨを表示します"));
    EXPECT_EQ(m_frame.GetAction(ID_PROPERTIES)->toolTip(), Screen("ﾌﾟﾛﾊﾟﾃｨ"));
    // Two commands and the action that carries the submenu, which comes last.
    ASSERT_EQ(comm->actions().size(), 3);
    ASSERT_NE(comm->actions()[2]->menu(), nullptr);
    EXPECT_EQ(comm->actions()[2]->menu()->title(), Screen("優先度(&P)"));
}

TEST_F(FrameWithRoute, ShowingAMenuRunsItsUpdateHandlers)
{
    QMenu* comm = m_frame.FindMenu(Sjis("通信(&C)"));
    QMenu* file = m_frame.FindMenu(Sjis("ﾌｧｲﾙ(&F)"));
    const auto show = [](QMenu* menu) {
        // popup() returns at once, unlike exec(), and announces the menu before showing it, so the
        // update has been done by the time hide() is called.
        menu->popup(QPoint(10, 10));
        menu->hide();
    };
    show(comm);
    EXPECT_FALSE(ItemOf(comm, ID_AUTOPATROL)->isEnabled());
    EXPECT_FALSE(ItemOf(comm, ID_NOLOGOUT)->isChecked());
    m_canPatrol = true;
    m_noLogout = true;
    EXPECT_FALSE(ItemOf(comm, ID_AUTOPATROL)->isEnabled());  // nothing asked until the next show
    show(comm);
    EXPECT_TRUE(ItemOf(comm, ID_AUTOPATROL)->isEnabled());
    EXPECT_TRUE(ItemOf(comm, ID_NOLOGOUT)->isChecked());
    show(file);
    EXPECT_TRUE(ItemOf(file, ID_PROPERTIES)->isEnabled());  // handled, no update handler
    EXPECT_FALSE(ItemOf(file, ID_NOBODY)->isEnabled());     // nobody handles it
}

TEST_F(FrameWithRoute, CommandsGoToViewThenDocumentThenFrameThenApplication)
{
    struct Case {
        uint32_t id;
        const char* target;
    };
    // ID_ALL has four handlers and must stop at the view. Each of the other ids has one handler,
    // so the command has to pass the targets before it: ID_ABOUT goes by view, document and frame.
    const Case cases[] = {
        {ID_ALL, "view"}, {ID_VIEW_ONLY, "view"}, {ID_DOC_ONLY, "doc"}, {ID_PROPERTIES, "frame"}, {ID_ABOUT, "app"},
    };
    for (const Case& c : cases) {
        m_ran.clear();
        EXPECT_TRUE(m_frame.ExecuteCommand(c.id)) << c.id;
        // Exactly one record means that the route ends at the first target that handles the
        // command.
        ASSERT_EQ(m_ran.size(), 1u) << c.id;
        EXPECT_EQ(m_ran[0].first, c.target) << c.id;
        EXPECT_EQ(m_ran[0].second, c.id);
    }
    EXPECT_FALSE(m_frame.ExecuteCommand(ID_NOBODY));
}

TEST_F(FrameWithRoute, WithoutAnActiveChildTheRouteSkipsViewAndDocument)
{
    m_frame.GetMdiArea()->closeAllSubWindows();
    // The active child is not counted on to be gone when closeAllSubWindows() returns, so events
    // run until the frame reports none.
    ASSERT_TRUE(RunEventsUntil([&] { return m_frame.GetActiveChild() == nullptr; }));
    m_view = nullptr;  // closed with its window
    m_ran.clear();
    EXPECT_TRUE(m_frame.ExecuteCommand(ID_ALL));
    ASSERT_EQ(m_ran.size(), 1u);
    EXPECT_EQ(m_ran[0].first, "frame");
    // The document still has its handler, but with no active child nobody on the route can answer
    // for the command, and it counts as disabled.
    EXPECT_FALSE(m_frame.QueryCommandState(ID_DOC_ONLY).m_bEnabled);
}

TEST_F(FrameWithRoute, ADisabledCommandDoesNotRunFromAKeyOrAPostedCommand)
{
    // The pump lets the Qt event loop run the messages that other threads post into the queue.
    CQtMessagePump pump(m_queue);
    m_canPatrol = false;
    EXPECT_FALSE(m_frame.ExecuteCommand(ID_AUTOPATROL));
    CThread worker;
    worker.Start([&] { m_frame.PostMessage(WM_COMMAND, ID_AUTOPATROL); });
    worker.Join();
    // The post returns nothing to wait for, so the loop gets a short time in which the command
    // could have run.
    RunEventsFor(30);
    EXPECT_TRUE(m_ran.empty());
    m_canPatrol = true;
    // The same post with the flag set does run, which shows that the empty record before came from
    // the disabled state and not from a lost message.
    worker.Start([&] { m_frame.PostMessage(WM_COMMAND, ID_AUTOPATROL); });
    worker.Join();
    EXPECT_TRUE(RunEventsUntil([&] { return m_ran.size() == 1; }));
}

TEST_F(FrameWithRoute, OtherMessagesFromTheQueueReachOnMessage)
{
    CQtMessagePump pump(m_queue);
    std::atomic<LRESULT> answer{0};
    CThread worker;
    // SendMessage from another thread waits for this thread to handle the message. Events must run
    // before Join(), or both threads would wait for each other.
    worker.Start([&] { answer = m_frame.SendMessage(WM_KAV_STATUSTEXT, 1, 0); });
    ASSERT_TRUE(RunEventsUntil([&] { return answer.load() == 5; }));
    worker.Join();
    EXPECT_EQ(m_frame.m_messages, std::vector<uint32_t>{WM_KAV_STATUSTEXT});
}

TEST_F(FrameWithRoute, RangeHandlersTakeEveryIdOfTheirRange)
{
    int filter = -1;
    // Both ends belong to the range, 32875 to 32882: 32880 is taken, and 32883, one past the end,
    // is refused.
    m_doc.OnCommandRange(ID_PRIORITY_FIRST, ID_PRIORITY_LAST, [&](uint32_t id) { filter = static_cast<int>(id); });
    m_doc.OnUpdateCommandRange(ID_PRIORITY_FIRST, ID_PRIORITY_LAST,
                               [&](CCmdUI& ui) { ui.SetRadio(static_cast<int>(ui.m_nID) == filter); });
    EXPECT_TRUE(m_frame.ExecuteCommand(32880));
    EXPECT_EQ(filter, 32880);
    EXPECT_EQ(m_frame.QueryCommandState(32880).m_nCheck, 1);
    EXPECT_EQ(m_frame.QueryCommandState(32881).m_nCheck, 0);
    EXPECT_FALSE(m_frame.ExecuteCommand(ID_PRIORITY_LAST + 1));
}

TEST_F(FrameWithRoute, IdleUpdatesToolbarButtonsAndStatusPanes)
{
    // The zero between the ids makes a separator, which counts among the bar's three actions.
    QToolBar* bar = m_frame.AddToolBarCommands(QStringLiteral("main"), {ID_AUTOPATROL, 0, ID_NOLOGOUT});
    ASSERT_EQ(bar->actions().size(), 3);
    // Panes are addressed by position, so the time is pane 2. The string given here is not its
    // content: while disabled with no text set, the pane reads as empty.
    m_frame.SetIndicators({{0, {}}, {2566, Sjis("00000行, 00桁")}, {INDICATOR_TIME, Sjis("000分00秒")}});
    int seconds = -1;
    m_frame.OnUpdateCommand(INDICATOR_TIME, [&](CCmdUI& ui) {
        ui.Enable(seconds >= 0);
        // Below zero the handler sets no text. With 75 it gives 75 / 60 = 1 minute and 75 % 60 =
        // 15 seconds, the text awaited further down.
        if (seconds >= 0)
            ui.SetText(Sjis((std::to_string(seconds / 60) + "分" + std::to_string(seconds % 60) + "秒").c_str()));
    });
    m_frame.RunIdle();
    EXPECT_FALSE(m_frame.GetAction(ID_AUTOPATROL)->isEnabled());
    EXPECT_FALSE(m_frame.IsPaneEnabled(2));
    EXPECT_EQ(m_frame.GetPaneText(2), QString());
    EXPECT_EQ(m_frame.GetPaneCount(), 3);

    // Left to the event loop: the next idle pass after input picks up the changes.
    m_canPatrol = true;
    seconds = 75;
    m_frame.RequestIdle();
    EXPECT_TRUE(RunEventsUntil([&] { return m_frame.GetAction(ID_AUTOPATROL)->isEnabled(); }));
    EXPECT_TRUE(RunEventsUntil([&] { return m_frame.GetPaneText(2) == Screen("1分15秒"); }));
    EXPECT_TRUE(m_frame.IsPaneEnabled(2));

    // Messages go to pane 0, either as text or by the id of a text.
    m_frame.SetMessageText(Sjis("ﾚﾃﾞｨ"));
    EXPECT_EQ(m_frame.GetPaneText(0), Screen("ﾚﾃﾞｨ"));
    m_frame.SetMessageTextId(1066);
    EXPECT_EQ(m_frame.GetPaneText(0), Screen("ﾕｰｻﾞｰIDが正しくありません。半角8文字で入力してください。"));
}

TEST_F(FrameWithRoute, IdleHandlerCountsRiseWhileItAsksForMore)
{
    RunEventsFor(30);  // the pass that showing the frame started
    std::vector<int> counts;
    m_frame.SetIdleHandler([&](int count) {
        counts.push_back(count);
        // The handler is called with 0, 1 and 2 and asks for more, then with 3 and declines, so
        // the pass ends after four calls.
        return count < 3;
    });
    m_frame.RequestIdle();
    EXPECT_TRUE(RunEventsUntil([&] { return counts.size() >= 4; }));
    RunEventsFor(50);  // nothing new happened: no further pass
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(FrameWithRoute, TimersFireByIdUntilKilled)
{
    m_frame.SetTimer(3, 10);
    m_frame.SetTimer(2, 10);
    // Both timers have the same interval, so three firings of timer 3 leave timer 2 ample time to
    // fire again if its own KillTimer had not held.
    EXPECT_TRUE(RunEventsUntil([&] {
        return std::count(m_frame.m_timerFired.begin(), m_frame.m_timerFired.end(), 3u) >= 3;
    }));
    EXPECT_EQ(std::count(m_frame.m_timerFired.begin(), m_frame.m_timerFired.end(), 2u), 1);
    EXPECT_FALSE(m_frame.HasTimer(2));
    EXPECT_TRUE(m_frame.KillTimer(3));
    // KillTimer tells whether there was a timer to stop, so the second call answers false.
    EXPECT_FALSE(m_frame.KillTimer(3));
    const size_t fired = m_frame.m_timerFired.size();
    RunEventsFor(40);
    EXPECT_EQ(m_frame.m_timerFired.size(), fired);
}

}  // namespace
