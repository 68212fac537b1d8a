#pragma once
// The query result window: a tool window of the main window holding the list
// of the document's last results. A row opens its entry in the browser, and
// can be marked, copied, sorted and walked with the main window's next and
// previous result commands. Closing the window only hides it.

#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "framework/CmdTarget.h"
#include "shell/QueryRows.h"

class CKavDoc;

inline constexpr uint32_t ID_QUERY_REFRESH = 33006;
inline constexpr uint32_t ID_QUERY_CLOSE = 33008;
inline constexpr uint32_t ID_QUERY_JUMP = 33014;
inline constexpr uint32_t ID_QUERY_MARK = 33016;
inline constexpr uint32_t ID_QUERY_COPY = 32839;
inline constexpr uint32_t ID_QUERY_INVERT_MARKS = 32986;
inline constexpr uint32_t ID_QUERY_SORT_ORDER = 33000;
inline constexpr uint32_t ID_QUERY_SORT_NUMBER = 33001;
inline constexpr uint32_t ID_QUERY_SORT_TITLE = 33002;
inline constexpr uint32_t ID_QUERY_SORT_HANDLE = 33003;
inline constexpr uint32_t ID_QUERY_SORT_DATE = 33005;
inline constexpr uint32_t ID_QUERY_SORT_PLACE = 33007;

// The rows on request: texts and pictures are read from the row array when
// drawn, in the order of the sort column.
class CQueryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetRows(std::vector<QueryRow> rows, int sortColumn);
    void Sort(int column);
    void UpdateRow(int row, QueryRow value);
    const QueryRow* RowAt(int row) const;
    int RowCount() const { return static_cast<int>(m_order.size()); }

private:
    std::vector<QueryRow> m_rows;
    std::vector<int32_t> m_order;  // the rows' indexes in display order
    int m_nSortColumn = QUERY_COLUMN_ORDER;
};

class CQueryListCtrl : public QTreeView, public CCmdTarget {
    Q_OBJECT
public:
    CQueryListCtrl(CKavDoc& doc, QWidget* parent);

    // The document's results anew (with invert, the marks of their entries
    // toggled first).
    void Fill(bool invert = false);
    int GetSortColumn() const { return m_nSortColumn; }
    void SortBy(int column);
    int GetSelectedRow() const;  // display row, -1 none
    void SelectRow(int row);
    const QueryRow* SelectedRow() const;
    CQueryListModel& GetModel() const { return *m_pModel; }

    // The selected row's entry in the browser; false when it is gone.
    bool Jump();
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    void GoNext();
    void GoPrevious();
    void ToggleMark();
    void Copy();
    std::vector<CCmdTarget*> CommandTargets();
    void ShowContextMenu(const QPoint& global);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RegisterCommands();
    void RefreshSelectedRow();

    CKavDoc& m_doc;
    CQueryListModel* m_pModel;
    int m_nSortColumn = QUERY_COLUMN_ORDER;
};

class CQueryFrame : public QWidget {
    Q_OBJECT
public:
    // owner: the main window, whose tool window this is.
    CQueryFrame(CKavDoc& doc, QWidget* owner);

    CQueryListCtrl* GetList() const { return m_pList; }
    CKavDoc& GetDocument() const { return m_doc; }
    // The title for the document's query and its number of results.
    void UpdateTitle();
    // The window's rectangle from the document when it lies on the work area,
    // else the first one.
    void PlaceFromDocument();
    QRect FirstRect(const QRect& work) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RecordRect();

    CKavDoc& m_doc;
    CQueryListCtrl* m_pList;
};

// The title 'ｸｴﾘｰ結果 - "%s" (%d個見つかりました)' (Shift-JIS), with the note
// of the limit from QUERY_RESULT_LIMIT results on.
std::string QueryResultsTitle(const std::string& query, size_t count);
