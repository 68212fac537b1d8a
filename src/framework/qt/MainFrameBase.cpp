/*
 * Turns input, menu choices, timers and queued messages into commands, and keeps menus, toolbar
 * buttons and status panes in step with what the command targets report. A triggered action or a
 * posted WM_COMMAND ends in ExecuteCommand, which asks the route for the command's state and then
 * runs it along that same route. Menus refresh just before they open, while toolbar buttons and
 * panes wait for the idle pass that RequestIdle queues and RunIdleStep carries out, one step per
 * zero timer. One QAction per command id, kept in m_actions, serves menus and toolbars alike, so a
 * state set for one shows in the other.
 */
#include "framework/qt/MainFrameBase.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "framework/Document.h"
#include "framework/Messages.h"
#include "framework/View.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"

namespace {

// Bounds a chain of idle steps whose handler keeps returning true: the counts run from 0 to 999 at
// most.
constexpr int kMaxIdleSteps = 1000;
constexpr uint32_t kMinTimerMs = 10;
constexpr int kPanePadding = 12;
const char kCommandProperty[] = "veluminCommand";

QString ToScreen(const std::string& sjis)
{
    return QString::fromStdString(Cp932ToUtf8(sjis));
}

// Separators and submenu titles carry no command property and give 0, so 0 cannot serve as a real
// command id; UpdateMenu relies on this to pass over them.
uint32_t CommandOf(const QAction* action)
{
    const QVariant id = action->property(kCommandProperty);
    return id.isValid() ? id.toUInt() : 0;
}

// Menu items are refreshed when their menu opens, but buttons stay in view, so the idle pass uses
// this test to pick the actions it must keep current.
bool IsOnToolBar(const QAction* action)
{
    for (const QObject* o : action->associatedObjects())
        if (qobject_cast<const QToolBar*>(o) || qobject_cast<const QToolButton*>(o))
            return true;
    return false;
}

// Input and timers start a new idle pass; painting and the like do not, or the
// idle work's own repaints would keep it running.
bool StartsIdlePass(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

}  // namespace

// SetIndicators creates the message pane, so SetMessageText has a label from the start, and it
// also queues the first idle pass.
CMainFrameBase::CMainFrameBase(CMessageQueue& queue, QWidget* parent) : QMainWindow(parent), CWnd(queue)
{
    m_pMdiArea = new QMdiArea(this);
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { RequestIdle(); });
    // A filter on the application object sees the events of other windows too, so input in a
    // dialog also starts an idle pass.
    qApp->installEventFilter(this);
    SetIndicators({{0, {}}});
}

CMainFrameBase::~CMainFrameBase()
{
    qApp->removeEventFilter(this);
    // The children go with the QWidget part, after this part has gone: none of
    // their signals may reach this object then.
    disconnect(m_pMdiArea, nullptr, this, nullptr);
    for (const auto& [id, action] : m_actions)
        disconnect(action, nullptr, this, nullptr);
    // Destroying the timers stops them, so no timeout lambda can call into the frame while its
    // bases are torn down.
    m_timers.clear();
}

void CMainFrameBase::SetClientWidget(QWidget* client)
{
    // setCentralWidget deletes the widget it replaces. Taking the area out first and giving it
    // back to the frame as a plain child keeps m_pMdiArea valid for GetActiveChild and the other
    // methods that use it.
    takeCentralWidget();
    m_pMdiArea->setParent(this);
    m_pMdiArea->hide();
    setCentralWidget(client);
}

// ---- Commands and menus ----

void CMainFrameBase::SetCommandTable(const CCommandTable& table)
{
    // Actions made before the table arrived get their text and shortcut now; an action whose id
    // the new table lacks keeps what it had.
    m_commands = table;
    for (const auto& [id, action] : m_actions)
        if (const CommandInfo* info = m_commands.Find(id))
            ApplyCommandInfo(action, *info);
}

