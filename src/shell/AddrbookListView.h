#pragma once
// The right pane of the address book window: the entries of one folder, with
// the folders first, in index order or by one column's text. The member edits,
// reorders, deletes and moves the selected entries here, drags addresses onto
// the folder tree, and starts a mail to them. Every change goes through the
// document; the pane follows its hints.

#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/View.h"

class CAddrArray;
class CAddrbookFrame;
class CKavDoc;

class CAddrbookListView : public QTreeWidget, public CView, public CCmdTarget {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 5;
    static constexpr int STYLE_SMALL_ICONS = 2;
    static constexpr int STYLE_DETAILS = 1;

    CAddrbookListView(CKavDoc& doc, CAddrbookFrame& frame, QWidget* parent = nullptr);
    ~CAddrbookListView() override;

    // The folder's children, one row each (item data: the entry's index), sorted.
    void ShowFolder(int32_t index);
    int32_t GetFolder() const { return m_nFolder; }
    // -1 none (index order), else the column 0 to 4.
    int GetSortColumn() const { return m_nSortColumn; }
    void SetSortColumn(int column);
    int GetListStyle() const { return m_nStyle; }
    void SetListStyle(int style);

    // The selected entries' indexes, in row order.
    std::vector<int32_t> GetSelectedEntries() const;
    // The row of the entry, -1 when it is not shown.
    int RowOf(int32_t index) const;
    void SelectEntries(const std::vector<int32_t>& indexes);
    int32_t EntryAt(int row) const;

    bool CanMoveUp() const;
    bool CanMoveDown() const;
    void OnMoveUp();
    void OnMoveDown();
    // The selected addresses to the folder; nothing when it is the one shown.
    void MoveSelectedToFolder(int32_t folder);
    void OnDelete();
    void OnProperties();
    void OnMoveTo();
    void OnSendMail();
    // The names of the selection (folders give every address below them),
    // "," between them.
    std::string CollectSelectedNames() const;

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;
    // The profile's "style", "sort" and, in details, the column widths.
    void SaveSettings() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void RegisterCommands();
    void LoadSettings();
    void ShowRow(QTreeWidgetItem* item);
    void Sort();
    void MoveSelected(bool up);

    CKavDoc& m_doc;
    CAddrbookFrame& m_frame;
    int m_nSortColumn = -1;
    int m_nStyle = STYLE_DETAILS;
    int32_t m_nFolder = 0;
};

// What a drag of addresses carries: the address book's own format.
inline constexpr const char* ADDR_DRAG_FORMAT = "application/x-velumin-addresses";
