#pragma once
// A dialog with context help: the title bar's help button and F1 on a control,
// a right click on a control, and the help mode (the "?" button, then a click)
// show the help topic that the dialog's table gives for that control. A control
// missing from the table has no topic (in help mode its id is 0x10000 plus its
// control id, which the help file may still name). Topics come from
// CHelpSystem, so a missing help file shows the topic's own text or nothing.
// The controls must exist (with their ids) when the dialog is first shown.
// Where the window manager draws no help button in the title bar, F1, the right
// click and a help button of the dialog's own (QWhatsThis::enterWhatsThisMode)
// remain.

#include <cstdint>

#include "framework/qt/MyDialog.h"

class CHelpSystem;

struct HelpIdPair {
    int controlId;     // 0 ends the table
    uint32_t helpId;
};

class CMyHelpDialog : public CMyDialog {
    Q_OBJECT
public:
    CMyHelpDialog(uint32_t templateId, QWidget* parent = nullptr);

    // The dialog's table of {control id, help id} pairs, ended by {0, 0}.
    virtual const HelpIdPair* GetHelpIds() const = 0;

    // The table's help id for the control id, 0 when it has none.
    uint32_t FindHelpId(int controlId) const;
    // Help mode at the point (dialog coordinates): 0 over no control, the
    // table's help id, else 0x10000 plus the control id.
    uint32_t HelpHitTest(QPoint pos) const;
    uint32_t HelpModeId(int controlId) const;  // the same for a control id
    // Shows the topic of the control (F1 and the right click); false when there
    // was nothing to show.
    bool ShowControlHelp(QWidget* control, QPoint globalPos = QPoint());

    void SetHelpSystem(CHelpSystem* help) { m_pHelp = help; }

protected:
    bool OnInitDialog() override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CHelpSystem* m_pHelp;
};