void CMainFrameBase::ApplyCommandInfo(QAction* action, const CommandInfo& info)
{
    action->setText(ToScreen(MenuTextLabel(info.text)));
    // A prompt may end in "\n" and the button's tip: the status bar shows the
    // part before it, the tip the part after.
    const size_t tip = info.prompt.find('\n');
    // For "Open a file\nOpen" the status tip is "Open a file" and the tool tip "Open". Without a
    // line break, tip is npos and substr returns the whole prompt.
    action->setStatusTip(ToScreen(info.prompt.substr(0, tip)));
    if (tip != std::string::npos)
        action->setToolTip(ToScreen(info.prompt.substr(tip + 1)));
    action->setShortcut(QKeySequence::fromString(QString::fromStdString(info.accelerator)));
    if (!info.accelerator.empty()) {
        // Accelerators work wherever the focus is inside the frame, as the
        // frame's accelerator table did, also for commands on no menu.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

// The action belongs to the frame, not to the menu or toolbar that asks for it first, so it
// outlives a menu that is rebuilt. Asking again for the same id returns the same pointer.
QAction* CMainFrameBase::GetAction(uint32_t id)
{
    if (const auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setProperty(kCommandProperty, id);
    if (const CommandInfo* info = m_commands.Find(id))
        ApplyCommandInfo(action, *info);
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_actions[id] = action;
    return action;
}

void CMainFrameBase::FillMenu(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator: menu->addSeparator(); break;
        case MenuEntry::Kind::Command: menu->addAction(GetAction(e.id)); break;
        case MenuEntry::Kind::Popup: menu->addMenu(BuildMenu(e, menu)); break;
        }
    }
}

QMenu* CMainFrameBase::BuildMenu(const MenuEntry& popup, QWidget* parent)
{
    auto* menu = new QMenu(ToScreen(popup.text), parent ? parent : this);
    FillMenu(menu, popup.children);
    // Each popup refreshes its own items as it opens. FillMenu and BuildMenu call each other for
    // nested popups, so a submenu is connected here as well and its parent need not update it.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    return menu;
}

void CMainFrameBase::BuildMenuBar(const std::vector<MenuEntry>& menus)
{
    QMenuBar* bar = menuBar();
    bar->clear();
    // Separators directly on the bar are passed over; only popups and plain commands are placed
    // there.
    for (const MenuEntry& e : menus) {
        if (e.kind == MenuEntry::Kind::Popup)
            bar->addMenu(BuildMenu(e, bar));
        else if (e.kind == MenuEntry::Kind::Command)
            bar->addAction(GetAction(e.id));
    }
}

// The comparison is exact and uses the text as BuildMenu set it, so the title must include any
// mnemonic mark the menu entry has. Without a match the result is null.
QMenu* CMainFrameBase::FindMenu(const std::string& sjisTitle) const
{
    const QString title = ToScreen(sjisTitle);
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

QToolBar* CMainFrameBase::AddToolBarCommands(const QString& name, const std::vector<uint32_t>& ids)
{
    QToolBar* bar = addToolBar(name);
    // QMainWindow identifies toolbars by object name when it saves and restores their layout, so
    // the names should differ between bars.
    bar->setObjectName(name);
    for (uint32_t id : ids) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(GetAction(id));
    }
    RequestIdle();
    return bar;
}

// The result is ordered from the most specific target to the most general, and it may hold null
// entries, for example when no application target is set or an object is not a CCmdTarget. Whoever
// walks the route must allow for that.
std::vector<CCmdTarget*> CMainFrameBase::GetCommandRoute() const
{
    std::vector<CCmdTarget*> route;
    CView* view = GetActiveView();
    if (view) {
        route.push_back(dynamic_cast<CCmdTarget*>(view));
        route.push_back(dynamic_cast<CCmdTarget*>(view->GetDocument()));
    }
    if (QMdiSubWindow* child = GetActiveChild()) {
        auto* frame = dynamic_cast<CCmdTarget*>(child);
        auto* inner = child->widget() ? dynamic_cast<CCmdTarget*>(child->widget()) : nullptr;
        // When the child's widget is itself the active view it is already at the front of the
        // route; adding it again would ask it twice.
        if (inner && inner != dynamic_cast<CCmdTarget*>(view))
            route.push_back(inner);
        route.push_back(frame);
    }
    route.push_back(const_cast<CMainFrameBase*>(this));
    route.push_back(m_pAppTarget);
    return route;
}

// Passing a CCmdUI makes the routing a question; ExecuteCommand passes null to run the command
// instead.
CCmdUI CMainFrameBase::QueryCommandState(uint32_t id) const
{
    CCmdUI cmdUI(id);
    RouteCmdMsg(GetCommandRoute(), id, &cmdUI);
    return cmdUI;
}

bool CMainFrameBase::ExecuteCommand(uint32_t id, LPARAM lParam)
{
    // The route is built once, so the targets asked for the state are the ones that get the
    // command, even if the focus moves between the two calls.
    const std::vector<CCmdTarget*> route = GetCommandRoute();
    CCmdUI state(id);
    RouteCmdMsg(route, id, &state);
    // Only an explicit disable blocks the command. If no update handler touched the enabled state,
    // the command is still offered to the route, and the result tells whether something ran it.
    if (state.m_bEnableChanged && !state.m_bEnabled)
        return false;
    // A handler may run another command through this method. Saving and restoring the value gives
    // the outer handler its own lParam back once the inner command returns.
    const LPARAM previous = m_nCommandLParam;
    m_nCommandLParam = lParam;
    const bool ran = RouteCmdMsg(route, id, nullptr);
    m_nCommandLParam = previous;
    RequestIdle();
    return ran;
}

// Only the aspects an update handler set are copied, so the others keep their present value on the
// action.
void CMainFrameBase::ApplyCmdUI(QAction* action, const CCmdUI& cmdUI)
{
    if (cmdUI.m_bEnableChanged)
        action->setEnabled(cmdUI.m_bEnabled);
    if (cmdUI.m_bCheckChanged) {
        // setChecked has no effect on an action that is not checkable, so this comes first.
        // Setting the check emits toggled, not triggered, and therefore does not run the command.
        action->setCheckable(true);
        action->setChecked(cmdUI.m_nCheck != 0);
    }
    if (cmdUI.m_bTextChanged) {
        action->setText(ToScreen(MenuTextLabel(cmdUI.m_strText)));
    }
}

void CMainFrameBase::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        const uint32_t id = CommandOf(action);
        if (id != 0)
            ApplyCmdUI(action, QueryCommandState(id));
    }
}

