/*
 * Fills a toolbar from indexes into the button table. Create checks the indexes, sets the docking
 * rules and hands over to SetButtons, which rebuilds the bar and can be called again later with
 * another list. Each button is the frame's action for its command, so icon, text and state are
 * shared with whatever else shows that action. CommandAt and ButtonCorner go the other way,
 * between a screen position and a command, through the id stored as a property on the action.
 */
#include "shell/FlatToolBar.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

#include "framework/qt/MainFrameBase.h"
#include "framework/qt/ThemeIcon.h"
#include "platform/Codepage.h"
#include "shell/ToolBarButtons.h"
#include "shell/ToolBarIcons.h"
#include "settings/KeyboardCommands.h"

namespace {

constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;

// "ﾌﾟﾛﾊﾟﾃｨ(&R)" and "検索(&F)..." become "ﾌﾟﾛﾊﾟﾃｨ" and "検索". None of these bytes
// can be the second byte of a double-byte character.
std::string WithoutMnemonic(const std::string& label)
{
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        // For "検索(&F)..." the index jumps to the closing bracket and the loop's increment steps
        // past it, leaving "検索..."; the dots go at the end. Without a closing bracket the "(" is
        // kept and only the "&" is dropped.
        if (label.compare(i, 2, "(&") == 0) {
            const size_t close = label.find(')', i);
            if (close != std::string::npos) {
                i = close;
                continue;
            }
        }
        if (label[i] == '&')
            continue;
        out += label[i];
    }
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace

CFlatToolBar::CFlatToolBar(CMainFrameBase& frame) : QToolBar(&frame), m_frame(frame)
{
    setIconSize(QSize(kImageWidth, kImageHeight));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

bool CFlatToolBar::Create(uint32_t controlId, const QString& title, const std::vector<int>& buttons, bool adjustable)
{
    // The whole list is checked before anything is changed, so a refused call leaves the toolbar
    // as it was.
    for (int b : buttons)
        if (b != kToolBarSeparator && (b < 0 || b >= kToolBarButtonCount))
            return false;
    m_bAdjustable = adjustable;
    setMovable(adjustable);
    setFloatable(adjustable);
    setAllowedAreas(adjustable ? Qt::AllToolBarAreas : Qt::TopToolBarArea);
    SetControlId(controlId);
    setWindowTitle(title);
    SetButtons(buttons);
    return true;
}

void CFlatToolBar::SetControlId(uint32_t id)
{
    m_nControlId = id;
    // The docking state knows a toolbar by this name.
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
}

void CFlatToolBar::SetButtons(const std::vector<int>& buttons)
{
    // The actions and m_buttons are emptied together, because both are rebuilt from the same list
    // below.
    clear();
    m_buttons.clear();
    for (int b : buttons) {
        if (b == kToolBarSeparator) {
            addSeparator();
        } else if (b >= 0 && b < kToolBarButtonCount) {
            // The action is shared, so only empty fields are filled in; an icon, text or prompt
            // set elsewhere is kept.
            QAction* action = m_frame.GetAction(GetToolBarButton(b).id);
            if (action->icon().isNull())
                action->setIcon(ButtonIcon(b));
            if (action->text().isEmpty())
                action->setText(ButtonText(b));
            // A command of a pane has no menu entry to lend its prompt; the
            // keyboard catalogue names and describes every command.
            if (action->statusTip().isEmpty())
                if (const KeyboardCommand* known = FindKeyboardCommand(static_cast<uint16_t>(GetToolBarButton(b).id)))
                    action->setStatusTip(QString::fromUtf8(known->description));
            addAction(action);
        } else {
            // Create refuses a list with an index outside the table, but a direct call skips such
            // an entry, and m_buttons then lists only what was really added.
            continue;
        }
        m_buttons.push_back(b);
    }
    m_frame.RequestIdle();
}

uint32_t CFlatToolBar::CommandAt(const QPoint& globalPos) const
{
    if (!isVisible())
        return 0;
    for (QAction* action : actions()) {
        QWidget* w = widgetForAction(action);
        // The point is converted to the button's own coordinates, since rect() starts at 0,0. A
        // separator carries no command property, so a point on one also gives 0.
        if (w && w->isVisible() && w->rect().contains(w->mapFromGlobal(globalPos)))
            return action->property("veluminCommand").toUInt();
    }
    return 0;
}

bool CFlatToolBar::ButtonCorner(uint32_t id, QPoint& globalPos) const
{
    for (QAction* action : actions()) {
        if (action->property("veluminCommand").toUInt() != id)
            continue;
        // An action may have no visible widget here, for instance when the bar is too short to
        // show it; then no corner is reported.
        if (QWidget* w = widgetForAction(action); w && w->isVisible()) {
            globalPos = w->mapToGlobal(w->rect().bottomLeft());
            return true;
        }
    }
    return false;
}

QIcon CFlatToolBar::ButtonIcon(int index)
{
    const char* name = ToolBarIconName(GetToolBarButton(index).id);
    return name ? ThemeIcon(name) : QIcon();
}

QString CFlatToolBar::ButtonText(int index) const
{
    const uint32_t id = GetToolBarButton(index).id;
    // The menu text comes first and the keyboard catalogue second. A label that is empty once its
    // mnemonic is removed also falls through to the catalogue, and a command unknown to both gets
    // an empty text.
    if (const CommandInfo* info = m_frame.GetCommandTable().Find(id)) {
        const std::string label = WithoutMnemonic(MenuTextLabel(info->text));
        if (!label.empty())
            return QString::fromStdString(Cp932ToUtf8(label));
    }
    if (const KeyboardCommand* known = FindKeyboardCommand(static_cast<uint16_t>(id)))
        return QString::fromUtf8(known->name);
    return {};
}
