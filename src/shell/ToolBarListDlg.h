#pragma once
// The list of the main window's toolbars: each shown or hidden by its check
// mark (or F9), renamed in place (F2), made, deleted and reset, and the way to
// the customise dialog of one of them (the dialog then ends with
// IDC_TOOLBAR_CUSTOMIZE and GetSelected names the toolbar).

#include <cstdint>

#include "framework/qt/MyHelpDialog.h"

class CMainFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr uint32_t IDD_TOOLBAR_LIST = 140;
inline constexpr int IDC_TOOLBAR_LIST = 119;
inline constexpr int IDC_TOOLBAR_NEW = 204;
inline constexpr int IDC_TOOLBAR_DELETE = 121;
inline constexpr int IDC_TOOLBAR_CUSTOMIZE = 224;
inline constexpr int IDC_TOOLBAR_RESET = 317;

class CToolBarListDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    CToolBarListDlg(CMainFrame& frame, QWidget* parent = nullptr);

    const HelpIdPair* GetHelpIds() const override;
    int GetSelected() const;  // -1 when no row is selected
    QTreeWidget* GetList() const { return m_pList; }

    // The rows' commands, also for tests.
    void ToggleRow(int row);
    void NewToolBar();
    void DeleteSelected();
    void ResetAll();

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Fill();
    void UpdateRow(int row);
    void UpdateButtons();
    void OnItemChanged(QTreeWidgetItem* item);
    void OnDoubleClicked(QTreeWidgetItem* item, int column);

    CMainFrame& m_frame;
    QTreeWidget* m_pList;
    QPushButton* m_pDelete;
    QPushButton* m_pCustomize;
    bool m_bFilling = false;
    int m_nNewRow = -1;  // the row being named after 新規作成
};
