#pragma once
// The address book window: one per program, a window of its own beside the
// main window, with the folder tree on the left, the chosen folder's entries
// on the right, its toolbar and a status bar. It adds addresses and folders,
// imports and exports the book as CSV text, and offers a mail to the chosen
// names to the Properties window or as a new mail reservation.
//
// Its size and place, the split and the list's look are kept in the profile's
// "Addrbook" section; whether the toolbar and the status bar show is the
// document's.

#include <functional>
#include <string>

#include "framework/qt/MainFrameBase.h"

class CAddrbookListView;
class CAddrbookTreeView;
class CFlatToolBar;
class CKavDoc;
class CMainFrame;
class CMyDialog;
class QSplitter;

inline constexpr uint32_t IDR_ADDRBOOK_TEMPLATE = 10;
inline constexpr uint32_t ID_ADDRBOOK_TOOLBAR = 34849;

class CAddrbookFrame : public CMainFrameBase {
    Q_OBJECT
public:
    enum ContextMenu { LIST_MENU = 241, TREE_MENU = 242 };

    // main: the program's main window (the Properties window, the browser);
    // may be null, then mails are offered to nobody.
    CAddrbookFrame(CKavDoc& doc, CMainFrame* main, CMessageQueue& queue);
    ~CAddrbookFrame() override;

    CKavDoc& GetDocument() const { return m_doc; }
    CAddrbookTreeView* GetTreeView() const { return m_pTree; }
    CAddrbookListView* GetListView() const { return m_pList; }
    CFlatToolBar* GetToolBar() const { return m_pToolBar; }
    QSplitter* GetSplitter() const { return m_pSplitter; }

    // An address with the name and mail address (the other texts empty) as
    // the last entry of the root folder, its name made unique.
    void AddSender(const std::string& name, const std::string& address);

    // Where the commands of the panes go: the pane that last had the focus.
    void SetActivePane(CCmdTarget* pane) { m_pActivePane = pane; }
    std::vector<CCmdTarget*> GetCommandRoute() const override;

    // The names (Shift-JIS, "," between them) to the Properties window's
    // recipients when it writes a mail; else, on the member's word, a new mail.
    void MailTo(const std::string& names);

    void OnNewAddress();
    void OnNewFolder();
    void OnImport();
    void OnExport();

    // What runs the modal dialogs and shows the context menus (tests put their
    // own in place); the dialog's result.
    using DialogRunner = std::function<int(CMyDialog& dialog)>;
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    int RunDialog(CMyDialog& dialog);
    using MenuRunner = std::function<void(ContextMenu menu, const QPoint& globalPos)>;
    void SetMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }
    void ShowContextMenu(ContextMenu menu, const QPoint& globalPos);
    // The file the member chose for the import (save: the export), empty for
    // Cancel; Shift-JIS path bytes.
    using FileChooser = std::function<std::string(bool save)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RegisterCommands();
    void BuildWindow();
    std::string ChooseFile(bool save);
    int32_t SelectedFolder() const;
    void SaveSettings();

    CKavDoc& m_doc;
    CMainFrame* m_pMain;
    QSplitter* m_pSplitter;
    CAddrbookTreeView* m_pTree;
    CAddrbookListView* m_pList;
    CFlatToolBar* m_pToolBar;
    CCmdTarget* m_pActivePane;
    bool m_bFirstShow = true;
    bool m_bSettingsSaved = false;
    DialogRunner m_runDialog;
    MenuRunner m_runMenu;
    FileChooser m_chooseFile;
};
