#pragma once
// The default-template page of the definitions sheet: for each kind of
// message the member writes, the template a new one starts from (or none) and
// whether its properties are shown first. The page keeps positions in the
// template folder's list; the document turns them into template numbers.

#include <cstdint>

#include "settings/MyPropertyPage.h"

class QCheckBox;
class QTreeWidget;
struct DefinitionsSheetData;

class CDefaultTemplate : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20673;
    static constexpr int IDC_KINDS = 198;
    static constexpr int IDC_TEMPLATES = 550;
    static constexpr int IDC_SHOW_PROPS = 553;

    explicit CDefaultTemplate(DefinitionsSheetData& data);
    const HelpIdPair* GetHelpIds() const override;

    QTreeWidget* Kinds() const { return m_pKinds; }
    QTreeWidget* Templates() const { return m_pTemplates; }
    QCheckBox* ShowPropsBox() const { return m_pShowProps; }
    void SelectKind(int kind);
    void SelectTemplate(int row);

protected:
    bool OnInitDialog() override;

private:
    void OnKindChanged();
    void OnTemplateChanged();
    void FillTemplates();

    DefinitionsSheetData& m_data;
    QTreeWidget* m_pKinds;
    QTreeWidget* m_pTemplates;
    QCheckBox* m_pShowProps;
    int m_nCurKind = -1;
    bool m_bFilling = false;
};
