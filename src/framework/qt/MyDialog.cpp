#include "framework/qt/MyDialog.h"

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

void CMyDialog::showEvent(QShowEvent* event)
{
    if (!m_bInitialised && !event->spontaneous()) {
        m_bInitialised = true;
        OnInitDialog();
        // The controls are all there now: the size follows them, and the
        // place is the parent's centre, on the screen. A sheet set into a
        // window of its own (the Properties window) is placed by that window.
        if (isWindow())
            PlaceOnScreen(*this, parentWidget());
    }
    QDialog::showEvent(event);
}
