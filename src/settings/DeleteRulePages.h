#pragma once
// The two auto-delete pages of the definitions sheet: the list of rules with
// add, delete and properties, and the defaults page with the master switches,
// the interval and each place kind's default rule. Both work on the sheet's
// copies; the defaults page names the rules of the list page's working copy,
// and the list page keeps the defaults page's choices in step when a rule
// comes or goes.

#include <array>
#include <functional>

#include "settings/MyPropertyPage.h"
#include "store/Delete.h"

class CDefaultDelete;
class CDeletePropDlg;
class QCheckBox;
class QPushButton;
class QTreeWidget;
struct DefinitionsSheetData;

class CDeleteList : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20675;
    static constexpr int IDC_LIST = 119;
    static constexpr int IDC_ADD = 123;
    static constexpr int IDC_DELETE = 121;
    static constexpr int IDC_PROPERTIES = 152;

    // rules: the sheet's working copy of the rules with their last id.
    explicit CDeleteList(CDeleteArray& rules);
    const HelpIdPair* GetHelpIds() const override;
    void SetDefaultsPage(CDefaultDelete* page) { m_pDefaults = page; }

    CDeleteArray& Rules() const { return m_rules; }
    // Opens the rule dialog on the rule; true (the rule changed) after OK.
    bool EditRule(CDelete* rule);
    // What runs the rule dialog in place of its modal loop (tests).
    using RuleRunner = std::function<int(CDeletePropDlg& dialog)>;
    void SetRuleRunner(RuleRunner runner) { m_runRule = std::move(runner); }

    void OnAdd();
    void OnProperties();
    void OnDelete();

    QTreeWidget* List() const { return m_pList; }
    QPushButton* Button(int id) const;
    int GetSelection() const;

protected:
    bool OnInitDialog() override;

private:
    void Fill();
    void ShowRow(int row);
    void Select(int row);
    void UpdateButtons();

    CDeleteArray& m_rules;
    CDefaultDelete* m_pDefaults = nullptr;
    RuleRunner m_runRule;
    QTreeWidget* m_pList;
};

class CDefaultDelete : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20676;
    static constexpr int IDC_KINDS = 198;
    static constexpr int IDC_RULES = 550;
    static constexpr int IDC_ENABLE = 551;
    static constexpr int IDC_CONFIRM = 552;
    static constexpr int IDC_INTERVAL = 577;
    static constexpr int MAX_INTERVAL = 10000;  // the arrows' bound; typing may go past it

    // The switches, the interval and the choices are the sheet's; the rule
    // names are the list page's.
    CDefaultDelete(DefinitionsSheetData& data, const CDeleteList& rules);
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;
    bool OnSetActive() override;

    // The list page's keeping in step: the rule at row `row` of the choices
    // (1 upwards) is gone, or a rule was appended.
    void RuleRemoved(int row);
    void RuleAdded();

    QTreeWidget* Kinds() const { return m_pKinds; }
    QTreeWidget* Choices() const { return m_pRules; }
    QCheckBox* EnableBox() const { return m_pEnable; }
    QCheckBox* ConfirmBox() const { return m_pConfirm; }
    CSpinEdit* IntervalEdit() const { return m_pInterval; }
    void SelectKind(int kind);
    void SelectChoice(int row);

private:
    void FillKinds();
    void FillChoices();
    void OnKindChanged();
    void OnChoiceChanged();
    void UpdateEnabled();

    DefinitionsSheetData& m_data;
    const CDeleteList& m_list;
    QTreeWidget* m_pKinds;
    QTreeWidget* m_pRules;
    QCheckBox* m_pEnable;
    QCheckBox* m_pConfirm;
    CSpinEdit* m_pInterval;
    int m_nCurKind = -1;
    bool m_bFilling = false;
};
