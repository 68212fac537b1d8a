/*
 * Builds the two bars around the message view, fills the header labels from an entry and moves the
 * toolbar's buttons to and from the profile. Entry text arrives in code page 932 and the labels
 * hold it as Unicode, so SetHeader converts one way and GetHeaderText back. The header bar exists
 * from the constructor on, but the message toolbar only with a main window, which is why the code
 * that uses it tests its pointer first. The toggles and the popup menu share the same visibility
 * queries, so check marks and bars agree.
 */
#include "shell/MsgFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include "framework/AppState.h"
#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/BrowserDefaults.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/MsgView.h"
#include "shell/ToolBarButtons.h"
#include "shell/ToolBarCustomizeDlg.h"
#include "store/DateTime.h"
#include "store/Item.h"
#include "store/KavDoc.h"

namespace {

constexpr int kDateField = 155;
constexpr int kSenderField = 178;
constexpr int kTitleField = 167;
constexpr int kDateAndTimeStyle = 10;

// A field fills two neighbouring columns, caption then value: the sender placed at column 2 has
// its value in column 3. The id goes only into the object name, as in "field155" for the date.
QLabel* AddField(QGridLayout* grid, int row, int column, const char* caption, int id)
{
    grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, column);
    auto* value = new QLabel;
    value->setObjectName(QStringLiteral("field%1").arg(id));
    // The entry's own text: no markup, no mnemonics, one line.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(false);
    value->setMinimumWidth(80);
    grid->addWidget(value, row, column + 1);
    return value;
}

void SetField(QLabel* label, const std::string& sjis)
{
    label->setText(QString::fromStdString(Cp932ToUtf8(sjis)));
}

// SaveBarState writes this number and the constructor compares it; a different stored number
// leaves the default buttons in place.
constexpr int kMsgBarsVersion = 10;
constexpr const char* kToolBarSection = "ToolBar";

}  // namespace

CMsgFrame::CMsgFrame(CMsgView* view, CMainFrameBase* main, QWidget* parent)
    : QMainWindow(parent), m_pMain(main), m_pView(view)
{
    // A QMainWindow is a window of its own by default; as a plain widget it sits inside its
    // parent.
    setWindowFlags(Qt::Widget);
    setCentralWidget(view);

    m_pHeaderBar = new QToolBar(QString::fromUtf8("ﾒｯｾｰｼﾞ ﾍｯﾀﾞ"), this);
    m_pHeaderBar->setObjectName(QStringLiteral("toolbar%1").arg(ID_MSG_HEADER_BAR));
    m_pHeaderBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setVerticalSpacing(0);
    m_pDate = AddField(grid, 0, 0, "日付：", kDateField);
    m_pSender = AddField(grid, 0, 2, "発信者：", kSenderField);
    m_pTitle = AddField(grid, 1, 0, "題名：", kTitleField);
    // The title's value spans columns 1 to 3, below the date's value and both sender cells.
    grid->addWidget(m_pTitle, 1, 1, 1, 3);
    m_pHeaderBar->addWidget(fields);
    addToolBar(Qt::TopToolBarArea, m_pHeaderBar);

    if (m_pMain != nullptr) {
        m_pToolBar = new CFlatToolBar(*m_pMain);
        m_pToolBar->Create(ID_MSG_TOOLBAR_CONTROL, QString::fromUtf8("ﾒｯｾｰｼﾞ ﾂｰﾙﾊﾞｰ"), DefaultButtons(), true);
        m_pToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        // On the header bar's row, to its right.
        addToolBar(Qt::TopToolBarArea, m_pToolBar);
        // The fallback is the current version itself, so a profile without the entry passes the
        // test and LoadBarState decides what to do.
        if (CProfile::Instance().GetProfileInt("Settings", "MsgBarsVersion", kMsgBarsVersion) == kMsgBarsVersion)
            LoadBarState();
    }

    const BrowserDefaults& defaults = GetBrowserDefaults();
    ShowHeaderBar(defaults.m_bHeaderBar);
    ShowToolBar(defaults.m_bToolbar);
    setFocusProxy(view);
}

void CMsgFrame::SetHeader(const CItem* entry)
{
    if (entry == nullptr) {
        for (QLabel* l : {m_pDate, m_pSender, m_pTitle})
            l->clear();
        return;
    }
    SetField(m_pTitle, entry->m_szTitle);
    SetField(m_pSender, entry->m_szName);
    SetField(m_pDate, FormatFileTimeString(kDateAndTimeStyle, entry->m_ftTime));
}

