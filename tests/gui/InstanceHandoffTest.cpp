/*
 * Runs several CInstanceHandoff objects in one process and lets them find each other through
 * socket files in a shared folder. One that has called Listen answers whether it has a user ID
 * open and may take over a patrol; one that has not merely asks the others in turn. Both ends live
 * on the same thread, so the answers and callbacks need the event loop, and most tests run events
 * until a counter or state changes. The rest deals with peers that hang, flood, die or leave files
 * behind, and with who may enter the folder.
 */
#include "GuiTestSupport.h"
#include "framework/qt/InstanceHandoff.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The tests with a silent peer pass the short limit, since each wait then costs 300 ms instead of
// the default 2000.
static_assert(CInstanceHandoff::kDefaultTimeoutMs == 2000);
constexpr int kShortTimeoutMs = 300;

// A rendezvous folder of the test's own, and a running instance in it that has
// the given ID open.
class Handoff : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::unique_ptr<CInstanceHandoff> Running(const std::string& openId, const QString& name, int* fronted)
    {
        auto h = std::make_unique<CInstanceHandoff>(m_dir.path());
        // The ID is copied into the callback, which outlives this call. The counter is held by
        // pointer, so it must live longer than the returned object; the tests declare it first for
        // that reason. The name becomes the socket's file name and so settles the order in which
        // peers are asked.
        const bool ok = h->Listen([openId](const std::string& id) { return CInstanceHandoff::SameUserId(id, openId); },
                                  [fronted] { ++*fronted; }, name);
        EXPECT_TRUE(ok);
        return h;
    }

    QTemporaryDir m_dir;  // made 0700
};

TEST_F(Handoff, TheInstanceWithTheIdOpenAnswersAndComesToTheFront)
{
    int frontedA = 0, frontedB = 0;
    auto a = Running("ABC12345", QStringLiteral("main-a"), &frontedA);
    auto b = Running("XYZ00001", QStringLiteral("main-b"), &frontedB);
    CInstanceHandoff asking(m_dir.path());
    // The asking object does not listen, so it has no socket of its own here and sees exactly the
    // two others.
    EXPECT_EQ(asking.FindPeers().size(), 2);

    EXPECT_TRUE(asking.OfferUserId("abc12345"));  // case does not matter
    // Coming to the front may happen after the yes has already been sent, so the counter is waited
    // for.
    EXPECT_TRUE(RunEventsUntil([&] { return frontedA == 1; }));
    EXPECT_TRUE(asking.OfferUserId("XYZ00001"));
    EXPECT_TRUE(RunEventsUntil([&] { return frontedB == 1; }));
    EXPECT_FALSE(asking.OfferUserId("QQQ99999"));
    // Gives a wrong late call time to arrive before the counters are compared.
    RunEventsFor(20);
    EXPECT_EQ(frontedA, 1);
    EXPECT_EQ(frontedB, 1);
}

TEST_F(Handoff, ARunningInstanceDoesNotAskItself)
{
    int fronted = 0;
    auto a = Running("ABC12345", QStringLiteral("main-a"), &fronted);
    EXPECT_TRUE(a->FindPeers().isEmpty());
    // A yes from itself would make a starting program believe that another instance has the ID.
    EXPECT_FALSE(a->OfferUserId("ABC12345"));
    EXPECT_EQ(fronted, 0);
}

TEST_F(Handoff, IdsThatAreEmptyTooLongOrHoldControlsAreNotOffered)
{
    int fronted = 0;
    // The instance has the very ID open that is too long. Were it sent, it would match, so the
    // refusal must come from the asking side's own check.
    auto a = Running(std::string(CInstanceHandoff::kMaxIdBytes + 1, 'A'), QStringLiteral("main-a"), &fronted);
    CInstanceHandoff asking(m_dir.path());
    EXPECT_FALSE(asking.OfferUserId(""));
    EXPECT_FALSE(asking.OfferUserId(std::string(CInstanceHandoff::kMaxIdBytes + 1, 'A')));
    EXPECT_FALSE(asking.OfferUserId("ABC\n12345"));
    EXPECT_EQ(fronted, 0);
}

