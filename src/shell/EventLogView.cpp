#include "shell/EventLogView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

#include "framework/Hints.h"
#include "framework/qt/CommonCommands.h"
#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "platform/Cp932.h"
#include "shell/EventLogModel.h"
#include "settings/ModelessPropSheet.h"
#include "shell/PropertiesWindow.h"
#include "store/KavDoc.h"

namespace {

struct MenuItem {
    uint32_t id;  // 0: a separator
    const char* text;
};

const MenuItem kContextMenu[] = {
    {ID_EDIT_COPY, "ｺﾋﾟｰ"}, {0, nullptr}, {ID_EVENTLOG_CLEAR, "すべて消去"}, {0, nullptr}, {ID_EVENTLOG_PROPERTIES, "ﾌﾟﾛﾊﾟﾃｨ"},
};

}  // namespace

CEventLogView::CEventLogView(CKavDoc& document, QWidget* parent)
    : QTreeView(parent), m_doc(document), m_pModel(new CEventLogModel(document.GetEventLog(), this))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // rows are laid out without asking each for its size
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(false);
    setModel(m_pModel);
    m_doc.AddView(this);
    RegisterCommands();
}

CEventLogView::~CEventLogView()
{
    m_doc.RemoveView(this);
}

void CEventLogView::OnInitialUpdate()
{
    setColumnWidth(CEventLogModel::kTimeColumn, TimeColumnWidth());
    setColumnWidth(CEventLogModel::kTextColumn, kEventLogTextWidth);
    m_pModel->Fill();
    scrollToBottom();
}

// The date and time with their seconds, beside the entry's picture, in the
// font the rows are drawn with.
int CEventLogView::TimeColumnWidth() const
{
    CEventLogEntry sample;
    sample.m_ftTime = GetLocalClockFileTime();
    const QString text = QString::fromStdString(Cp932ToUtf8(CEventLogModel::FormatTime(sample)));
    const int picture = iconSize().isValid() ? iconSize().width() : 16;
    // The allowance covers the row's margins and a digit wider than today's.
    const int needed = fontMetrics().horizontalAdvance(text + QStringLiteral("00")) + picture + 16;
    return std::max(kEventLogTimeWidth, needed);
}

int CEventLogView::ColumnsWidth() const
{
    return columnWidth(CEventLogModel::kTimeColumn) + columnWidth(CEventLogModel::kTextColumn);
}

void CEventLogView::OnUpdate(CView*, LPARAM hint, CHintObject*)
{
    switch (hint) {
    case HINT_EVENTLOG:
    case HINT_EVENTLOG_ROLLED:
        m_pModel->EntryAdded(hint == HINT_EVENTLOG_ROLLED);
        ScrollToLastSoon();
        break;
    case HINT_EVENTLOG_CLEARED:
        m_pModel->Cleared();
        break;
    case HINT_EVENTLOG_TRIMMED:
        m_pModel->Fill();
        scrollToBottom();
        break;
    case 0:
        viewport()->update();
        break;
    default:
        break;
    }
}

void CEventLogView::ScrollToLastSoon()
{
    // Entries come in bursts (a patrol's steps, a log read); laying the rows
    // out for each one would cost more than the entry itself.
    if (m_bScrollPending)
        return;
    m_bScrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bScrollPending = false;
            scrollToBottom();
        },
        Qt::QueuedConnection);
}

// ---- Copy ----

int CEventLogView::GetSelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::string CEventLogView::GetSelectedLine() const
{
    const int row = GetSelectedRow();
    const std::optional<CEventLogEntry> entry = row >= 0 ? m_doc.GetEventLog().GetEventLogEntry(row) : std::nullopt;
    if (!entry)
        return {};
    const std::string line = CEventLogModel::FormatTime(*entry) + '\t' + entry->m_strText;
    return line.substr(0, Cp932CutLength(line, COPY_BLOCK_BYTES - 1));
}

void CEventLogView::OnEditCopy()
{
    const std::string line = GetSelectedLine();
    if (line.empty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(Cp932ToUtf8(line)));
}

// ---- Commands and the context menu ----

void CEventLogView::RegisterCommands()
{
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CCmdUI& cmdUI) { cmdUI.Enable(GetSelectedRow() >= 0); });
    OnCommand(ID_EVENTLOG_CLEAR, [this] { m_doc.GetEventLog().ClearEventLog(); });
}

void CEventLogView::RunCommand(uint32_t id)
{
    // Through the main window, so that the command takes the whole route (the
    // Properties window is the main window's).
    setFocus();
    auto* frame = dynamic_cast<CMainFrameBase*>(window());
    if (frame && frame->ExecuteCommand(id))
        return;
    OnCmdMsg(id, nullptr);
}

void CEventLogView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    ShowWindowProperties(SELECTION_EVENTLOG);
}

void CEventLogView::ShowContextMenu(const QPoint& global)
{
    QMenu menu(this);
    for (const MenuItem& item : kContextMenu) {
        if (item.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.text));
        CCmdUI state(item.id);
        RouteCmdMsg({this}, item.id, &state);
        if (item.id == ID_EDIT_COPY)
            action->setEnabled(state.m_bEnabled);
        const uint32_t id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    menu.exec(global);
}

void CEventLogView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens just inside the view's top-left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    ShowContextMenu(at);
}
