/*
 * Starts the program, keeps one member's document open at a time, and takes it down again. The
 * constructor installs the services the document code reaches through global setters; InitInstance
 * then finds the program files, makes the main frame and opens a document by login, wizard or
 * command line, unless another instance takes the ID or the patrol. From there work is driven by
 * OnIdle, which starts a requested patrol, answers programs waiting for one and carries out a
 * close request. m_nExitStatus gathers the outcome along the way. ExitInstance must run while the
 * services are still registered, so the destructor calls it first.
 */
#include "shell/ShellApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/MessageQueue.h"
#include "framework/UnattendedUiServices.h"
#include "framework/qt/HelpSystem.h"
#include "framework/qt/QtUiServices.h"
#include "mailtext/ComDoc.h"
#include "mailtext/LogImport.h"
#include "mailtext/MimeMessage.h"
#include "patrol/ConnectionSettings.h"
#include "patrol/DocConnection.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/Sound.h"
#include "platform/XdgFolders.h"
#include "platform/Thread.h"
#include "settings/CustomizeSheet.h"
#include "settings/DocSheetsOnScreen.h"
#include "settings/HowToConnectSheet.h"
#include "settings/InsertPlaceWizards.h"
#include "settings/ModelessSheetHost.h"
#include "settings/NewUserWizard.h"
#include "shell/LoginDlg.h"
#include "shell/ShellBrowser.h"
#include "shell/TrashProgressDlg.h"
#include "shell/ExitStatus.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/MyCommandLineInfo.h"
#include "shell/PatrolLink.h"
#include "shell/QtShellServices.h"
#include "shell/ShellWindows.h"
#include "shell/TextViewSetup.h"
#include "shell/VersionDlg.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PlaceWizards.h"
#include "store/ShellServices.h"
#include "store/ShellUtil.h"
#include "store/TextChecks.h"

