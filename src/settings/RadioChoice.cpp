/*
 * Numbers the buttons of an exclusive group from 0 and moves the chosen index between group and
 * variable, with -1 standing for no choice in both directions.
 */
#include "settings/RadioChoice.h"

#include <QAbstractButton>

void CRadioChoice::AddChoices(std::initializer_list<QAbstractButton*> buttons)
{
    // The index is the number of buttons already in the group, so later calls carry on counting:
    // after two buttons the next one gets 2.
    for (QAbstractButton* button : buttons)
        addButton(button, static_cast<int>(this->buttons().size()));
}

void CRadioChoice::SetChoice(int32_t index)
{
    if (QAbstractButton* chosen = button(index)) {
        chosen->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go by itself.
    setExclusive(false);
    for (QAbstractButton* b : buttons())
        b->setChecked(false);
    setExclusive(true);
}

void CRadioChoice::Exchange(int32_t& value, bool save)
{
    if (save)
        value = GetChoice();
    else
        SetChoice(value);
}
