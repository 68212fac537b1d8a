#pragma once
// The insert-place wizards on the screen: the forum, patio (and home party)
// and unknown-place wizards the document runs through IPlaceWizards.

#include "store/PlaceWizards.h"

class QWidget;

class CInsertPlaceWizards : public IPlaceWizards {
public:
    // parent: the window the wizards belong to (none: top level).
    explicit CInsertPlaceWizards(QWidget* parent = nullptr) : m_pParent(parent) {}
    void SetParent(QWidget* parent) { m_pParent = parent; }

    int RunForumWizard(ForumWizardData& data) override;
    int RunPatioWizard(PatioWizardData& data) override;
    int RunUnknownPlaceWizard(UnknownPlaceWizardData& data) override;

private:
    QWidget* m_pParent;
};
