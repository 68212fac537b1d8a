#pragma once
// The application object of the desktop program: starts the process (the
// program folder and its two INI files, the profile, the connection settings,
// the main window), reads the command line, offers the user ID to the
// instances already running and opens exactly one member's document; its idle
// work carries out the command line's patrol requests, and its exit saves what
// the process keeps.
//
// It is the framework's application object (GetApp() returns it), and the
// last target of the main window's command route.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/AppState.h"
#include "framework/CmdTarget.h"
#include "framework/qt/InstanceHandoff.h"
#include "shell/DocumentLink.h"

class CKavDoc;
class CLoginDlg;
class QSocketNotifier;
class CMainFrame;
class CMessageQueue;
class CQtShellServices;
class CDocSheetsOnScreen;
class CTrashDialogsOnScreen;
class CInsertPlaceWizards;
class CShellBrowser;
class CShellWindows;
class CUiServices;

// Where the program looks for things; the defaults are those of an installed
// program, tests give their own folders.
struct StartupOptions {
    std::string modulePath;       // the program folder; empty: the executable's
    std::string dataHome;         // the XDG data folder; empty: $XDG_DATA_HOME, else ~/.local/share
    QString handoffFolder;        // the instances' rendezvous; empty: the default
    int handoffTimeoutMs = CInstanceHandoff::kDefaultTimeoutMs;
    // Nobody can answer a box or a dialog (no display, or told so): boxes are
    // answered at once and reported on standard error and in the event log.
    bool unattended = false;
};

// The environment variable that asks for an unattended run on a display.
inline constexpr const char* kUnattendedVariable = "VELUMIN_UNATTENDED";
// True when the process has no screen a person could look at (Qt's offscreen
// or minimal platform), or the environment variable above is set (not "0").
bool IsUnattendedEnvironment();

// The new-user wizard's result "use the existing data files".
inline constexpr int WIZARD_USE_EXISTING = 324;

class CShellApp : public CVeluminApp, public CCmdTarget {
public:
    // ui: message boxes; none for the program's own (Qt) boxes.
    explicit CShellApp(CMessageQueue& queue, StartupOptions options = {}, CUiServices* ui = nullptr);
    ~CShellApp() override;

    // Start-up with the arguments after the program's name; false when the
    // program should end (nothing is saved then).
    bool InitInstance(const std::vector<std::string>& arguments);
    // Runs once the main loop has ended.
    void ExitInstance();

    bool OpenUserID(const std::string& id);
    // true when another instance took the ID (no document was opened).
    bool OpenUserDocument(const std::string& path);
    bool ProcessStartupRequests();
    // Before the main window closes: false keeps it open.
    bool SaveAllModified();
    // Idle steps; true asks for the next count.
    bool OnIdle(int count);
    // Lets the user interface run inside a long operation on the UI thread.
    void PumpWaitingMessages();

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CShellWindows& GetWindows() const { return *m_pWindows; }
    CKavDoc* GetDocument() const { return m_pDocument.get(); }
    const std::string& GetUserId() const { return m_strUserId; }
    bool IsQuitWithoutSaving() const { return m_bQuitWithoutSaving; }
    bool IsFirstStart() const { return m_bFirstStart; }
    bool IsUnattended() const { return m_options.unattended; }
    // What the process ends with (ExitStatus.h).
    int GetExitStatus() const { return m_nExitStatus; }
    // A termination signal (unattended runs): a running patrol is cancelled and
    // the program ends once the line is down.
    void RequestTermination();
    // Turns SIGTERM, SIGINT and SIGHUP into RequestTermination on the UI thread.
    void CatchTerminationSignals();
    int32_t GetPatrolMode() const { return m_nPatrolMode; }
    CInstanceHandoff& GetHandoff() { return m_handoff; }

    // The document's line and patrol: the program's own unless another is set
    // (not owned; outlives the application).
    void SetDocumentLink(CDocumentLink& link);
    CDocumentLink& GetDocumentLink() const { return *m_pLink; }

