// Inserting forums, patios, home parties and unknown places into the place
// tree: the ends of the insert-place wizards and the main window's inserts.

#include "store/KavDoc.h"

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "store/ItemKinds.h"
#include "store/PlaceWizards.h"
#include "store/ShellUtil.h"
#include "store/TextUtil.h"

#include <cstdio>
#include <cstring>

namespace {

// Null until SetPlaceWizards is called, and InsertForum, InsertPatio and InsertUnknownPlace return
// -1 while it is. The pointer is replaced without being deleted.
IPlaceWizards* g_pPlaceWizards = nullptr;

// The inclusive upper end of the index range, starting at PLACE_MAIL, that CanInsertPlaceAt
// refuses.
constexpr int32_t kLastMailPlace = PLACE_TEMPLATES;

// The inserts call this last, once path and reserve are set, so the views are told of a finished
// place.
void BroadcastInserted(CKavDoc& doc, int32_t index)
{
    // The hint lives in this stack frame, so a view must not keep its address after the update.
    CUpdateHint object(index, -1, 0);
    doc.CDocument::UpdateAllViews(nullptr, HINT_PLACE_INSERTED, &object);
}

// The text cut to the field's bytes without splitting a character.
std::string Bounded(const std::string& text, size_t bytes)
{
    char buffer[256] = {};
    // The extra byte is for the terminator: a limit of 8 passes 9. The buffer holds at most 255
    // bytes of text, whatever the limit.
    SafeStrCopyN(buffer, text.c_str(), std::min(bytes + 1, sizeof buffer));
    return buffer;
}

}  // namespace

void SetPlaceWizards(IPlaceWizards* wizards)
{
    g_pPlaceWizards = wizards;
}

IPlaceWizards* GetPlaceWizards()
{
    return g_pPlaceWizards;
}

// Refused during an automatic patrol and for the mail places. Otherwise the parent must exist and
// be a folder or the root, so a favorites folder does not qualify.
bool CKavDoc::CanInsertPlaceAt(int32_t index) const
{
    if (IsAutoPatrolRunning() || (index >= PLACE_MAIL && index <= kLastMailPlace))
        return false;
    const int32_t kind = GetItemKind(index);
    return GetItem(index) != nullptr && (kind == KIND_FOLDER || kind == KIND_ROOT);
}

// An empty path counts as not present and is not looked up.
bool CKavDoc::HasPlaceWithPath(const std::string& path) const
{
    return !path.empty() && m_pPlaceTree->FindByPathName(path) >= 0;
}

bool CKavDoc::HasPlaceWithCode(int32_t kind, const std::string& code) const
{
    return !code.empty() && m_pPlaceTree->FindByCodeAndKind(code.c_str(), kind) >= 0;
}

int32_t CKavDoc::InsertForumPlace(int32_t parent, const ForumWizardData& forum)
{
    // A forum goes in as an unknown place: the next patrol finds out what it is.
    const int32_t n = NewForumFileNumber();
    // Both refusals come before InsertItem, so the tree is still unchanged when -1 is returned
    // here.
    if (n == NO_FREE_NUMBER || !CanInsertPlaceAt(parent))
        return -1;
    char code[16];
    // Number 42 gives ~U000042. Six digits is a minimum width, and even a ten-digit number fits
    // the 16 bytes.
    std::snprintf(code, sizeof code, "~U%06d", static_cast<int>(n));
    const std::string title = Bounded(forum.m_strName, sizeof(CItem::m_szTitle) - 1);
    const int32_t index = InsertItem(parent, code, title.c_str(), KIND_UNKNOWN_PLACE, "", 0);
    if (index < 0)
        return -1;
    // The forum's own code becomes the path, cut to 8 bytes, because the item's code already holds
    // the generated ~U name.
    m_pPlaceTree->SetPath(index, Bounded(forum.m_strCode, 8));
    // The place starts with the first reserve definition of its kind, or with 0 when there is
    // none.
    const CReserveArray* definitions = GetReserveArray(KIND_UNKNOWN_PLACE);
    const CReserve* first = definitions ? definitions->GetAt(0) : nullptr;
    GetItem(index)->m_nReserve = first ? static_cast<int32_t>(first->m_nId) : 0;
    SetModifiedFlag(true);
    BroadcastInserted(*this, index);
    return index;
}

