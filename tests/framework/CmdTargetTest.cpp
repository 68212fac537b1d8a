/*
 * Checks how a command id travels along a list of targets. Without a CCmdUI the route runs the
 * first matching handler; with one it only settles the enabled and check state. Each test
 * registers handlers, routes ids, then compares what was logged with what should have run.
 */
#include "framework/CmdTarget.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Three targets in route order that record which one ran a command.
class Route : public testing::Test {
protected:
    void Handle(CCmdTarget& t, const char* name, uint32_t id)
    {
        // Only the pointer in name is captured, so it must outlive the handler; the tests pass
        // string literals.
        t.OnCommand(id, [this, name] { m_ran.push_back(name); });
    }
    CCmdTarget m_view, m_doc, m_frame;
    std::vector<CCmdTarget*> m_route{&m_view, nullptr, &m_doc, &m_frame};  // a null stage is skipped
    std::vector<std::string> m_ran;
};

TEST_F(Route, TheFirstTargetWithAHandlerRunsTheCommand)
{
    Handle(m_view, "view", 1);
    Handle(m_doc, "doc", 1);
    Handle(m_doc, "doc", 2);
    Handle(m_frame, "frame", 2);
    Handle(m_frame, "frame", 3);
    EXPECT_TRUE(RouteCmdMsg(m_route, 1, nullptr));
    EXPECT_TRUE(RouteCmdMsg(m_route, 2, nullptr));
    EXPECT_TRUE(RouteCmdMsg(m_route, 3, nullptr));
    EXPECT_FALSE(RouteCmdMsg(m_route, 4, nullptr));
    // Ids 1 and 2 each have two handlers, yet three entries are logged for three handled ids: the
    // later target stays silent.
    EXPECT_EQ(m_ran, (std::vector<std::string>{"view", "doc", "frame"}));
}

TEST_F(Route, UpdateStateFollowsTheFirstUpdateHandlerElseWhetherAnyoneRunsIt)
{
    Handle(m_frame, "frame", 10);
    Handle(m_frame, "frame", 11);
    m_doc.OnUpdateCommand(11, [](CCmdUI& ui) {
        ui.Enable(false);
        ui.SetCheck(1);
    });
    m_frame.OnUpdateCommand(11, [](CCmdUI& ui) { ui.Enable(true); });  // behind the document: not asked
    struct Case {
        uint32_t id;
        bool handled;
        bool enabled;
        int check;
    };
    const Case cases[] = {
        {10, false, true, 0},   // runs, no update handler: enabled
        {11, true, false, 1},   // the document's handler decides
        {12, false, false, 0},  // nobody runs it: disabled
    };
    for (const Case& c : cases) {
        CCmdUI ui(c.id);
        // The result tells whether an update handler was found, not whether the command is
        // enabled: id 10 gives false but stays enabled.
        EXPECT_EQ(RouteCmdMsg(m_route, c.id, &ui), c.handled) << c.id;
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
    }
}

TEST_F(Route, ASingleIdWinsOverARangeAndTheLatestRangeOverAnOlderOne)
{
    std::vector<uint32_t> seen;
    m_view.OnCommandRange(100, 199, [&](uint32_t id) { seen.push_back(id); });
    // Adding 1000 shows which range ran: 155 lies in both and is logged as 1155.
    m_view.OnCommandRange(150, 159, [&](uint32_t id) { seen.push_back(id + 1000); });
    Handle(m_view, "single", 120);
    for (uint32_t id : {100u, 120u, 155u, 199u})
        EXPECT_TRUE(RouteCmdMsg(m_route, id, nullptr));
    EXPECT_FALSE(RouteCmdMsg(m_route, 200, nullptr));
    EXPECT_EQ(seen, (std::vector<uint32_t>{100, 1155, 199}));
    EXPECT_EQ(m_ran, std::vector<std::string>{"single"});
}

TEST_F(Route, AHandlerMayReplaceItsOwnEntryWhileItRuns)
{
    int runs = 0;
    m_view.OnCommand(5, [&] {
        ++runs;
        // This overwrites the entry being run, so the running handler must survive its own
        // replacement. The first call adds 1, the second 10.
        m_view.OnCommand(5, [&] { runs += 10; });
    });
    RouteCmdMsg(m_route, 5, nullptr);
    RouteCmdMsg(m_route, 5, nullptr);
    EXPECT_EQ(runs, 11);
}

}  // namespace