namespace {

constexpr const char* kSettings = "Settings";
constexpr int kPumpIdleEvery = 0x3FFF;  // idle work on every 16,384th pump
// The definitions sheet's pages, by the commands that open them.
constexpr std::pair<uint32_t, int32_t> kDefinitionPageCommands[] = {
    {32818, 0}, {32819, 1}, {32827, 2}, {32828, 3}, {32834, 4}};

bool FileExists(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as a file; a folder or a
    // path that cannot be read does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string folder)
{
    // "a" becomes "a/" and "a/" stays as it is, so callers can append a name without doubling the
    // separator. An empty folder becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Paths are file-system bytes; messages are Shift-JIS.
std::string PathForMessage(const std::string& path)
{
    return Utf8ToCp932(path);
}

// A status text may end in the keys that skip or cancel the step, as
// "([F12] ..."; nobody can press them in a run without a person. Neither
// byte of "([" is a Shift-JIS lead byte and "(" is never a trail byte, so the
// match cannot start inside a character.
std::string WithoutKeyHint(const std::string& sjis)
{
    // The last "([" counts, and only when the text also ends in ")": "abc([F12] x)" becomes "abc".
    // back() is reached only after a match, so it is not called on an empty string.
    const size_t hint = sjis.rfind("([");
    if (hint == std::string::npos || sjis.back() != ')')
        return sjis;
    return sjis.substr(0, hint);
}

// One line per text: what a person would have read on the screen.
void WriteToStandardError(const std::string& sjis)
{
    // The hint is cut while the text is still Shift-JIS; line breaks are replaced after the
    // conversion. CR and LF each become one space, so "a\r\nb" is written as "a  b" on a single
    // line.
    std::string line = "velumin: " + Cp932ToUtf8(WithoutKeyHint(sjis));
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// A signal handler gets no object pointer, so the descriptor it writes to has to be global. -1
// means no pipe is in place, and the handler then does nothing.
int g_nSignalWriteFd = -1;

// The handler just writes one byte, since few calls are permitted in a signal handler; the real
// work happens in RequestTermination, called from the event loop. The result is ignored: the
// descriptor does not block, and a full buffer means a wake-up is already waiting.
void OnTerminationSignal(int)
{
    const char byte = 1;
    if (g_nSignalWriteFd >= 0)
        [[maybe_unused]] ssize_t n = ::write(g_nSignalWriteFd, &byte, 1);
}

}  // namespace

// The platform name is known only once the QGuiApplication exists, so call this after it is made.
// The variable counts when it is neither empty nor exactly "0": "1" gives true, "0" and an empty
// value give false.
bool IsUnattendedEnvironment()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    const char* value = std::getenv(kUnattendedVariable);
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Members are initialised in the order the class declares them, so m_options must be declared
// before m_handoff, and m_pOwnLink before m_pLink. m_handoff reads m_options because the options
// parameter has been moved from by then. A ui passed in is used but not owned and must outlive
// this object.
CShellApp::CShellApp(CMessageQueue& queue, StartupOptions options, CUiServices* ui)
    : m_queue(queue),
      m_options(std::move(options)),
      m_pOwnLink(std::make_unique<CPatrolLink>(queue)),
      m_pLink(m_pOwnLink.get()),
      m_pWindows(std::make_unique<CShellWindows>()),
      m_handoff(m_options.handoffFolder)
{
    if (ui == nullptr) {
        // A caller's own services win even in an unattended run; this choice is made only when
        // none were passed. The unattended ones hand each box to ReportUnattendedBox.
        if (m_options.unattended)
            m_pOwnUi = std::make_unique<CUnattendedUiServices>(
                queue, [this](const MessageBoxRequest& box, int) { ReportUnattendedBox(box.text, box.textId); });
        else
            m_pOwnUi = std::make_unique<CQtUiServices>(queue, nullptr, &CHelpSystem::Global());
        ui = m_pOwnUi.get();
    }
    m_pUiServices = ui;
    m_pShellServices = std::make_unique<CQtShellServices>();
    // These setters keep plain global pointers to objects this class owns, which is why the
    // destructor takes each one back before the members are destroyed.
    SetShellServices(m_pShellServices.get());
    SetMailParser(&GetMimeMailParser());
    SetLogImporter(&GetMailTextLogImporter());
    m_pPlaceWizards = std::make_unique<CInsertPlaceWizards>();
    SetPlaceWizards(m_pPlaceWizards.get());
    m_pDocSheets = std::make_unique<CDocSheetsOnScreen>();
    m_pDocSheets->SetUnattended(m_options.unattended);
    SetDocSheets(m_pDocSheets.get());
    m_pTrashDialogs = std::make_unique<CTrashDialogsOnScreen>(queue);
    SetTrashDialogs(m_pTrashDialogs.get());
    m_pBrowser = std::make_unique<CShellBrowser>(*m_pWindows);
    SetDocBrowser(m_pBrowser.get());
    SetCustomizeViewLook(&ApplyDocumentViewSettings);
    RegisterCommands();
}

// ExitInstance comes first because closing the document and the frame may still need the services
// that are unregistered below. It does nothing if it has already run.
CShellApp::~CShellApp()
{
    ExitInstance();
    if (m_nSignalPipe[0] >= 0) {
        // The handler must lose the descriptor before it is closed; otherwise a late signal would
        // write to a closed number, or to whatever was opened under it since.
        g_nSignalWriteFd = -1;
        m_pSignalNotifier.reset();  // it calls this object; it goes before the pipe
        ::close(m_nSignalPipe[0]);
        ::close(m_nSignalPipe[1]);
    }
    // Each registration is cleared only if it is still the one made by this object, so a
    // replacement installed in the meantime stays in force.
    if (GetShellServices() == m_pShellServices.get())
        SetShellServices(nullptr);
    if (GetMailParser() == &GetMimeMailParser())
        SetMailParser(nullptr);
    if (GetLogImporter() == &GetMailTextLogImporter())
        SetLogImporter(nullptr);
    if (GetPlaceWizards() == m_pPlaceWizards.get())
        SetPlaceWizards(nullptr);
    if (GetDocSheets() == m_pDocSheets.get())
        SetDocSheets(nullptr);
    if (GetTrashDialogs() == m_pTrashDialogs.get())
        SetTrashDialogs(nullptr);
    if (GetDocBrowser() == m_pBrowser.get())
        SetDocBrowser(nullptr);
    m_pUiServices = nullptr;
}

// The link is kept by address, so the caller must keep it alive as long as this object uses it.
// The frame was built with its own reference to the earlier link and has to be told as well;
// before CreateMainFrame, setting m_pLink is enough.
void CShellApp::SetDocumentLink(CDocumentLink& link)
{
    m_pLink = &link;
    if (m_pMainFrame)
        m_pMainFrame->SetDocumentLink(link);
}

void CShellApp::ShowMessage(uint32_t id, uint32_t style, const std::string& arg)
{
    if (m_pUiServices)
        m_pUiServices->MessageBox(id, style, 0, arg);
}

// A box nobody could see: into the member's event log when one is open (which
// echoes it on standard error), else on standard error alone.
void CShellApp::ReportUnattendedBox(const std::string& sjisText, uint32_t textId)
{
    if (m_pDocument)
        m_pDocument->GetEventLog().AddEventLogText(textId, sjisText);
    else
        WriteToStandardError(sjisText);
}

// Every entry of the event log shows in the status bar as it comes; in an
// unattended run it is the run's report on standard error too.
void CShellApp::ConnectStatusBar(CKavDoc& doc)
{
    // The event log may call back after the frame is gone; the QPointer turns null then and the
    // text is skipped. echo is copied so that the callback does not depend on this object.
    QPointer<CMainFrame> frame(m_pMainFrame.get());
    const bool echo = m_options.unattended;
    doc.GetEventLog().SetStatusBarCallback([frame, echo](const std::string& text) {
        if (frame)
            frame->SetStatusText(text);
        if (echo)
            WriteToStandardError(text);
    });
}

// Turns SIGTERM, SIGINT and SIGHUP into ordinary event loop work: the handler writes a byte to one
// end of a socket pair, the notifier wakes on the other end and calls RequestTermination. A second
// call returns at once, since the pair already exists. If the pair cannot be made, the signals
// keep the action they had.
void CShellApp::CatchTerminationSignals()
{
    if (m_nSignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_nSignalPipe) != 0)
        return;
    ::fcntl(m_nSignalPipe[1], F_SETFL, O_NONBLOCK);
    // The descriptor is set before the handlers are installed below; a signal arriving in between
    // would otherwise find -1 and be lost.
    g_nSignalWriteFd = m_nSignalPipe[1];
    m_pSignalNotifier = std::make_unique<QSocketNotifier>(m_nSignalPipe[0], QSocketNotifier::Read);
    QSocketNotifier* notifier = m_pSignalNotifier.get();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, fd = m_nSignalPipe[0]] {
        char bytes[16];
        // Takes up to 16 bytes at once, so several signals in quick succession lead to one
        // request. Bytes left over make the notifier fire again.
        [[maybe_unused]] ssize_t n = ::read(fd, bytes, sizeof bytes);
        RequestTermination();
    });
    // The braces zero sa_flags, so SA_RESTART is not set and a blocking call interrupted by one of
    // these signals can return with EINTR.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

// Asks for an orderly end instead of forcing one. A running patrol or a busy line is told to
// abort, and the close request waits until OnIdle finds both at rest. Without a main frame there
// is no idle pass to wait for, so the event loop is told to quit.
void CShellApp::RequestTermination()
{
    m_bTerminateRequested = true;
    // FinishCommandLinePatrol replaces only EXIT_PATROL_OK, so this status survives the end of the
    // aborted patrol.
    m_nExitStatus = EXIT_CANCELLED;
    // A script waiting for the patrol it handed over stops waiting; the patrol
    // goes on in the program that took it.
    m_handoff.StopWaiting();
    CKavDoc* doc = m_pDocument.get();
    if (doc && (doc->HasPatrolThread() || m_pLink->IsLineBusy(*doc)))
        m_pLink->OnDocCommand(*doc, ID_COMM_ABORT);
    m_bCloseRequest = true;
    if (m_pMainFrame)
        m_pMainFrame->RequestIdle();
    else
        QCoreApplication::quit();
}

// ---- Start-up ----

bool CShellApp::FindProgramFiles()
{
    // The folder comes from the options, else from where the executable lies. It is registered and
    // written to the profile before the two INI files are looked for; the first one missing is
    // named in message 1042, and the start fails.
    std::string folder = m_options.modulePath;
    if (folder.empty())
        folder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    folder = WithSlash(folder);
    SetModulePath(folder);
    CProfile::Instance().WriteProfileString(kSettings, "ModulePath", folder);
    const std::string modemDat = folder + "MODEMDAT.INI";
    const std::string kavMenu = folder + "KAVMENU.INI";
    SetIniPaths(kavMenu, modemDat);
    for (const std::string& path : {modemDat, kavMenu}) {
        if (!FileExists(path)) {
            ShowMessage(1042, MB_ICONERROR, PathForMessage(path));
            return false;
        }
    }
    return true;
}

// Needs the link in m_pLink and the services of the constructor. Must run before a document is
// opened, since OpenDocumentAt connects the status bar and the link only when a frame exists.
void CShellApp::CreateMainFrame()
{
    m_pMainFrame = std::make_unique<CMainFrame>(m_queue, *m_pLink);
    m_pMainFrame->SetAppTarget(this);
    m_pWindows->SetMdiArea(m_pMainFrame->GetMdiArea());
    m_pMainFrame->SetIdleHandler([this](int count) { return OnIdle(count); });
    // False keeps the window open. Saving is asked first, so a refused save leaves the login
    // dialog open as well.
    m_pMainFrame->SetCloseQuery([this] {
        if (!SaveAllModified())
            return false;
        // The window's exit while the login dialog asks ends the asking too.
        if (m_pLoginDialog)
            m_pLoginDialog->reject();
        return true;
    });
    // The cast gives null for the unattended services and for a caller's services of another type;
    // those get no owner window.
    if (auto* qtUi = dynamic_cast<CQtUiServices*>(m_pUiServices))
        qtUi->SetOwner(m_pMainFrame.get());
    m_pShellServices->SetOwner(m_pMainFrame.get());
    m_pPlaceWizards->SetParent(m_pMainFrame.get());
    m_pDocSheets->SetParent(m_pMainFrame.get());
    m_pTrashDialogs->SetParent(m_pMainFrame.get());
    m_pMainFrame->RestorePlacement();
    SetMainWnd(m_pMainFrame.get());
    // Other instances are answered only from here on, when there is a frame that can say which ID
    // is open. ExitInstance stops the listening before it destroys the frame.
    m_handoff.Listen([this](const std::string& id) { return m_pMainFrame && m_pMainFrame->IsUserIdOpen(id); },
                     [this] {
                         if (m_pMainFrame)
                             m_pMainFrame->ComeToFront();
                     });
    m_handoff.SetPatrolTaker([this](const std::string& id, const std::string& password,
                                    CInstanceHandoff::PatrolReply reply) {
        return TakeHandedPatrol(id, password, std::move(reply));
    });
}

// Where a desktop keeps a program's data: the XDG data folder.
std::string CShellApp::DataHome() const
{
    return m_options.dataHome.empty() ? XdgDataHome() : m_options.dataHome;
}

void CShellApp::ReadBasePath()
{
    // No stored path marks a first start, which sends OpenUserID straight to the wizard. With the
    // data home "/d" the default root is "/d/velumin". It is not stored here; OpenUserID and
    // OpenNewMember write it later.
    std::string root = CProfile::Instance().GetProfileString(kSettings, "BasePath", "");
    if (root.empty()) {
        m_bFirstStart = true;
        root = WithSlash(DataHome()) + "velumin";
    }
    SetBasePath(root);
}

// False means the event loop should not be entered, with the reason in m_nExitStatus. The order
// matters: the INI paths are set before the settings are loaded, and the frame and the base path
// are ready before the command line can open a document.
bool CShellApp::InitInstance(const std::vector<std::string>& arguments)
{
    if (!FindProgramFiles()) {
        m_nExitStatus = EXIT_START_FAILED;
        return false;
    }
    CComDoc::InstallMaker();
    CDocConnection::InstallMaker();
    // A playback device or a sound server; the player program is looked for
    // when a sound is due (the event log says once when there is none).
    m_nSoundDevice = HasSoundDevice() ? 1 : 0;
    InitKeyNames();
    SetModemDataPath(GetModemDatIniPath());
    LoadConnectionSettings();
    // ExitInstance saves the connection settings only when this is set. Without it, a start that
    // failed before loading would overwrite the stored settings with ones never read.
    m_bConnectionSettingsLoaded = true;
    std::srand(GetTickCount32());

    CreateMainFrame();
    // "Load"/"TAPI" and "RASAPI" name libraries of another system; telephony and
    // dial-up networking are absent here, as when those libraries are missing.
    ReadBasePath();

    CMyCommandLineInfo info;
    info.ParseCommandLine(arguments);
    m_bAdvancedMode = info.m_bAdvanced;
    // Advanced mode brings up the login dialog even when no base path is stored, instead of the
    // new-user wizard.
    if (m_bAdvancedMode)
        m_bFirstStart = false;

    if (info.m_strFileName.empty()) {
        OpenUserID({});
        if (!m_pDocument)
            m_nExitStatus = EXIT_DOCUMENT_FAILED;
        return m_pDocument != nullptr;
    }
    // The mode is only noted here. The patrol starts from OnIdle, after the document has been
    // opened and its windows are back.
    m_nPatrolMode = info.m_nPatrolMode;
    m_nStartRequest = m_nPatrolMode == 2   ? StartRequest::PatrolThenExit
                      : m_nPatrolMode == 1 ? StartRequest::Patrol
                                           : StartRequest::None;
    SetRequestPriority(info.m_nPriority);
    SetRequestPattern(info.m_strPattern);
    if (!OpenFromCommandLine(info.GetUserId(), info.HasPassword(), info.GetPassword())) {
        // A status still at EXIT_PATROL_OK here can mean two things. After a handover it is the
        // real outcome of the other program's patrol and must stay; otherwise nothing was opened,
        // for instance after a cancelled login, and it becomes a failure.
        if (m_nExitStatus == EXIT_PATROL_OK && !m_bPatrolHandedOver)
            m_nExitStatus = EXIT_DOCUMENT_FAILED;
        m_bQuitWithoutSaving = true;
        return false;
    }
    return true;
}

// Without a password the login dialog asks, with the ID filled in. With one, the patrol is offered
// to a running instance first, then the ID alone, and only then is the document opened here. False
// means this process has nothing to run.
bool CShellApp::OpenFromCommandLine(const std::string& id, bool withPassword, const std::string& password)
{
    m_strUserId = id;
    if (!withPassword)
        return OpenUserID(id);
    // Must come before OpenUserDocument, whose offer carries just the ID: the other instance would
    // take the member and the patrol would be lost.
    if (m_nPatrolMode != 0 && HandPatrolToOpenInstance(id, password))
        return false;
    SetPassword(password);
    m_bOpenFromCommandLine = true;
    const bool handedOver = OpenUserDocument(MakeDocumentPath(id));
    m_bOpenFromCommandLine = false;
    if (!m_pDocument) {
        m_nExitStatus = handedOver ? EXIT_HANDED_OVER : EXIT_DOCUMENT_FAILED;
        return false;
    }
    ProcessStartupRequests();
    return true;
}

// With the base path "/d" and the ID "ABC12345" this gives "/d/ABC12345/ABC12345.KAV". OfferedName
// cuts the ID out of this form again.
std::string CShellApp::MakeDocumentPath(const std::string& id) const
{
    return WithSlash(GetBasePath()) + id + "/" + id + ".KAV";
}

// ---- Opening a member ----

std::string CShellApp::OfferedName(const std::string& path)
{
    // Takes the eight characters before a four-character extension: "/d/ABC12345/ABC12345.KAV"
    // gives "ABC12345". This fits IDs of eight characters. A path of twelve characters or fewer is
    // returned whole.
    return path.size() > 12 ? path.substr(path.size() - 12, 8) : path;
}

// True means another instance took the ID and nothing was opened here. False means the opening was
// tried here, not that it worked: callers have to look at m_pDocument.
bool CShellApp::OpenUserDocument(const std::string& path)
{
    const std::string name = OfferedName(path);
    if (!name.empty() && m_handoff.OfferUserId(name, m_options.handoffTimeoutMs))
        return true;
    OpenDocumentAt(path);
    return false;
}

void CShellApp::OpenDocumentAt(const std::string& path)
{
    // The document opens without a window; ProcessStartupRequests puts its
    // windows back.
    m_pDocument.reset(static_cast<CKavDoc*>(m_pWindows->BrowserTemplate().OpenDocumentFile(&path, true, false).release()));
    if (m_pDocument)
        m_pWindows->AttachDocument(*m_pDocument);
    // The status bar is connected before the link hears of the document, so an entry logged
    // meanwhile already shows. The frame is told of the change even when the opening failed and no
    // document is left.
    if (m_pMainFrame) {
        if (m_pDocument) {
            ConnectStatusBar(*m_pDocument);
            m_pLink->OnDocumentOpened(*m_pDocument, *m_pMainFrame);
        }
        m_pMainFrame->OnDocumentChanged();
    }
}

// m_pLoginDialog lets the frame's close query reject a dialog that is still asking. The earlier
// pointer is put back, not cleared, so a nested call leaves the outer dialog reachable.
int CShellApp::RunLoginDialog(CLoginDlg& dialog)
{
    CLoginDlg* previous = m_pLoginDialog;
    m_pLoginDialog = &dialog;
    const int result = RunLoginDialogNow(dialog);
    m_pLoginDialog = previous;
    return result;
}

int CShellApp::RunLoginDialogNow(CLoginDlg& dialog)
{
    // The replacement, when set, comes before the unattended check, so it also serves runs without
    // a person.
    if (m_runLogin)
        return m_runLogin(dialog);
    if (m_options.unattended) {
        // Nobody could type into it: the run ends as a cancelled login does.
        WriteToStandardError(Utf8ToCp932("ﾛｸﾞｲﾝ ﾀﾞｲｱﾛｸﾞを表示できません。ﾕｰｻﾞｰIDとﾊﾟｽﾜｰﾄﾞを 'ID;ﾊﾟｽﾜｰﾄﾞ' で指定してください"));
        return IDCANCEL;
    }
    return dialog.DoModal();
}

int CShellApp::RunNewUserWizard()
{
    if (m_options.unattended && !CMyPropertySheet::HasRunner()) {
        WriteToStandardError(Utf8ToCp932("新規作成のｳｨｻﾞｰﾄﾞを表示できません。"));
        return IDCANCEL;
    }
    // The wizard opens the member through OpenNewMember while it is still running. A document can
    // therefore be open even when the result is not ID_WIZFINISH.
    CNewUserWizard wizard(m_pMainFrame.get(), GetBasePath(), m_bFirstStart,
                          [this](const std::string& root, const std::string& id) { return OpenNewMember(root, id); });
    const int result = wizard.DoModal();
    // A chosen base path holds even if the wizard was then left. Clearing m_bFirstStart makes the
    // next round in OpenUserID show the login dialog instead of the wizard again.
    if (wizard.m_bBaseChosen) {
        SetBasePath(wizard.m_strBasePath);
        m_bFirstStart = false;
    }
    // The handle goes to the root of the place tree, index 0. The document is marked as modified
    // so that closing it saves the handle and the flag.
    if (result == ID_WIZFINISH && m_pDocument) {
        CItemArray* tree = m_pDocument->GetPlaceTree();
        tree->SetName(0, wizard.GetHandle().c_str());
        tree->SetItemFlags(0, wizard.GetChangeHandle() ? ROOT_CHANGE_HANDLE : 0, ROOT_CHANGE_HANDLE);
        m_pDocument->SetModifiedFlag(true);
        CProfile::Instance().WriteProfileString(kSettings, "RecentUserID", m_strUserId);
        m_bFirstStart = false;
    }
    return result;
}

bool CShellApp::OpenNewMember(const std::string& root, const std::string& id)
{
    SetBasePath(root);
    // mkpath also makes missing parent folders and succeeds when the folder exists. The path is
    // decoded from file-system bytes, not taken as UTF-8 text.
    if (!QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(root)))) {
        ShowMessage(1028, MB_ICONERROR, PathForMessage(root));
        return false;
    }
    m_strUserId = id;
    OpenUserDocument(MakeDocumentPath(id));
    if (!m_pDocument)
        return false;
    // From here on the member's data lives under this root, whether or not the
    // wizard is finished: the next start must find it.
    CProfile::Instance().WriteProfileString(kSettings, "BasePath", GetBasePath());
    ProcessStartupRequests();
    return true;
}