// An id other than 155 and 178 gives the title.
std::string CMsgFrame::GetHeaderText(int controlId) const
{
    const QLabel* label = controlId == kDateField ? m_pDate : controlId == kSenderField ? m_pSender : m_pTitle;
    return Utf8ToCp932(label->text().toStdString());
}

// isHidden tells whether the bar was hidden on purpose. isVisible would also be false while the
// window around it is not shown, and a toggle would then go the wrong way.
bool CMsgFrame::IsHeaderBarVisible() const
{
    return !m_pHeaderBar->isHidden();
}

void CMsgFrame::ShowHeaderBar(bool show)
{
    m_pHeaderBar->setVisible(show);
}

bool CMsgFrame::IsToolBarVisible() const
{
    return m_pToolBar != nullptr ? !m_pToolBar->isHidden() : m_bToolBarShown;
}

// The wish is recorded first, because IsToolBarVisible answers from it when there is no toolbar.
// Where there is one, m_pMain is set too, so it needs no test of its own.
void CMsgFrame::ShowToolBar(bool show)
{
    m_bToolBarShown = show;
    if (m_pToolBar != nullptr) {
        m_pToolBar->setVisible(show);
        m_pMain->RequestIdle();
    }
}

const std::vector<int>& CMsgFrame::DefaultButtons()
{
    // Back, forward | previous, next message | back and next unread with
    // scrolling | the new definition, the next new | the messages being written.
    static const std::vector<int> buttons = {43, 44, -1, 58, 59, -1, 62, 61, -1, 66, 65, -1, 69};
    return buttons;
}

// When the profile has no "StateMsg", the toolbar keeps the buttons it already shows.
void CMsgFrame::LoadBarState()
{
    if (m_pToolBar == nullptr)
        return;
    std::vector<uint8_t> state;
    const ProfileKey key = CProfile::Instance().OpenSection(kToolBarSection);
    if (key.GetBinary("StateMsg", state))
        m_pToolBar->SetButtons(UnpackToolBarButtons(state));
}

void CMsgFrame::SaveBarState() const
{
    if (m_pToolBar == nullptr)
        return;
    CProfile& profile = CProfile::Instance();
    profile.OpenSection("Settings").SetInt("MsgBarsVersion", kMsgBarsVersion);
    const std::vector<uint8_t> state = PackToolBarButtons(m_pToolBar->GetButtons());
    profile.OpenSection(kToolBarSection).SetBinary("StateMsg", state.data(), state.size());
}

void CMsgFrame::CustomizeToolBar(CKavDoc* doc)
{
    auto* main = dynamic_cast<CMainFrame*>(m_pMain);
    if (m_pToolBar == nullptr || main == nullptr)
        return;
    CToolBarCustomizeDlg dialog(*main, *m_pToolBar, this);
    dialog.DoModal();
    m_pToolBar->update();
    // Saved before the views are refreshed, since RecalcMessageBars reads the buttons back from
    // the profile; in the other order it could load the old set. The dialog's result is not
    // consulted.
    SaveBarState();
    if (doc != nullptr)
        doc->RefreshMessageViews();
}

// The menu is built anew for each request, so its check marks show the present state; the caller
// takes it over.
QMenu* CMsgFrame::createPopupMenu()
{
    // The bars' own menu: the two bars (each checked while shown).
    auto* menu = new QMenu(this);
    QAction* header = menu->addAction(QString::fromUtf8("ﾍｯﾀﾞ"), this, [this] { ToggleHeaderBar(); });
    header->setCheckable(true);
    header->setChecked(IsHeaderBarVisible());
    QAction* bar = menu->addAction(QString::fromUtf8("ﾂｰﾙﾊﾞｰ"), this, [this] { ToggleToolBar(); });
    bar->setCheckable(true);
    bar->setChecked(IsToolBarVisible());
    QAction* customize = menu->addAction(QString::fromUtf8("ﾂｰﾙﾊﾞｰのｶｽﾀﾏｲｽﾞ..."), this,
                                         [this] { CustomizeToolBar(GetApp().GetCurrentDoc()); });
    customize->setEnabled(m_pToolBar != nullptr);
    return menu;
}
