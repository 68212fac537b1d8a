// The program as a script runs it: "velumin /x 'ID;PASSWORD'" started as its
// own process with no display at all (no DISPLAY, no WAYLAND_DISPLAY, no Qt
// platform chosen), as cron or a timer starts it. Every failing start and every
// patrol outcome against the test host must end on its own, within its
// time-outs, with the exit status of its outcome and its text on standard
// error; nothing may wait for a person.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDirIterator>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/ExitStatus.h"
#include "store/FieldKeyFile.h"
#include "store/HostSessionBlock.h"
#include "testhost/HostMailService.h"
#include "testhost/TelnetHost.h"

namespace {

constexpr const char kId[] = "KAV00001";
constexpr const char kPassword[] = "pass1234";
// Generous: the sanitized program starts slowly on a loaded machine.
constexpr int kRunLimitMs = 90000;

struct RunResult {
    bool finished = false;
    int exitStatus = -1;
    std::string standardError;  // UTF-8
};

class UnattendedRun : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        // The program finds its profile at $XDG_CONFIG_HOME/velumin: the
        // fixture's profile folder.
        ASSERT_TRUE(QDir().mkpath(Path("xdg-config")));
        ASSERT_TRUE(QFile::link(QString::fromStdString(CProfile::Instance().GetFolder().string()),
                                Path("xdg-config/velumin")));
        ASSERT_TRUE(QDir().mkpath(Path("runtime")));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    QString Path(const char* sub) const
    {
        return QString::fromStdString(DataRoot()) + QStringLiteral("/../") + QLatin1String(sub);
    }

    // The member with short time-outs (read from its profile section at open).
    void CreateQuickMember()
    {
        CreateMember(kId, kPassword);
        ProfileKey section = CProfile::Instance().OpenUserSection(kId);
        section.SetDword("Timeout", 3000);
        section.SetDword("IdleTime", 150);
    }

    // Runs the program as cron would; onStarted runs once it is up.
    RunResult Run(const QStringList& arguments, const std::function<void(QProcess&)>& onStarted = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", kUnattendedVariable})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("xdg-config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        env.insert(QStringLiteral("HOME"), Path("home"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VELUMIN_PROGRAM), arguments);
        RunResult result;
        if (!process.waitForStarted(10000))
            return result;
        if (onStarted)
            onStarted(process);
        result.finished = process.waitForFinished(kRunLimitMs);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.standardError = process.readAllStandardError().toStdString();
        return result;
    }

    static QStringList PatrolArguments(const char* password = kPassword)
    {
        return {QStringLiteral("/x"), QString::fromUtf8(kId) + u';' + QString::fromUtf8(password)};
    }
};

TEST_F(UnattendedRun, FailingStartsEndWithTheDocumentStatusAndTheirText)
{
    struct Case {
        const char* name;
        const char* password;
        bool createMember;
        bool dataRootExists;
        const char* text;  // on standard error
        bool keyLost = false;
    };
    // Without its key the typed password cannot be checked: only a person on
    // the desktop may make it the member's.
    const Case cases[] = {
        {"no data folder", kPassword, false, false, "ﾃﾞｰﾀ保存用ﾃﾞｨﾚｸﾄﾘがみつかりません"},
        {"unknown member", kPassword, false, true, "このﾕｰｻﾞｰID用のﾌｧｲﾙは見つかりませんでした"},
        {"wrong password", "other999", true, true, "ﾊﾟｽﾜｰﾄﾞが間違っています"},
        // The member the case before made.
        {"lost key", "other999", false, true, "ﾃﾞｽｸﾄｯﾌﾟで velumin を起動してこの ID でﾛｸﾞｲﾝし、ﾊﾟｽﾜｰﾄﾞを設定し直してください",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.createMember)
            CreateQuickMember();
        if (c.keyLost)
            ASSERT_EQ(std::remove(FieldKeyFilePath(kId).c_str()), 0);
        if (!c.dataRootExists)
            CProfile::Instance().WriteProfileString("Settings", "BasePath", DataRoot() + "/missing");
        const RunResult r = Run(PatrolArguments(c.password));
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitStatus, EXIT_DOCUMENT_FAILED);
        EXPECT_NE(r.standardError.find(c.text), std::string::npos) << r.standardError;
        CProfile::Instance().WriteProfileString("Settings", "BasePath", DataRoot());
    }
}

TEST_F(UnattendedRun, WithoutAPasswordTheLoginDialogIsNotWaitedFor)
{
    CreateQuickMember();
    const RunResult r = Run({QStringLiteral("/x"), QString::fromUtf8(kId)});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, EXIT_DOCUMENT_FAILED);
    EXPECT_NE(r.standardError.find("'ID;ﾊﾟｽﾜｰﾄﾞ'"), std::string::npos) << r.standardError;
}

TEST_F(UnattendedRun, TheDataFolderDefaultsToTheXdgDataFolder)
{
    CProfile::Instance().WriteProfileString("Settings", "BasePath", "");
    const RunResult r = Run(PatrolArguments());
    EXPECT_EQ(r.exitStatus, EXIT_DOCUMENT_FAILED);
    // No data folder yet: the message names the one the program looked for.
    const std::string expected = Path("home").toStdString() + "/.local/share/velumin";
    EXPECT_NE(r.standardError.find(expected), std::string::npos) << r.standardError;
}