// Repeats the login until a document is open or the member gives up. True means a document is
// open. False does not mean the opposite: when the save of the present document is refused, that
// document stays open, so OnFileOtherId looks at m_pDocument instead.
bool CShellApp::OpenUserID(const std::string& id)
{
    for (;;) {
        QWidget* parent = m_pMainFrame.get();
        CLoginDlg dialog(parent, GetBasePath(), id, m_bAdvancedMode);
        // The first start goes straight to the new-user wizard.
        const int result = m_bFirstStart ? LOGIN_NEW_USER : RunLoginDialog(dialog);
        if (result != IDOK && result != LOGIN_NEW_USER)
            return false;
        // Choosing the ID that is already open changes nothing. This has to be caught before the
        // code below closes the document.
        if (result == IDOK && m_pDocument && CInstanceHandoff::SameUserId(dialog.GetUserId(), m_strUserId)) {
            ShowMessage(1134, MB_ICONINFORMATION);
            return true;
        }
        SetBasePath(dialog.GetBasePath());
        // Only one document is held, so the present one is saved and closed before another is
        // opened. A refused save ends the change here.
        if (m_pDocument) {
            if (!SaveAllModified())
                return false;
            CloseDocument();
        }
        if (result == LOGIN_NEW_USER) {
            const int wizard = RunNewUserWizard();
            // The member wants an ID that exists already: back to the top of the loop to ask for
            // it.
            if (wizard == WIZARD_USE_EXISTING && !m_pDocument)
                continue;
            if (wizard != ID_WIZFINISH || !m_pDocument)
                return false;
        } else {
            m_strUserId = dialog.GetUserId();
            SetPassword(dialog.GetPassword());
            OpenUserDocument(MakeDocumentPath(m_strUserId));
            if (m_pDocument)
                ProcessStartupRequests();
        }
        CProfile::Instance().WriteProfileString(kSettings, "BasePath", GetBasePath());
        if (m_pDocument)
            return true;
        // The opening failed or another instance took the ID. The rejected ID and password are
        // dropped before the dialog asks again.
        ClearPassword();
        m_strUserId.clear();
    }
}

