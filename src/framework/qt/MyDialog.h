#pragma once
// The base of every modal dialog that is not a property sheet. It keeps the
// dialog's template id, finds its controls by control id, and returns the
// familiar results: IDOK, IDCANCEL or whatever EndDialog was given.

#include <QDialog>
#include <cstdint>

class CMyDialog : public QDialog {
    Q_OBJECT
public:
    CMyDialog(uint32_t templateId, QWidget* parent = nullptr);

    uint32_t GetTemplateId() const { return m_nTemplateId; }

    // Runs the dialog modally: IDOK when accepted, IDCANCEL when rejected or
    // closed, else the result given to EndDialog.
    int DoModal();
    // Runs OnInitDialog now rather than at the first show, for a window that is
    // measured before it shows (a modeless sheet sized into its host frame).
    void InitialiseNow();
    void EndDialog(int result);

    // Control ids, as the templates number their controls.
    static void SetControlId(QWidget* control, int id);
    static int GetControlId(const QWidget* control);  // 0 when it has none
    QWidget* GetDlgItem(int id) const;
    // The control under the point (dialog coordinates), climbing from the child
    // widget there to the first one with a control id; null when none.
    QWidget* ControlAt(QPoint pos) const;

protected:
    // Called once, just before the dialog is first shown. A control given the
    // focus here keeps it (Qt gives the first control the focus otherwise), so
    // the result, false when it set the focus itself, is only informative.
    virtual bool OnInitDialog() { return true; }
    void showEvent(QShowEvent* event) override;

private:
    uint32_t m_nTemplateId;
    bool m_bInitialised = false;
};
