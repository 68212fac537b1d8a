/*
 * Builds flat single-selection lists and button rows for pages, and translates between a list's
 * selection and a row number. The two row functions agree on -1 for no selection, so a result of
 * SelectedRow can be handed to SelectRow unchecked.
 */
#include "settings/ReportList.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTreeWidget>

#include "framework/qt/MyDialog.h"
#include "settings/SheetText.h"

QTreeWidget* MakeReportList(QWidget* parent, int id, std::initializer_list<std::pair<const char*, int>> columns)
{
    auto* list = new QTreeWidget(parent);
    CMyDialog::SetControlId(list, id);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformRowHeights(true);
    QStringList titles;
    for (const auto& column : columns)
        titles << Tr(column.first);
    // The header labels create the columns, so they must be set before the widths below can take
    // effect.
    list->setHeaderLabels(titles);
    int i = 0;
    for (const auto& column : columns)
        list->setColumnWidth(i++, column.second);
    return list;
}

int SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

void SelectRow(QTreeWidget* list, int row)
{
    // topLevelItem returns null for a negative row or one past the end, and the selection then
    // stays as it was.
    if (QTreeWidgetItem* item = list->topLevelItem(row)) {
        list->setCurrentItem(item);
        item->setSelected(true);
        list->scrollToItem(item);
    }
}

void AddButtonRow(QWidget* page, QGridLayout* layout, int row, int column,
                  std::initializer_list<std::pair<int, const char*>> buttons)
{
    for (const auto& [id, text] : buttons) {
        auto* button = new QPushButton(Tr(text), page);
        // A push button in a dialog is auto-default unless told otherwise, and Enter could then
        // press it.
        button->setAutoDefault(false);
        CMyDialog::SetControlId(button, id);
        // The column moves on by one for each button, so a row starting at column 1 with three
        // buttons fills columns 1 to 3.
        layout->addWidget(button, row, column++);
    }
}
