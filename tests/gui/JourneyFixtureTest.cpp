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
    const Record read = HostRecord("mail-read");
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read[0].Get("id"), "ID000001");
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
}

}  // namespace
