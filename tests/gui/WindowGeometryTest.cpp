// Where windows open on a small laptop's screen (1280 by 800, the GUI tests'
// screen): a sheet with many pages shows all its tabs and its buttons and
// lies centred on the main window inside the screen, a dialog is wide enough
// for its title, and the result windows open at a size that shows their
// columns. Every other window the tests open is checked for lying inside the
// screen by the window watcher.

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "settings/CustomizeSheet.h"
#include "settings/OtherForumDlg.h"
#include "shell/EventLogFrame.h"
#include "shell/EventLogView.h"
#include "shell/MainFrame.h"
#include "shell/QueryFrame.h"
#include "shell/ShellApp.h"
#include "shell/ShellWindows.h"
#include "store/KavDoc.h"

namespace {

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class WindowGeometry : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Available().height(), 800) << "the tests' screen";
        CreateMember("KAV00001", "pass1234");
        CShellApp& app = MakeApp();
        m_app = &app;
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        m_doc = app.GetDocument();
        ASSERT_NE(m_doc, nullptr);
        m_frame = app.GetMainFrame();
        m_frame->setGeometry(QRect(200, 100, 900, 600));
        RunEventsFor(20);
    }
    void TearDown() override { EXPECT_TRUE(CloseMainWindow()); }

    CShellApp* m_app = nullptr;
    CKavDoc* m_doc = nullptr;
    CMainFrame* m_frame = nullptr;
    SheetAnswers m_answers;
};

TEST_F(WindowGeometry, ASheetOfManyPagesShowsEveryTabAndItsButtonsCentredOnTheMainWindow)
{
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        EXPECT_TRUE(Available().contains(sheet.frameGeometry())) << "outside the screen";
        // Within a title bar's height: the frame is reckoned before it exists.
        const QPoint offset = sheet.frameGeometry().center() - m_frame->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 40) << "not centred on the main window";
        auto* tabs = sheet.findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_GE(tabs->width(), tabs->sizeHint().width()) << "tabs behind scroll arrows";
        for (QPushButton* b : {sheet.OkButton(), sheet.CancelButton()}) {
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(sheet.rect().contains(QRect(b->mapTo(&sheet, QPoint(0, 0)), b->size())));
        }
        sheet.PressCancel();
    });
    DoCustomize(*m_doc, 0, m_frame);
    EXPECT_EQ(m_answers.SheetsRun(), 1);
}

TEST_F(WindowGeometry, ADialogIsWideEnoughForItsTitle)
{
    COtherForumDlg dialog(m_frame);
    dialog.show();
    RunEventsFor(10);
    EXPECT_GT(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()));
    EXPECT_TRUE(Available().contains(dialog.frameGeometry()));
    dialog.reject();
}

TEST_F(WindowGeometry, TheQueryResultsOpenShowingEveryColumn)
{
    m_frame->ShowQueryResults(true);
    CQueryFrame* results = m_frame->GetQueryFrame();
    ASSERT_NE(results, nullptr);
    RunEventsFor(10);
    QTreeView* list = results->findChild<QTreeView*>();
    ASSERT_NE(list, nullptr);
    int columns = 0;
    for (int c = 0; c < list->header()->count(); ++c)
        columns += list->header()->sectionSize(c);
    EXPECT_GE(list->viewport()->width(), columns);
    EXPECT_GE(list->viewport()->height(), 8 * list->fontMetrics().height()) << "room for rows";
    EXPECT_TRUE(Available().contains(results->frameGeometry()));
}

TEST_F(WindowGeometry, TheEventLogOpensShowingItsColumnsWithTheSeconds)
{
    CEventLogFrame* log = m_app->GetWindows().OpenEventLog(*m_doc);
    ASSERT_NE(log, nullptr);
    RunEventsFor(10);
    CEventLogView& view = log->GetView();
    EXPECT_GE(view.viewport()->width(), view.ColumnsWidth() - 4);
    EXPECT_GE(log->height(), 150) << "not a strip";
    // The time column holds a date with its seconds.
    const QString sample = QStringLiteral("2026/12/27 21:59:59");
    EXPECT_GE(view.columnWidth(0), view.fontMetrics().horizontalAdvance(sample) + view.iconSize().width());
}

}  // namespace
