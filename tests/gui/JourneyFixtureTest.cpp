// The journeys' own ground: from an empty home a new member sets up through the
// first start's windows and patrols the sample world from the menu; the host's
// record and the member's files show what the patrol did.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "JourneyFixture.h"
#include "platform/Codepage.h"
#include "store/KavDoc.h"

namespace {

constexpr const char kId[] = "KAV00001";
constexpr const char kPassword[] = "pass1234";

class JourneyGround : public JourneyFixture {};

TEST_F(JourneyGround, AFirstStartSetsUpTheMemberAndThePatrolFromTheMenuFetchesTheWorldsMail)
{
    StartHost();
    AnswerFirstStart(NewUserAnswer{.id = kId, .password = kPassword});
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(DialogAnswersLeft(), 0u);

    ASSERT_TRUE(ChooseMenu({QStringLiteral("通信(C)"), QStringLiteral("自動巡回(A)")}));
    ASSERT_TRUE(WaitForSessions(1));
    ASSERT_TRUE(WaitForPatrolEnd());

    const Record ends = HostRecord("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Get("how"), "logout");
    const auto ids = [&](const char* kind) {
        std::vector<std::string> found;
        for (const auto& line : HostRecord(kind))
            found.push_back(line.Get("id"));
        return found;
    };
    EXPECT_EQ(ids("mail-read"), std::vector<std::string>{"ID000001"});
    // The binary mail's file and the Internet mail come by B-Plus.
    EXPECT_EQ(ids("mail-downloaded"), (std::vector<std::string>{"ID000002", "ID000003"}));
    EXPECT_TRUE(MemberFilesHold(kId, "Hello from the Internet."));
    EXPECT_TRUE(MemberFilesHold(kId, Utf8ToCp932("巡回で届いた最初のメールです。")));
    EXPECT_TRUE(CloseProgram());
}

TEST_F(JourneyGround, WhatASessionSentIsKeptForTheNextAndWrittenToTheRecord)
{
    StartHost();
    AnswerFirstStart(NewUserAnswer{.id = kId, .password = kPassword});
    ASSERT_TRUE(StartProgram());
    for (int patrol = 1; patrol <= 2; ++patrol) {
        ASSERT_TRUE(ChooseMenu({QStringLiteral("通信(C)"), QStringLiteral("自動巡回(A)")}));
        ASSERT_TRUE(WaitForSessions(patrol));
        ASSERT_TRUE(WaitForPatrolEnd());
    }
    // The mail read in the first session is still on the host, and the record
    // holds the command lines of both sessions.
    const Record commands = HostRecord("command");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().Get("session"), "1");
    EXPECT_EQ(commands.back().Get("session"), "2");
    EXPECT_EQ(HostRecord("end").size(), 2u);
    // The mail the first session saved is kept as saved in the state.
    EXPECT_EQ(HostRecord("mail-saved").size(), 1u);  // saved once, not again by the second
    EXPECT_NE(ReadFile(World().StatePath()).find("[mail ID000001]\nsaved = yes"), std::string::npos);
}

}  // namespace