// Call only once m_pDocument is set. The result tells whether recorded windows were put back, not
// whether the document is usable. m_bReplayRunning is set just for the length of the replay.
bool CShellApp::ProcessStartupRequests()
{
    CKavDoc* doc = m_pDocument.get();
    if (doc == nullptr)
        return false;
    m_bReplayRunning = true;
    const bool replayed = m_pWindows->ReplayRecordedWindows(*doc);
    m_bReplayRunning = false;
    return replayed;
}

// ---- Idle ----

bool CShellApp::OnIdle(int count)
{
    // The work is spread over the passes of one idle spell by count: help buttons at 0, patrol
    // start at 5, document upkeep at 10, patrol answers and closing at 50. True asks for another
    // pass; the result turns false from 50 on, which ends the spell.
    CKavDoc* doc = m_pDocument.get();
    if (count == 0)
        UpdateModelessHelpButtons(m_pMainFrame.get());
    if (count == 10) {
        if (!doc)
            return true;
        // The request stays set while the frame is minimized and is tried again in a later spell.
        // It is cleared before the command runs, so an idle pass during the command cannot run it
        // twice.
        if (m_bPropertiesRequest && m_pMainFrame && !m_pMainFrame->isMinimized()) {
            m_bPropertiesRequest = false;
            m_pMainFrame->ExecuteCommand(ID_FILE_PROPERTIES);
        }
        doc->OnIdle();
    } else if (count == 5) {
        if (!doc || m_nPatrolMode == 0)
            return true;
        // A handed patrol waits for the one that runs (or the member's line).
        if (!m_handedWaiting.empty() && (m_pLink->IsAutoPatrolRunning(*doc) || m_pLink->IsLineBusy(*doc)))
            return true;
        StartCommandLinePatrol(*doc);
    } else if (count == 50) {
        // Waiting programs are answered before the close below can end this one; the other way
        // round they might never hear the outcome.
        if (doc && !m_handedRunning.empty() && !m_pLink->IsAutoPatrolRunning(*doc) && !m_pLink->IsLineBusy(*doc))
            AnswerHandedPatrols(*doc);
        if (doc && m_options.unattended && m_bCommandLinePatrol && !doc->HasPatrolThread())
            m_bCloseRequest = true;  // whatever the end: nobody is there to carry on
        if (doc && m_bCloseRequest && !m_pLink->IsAutoPatrolRunning(*doc) && !m_pLink->IsLineBusy(*doc)) {
            // Cleared before closing, so a refused close is not tried again at every idle spell.
            // The exit status is worked out first, while the document with the patrol's result is
            // at hand.
            m_bCloseRequest = false;
            FinishCommandLinePatrol(*doc);
            if (m_pMainFrame)
                m_pMainFrame->close();
        }
    }
    return count < 50;
}

