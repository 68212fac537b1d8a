/*
 * Runs the three insert-place wizards as modal sheets of two pages each, a naming page followed by
 * a reservation page. A method builds the sheet, presets its pages from the caller's data, and
 * copies the pages' members back before the sheet goes out of scope. The copy happens only on
 * ID_WIZFINISH, so any other result leaves the data as the caller gave it.
 */
#include "settings/InsertPlaceWizards.h"

#include "settings/ForumReserve.h"
#include "settings/MyPropertySheet.h"
#include "settings/NewForum.h"
#include "settings/NewPatio.h"
#include "settings/NewUnknownPlace.h"
#include "settings/PatioReserve.h"
#include "settings/SheetText.h"
#include "store/ItemKinds.h"

int CInsertPlaceWizards::RunForumWizard(ForumWizardData& data)
{
    CMyPropertySheet sheet(TrId(1081), m_pParent);
    sheet.SetWizardMode();
    auto* forum = new CNewForum;
    sheet.AddPage(forum);
    sheet.AddPage(new CForumReserve);
    const int result = sheet.DoModal();
    if (result == ID_WIZFINISH) {
        data.m_strCode = forum->m_strCode;
        data.m_strName = forum->m_strName;
    }
    // Finishing is translated to WIZARD_FINISHED for the caller; any other sheet result passes
    // through unchanged.
    return result == ID_WIZFINISH ? WIZARD_FINISHED : result;
}

int CInsertPlaceWizards::RunPatioWizard(PatioWizardData& data)
{
    // The sheet gets no caption of its own; the first page carries it, since it differs between
    // patio and home party.
    CMyPropertySheet sheet(QString(), m_pParent);
    sheet.SetWizardMode();
    auto* patio = new CNewPatio;
    patio->m_bHomeParty = data.m_bHomeParty;
    auto* reserve = new CPatioReserve(data.m_bHomeParty ? KIND_HOME_PARTY : KIND_PATIO);
    patio->SetCaption(TrId(data.m_bHomeParty ? 1083 : 1082));
    sheet.AddPage(patio);
    sheet.AddPage(reserve);
    const int result = sheet.DoModal();
    if (result == ID_WIZFINISH) {
        data.m_strName = patio->m_strName;
        data.m_strID = patio->m_strID;
        data.m_strPassword = patio->m_strPassword;
        data.m_strHandle = reserve->m_strHandle;
        data.m_nReserveId = reserve->m_nReserveId;
    }
    return result == ID_WIZFINISH ? WIZARD_FINISHED : result;
}

int CInsertPlaceWizards::RunUnknownPlaceWizard(UnknownPlaceWizardData& data)
{
    CMyPropertySheet sheet(TrId(28724), m_pParent);
    sheet.SetWizardMode();
    auto* place = new CNewUnknownPlace;
    // An empty m_strGo leaves the page's own initial value in place.
    if (!data.m_strGo.empty())
        place->m_strGo = data.m_strGo;
    auto* reserve = new CPatioReserve(KIND_UNKNOWN_PLACE);
    sheet.AddPage(place);
    sheet.AddPage(reserve);
    const int result = sheet.DoModal();
    if (result == ID_WIZFINISH) {
        data.m_strName = place->m_strName;
        data.m_strGo = place->m_strGo;
        data.m_nReserveId = reserve->m_nReserveId;
    }
    return result == ID_WIZFINISH ? WIZARD_FINISHED : result;
}
