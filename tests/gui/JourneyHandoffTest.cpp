// Journey: the desktop program is open for the member, and a script (cron, a
// timer) runs "velumin /x 'ID;PASSWORD'". The open program runs that patrol,
// and the script ends with the patrol's own exit status; "/r" hands the patrol
// over and ends at once; a wrong password runs nothing.

#include <gtest/gtest.h>

#include "JourneyFixture.h"
#include "platform/Codepage.h"
#include "shell/ExitStatus.h"

namespace {

constexpr const char kId[] = "KAV00001";
constexpr const char kPassword[] = "pass1234";

class JourneyHandoff : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        StartHost();
        AnswerFirstStart(NewUserAnswer{.id = kId, .password = kPassword});
        ASSERT_TRUE(StartProgram());
        ASSERT_EQ(DialogAnswersLeft(), 0u);
    }
};

TEST_F(JourneyHandoff, AScriptsPatrolRunsInTheOpenProgramAndTheScriptEndsWithItsStatus)
{
    std::string errors;
    const int status = RunProgramProcess({QStringLiteral("/x"), QString::fromUtf8(kId) + u';' + QLatin1String(kPassword)},
                                         120000, &errors);
    EXPECT_EQ(status, EXIT_PATROL_OK) << errors;
    // The open program patrolled: the host served it one whole session, and
    // the mail it fetched is in the member's files.
    ASSERT_TRUE(WaitForSessions(1, 5000));
    const Record ends = HostRecord("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Get("how"), "logout");
    EXPECT_FALSE(HostRecord("mail-read").empty());
    EXPECT_TRUE(WaitForPatrolEnd());
    EXPECT_TRUE(MemberFilesHold(kId, Utf8ToCp932("巡回で届いた最初のメールです。")));
    // The open program stays open for the member.
    EXPECT_NE(Document(), nullptr);
}

TEST_F(JourneyHandoff, WithRTheScriptEndsAtOnceAndTheOpenProgramRunsThePatrol)
{
    std::string errors;
    const int status = RunProgramProcess({QStringLiteral("/r"), QString::fromUtf8(kId) + u';' + QLatin1String(kPassword)},
                                         60000, &errors);
    EXPECT_EQ(status, EXIT_HANDED_OVER) << errors;
    ASSERT_TRUE(WaitForSessions(1));
    EXPECT_EQ(HostRecord("end").at(0).Get("how"), "logout");
    EXPECT_TRUE(WaitForPatrolEnd());
}

TEST_F(JourneyHandoff, AWrongPasswordIsRefusedAndNoPatrolRuns)
{
    std::string errors;
    const int status =
        RunProgramProcess({QStringLiteral("/x"), QString::fromUtf8(kId) + QStringLiteral(";wrong")}, 60000, &errors);
    EXPECT_EQ(status, EXIT_DOCUMENT_FAILED);
    EXPECT_NE(errors.find("ﾊﾟｽﾜｰﾄﾞが間違っています"), std::string::npos) << errors;
    EXPECT_FALSE(WaitForSessions(1, 1000));
}

}  // namespace