void CShellApp::StartCommandLinePatrol(CKavDoc& doc)
{
    // Mode 2 ends the program after the patrol, mode 1 leaves it open. The mode is cleared before
    // the start, so the next idle spell does not start a second patrol.
    if (m_nPatrolMode == 2) {
        m_bExitAfterPatrol = true;
        m_bCommandLinePatrol = true;
    }
    m_nPatrolMode = 0;
    m_nStartRequest = StartRequest::None;
    m_pLink->StartPatrolIfIdle(doc);
    m_bCommandLinePatrolRan = m_pLink->IsAutoPatrolRunning(doc);
    // The replies are moved to a local list and the member is emptied, so the loop below works on
    // a fixed set. They go on to m_handedRunning if the patrol runs, and are answered at once if
    // it does not.
    std::vector<CInstanceHandoff::PatrolReply> handed = std::move(m_handedWaiting);
    m_handedWaiting.clear();
    if (m_bCommandLinePatrolRan) {
        m_handedRunning.insert(m_handedRunning.end(), handed.begin(), handed.end());
        return;
    }
    // It could not start (no access point): it has shown why.
    for (const CInstanceHandoff::PatrolReply& reply : handed)
        reply(EXIT_CONNECT_FAILED);
}

// Runs in the instance that has the member open, on behalf of another program. The return value
// says at once whether the patrol was accepted; reply is kept and called later with the exit
// status. An empty password is refused without being compared.
CInstanceHandoff::HandedPatrol CShellApp::TakeHandedPatrol(const std::string& id, const std::string& password,
                                                           CInstanceHandoff::PatrolReply reply)
{
    if (!m_pDocument || !m_pMainFrame || !m_pMainFrame->IsUserIdOpen(id))
        return CInstanceHandoff::HandedPatrol::NotOpen;
    if (password.empty() || !PasswordEquals(password))
        return CInstanceHandoff::HandedPatrol::WrongPassword;
    m_handedWaiting.push_back(std::move(reply));
    // Mode 1, because a patrol for someone else must not close this program. A mode already
    // waiting is left alone, so a pending 2 still ends the program afterwards.
    if (m_nPatrolMode == 0)
        m_nPatrolMode = 1;
    m_pMainFrame->RequestIdle();  // the idle pass starts the patrol
    return CInstanceHandoff::HandedPatrol::Taken;
}

