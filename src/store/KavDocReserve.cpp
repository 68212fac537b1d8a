// The document's use of reservation definitions and patterns, and the
// definitions sheet's copy in and copy back.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/Messages.h"
#include "store/DocSheets.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KindTables.h"

#include <atomic>

namespace {

// Not owned: nothing here deletes it, so whoever sets it must keep it alive while it is set. It is
// null until SetDocSheets is called.
std::atomic<IDocSheets*> g_sheets{nullptr};

// Both 0 and -1 stand for no reservation, and neither is looked up or saved.
bool CarriesReservation(int32_t id) { return id != 0 && id != -1; }

// Index in the template list of the entry with the number, 0 when none.
int32_t TemplateIndexOf(const CItemArray* list, int32_t number)
{
    // Number 0 means that no template is chosen, so it is not searched for. Real entries start at
    // index 1, which leaves 0 free as the answer for none.
    if (list == nullptr || number == 0)
        return 0;
    for (int32_t i = 1; i < list->GetCount(); ++i) {
        if (list->GetItem(i)->m_nNumber == number)
            return i;
    }
    return 0;
}

}  // namespace

void SetDocSheets(IDocSheets* sheets) { g_sheets = sheets; }
IDocSheets* GetDocSheets() { return g_sheets; }

// The id is looked up among the definitions of the item's own kind, so the same id can mean
// another definition for another kind. The result is null for items in the trash, for kinds
// without definitions and for an id not found.
CReserve* CKavDoc::GetItemReservation(const CItem* item) const
{
    if (item == nullptr || (item->m_dwFlags & ITEM_IN_TRASH) || !CarriesReservation(item->m_nReserve))
        return nullptr;
    const CReserveArray* defs = GetReserveArray(item->m_nKind);
    return defs ? defs->FindById(static_cast<uint32_t>(item->m_nReserve)) : nullptr;
}

// Rebuilds the current pattern from the place tree and loses what it held before. Places without a
// reservation are left out, which works because ApplyReservationPattern clears every place first.
// With no valid pattern selected nothing is saved.
void CKavDoc::SaveReservationState()
{
    if (m_nPattern < 0 || static_cast<size_t>(m_nPattern) >= m_pPatterns.size())
        return;
    CRsrvPat& pattern = *m_pPatterns[static_cast<size_t>(m_nPattern)];
    pattern.RemoveAll();
    for (int32_t i = 0; i < m_pPlaceTree->GetCount(); ++i) {
        const CItem* item = m_pPlaceTree->GetItem(i);
        if (CarriesReservation(item->m_nReserve))
            pattern.AddTail(std::make_unique<CRsrvInfo>(item->m_nUID, static_cast<uint32_t>(item->m_nReserve)));
    }
}

void CKavDoc::ApplyReservationPattern()
{
    // Cleared before the pattern is looked at, so places it does not name end up without a
    // reservation. With m_nPattern out of range, the whole tree stays cleared.
    for (int32_t i = 0; i < m_pPlaceTree->GetCount(); ++i)
        m_pPlaceTree->GetItem(i)->m_nReserve = 0;
    if (m_nPattern >= 0 && static_cast<size_t>(m_nPattern) < m_pPatterns.size()) {
        const CRsrvPat& pattern = *m_pPatterns[static_cast<size_t>(m_nPattern)];
        for (auto pos = pattern.GetHeadPosition(); !pattern.IsEnd(pos);) {
            const CRsrvInfo* entry = pattern.GetNext(pos);
            // Entries are tied to places by unique ID, not by index, so a pattern still fits after
            // places have moved. An entry whose place is gone is passed over.
            const int32_t index = m_pPlaceTree->FindByUniqueID(entry->m_nUID);
            if (index >= 0)
                m_pPlaceTree->GetItem(index)->m_nReserve = static_cast<int32_t>(entry->m_nReserve);
        }
    }
    UpdateAllViews(nullptr, HINT_RESERVE_ALL);
}

// Needs an exact match and takes the first pattern with that name. When there is none, it writes
// an event-log entry and leaves the current selection alone.
bool CKavDoc::SelectPatternByName(const std::string& name)
{
    for (size_t i = 0; i < m_pPatterns.size(); ++i) {
        if (m_pPatterns[i]->m_strName != name)
            continue;
        SelectReservationPattern(static_cast<int32_t>(i));
        return true;
    }
    AddEventLogFormat(28733, name);
    return false;
}

void CKavDoc::OnDefinitions()
{
    DoDefinitionsSheet(m_nDefinitionsPage, -1);
}

