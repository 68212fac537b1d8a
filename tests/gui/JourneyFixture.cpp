/*
 * Runs the real application inside a test process: it moves the home folders into a temporary one,
 * serves a copied world over loopback telnet, and plays the member by triggering menu actions,
 * sending key events and clicking widgets. A repeating timer finds modal dialogs and hands each to
 * the next queued answer, so answers must be queued before the step that opens the dialog. Waiting
 * is done by running the event loop, which lets patrol, host and dialogs go on meanwhile.
 * StartHost comes before a patrol or an access point answer, StartProgram before menus, and
 * TearDown takes everything down in dependency order.
 */
#include "JourneyFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GuiTestSupport.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Profile.h"
#include "settings/APAdvanced.h"
#include "settings/APList.h"
#include "settings/APNumber.h"
#include "settings/MyPropertySheet.h"
#include "shell/LoginDlg.h"
#include "shell/MainFrame.h"
#include "shell/ShellApp.h"
#include "store/KavDoc.h"
#include "testhost/TelnetHost.h"

namespace {

const char kWorlds[] = VELUMIN_TEST_TOOLS "/../testhost/worlds";
// The period of the dialog watch. The integer division below gives 166 ticks, so an unanswered
// dialog stays up for about 4980 ms.
constexpr int kWatchMs = 30;
// A dialog with no answer left is closed after this many watch ticks (5 s).
constexpr int kUnansweredTicks = 5000 / kWatchMs;

// SetUp saves these by name and TearDown restores them. A variable added to the values in SetUp
// must be added here too, or its test value stays set for the tests that follow.
const char* const kHomeVariables[] = {"HOME",          "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"};

// A menu or button text as compared: without "&" and without what follows a tab.
QString Plain(QString text)
{
    // The shortcut text after the tab is cut first, then "&" goes: "&Open...\tCtrl+O" becomes
    // "Open...".
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0)
        text.truncate(tab);
    return text.remove(u'&').trimmed();
}

// A prefix is enough, so "Open" finds "Open...". An empty wanted text is refused, since startsWith
// would accept it for whatever text it is compared with.
bool TextMatches(const QString& actual, const QString& wanted)
{
    const QString a = Plain(actual), w = Plain(wanted);
    return !w.isEmpty() && (a == w || a.startsWith(w));
}

}  // namespace

void JourneyFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir top(m_dir.path());
    for (const char* sub : {"home", "home/.config", "home/.local/share", "home/.cache", "home/.local/state", "runtime",
                            "world"})
        ASSERT_TRUE(top.mkpath(QLatin1String(sub)));
    // The XDG rules ask for a runtime folder that its owner alone can access.
    QFile::setPermissions(top.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string home = Home();
    const std::pair<const char*, std::string> values[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_RUNTIME_DIR", top.filePath(QStringLiteral("runtime")).toStdString()},
        {"XDG_CONFIG_DIRS", home + "/.config"},
    };
    // The byte 0x01 marks a variable that was not set, so that TearDown can unset it again and
    // still tell it from one set to an empty text.
    for (const char* name : kHomeVariables) {
        const char* old = std::getenv(name);
        m_savedEnvironment.emplace_back(name, old ? std::string(old) : std::string("\x01"));
    }
    for (const auto& [name, value] : values)
        ::setenv(name, value.c_str(), 1);
    // Asked for after the environment has changed; TearDown does the same once the old values are
    // back.
    CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    m_pump = std::make_unique<CQtMessagePump>(m_queue);
    // The timer also fires inside the nested event loop of a modal dialog, which is how a dialog
    // gets answered while the call that opened it has not returned.
    QObject::connect(&m_watch, &QTimer::timeout, [this] { WatchDialogs(); });
    m_watch.start(kWatchMs);
}