// ---- Children ----

QMdiSubWindow* CMainFrameBase::AddChild(QWidget* child)
{
    QMdiSubWindow* sub = m_pMdiArea->addSubWindow(child);
    RequestIdle();
    return sub;
}

QMdiSubWindow* CMainFrameBase::GetActiveChild() const
{
    return m_pMdiArea->currentSubWindow();
}

CView* CMainFrameBase::GetActiveView() const
{
    QMdiSubWindow* child = GetActiveChild();
    if (!child)
        return nullptr;
    // Walks from the focus widget up towards the child frame, so the innermost view wins when
    // views are nested. If the focus is outside the child, no widget on the way passes the
    // ancestor test and the child's own widget decides.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == child)
            break;
        if (child->isAncestorOf(w))
            if (auto* view = dynamic_cast<CView*>(w))
                return view;
    }
    return child->widget() ? dynamic_cast<CView*>(child->widget()) : nullptr;
}

// ---- Status bar ----

void CMainFrameBase::SetIndicators(const std::vector<StatusPane>& panes)
{
    for (const Pane& p : m_panes) {
        // removeWidget only takes the label off the bar and hides it; it still has to be deleted.
        statusBar()->removeWidget(p.label);
        delete p.label;
    }
    m_panes.clear();
    for (size_t i = 0; i < panes.size(); ++i) {
        auto* label = new QLabel(statusBar());
        if (i == 0) {
            statusBar()->addWidget(label, 1);
        } else {
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            label->setAlignment(Qt::AlignCenter);
            // The width follows the sample in the label's own font: a sample 30 pixels wide gives
            // a pane of at least 42.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(ToScreen(panes[i].sample)) + kPanePadding);
            statusBar()->addPermanentWidget(label);
        }
        m_panes.push_back({panes[i].id, label});
    }
    RequestIdle();
}

void CMainFrameBase::SetMessageText(const std::string& sjis)
{
    if (m_panes.empty())
        return;
    // A menu's prompt still shown over the pane would be drawn under the new
    // text: the new text takes the pane.
    statusBar()->clearMessage();
    m_panes.front().label->setText(ToScreen(sjis));
    // Draws at once instead of waiting for the event loop, so the text shows even when the caller
    // goes on with long work.
    m_panes.front().label->repaint();
}

void CMainFrameBase::SetMessageTextId(uint32_t stringId)
{
    SetMessageText(LoadString(stringId));
}

QString CMainFrameBase::GetPaneText(int index) const
{
    return index >= 0 && index < GetPaneCount() ? m_panes[index].label->text() : QString();
}

bool CMainFrameBase::IsPaneEnabled(int index) const
{
    return index >= 0 && index < GetPaneCount() && m_panes[index].label->isEnabled();
}

// ---- Timers ----

uint32_t CMainFrameBase::SetTimer(uint32_t id, uint32_t ms)
{
    auto& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // RequestIdle only queues a step, so it may come before OnTimer. Nothing is touched after
        // OnTimer returns, which lets the handler kill its own timer.
        connect(timer.get(), &QTimer::timeout, this, [this, id] {
            RequestIdle();
            OnTimer(id);
        });
    }
    // A period of 0 would fire without pause; the system's timers never went
    // below their minimum either.
    timer->start(static_cast<int>(std::clamp<uint32_t>(ms, kMinTimerMs, INT32_MAX)));
    return id;
}

