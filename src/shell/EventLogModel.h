#pragma once
// The rows of an event log window. A row holds nothing of its own: its texts
// and its image are read from the log when the row is drawn, so thousands of
// entries cost no more than the rows on the screen. The model's row count
// follows the log through the document's hints.

#include <QAbstractTableModel>

#include "store/EventLog.h"

class CEventLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kTimeColumn = 0;
    static constexpr int kTextColumn = 1;

    explicit CEventLogModel(const CEventLog& log, QObject* parent = nullptr);

    // One row per entry again.
    void Fill();
    // An entry was added at the end; with dropped the first row went before it.
    void EntryAdded(bool dropped);
    void Cleared();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The entry's time as the window shows it (Shift-JIS).
    static std::string FormatTime(const CEventLogEntry& entry);
    // The icon-theme name of the entry's picture: by what the entry tells
    // (something new, a change the member should look at, an error, news),
    // by its category for an entry read from the file (its id is gone).
    static const char* IconName(const CEventLogEntry& entry);

private:
    const CEventLog& m_log;
    int m_nRows = 0;
};
