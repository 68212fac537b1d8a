/*
 * Builds a nested Qt menu from a flat list of rows, with a stack whose top is the submenu being
 * filled. Each command row goes through the targets twice, once for the handler and once for the
 * state, so the two can come from different targets. The state is read while building, so a menu
 * kept for later would show old marks.
 */
#include "shell/CommandMenu.h"

#include "framework/CmdTarget.h"

namespace {

CCmdTarget* HandlerOf(uint32_t id, const std::vector<CCmdTarget*>& targets)
{
    for (CCmdTarget* target : targets)
        if (target != nullptr && target->HasCommandHandler(id))
            return target;
    return nullptr;
}

void UpdateFromChain(CCmdUI& ui, const std::vector<CCmdTarget*>& targets)
{
    for (CCmdTarget* target : targets)
        if (target != nullptr && target->OnCmdMsg(ui.m_nID, &ui))
            return;
}

void AddCommand(QMenu& menu, const CommandMenuRow& row, const std::vector<CCmdTarget*>& targets)
{
    QAction* action = menu.addAction(QString::fromUtf8(row.utf8));
    CCmdTarget* handler = HandlerOf(row.id, targets);
    CCmdUI ui(row.id);
    UpdateFromChain(ui, targets);
    // A state that no update handler touched leaves the decision to the handler alone.
    action->setEnabled(handler != nullptr && (!ui.m_bEnableChanged || ui.m_bEnabled));
    if (ui.m_bCheckChanged) {
        action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
    }
    action->setData(row.id);
    const uint32_t id = row.id;
    // Holds a plain pointer, so the target must outlive the menu.
    QObject::connect(action, &QAction::triggered, &menu, [handler, id] {
        if (handler != nullptr)
            handler->OnCmdMsg(id, nullptr);
    });
}

}  // namespace

std::unique_ptr<QMenu> BuildCommandMenu(QWidget* owner, const std::vector<CommandMenuRow>& rows,
                                        const std::vector<CCmdTarget*>& targets)
{
    auto menu = std::make_unique<QMenu>(owner);
    std::vector<QMenu*> open{menu.get()};
    for (const CommandMenuRow& row : rows) {
        QMenu& current = *open.back();
        if (row.id == MENU_END) {
            // The outermost menu is never popped, so a surplus MENU_END does nothing.
            if (open.size() > 1)
                open.pop_back();
        } else if (row.id == 0 && row.utf8 != nullptr) {
            open.push_back(current.addMenu(QString::fromUtf8(row.utf8)));
        } else if (row.id == 0) {
            current.addSeparator();
        } else {
            AddCommand(current, row, targets);
        }
    }
    return menu;
}

void ShowCommandMenu(QWidget* owner, const QPoint& global, const std::vector<CommandMenuRow>& rows,
                     const std::vector<CCmdTarget*>& targets)
{
    BuildCommandMenu(owner, rows, targets)->exec(global);
}
