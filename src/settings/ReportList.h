#pragma once
// The report lists of the sheets' pages: a flat list with titled columns of
// given widths and one selected row.

#include <initializer_list>
#include <utility>

class QGridLayout;
class QTreeWidget;
class QWidget;

QTreeWidget* MakeReportList(QWidget* parent, int id, std::initializer_list<std::pair<const char*, int>> columns);
// -1 when no row is selected.
int SelectedRow(const QTreeWidget* list);
// Selects the row and shows it; nothing for a row the list does not have.
void SelectRow(QTreeWidget* list, int row);
// The buttons below a list, from the given column on: {control id, text}.
// None of them is the page's default button.
void AddButtonRow(QWidget* page, QGridLayout* layout, int row, int column,
                  std::initializer_list<std::pair<int, const char*>> buttons);
