#pragma once
// What the shell's tests share: a program folder with the two INI files, a
// data folder root, a profile folder and a rendezvous folder, all temporary
// (never the real home); a document link that records what the shell asked;
// and a way to answer a dialog as the member would.

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackAccessPoint.h"
#include "framework/MessageQueue.h"
#include "framework/TestUiServices.h"
#include "framework/qt/QtMessagePump.h"
#include "shell/DocumentLink.h"
#include "shell/ShellApp.h"
#include "store/ShellServices.h"

class CMainFrame;
class CMyDialog;
class CSplitterFrame;

// Shell services that record what was opened and answer the save dialog with
// the file the test chose.
class FakeShell : public IShellServices {
public:
    bool OpenWithShell(const std::string& path, const std::string&) override
    {
        opened.push_back(path);
        return openSucceeds;
    }
    void OpenWithShellAsync(const std::string& path) override { opened.push_back(path); }
    int DeleteToRecycleBin(const std::string&) override { return 0; }
    std::string BrowseForSaveFile(const std::string& fileName, const std::string& startFolder) override
    {
        offered = fileName;
        return chosen;
    }
    std::string BrowseForOpenFile(const std::string& startFolder) override
    {
        openedIn = startFolder;
        return toAdd;
    }
    std::string GetKeyName(uint32_t) override { return {}; }
    std::vector<AccelEntry> LoadAccelerators(uint32_t) override { return {}; }
    int GetWheelScrollLines() override { return 3; }

    std::vector<std::string> opened;
    bool openSucceeds = true;
    std::string chosen, offered;
    std::string toAdd, openedIn;
};

// The line and the patrol as the tests want them.
class FakeLink : public CDocumentLink {
public:
    bool RelayMessage(CKavDoc& doc, uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnPatrolThreadEnd(CKavDoc&) override { ++patrolEnds; }
    void StartPatrolIfIdle(CKavDoc&) override { ++patrolStarts; }
    void OnCommTimer(CKavDoc&) override { ++commTicks; }
    void EndBreak(CKavDoc&) override { ++breakEnds; }
    bool CanCloseNow(CKavDoc&) override { return !busy; }
    bool IsAutoPatrolRunning(CKavDoc&) override { return busy; }
    bool IsLineBusy(CKavDoc&) override { return busy; }

    bool busy = false;
    int patrolEnds = 0, patrolStarts = 0, commTicks = 0, breakEnds = 0;
    // Requests taken (WM_KAV_COMM): the codes seen; each answered code + 1000.
    std::vector<WPARAM> requests;
};

// The member's one access point over loopback telnet, written where the
// program reads it at start (the name the window tests have always used).
inline void WriteTelnetAccessPoint(uint16_t port)
{
    WriteLoopbackAccessPoint(port);
}

// Shows the dialog (so that it initialises), lets the test act on it, and
// gives the dialog's result as DoModal would; a dialog still open is cancelled.
int AnswerDialog(CMyDialog& dialog, const std::function<void()>& act);

// The button of the command on one of the main window's shown toolbars, clicked
// as the member does (a test failure when there is none or it is disabled).
void ClickToolButton(CMainFrame& frame, uint32_t command);
// The main window's active child when it is a browser.
CSplitterFrame* ActiveBrowser(CMainFrame& frame);

class ShellFixture {
public:
    ShellFixture();
    ~ShellFixture();

    // A fresh application object on the folders (the previous one goes first).
    CShellApp& MakeApp();
    void DestroyApp();
    CShellApp& App() { return *m_app; }

    // Closes the main window as the member would; true when it closed.
    bool CloseMainWindow();
    // Sets up a member through the login dialog's new-user button and the
    // new-user wizard, then ends.
    void CreateMember(const char* id, const char* password);

    void RemoveProgramFile(const char* name);
    std::string ModuleFolder() const;
    std::string DataRoot() const;
    // The XDG data folder the program is given (inside the temporary home).
    std::string DataHome() const;
    QString HandoffFolder() const;

    CMessageQueue queue;
    std::unique_ptr<CQtMessagePump> pump;
    std::unique_ptr<CTestUiServices> ui;
    FakeLink link;
    int loginShown = 0;
    // The program's own line and patrol instead of the fake link.
    bool realLink = false;
    // How the login dialog is answered; default: cancelled.
    std::function<int(CLoginDlg&)> login;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CShellApp> m_app;
};
