#pragma once
// The common base of the program's tree panes (places, subjects, address book
// folders): the folder commands (up, expand all, expand this), renaming and
// copying a node's label, the keyboard while a label is edited (every key but
// Enter and Escape goes to the editor, not to the menus' shortcuts), the right
// button during a drag, a double-click on a state image as a single click, and
// scrolling while something is dragged over the tree. It also owns the one
// font of all tree panes.

#include <QTreeView>
#include <string>

#include "framework/CmdTarget.h"
#include "framework/View.h"
#include "framework/qt/FontMapping.h"

inline constexpr uint32_t ID_GO_UP_FOLDER = 32908;
inline constexpr uint32_t ID_RENAME = 32770;
inline constexpr uint32_t ID_EXPAND_ALL = 32843;
inline constexpr uint32_t ID_EXPAND_THIS = 32940;
// A point this close to the top or the bottom scrolls the tree during a drag.
inline constexpr int DRAG_SCROLL_MARGIN = 12;

// The tree font, shared by every tree pane.
LogFont DefaultTreeLogFont();
const LogFont& GetTreeLogFont();
void SetTreeLogFont(const LogFont& font);
// The font back to its default, and made again.
void InitTreeFontDefaults();
// The font made again from the LOGFONT.
void RecreateTreeFont();
const QFont& GetTreeFont();

class CMyTreeView : public QTreeView, public CView, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMyTreeView(QWidget* parent = nullptr);
    ~CMyTreeView() override;

    bool IsEditing() const { return m_bEditing; }
    bool IsDragging() const { return m_bDragging; }
    void SetDragging(bool dragging) { m_bDragging = dragging; }

    void OnGoUpFolder();
    void OnRename();
    void OnExpandAll();
    void OnExpandThis();
    void OnEditCopy();
    // Expands the node, then each of its children in turn, all the way down.
    void ExpandAll(const QModelIndex& node);
    // During a drag: near the top the tree moves one node down, near the
    // bottom one node up; elsewhere nothing.
    void DragScroll(const QPoint& client);
    // The selected node's label (Shift-JIS), cut to fit the copy block.
    std::string GetSelectedText() const;

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

protected:
    using QTreeView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void RegisterCommands();
    bool IsOnStateImage(const QPoint& point) const;
    void SetEditing(bool editing);

    bool m_bEditing = false;
    bool m_bDragging = false;
};
