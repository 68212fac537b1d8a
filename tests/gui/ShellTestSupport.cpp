/*
 * Gives shell tests a set of temporary folders and runs the whole application inside them. The
 * fixture's constructor builds the folder tree and points the profile at it; MakeApp then creates
 * an application on those folders, normally wired to the fake link, with the test's login function
 * in place of the login dialog's own run. Dialogs are answered by showing them, letting events run
 * briefly and acting on their widgets. Teardown goes in a fixed order: application, queued
 * messages, UI services, pump, and last the profile folder.
 */
#include "ShellTestSupport.h"

#include <QAction>
#include <QDir>
#include <QToolBar>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "framework/Messages.h"
#include "framework/UiServices.h"
#include "patrol/AccessPointRecord.h"
#include "platform/Profile.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/SplitterFrame.h"

namespace {

const char kResFolder[] = VELUMIN_TEST_TOOLS "/../../src/res/";

}  // namespace

bool FakeLink::RelayMessage(CKavDoc&, uint32_t message, WPARAM wParam, LPARAM, LRESULT& result)
{
    if (message != WM_KAV_COMM)
        return false;
    requests.push_back(wParam);
    result = static_cast<LRESULT>(wParam) + 1000;
    return true;
}

int AnswerDialog(CMyDialog& dialog, const std::function<void()>& act)
{
    dialog.show();
    RunEventsFor(10);
    act();
    // The act may have closed the dialog already, for instance by clicking OK; rejecting it again
    // would overwrite that result.
    if (dialog.isVisible())
        dialog.reject();
    const int r = dialog.result();
    return r == QDialog::Accepted ? IDOK : r == QDialog::Rejected ? IDCANCEL : r;
}

void ClickToolButton(CMainFrame& frame, uint32_t command)
{
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* button : bar->actions())
            if (bar->isVisible() && button->property("veluminCommand").toUInt() == command) {
                // The assertion leaves only this function, so the calling test goes on with the
                // failure recorded.
                ASSERT_TRUE(button->isEnabled()) << command;
                button->trigger();
                RunEventsFor(20);
                // Stopping at the first match keeps a command that sits on two bars from running
                // twice.
                return;
            }
    FAIL() << "no toolbar button " << command;
}

CSplitterFrame* ActiveBrowser(CMainFrame& frame)
{
    return dynamic_cast<CSplitterFrame*>(frame.GetActiveChild());
}

ShellFixture::ShellFixture()
{
    EXPECT_TRUE(m_dir.isValid());
    QDir top(m_dir.path());
    for (const char* sub : {"program", "users", "profile", "handoff", "home"})
        EXPECT_TRUE(top.mkpath(QLatin1String(sub)));
    QFile::setPermissions(HandoffFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char* name : {"MODEMDAT.INI", "KAVMENU.INI"})
        EXPECT_TRUE(QFile::copy(QLatin1String(kResFolder) + QLatin1String(name),
                                top.filePath(QLatin1String("program/") + QLatin1String(name))));
    CProfile::Instance().SetFolder(top.filePath(QStringLiteral("profile")).toStdString());
    // A base path already set makes this a later start, so the login dialog comes up instead of
    // the first-start wizard.
    CProfile::Instance().WriteProfileString("Settings", "BasePath", DataRoot());
    pump = std::make_unique<CQtMessagePump>(queue);
    ui = std::make_unique<CTestUiServices>(queue);
}

ShellFixture::~ShellFixture()
{
    // The application uses the queue and a raw pointer to the UI services, so it must go before
    // them.
    DestroyApp();
    ui.reset();
    pump.reset();
    // The profile is shared by the whole process and must not stay on a folder that goes away with
    // m_dir.
    CProfile::Instance().SetFolder(CProfile::DefaultFolder());
}

std::string ShellFixture::ModuleFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("program")).toStdString();
}

std::string ShellFixture::DataRoot() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("users")).toStdString();
}

std::string ShellFixture::DataHome() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("home/.local/share")).toStdString();
}

QString ShellFixture::HandoffFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("handoff"));
}

CShellApp& ShellFixture::MakeApp()
{
    // Without this the new application would be constructed while the old one was still alive.
    DestroyApp();
    StartupOptions options;
    options.modulePath = ModuleFolder();
    options.dataHome = DataHome();
    options.handoffFolder = HandoffFolder();
    options.handoffTimeoutMs = 500;
    m_app = std::make_unique<CShellApp>(queue, options, ui.get());
    // realLink is read only here, so a test must set it before MakeApp.
    if (!realLink)
        m_app->SetDocumentLink(link);
    m_app->SetLoginRunner([this](CLoginDlg& dialog) {
        // Counted before the call, so login sees 1 during the first dialog.
        ++loginShown;
        return login ? login(dialog) : IDCANCEL;
    });
    return *m_app;
}

void ShellFixture::DestroyApp()
{
    m_app.reset();
    queue.RunUntilIdle();
}

bool ShellFixture::CloseMainWindow()
{
    CMainFrame* frame = m_app->GetMainFrame();
    return frame && frame->close();
}

void ShellFixture::CreateMember(const char* id, const char* password)
{
    login = [](CLoginDlg& dialog) { return AnswerDialog(dialog, [&] { dialog.NewUserButton()->click(); }); };
    SheetAnswers answers;
    answers.Queue(AnswerNewUserWizard({id, password}));
    answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });  // no access point set up here
    CShellApp& app = MakeApp();
    EXPECT_TRUE(app.InitInstance({}));
    EXPECT_NE(app.GetDocument(), nullptr);
    EXPECT_TRUE(CloseMainWindow());
    DestroyApp();
    // A login function set before CreateMember is lost; tests set theirs afterwards and count
    // dialogs from 0.
    login = nullptr;
    loginShown = 0;
    ui->Clear();
}

void ShellFixture::RemoveProgramFile(const char* name)
{
    EXPECT_TRUE(QFile::remove(QString::fromStdString(ModuleFolder()) + u'/' + QLatin1String(name)));
}
