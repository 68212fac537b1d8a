/*
 * Gives the pages a common base that knows their wizard, and under it one class for each step.
 * Input moves from the widgets to public members or straight into the wizard, where later steps
 * and the application read it. Template IDs identify pages for lookups and jumps, while control
 * IDs tie widgets to their help topics.
 */
#pragma once
// The pages of the new-user wizard ("新規作成のｳｨｻﾞｰﾄﾞ"): the welcome, the
// data folder (first start only), the user ID and password, the handle (whose
// Next makes the member's document), the offer to add forums, and the short
// guide to the first patrol. The forum pages between them are the forum
// insertion's own.

#include "settings/MyPropertyPage.h"

class CNewUserWizard;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr const char* NEW_USER_CAPTION = "新規作成のｳｨｻﾞｰﾄﾞ";

// Supplies the shared caption and a typed way to the wizard, so that a step can pass its results
// on without knowing the other pages.
class CNewUserPage : public CMyPropertyPage {
    Q_OBJECT
public:
    explicit CNewUserPage(uint32_t templateId) : CMyPropertyPage(templateId, NEW_USER_CAPTION) {}
    // Not for use in a constructor: a page is built before AddPage gives it a sheet.
    CNewUserWizard* Wizard() const;
};

class CNewUser : public CNewUserPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20611;
    CNewUser();
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;
};

class CNewUserBase : public CNewUserPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20615;
    static constexpr int IDC_PATH = 227;
    static constexpr int IDC_BROWSE = 247;
    static constexpr int IDC_USE_EXISTING = 324;
    static constexpr int IDC_PATH_LABEL = 588;

    CNewUserBase();
    const HelpIdPair* GetHelpIds() const override;

    // Filled by the wizard before the page is added; after a successful Next it holds the root
    // taken from the typed path.
    std::string m_strPath;  // file-system bytes
    // When set, Next closes the wizard with NEW_USER_USE_EXISTING, and no ID is asked for.
    bool m_bUseExisting = false;

    bool DoDataExchange(bool save) override;
    int OnWizardNext() override;

    QLineEdit* PathEdit() const { return m_pPath; }
    QCheckBox* UseExistingBox() const { return m_pUseExisting; }
    QPushButton* BrowseButton() const { return m_pBrowse; }

private:
    QLineEdit* m_pPath;
    QCheckBox* m_pUseExisting;
    QPushButton* m_pBrowse;
};

class CNewUserID : public CNewUserPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20612;
    static constexpr int IDC_ID = 168;
    static constexpr int IDC_PASSWORD = 116;
    static constexpr int IDC_CONFIRM = 117;
    // Limits both password edits, so a 25th character can't be typed and needs no message.
    static constexpr int kMaxPassword = 24;

    CNewUserID();
    const HelpIdPair* GetHelpIds() const override;

    // Upper case; written only when the whole page has passed its checks, together with the
    // wizard's copy.
    std::string m_strID;
    bool OnSetActive() override;
    int OnWizardNext() override;

    QLineEdit* IdEdit() const { return m_pId; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    QLineEdit* ConfirmEdit() const { return m_pConfirm; }

private:
    // Made with the page as their Qt parent, which deletes them; nothing here frees them.
    QLineEdit* m_pId;
    QLineEdit* m_pPassword;
    QLineEdit* m_pConfirm;
};

class CNewUserHandleName : public CNewUserPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20616;
    static constexpr int IDC_HANDLE = 193;
    static constexpr int IDC_CHANGE_HANDLE = 532;
    static constexpr int IDC_NOTE = 140;
    // Goes to ExchangeText when the page is saved or loaded; the constructor puts no limit on the
    // edit itself.
    static constexpr size_t kMaxHandle = 16;

    CNewUserHandleName();
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strHandle;
    // Follows the check box only when data is exchanged, so it is current after Next, not while
    // the user types.
    bool m_bChangeHandle = false;

    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    QLineEdit* HandleEdit() const { return m_pHandle; }
    QCheckBox* ChangeHandleBox() const { return m_pChangeHandle; }
    QLabel* Note() const { return m_pNote; }

private:
    QLineEdit* m_pHandle;
    QCheckBox* m_pChangeHandle;
    QLabel* m_pNote;
};

class CNewUserAddForum : public CNewUserPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20617;
    static constexpr int IDC_ADD_FORUM = 315;
    static constexpr int IDC_NOTE = 140;

    CNewUserAddForum();
    const HelpIdPair* GetHelpIds() const override;

    // Set anew at each showing from m_bFirstVisit, then from the check box on Next.
    bool m_bAddForum = true;
    // Cleared by the first OnSetActive and never set again, so it lasts as long as the page
    // object.
    bool m_bFirstVisit = true;

    bool OnSetActive() override;
    int OnWizardNext() override;

    QCheckBox* AddForumBox() const { return m_pAddForum; }
    QLabel* Note() const { return m_pNote; }

private:
    QCheckBox* m_pAddForum;
    QLabel* m_pNote;
};

class CNewUserFinish : public CNewUserPage {
    Q_OBJECT
public:
    // The forum offer returns this number to jump here, so the constructor must register the page
    // under the same one.
    static constexpr uint32_t IDD = 20613;
    CNewUserFinish();
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;
};