int32_t CKavDoc::InsertPatioPlace(int32_t parent, const PatioWizardData& patio)
{
    if (!CanInsertPlaceAt(parent))
        return -1;
    const int32_t kind = patio.m_bHomeParty ? KIND_HOME_PARTY : KIND_PATIO;
    const std::string id = Bounded(patio.m_strID, 8);
    const std::string title = Bounded(patio.m_strName, sizeof(CItem::m_szTitle) - 1);
    const std::string password = Bounded(patio.m_strPassword, 8);
    const int32_t index = InsertItem(parent, id.c_str(), title.c_str(), kind, password.c_str(), 0);
    if (index < 0)
        return -1;
    m_pPlaceTree->SetName(index, Bounded(patio.m_strHandle, sizeof(CItem::m_szName) - 1).c_str());
    // A home party gets neither a path nor a guest area.
    if (!patio.m_bHomeParty) {
        m_pPlaceTree->SetPath(index, "PATIOID/" + id);
        // The ID compared here is already cut to 8 bytes; a match with the session's user ID makes
        // the patio the member's own.
        const bool own = id == GetHostSession().m_szUserID;
        m_pPlaceTree->AddGuestArea(index, own);
        if (own) {
            // The document holds one set of these maintenance entries, so values left in it are
            // blanked when an own patio is inserted.
            m_OwnMaintenance.m_szPassword.clear();
            m_OwnMaintenance.m_szNewPassword.clear();
            m_OwnMaintenance.m_szNewUserPassword.clear();
            m_OwnMaintenance.m_nModeChange = 0;
            m_OwnMaintenance.m_bApproveExisting = 0;
            m_OwnMaintenance.m_nAssistant = 0;
        }
    }
    GetItem(index)->m_nReserve = static_cast<int32_t>(patio.m_nReserveId);
    SetModifiedFlag(true);
    BroadcastInserted(*this, index);
    return index;
}

int32_t CKavDoc::InsertUnknownPlacePlace(int32_t parent, const UnknownPlaceWizardData& place)
{
    if (!CanInsertPlaceAt(parent))
        return -1;
    const std::string title = Bounded(place.m_strName, sizeof(CItem::m_szTitle) - 1);
    // Only the title is cut here; the go string is handed over at full length.
    const int32_t index = AddUnknownPlace(parent, title.c_str(), place.m_strGo);
    if (index < 0)
        return -1;
    GetItem(index)->m_nReserve = static_cast<int32_t>(place.m_nReserveId);
    SetModifiedFlag(true);
    BroadcastInserted(*this, index);
    return index;
}

// The parent is checked before the wizard opens, to spare the member useless entries, and again in
// InsertForumPlace, as it may have stopped qualifying meanwhile. A wizard that is not finished
// gives -1 and inserts nothing.
int32_t CKavDoc::InsertForum(int32_t parent)
{
    ForumWizardData forum;
    if (!CanInsertPlaceAt(parent) || !g_pPlaceWizards || g_pPlaceWizards->RunForumWizard(forum) != WIZARD_FINISHED)
        return -1;
    return InsertForumPlace(parent, forum);
}

int32_t CKavDoc::InsertPatio(int32_t parent, bool homeParty)
{
    PatioWizardData patio;
    patio.m_bHomeParty = homeParty;
    if (!CanInsertPlaceAt(parent) || !g_pPlaceWizards || g_pPlaceWizards->RunPatioWizard(patio) != WIZARD_FINISHED)
        return -1;
    return InsertPatioPlace(parent, patio);
}

int32_t CKavDoc::InsertUnknownPlace(int32_t parent, const char* go)
{
    UnknownPlaceWizardData place;
    // A null go leaves the wizard data at its default.
    if (go)
        place.m_strGo = go;
    if (!CanInsertPlaceAt(parent) || !g_pPlaceWizards ||
        g_pPlaceWizards->RunUnknownPlaceWizard(place) != WIZARD_FINISHED)
        return -1;
    return InsertUnknownPlacePlace(parent, place);
}

// The fixed parents are checked as the place tree checks a parent: a member may
// have deleted or moved the default folder, and the index then names another place.
int32_t CKavDoc::OnInsertForum()
{
    return m_bInsertAtDefault ? InsertForum(PLACE_FORUMS) : -1;
}

int32_t CKavDoc::OnInsertPatio()
{
    return m_bInsertAtDefault ? InsertPatio(PLACE_PATIOS, false) : -1;
}

int32_t CKavDoc::OnInsertHomeParty()
{
    return m_bInsertAtDefault ? InsertPatio(PLACE_HOME_PARTIES, true) : -1;
}

int32_t CKavDoc::OnInsertUnknownPlace()
{
    // The parent here is index 0, which must pass CanInsertPlaceAt like any other.
    return m_bInsertAtDefault ? InsertUnknownPlace(0, nullptr) : -1;
}
