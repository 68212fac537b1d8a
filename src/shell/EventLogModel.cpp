/*
 * Presents the event log to Qt as a flat table of two columns, time and text. The only state kept
 * is a row count, which Fill, EntryAdded and Cleared change between Qt's begin and end calls so
 * that attached views stay in step. A row number is also the entry's index in the log, and data
 * fetches the entry anew on each request.
 */
#include "shell/EventLogModel.h"

#include <algorithm>
#include <iterator>

#include "framework/qt/ThemeIcon.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"

namespace {

// Entries the log files as errors (they sound as such) that tell good news or
// a change, not a failure.
constexpr uint32_t kAddedIds[] = {18320, 18322, 30219, 30220, IDS_PATIO_ROOM_ADDED};
constexpr uint32_t kChangedIds[] = {30217, 30218, 30221, 30222};

bool IsOneOf(uint32_t id, const uint32_t* first, const uint32_t* last)
{
    return std::find(first, last, id) != last;
}

}  // namespace

CEventLogModel::CEventLogModel(const CEventLog& log, QObject* parent) : QAbstractTableModel(parent), m_log(log) {}

const char* CEventLogModel::IconName(const CEventLogEntry& entry)
{
    // The id lists go before the category, so entry 18320 gets "list-add" even when it is filed as
    // an error.
    if (IsOneOf(entry.m_nId, std::begin(kAddedIds), std::end(kAddedIds)))
        return "list-add";
    if (IsOneOf(entry.m_nId, std::begin(kChangedIds), std::end(kChangedIds)))
        return "dialog-warning";
    return entry.m_nCategory == EVENTLOG_CATEGORY_ERROR ? "dialog-error" : "dialog-information";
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
    // The removal is announced before the insertion, each with its own count: 500 rows drop row 0
    // to 499, then the new row goes in at index 499 and makes 500 again.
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
    // Answers with the announced count, not the log's own, because Qt requires the two to change
    // together. A valid parent is a row, and rows have no children.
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
    // The log may already be shorter than the announced rows; such a row is drawn blank.
    const std::optional<CEventLogEntry> entry = m_log.GetEventLogEntry(index.row());
    if (!entry)
        return {};
    if (role == Qt::DecorationRole)
        return index.column() == kTimeColumn ? QVariant(ThemeIcon(IconName(*entry))) : QVariant();
    // The conditional yields a temporary string in both cases, and the const reference keeps it
    // alive to the end of the function.
    const std::string& text = index.column() == kTimeColumn ? FormatTime(*entry) : entry->m_strText;
    return QString::fromStdString(Cp932ToUtf8(text));
}

QVariant CEventLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == kTimeColumn ? QStringLiteral("日時") : QStringLiteral("ｲﾍﾞﾝﾄ");
}