// The sheet works on a copy of the document's values, and only IDOK has TakeDefinitionsSheet copy
// them back. A negative kind opens it without a preselected list.
int CKavDoc::DoDefinitionsSheet(int32_t page, int32_t kind)
{
    DefinitionsSheetData data;
    data.m_nStartPage = page;
    data.m_nFirstList = kind < 0 ? -1 : KindToReserveIndex(kind);
    for (int32_t list = 0; list < RESERVABLE_KIND_COUNT; ++list) {
        if (const CReserveArray* defs = GetReserveArray(ReserveIndexToKind(list)))
            data.m_reserve[static_cast<size_t>(list)].CopyFrom(*defs);
    }
    CItemArray* templates = LoadTemplateList();
    // The count includes the unused index 0. Without a list it is 1, so the loop below does not
    // run and the null pointer is not touched.
    data.m_nTemplateCount = templates ? templates->GetCount() : 1;
    for (int32_t i = 1; i < data.m_nTemplateCount; ++i)
        data.m_templateTitles.emplace_back(templates->GetItem(i)->m_szTitle);
    for (int s = 0; s < SHEET_TEMPLATE_SITUATIONS; ++s) {
        data.m_nTemplateIndex[static_cast<size_t>(s)] = TemplateIndexOf(templates, m_nDefaultTemplate[static_cast<size_t>(s)]);
        data.m_bTemplateShowProps[static_cast<size_t>(s)] = m_bTemplateShowProps[static_cast<size_t>(s)];
    }
    data.m_accel = m_pAccel;
    data.m_rules.CopyFrom(*m_pDeleteRules);
    data.m_bAutoDeleteOn = m_bAutoDeleteOn;
    data.m_bConfirmAutoDelete = m_bConfirmAutoDelete;
    data.m_nAutoDeleteHours = m_nAutoDeleteHours;
    // One more than the number of rules, because choice 0 means no rule.
    data.m_nRuleChoices = m_pDeleteRules->GetSize() + 1;
    for (int k = 0; k < AUTO_DELETE_KIND_COUNT; ++k) {
        const int32_t id = m_nDefaultDeleteRule[static_cast<size_t>(k)];
        // Rule indexes are shifted up by one to make room for choice 0: the rule at index 2
        // becomes choice 3, and a stored id of 0 becomes choice 0.
        data.m_nDefaultRuleIndex[static_cast<size_t>(k)] = id > 0 ? m_pDeleteRules->IndexOfId(static_cast<uint32_t>(id)) + 1 : 0;
    }
    data.m_nFirstDeleteKind = kind < 0 ? -1 : KindToDeleteIndex(kind);

    IDocSheets* sheets = GetDocSheets();
    // With no sheets set, the call counts as cancelled and no settings are taken over.
    const int result = sheets ? sheets->RunDefinitionsSheet(data) : IDCANCEL;
    // The page is remembered even after a cancel.
    m_nDefinitionsPage = data.m_nStartPage;
    // Must come before the release below, since the chosen template indexes are turned back into
    // numbers through this list.
    if (result == IDOK)
        TakeDefinitionsSheet(data, templates);
    if (templates)
        ReleaseContents(templates);
    return result;
}

void CKavDoc::TakeDefinitionsSheet(DefinitionsSheetData& data, const CItemArray* templates)
{
    for (int s = 0; s < SHEET_TEMPLATE_SITUATIONS; ++s) {
        const int32_t index = data.m_nTemplateIndex[static_cast<size_t>(s)];
        // A missing list, choice 0 or an index past the end is stored as number 0, no template.
        const bool chosen = templates && index > 0 && index < templates->GetCount();
        m_nDefaultTemplate[static_cast<size_t>(s)] = chosen ? templates->GetItem(index)->m_nNumber : 0;
        m_bTemplateShowProps[static_cast<size_t>(s)] = data.m_bTemplateShowProps[static_cast<size_t>(s)];
    }
    for (int32_t list = 0; list < RESERVABLE_KIND_COUNT; ++list) {
        if (CReserveArray* defs = GetReserveArray(ReserveIndexToKind(list)))
            defs->TakeFrom(data.m_reserve[static_cast<size_t>(list)]);
    }
    // Must come before the default rules are set below: the choices are positions in the sheet's
    // rule list, and GetIdAt has to read the ids from that list, not from the old one.
    m_pDeleteRules->TakeFrom(data.m_rules);
    m_pAccel = std::move(data.m_accel);
    m_nAccel = static_cast<int32_t>(m_pAccel.size());
    RebuildAccelerators();
    m_bAutoDeleteOn = data.m_bAutoDeleteOn;
    m_bConfirmAutoDelete = data.m_bConfirmAutoDelete;
    m_nAutoDeleteHours = data.m_nAutoDeleteHours;
    for (int k = 0; k < AUTO_DELETE_KIND_COUNT; ++k) {
        const int32_t chosen = data.m_nDefaultRuleIndex[static_cast<size_t>(k)];
        // Undoes the shift made for the sheet: choice 3 gives the id of the rule at index 2, and
        // choice 0 stores 0.
        m_nDefaultDeleteRule[static_cast<size_t>(k)] =
            chosen > 0 ? static_cast<int32_t>(m_pDeleteRules->GetIdAt(chosen - 1)) : 0;
    }
    UpdateAllViews(nullptr, HINT_RESERVE_ALL);
}