TEST_F(Handoff, AHungPeerIsPassedOverAfterTheTimeOut)
{
    // Sorted before the real instance: it takes the connection and never answers.
    QLocalServer hung;
    // The character 0 sorts before a, so this socket is asked before main-a. The system completes
    // the connection by itself, which makes the peer look alive although it sends nothing.
    ASSERT_TRUE(hung.listen(m_dir.filePath(QStringLiteral("main-0-hung"))));
    int fronted = 0;
    auto a = Running("ABC12345", QStringLiteral("main-a"), &fronted);
    CInstanceHandoff asking(m_dir.path());

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(asking.OfferUserId("ABC12345", kShortTimeoutMs));
    const qint64 elapsed = timer.elapsed();
    // The full limit must be spent on the hung peer before main-a is asked. The 5 ms allow for a
    // timer that fires slightly early.
    EXPECT_GE(elapsed, kShortTimeoutMs - 5);
    EXPECT_LT(elapsed, kShortTimeoutMs + 1500);
    EXPECT_TRUE(RunEventsUntil([&] { return fronted == 1; }));

    timer.restart();
    // Nobody has this ID open, so the search passes the hung peer and main-a and ends with no.
    EXPECT_FALSE(asking.OfferUserId("NOT00000", kShortTimeoutMs));
    EXPECT_GE(timer.elapsed(), kShortTimeoutMs - 5);
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("main-0-hung"))));  // alive: kept
}

TEST_F(Handoff, ARequestWithoutAnEndWithinTheBoundIsDroppedAndTheListenerGoesOn)
{
    int fronted = 0;
    auto a = Running("ABC12345", QStringLiteral("main-a"), &fronted);
    QLocalSocket rogue;
    rogue.connectToServer(a->GetServerPath());
    ASSERT_TRUE(RunEventsUntil([&] { return rogue.state() == QLocalSocket::ConnectedState; }));
    // Four times the allowed size with no end mark: the listener must hang up at its bound instead
    // of collecting bytes without limit. The offer below then shows that it still serves others.
    rogue.write(QByteArray(CInstanceHandoff::kMaxRequestBytes * 4, 'Z'));
    rogue.flush();
    EXPECT_TRUE(RunEventsUntil([&] { return rogue.state() == QLocalSocket::UnconnectedState; }));
    CInstanceHandoff asking(m_dir.path());
    EXPECT_TRUE(asking.OfferUserId("ABC12345", kShortTimeoutMs));
}

TEST_F(Handoff, AFolderThatIsALinkIsRefusedAndAnOpenFolderOfOursIsClosed)
{
    const QString real = m_dir.filePath(QStringLiteral("real"));
    const QString link = m_dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkdir(real));
    ASSERT_TRUE(QFile::link(real, link));
    // The target folder is fine in itself; it is the link that is refused, for listening and for
    // asking alike.
    CInstanceHandoff viaLink(link);
    EXPECT_FALSE(viaLink.Listen([](const std::string&) { return true; }, [] {}, QStringLiteral("main-a")));
    EXPECT_FALSE(viaLink.OfferUserId("ABC12345", kShortTimeoutMs));

    const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | others));
    CInstanceHandoff direct(real);
    EXPECT_TRUE(direct.Listen([](const std::string&) { return false; }, [] {}, QStringLiteral("main-a")));
    // The folder began as 0707. Listening takes the last digit away and does not refuse the
    // folder, because it belongs to the user.
    EXPECT_EQ(QFile::permissions(real) & others, QFile::Permissions());
}

