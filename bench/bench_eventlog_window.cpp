// The event log window with 10,000 entries: how long it takes to show a log of
// that size in a new window (rows made and the first screen painted), and to
// follow 10,000 entries added one by one while the window is open, beside the
// same rows given to the same tree view as a ready-made item model of Qt's
// (every row's texts made up front, as a list filled item by item would be).
// Medians of several runs; offscreen, so the figures do not include a display
// server.

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Codepage.h"
#include "shell/EventLogModel.h"
#include "shell/EventLogView.h"
#include "store/KavDoc.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kRuns = 7;
constexpr uint32_t kEntryId = 16857;  // "ﾕｰｻﾞｰ ID: %1 を開きました"

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Fill(CKavDoc& doc)
{
    doc.GetEventLog().SetEventLogLimit(kEntries);
    for (int i = 0; i < kEntries; ++i)
        doc.GetEventLog().AddEventLogFormat(kEntryId, Utf8ToCp932("会議室 " + std::to_string(i)));
}

void Paint(QWidget& w)
{
    w.resize(800, 600);
    w.show();
    w.repaint();
    QCoreApplication::processEvents();
}

// A new window on a full log: its rows and its first screen.
double ShowFullLog()
{
    CKavDoc doc;
    Fill(doc);
    QElapsedTimer t;
    t.start();
    CEventLogView view(doc);
    view.OnInitialUpdate();
    Paint(view);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// An open window while the entries come one by one.
double FollowAdds()
{
    CKavDoc doc;
    doc.GetEventLog().SetEventLogLimit(kEntries);
    CEventLogView view(doc);
    view.OnInitialUpdate();
    Paint(view);
    QElapsedTimer t;
    t.start();
    Fill(doc);
    QCoreApplication::processEvents();
    view.repaint();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The same adds with no window open: what the log itself costs.
double AddsWithoutWindow()
{
    CKavDoc doc;
    QElapsedTimer t;
    t.start();
    Fill(doc);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The same rows as an item model that holds every text.
double ShowItemModel()
{
    CKavDoc doc;
    Fill(doc);
    QElapsedTimer t;
    t.start();
    QStandardItemModel model(0, 2);
    const std::vector<CEventLogEntry> entries = doc.GetEventLog().GetEntries();
    for (const CEventLogEntry& e : entries) {
        QList<QStandardItem*> row;
        row << new QStandardItem(QString::fromStdString(Cp932ToUtf8(CEventLogModel::FormatTime(e))))
            << new QStandardItem(QString::fromStdString(Cp932ToUtf8(e.m_strText)));
        model.appendRow(row);
    }
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.scrollToBottom();
    Paint(view);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> show, follow, reference, alone;
    for (int run = 0; run < kRuns; ++run) {
        show.push_back(ShowFullLog());
        follow.push_back(FollowAdds());
        reference.push_back(ShowItemModel());
        alone.push_back(AddsWithoutWindow());
    }
    std::printf("event log window, %d entries, median of %d runs:\n", kEntries, kRuns);
    std::printf("  new window on a full log (rows read when drawn): %8.1f ms\n", Median(show));
    std::printf("  same rows as a ready-made item model:            %8.1f ms\n", Median(reference));
    std::printf("  open window following %d adds one by one:    %8.1f ms (%.1f us per entry)\n", kEntries,
                Median(follow), Median(follow) * 1000.0 / kEntries);
    std::printf("  the same adds with no window open:               %8.1f ms\n", Median(alone));
    return 0;
}
