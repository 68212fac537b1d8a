#pragma once
// The customise dialog of one toolbar: the buttons it may take (every button of
// the table not on it, and the separator) beside the ones it has, which are
// added, removed and moved; the toolbar changes as the member works.

#include "framework/qt/MyDialog.h"

class CFlatToolBar;
class CMainFrame;
class QListWidget;

inline constexpr uint32_t IDD_TOOLBAR_CUSTOMIZE = 141;

class CToolBarCustomizeDlg : public CMyDialog {
    Q_OBJECT
public:
    CToolBarCustomizeDlg(CMainFrame& frame, CFlatToolBar& bar, QWidget* parent = nullptr);

    QListWidget* GetAvailable() const { return m_pAvailable; }
    QListWidget* GetCurrent() const { return m_pCurrent; }
    // The commands of the buttons, also for tests. Rows are those of the lists.
    void AddButton(int availableRow, int beforeRow);
    void RemoveButton(int row);
    void MoveButton(int row, int by);
    // Reset and help of the dialog: this version has neither.
    void RefuseCommand();

private:
    void Fill();
    QString RowText(int button) const;

    CMainFrame& m_frame;
    CFlatToolBar& m_bar;
    QListWidget* m_pAvailable;
    QListWidget* m_pCurrent;
};