void JourneyFixture::TearDown()
{
    if (m_app) {
        // A patrol still running (a journey that failed half-way) ends first:
        // the window does not close while it runs.
        EXPECT_TRUE(WaitForPatrolEnd(60000));
        // A successful close has already dropped the application; the reset below matters when the
        // window refused to close.
        EXPECT_TRUE(CloseProgram());
        m_app.reset();
    }
    // Messages still queued are run while the pump, the host and the world exist. The host goes
    // before the world, because it was built on a reference to it.
    m_queue.RunUntilIdle();
    m_watch.stop();
    m_host.reset();
    m_world.reset();
    m_pump.reset();
    // The list is reached through a global accessor and not owned by the application object, so an
    // access point made by one test would otherwise remain for the next.
    GetConnectionSettings().GetList().RemoveAll();
    for (const auto& [name, value] : m_savedEnvironment) {
        if (value == "\x01")
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    // The program leaves some files read-only; the temporary folder must go.
    QDirIterator all(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext())
        QFile::setPermissions(all.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // By their bytes: a name that is not UTF-8 is beyond QDir.
    std::error_code ec;
    // With an error code passed, a failed removal does not throw out of TearDown.
    std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString(), ec);
    // The message after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_unanswered.empty()) << "dialogs closed for want of an answer: " << m_unanswered.front();
}

// ---- The stand-in host ----

void JourneyFixture::StartHost(const std::string& worldName)
{
    const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("world"));
    // The whole folder is copied, not the named world alone, since a world may need the files
    // beside it. Subfolders are not copied.
    QDirIterator files(QLatin1String(kWorlds), QDir::Files);
    while (files.hasNext()) {
        const QString from = files.next();
        QFile::copy(from, folder + u'/' + QFileInfo(from).fileName());
    }
    const std::string path = (folder + u'/' + QString::fromStdString(worldName)).toStdString();
    m_world = std::make_unique<CWorldHost>(path);
    std::string error;
    // A failed assertion leaves this function but not the test that called it. The host is then
    // still null and HostPort gives 0.
    ASSERT_TRUE(m_world->Check(&error)) << error;
    m_host = std::make_unique<CTelnetHost>(*m_world);
    ASSERT_TRUE(m_host->IsListening());
}

uint16_t JourneyFixture::HostPort() const
{
    return m_host ? m_host->Port() : 0;
}

CHostKnobs& JourneyFixture::HostKnobs()
{
    // Needs a successful StartHost; unlike HostPort, there is no check for a missing host.
    return m_host->Knobs();
}

JourneyFixture::Record JourneyFixture::HostRecord(const std::string& kind) const
{
    // The record is read anew on each call, so a copy taken before a patrol does not show what
    // that patrol added. An empty kind keeps all lines.
    Record lines = CWorldHost::ReadRecord(m_world->RecordPath());
    if (!kind.empty())
        std::erase_if(lines, [&](const CWorldHost::RecordLine& l) { return l.kind != kind; });
    return lines;
}

bool JourneyFixture::WaitForSessions(int ended, int timeoutMs) const
{
    // The count runs over the life of the host, not from this call: after a first patrol, waiting
    // for the second means passing 2.
    return RunEventsUntil([&] { return m_world->SessionsEnded() >= ended; }, timeoutMs);
}

// ---- The program ----

bool JourneyFixture::StartProgram(const std::vector<std::string>& arguments)
{
    QApplication::setApplicationName(QStringLiteral("Velumin"));
    QApplication::setOrganizationName(QStringLiteral("Duvarn"));
    StartupOptions options;
    // The program's folder is the built program's (the test program lies elsewhere).
    options.modulePath = QFileInfo(QStringLiteral(VELUMIN_PROGRAM)).absolutePath().toStdString();
    // A member sits at the screen, although the screen is off.
    options.unattended = false;
    m_app = std::make_unique<CShellApp>(m_queue, options);
    const bool started = m_app->InitInstance(arguments);
    if (!started) {
        // A refused start is wound up here, and with the pointer cleared Document() gives null and
        // TearDown has no program to close.
        m_app->ExitInstance();
        m_app.reset();
    }
    return started;
}

