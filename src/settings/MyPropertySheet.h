#pragma once
// The base of every modal sheet and wizard. As a sheet it shows its pages as
// tabs with OK and Cancel (no Apply, no Help); as a wizard one page at a time
// with Back, Next, Finish and Cancel, the buttons set by each page when it
// becomes active. It remembers the page that was active when it closed, and
// its Cancel can be relabelled "閉じる" once.
//
// Every sheet runs through DoModal, and a process-wide runner may take its
// place: tests drive the real sheets the program opens (nested ones too) that
// way.

#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/qt/MyDialog.h"

class CMyPropertyPage;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

inline constexpr int ID_WIZFINISH = 12325;
inline constexpr uint32_t PSWIZB_BACK = 0x1;
inline constexpr uint32_t PSWIZB_NEXT = 0x2;
inline constexpr uint32_t PSWIZB_FINISH = 0x4;
inline constexpr uint32_t PSWIZB_DISABLEDFINISH = 0x8;

class CMyPropertySheet : public CMyDialog {
    Q_OBJECT
public:
    CMyPropertySheet(const QString& caption, QWidget* parent, int startPage = 0, uint32_t helpId = 0);
    ~CMyPropertySheet() override;

    // The sheet owns its pages. Its page area fits the largest page it was
    // given, also one taken off again: a sheet whose pages change (the
    // Properties window) keeps its size.
    void AddPage(CMyPropertyPage* page);
    // Takes the page off the sheet without deleting it: it stays the sheet's
    // child, hidden, until it is added again or the sheet goes. A removed
    // active page leaves the sheet with none active.
    void RemovePage(CMyPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CMyPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CMyPropertyPage* page) const;
    int FindPageByTemplate(uint32_t templateId) const;
    CMyPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    // Leaves the active page (when it lets go) and shows the other; false when
    // the active page kept the focus or the index is outside the sheet.
    bool SetActivePage(int index);

    void SetWizardMode() { m_bWizard = true; }
    bool IsWizardMode() const { return m_bWizard; }
    void SetWizardButtons(uint32_t flags);
    uint32_t GetWizardButtons() const { return m_nWizardButtons; }

    int GetLastActivePage() const { return m_nLastActive; }
    void CancelToClose();
    bool IsCancelRelabelled() const { return m_bCancelRelabelled; }
    uint32_t GetHelpContextId() const { return m_nHelpId; }

    // IDOK, IDCANCEL, ID_WIZFINISH or what EndDialog was given.
    int DoModal();

    // The buttons as the member presses them.
    void PressOk();
    void PressCancel();
    void PressBack();
    void PressNext();
    void PressFinish();
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QPushButton* BackButton() const { return m_pBack; }
    QPushButton* NextButton() const { return m_pNext; }
    QPushButton* FinishButton() const { return m_pFinish; }

    // What runs a sheet in place of its modal loop (none: the loop).
    using Runner = std::function<int(CMyPropertySheet& sheet)>;
    static void SetRunner(Runner runner);
    static bool HasRunner();
    static Runner GetRunner();

protected:
    bool OnInitDialog() override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildFrame();
    void ShowPage(int index);
    void UpdateTitle();
    int TargetIndex(int answer, int step) const;

    QString m_strCaption;
    std::vector<CMyPropertyPage*> m_pages;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pBack = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pFinish = nullptr;
    int m_nStartPage;
    int m_nActive = -1;
    int m_nLastActive = 0;
    bool m_bCancelRelabelled = false;
    uint32_t m_nHelpId;
    bool m_bWizard = false;
    bool m_bBuilt = false;
    bool m_bSwitching = false;
    uint32_t m_nWizardButtons = PSWIZB_NEXT;
    QSize m_pageArea;
};