// One patrol outcome against the test host.
struct OutcomeCase {
    const char* name;
    void (*setUp)(CHostScenario& scenario, CTelnetHost*& host);  // before the host starts (host null)
    void (*prepare)(CTelnetHost& host);                          // after it started
    int exitStatus;
    const char* text;  // on standard error
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnattendedOutcome : public UnattendedRun, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(UnattendedOutcome, EndsWithItsExitStatusAndItsText)
{
    const OutcomeCase& c = GetParam();
    CreateQuickMember();
    CHostScenario scenario = CHostScenario::Standard(kId, kPassword);
    CTelnetHost* none = nullptr;
    if (c.setUp)
        c.setUp(scenario, none);
    CTelnetHost host(scenario);
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    if (c.prepare)
        c.prepare(host);
    const RunResult r = Run(PatrolArguments());
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.standardError;
    EXPECT_NE(r.standardError.find(c.text), std::string::npos) << r.standardError;
    // The member's data was saved and closed cleanly.
    EXPECT_EQ(CProfile::Instance().OpenUserSection(kId).GetDword("CloseSuccess", 7), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnattendedOutcome,
    testing::Values(
        OutcomeCase{"completed", nullptr, nullptr, EXIT_PATROL_OK, "自動巡回が終了しました"},
        OutcomeCase{"refused connect", nullptr, [](CTelnetHost& h) { h.Stop(); }, EXIT_CONNECT_FAILED,
                    "接続できませんでした"},
        OutcomeCase{"busy service",
                    [](CHostScenario& s, CTelnetHost*&) { s.outcome = HostLoginOutcome::ServiceBusy; }, nullptr,
                    EXIT_LOGIN_REFUSED, "ﾛｸﾞｲﾝできませんでした"},
        OutcomeCase{"wrong password at the host", [](CHostScenario& s, CTelnetHost*&) { s.password = "else5678"; },
                    nullptr, EXIT_LOGIN_REFUSED, "自動巡回が中断されました"},
        OutcomeCase{"silent at the password", nullptr,
                    [](CTelnetHost& h) { h.Knobs().SilenceOnLine(kId); }, EXIT_LINE_FAILED,
                    "しばらくの間、文字を受信しませんでした"},
        OutcomeCase{"line dropped after the login", nullptr,
                    [](CTelnetHost& h) { h.Knobs().DropOnLine("SET FF OFF"); }, EXIT_LINE_FAILED,
                    "自動巡回が中断されました"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(UnattendedRun, WithoutAnAccessPointThePatrolCannotStartAndTheProgramEnds)
{
    CreateQuickMember();
    CProfile::Instance().WriteProfileInt("Settings", "NumberOfAP", 0);
    const RunResult r = Run(PatrolArguments());
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, EXIT_CONNECT_FAILED);
    EXPECT_NE(r.standardError.find("ｱｸｾｽ ﾎﾟｲﾝﾄが設定されていません"), std::string::npos) << r.standardError;
}

TEST_F(UnattendedRun, ATerminationSignalCancelsThePatrolAndEndsTheProgram)
{
    CreateQuickMember();
    CHostScenario scenario = CHostScenario::Standard(kId, kPassword);
    CTelnetHost host(scenario);
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    // A member with the host's usual patience: only the signal can end this.
    CProfile::Instance().OpenUserSection(kId).SetDword("Timeout", 120000);
    host.Knobs().SilenceOnLine(kId);
    const RunResult r = Run(PatrolArguments(), [&](QProcess& process) {
        // Once the host waits in silence, the member's ID has arrived.
        EXPECT_TRUE(host.Transcript().WaitForLine(kId, 60000));
        // The password is in its memory now: no core file may take it along.
        QFile limits(QStringLiteral("/proc/%1/limits").arg(process.processId()));
        EXPECT_TRUE(limits.open(QIODevice::ReadOnly));
        EXPECT_TRUE(limits.readAll().simplified().contains("Max core file size 0 0 bytes"));
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    });
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, EXIT_CANCELLED) << r.standardError;
    EXPECT_NE(r.standardError.find("自動巡回が中断されました"), std::string::npos) << r.standardError;
    EXPECT_EQ(CProfile::Instance().OpenUserSection(kId).GetDword("CloseSuccess", 7), 1u);
}

}  // namespace

namespace {

// A member's mail fetched by the command-line run: read on the host and stored
// in the member's folder.
TEST_F(UnattendedRun, ThePatrolFetchesTheMembersMail)
{
    CreateQuickMember();
    CHostScenario scenario = CHostScenario::Standard(kId, kPassword);
    scenario.banner.newMail = 1;
    scenario.banner.unreadMail = 1;
    auto mailbox = std::make_shared<CHostMailbox>();
    HostMail mail;
    mail.id = "ID000001";
    mail.senderName = "差出人";
    mail.senderId = "KV000002";
    mail.subject = "コマンド行の巡回";
    mail.body = {"無人の巡回で届いたメールです。"};
    mailbox->Add(mail);
    AddMailService(scenario, mailbox);
    CTelnetHost host(scenario);
    ASSERT_TRUE(host.IsListening());
    WriteLoopbackAccessPoint(host.Port());
    const RunResult r = Run(PatrolArguments());
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitStatus, EXIT_PATROL_OK) << r.standardError;
    ASSERT_EQ(mailbox->Mails().size(), 1u);
    EXPECT_EQ(mailbox->Mails()[0].reads, 1);
    // The mail's text is in one of the member's body files.
    const std::string body = Utf8ToCp932("無人の巡回で届いたメールです。");
    bool stored = false;
    QDirIterator files(QString::fromStdString(DataRoot() + "/" + kId), QDir::Files);
    while (files.hasNext() && !stored) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            stored = file.readAll().toStdString().find(body) != std::string::npos;
    }
    EXPECT_TRUE(stored);
}

}  // namespace
