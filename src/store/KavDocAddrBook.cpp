// The address book as the document changes it: every change marks the
// document modified, so that the book is saved with the member's file, and
// tells the views what changed.

#include "store/KavDoc.h"

#include <algorithm>
#include <functional>

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "store/AddrCsv.h"

namespace {

// Highest first, once each: removing an entry moves every later index down.
std::vector<int32_t> HighestFirst(std::vector<int32_t> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

}  // namespace

void CKavDoc::AddrBookChanged(CView* sender, int32_t hint, int32_t parent, int32_t index)
{
    SetModifiedFlag();
    CUpdateHint object(parent, index, 0);
    UpdateAllViews(sender, hint, &object);
}

int32_t CKavDoc::AddAddrEntry(CView* sender, int32_t parent, const CAddr& fields)
{
    CAddrArray& book = *m_pAddrBook;
    if (book.GetKind(parent) != CAddr::FOLDER)
        return -1;
    const int32_t kind = fields.m_nKind == CAddr::FOLDER ? CAddr::FOLDER : CAddr::ADDRESS;
    const int32_t index = book.AddEntry(parent, kind, 0, fields.m_strAddress, fields.m_strName, fields.m_strCompany,
                                        fields.m_strDepartment, fields.m_strMemo);
    AddrBookChanged(sender, HINT_ADDR_ADDED, parent, index);
    return index;
}

bool CKavDoc::SetAddrFields(CView* sender, int32_t index, const CAddr& fields)
{
    CAddr* entry = m_pAddrBook->GetAt(index);
    if (entry == nullptr)
        return false;
    // As typed: a name that another entry holds too stays so (the mail's
    // recipient check reports it when it is used).
    entry->m_strName = fields.m_strName;
    entry->m_strAddress = fields.m_strAddress;
    entry->m_strCompany = fields.m_strCompany;
    entry->m_strDepartment = fields.m_strDepartment;
    entry->m_strMemo = fields.m_strMemo;
    AddrBookChanged(sender, HINT_ADDR_CHANGED, entry->m_nParent, index);
    return true;
}

bool CKavDoc::CanRemoveAddrEntry(int32_t index) const
{
    // The root stays, and a folder goes only once it is empty: its entries
    // would be left without a place in the book.
    return index > 0 && index < m_pAddrBook->GetCount() && m_pAddrBook->GetFirstChild(index) == -1;
}

bool CKavDoc::RemoveAddrEntries(CView* sender, const std::vector<int32_t>& indexes)
{
    for (const int32_t index : indexes)
        if (!CanRemoveAddrEntry(index))
            return false;
    for (const int32_t index : HighestFirst(indexes))
        m_pAddrBook->RemoveEntry(index);
    AddrBookChanged(sender, HINT_ADDR_REBUILT, 0, -1);
    return true;
}

bool CKavDoc::SwapAddrEntries(CView* sender, int32_t a, int32_t b)
{
    CAddr* first = m_pAddrBook->GetAt(a);
    CAddr* second = m_pAddrBook->GetAt(b);
    if (first == nullptr || second == nullptr || a == 0 || b == 0)
        return false;
    // The contents change places; the links stay where they are.
    std::swap(first->m_nKind, second->m_nKind);
    std::swap(first->m_nSpare, second->m_nSpare);
    std::swap(first->m_strAddress, second->m_strAddress);
    std::swap(first->m_strName, second->m_strName);
    std::swap(first->m_strCompany, second->m_strCompany);
    std::swap(first->m_strDepartment, second->m_strDepartment);
    std::swap(first->m_strMemo, second->m_strMemo);
    AddrBookChanged(sender, HINT_ADDR_CHANGED, first->m_nParent, a);
    AddrBookChanged(sender, HINT_ADDR_CHANGED, second->m_nParent, b);
    return true;
}

bool CKavDoc::MoveAddrEntries(CView* sender, const std::vector<int32_t>& indexes, int32_t folder)
{
    CAddrArray& book = *m_pAddrBook;
    if (book.GetKind(folder) != CAddr::FOLDER)
        return false;
    for (const int32_t index : indexes)
        if (book.GetKind(index) != CAddr::ADDRESS)
            return false;
    int32_t target = folder;
    for (const int32_t index : HighestFirst(indexes)) {
        if (index < target)
            --target;
        const CAddr moved = *book.GetAt(index);
        book.RemoveEntry(index);
        // Added once it is gone, the name is unique as it stands and stays.
        book.AddEntry(target, CAddr::ADDRESS, 0, moved.m_strAddress, moved.m_strName, moved.m_strCompany,
                      moved.m_strDepartment, moved.m_strMemo);
    }
    AddrBookChanged(sender, HINT_ADDR_REBUILT, target, -1);
    return true;
}

int CKavDoc::ImportAddrBook(CView* sender, const std::string& path)
{
    int added = 0;
    if (!ImportAddrCsvFile(*m_pAddrBook, path, added))
        return -1;
    if (added > 0)
        AddrBookChanged(sender, HINT_ADDR_ADDED, 0, -1);
    return added;
}

bool CKavDoc::ExportAddrBook(const std::string& path) const
{
    return ExportAddrCsvFile(*m_pAddrBook, path);
}
