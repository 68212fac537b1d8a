#pragma once
// The left pane of the address book window: the book's folders, the root
// first. Choosing a folder shows its entries in the list pane; addresses
// dragged from the list drop onto a folder here.

#include <memory>

#include "framework/qt/MyTreeView.h"

class CAddrFolderSource;
class CAddrbookFrame;
class CAddrbookListView;
class CKavDoc;
class CLazyTreeModel;

class CAddrbookTreeView : public CMyTreeView {
    Q_OBJECT
public:
    CAddrbookTreeView(CKavDoc& doc, CAddrbookFrame& frame, QWidget* parent = nullptr);
    ~CAddrbookTreeView() override;

    void SetListView(CAddrbookListView* list) { m_pList = list; }
    // Every node anew: the root alone, selected and expanded (the list shows it).
    void Rebuild();
    // The folder's text drawn again.
    void RefreshNode(int32_t index);
    // The selected folder's entry index, -1 without a selection.
    int32_t GetSelectedFolder() const;
    bool SelectFolder(int32_t index);

    void OnProperties();
    void OnDelete();
    void OnSendMail();

    void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void RegisterCommands();
    bool IsEditableFolderSelected() const;
    int32_t FolderAt(const QPoint& pos) const;

    CKavDoc& m_doc;
    CAddrbookFrame& m_frame;
    CAddrbookListView* m_pList = nullptr;
    std::unique_ptr<CAddrFolderSource> m_pSource;
    CLazyTreeModel* m_pModel;
};
