#pragma once
// The four pages of the browser display sheet ("ﾌﾞﾗｳｻﾞ表示"): the pane layout,
// the place pane's order and show options, the subject pane's order and show
// options with its subject limit, and the message pane's two bars. The
// browser window fills their members and takes them back after OK; the pages
// know nothing of the panes. None of them has a reset button.

#include <cstdint>

#include "settings/MyPropertyPage.h"
#include "settings/MyPropertySheet.h"

class CRadioChoice;
class QCheckBox;
class QRadioButton;
class QWidget;

class CBrowserViewPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20486;
    static constexpr int LAYOUTS = 4;
    static constexpr int IDC_FIRST_LAYOUT = 1021;  // the buttons, in layout order
    static constexpr int IDC_FIRST_PICTURE = 1025;

    CBrowserViewPage();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    QRadioButton* LayoutButton(int layout) const;

    int32_t m_nLayout = -1;

private:
    CRadioChoice* m_pLayouts;
};

class CPlaceSortPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20487;
    static constexpr int IDC_FIRST_SORT = 1031;
    static constexpr int IDC_MAIL_FIRST = 1034;
    static constexpr int IDC_SHOW_NUMBER = 1035;
    static constexpr int IDC_NUMBER_FIRST = 1036;
    static constexpr int IDC_SHOW_SHORT_NAME = 1037;
    static constexpr int IDC_SHOW_HIDDEN = 1038;

    CPlaceSortPage();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    QRadioButton* SortButton(int key) const;
    QCheckBox* Check(int id) const;

    int32_t m_nSortKey = -1;  // 0 registration order, 1 name, 2 short name
    int32_t m_bMailFirst = 0;
    int32_t m_bShowNumber = 0;
    int32_t m_bNumberFirst = 0;
    int32_t m_bShowShortName = 0;
    int32_t m_bShowHidden = 0;

private:
    CRadioChoice* m_pSort;
};

class CSubSortPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20488;
    static constexpr int IDC_FIRST_SORT = 1041;
    static constexpr int IDC_SHOW_HANDLE = 1047;
    static constexpr int IDC_OFFER_DELETE = 1048;
    static constexpr int IDC_DESCENDING = 1049;
    static constexpr int IDC_SHOW_NUMBER = 1050;
    static constexpr int IDC_SHOW_DATE = 1051;
    static constexpr int IDC_COMMENT_TREE = 1052;
    static constexpr int IDC_SHOW_SIZE = 1053;
    static constexpr int IDC_SHOW_REFCOUNT = 1054;
    static constexpr int IDC_SHOW_ID = 1055;
    static constexpr int IDC_LIMIT = 1056;
    static constexpr int IDC_LIMIT_COUNT = 1057;
    static constexpr int MIN_LIMIT = 10;

    CSubSortPage();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    QRadioButton* SortButton(int key) const;
    QCheckBox* Check(int id) const;
    CSpinEdit* LimitEdit() const { return m_pLimitCount; }

    int32_t m_nSortKey = -1;  // 0 list order, 1 number, 2 title, 3 ID, 4 handle, 5 date
    int32_t m_bShowHandle = 0;
    int32_t m_bOfferDelete = 0;  // the delete-this-message command always offered
    int32_t m_bDescending = 0;
    int32_t m_bShowNumber = 0;
    int32_t m_bShowDate = 0;
    int32_t m_bCommentTree = 0;
    int32_t m_bShowSize = 0;
    int32_t m_bShowRefCount = 0;
    int32_t m_bShowID = 0;
    int32_t m_bLimit = 0;
    int32_t m_nLimitCount = 0;

protected:
    bool OnInitDialog() override;

private:
    void UpdateLimitEnabled();

    CRadioChoice* m_pSort;
    CSpinEdit* m_pLimitCount;
};

class CViewMsg : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20489;
    static constexpr int IDC_HEADER = 1061;
    static constexpr int IDC_TOOLBAR = 1062;

    CViewMsg();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    QCheckBox* Check(int id) const;

    int32_t m_bHeaderBar = 0;
    int32_t m_bToolbar = 0;
};

// The sheet over the four pages; the caller fills the pages' members before
// DoModal and reads them after OK.
class CBrowserDisplaySheet : public CMyPropertySheet {
    Q_OBJECT
public:
    CBrowserDisplaySheet(QWidget* parent, int startPage);

    CBrowserViewPage& LayoutPage() const { return *m_pLayout; }
    CPlaceSortPage& PlacePage() const { return *m_pPlaces; }
    CSubSortPage& SubjectPage() const { return *m_pSubjects; }
    CViewMsg& MessagePage() const { return *m_pMessage; }

private:
    CBrowserViewPage* m_pLayout;
    CPlaceSortPage* m_pPlaces;
    CSubSortPage* m_pSubjects;
    CViewMsg* m_pMessage;
};
