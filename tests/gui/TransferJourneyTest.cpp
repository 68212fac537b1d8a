// Journeys over B-Plus transfers that go wrong: a member set up through the
// first start's windows patrols from a script ("/x") while the host's line is
// slower than the member's receive time-out, or while the host gives up the
// transfer. Nothing is lost, the script's status says what happened, and the
// process ends by itself.

#include <QDirIterator>
#include <gtest/gtest.h>

#include "JourneyFixture.h"
#include "platform/Profile.h"
#include "shell/ExitStatus.h"
#include "testhost/HostKnobs.h"

namespace {

constexpr const char kId[] = "KAV00001";
constexpr const char kPassword[] = "pass1234";

class TransferJourney : public JourneyFixture {
protected:
    // The member through the first start, then the program closed; a receive
    // time-out of 3 seconds, as a member may set on the patrol page.
    void SetUpMember()
    {
        StartHost("transfers.world");
        AnswerFirstStart(NewUserAnswer{.id = kId, .password = kPassword});
        ASSERT_TRUE(StartProgram());
        ASSERT_TRUE(CloseProgram());
        CProfile::Instance().OpenUserSection(kId).SetDword("Timeout", 3000);
        const std::string path = World().WorldPath();
        const std::string world = ReadFile(path);
        const size_t at = world.find("data = ");
        ASSERT_NE(at, std::string::npos);
        data = world.substr(at + 7, world.find('\n', at) - at - 7);
    }

    int Patrol(std::string& standardError)
    {
        return RunProgramProcess({QStringLiteral("/x"), QStringLiteral("KAV00001;pass1234")}, 120000, &standardError);
    }

    // The mail's file among the member's files or in the home's folders.
    bool FileArrived() const
    {
        if (MemberFilesHold(kId, data))
            return true;
        QDirIterator files(QString::fromStdString(Home()), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            if (ReadFile(files.next().toStdString()) == data)
                return true;
        return false;
    }

    bool MailDeleted() const { return !HostRecord("mail-deleted").empty(); }

    std::string data;
};

TEST_F(TransferJourney, ASlowLineBringsTheFileAndTheScriptEndsWithZero)
{
    SetUpMember();
    BPlusPeerOptions slow;
    slow.bitsPerSecond = 3500;  // about 350 bytes a second: longer than the time-out
    HostKnobs().SetTransfer(slow);
    HostKnobs().SetAnswerDelay(300);
    std::string standardError;
    EXPECT_EQ(Patrol(standardError), EXIT_PATROL_OK) << standardError;
    EXPECT_TRUE(FileArrived());
    const Record ends = HostRecord("end");
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().Get("how"), "logout") << "the goodbye came after the transfer";
}

TEST_F(TransferJourney, AnAbortedTransferKeepsTheMailForTheNextRun)
{
    SetUpMember();
    BPlusPeerOptions aborting;
    aborting.faults.abortAfter = 1;
    HostKnobs().SetTransfer(aborting);
    std::string standardError;
    EXPECT_EQ(Patrol(standardError), EXIT_WORK_FAILED) << standardError;
    EXPECT_NE(standardError.find("data.bin"), std::string::npos) << "the failure names the mail: " << standardError;
    EXPECT_FALSE(FileArrived());
    EXPECT_FALSE(MailDeleted()) << "the host keeps the mail";
    const Record ends = HostRecord("end");
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends.back().Get("how"), "logout");

    HostKnobs().SetTransfer({});
    EXPECT_EQ(Patrol(standardError), EXIT_PATROL_OK) << standardError;
    EXPECT_TRUE(FileArrived()) << "the next run fetched it";
}

}  // namespace
