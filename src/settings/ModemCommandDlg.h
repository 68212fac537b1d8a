#pragma once
// The modem's own commands ("ﾓﾃﾞﾑ ｺﾏﾝﾄﾞの設定"): the three initialisation lines
// and the error-correction and compression strings added to the dial command.

#include "framework/qt/MyHelpDialog.h"
#include "patrol/AccessPointRecord.h"

class QLineEdit;

class CModemCommandDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20607;
    static constexpr int kMaxInit = 80;
    static constexpr int kMaxOption = 20;

    // Edits the record's command strings; they change only on OK.
    CModemCommandDlg(AccessPointRecord& record, QWidget* parent);
    const HelpIdPair* GetHelpIds() const override;

    // The edits in the order of the dialog: lines 1 to 3, V.42, MNP,
    // compression on and off.
    QLineEdit* Edit(int index) const { return m_edits[index]; }
    void OnOK();

private:
    AccessPointRecord& m_ap;
    QLineEdit* m_edits[7];
};
