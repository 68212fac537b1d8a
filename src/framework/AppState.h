#pragma once
// The application object as the store and the patrol see it: the one current
// document and the process-wide values they read and set. No windowing system
// here; the shell derives from it (or owns it) and adds its windows.
//
// Values set at start-up or when a document opens are set on the UI thread before
// any worker runs. The current password may be set by the patrol thread, so it has
// its own lock; it is never written to a log, a file or the screen.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/Wnd.h"
#include "platform/Sync.h"

class CKavDoc;
class CMessageQueue;
class CUiServices;

// The start request of the command line ("r": patrol once idle; "x": then quit).
enum class StartRequest { None, Patrol, PatrolThenExit };

class CVeluminApp {
public:
    // The first one made (and still alive) becomes the application object that
    // GetApp returns.
    CVeluminApp() : CVeluminApp(true) {}
    virtual ~CVeluminApp();
    CVeluminApp(const CVeluminApp&) = delete;
    CVeluminApp& operator=(const CVeluminApp&) = delete;

    // The current document (none when no member's data is open). The document sets
    // itself when it is opened and clears itself in its destructor.
    CKavDoc* GetCurrentDoc() const { return m_pCurrentDoc; }
    void SetCurrentDoc(CKavDoc* doc) { m_pCurrentDoc = doc; }
    // Clears the current document only when it is this one (a destructor's call).
    void ClearCurrentDoc(const CKavDoc* doc);

    // The main window (owner of message boxes, receiver of the workers' requests and
    // notices); none while it does not exist. Set and cleared on the UI thread.
    void SetMainWnd(CWnd* wnd);
    CWnd* GetMainWnd() const { return m_pMainWnd.load(); }
    // From any thread. The window is reached through its queue, which refuses a
    // window that has gone, so a worker never touches a closed main window; with no
    // main window the post fails and the send gives 0.
    bool PostToMainWnd(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendToMainWnd(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);

    CUiServices* m_pUiServices = nullptr;  // message boxes and questions; not owned

    // Folders and files, each at most kMaxPath - 1 bytes (longer values are cut on
    // a character boundary).
    static constexpr size_t kMaxPath = 260;
    const std::string& GetModulePath() const { return m_strModulePath; }  // the program folder
    void SetModulePath(std::string_view path);
    const std::string& GetBasePath() const { return m_strBasePath; }  // data folder root ("BasePath")
    void SetBasePath(std::string_view path);
    const std::string& GetUserFolder() const { return m_strUserFolder; }  // the member's folder
    void SetUserFolder(std::string_view path);
    const std::string& GetKavMenuIniPath() const { return m_strKavMenuIni; }
    const std::string& GetModemDatIniPath() const { return m_strModemDatIni; }
    // Sets the paths of KAVMENU.INI and MODEMDAT.INI in the program folder.
    void SetIniPaths(std::string_view kavMenuIni, std::string_view modemDatIni);

    int32_t m_nSoundDevice = 0;  // non-zero when the machine can play sounds

    // Files opened with the shell (process id, path): their temporary files are
    // deleted at exit once their viewers have ended.
    void AddShellOpenedFile(intptr_t process, std::string path);
    std::vector<std::pair<intptr_t, std::string>> TakeShellOpenedFiles();

    // Command-line requests.
    bool m_bOpenFromCommandLine = false;  // the document is opened straight from the command line
    bool m_bExitAfterPatrol = false;      // switch "x"
    bool m_bCloseRequest = false;         // close the program at idle time
    bool m_bAdvancedMode = false;         // switch "z"
    StartRequest m_nStartRequest = StartRequest::None;
    void SetRequestPattern(std::string name) { m_strRequestPattern = std::move(name); }
    void SetRequestPriority(int32_t priority) { m_nRequestPriority = priority; }  // 0 to 4 (A to E), -1 none
    // The document consumes each request once: the value, after which none is left.
    std::string TakeRequestPattern();
    int32_t TakeRequestPriority();
    const std::string& PeekRequestPattern() const { return m_strRequestPattern; }
    int32_t PeekRequestPriority() const { return m_nRequestPriority; }

    // The password the program logs in with (Shift-JIS). Copies are returned so that
    // a holder on another thread never sees a half-changed text.
    void SetPassword(std::string_view password);
    std::string GetPassword() const;
    bool HasPassword() const;
    // Exact comparison, in a time that does not depend on where the texts differ.
    bool PasswordEquals(std::string_view candidate) const;
    void ClearPassword();

    // Sets the UI thread's priority back to normal after a worker's cancel lowered it.
    void RestoreThreadPriority();

private:
    friend CVeluminApp& GetApp();
    explicit CVeluminApp(bool becomeTheApp);

    CKavDoc* m_pCurrentDoc = nullptr;
    std::atomic<CWnd*> m_pMainWnd{nullptr};
    std::atomic<CMessageQueue*> m_pMainQueue{nullptr};
    std::string m_strModulePath;
    std::string m_strBasePath;
    std::string m_strUserFolder;
    std::string m_strKavMenuIni;
    std::string m_strModemDatIni;
    std::string m_strRequestPattern;
    int32_t m_nRequestPriority = -1;
    CCriticalSection m_csShellFiles;
    std::vector<std::pair<intptr_t, std::string>> m_shellOpenedFiles;
    mutable CCriticalSection m_csPassword;
    std::string m_strPassword;
};

// The application object: the first CVeluminApp made and still alive, or else a
// default one that the process keeps (tests and tools need not make one).
CVeluminApp& GetApp();