CMainFrame& JourneyFixture::Frame()
{
    return *m_app->GetMainFrame();
}

CKavDoc* JourneyFixture::Document()
{
    return m_app ? m_app->GetDocument() : nullptr;
}

bool JourneyFixture::CloseProgram()
{
    // Closing twice is fine: a test may close the program itself and TearDown finds nothing left
    // to do.
    if (!m_app)
        return true;
    CMainFrame* frame = m_app->GetMainFrame();
    const bool closed = !frame || frame->close();
    // A refused close leaves the application whole, so the caller can go on using it or try again.
    if (!closed)
        return false;
    // Events that the closing window left behind run before ExitInstance, and messages left in the
    // queue run after the application is gone.
    RunEventsFor(50);
    m_app->ExitInstance();
    m_app.reset();
    m_queue.RunUntilIdle();
    return true;
}

int JourneyFixture::RunProgramProcess(const QStringList& arguments, int timeoutMs, std::string* standardError)
{
    QProcess process;
    // Takes in the variables changed by SetUp, so the process shares this test's home. The display
    // variables and the unattended setting are then removed from its copy alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", kUnattendedVariable})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELUMIN_PROGRAM), arguments);
    if (!process.waitForStarted(10000))
        return -1;
    // The open program must go on answering while the script runs.
    const bool finished = RunEventsUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    if (standardError)
        *standardError = process.readAllStandardError().toStdString();
    // A crash also gives -1, so its exit code is not mistaken for a status the program chose.
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Two answers are queued, for the first window and for the connection sheet. If the login dialog
// comes first, its answer is already taken off and the wizard's is put in front of the sheet's,
// giving wizard, then connection sheet. If the wizard comes at once, the same first answer fills
// it in.
void JourneyFixture::AnswerFirstStart(const NewUserAnswer& answer)
{
    const SheetAnswers::Answer wizard = AnswerNewUserWizard(answer);
    WhenDialog([this, wizard](QDialog& dialog) {
        if (auto* login = dynamic_cast<CLoginDlg*>(&dialog)) {
            // The wizard comes up from the button, inside the login step.
            m_answers.push_front([wizard](QDialog& d) {
                auto* sheet = dynamic_cast<CMyPropertySheet*>(&d);
                ASSERT_NE(sheet, nullptr) << "the new-user wizard was expected";
                wizard(*sheet);
            });
            login->NewUserButton()->click();
            return;
        }
        auto* sheet = dynamic_cast<CMyPropertySheet*>(&dialog);
        ASSERT_NE(sheet, nullptr) << "the login dialog or the new-user wizard was expected";
        wizard(*sheet);
    });
    WhenDialog(AccessPointAnswer());
}

JourneyFixture::DialogAnswer JourneyFixture::AccessPointAnswer()
{
    return [this](QDialog& dialog) {
        auto* sheet = dynamic_cast<CMyPropertySheet*>(&dialog);
        ASSERT_NE(sheet, nullptr) << "the connection sheet was expected";
        auto* list = PageOf<CAPList>(*sheet);
        ASSERT_NE(list, nullptr) << "the connection sheet was expected";
        ASSERT_TRUE(sheet->SetActivePage(0));
        const int before = list->List()->count();
        // Read when the sheet is answered, not when the answer is queued, so the host must be
        // running by then; without one the port would be 0.
        const uint16_t port = HostPort();
        // "追加..." opens the new access point's sheet.
        m_answers.push_front([port](QDialog& d) {
            auto* ap = dynamic_cast<CMyPropertySheet*>(&d);
            ASSERT_NE(ap, nullptr) << "the access point's sheet was expected";
            auto* number = PageOf<CAPNumber>(*ap);
            ASSERT_NE(number, nullptr);
            number->NameEdit()->setText(QStringLiteral("stand-in host"));
            number->RouteBox()->setCurrentIndex(ROUTE_TELNET);
            ASSERT_TRUE(ap->SetActivePage(1));
            auto* advanced = PageOf<CAPAdvanced>(*ap);
            ASSERT_NE(advanced, nullptr);
            advanced->TelnetHostBox()->setEditText(QStringLiteral("127.0.0.1"));
            advanced->TelnetPortEdit()->setText(QString::number(port));
            ap->PressOk();
        });
        list->Button(CAPList::IDC_ADD)->click();
        // The count is checked straight after the click, which relies on click() returning once
        // the new access point's sheet has closed.
        EXPECT_EQ(list->List()->count(), before + 1);
        sheet->PressOk();
    };
}

// ---- Menus ----

QAction* JourneyFixture::MenuItem(const QStringList& path)
{
    if (!m_app || !m_app->GetMainFrame() || path.isEmpty())
        return nullptr;
    QList<QAction*> actions = Frame().menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& text : path) {
        // Cleared at each level, so a miss further down gives null and not the menu above it. The
        // first match in menu order wins, which matters when a prefix fits several items.
        found = nullptr;
        for (QAction* a : actions)
            if (!a->isSeparator() && TextMatches(a->text(), text)) {
                found = a;
                break;
            }
        if (!found)
            return nullptr;
        if (found->menu()) {
            emit found->menu()->aboutToShow();  // the menu brings its items up to date
            actions = found->menu()->actions();
        }
    }
    return found;
}

