/*
 * Reports the start and end of a label edit by watching the view's delegate create and destroy its
 * editor.
 */
#include "settings/LabelEditWatch.h"

#include <QAbstractItemView>

CLabelEditWatch::CLabelEditWatch(QAbstractItemView* view, std::function<void(bool editing)> changed)
    : QStyledItemDelegate(view), m_changed(std::move(changed))
{
    // The view does not take ownership of a delegate; being its parent does that.
    view->setItemDelegate(this);
}

QWidget* CLabelEditWatch::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The flag keeps the calls paired, and no editor means no call.
    if (editor && !m_bEditing) {
        m_bEditing = true;
        m_changed(true);
    }
    return editor;
}

void CLabelEditWatch::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    if (m_bEditing) {
        m_bEditing = false;
        m_changed(false);
    }
}
