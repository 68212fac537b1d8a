#pragma once
// A context menu over the command chain: each item is enabled and checked as
// the first target with an update handler says, and an item whose command no
// target handles is shown disabled, so that nothing offered pretends to work.

#include <QMenu>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <vector>

class CCmdTarget;
class QWidget;

inline constexpr uint32_t MENU_END = 0xFFFFFFFFu;  // ends the submenu opened last

struct CommandMenuRow {
    uint32_t id = 0;             // 0: a separator, or, with a text, the start of a submenu
    const char* utf8 = nullptr;  // the menu text
};

// The menu, its items set from the targets in order; a chosen item runs its
// command on the first target that handles it.
std::unique_ptr<QMenu> BuildCommandMenu(QWidget* owner, const std::vector<CommandMenuRow>& rows,
                                        const std::vector<CCmdTarget*>& targets);
void ShowCommandMenu(QWidget* owner, const QPoint& global, const std::vector<CommandMenuRow>& rows,
                     const std::vector<CCmdTarget*>& targets);