    // Modal steps that tests drive: the login dialog (its result), and the
    // version dialog.
    using LoginRunner = std::function<int(CLoginDlg& dialog)>;
    void SetLoginRunner(LoginRunner runner) { m_runLogin = std::move(runner); }
    using DialogRunner = std::function<void(QWidget& dialog)>;
    void SetAboutRunner(DialogRunner runner) { m_runAbout = std::move(runner); }

    // The path of a member's document file under the data folder root.
    std::string MakeDocumentPath(const std::string& id) const;
    // The name offered to the other instances for a document path.
    static std::string OfferedName(const std::string& path);

private:
    bool FindProgramFiles();
    void CreateMainFrame();
    std::string DataHome() const;
    void ReadBasePath();
    bool OpenFromCommandLine(const std::string& id, bool withPassword, const std::string& password);
    int RunLoginDialog(CLoginDlg& dialog);
    int RunLoginDialogNow(CLoginDlg& dialog);
    // The new-user wizard, and the document it opens for the new member.
    int RunNewUserWizard();
    bool OpenNewMember(const std::string& root, const std::string& id);
    void RegisterInsertCommands();
    void OpenDocumentAt(const std::string& path);
    bool SaveDocument(CKavDoc& doc);
    void CloseDocument();
    void DeleteEndedViewerFiles();
    void RegisterCommands();
    void OnFileOtherId();
    void ShowMessage(uint32_t id, uint32_t style, const std::string& arg = {});
    void ReportUnattendedBox(const std::string& sjisText, uint32_t textId);
    void ConnectStatusBar(CKavDoc& doc);
    void StartCommandLinePatrol(CKavDoc& doc);
    void FinishCommandLinePatrol(CKavDoc& doc);
    // The running side of a script's patrol handed to this instance.
    CInstanceHandoff::HandedPatrol TakeHandedPatrol(const std::string& id, const std::string& password,
                                                    CInstanceHandoff::PatrolReply reply);
    void AnswerHandedPatrols(CKavDoc& doc);
    // The asking side: true when an open instance took the patrol (the exit
    // status tells how it went).
    bool HandPatrolToOpenInstance(const std::string& id, const std::string& password);

    CMessageQueue& m_queue;
    StartupOptions m_options;
    std::unique_ptr<CUiServices> m_pOwnUi;
    std::unique_ptr<CQtShellServices> m_pShellServices;
    std::unique_ptr<CInsertPlaceWizards> m_pPlaceWizards;
    std::unique_ptr<CDocSheetsOnScreen> m_pDocSheets;
    std::unique_ptr<CTrashDialogsOnScreen> m_pTrashDialogs;
    std::unique_ptr<CDocumentLink> m_pOwnLink;  // the line layer's and the patrol's
    CDocumentLink* m_pLink = nullptr;
    std::unique_ptr<CShellWindows> m_pWindows;
    std::unique_ptr<CShellBrowser> m_pBrowser;  // the store's way into m_pWindows
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<CKavDoc> m_pDocument;
    CInstanceHandoff m_handoff;
    std::string m_strUserId;  // upper case
    bool m_bQuitWithoutSaving = false;
    bool m_bFirstStart = false;
    bool m_bReplayRunning = false;
    bool m_bPropertiesRequest = false;
    bool m_bConnectionSettingsLoaded = false;
    bool m_bExited = false;
    int32_t m_nPatrolMode = 0;
    int m_nExitStatus = 0;
    bool m_bCommandLinePatrol = false;  // the "x" patrol was asked for (started or not)
    bool m_bCommandLinePatrolRan = false;
    // Patrols that scripts handed over: those waiting for the line, and those
    // the running patrol answers when it ends.
    std::vector<CInstanceHandoff::PatrolReply> m_handedWaiting;
    std::vector<CInstanceHandoff::PatrolReply> m_handedRunning;
    bool m_bPatrolHandedOver = false;  // this start handed its patrol to an open instance
    bool m_bTerminateRequested = false;
    int m_nSignalPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_pSignalNotifier;
    uint16_t m_nPumpCalls = 0;
    LoginRunner m_runLogin;
    CLoginDlg* m_pLoginDialog = nullptr;  // while the login dialog asks (on its caller's stack)
    DialogRunner m_runAbout;
};
