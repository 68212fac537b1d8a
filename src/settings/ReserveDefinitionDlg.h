#pragma once
// The dialogs of one reservation definition: its title, icon, priority and
// "once only" in every kind, and what the patrol does there in the kinds that
// have a choice (lists, conferences, libraries, received mail). Each dialog
// reads the definition's option bits and writes them back; the values change
// only on OK.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class CRadioChoice;
class CReserve;
class CSpinEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QVBoxLayout;

class CRsrvPropDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 151;
    static constexpr int IDC_TITLE = 131;
    static constexpr int IDC_ICONS = 1160;
    static constexpr int IDC_PRIORITY = 1161;
    static constexpr int IDC_ONCE = 1162;
    static constexpr int IDC_FIRST_CHOICE = 1163;  // the action's radio buttons
    static constexpr int ICONS = 13;
    static constexpr int PRIORITIES = 5;
    static constexpr size_t MAX_TITLE = 40;

    explicit CRsrvPropDlg(QWidget* parent = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    // The option bits as the dialog shows them, and as it gives them back.
    virtual void TakeFlags(uint32_t flags);
    virtual uint32_t GiveFlags() const;

    std::string m_strTitle;  // Shift-JIS
    int32_t m_nIcon = -1;
    int32_t m_nPriority = 0;
    int32_t m_bOnce = 0;
    int32_t m_nChoice = -1;  // the variants' action, -1 none

    // Controls to values (save) or back; false when a value was refused.
    virtual bool DoDataExchange(bool save);
    void OnOK();

    QLineEdit* TitleEdit() const { return m_pTitle; }
    QListWidget* IconList() const { return m_pIcons; }
    QComboBox* PriorityBox() const { return m_pPriority; }
    QCheckBox* OnceBox() const { return m_pOnce; }
    QRadioButton* ChoiceButton(int index) const;
    QCheckBox* Check(int id) const;

protected:
    CRsrvPropDlg(uint32_t templateId, const char* caption, QWidget* parent);
    bool OnInitDialog() override;
    // The variants' "動作" group: radio buttons from IDC_FIRST_CHOICE, then
    // check boxes of the given ids.
    void AddChoices(std::initializer_list<const char*> texts);
    QCheckBox* AddCheck(int id, const char* text);
    virtual void UpdateEnabled() {}

private:
    void Build(const char* caption);

    QLineEdit* m_pTitle = nullptr;
    QListWidget* m_pIcons = nullptr;
    QComboBox* m_pPriority = nullptr;
    QCheckBox* m_pOnce = nullptr;
    QGroupBox* m_pAction = nullptr;
    QVBoxLayout* m_pActionLayout = nullptr;
    CRadioChoice* m_pChoices = nullptr;
};

// Notices and lists: read everything, or fetch the list.
class CRsrvPropListDlg : public CRsrvPropDlg {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 152;
    explicit CRsrvPropListDlg(QWidget* parent = nullptr);
    void TakeFlags(uint32_t flags) override;
    uint32_t GiveFlags() const override;
};

// Conference rooms: read the unread [MRE], or the titles [RM] or [RT].
class CRsrvPropForumDlg : public CRsrvPropDlg {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 153;
    explicit CRsrvPropForumDlg(QWidget* parent = nullptr);
    void TakeFlags(uint32_t flags) override;
    uint32_t GiveFlags() const override;
};

// Libraries: the fast list [SEA] or the whole list [DIR, SCA], new files only.
class CRsrvPropLibDlg : public CRsrvPropDlg {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 154;
    static constexpr int IDC_NEW_ONLY = 1166;
    explicit CRsrvPropLibDlg(QWidget* parent = nullptr);
    void TakeFlags(uint32_t flags) override;
    uint32_t GiveFlags() const override;
    bool DoDataExchange(bool save) override;

    int32_t m_bNewOnly = 0;
};

// Received mail: read it all or fetch the list, with the size bound and the
// deletion options that only reading it all has.
class CRsrvPropMailDlg : public CRsrvPropDlg {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 155;
    static constexpr int IDC_SIZE_LIMIT = 1167;
    static constexpr int IDC_SIZE = 1168;
    static constexpr int IDC_KEEP = 1169;
    static constexpr int IDC_DELETE_NEXT = 1170;
    static constexpr int IDC_ALWAYS_LIST = 1171;
    static constexpr int MAX_SIZE_KB = 10000;

    explicit CRsrvPropMailDlg(QWidget* parent = nullptr);
    void TakeFlags(uint32_t flags) override;
    uint32_t GiveFlags() const override;
    bool DoDataExchange(bool save) override;
    CSpinEdit* SizeEdit() const { return m_pSize; }

    int32_t m_bSizeLimit = 0;
    int32_t m_nSizeKB = 0;
    int32_t m_bKeep = 0;  // do not delete right after receiving
    int32_t m_bDeleteNext = 0;
    int32_t m_bAlwaysList = 0;

protected:
    void UpdateEnabled() override;

private:
    CSpinEdit* m_pSize;
};

// The dialog for a definition of the reservation list (0 to 19).
std::unique_ptr<CRsrvPropDlg> MakeReserveDefinitionDlg(int32_t list, QWidget* parent = nullptr);
// The option bits a new definition of the list starts with.
uint32_t InitialReserveFlags(int32_t list);

// Runs the list's dialog on the record; after OK the record holds the title,
// icon, priority and option bits the dialog gave, and true comes back.
bool EditReserveDefinition(CReserve& record, int32_t list, QWidget* parent = nullptr);
// What runs the definition dialog in place of its modal loop (tests).
using ReserveDefinitionRunner = std::function<int(CRsrvPropDlg& dialog)>;
void SetReserveDefinitionRunner(ReserveDefinitionRunner runner);
