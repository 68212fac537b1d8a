#pragma once
// The reservation page of the definitions sheet: the twenty kinds of place
// that take reservations, and the definitions of the chosen kind, added,
// edited and deleted on the sheet's copies.

#include <cstdint>

#include "settings/MyPropertyPage.h"

class QPushButton;
class QTreeWidget;
struct DefinitionsSheetData;

class CSelectReserve : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20672;
    static constexpr int IDC_KINDS = 198;
    static constexpr int IDC_DEFINITIONS = 119;
    static constexpr int IDC_ADD = 123;
    static constexpr int IDC_DELETE = 121;
    static constexpr int IDC_PROPERTIES = 152;

    explicit CSelectReserve(DefinitionsSheetData& data);
    const HelpIdPair* GetHelpIds() const override;

    void OnAdd();
    void OnProperties();
    void OnDelete();

    QTreeWidget* Kinds() const { return m_pKinds; }
    QTreeWidget* Definitions() const { return m_pDefinitions; }
    QPushButton* Button(int id) const;
    void SelectKind(int32_t list);
    void SelectDefinition(int row);
    int32_t GetCurrentList() const { return m_nList; }

    // The title of a reservation list (Shift-JIS).
    static std::string ListTitle(int32_t list);

protected:
    bool OnInitDialog() override;

private:
    void OnKindChanged();
    void FillDefinitions();
    void ShowRow(int row);
    void UpdateButtons();

    DefinitionsSheetData& m_data;
    QTreeWidget* m_pKinds;
    QTreeWidget* m_pDefinitions;
    int32_t m_nList = -1;
};