void CShellApp::AnswerHandedPatrols(CKavDoc& doc)
{
    // All programs waiting on this patrol get the same status, worked out as for a command line
    // patrol. OnIdle calls this only when no patrol runs and the line is free, so the last result
    // is final.
    const int status = PatrolExitStatus(doc.GetLastPatrolResult(), m_pMainFrame && m_pMainFrame->HasConnected());
    std::vector<CInstanceHandoff::PatrolReply> replies = std::move(m_handedRunning);
    m_handedRunning.clear();
    for (const CInstanceHandoff::PatrolReply& reply : replies)
        reply(status);
}

bool CShellApp::HandPatrolToOpenInstance(const std::string& id, const std::string& password)
{
    // -1 stands for an outcome that was not reported. Only mode 2 waits for one; mode 1 returns
    // once the patrol has been accepted.
    int status = -1;
    const bool waits = m_nPatrolMode == 2;
    switch (m_handoff.HandPatrol(id, password, waits, &status, m_options.handoffTimeoutMs)) {
    case CInstanceHandoff::HandedPatrol::NotOpen:
        // False lets the caller go on and open the document itself. The other two answers, a wrong
        // password included, end this process without saving.
        return false;
    case CInstanceHandoff::HandedPatrol::WrongPassword:
        ShowMessage(28685, MB_ICONEXCLAMATION, {});
        m_nExitStatus = EXIT_DOCUMENT_FAILED;
        break;
    case CInstanceHandoff::HandedPatrol::Taken:
        m_bPatrolHandedOver = true;
        // "/x": the patrol's own outcome; "/r", or an outcome never told: handed over.
        m_nExitStatus = waits && status >= EXIT_PATROL_OK && status < EXIT_HANDED_OVER ? status : EXIT_HANDED_OVER;
        break;
    }
    m_bQuitWithoutSaving = true;
    return true;
}

