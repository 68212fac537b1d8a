#pragma once
// The member's own path through the real program: an empty home (HOME and the
// XDG folders in a temporary folder), the program's application object and
// main window made as the program makes them, and the stand-in host serving a
// world over loopback telnet. A journey drives only what a member touches:
// menu commands by their texts, keys, and the widgets and buttons of the
// dialogs, sheets and windows that come up; it asserts on the host's record and
// on the member's files (reading the store afterwards is fine too).
//
// Dialogs: the program shows them modally, so a journey says beforehand how
// each is to be answered (WhenDialog, in the order they come up); an answer
// runs while its dialog is shown and may open further dialogs, which take the
// next answers. A dialog that comes up with no answer left is closed after a
// few seconds and noted in UnansweredDialogs(), so that no journey hangs.

#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "framework/MessageQueue.h"
#include "framework/qt/QtMessagePump.h"
#include "shell/ShellApp.h"
#include "testhost/WorldHost.h"

class CMainFrame;
class CKavDoc;
class CHostKnobs;
class CTelnetHost;
class QAction;
class QAbstractButton;
class QWidget;

class JourneyFixture : public testing::Test {
protected:
    using DialogAnswer = std::function<void(QDialog& dialog)>;
    using Record = std::vector<CWorldHost::RecordLine>;

    void SetUp() override;
    void TearDown() override;

    // ---- The stand-in host ----
    // Serves a copy of a world from tests/testhost/worlds (with the files
    // beside it) in a folder of the test's own.
    void StartHost(const std::string& worldName = "sample.world");
    uint16_t HostPort() const;
    // The host's timing and transfer knobs (a slow line, an aborted transfer).
    CHostKnobs& HostKnobs();
    const CWorldHost& World() const { return *m_world; }
    // The record's lines (all, or those of one kind), as the host wrote them.
    Record HostRecord(const std::string& kind = {}) const;
    // Until the host has ended that many sessions in all.
    bool WaitForSessions(int ended, int timeoutMs = 120000) const;

    // ---- The program ----
    // Starts it with the arguments after the program's name, as its main does;
    // false when the start ended the program.
    bool StartProgram(const std::vector<std::string>& arguments = {});
    CShellApp& App() { return *m_app; }
    CMainFrame& Frame();
    CKavDoc* Document();
    // Closes the main window as the member does and ends the program; true
    // when the window closed.
    bool CloseProgram();
    // The program as a separate process with this home (for a script's "/x"
    // while the desktop program is open); its exit status, -1 when it did not
    // end within the time.
    int RunProgramProcess(const QStringList& arguments, int timeoutMs = 120000, std::string* standardError = nullptr);

    // A new member as the member sets one up at the first start: the login
    // step's new-user button when the login dialog comes, the new-user wizard
    // (answer), then the connection sheet with one telnet access point to the
    // host. Only queues the answers: start the program afterwards.
    void AnswerFirstStart(const NewUserAnswer& answer);
    // The connection sheet's answer: a telnet access point to the host.
    DialogAnswer AccessPointAnswer();

    // ---- Menus ----
    // The main window's menu item by its texts, outer to inner, compared
    // without "&" and without what follows a tab ("ﾌｧｲﾙ(F)", "ﾌﾟﾛﾊﾟﾃｨ(R)...");
    // a text may also be a prefix of the item's. Null when there is none.
    QAction* MenuItem(const QStringList& path);
    // Opens the menus on the path as the member does and chooses the item;
    // false (and a test failure) when it is missing or disabled.
    bool ChooseMenu(const QStringList& path);

    // ---- Dialogs ----
    void WhenDialog(DialogAnswer answer);
    size_t DialogAnswersLeft() const { return m_answers.size(); }
    const std::vector<std::string>& UnansweredDialogs() const { return m_unanswered; }
    // A button or check box of a window by its text (compared as menu texts).
    static QAbstractButton* FindButton(QWidget& window, const QString& text);
    static bool PressButton(QWidget& window, const QString& text);
    // The window's texts (labels, buttons, the message of a box), for messages.
    static std::string WindowTexts(QWidget& window);

    // ---- Keys ----
    // To the widget with the focus when target is null.
    static void SendKeys(const QKeySequence& keys, QWidget* target = nullptr);
    static void TypeText(const QString& text, QWidget* target = nullptr);

    // ---- The patrol ----
    // Communication > 自動巡回 from the menu, until the host has ended that
    // many sessions in all and the patrol is over.
    void PatrolFromTheMenu(int sessionsEnded);
    // Until no patrol runs and the line is free; false when it did not end.
    bool WaitForPatrolEnd(int timeoutMs = 120000);

    // ---- Files ----
    std::string Home() const;
    // $XDG_DATA_HOME/velumin, the default data folder root.
    std::string DataRoot() const;
    std::string MemberFolder(const std::string& id) const;
    static std::string ReadFile(const std::string& path);
    // True when one of the member's files holds the bytes.
    bool MemberFilesHold(const std::string& id, const std::string& bytes) const;

private:
    void WatchDialogs();
    void AnswerNext(QPointer<QDialog> dialog);

    QTemporaryDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_savedEnvironment;
    std::unique_ptr<CWorldHost> m_world;
    std::unique_ptr<CTelnetHost> m_host;
    CMessageQueue m_queue;
    std::unique_ptr<CQtMessagePump> m_pump;
    std::unique_ptr<CShellApp> m_app;
    QTimer m_watch;
    std::deque<DialogAnswer> m_answers;
    QPointer<QDialog> m_shown;  // the dialog answered last
    int m_shownFor = 0;         // watch ticks it has been up without an answer
    std::vector<std::string> m_unanswered;
};
