#pragma once
// The forum page of the forum insertion ("ﾌｫｰﾗﾑの挿入"): the forums of the
// forum list, filtered by a typed text and sorted by a column, or one typed by
// hand ("その他(&O)..."). It yields the forum's short name (its GO word) and
// name; a forum that is in the place tree already is refused.

#include <QTimer>
#include <vector>

#include "settings/ForumList.h"
#include "settings/MyPropertyPage.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QPushButton;

class CNewForum : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 117;
    static constexpr int IDC_LIST = 119;
    static constexpr int IDC_OTHER = 166;
    static constexpr int IDC_FILTER = 263;
    static constexpr int IDC_DESCRIPTION = 381;
    static constexpr int kFilterDelayMs = 300;

    CNewForum();
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strFilter;
    std::string m_strDescription;
    std::string m_strCode;
    std::string m_strName;
    int m_nSortColumn = 0;
    bool m_bReset = false;
    // In the new-user wizard a missing forum list is told on the page, not in
    // a message box: a first start goes on with the other-forum button.
    bool m_bNewUser = false;

    bool OnSetActive() override;
    int OnWizardNext() override;

    // The list as read, and the file it came from (for the tests and the message).
    const std::vector<ForumListEntry>& Entries() const { return m_entries; }
    QTreeWidget* List() const { return m_pList; }
    QLineEdit* FilterEdit() const { return m_pFilter; }
    QLineEdit* DescriptionEdit() const { return m_pDescription; }
    // The sentence that tells of a missing list (hidden while there is one).
    QLabel* MissingListNote() const { return m_pMissingList; }
    QPushButton* OtherButton() const { return m_pOther; }
    bool IsFilterTimerRunning() const { return m_filterTimer.isActive(); }

    void FillList();
    void SortBy(int column);
    void OnFilterTimer();
    // The forum typed in the other-forum dialog; false when it is in the tree.
    bool TakeOtherForum(const std::string& code, const std::string& name);
    void OnOtherForum();

protected:
    bool OnInitDialog() override;

private:
    void OnSelectionChanged();
    void ShowChoice(const std::string& description);
    void UpdateButtons(bool withBack);

    std::vector<ForumListEntry> m_entries;
    QTreeWidget* m_pList;
    QLineEdit* m_pFilter;
    QLineEdit* m_pDescription;
    QLabel* m_pMissingList;
    QPushButton* m_pOther;
    QTimer m_filterTimer;
    bool m_bBackOffered = false;
    bool m_bListMissing = false;
};
