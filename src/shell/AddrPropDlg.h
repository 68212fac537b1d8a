#pragma once
// The address book's small dialogs: the properties of an address (five texts)
// and of a folder (its name), which take what is typed as it stands, and the
// move-to-folder dialog, which ends only once a folder is chosen.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/qt/MyHelpDialog.h"

class CAddrArray;
class CAddrFolderSource;
class CLazyTreeModel;
class QLineEdit;
class QTreeView;

class CAddrPropDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 237;
    // The fields in tab order: name, address, company, department, memo.
    enum Field { NAME, ADDRESS, COMPANY, DEPARTMENT, MEMO, FIELD_COUNT };
    static constexpr std::array<int, FIELD_COUNT> kFieldIds = {130, 131, 132, 133, 134};

    explicit CAddrPropDlg(QWidget* parent = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    std::array<std::string, FIELD_COUNT> m_strFields;  // Shift-JIS
    QLineEdit* Edit(Field field) const { return m_pEdits[field]; }
    void OnOK();

protected:
    bool OnInitDialog() override;

private:
    std::array<QLineEdit*, FIELD_COUNT> m_pEdits{};
};

class CAddrFolderPropDlg : public CMyHelpDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 238;
    static constexpr int IDC_NAME = 130;

    explicit CAddrFolderPropDlg(QWidget* parent = nullptr);
    const HelpIdPair* GetHelpIds() const override;

    std::string m_strName;  // Shift-JIS
    QLineEdit* NameEdit() const { return m_pName; }
    void OnOK();

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_pName;
};

class CFolderDlg : public CMyDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 242;
    static constexpr int IDC_TREE = 162;

    CFolderDlg(const CAddrArray& book, QWidget* parent = nullptr);
    ~CFolderDlg() override;

    int32_t m_nFolder = -1;  // the chosen folder's entry index
    QTreeView* Tree() const { return m_pTree; }
    // Selects the folder's node (its parents fetched on the way); false when
    // there is none.
    bool SelectFolder(int32_t folder);
    // OK: nothing without a selected folder.
    void OnOK();

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<CAddrFolderSource> m_pSource;
    CLazyTreeModel* m_pModel;
    QTreeView* m_pTree;
};
