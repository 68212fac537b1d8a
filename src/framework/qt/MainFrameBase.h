#pragma once
// The base of the program's main window: a QMainWindow with a multiple-document
// area, menus and toolbar buttons made from a command table, status bar panes,
// numbered timers and the routing of commands with their update handlers.
//
// It is also the receiver that workers address (a CWnd of the UI thread's
// queue): WM_COMMAND posted to it runs the command as a menu choice would, and
// every other message goes to OnMessage.
//
// Routing: a command goes to the active view, its document, the active child
// frame, this frame and the application, and the first that has a handler runs
// it. The same chain is asked for the state of each command whenever a menu is
// about to be shown and, for the toolbar buttons and the status panes, when the
// program is idle. A command whose update handler disables it does not run, even
// from a key or a posted WM_COMMAND.

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/Wnd.h"
#include "framework/qt/CommandTable.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class CDocument;
class CView;

// One status bar pane: its indicator id (0 for the message pane, which must come
// first) and the sample text (Shift-JIS) whose width the pane takes.
struct StatusPane {
    uint32_t id = 0;
    std::string sample;
};

class CMainFrameBase : public QMainWindow, public CWnd, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMainFrameBase(CMessageQueue& queue, QWidget* parent = nullptr);
    ~CMainFrameBase() override;

    // Commands and menus. The actions exist once per command and are shared by
    // the menus and the toolbars.
    void SetCommandTable(const CCommandTable& table);
    const CCommandTable& GetCommandTable() const { return m_commands; }
    QAction* GetAction(uint32_t id);  // made on first use (text from the table)
    void BuildMenuBar(const std::vector<MenuEntry>& menus);
    QMenu* BuildMenu(const MenuEntry& popup, QWidget* parent = nullptr);
    QMenu* FindMenu(const std::string& sjisTitle) const;  // a top-level menu by its title
    QToolBar* AddToolBarCommands(const QString& name, const std::vector<uint32_t>& ids);  // 0 is a separator

    // The command route (see above); the application is set by its object.
    void SetAppTarget(CCmdTarget* app) { m_pAppTarget = app; }
    virtual std::vector<CCmdTarget*> GetCommandRoute() const;
    // Runs the command unless its update handler disables it; true when it ran.
    // lParam is what the sender gave with it (GetCommandLParam in the handler).
    bool ExecuteCommand(uint32_t id, LPARAM lParam = 0);
    LPARAM GetCommandLParam() const { return m_nCommandLParam; }
    // The state of one command along the route.
    CCmdUI QueryCommandState(uint32_t id) const;
    // Asks the state of every command of the menu and sets its items.
    void UpdateMenu(QMenu* menu);

    // The multiple-document area and its children.
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    QMdiSubWindow* AddChild(QWidget* child);
    // A frame of one client instead of child windows: the widget takes the
    // area's place (the area stays, hidden and empty).
    void SetClientWidget(QWidget* client);
    QMdiSubWindow* GetActiveChild() const;  // the current child, also while the frame is not active
    // The view with the focus inside the active child, else the child's own
    // widget when that is a view.
    virtual CView* GetActiveView() const;

    // Status bar.
    void SetIndicators(const std::vector<StatusPane>& panes);
    void SetMessageText(const std::string& sjis);  // pane 0, repainted at once
    void SetMessageTextId(uint32_t stringId);
    QString GetPaneText(int index) const;
    bool IsPaneEnabled(int index) const;
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }

    // Timers by id: setting an id again restarts it with the new period (at
    // least 10 ms). A timer may be killed from its own OnTimer.
    uint32_t SetTimer(uint32_t id, uint32_t ms);
    bool KillTimer(uint32_t id);
    bool HasTimer(uint32_t id) const;

    // Idle work: runs once the events waiting have been handled after input, a
    // command, a timer or a queued message. Counts start at 0 and rise while
    // OnIdle returns true.
    void RequestIdle();
    // Runs the idle steps now (counts 0, 1, ... until false, at most 1000).
    void RunIdle();
    using IdleHandler = std::function<bool(int count)>;
    void SetIdleHandler(IdleHandler handler) { m_idleHandler = std::move(handler); }
    // Sets the toolbar buttons and the status panes from their update handlers.
    void UpdateIdleCommands();

protected:
    // Count 0 updates the buttons and panes; then the idle handler. true asks
    // for another step.
    virtual bool OnIdle(int count);
    virtual void OnTimer(uint32_t id) {}
    // Messages other than WM_COMMAND from the queue.
    virtual LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) { return 0; }
    LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyCmdUI(QAction* action, const CCmdUI& cmdUI);
    void ApplyCommandInfo(QAction* action, const CommandInfo& info);
    void FillMenu(QMenu* menu, const std::vector<MenuEntry>& entries);
    void ScheduleIdleStep();
    void RunIdleStep();

    CCommandTable m_commands;
    std::map<uint32_t, QAction*> m_actions;
    QMdiArea* m_pMdiArea = nullptr;
    CCmdTarget* m_pAppTarget = nullptr;
    LPARAM m_nCommandLParam = 0;

    struct Pane {
        uint32_t id;
        QLabel* label;
    };
    std::vector<Pane> m_panes;
    std::map<uint32_t, std::unique_ptr<QTimer>> m_timers;

    IdleHandler m_idleHandler;
    bool m_bIdlePending = false;    // something happened since the last idle pass
    bool m_bIdleScheduled = false;  // a step is queued in the event loop
    int m_nIdleCount = 0;
};
