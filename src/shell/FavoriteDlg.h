#pragma once
// Adding the selected place to the favorites: the title its shortcut gets.

#include <functional>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class QLineEdit;

class CFavoriteDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 148;
    static constexpr int IDC_TITLE = 177;

    explicit CFavoriteDlg(QWidget* parent = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strTitle;  // Shift-JIS

    QLineEdit* TitleEdit() const { return m_pTitle; }
    // IDOK with the title taken, else IDCANCEL.
    int Run();
    void accept() override;

    // What runs the dialog in place of its modal loop (none: the loop).
    using Runner = std::function<int(CFavoriteDlg& dialog)>;
    static void SetRunner(Runner runner);

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_pTitle;
};