bool CMainFrameBase::KillTimer(uint32_t id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    // Killed from its own handler: the timer object must outlive that call.
    it->second->stop();
    // Once the entry is gone HasTimer is false at once, and setting the same id again, even inside
    // the handler, makes a new timer object.
    it->second.release()->deleteLater();
    m_timers.erase(it);
    return true;
}

bool CMainFrameBase::HasTimer(uint32_t id) const
{
    return m_timers.contains(id);
}

// ---- Idle ----

void CMainFrameBase::RequestIdle()
{
    // Resetting the count makes the next step a count 0 step, the one that refreshes buttons and
    // panes. Many requests before that step collapse into a single queued step.
    m_bIdlePending = true;
    m_nIdleCount = 0;
    ScheduleIdleStep();
}

// A zero timer runs once the events already waiting have been handled, which
// is when the program has nothing left to do.
void CMainFrameBase::ScheduleIdleStep()
{
    if (m_bIdleScheduled)
        return;
    m_bIdleScheduled = true;
    QTimer::singleShot(0, this, &CMainFrameBase::RunIdleStep);
}

void CMainFrameBase::RunIdleStep()
{
    m_bIdleScheduled = false;
    // RunIdle may have done the work since this step was queued; it clears the flag, and the step
    // then ends here.
    if (!m_bIdlePending)
        return;
    const int count = m_nIdleCount++;
    // Cleared before OnIdle so that a request made during the step can be told apart afterwards.
    // Such a request has already reset the count and queued a step, so the chain is continued
    // below only when the flag is still clear.
    m_bIdlePending = false;
    if (OnIdle(count) && count + 1 < kMaxIdleSteps && !m_bIdlePending) {
        m_bIdlePending = true;
        m_nIdleCount = count + 1;
        ScheduleIdleStep();
    }
}

void CMainFrameBase::RunIdle()
{
    for (int count = 0; count < kMaxIdleSteps; ++count)
        if (!OnIdle(count))
            break;
    // Also drops requests made by the steps themselves; a step still queued in the event loop
    // finds nothing to do.
    m_bIdlePending = false;
    m_nIdleCount = 0;
}

bool CMainFrameBase::OnIdle(int count)
{
    // Only the first step asks the targets, so a long chain of handler steps does not repeat the
    // queries.
    if (count == 0)
        UpdateIdleCommands();
    return m_idleHandler ? m_idleHandler(count) : false;
}

void CMainFrameBase::UpdateIdleCommands()
{
    for (const auto& [id, action] : m_actions)
        if (IsOnToolBar(action))
            ApplyCmdUI(action, QueryCommandState(id));
    // Pane 0 holds the message text and is set by SetMessageText, so the update handlers start at
    // pane 1.
    for (size_t i = 1; i < m_panes.size(); ++i) {
        CCmdUI cmdUI(m_panes[i].id);
        // Only a pane's own update handler speaks for it.
        const std::vector<CCmdTarget*> route = GetCommandRoute();
        // The walk stops at the first target that answers for the pane's id. If none does, the
        // pane keeps its present text and state.
        bool handled = false;
        for (CCmdTarget* t : route)
            if (t && (handled = t->OnCmdMsg(m_panes[i].id, &cmdUI)))
                break;
        if (!handled)
            continue;
        QLabel* label = m_panes[i].label;
        // A handler that leaves the enabled state alone counts as enabling the pane. A disabling
        // one empties it even if it also set a text.
        const bool enabled = !cmdUI.m_bEnableChanged || cmdUI.m_bEnabled;
        label->setEnabled(enabled);
        // A disabled pane shows nothing, as the status bar always did.
        if (!enabled)
            label->clear();
        else if (cmdUI.m_bTextChanged)
            label->setText(ToScreen(cmdUI.m_strText));
    }
}

// ---- Messages ----

LRESULT CMainFrameBase::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    RequestIdle();
    if (message == WM_COMMAND) {
        // The command id is the low 16 bits of wParam: 0x00018005 gives 0x8005. The result is 0
        // whether or not the command ran.
        ExecuteCommand(static_cast<uint32_t>(wParam & 0xFFFF), lParam);
        return 0;
    }
    return OnMessage(message, wParam, lParam);
}

bool CMainFrameBase::eventFilter(QObject* watched, QEvent* event)
{
    // The request is made before the target sees the event, but the step is only queued; the event
    // then goes on to its receiver as usual.
    if (StartsIdlePass(event->type()))
        RequestIdle();
    return QMainWindow::eventFilter(watched, event);
}
