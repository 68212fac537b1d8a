#pragma once
// A forum typed by hand ("その他のﾌｫｰﾗﾑの挿入"): its name and short name. The
// short name holds only digits, upper-case letters, "-", "#" and "!".

#include "framework/qt/MyHelpDialog.h"

class QLineEdit;
class QPushButton;

class COtherForumDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20554;
    static constexpr int IDC_NAME = 112;
    static constexpr int IDC_CODE = 113;

    explicit COtherForumDlg(QWidget* parent);
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strName;
    std::string m_strCode;

    static bool IsForumCode(const std::string& code);
    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* CodeEdit() const { return m_pCode; }
    QPushButton* OkButton() const { return m_pOk; }
    void OnOK();

private:
    QLineEdit* m_pName;
    QLineEdit* m_pCode;
    QPushButton* m_pOk;
};
