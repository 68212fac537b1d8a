/*
 * Translates between Qt's accept and reject codes and IDOK and IDCANCEL, in both directions.
 * Control ids are stored on the widgets as a dynamic property, which the lookups read back. The
 * first show from within the program runs OnInitDialog, unless InitialiseNow has already done so.
 */
#include "framework/qt/MyDialog.h"

#include <QShowEvent>

#include "framework/UiServices.h"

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
    // Id 0 stands for a widget without an id, so searching for it would match the first unnumbered
    // child.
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

void CMyDialog::InitialiseNow()
{
    if (m_bInitialised)
        return;
    // Set before the call, so that an OnInitDialog which shows the dialog does not run itself
    // again.
    m_bInitialised = true;
    OnInitDialog();
}

void CMyDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        InitialiseNow();
    QDialog::showEvent(event);
}
