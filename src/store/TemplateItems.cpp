/*
 * Lets the template lookups read a CItemArray in place through ITemplateList, without copying it.
 */
#include "store/TemplateItems.h"

#include "store/ItemArray.h"
#include "store/KavDoc.h"

int32_t CTemplateItems::GetSize() const { return m_list.GetCount(); }

int32_t CTemplateItems::GetNumber(int32_t index) const { return m_list.GetItem(index)->m_nNumber; }

uint32_t CTemplateItems::GetFlags(int32_t index) const { return m_list.GetItem(index)->m_dwFlags; }

bool QuotesAnsweredText(CKavDoc& doc, int32_t templateNumber)
{
    // Settled before loading, since neither value needs the list.
    if (templateNumber == 0 || templateNumber == -1)
        return doc.m_bQuoteWithoutTemplate;
    CItemArray* list = doc.LoadTemplateList();
    if (list == nullptr)
        return false;
    const CTemplateItems templates(*list);
    const bool quotes = IsQuoteEnabled(&templates, templateNumber, doc.m_bQuoteWithoutTemplate);
    // Released only after the lookup, because templates holds just a reference to the list.
    doc.ReleaseContents(list);
    return quotes;
}