TEST_F(Handoff, StoppingRemovesTheSocketAndOneLeftByAGoneInstanceIsCleanedUp)
{
    int fronted = 0;
    auto a = Running("ABC12345", QStringLiteral("main-a"), &fronted);
    const QString path = a->GetServerPath();
    EXPECT_TRUE(QFile::exists(path));
    a->StopListening();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(a->GetServerPath().isEmpty());

    // What a crashed instance leaves: a socket file that nobody listens on.
    const QString stale = m_dir.filePath(QStringLiteral("main-stale"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(stale);
    // Strictly less, so that at least one zero byte from the cleared structure remains behind the
    // path.
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    // Binding creates the file and closing the descriptor does not remove it. As listen was never
    // called, a connection is refused at once.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(stale));

    CInstanceHandoff asking(m_dir.path());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(asking.OfferUserId("ABC12345", kShortTimeoutMs));
    EXPECT_LT(timer.elapsed(), kShortTimeoutMs);  // refused at once, not waited for
    // A refused connection proves that nobody is there, so the file is deleted. The hung peer
    // above accepted the connection, and its file was kept.
    EXPECT_FALSE(QFile::exists(stale));
}

// A script's patrol: taken by the instance with the ID open and the same
// password, whose patrol's exit status comes back to the waiting script.
TEST_F(Handoff, AHandedPatrolIsTakenWithTheRightPasswordAndItsStatusComesBack)
{
    using Handed = CInstanceHandoff::HandedPatrol;
    CInstanceHandoff running(m_dir.path());
    ASSERT_TRUE(running.Listen([](const std::string&) { return true; }, [] {}, QStringLiteral("main-a")));
    std::vector<CInstanceHandoff::PatrolReply> taken;
    std::vector<std::string> passwords;
    // The return value is the immediate answer: not open, wrong password or taken. The exit status
    // follows separately through reply, once the patrol has ended.
    running.SetPatrolTaker([&](const std::string& id, const std::string& password, CInstanceHandoff::PatrolReply reply) {
        passwords.push_back(password);
        if (!CInstanceHandoff::SameUserId(id, "ABC12345"))
            return Handed::NotOpen;
        if (password != "pa ss;1")
            return Handed::WrongPassword;
        // The patrol ends a little later, with status 5.
        QTimer::singleShot(50, [reply] { reply(5); });
        taken.push_back(std::move(reply));
        return Handed::Taken;
    });
    CInstanceHandoff script(m_dir.path());
    int status = 0;
    EXPECT_EQ(script.HandPatrol("XYZ00001", "pa ss;1", true, &status, kShortTimeoutMs), Handed::NotOpen);
    EXPECT_EQ(script.HandPatrol("abc12345", "wrong", true, &status, kShortTimeoutMs), Handed::WrongPassword);
    EXPECT_EQ(script.HandPatrol("abc12345", "pa ss;1", true, &status, kShortTimeoutMs), Handed::Taken);
    // The script waited for the late answer: 5 arrives some 50 ms after the patrol was taken.
    EXPECT_EQ(status, 5);
    // Without waiting ("/r") the script goes at once; the late answer finds nobody.
    EXPECT_EQ(script.HandPatrol("ABC12345", "pa ss;1", false, &status, kShortTimeoutMs), Handed::Taken);
    // The value -1 means that no exit status was received.
    EXPECT_EQ(status, -1);
    // Lets the second 50 ms timer fire while the objects it uses still exist.
    RunEventsFor(100);
    // Four patrols were offered; the wrong ID and the wrong password ended before the list, which
    // leaves two.
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(passwords.back(), "pa ss;1");
}

TEST_F(Handoff, AScriptWaitingForAHandedPatrolLearnsWhenTheInstanceGoes)
{
    auto running = std::make_unique<CInstanceHandoff>(m_dir.path());
    ASSERT_TRUE(running->Listen([](const std::string&) { return true; }, [] {}, QStringLiteral("main-a")));
    running->SetPatrolTaker([&](const std::string&, const std::string&, CInstanceHandoff::PatrolReply) {
        // The instance is held by pointer so that it can be destroyed while HandPatrol below is
        // still waiting. The closed connection must end that wait. The result stays Taken, because
        // the patrol had been accepted, but no status ever came.
        QTimer::singleShot(50, [&running] { running.reset(); });  // the program closes mid-patrol
        return CInstanceHandoff::HandedPatrol::Taken;
    });
    CInstanceHandoff script(m_dir.path());
    int status = 0;
    EXPECT_EQ(script.HandPatrol("ABC12345", "pw", true, &status, kShortTimeoutMs), CInstanceHandoff::HandedPatrol::Taken);
    EXPECT_EQ(status, -1);
}

TEST_F(Handoff, AScriptStopsWaitingForAHandedPatrolWhenItIsTerminated)
{
    CInstanceHandoff running(m_dir.path());
    ASSERT_TRUE(running.Listen([](const std::string&) { return true; }, [] {}, QStringLiteral("main-a")));
    running.SetPatrolTaker([](const std::string&, const std::string&, CInstanceHandoff::PatrolReply) {
        return CInstanceHandoff::HandedPatrol::Taken;  // a patrol that never ends
    });
    CInstanceHandoff script(m_dir.path());
    // Set up beforehand, because HandPatrol does not return until the wait ends. The timer can
    // still fire, as the waiting handles events.
    QTimer::singleShot(100, [&script] { script.StopWaiting(); });  // as a termination signal does
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    EXPECT_EQ(script.HandPatrol("ABC12345", "pw", true, &status, kShortTimeoutMs), CInstanceHandoff::HandedPatrol::Taken);
    EXPECT_EQ(status, -1);
    // A wide bound: it tells a stopped wait from an endless one and does not measure speed.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(Handoff, DefaultFolderBelongsToTheUser)
{
    const QString folder = CInstanceHandoff::DefaultFolder();
    // Either of two forms will do. The folder is printed if neither fits.
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/velumin")) || folder.startsWith(QStringLiteral("/tmp/velumin-")))
        << folder.toStdString();
}

}  // namespace
