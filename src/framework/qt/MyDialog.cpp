#include "framework/qt/MyDialog.h"

#include <QLayout>
#include <QShowEvent>

#include "framework/UiServices.h"
#include "framework/qt/ScreenPlacement.h"

namespace {

const char kControlIdProperty[] = "veluminCtrlId";

}  // namespace

CMyDialog::CMyDialog(uint32_t templateId, QWidget* parent) : QDialog(parent), m_nTemplateId(templateId)
{
    setModal(true);
}

int CMyDialog::DoModal()
{
    const int result = exec();
    if (result == QDialog::Accepted)
        return IDOK;
    if (result == QDialog::Rejected)
        return IDCANCEL;
    return result;
}

void CMyDialog::EndDialog(int result)
{
    if (result == IDOK)
        accept();
    else if (result == IDCANCEL)
        reject();
    else
        done(result);
}

void CMyDialog::SetControlId(QWidget* control, int id)
{
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int CMyDialog::GetControlId(const QWidget* control)
{
    if (!control)
        return 0;
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* CMyDialog::GetDlgItem(int id) const
{
    if (id == 0)
        return nullptr;
    for (QWidget* w : findChildren<QWidget*>())
        if (GetControlId(w) == id)
            return w;
    return nullptr;
}

QWidget* CMyDialog::ControlAt(QPoint pos) const
{
    for (QWidget* w = childAt(pos); w && w != this; w = w->parentWidget())
        if (GetControlId(w) != 0)
            return w;
    return nullptr;
}

void CMyDialog::setVisible(bool visible)
{
    // Showing sizes a window to its first layout, which a sheet makes only
    // as it is first shown: what the caller set is told apart before that.
    if (visible && !m_bPlaced)
        m_bSizedByCaller = testAttribute(Qt::WA_Resized);
    QDialog::setVisible(visible);
}

void CMyDialog::InitialiseNow()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    OnInitDialog();
}

void CMyDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        InitialiseNow();
        // The controls are all there now: the size follows them, and the
        // place is the parent's centre, on the screen. A sheet set into a
        // window of its own (the Properties window) is placed by that window.
        if (!m_bPlaced && isWindow()) {
            m_bPlaced = true;
            PlaceOnFirstShow();
        }
    }
    QDialog::showEvent(event);
}

void CMyDialog::PlaceOnFirstShow()
{
    // Controls made just now, while the dialog is being shown, are not shown
    // with it yet; the size is theirs.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    if (layout() != nullptr)
        layout()->activate();
    PlaceOnScreen(*this, parentWidget(), m_bSizedByCaller);
}
