#pragma once
// The member's template list (the list of the templates folder) as the
// template lookups read it.

#include <cstdint>

#include "store/TemplateLookup.h"

class CItemArray;
class CKavDoc;

class CTemplateItems : public ITemplateList {
public:
    explicit CTemplateItems(const CItemArray& list) : m_list(list) {}
    int32_t GetSize() const override;
    int32_t GetNumber(int32_t index) const override;
    uint32_t GetFlags(int32_t index) const override;

private:
    const CItemArray& m_list;
};

// Whether a new reservation made with that template (0 the document's
// default, -1 none) takes the quote of the text it answers.
bool QuotesAnsweredText(CKavDoc& doc, int32_t templateNumber);
