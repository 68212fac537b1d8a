#include "framework/qt/PropertyFrame.h"

#include <QApplication>
#include <QCloseEvent>

CPropertyFrame::CPropertyFrame(QWidget* owner, bool pinned) : QWidget(owner, Qt::Tool), m_bPinned(pinned)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool CPropertyFrame::Create(const SheetFactory& makeSheet)
{
    m_pSheet = makeSheet ? makeSheet(this, m_bPinned) : nullptr;
    if (m_pSheet == nullptr)
        return false;
    m_pSheet->setParent(this);
    m_pSheet->adjustSize();
    m_pSheet->move(0, 0);
    m_pSheet->show();
    setFixedSize(m_pSheet->frameGeometry().size());
    return true;
}

void CPropertyFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_onClose)
        m_onClose();
    else
        hide();
}

void CPropertyFrame::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (m_pSheet)
        m_pSheet->setFocus();
}

bool CPropertyFrame::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // The sheet hears of the frame's activation as if it were its own.
    if (m_pSheet && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
        QEvent copy(event->type());
        QApplication::sendEvent(m_pSheet, &copy);
    }
    return handled;
}
