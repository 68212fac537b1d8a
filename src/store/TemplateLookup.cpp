/*
 * Converts template numbers to list indexes and choice positions and back. A choice is one above
 * its list index, because choice 1 means none while index 0 is the header item.
 */
#include "store/TemplateLookup.h"

int32_t FindTemplateByNumber(const ITemplateList* list, int32_t number)
{
    if (number == 0 || !list || list->GetSize() < 2)
        return 0;
    for (int32_t i = 1; i < list->GetSize(); ++i)
        if (list->GetNumber(i) == number)
            return i;
    return 0;
}

int32_t TemplateChoiceToNumber(const ITemplateList* list, int32_t choice)
{
    if (!list)
        return -1;
    if (choice == 0)
        return 0;
    if (choice == 1)
        return -1;
    // Choice 2 is index 1, the first template.
    const int32_t index = choice - 1;
    if (choice < 0 || index >= list->GetSize())
        return -1;  // a position the list no longer has: no template
    return list->GetNumber(index);
}

int32_t TemplateNumberToChoice(const ITemplateList* list, int32_t number)
{
    if (!list)
        return 1;
    if (number == 0)
        return 0;
    if (number == -1)
        return 1;
    // An unknown number gives index 0 and so choice 1.
    return FindTemplateByNumber(list, number) + 1;
}

bool IsQuoteEnabled(const ITemplateList* list, int32_t number, bool quoteWithoutTemplate)
{
    if (number == 0 || number == -1)
        return quoteWithoutTemplate;
    if (!list || list->GetSize() < 1)
        return false;
    // Index 0 is readable here, as the size was checked above.
    return (list->GetFlags(FindTemplateByNumber(list, number)) & TEMPLATE_FLAG_QUOTE) != 0;
}
