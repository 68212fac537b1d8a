#pragma once
// "予約の確認": the wizard that "予約確認してから自動巡回" shows after the
// pre-patrol checks. Its pages list the reserved places (under the current
// pattern and the priority filter) and the reserved messages, let the member
// switch single reservations off or on, and set the patrol's three options;
// Finish starts the patrol, a Jump shows the chosen place or message.
//
// Switching a reservation (flag 0x40 on the place or entry) and changing the
// pattern act on the document at once; Cancel does not undo them.

#include <QString>
#include <string>

#include "settings/MyPropertyPage.h"
#include "store/DocSheets.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The rows of both list pages: a name, a place and a reservation column, a
// check box that is on while the reservation is carried out, sorting by a
// column whose choice the profile keeps, and the all-on, all-off and jump
// buttons.
class CConfirmListPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 119;
    static constexpr int IDC_ALL_OFF = 251;
    static constexpr int IDC_ALL_ON = 252;

    CConfirmListPage(uint32_t templateId, ConfirmSheetData& data, int jumpId, const char* sortKey);
    ~CConfirmListPage() override;

    int m_nSortColumn = 0;

    QTreeWidget* List() const { return m_pList; }
    QPushButton* JumpButton() const { return m_pJump; }
    QPushButton* AllOnButton() const { return m_pAllOn; }
    QPushButton* AllOffButton() const { return m_pAllOff; }
    // The row's reservation switched: on, off, or (toggle) the other way.
    enum class Switch { On, Off, Toggle };
    void SwitchRow(QTreeWidgetItem* row, Switch how);
    void SwitchAll(bool on);
    void SortBy(int column);
    void Jump();

protected:
    // The item whose flag 0x40 the row switches, and what else must know.
    virtual CItem* RowItem(int data) const = 0;
    virtual void OnSwitched(int data) {}
    virtual void StoreJump(int data) = 0;
    // A row with three Shift-JIS column texts and its item data.
    void AddRow(const std::string (&texts)[3], int data);
    void FinishFill();
    void UpdateButtons();

    ConfirmSheetData& m_data;
    QGridLayout* m_pGrid;

private:
    void OnItemChanged(QTreeWidgetItem* row);
    void keyPressEvent(QKeyEvent* e) override;

    QTreeWidget* m_pList;
    QPushButton* m_pAllOn;
    QPushButton* m_pAllOff;
    QPushButton* m_pJump;
    int m_nJumpId;
    const char* m_pszSortKey;
    bool m_bFilling = false;
};

class CConfirmPlacePage : public CConfirmListPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20595;
    static constexpr int IDC_JUMP = CONFIRM_JUMP_TO_PLACE;
    static constexpr int IDC_PRIORITY = 250;
    static constexpr int IDC_PATTERN = 253;

    explicit CConfirmPlacePage(ConfirmSheetData& data);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;

    // 0 "A" to 4 "A-E"; the pattern's index in the document.
    int m_nPriority = 0;
    int m_nPattern = -1;

    QComboBox* PriorityCombo() const { return m_pPriority; }
    QComboBox* PatternCombo() const { return m_pPattern; }
    void FillList();
    void OnPatternChanged();
    void OnPriorityChanged();

protected:
    bool OnInitDialog() override;
    CItem* RowItem(int data) const override;
    void StoreJump(int data) override;

private:
    QComboBox* m_pPriority;
    QComboBox* m_pPattern;
};

class CConfirmSubPage : public CConfirmListPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20596;
    static constexpr int IDC_JUMP = CONFIRM_JUMP_TO_MESSAGE;

    explicit CConfirmSubPage(ConfirmSheetData& data);
    const HelpIdPair* GetHelpIds() const override;
    bool OnSetActive() override;

protected:
    bool OnInitDialog() override;
    CItem* RowItem(int data) const override;
    void OnSwitched(int data) override;
    void StoreJump(int data) override;
};

class CConfirmMiscPage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20597;
    static constexpr int IDC_HANDLE = 193;
    static constexpr int IDC_NO_LOGOUT = 241;
    static constexpr int IDC_FORUM_LIST = 255;
    static constexpr int IDC_CHANGE_HANDLE = 532;
    static constexpr int kHandleMax = 16;

    explicit CConfirmMiscPage(ConfirmSheetData& data);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;

    QLineEdit* HandleEdit() const { return m_pHandle; }
    QCheckBox* ChangeHandleBox() const { return m_pChangeHandle; }

private:
    ConfirmSheetData& m_data;
    QCheckBox* m_pNoLogout;
    QCheckBox* m_pForumList;
    QLineEdit* m_pHandle;
    QCheckBox* m_pChangeHandle;
};

// Runs the wizard on the data; IDCANCEL, a jump's id or the Finish id.
int RunConfirmWizard(ConfirmSheetData& data, QWidget* parent);