bool JourneyFixture::ChooseMenu(const QStringList& path)
{
    QAction* item = MenuItem(path);
    EXPECT_NE(item, nullptr) << "no menu item " << path.join(QStringLiteral(" > ")).toStdString();
    if (!item)
        return false;
    // Triggering a disabled action does nothing, so without this check a journey would go on as if
    // the command had run.
    EXPECT_TRUE(item->isEnabled()) << "disabled: " << path.join(QStringLiteral(" > ")).toStdString();
    if (!item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// ---- Dialogs ----

void JourneyFixture::WhenDialog(DialogAnswer answer)
{
    // Goes to the back of the queue. Answers that expect a dialog of their own use push_front
    // instead, to come before those already waiting.
    m_answers.push_back(std::move(answer));
}

void JourneyFixture::WatchDialogs()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    // An answer is drawn when the active dialog changes. A dialog that is active again after a
    // nested one closed counts as a change too, which is why AccessPointAnswer presses OK on its
    // outer sheet right after the inner one. The QPointer becomes null with its dialog, so a new
    // dialog at the same address is still seen as new.
    if (dialog != m_shown.data()) {
        m_shown = dialog;
        m_shownFor = 0;
        if (!m_answers.empty()) {
            // Run from a timer of its own: an answer that opens a dialog runs
            // that dialog's loop, in which this watch must go on.
            QTimer::singleShot(0, dialog, [this, d = QPointer<QDialog>(dialog)] { AnswerNext(d); });
            return;
        }
    }
    // Reached with no answer left, and also by a dialog whose answer ran but did not close it.
    if (++m_shownFor < kUnansweredTicks)
        return;
    m_unanswered.push_back(dialog->windowTitle().toStdString() + ": " + WindowTexts(*dialog));
    // Starts a new full wait in case the dialog stays up after reject().
    m_shownFor = 0;
    dialog->reject();
}

void JourneyFixture::AnswerNext(QPointer<QDialog> dialog)
{
    // If the dialog has gone in the meantime, the answer stays queued for the next one.
    if (!dialog || m_answers.empty())
        return;
    // Taken out of the queue before it runs, because the answer may push further answers or open a
    // dialog that takes the next one while this call is still active.
    DialogAnswer answer = std::move(m_answers.front());
    m_answers.pop_front();
    answer(*dialog);
}

QAbstractButton* JourneyFixture::FindButton(QWidget& window, const QString& text)
{
    // Hidden buttons are passed over, such as those on a sheet's pages that are not showing.
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisible() && TextMatches(b->text(), text))
            return b;
    return nullptr;
}

