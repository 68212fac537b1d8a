#pragma once
// The connection sheet's list of access points ("ｱｸｾｽ ﾎﾟｲﾝﾄ"), in the order a
// patrol tries them. The page edits copies; the sheet's OK hands them to the
// program's list. A row's check mark is the access point's Enable.

#include <vector>

#include "patrol/AccessPointRecord.h"
#include "settings/MyPropertyPage.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class CAPList : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 20601;
    static constexpr int IDC_LIST = 150;
    static constexpr int IDC_ADD = 123;
    static constexpr int IDC_PROPERTIES = 121;
    static constexpr int IDC_DELETE = 152;
    static constexpr int IDC_UP = 153;
    static constexpr int IDC_DOWN = 154;
    static constexpr int IDC_COPY = 155;

    CAPList();
    const HelpIdPair* GetHelpIds() const override;

    std::vector<AccessPointRecord> m_records;

    // Runs the access point's properties sheet on the record; true after OK
    // (the record then holds what was typed), false leaves it as it was.
    bool EditAccessPoint(AccessPointRecord& record);

    QListWidget* List() const { return m_pList; }
    QPushButton* Button(int id) const;
    int GetSelection() const;
    void Select(int row);

    void OnAdd();
    void OnProperties();
    void OnDelete();
    void OnMove(int step);
    void OnCopy();
    void ToggleEnable(int row);

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Fill();
    void ShowRow(int row);
    void UpdateButtons();
    void OnItemChanged(QListWidgetItem* item);

    QListWidget* m_pList = nullptr;
    bool m_bFilling = false;
    bool m_bEditing = false;
};
