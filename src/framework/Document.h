#pragma once
// The document side of the document/view split: a document holds data and tells
// its views about changes only by broadcasting a numbered hint (with, often, a
// small hint object). Views never call each other, and nothing else calls a view,
// so every pane stays consistent by handling the hints alone.
//
// Views are attached, detached and told on the UI thread only; workers reach the
// views by messages to the main frame, which broadcasts.

#include <string>
#include <vector>

#include "framework/UpdateHint.h"
#include "framework/Wnd.h"

class CArchive;
class CView;

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument();  // views still attached are detached
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    void AddView(CView* view);     // a view is attached at most once
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    size_t GetViewCount() const { return m_views.size(); }

    // Tells every attached view but the sender. A view attached during the
    // broadcast is not told this hint; a view detached during it is not told after.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CHintObject* hintObject = nullptr);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    const std::string& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title) { m_strTitle = title; }

    // The life-cycle steps a concrete document fills in.
    // A new untitled document; false when it cannot be made.
    virtual bool OnNewDocument()
    {
        DeleteContents();
        SetModifiedFlag(false);
        return true;
    }
    // The document read from path; false when it cannot be opened.
    virtual bool OnOpenDocument(const std::string& path) { return false; }
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar) {}
    virtual bool SaveModified() { return true; }  // false keeps the document open
    virtual void OnCloseDocument() {}
    virtual void OnIdle() {}

private:
    std::vector<CView*> m_views;
    std::vector<std::vector<CView*>*> m_broadcasts;  // the views still to be told, per running broadcast
    bool m_bModified = false;
    std::string m_strPathName;
    std::string m_strTitle;
};
