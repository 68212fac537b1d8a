#pragma once
// The member's own keys (the document's accelerator table, edited on the
// definitions sheet's keyboard page) for the main window: a key press in the
// main window that the table names runs its command before the focused view
// sees it, and a key of the program's own table that the member took away no
// longer runs the program's command.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "store/ShellServices.h"

class QKeyEvent;
class QWidget;

class CMemberKeys : public QObject {
    Q_OBJECT
public:
    // table: the open document's entries, or none; run: carries out a command.
    using Table = std::function<const std::vector<AccelEntry>*()>;
    using Run = std::function<void(uint16_t command)>;
    CMemberKeys(QWidget& window, Table table, Run run);

    // The command the member's table gives the key press, or none; taken is
    // set when the press must not reach anything else (a key the member took
    // from the program).
    std::optional<uint16_t> CommandOf(const QKeyEvent& event, bool& taken) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsInWindow(QObject* watched) const;

    QWidget& m_window;
    Table m_table;
    Run m_run;
    std::vector<AccelEntry> m_program;  // the program's own keys
};
