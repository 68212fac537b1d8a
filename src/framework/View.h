#pragma once
// A view shows part of one document and learns of its changes only through the
// document's hint broadcast.

#include "framework/UpdateHint.h"
#include "framework/Wnd.h"

class CDocument;

class CView {
public:
    CView() = default;
    virtual ~CView();  // detaches itself from its document
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    CDocument* GetDocument() const { return m_pDocument; }

    // A change in the document; the hint number says what changed and which hint
    // object (if any) comes with it. The object lives only during the call.
    virtual void OnUpdate(CView* sender, LPARAM hint, CHintObject* hintObject) {}

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
