/*
 * Edits one toolbar's buttons through two lists, what can still be added and what the toolbar
 * holds. The toolbar itself keeps the order: an add, remove or move copies its button vector,
 * changes the copy, hands it back with SetButtons and has Fill rebuild both lists. Rows of the
 * current list therefore match positions in that vector, and the row commands rely on it. Edits
 * take effect at once, so closing has nothing to save.
 */
#include "shell/ToolBarCustomizeDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/ToolBarButtons.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_COMMAND_NOT_AVAILABLE = 1149;  // "このｺﾏﾝﾄﾞは利用できません"
// Holds a row's table index, or -1 for the separator. Available rows need it, since their row
// number is not the table index.
constexpr int kButtonRole = Qt::UserRole;

}  // namespace

CToolBarCustomizeDlg::CToolBarCustomizeDlg(CMainFrame& frame, CFlatToolBar& bar, QWidget* parent)
    : CMyDialog(IDD_TOOLBAR_CUSTOMIZE, parent), m_frame(frame), m_bar(bar)
{
    setWindowTitle(QString::fromUtf8("ﾂｰﾙﾊﾞｰのｶｽﾀﾏｲｽﾞ - ") + bar.windowTitle());
    m_pAvailable = new QListWidget(this);
    m_pCurrent = new QListWidget(this);
    const auto button = [this](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // Dialog push buttons are auto-default in Qt; turning that off keeps Enter from pressing
        // whichever has the focus.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("追加(&A) ->");
    QPushButton* remove = button("<- 削除(&R)");
    QPushButton* up = button("上へ移動(&U)");
    QPushButton* down = button("下へ移動(&D)");
    QPushButton* reset = button("ﾘｾｯﾄ(&E)");
    QPushButton* help = button("ﾍﾙﾌﾟ(&H)");
    QPushButton* close = button("閉じる(&L)");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8("利用できるﾎﾞﾀﾝ(&V):"), this), 0, 0);
    grid->addWidget(new QLabel(QString::fromUtf8("現在のﾂｰﾙﾊﾞｰ ﾎﾞﾀﾝ(&T):"), this), 0, 2);
    grid->addWidget(m_pAvailable, 1, 0, 6, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(remove, 3, 1);
    grid->addWidget(m_pCurrent, 1, 2, 6, 1);
    grid->addWidget(close, 1, 3);
    grid->addWidget(reset, 2, 3);
    grid->addWidget(help, 3, 3);
    grid->addWidget(up, 4, 3);
    grid->addWidget(down, 5, 3);

    connect(add, &QPushButton::clicked, this, [this] {
        // Without a current row the count is passed, which appends; otherwise the new button goes
        // in front of the selected one.
        const int row = m_pCurrent->currentRow();
        AddButton(m_pAvailable->currentRow(), row < 0 ? m_pCurrent->count() : row);
    });
    connect(m_pAvailable, &QListWidget::itemDoubleClicked, add, &QPushButton::click);
    connect(remove, &QPushButton::clicked, this, [this] { RemoveButton(m_pCurrent->currentRow()); });
    connect(m_pCurrent, &QListWidget::itemDoubleClicked, remove, &QPushButton::click);
    connect(up, &QPushButton::clicked, this, [this] { MoveButton(m_pCurrent->currentRow(), -1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveButton(m_pCurrent->currentRow(), 1); });
    connect(reset, &QPushButton::clicked, this, [this] { RefuseCommand(); });
    connect(help, &QPushButton::clicked, this, [this] { RefuseCommand(); });
    connect(close, &QPushButton::clicked, this, [this] { EndDialog(IDOK); });
    Fill();
}

QString CToolBarCustomizeDlg::RowText(int button) const
{
    return button == kToolBarSeparator ? QString::fromUtf8("区切り") : m_bar.ButtonText(button);
}

// Clearing deletes the items and loses both selections, so callers read what they need from an
// item first and set the current rows again afterwards.
void CToolBarCustomizeDlg::Fill()
{
    m_pAvailable->clear();
    m_pCurrent->clear();
    const std::vector<int>& current = m_bar.GetButtons();
    // The separator can be taken any number of times, so it always stays.
    auto* separator = new QListWidgetItem(RowText(kToolBarSeparator), m_pAvailable);
    separator->setData(kButtonRole, kToolBarSeparator);
    for (int b = 0; b < kToolBarButtonCount; ++b) {
        // A button already on the toolbar is not offered again. For a toolbar of {3, -1, 7} the
        // available list gets the separator and 103 of the 105 buttons, 104 rows.
        if (std::find(current.begin(), current.end(), b) != current.end())
            continue;
        auto* item = new QListWidgetItem(CFlatToolBar::ButtonIcon(b), RowText(b), m_pAvailable);
        item->setData(kButtonRole, b);
    }
    for (int b : current) {
        auto* item = b == kToolBarSeparator ? new QListWidgetItem(RowText(b), m_pCurrent)
                                            : new QListWidgetItem(CFlatToolBar::ButtonIcon(b), RowText(b), m_pCurrent);
        item->setData(kButtonRole, b);
    }
}

// A row outside the available list, such as -1 for no selection, gives a null item and changes
// nothing. The position is clamped: with three buttons, 1 inserts before the second and 9 appends
// at 3.
void CToolBarCustomizeDlg::AddButton(int availableRow, int beforeRow)
{
    QListWidgetItem* item = m_pAvailable->item(availableRow);
    if (!item)
        return;
    std::vector<int> buttons = m_bar.GetButtons();
    const int at = std::clamp(beforeRow, 0, static_cast<int>(buttons.size()));
    buttons.insert(buttons.begin() + at, item->data(kButtonRole).toInt());
    m_bar.SetButtons(buttons);
    Fill();
    m_pCurrent->setCurrentRow(at);
    // An ordinary button has left the available list, so the same row now holds the next one; the
    // minimum covers having taken the last row.
    m_pAvailable->setCurrentRow(std::min(availableRow, m_pAvailable->count() - 1));
}

void CToolBarCustomizeDlg::RemoveButton(int row)
{
    std::vector<int> buttons = m_bar.GetButtons();
    if (row < 0 || row >= static_cast<int>(buttons.size()))
        return;
    buttons.erase(buttons.begin() + row);
    m_bar.SetButtons(buttons);
    Fill();
    // The button that moved up into the gap becomes current. Removing row 2 of three leaves two
    // rows and picks row 1; removing the only button gives -1, no current row.
    m_pCurrent->setCurrentRow(std::min(row, m_pCurrent->count() - 1));
}

// Swaps two positions, which is a move by one for the -1 and 1 the buttons pass. At either end the
// target falls outside the vector and nothing happens.
void CToolBarCustomizeDlg::MoveButton(int row, int by)
{
    std::vector<int> buttons = m_bar.GetButtons();
    const int to = row + by;
    if (row < 0 || row >= static_cast<int>(buttons.size()) || to < 0 || to >= static_cast<int>(buttons.size()))
        return;
    std::swap(buttons[static_cast<size_t>(row)], buttons[static_cast<size_t>(to)]);
    m_bar.SetButtons(buttons);
    Fill();
    m_pCurrent->setCurrentRow(to);
}

// Leaves a line in the document's event log and beeps, each only if its object exists; the toolbar
// is not touched.
void CToolBarCustomizeDlg::RefuseCommand()
{
    if (CKavDoc* doc = m_frame.GetDocument())
        doc->GetEventLog().AddEventLog(IDS_COMMAND_NOT_AVAILABLE);
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
}
