#pragma once
// The login path: the data folder root, changed from the login dialog's
// customisation sheet ("ﾛｸﾞｲﾝ ｶｽﾀﾏｲｽﾞ"), and the path row that page shares
// with the new-user wizard's folder page.

#include <string>

#include "settings/MyPropertyPage.h"

class QBoxLayout;
class QLineEdit;
class QPushButton;

// The label "ﾛｸﾞｲﾝ ﾊﾟｽ(&P):", the path edit and the "..." button that opens the
// folder chooser on it, added to the layout.
QLineEdit* AddLoginPathRow(CMyDialog* page, QBoxLayout* layout, int labelId, int editId, int browseId);
// The root as it is kept: without the trailing "/" the folder check adds.
std::string LoginPathRoot(std::string checked);

class CLoginPath : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20590;
    static constexpr int IDC_PATH_LABEL = 246;
    static constexpr int IDC_PATH = 227;
    static constexpr int IDC_BROWSE = 247;

    CLoginPath();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    // The page is left (and so OK taken) only with a usable folder.
    bool OnKillActive() override;

    std::string m_strPath;  // file-system bytes
    QLineEdit* PathEdit() const { return m_pPath; }

private:
    QLineEdit* m_pPath;
};

// The login dialog's customisation: a sheet with the login path page on the
// root; true after OK, with the new root.
bool RunLoginPathSheet(QWidget* parent, std::string& basePath);