bool JourneyFixture::PressButton(QWidget& window, const QString& text)
{
    QAbstractButton* button = FindButton(window, text);
    EXPECT_NE(button, nullptr) << "no button " << text.toStdString() << " in " << WindowTexts(window);
    if (!button)
        return false;
    EXPECT_TRUE(button->isEnabled()) << "disabled: " << text.toStdString();
    // The return value tells that the button was found; a disabled one is reported as a test
    // failure above, and click() has no effect on it.
    button->click();
    return true;
}

std::string JourneyFixture::WindowTexts(QWidget& window)
{
    QStringList texts;
    for (QLabel* l : window.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty())
            texts << u'[' + b->text() + u']';
    return texts.join(u' ').toStdString();
}

// ---- Keys ----

void JourneyFixture::SendKeys(const QKeySequence& keys, QWidget* target)
{
    QWidget* to = target ? target : QApplication::focusWidget();
    // With neither a target nor a focused widget, nothing is sent and no failure is reported.
    if (!to)
        return;
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination k = keys[i];
        // These events carry no text, so they suit commands and shortcuts; TypeText is for
        // characters.
        QKeyEvent press(QEvent::KeyPress, k.key(), k.keyboardModifiers());
        QKeyEvent release(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
        // A shortcut of the window comes first, as for a real key.
        QKeyEvent probe(QEvent::ShortcutOverride, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(to, &probe);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
    }
    RunEventsFor(10);
}

void JourneyFixture::TypeText(const QString& text, QWidget* target)
{
    QWidget* to = target ? target : QApplication::focusWidget();
    if (!to)
        return;
    for (const QChar c : text) {
        // A newline is sent as the Return key with "\r", as a keyboard gives it; other characters
        // go as text with key code 0. "a\nb" makes three press and release pairs.
        const int key = c == u'\n' ? Qt::Key_Return : 0;
        const QString chars = c == u'\n' ? QStringLiteral("\r") : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        QApplication::sendEvent(to, &press);
        QApplication::sendEvent(to, &release);
    }
    RunEventsFor(10);
}

// ---- The patrol ----

void JourneyFixture::PatrolFromTheMenu(int sessionsEnded)
{
    ASSERT_TRUE(ChooseMenu({QStringLiteral("通信(C)"), QStringLiteral("自動巡回(A)")}));
    // The session is awaited first: straight after the menu command the patrol may not have begun,
    // and WaitForPatrolEnd could succeed too early. It follows because the host's end of a session
    // does not mean that the program has finished its own work.
    ASSERT_TRUE(WaitForSessions(sessionsEnded));
    ASSERT_TRUE(WaitForPatrolEnd());
}

bool JourneyFixture::WaitForPatrolEnd(int timeoutMs)
{
    return RunEventsUntil(
        [&] {
            // Fetched anew on each check, since the document may go away while events run. No
            // document counts as no patrol.
            CKavDoc* doc = Document();
            return !doc || (!doc->HasPatrolThread() && doc->CanCloseNow());
        },
        timeoutMs);
}

// ---- Files ----

std::string JourneyFixture::Home() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("home")).toStdString();
}

std::string JourneyFixture::DataRoot() const
{
    return Home() + "/.local/share/velumin";
}

std::string JourneyFixture::MemberFolder(const std::string& id) const
{
    return DataRoot() + "/" + id;
}

std::string JourneyFixture::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that is missing or empty gives an empty string, without an error.
    all << in.rdbuf();
    return all.str();
}

bool JourneyFixture::MemberFilesHold(const std::string& id, const std::string& bytes) const
{
    QDirIterator files(QString::fromStdString(MemberFolder(id)), QDir::Files, QDirIterator::Subdirectories);
    // Bytes are compared as stored, so Japanese text has to be passed in the encoding of the
    // files, for example through Utf8ToCp932. A missing member folder gives false.
    while (files.hasNext())
        if (ReadFile(files.next().toStdString()).find(bytes) != std::string::npos)
            return true;
    return false;
}
