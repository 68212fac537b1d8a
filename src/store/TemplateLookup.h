#pragma once
// Lookups in the member's template list: template numbers, the positions of a
// template choice list (0 the document's default, 1 none, then the templates)
// and whether a template quotes the answered text.

#include <cstdint>

// The few things these lookups read of the template list (the list of the
// templates folder); index 0 is the list's header item.
class ITemplateList {
public:
    virtual ~ITemplateList() = default;
    virtual int32_t GetSize() const = 0;
    virtual int32_t GetNumber(int32_t index) const = 0;  // the item's m_nNumber
    virtual uint32_t GetFlags(int32_t index) const = 0;  // the item's flags word
};

inline constexpr uint32_t TEMPLATE_FLAG_QUOTE = 0x800;

// Index (from 1) of the first template with that number; 0 for number 0, for no
// list or a list of fewer than 2 items, and when none matches.
int32_t FindTemplateByNumber(const ITemplateList* list, int32_t number);
// 0 gives 0, 1 gives -1, n >= 2 the number of entry n-1; -1 without a list.
int32_t TemplateChoiceToNumber(const ITemplateList* list, int32_t choice);
// 0 gives 0, -1 gives 1, another number its index + 1 (1 when unknown); 1
// without a list.
int32_t TemplateNumberToChoice(const ITemplateList* list, int32_t number);
// For 0 and -1 the document's choice quoteWithoutTemplate; else the quote flag
// of the template with that number (of the header item when none has it);
// false without a list.
bool IsQuoteEnabled(const ITemplateList* list, int32_t number, bool quoteWithoutTemplate);
