#pragma once
// The list-editing pages disable some buttons while a row's label is being
// edited; Qt's list views say when an edit ends but not when one starts, so
// their delegate is replaced by one that says both.

#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

class CLabelEditWatch : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Calls changed(true) when a label edit starts and changed(false) when it ends.
    CLabelEditWatch(QAbstractItemView* view, std::function<void(bool editing)> changed);
    bool IsEditing() const { return m_bEditing; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    std::function<void(bool)> m_changed;
    mutable bool m_bEditing = false;
};
