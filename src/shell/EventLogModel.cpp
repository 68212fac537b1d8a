#include "shell/EventLogModel.h"

#include <QApplication>
#include <QStyle>

#include "platform/Codepage.h"
#include "store/DateTime.h"

CEventLogModel::CEventLogModel(const CEventLog& log, QObject* parent) : QAbstractTableModel(parent), m_log(log)
{
    QStyle* style = QApplication::style();
    m_info = style->standardIcon(QStyle::SP_MessageBoxInformation);
    m_error = style->standardIcon(QStyle::SP_MessageBoxCritical);
}

std::string CEventLogModel::FormatTime(const CEventLogEntry& entry)
{
    return FormatFileTimeString(0, entry.m_ftTime);
}

void CEventLogModel::Fill()
{
    beginResetModel();
    m_nRows = m_log.GetEventLogCount();
    endResetModel();
}

void CEventLogModel::EntryAdded(bool dropped)
{
    if (dropped && m_nRows > 0) {
        beginRemoveRows({}, 0, 0);
        --m_nRows;
        endRemoveRows();
    }
    beginInsertRows({}, m_nRows, m_nRows);
    ++m_nRows;
    endInsertRows();
    // A log that dropped several entries at once (one read with a higher
    // limit) tells of one; the rows follow the log rather than the hints.
    if (m_nRows != m_log.GetEventLogCount())
        Fill();
}

void CEventLogModel::Cleared()
{
    beginResetModel();
    m_nRows = 0;
    endResetModel();
}

int CEventLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

int CEventLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CEventLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::DecorationRole))
        return {};
    const std::optional<CEventLogEntry> entry = m_log.GetEventLogEntry(index.row());
    if (!entry)
        return {};
    if (role == Qt::DecorationRole)
        return index.column() == kTimeColumn ? QVariant(entry->m_nCategory == EVENTLOG_CATEGORY_ERROR ? m_error : m_info)
                                             : QVariant();
    const std::string& text = index.column() == kTimeColumn ? FormatTime(*entry) : entry->m_strText;
    return QString::fromStdString(Cp932ToUtf8(text));
}

QVariant CEventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == kTimeColumn ? QStringLiteral("日時") : QStringLiteral("ｲﾍﾞﾝﾄ");
}