void CShellApp::FinishCommandLinePatrol(CKavDoc& doc)
{
    // Acts once, and only for a patrol that was to end the program. A status other than
    // EXIT_PATROL_OK, such as EXIT_CANCELLED from RequestTermination, is kept.
    if (!m_bCommandLinePatrol || m_nExitStatus != EXIT_PATROL_OK)
        return;
    m_bCommandLinePatrol = false;
    // A patrol that could not start has shown why (no access point).
    if (!m_bCommandLinePatrolRan)
        m_nExitStatus = EXIT_CONNECT_FAILED;
    else
        m_nExitStatus = PatrolExitStatus(doc.GetLastPatrolResult(), m_pMainFrame && m_pMainFrame->HasConnected());
}

// Keeps the program responsive while some longer work holds the event loop. Qt events go first,
// then the program's own queue.
void CShellApp::PumpWaitingMessages()
{
    QCoreApplication::processEvents();
    m_queue.ProcessPending();
    // The mask lets idle work run at calls 0, 16384, 32768 and so on. Such a call goes through a
    // whole idle spell: OnIdle is called for counts 0 to 50 and ends the loop at 50, so the limit
    // of 1000 is just a backstop.
    if ((m_nPumpCalls & kPumpIdleEvery) == 0)
        for (int count = 0; count < 1000 && OnIdle(count); ++count) {
        }
    ++m_nPumpCalls;
}

// ---- Closing ----

bool CShellApp::SaveDocument(CKavDoc& doc)
{
    // Busy: the document refuses and says nothing; the program stays open.
    if (!m_pLink->CanCloseNow(doc) || !doc.CanCloseNow())
        return false;
    // Nobody can answer the auto-delete question unattended: its Cancel must
    // not keep a program open that no one will close.
    if (doc.SaveOnClose(!m_options.unattended))
        return true;
    // A refused close keeps the program open without a message. What is left is a failed save,
    // which is shown with the document's path and recorded in the exit status.
    if (doc.WasCloseRefused())
        return false;
    ShowMessage(28731, MB_ICONEXCLAMATION, PathForMessage(doc.GetPathName()));
    m_nExitStatus = EXIT_DOCUMENT_FAILED;
    // Nobody can mend the folder and try again: the file on disk stays as it was.
    return m_options.unattended;
}

bool CShellApp::SaveAllModified()
{
    // True means closing may go on, either because there is nothing to save or because the save is
    // done. m_bQuitWithoutSaving is set on the ways out where no member was opened here.
    if (m_bQuitWithoutSaving || !m_pDocument)
        return true;
    return SaveDocument(*m_pDocument);
}

void CShellApp::CloseDocument()
{
    if (!m_pDocument)
        return;
    // Windows and address book go first, while the document they show still exists. The pointer is
    // reset before the frame hears of the change, so the frame finds no document.
    m_pWindows->CloseDocumentWindows(*m_pDocument);
    if (m_pMainFrame)
        m_pMainFrame->CloseAddressBook();
    m_pDocument->OnCloseDocument();
    m_pDocument.reset();
    if (m_pMainFrame)
        m_pMainFrame->OnDocumentChanged();
}

void CShellApp::DeleteEndedViewerFiles()
{
    for (const auto& [process, path] : TakeShellOpenedFiles()) {
        // A viewer still running keeps its file; one that has gone (or never
        // was) no longer needs it.
        const bool running = process > 0 && ::kill(static_cast<pid_t>(process), 0) == 0;
        if (!running)
            std::remove(path.c_str());
    }
}

void CShellApp::ExitInstance()
{
    // Runs once, whether called directly or by the destructor.
    if (m_bExited)
        return;
    m_bExited = true;
    // The document closes while the frame is still there to be told. Listening, the main window
    // pointer and the message box owner are then released before the frame is destroyed, so
    // nothing is left pointing at it.
    CloseDocument();
    if (m_bConnectionSettingsLoaded) {
        SaveConnectionSettings();
        m_bConnectionSettingsLoaded = false;
    }
    DeleteEndedViewerFiles();
    m_handoff.StopListening();
    SetMainWnd(nullptr);
    if (auto* qtUi = dynamic_cast<CQtUiServices*>(m_pUiServices))
        qtUi->SetOwner(nullptr);
    m_pMainFrame.reset();
}

// ---- Commands ----

