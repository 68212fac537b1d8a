#include "framework/qt/PropertyFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

#include "framework/qt/MyDialog.h"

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
    // The sheet lays itself out when it is made, not when it first shows: the
    // frame is measured before that.
    if (auto* dialog = dynamic_cast<CMyDialog*>(m_pSheet))
        dialog->InitialiseNow();
    // The client area is the sheet, whatever size its pages give it: the
    // layout keeps the frame at the sheet's size as the pages come and go.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_pSheet);
    m_pSheet->show();
    layout->activate();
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
