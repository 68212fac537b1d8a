#include "framework/Document.h"

#include <algorithm>

#include "framework/View.h"

CDocument::~CDocument()
{
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view)
{
    if (!view || view->m_pDocument == this)
        return;
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    if (!view || view->m_pDocument != this)
        return;
    std::erase(m_views, view);
    for (std::vector<CView*>* pending : m_broadcasts)
        std::replace(pending->begin(), pending->end(), view, static_cast<CView*>(nullptr));
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CHintObject* hintObject)
{
    // A view may open or close views while it handles a hint; work on a copy and
    // blank out the views that go away meanwhile.
    // Broadcasts may nest (a view's handler broadcasts in turn), so each keeps its
    // own list.
    std::vector<CView*> toTell = m_views;
    m_broadcasts.push_back(&toTell);
    struct Pop {
        std::vector<std::vector<CView*>*>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{m_broadcasts};
    for (size_t i = 0; i < toTell.size(); ++i) {
        CView* view = toTell[i];
        if (view && view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}
