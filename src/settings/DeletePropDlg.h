#pragma once
// One auto-delete rule: its title, after how many days, whether it deletes
// directly or moves to the trash, and what it spares. The values change only
// on OK; days outside 1 to 3650 keep the dialog open with the range message.

#include <cstdint>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class CSpinEdit;
class QCheckBox;
class QLineEdit;

class CDeletePropDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 202;
    static constexpr int IDC_DIRECT = 545;
    static constexpr int IDC_TITLE = 131;
    static constexpr int IDC_DAYS = 450;
    static constexpr int IDC_KEEP_MARKED = 579;
    static constexpr int IDC_KEEP_COMMENTS = 469;
    static constexpr int MIN_DAYS = 1;
    static constexpr int MAX_DAYS = 3650;

    explicit CDeletePropDlg(QWidget* parent = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    int32_t m_bDirect = 0;
    std::string m_strTitle;  // Shift-JIS
    int32_t m_nDays = 0;
    int32_t m_bKeepMarked = 0;
    int32_t m_bKeepComments = 0;

    // Controls to values (save) or back; false when the days were refused.
    bool DoDataExchange(bool save);
    void OnOK();

    QCheckBox* DirectBox() const { return m_pDirect; }
    QLineEdit* TitleEdit() const { return m_pTitle; }
    CSpinEdit* DaysEdit() const { return m_pDays; }
    QCheckBox* KeepMarkedBox() const { return m_pKeepMarked; }
    QCheckBox* KeepCommentsBox() const { return m_pKeepComments; }

protected:
    bool OnInitDialog() override;

private:
    void OnKeepMarked();

    QCheckBox* m_pDirect;
    QLineEdit* m_pTitle;
    CSpinEdit* m_pDays;
    QCheckBox* m_pKeepMarked;
    QCheckBox* m_pKeepComments;
};
