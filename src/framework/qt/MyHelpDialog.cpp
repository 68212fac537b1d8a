/*
 * Routes help requests to m_pHelp by turning the widget concerned into a control id and that into
 * a help id. F1 and the right click go through ShowControlHelp and answer only for controls in the
 * table. Help mode goes through the event filter, which OnInitDialog puts on each control that has
 * an id by then, and uses HelpModeId.
 */
#include "framework/qt/MyHelpDialog.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWhatsThis>

#include "framework/qt/HelpSystem.h"

namespace {

constexpr uint32_t kNoTableHelpBase = 0x10000;

}  // namespace

CMyHelpDialog::CMyHelpDialog(uint32_t templateId, QWidget* parent)
    : CMyDialog(templateId, parent), m_pHelp(&CHelpSystem::Global())
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

// An override in a derived class must call this one, or its controls get no filter and help mode
// passes them by.
bool CMyHelpDialog::OnInitDialog()
{
    // Help mode asks each control whether it has help (QueryWhatsThis) and then
    // tells the one clicked (WhatsThis); the filter answers for the table.
    for (QWidget* w : findChildren<QWidget*>())
        if (GetControlId(w) != 0)
            w->installEventFilter(this);
    return true;
}

uint32_t CMyHelpDialog::FindHelpId(int controlId) const
{
    if (controlId == 0)
        return 0;
    for (const HelpIdPair* p = GetHelpIds(); p && p->controlId != 0; ++p)
        if (p->controlId == controlId)
            return p->helpId;
    return 0;
}

uint32_t CMyHelpDialog::HelpHitTest(QPoint pos) const
{
    return HelpModeId(GetControlId(ControlAt(pos)));
}

uint32_t CMyHelpDialog::HelpModeId(int controlId) const
{
    if (controlId == 0)
        return 0;
    const uint32_t helpId = FindHelpId(controlId);
    // Control 1001 (0x3E9) without a table entry gives 0x103E9.
    return helpId != 0 ? helpId : kNoTableHelpBase + static_cast<uint32_t>(controlId);
}

bool CMyHelpDialog::ShowControlHelp(QWidget* control, QPoint globalPos)
{
    // A child without an id, such as the inner part of a compound control, takes the help of its
    // nearest numbered parent.
    while (control && control != this && GetControlId(control) == 0)
        control = control->parentWidget();
    if (!control || control == this)
        return false;
    const uint32_t helpId = FindHelpId(GetControlId(control));
    return helpId != 0 && m_pHelp->ShowPopup(helpId, control, globalPos);
}

bool CMyHelpDialog::event(QEvent* e)
{
    // The title bar's help button: enter the help mode.
    if (e->type() == QEvent::EnterWhatsThisMode) {
        QWhatsThis::enterWhatsThisMode();
        return true;
    }
    return CMyDialog::event(e);
}

void CMyHelpDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        ShowControlHelp(focusWidget());
        // Accepted even when no topic was shown, so that F1 does not travel on to the parent
        // widget.
        e->accept();
        return;
    }
    CMyDialog::keyPressEvent(e);
}

void CMyHelpDialog::contextMenuEvent(QContextMenuEvent* e)
{
    ShowControlHelp(ControlAt(e->pos()), e->globalPos());
    e->accept();
}

bool CMyHelpDialog::eventFilter(QObject* watched, QEvent* e)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || (e->type() != QEvent::QueryWhatsThis && e->type() != QEvent::WhatsThis))
        return CMyDialog::eventFilter(watched, e);
    // Help mode names the controls outside the table too (0x10000 plus the id).
    const uint32_t helpId = HelpModeId(GetControlId(control));
    // Accepting the query is how a widget tells Qt that it has help at this point.
    if (e->type() == QEvent::QueryWhatsThis)
        e->setAccepted(!m_pHelp->GetHelpText(helpId).isEmpty());
    else
        m_pHelp->ShowPopup(helpId, control, static_cast<QHelpEvent*>(e)->globalPos());
    return true;
}
