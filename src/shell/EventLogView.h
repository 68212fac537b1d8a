#pragma once
// The view of an event log window: one row per entry of the document's event
// log, with its date and time, its text and an image; it follows the log
// through the document's hints, copies the selected entry and offers the log's
// context menu.

#include <QTreeView>
#include <string>

#include "framework/CmdTarget.h"
#include "framework/View.h"

class CEventLogModel;
class CKavDoc;

inline constexpr uint32_t ID_EVENTLOG_CLEAR = 32868;
inline constexpr uint32_t ID_EVENTLOG_PROPERTIES = 32829;
inline constexpr int kEventLogTimeWidth = 148;
inline constexpr int kEventLogTextWidth = 640;

class CEventLogView : public QTreeView, public CView, public CCmdTarget {
    Q_OBJECT
public:
    explicit CEventLogView(CKavDoc& document, QWidget* parent = nullptr);
    ~CEventLogView() override;

    // The columns, then one row per entry with the last one in view.
    void OnInitialUpdate();
    // The two columns' width together: what the window needs to show them.
    int ColumnsWidth() const;
    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

    int GetSelectedRow() const;
    // The selected entry as one line: its time, a tab and its text (Shift-JIS),
    // cut on a character boundary to fit the copy block; empty with no selection.
    std::string GetSelectedLine() const;
    // Copies that line to the clipboard; nothing without a selection.
    void OnEditCopy();

    CEventLogModel& GetModel() const { return *m_pModel; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The Properties window follows the active window.
    void focusInEvent(QFocusEvent* event) override;

private:
    int TimeColumnWidth() const;
    void RegisterCommands();
    void ShowContextMenu(const QPoint& global);
    void RunCommand(uint32_t id);
    void ScrollToLastSoon();

    CKavDoc& m_doc;
    CEventLogModel* m_pModel;
    bool m_bScrollPending = false;
};
