#pragma once
// The reservation patterns ("予約ﾊﾟﾀｰﾝ"): the document's named sets of
// reservations. Choosing a row switches the document to that pattern at once;
// new, copy, delete and renaming act at once as well, and the dialog has no
// cancel.

#include "framework/qt/MyHelpDialog.h"

class CKavDoc;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CRsrvPatDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 166;
    static constexpr int IDC_LIST = 119;
    static constexpr int IDC_NEW = 204;
    static constexpr int IDC_DELETE = 121;
    static constexpr int IDC_COPY = 286;

    CRsrvPatDlg(CKavDoc& doc, QWidget* parent);
    const HelpIdPair* GetHelpIds() const override;

    QTreeWidget* List() const { return m_pList; }
    QPushButton* DeleteButton() const { return m_pDelete; }
    QPushButton* CopyButton() const { return m_pCopy; }
    void OnNew();
    void OnCopy();
    void OnDelete();

protected:
    bool OnInitDialog() override;

private:
    // The rows anew, the current pattern's selected.
    void Fill();
    void UpdateButtons();
    int SelectedRow() const;
    void OnSelectionChanged();
    void OnRenamed(QTreeWidgetItem* row);
    // Selects the row (which switches to its pattern) and starts editing its name.
    void EditRow(int row);

    CKavDoc& m_doc;
    QTreeWidget* m_pList;
    QPushButton* m_pDelete;
    QPushButton* m_pCopy;
    bool m_bFilling = false;
};
