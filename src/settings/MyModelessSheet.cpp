/*
 * Decides when a sheet in a host frame shows, stays or hides. Three flags carry the state: the
 * pin, the help mode last reported by the idle update, and m_bKeepVisible, which lets the sheet
 * stay once. Loss of activation arrives in changeEvent and goes on to OnDeactivate, which may call
 * Hide. The tool bar and its actions exist only after OnInitDialog, so the methods that touch them
 * test for null and the flags hold the state until then.
 */
#include "settings/MyModelessSheet.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

#include "framework/AppState.h"
#include "settings/SheetText.h"

CMyModelessSheet::CMyModelessSheet(QWidget* parent) : CMyPropertySheet(Tr("Velumin"), parent)
{
    setModal(false);
    // The host frame carries it as a child; hiding the host hides the sheet.
    if (parent)
        setWindowFlags(Qt::Widget);
}

QString CMyModelessSheet::ToolTipText(uint32_t command)
{
    if (command == ID_SHEET_PIN)
        return Tr("ずっと表示");
    if (command == ID_SHEET_HELP)
        return Tr("ﾍﾙﾌﾟ");
    return {};
}

bool CMyModelessSheet::OnInitDialog()
{
    CMyPropertySheet::OnInitDialog();
    // The standard buttons stay out of sight; Enter and Esc still reach the sheet.
    if (OkButton())
        OkButton()->hide();
    if (CancelButton())
        CancelButton()->hide();
    m_pToolBar = new QToolBar(this);
    SetControlId(m_pToolBar, ID_SHEET_TOOLBAR);
    m_pToolBar->setIconSize(QSize(14, 13));
    m_pHelp = m_pToolBar->addAction(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton), QString());
    m_pHelp->setToolTip(ToolTipText(ID_SHEET_HELP));
    m_pHelp->setCheckable(true);
    m_pPin = m_pToolBar->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QString());
    m_pPin->setToolTip(ToolTipText(ID_SHEET_PIN));
    m_pPin->setCheckable(true);
    connect(m_pPin, &QAction::triggered, this, [this] {
        // Qt has already toggled the check mark here; the flag is flipped and the mark is then set
        // from it, so the two cannot drift apart.
        m_bPinned = !m_bPinned;
        RedrawPin();
    });
    connect(m_pHelp, &QAction::triggered, this, [this] {
        // The click has flipped the mark, but it may show only the real mode, so it goes back
        // until UpdateHelpButton reports a change.
        m_pHelp->setChecked(m_bHelpMode);
        if (m_helpCommand)
            m_helpCommand();
        m_bKeepVisible = true;
    });
    m_pToolBar->adjustSize();
    PlaceToolBar();
    // Pin may have been called before the tool bar existed; its mark is set now.
    RedrawPin();
    return true;
}

void CMyModelessSheet::PlaceToolBar()
{
    // A resize can come before the tool bar is made. In a sheet 300 wide the bar starts at x 248.
    if (m_pToolBar)
        m_pToolBar->move(width() - 52, 1);
}

void CMyModelessSheet::resizeEvent(QResizeEvent* e)
{
    CMyPropertySheet::resizeEvent(e);
    // The sheet is sized to its pages after it was made: the buttons stay in
    // its top right corner.
    PlaceToolBar();
}

void CMyModelessSheet::RedrawPin()
{
    if (m_pPin)
        m_pPin->setChecked(m_bPinned);
}

void CMyModelessSheet::Pin()
{
    m_bPinned = true;
    RedrawPin();
}

void CMyModelessSheet::Hide()
{
    window()->hide();
    if (m_bPinned) {
        m_bPinned = false;
        RedrawPin();
    }
}

void CMyModelessSheet::UpdateHelpButton(bool helpMode)
{
    m_bHelpMode = helpMode;
    if (m_pHelp)
        m_pHelp->setChecked(helpMode);
}

void CMyModelessSheet::OnDeactivate(QWidget* activated)
{
    QWidget* main = dynamic_cast<QWidget*>(GetApp().GetMainWnd());
    // A null window means that no window of this program is active: the sheet stays, and so does
    // m_bKeepVisible, which is spent only on a move to the main window.
    if (!activated || !main || activated->window() != main->window())
        return;
    if (!m_bPinned && !m_bKeepVisible)
        Hide();
    m_bKeepVisible = false;
}

void CMyModelessSheet::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        OnDeactivate(QApplication::activeWindow());
    CMyPropertySheet::changeEvent(e);
}

void CMyModelessSheet::keyPressEvent(QKeyEvent* e)
{
    // Both keys return without the base class, whose dialog handling would reject the sheet or
    // press its default button.
    if (e->key() == Qt::Key_Escape) {
        Hide();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (!m_bPinned)
            Hide();
        else if (auto* main = dynamic_cast<QWidget*>(GetApp().GetMainWnd()))
            main->activateWindow();
        return;
    }
    CMyPropertySheet::keyPressEvent(e);
}