void CShellApp::RegisterCommands()
{
    // Registered from the constructor, before a frame or document exists, so the handlers look up
    // both members each time they run. They test m_pDocument themselves even where an update
    // handler greys the item: ID_OPT_CUSTOMIZE_PRINT, for one, has no update handler here.
    OnCommand(ID_APP_ABOUT, [this] {
        CVersionDlg dialog(m_pMainFrame.get());
        if (m_runAbout)
            m_runAbout(dialog);
        else
            dialog.DoModal();
    });
    OnCommand(ID_FILE_OTHERID, [this] { OnFileOtherId(); });
    // A function is passed instead of a pointer because the document changes when another member
    // is opened.
    m_pWindows->RegisterCommands(*this, [this] { return m_pDocument.get(); });
    OnCommand(ID_OPT_CONNECTION, [this] { DoConnectionSheet(m_pMainFrame.get()); });
    OnCommand(ID_FILE_CHECK, [this] {
        if (m_pDocument)
            m_pDocument->OnFileCheck();
    });
    OnUpdateCommand(ID_FILE_CHECK, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); });
    OnCommand(ID_FILE_IMPORT, [this] {
        if (m_pDocument && !IsAutoPatrolRunning())
            m_pDocument->DoImport(-1, false, -1);
    });
    OnUpdateCommand(ID_FILE_IMPORT,
                    [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr && !IsAutoPatrolRunning()); });
    OnCommand(ID_FILE_PASSWORD, [this] {
        if (m_pDocument)
            m_pDocument->OnChangePassword();
    });
    OnUpdateCommand(ID_FILE_PASSWORD,
                    [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr && !m_pDocument->HasPatrolThread()); });
    OnCommand(ID_COMM_PATTERNS, [this] {
        if (m_pDocument)
            m_pDocument->OnReservationPatterns();
    });
    OnUpdateCommand(ID_COMM_PATTERNS, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); });
    RegisterInsertCommands();
    OnCommand(ID_OPT_CUSTOMIZE, [this] {
        if (m_pDocument)
            DoCustomize(*m_pDocument, -1, m_pMainFrame.get());
    });
    OnUpdateCommand(ID_OPT_CUSTOMIZE, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); });
    OnCommand(ID_OPT_CUSTOMIZE_PRINT, [this] {
        if (m_pDocument)
            DoCustomize(*m_pDocument, kCustomizePrintPage, m_pMainFrame.get());
    });
    OnCommand(ID_OPT_DEFINITIONS, [this] {
        if (m_pDocument)
            m_pDocument->OnDefinitions();
    });
    OnUpdateCommand(ID_OPT_DEFINITIONS, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); });
    OnCommand(ID_OPT_MAIL_ASSISTANT, [this] {
        if (m_pDocument)
            m_pDocument->OnMailAssistant();
    });
    OnUpdateCommand(ID_OPT_MAIL_ASSISTANT, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); });
    // The commands without a menu item that open the definitions sheet on one
    // of its pages; the reservation page takes a place kind from the sender.
    for (const auto [id, page] : kDefinitionPageCommands) {
        // The copy "page = page" is needed because a structured binding cannot be captured
        // directly before C++20. The value from the sender is used only for page 0: 32818 with the
        // value 3 passes 3, while the value 0 or another page passes -1.
        OnCommand(id, [this, page = page] {
            if (!m_pDocument)
                return;
            const LPARAM kind = page == 0 && m_pMainFrame ? m_pMainFrame->GetCommandLParam() : 0;
            m_pDocument->DoDefinitionsSheet(page, kind != 0 ? static_cast<int32_t>(kind) : -1);
        });
        OnUpdateCommand(id, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); });
    }
    OnCommand(ID_EMPTY_TRASH, [this] {
        if (m_pDocument)
            m_pDocument->OnEmptyTrash();
    });
    OnUpdateCommand(ID_EMPTY_TRASH, [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument && m_pDocument->CanEmptyTrash()); });
    OnCommand(ID_HELP_WEB, [] {
        // Read from the profile at each use, so a changed entry takes effect without a restart.
        // The update handler disables the command while the entry is empty.
        const std::string page = CProfile::Instance().GetProfileString(kSettings, "WebPage", "");
        if (!page.empty())
            ShellExecuteAsync(page);
    });
    OnUpdateCommand(ID_HELP_WEB, [](CCmdUI& cmdUI) {
        cmdUI.Enable(!CProfile::Instance().GetProfileString(kSettings, "WebPage", "").empty());
    });
}

void CShellApp::RegisterInsertCommands()
{
    const struct {
        uint32_t id;
        int32_t (CKavDoc::*insert)();
    } inserts[] = {{ID_INSERT_FORUM, &CKavDoc::OnInsertForum},
                   {ID_INSERT_PATIO, &CKavDoc::OnInsertPatio},
                   {ID_INSERT_HOMEPARTY, &CKavDoc::OnInsertHomeParty},
                   {ID_INSERT_UNKNOWN, &CKavDoc::OnInsertUnknownPlace}};
    for (const auto& insert : inserts) {
        // The member pointer is copied into the handler because the table is local and gone by the
        // time the command runs.
        OnCommand(insert.id, [this, f = insert.insert] {
            if (!m_pDocument || m_pLink->IsAutoPatrolRunning(*m_pDocument))
                return;
            // unique_ptr has no ->* operator, hence get(). A negative index means no place was
            // inserted, and no window is opened.
            const int32_t index = (m_pDocument.get()->*f)();
            if (index >= 0)
                m_pWindows->ShowPlace(*m_pDocument, index);
        });
        OnUpdateCommand(insert.id, [this](CCmdUI& cmdUI) {
            cmdUI.Enable(m_pDocument && m_pDocument->m_bInsertAtDefault && !m_pLink->IsAutoPatrolRunning(*m_pDocument));
        });
    }
}

void CShellApp::OnFileOtherId()
{
    // The result is ignored on purpose: after a cancelled login or a refused save the former
    // document may still be open, and the program then just carries on with it.
    OpenUserID({});
    if (m_pDocument)
        return;
    m_strUserId.clear();
    ClearPassword();
    m_bQuitWithoutSaving = true;
    // With no member left the program ends. The close is queued, so the frame closes after this
    // command has returned and not in the middle of it.
    if (m_pMainFrame)
        QMetaObject::invokeMethod(m_pMainFrame.get(), &QWidget::close, Qt::QueuedConnection);
}
