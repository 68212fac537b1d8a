#pragma once
// A radio group as the pages and dialogs keep it: one signed index, -1 while
// no button is chosen (a member that was never set shows no choice).

#include <QButtonGroup>
#include <QWidget>
#include <cstdint>
#include <initializer_list>

class QAbstractButton;
class QWidget;

class CRadioChoice : public QButtonGroup {
    Q_OBJECT
public:
    explicit CRadioChoice(QWidget* parent) : QButtonGroup(parent) {}
    // Each button takes the next index, from 0.
    void AddChoices(std::initializer_list<QAbstractButton*> buttons);
    // -1 when none is checked.
    int32_t GetChoice() const { return checkedId(); }
    // Any value outside the buttons clears the group.
    void SetChoice(int32_t index);
    void Exchange(int32_t& value, bool save);
};
