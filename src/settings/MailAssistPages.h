#pragma once
// The mail-assistant sheet: a page of received-mail rules and a page of
// sent-mail rules, each a priority list with a check box per rule (its
// enabled flag) and buttons to add, delete, edit and reorder. The pages work
// on the sheet's copies; editing a rule opens a second sheet with its
// condition page (AssistCondition.h).

#include <functional>
#include <memory>
#include <vector>

#include "settings/MyPropertyPage.h"
#include "store/Assist.h"

class CKavDoc;
class CMyPropertySheet;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct MailAssistantSheetData;

// What both rule lists share; the rule type is the subclass's.
class CAssistRulePage : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 119;
    static constexpr int IDC_ADD = 123;
    static constexpr int IDC_DELETE = 121;
    static constexpr int IDC_PROPERTIES = 152;
    static constexpr int IDC_UP = 153;
    static constexpr int IDC_DOWN = 154;
    static constexpr int COLUMN_WIDTH = 468;
    static constexpr size_t DESCRIPTION_BYTES = 119;

    CAssistRulePage(uint32_t templateId, const char* caption, CKavDoc& doc);
    const HelpIdPair* GetHelpIds() const override;

    void OnAdd();
    void OnDelete();
    void OnProperties();
    void OnUp();
    void OnDown();

    QTreeWidget* List() const { return m_pList; }
    QPushButton* Button(int id) const;
    int GetSelection() const;
    void Select(int row);
    // A click on the row's check box, as the member makes it.
    void ToggleEnabled(int row);

protected:
    bool OnInitDialog() override;
    CKavDoc& Doc() const { return m_doc; }

    virtual int RuleCount() const = 0;
    virtual std::string RuleDescription(int row) const = 0;
    virtual bool IsRuleEnabled(int row) const = 0;
    virtual void SetRuleEnabled(int row, bool enabled) = 0;
    virtual void SwapRules(int a, int b) = 0;
    virtual void DeleteRule(int row) = 0;
    // A rule with the defaults edited in the condition sheet and, after OK,
    // appended; false when it was cancelled.
    virtual bool AddEditedRule() = 0;
    virtual bool EditRuleAt(int row) = 0;
    // The condition sheet with its one page (the sheet owns it); after OK,
    // take runs while the page still exists, and the result is true.
    bool RunConditionSheet(CMyPropertyPage* page, const std::function<void()>& take);

private:
    void Fill();
    void ShowRow(int row);
    void UpdateButtons();
    void OnItemChanged(QTreeWidgetItem* item);
    void OnDoubleClick(QTreeWidgetItem* item);
    bool IsOnCheckBox(QTreeWidgetItem* item, const QPoint& viewportPos) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    CKavDoc& m_doc;
    QTreeWidget* m_pList;
    bool m_bFilling = false;
    bool m_bDoubleClickOnCheck = false;
};

// The list of one rule type: the rules in priority order, owned by the
// sheet's data and edited in place.
template <class Rule>
class CAssistRuleList : public CAssistRulePage {
public:
    using Rules = std::vector<std::unique_ptr<Rule>>;
    CAssistRuleList(uint32_t templateId, const char* caption, CKavDoc& doc, Rules& rules)
        : CAssistRulePage(templateId, caption, doc), m_rules(rules)
    {
    }
    Rules& GetRules() const { return m_rules; }
    // The condition sheet on the rule; true (the rule updated) after OK.
    virtual bool EditRule(Rule& rule) = 0;

protected:
    int RuleCount() const override { return static_cast<int>(m_rules.size()); }
    std::string RuleDescription(int row) const override { return At(row).GetDescription(Doc()); }
    bool IsRuleEnabled(int row) const override { return At(row).m_bEnabled != 0; }
    void SetRuleEnabled(int row, bool enabled) override { At(row).m_bEnabled = enabled ? 1 : 0; }
    void SwapRules(int a, int b) override { std::swap(m_rules[static_cast<size_t>(a)], m_rules[static_cast<size_t>(b)]); }
    void DeleteRule(int row) override { m_rules.erase(m_rules.begin() + row); }
    bool AddEditedRule() override
    {
        auto rule = std::make_unique<Rule>();
        if (!EditRule(*rule))
            return false;
        m_rules.push_back(std::move(rule));
        return true;
    }
    bool EditRuleAt(int row) override { return EditRule(At(row)); }

private:
    Rule& At(int row) const { return *m_rules[static_cast<size_t>(row)]; }
    Rules& m_rules;
};

class CPropMailAssist : public CAssistRuleList<CAssist> {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20619;
    CPropMailAssist(CKavDoc& doc, Rules& rules);
    bool EditRule(CAssist& rule) override;
};

class CPropMailAssistSend : public CAssistRuleList<CAssistSend> {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20680;
    CPropMailAssistSend(CKavDoc& doc, Rules& rules);
    bool EditRule(CAssistSend& rule) override;
};

// Runs the outer sheet on the copies; IDOK or IDCANCEL, the last page left in
// the data.
int DoMailAssistantSheet(MailAssistantSheetData& data, QWidget* parent);
