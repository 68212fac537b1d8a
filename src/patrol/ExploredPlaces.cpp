/*
 * Applies what exploration learns about a place to the engine's place tree. Each edit runs in a
 * RunOnUiThread call, and the status text and view notices follow once it is done. The lambdas
 * fill locals and hold references to the caller's strings, so the code depends on that call
 * returning only after the lambda has run. Indexes are used unchecked: the caller must pass one
 * that exists in the tree.
 */
#include "patrol/ExploredPlaces.h"

#include "framework/UiThreadCall.h"
#include "patrol/AutoPatrol.h"
#include "patrol/PatrolNotices.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <cstdio>

namespace {

constexpr uint32_t IDS_RENAMED = 28723;  // "名称が '%1' に変更されました"

}  // namespace

void CExploredPlaces::Close(int32_t index, uint32_t textId, const std::string& arg)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    RunOnUiThread([tree, index] {
        tree->GetItem(index)->m_nReserve = -1;
        tree->SetItemFlags(index, ITEM_ALT_ICON, ITEM_ALT_ICON);
    });
    if (textId != 0)
        PatrolStatusText(textId, arg.c_str());
    NotifyPlaceChanged(tree, index);
}

bool CExploredPlaces::ChangeKind(int32_t index, int32_t kind, uint32_t textId)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    // A place that has the kind already keeps its reservation too; ForgetReservation drops it in
    // that case.
    if (tree->GetKind(index) == kind)
        return false;
    RunOnUiThread([tree, index, kind] {
        CItem* place = tree->GetItem(index);
        place->m_nKind = kind;
        place->m_nReserve = -1;
        tree->m_bModified = 1;
    });
    if (textId != 0)
        PatrolStatusText(textId, tree->GetTitle(index));
    NotifyPlaceChanged(tree, index);
    return true;
}

void CExploredPlaces::ForgetReservation(int32_t index)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    RunOnUiThread([tree, index] { tree->GetItem(index)->m_nReserve = -1; });
}

void CExploredPlaces::Rename(int32_t index, const std::string& title)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    if (title == tree->GetTitle(index))
        return;
    RunOnUiThread([tree, index, &title] { tree->SetTitle(index, title.c_str()); });
    PatrolStatusText(IDS_RENAMED, title.c_str());
}

void CExploredPlaces::SetPath(int32_t index, const std::string& path)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    RunOnUiThread([tree, index, &path] { tree->SetPath(index, path); });
}

std::string CExploredPlaces::NewCode()
{
    CKavDoc* doc = m_engine.m_pDoc;
    // The preset makes a missing document look like a used-up number range, so one test below
    // covers both.
    int32_t number = NO_FREE_NUMBER;
    if (doc)
        RunOnUiThread([doc, &number] { number = doc->NewForumFileNumber(); });
    if (number == NO_FREE_NUMBER)
        return {};
    char code[16];
    // Number 42 gives "~U000042"; more than six digits are written in full, and even the longest
    // 32-bit number fits the 16 bytes.
    std::snprintf(code, sizeof code, "~U%06d", static_cast<int>(number));
    return code;
}

int32_t CExploredPlaces::Add(int32_t parent, int32_t kind, int32_t number, const std::string& title,
                             const std::string& path, const std::string& code)
{
    const std::string own = code.empty() ? NewCode() : code;
    if (own.empty())
        return -1;
    CItemArray* tree = m_engine.m_pPlaceTree;
    int32_t index = -1;
    RunOnUiThread([&] {
        // Insertion and path share one UI-thread call, so the views cannot draw the place between
        // the two.
        index = tree->InsertItem(parent, number, 0, own.c_str(), title.c_str(), kind, 0);
        if (index >= 0)
            tree->SetPath(index, path);
    });
    if (index >= 0)
        NotifyPlaceAdded(tree, index);
    return index;
}

int32_t CExploredPlaces::MakeForum(int32_t index, const std::string& shortName, const std::string& goName)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    int32_t first = -1;
    RunOnUiThread([&] {
        CItem* place = tree->GetItem(index);
        // Copied out of the item, since SetCode below writes to the item this text comes from.
        const std::string code = goName.empty() ? std::string(place->m_szCode) : goName;
        if (!goName.empty())
            tree->SetPath(index, goName);
        place->m_nKind = KIND_FORUM;
        tree->SetTitle(index, shortName.c_str());
        tree->SetCode(index, code.c_str());
        // Comes last because the rooms are built from the place's code and path name, which must
        // be final by now.
        first = tree->AddForumRooms(index, code.c_str(), tree->GetPathName(index));
    });
    int32_t steps = 0;
    for (int32_t i = first; tree->WalkGoesOn(i, steps); i = tree->GetNextSibling(i))
        NotifyPlaceAdded(tree, i);
    return first;
}
