#pragma once
// The forum insertion's last page: the forum that will be inserted, as an
// unknown place that the next patrol looks into. In the new-user wizard its
// Next inserts the forum at once and goes back to the page that offers more.

#include "settings/MyPropertyPage.h"

class CNewForum;
class QLineEdit;

class CForumReserve : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20609;
    static constexpr int IDC_CODE = 176;
    static constexpr int IDC_NAME = 177;
    // The new-user wizard's page that offers another forum.
    static constexpr uint32_t IDD_ADD_FORUM = 20617;

    CForumReserve();
    const HelpIdPair* GetHelpIds() const override;

    bool m_bNewUser = false;
    int m_nForumPage = 0;

    bool OnSetActive() override;
    int OnWizardNext() override;

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* CodeEdit() const { return m_pCode; }
    // The index the last Next inserted, -1 before.
    int32_t LastInserted() const { return m_nLastInserted; }

private:
    CNewForum* ForumPage() const;

    QLineEdit* m_pName;
    QLineEdit* m_pCode;
    int32_t m_nLastInserted = -1;
};
