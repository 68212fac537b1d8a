/*
 * Filters the application's key events so that the member's accelerator table is consulted before
 * the menus' shortcuts and the focused widget. Each relevant event is first checked for belonging
 * to the main window, then looked up in the member's table and after that in the program's own. A
 * hit in either consumes the event, but only a hit in the member's table runs a command.
 */
#include "shell/MemberKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "settings/KeyboardPage.h"

namespace {

// FNOINVERT is masked out because it does not affect which key is meant.
bool SameKey(const AccelEntry& a, const AccelEntry& b)
{
    return a.key == b.key && (a.fVirt & ~FNOINVERT) == (b.fVirt & ~FNOINVERT);
}

const AccelEntry* Find(const std::vector<AccelEntry>& table, const AccelEntry& key)
{
    for (const AccelEntry& entry : table)
        if (SameKey(entry, key))
            return &entry;
    return nullptr;
}

}  // namespace

CMemberKeys::CMemberKeys(QWidget& window, Table table, Run run)
    : QObject(&window), m_window(window), m_table(std::move(table)), m_run(std::move(run))
{
    // The program's keys are copied once, whereas the member's table is fetched again at each
    // lookup, so edits to it apply at once.
    CopyAccelerators(m_program);
    qApp->installEventFilter(this);
}

std::optional<uint16_t> CMemberKeys::CommandOf(const QKeyEvent& event, bool& taken) const
{
    taken = false;
    const std::vector<AccelEntry>* table = m_table();
    if (table == nullptr)
        return std::nullopt;
    bool passOn = false;
    const std::optional<AccelEntry> key = AcceleratorOfKeyPress(event.key(), event.modifiers(), event.text(), passOn);
    if (!key)
        return std::nullopt;
    if (const AccelEntry* entry = Find(*table, *key)) {
        taken = true;
        return entry->cmd;
    }
    // The program's key stands in the menus as its shortcut; the member's
    // table no longer has it, so it does nothing.
    taken = Find(m_program, *key) != nullptr;
    return std::nullopt;
}

bool CMemberKeys::IsInWindow(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys stay with a modal dialog while one is open.
    return widget != nullptr && widget->window() == &m_window && QApplication::activeModalWidget() == nullptr;
}

bool CMemberKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !IsInWindow(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    bool taken = false;
    const std::optional<uint16_t> command = CommandOf(*key, taken);
    if (!taken)
        return false;
    // Taking the override keeps the menus' shortcuts out; the press that
    // follows runs the member's command.
    key->accept();
    if (type == QEvent::KeyPress && command)
        m_run(*command);
    // Returning true also keeps the press from travelling on to parent widgets.
    return true;
}
