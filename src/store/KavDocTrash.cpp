// The trash: what the member deletes goes into copies of its places below the
// trash place, in the shape of the place tree, so that a restore can find, or
// make again, the place each thing came from.

#include "store/KavDoc.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiThreadCall.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "res/StringTable.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/NoticeHints.h"
#include "store/ShellUtil.h"
#include "store/TrashProgress.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr int32_t FIRST_CLOSED_ROOM = 21;  // rooms above 20 are closed conferences kept by the member
constexpr int MSG_DELETE_ENTRY = 1048;
constexpr int MSG_DELETE_ENTRY_AND_COMMENTS = 1063;

bool IsRoomKind(int32_t kind)
{
    return kind == KIND_CONFERENCE_ROOM || kind == KIND_PATIO_ROOM;
}

bool IsClosedRoom(const CItem& place)
{
    return IsRoomKind(place.m_nKind) && place.m_nNumber >= FIRST_CLOSED_ROOM;
}

std::string NumberedCode(const char* prefix, int32_t n)
{
    char code[16];
    std::snprintf(code, sizeof code, "%s%06d", prefix, static_cast<int>(n));
    return code;
}

// The place's counterpart on the other side of the trash, with those of its
// ancestors: walking up from its parent (never to `stop`), the first ancestor
// whose counterpart `find` knows is where the chain starts (else at `start`);
// the ancestors passed, highest first, then the place get theirs from `make`.
int32_t MakeChain(const CItemArray& tree, CItem* place, int32_t stop, int32_t start,
                  const std::function<int32_t(const CItem&)>& find,
                  const std::function<int32_t(int32_t, CItem*)>& make)
{
    std::vector<CItem*> chain{place};
    int32_t steps = 0;
    for (int32_t p = place->m_nParent; p >= 0 && p != stop && tree.WalkGoesOn(p, steps); p = tree.GetParent(p)) {
        const int32_t found = find(*tree.GetItem(p));
        if (found >= 0) {
            start = found;
            break;
        }
        chain.insert(chain.begin(), tree.GetItem(p));
    }
    for (CItem* link : chain)
        if ((start = make(start, link)) < 0)
            return -1;
    return start;
}

void PlaceHint(CKavDoc& doc, int32_t hint, const CItem* place)
{
    if (place != nullptr)
        BroadcastPlaceHint(doc, hint, UniqueId{place->m_nUID});
}

int AskId(uint32_t id, uint32_t style, uint32_t helpId, const char* title)
{
    CUiServices* ui = GetApp().m_pUiServices;
    return ui != nullptr ? ui->MessageBox(id, style, helpId, title) : IDCANCEL;
}

// Entries move one by one without their children: a comment whose message
// moved with it hangs under that message again, where the room's numbers did
// not already put it (outside rooms nothing else would).
void KeepCommentTree(CItemArray& target, const std::map<uint32_t, uint32_t>& parentOf,
                     const std::map<uint32_t, uint32_t>& movedTo)
{
    for (const auto& [old, now] : movedTo) {
        const auto parent = parentOf.find(old);
        const auto parentNow = parent != parentOf.end() ? movedTo.find(parent->second) : movedTo.end();
        const int32_t child = target.FindByUniqueID(now);
        if (parentNow == movedTo.end() || child <= 0 || target.GetParent(child) != 0)
            continue;
        target.MoveItem(target.FindByUniqueID(parentNow->second), child);
        target.m_bModified = 1;
    }
}

// Shortcuts and posts being written below an entry go with it even when its
// comments stay: the member is told first. index -1 asks for the marked entries.
bool ConfirmLeavingShortcuts(const CItemArray& list, int32_t index)
{
    bool any = false;
    for (int32_t i = 1; i < list.GetCount() && !any; ++i)
        any = (index < 0 ? list.IsMarked(i) : i == index) && list.HasPostOrShortcut(i);
    return !any || AskTrashQuestion("ﾌｫﾙﾀﾞの中のｼｮｰﾄｶｯﾄや作文中のﾒｯｾｰｼﾞは削除されます。よろしいですか?",
                       MB_YESNO | MB_ICONEXCLAMATION, 0, "") == IDYES;
}

struct EntryQuestion {
    const char* utf8 = nullptr;  // or a string id
    uint32_t id = 0;
    bool threeWay = false;
};

EntryQuestion QuestionFor(bool trash, bool wholeList, bool comments)
{
    if (trash) {
        if (wholeList)
            return {"'%1' の中身をすべてごみ箱に移動してもよろしいですか?"};
        if (!comments)
            return {"ﾒｯｾｰｼﾞ  '%1' をごみ箱に移動してもよろしいですか?"};
        return {"'%1' とそれに対するｺﾒﾝﾄをすべてごみ箱に移動してもよろしいですか? ｺﾒﾝﾄも移動したい場合は、[はい] を、選択したﾒｯｾｰｼﾞだけを移動してｺﾒﾝﾄを残しておきたい場合は、[いいえ] を押してください。",
                0, true};
    }
    if (wholeList)
        return {"'%1' の中身をすべて削除してもよろしいですか?"};
    return comments ? EntryQuestion{nullptr, MSG_DELETE_ENTRY_AND_COMMENTS, true} : EntryQuestion{nullptr, MSG_DELETE_ENTRY};
}

}  // namespace

// The questions about the marked entries; false when the member declined.
bool CKavDoc::AskForMarkedEntries(const CItemArray& list, EntryOperation& op)
{
    int answer = IDYES;
    bool confirmed = true;  // No then leaves the comments, and what must go with the entries is told
    if (op.m_nOps & APPLY_DELETE) {
        answer = AskTrashQuestion("ﾏｰｸしたﾒｯｾｰｼﾞとそれに対するｺﾒﾝﾄをすべて削除してもよろしいですか? ｺﾒﾝﾄも削除したい場合は、[はい] を、ﾏｰｸしたﾒｯｾｰｼﾞだけを削除してｺﾒﾝﾄを残しておきたい場合は、[いいえ] を押してください。",
                     MB_YESNOCANCEL | MB_ICONQUESTION, HELP_DELETE, "");
    } else if ((op.m_nOps & APPLY_TRASH) && m_bConfirmTrash) {
        answer = AskTrashQuestion("ﾏｰｸしたﾒｯｾｰｼﾞとそれに対するｺﾒﾝﾄをすべてごみ箱に移動してもよろしいですか? ｺﾒﾝﾄも移動したい場合は、[はい] を、ﾏｰｸしたﾒｯｾｰｼﾞだけを移動してｺﾒﾝﾄを残しておきたい場合は、[いいえ] を押してください。",
                     MB_YESNOCANCEL | MB_ICONQUESTION, HELP_TRASH, "");
    } else if (op.m_nOps & APPLY_TRASH) {
        answer = m_bTrashComments ? IDYES : IDNO;
        confirmed = false;
    } else {
        answer = AskTrashQuestion("ﾏｰｸしたﾒｯｾｰｼﾞに対するｺﾒﾝﾄもすべて元に戻しますか?", MB_YESNOCANCEL | MB_ICONINFORMATION, 0, "");
        confirmed = false;
    }
    if (answer != IDYES && answer != IDNO)
        return false;
    op.m_bThread = answer == IDYES;
    return answer == IDYES || !confirmed || ConfirmLeavingShortcuts(list, -1);
}

// The questions about one entry (or, at index 0, the whole list); false when
// the member declined.
bool CKavDoc::AskForOneEntry(const CItemArray& list, EntryOperation& op)
{
    const int32_t k = op.m_nIndex;
    if (k < 0 || k >= list.GetCount())
        return false;
    const bool wholeList = k == 0;
    const bool comments = !wholeList && list.GetFirstChild(k) != -1;
    const char* title = list.GetTitle(k);
    if (op.m_nOps & APPLY_RESTORE) {
        if (!comments)
            return true;
        const int answer = AskTrashQuestion("'%1' に対するｺﾒﾝﾄもすべて元に戻しますか?", MB_YESNOCANCEL | MB_ICONQUESTION, 0, title);
        op.m_bThread = answer == IDYES;
        return answer == IDYES || answer == IDNO;
    }
    if ((op.m_nOps & APPLY_TRASH) && list.GetKind(k) == KIND_MESSAGE_SHORTCUT) {
        if (AskTrashQuestion("ﾒｯｾｰｼﾞのｼｮｰﾄｶｯﾄはごみ箱に移動できません。削除しますか?", MB_YESNO | MB_ICONEXCLAMATION, 0, "") != IDYES)
            return false;
        op.m_nOps = APPLY_DELETE;
        return true;
    }
    if ((op.m_nOps & APPLY_TRASH) && !m_bConfirmTrash) {
        op.m_bThread = m_bTrashComments;
        return true;
    }
    const bool trash = (op.m_nOps & APPLY_TRASH) != 0;
    const EntryQuestion q = QuestionFor(trash, wholeList, comments);
    const uint32_t style = (q.threeWay ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION;
    const uint32_t help = trash ? HELP_TRASH : HELP_DELETE;
    const int answer = q.utf8 != nullptr ? AskTrashQuestion(q.utf8, style, help, title) : AskId(q.id, style, help, title);
    if (answer == IDYES) {
        op.m_bThread = op.m_bThread || comments || wholeList;
        return true;
    }
    return q.threeWay && answer == IDNO && ConfirmLeavingShortcuts(list, k);
}

// ---- The trash place and its copies

int32_t CKavDoc::GetTrashIndex() const
{
    return m_pPlaceTree->FindByKind(KIND_TRASH);
}

bool CKavDoc::IsTrashEmpty() const
{
    const int32_t trash = GetTrashIndex();
    return trash < 0 || (m_pPlaceTree->GetFirstChild(trash) == -1 && !ContentsFileExists(trash));
}

int32_t CKavDoc::CopyPlaceChainToTrash(CItem* place)
{
    CItemArray& tree = *m_pPlaceTree;
    const int32_t trash = GetTrashIndex();
    if (place == nullptr || trash < 0)
        return -1;
    if (place->m_nParent == -1)
        return trash;  // the root's own entries go into the trash's own list
    return MakeChain(
        tree, place, 0, trash, [&](const CItem& p) { return tree.FindTrashCopy(p); },
        [this](int32_t parent, CItem* link) { return GetTrashPlace(parent, link); });
}

int32_t CKavDoc::GetTrashPlace(int32_t parentCopy, CItem* place)
{
    CItemArray& tree = *m_pPlaceTree;
    const int32_t found = tree.FindTrashCopy(*place);
    if (found >= 0)
        return found;
    int32_t number = place->m_nNumber;
    if (IsClosedRoom(*place) && (number = FindFreeChildNumber(parentCopy)) == NO_FREE_NUMBER)
        return -1;
    const int32_t file = NewTrashPlaceFileNumber();
    if (file == NO_FREE_NUMBER)
        return -1;
    const int32_t copy = tree.InsertItemEx(parentCopy, number, 0, NumberedCode("~R", file).c_str(), place->m_szTitle,
                                           place->m_nKind, 0, 0, place->m_szID, "", 0, 0);
    if (copy < 0)
        return -1;
    tree.SetItemFlags(copy, ITEM_IN_TRASH | (place->m_dwFlags & FORUM_MAINTAINED), ITEM_IN_TRASH | FORUM_MAINTAINED);
    tree.SetPath(copy, place->m_nKind == KIND_HOME_PARTY ? std::string(place->m_szCode) : place->m_strPath.str());
    PlaceHint(*this, HINT_PLACE_INSERTED, tree.GetItem(copy));
    return copy;
}

int32_t CKavDoc::RestorePlaceChain(CItem* copy)
{
    CItemArray& tree = *m_pPlaceTree;
    const int32_t trash = GetTrashIndex();
    if (copy == nullptr || trash < 0)
        return -1;
    if (copy->m_nKind == KIND_TRASH)
        return 0;  // the trash's own list holds what came from the root's list
    return MakeChain(
        tree, copy, trash, 0, [&](const CItem& p) { return tree.FindTrashOriginal(p); },
        [this](int32_t parent, CItem* link) { return RestorePlace(parent, link); });
}

int32_t CKavDoc::RestorePlace(int32_t parent, CItem* copy)
{
    CItemArray& tree = *m_pPlaceTree;
    const int32_t found = tree.FindTrashOriginal(*copy);
    if (found >= 0)
        return found;
    const std::string path = copy->m_strPath;
    const char* title = copy->m_szTitle;
    int32_t made = -1;
    switch (copy->m_nKind) {
    case KIND_HOME_PARTY:
        made = InsertItem(parent, path.c_str(), title, KIND_HOME_PARTY, copy->m_szID, 0);
        break;
    case KIND_PATIO: {
        static constexpr std::string_view prefix = "PATIOID/";
        const std::string code = path.starts_with(prefix) ? path.substr(prefix.size()) : path;
        made = InsertItem(parent, code.c_str(), title, KIND_PATIO, copy->m_szID, 0);
        if (made >= 0)
            tree.SetPath(made, path);
        break;
    }
    case KIND_FORUM: {
        int32_t n = 0;
        if (path.find('/') != std::string::npos && (n = NewForumFileNumber()) == NO_FREE_NUMBER)
            return -1;
        const std::string code = n != 0 ? NumberedCode("~U", n) : path.substr(0, 8);
        made = tree.InsertItemEx(parent, 0, 0, code.c_str(), title, KIND_FORUM, 0, 0, "", "", 0, 0);
        if (made >= 0) {
            tree.SetPath(made, path);
            tree.AddForumRooms(made, code.c_str(), path);
        }
        break;
    }
    case KIND_MAIL_FOLDER: {
        // A new folder number: sorting rules that named the old one no longer lead here.
        const int32_t n = NewMailFolderNumber();
        if (n == NO_FREE_NUMBER)
            return -1;
        made = tree.InsertItem(parent, 0, 0, NumberedCode("~M", n).c_str(), title, KIND_MAIL_FOLDER, 0);
        if (made >= 0)
            tree.SetRef2(made, n);
        break;
    }
    case KIND_SHORTCUT:
        made = tree.InsertItem(parent, copy->m_nNumber, 0, "", title, KIND_SHORTCUT, 0);
        break;
    default: {
        int32_t number = copy->m_nNumber;
        if (IsClosedRoom(*copy) && (number = FindFreeChildNumber(parent)) == NO_FREE_NUMBER)
            return -1;
        const char* parentCode = tree.GetCodePtr(parent);
        int32_t kind = copy->m_nKind;
        std::string code = parentCode;
        if ((code.empty() || code[0] == '~') && kind != KIND_CONFERENCE_ROOM && kind != KIND_LIBRARY) {
            const int32_t n = NewForumFileNumber();
            if (n == NO_FREE_NUMBER)
                return -1;
            code = NumberedCode("~U", n);
            if (kind == KIND_BILLING)
                kind = KIND_UNKNOWN_PLACE;
        }
        made = tree.InsertItem(parent, number, 0, code.c_str(), title, kind, 0);
        if (made >= 0)
            tree.SetPath(made, path);
        break;
    }
    }
    if (made < 0)
        return -1;
    tree.SetItemFlags(made, copy->m_dwFlags & FORUM_MAINTAINED, FORUM_MAINTAINED | ITEM_IN_TRASH);
    PlaceHint(*this, HINT_PLACE_INSERTED, tree.GetItem(made));
    return made;
}

// ---- Entries

namespace {

constexpr size_t PROGRESS_EVERY = 64;

bool Cancelled()
{
    return GetTrashCancelEvent().IsSet();
}

}  // namespace

bool CKavDoc::ApplyToEntries(CItemArray* list, const EntryOperation& op, ITrashProgress* dlg)
{
    // On the worker of the progress dialog every look at the store and every
    // change runs on the UI thread, one entry at a time, so that the views
    // between two steps see a whole store; on the UI thread it all runs at once.
    std::vector<int32_t> selection;
    CItem* owner = nullptr;
    const bool oneEntry = op.m_nIndex > 0;
    if (!RunOnUiThread([&] {
            selection = list->SelectEntries(op.m_nMode, op.m_bThread, op.m_nIndex, op.m_nDays, GetLocalFileTime());
            if (selection.empty())
                return;
            owner = list->GetOwner();
            list->AddRef();
            // The views give the list back now and take it again at the end, so
            // that none of them walks entries while they go.
            PlaceHint(*this, oneEntry ? HINT_LIST_REPLACED_SELECT : HINT_LIST_REPLACED, owner);
        }))
        return false;
    if (selection.empty())
        return true;
    auto finish = [&](bool result) {
        RunOnUiThread([&] {
            CUpdateHint hint(owner, oneEntry ? 1 : 0);
            UpdateAllViews(HINT_LIST_COUNTS, &hint);
            ReleaseContents(list);
        });
        if (result && dlg != nullptr)
            dlg->ReportProgress(100);
        return result;
    };
    if (Cancelled())
        return finish(false);

    const size_t count = selection.size();
    if (op.m_nMode == SELECT_ALL && (op.m_nOps & APPLY_DELETE) != 0) {
        // The list file itself goes with the caller; the composed texts go here.
        for (size_t pos = count; pos-- > 0;) {
            RunOnUiThread([&] {
                if (const CItem* entry = list->GetItem(selection[pos]); entry && entry->IsReservationKind())
                    DeleteComDoc(entry->m_nNumber, entry->m_nKind);
            });
            if (pos % PROGRESS_EVERY == 0) {
                if (dlg != nullptr)
                    dlg->ReportProgress(static_cast<int>((count - 1 - pos) * 100 / count));
                if (Cancelled())
                    return finish(false);
            }
        }
        return finish(true);
    }

    const bool wanted = (op.m_nOps & (APPLY_RESTORE | APPLY_TRASH)) != 0;
    CItem* targetPlace = nullptr;
    CItemArray* target = nullptr;
    bool targetOk = true;
    // Each move or removal shifts the indexes behind it: entries are found again
    // by their ids, from the last to the first.
    std::vector<uint32_t> uids;
    std::map<uint32_t, uint32_t> parentOf;
    RunOnUiThread([&] {
        int32_t targetIndex = -1;
        if (op.m_nOps & APPLY_RESTORE)
            targetIndex = RestorePlaceChain(owner);
        else if (op.m_nOps & APPLY_TRASH)
            targetIndex = CopyPlaceChainToTrash(owner);
        targetPlace = wanted ? GetItem(targetIndex) : nullptr;
        target = targetPlace != nullptr ? LoadContents2(targetPlace) : nullptr;
        if (wanted && (target == nullptr || target->OpenDataFile(0) != 0)) {
            ReleaseContents(target);
            target = nullptr;
            targetOk = false;
            return;
        }
        for (const int32_t i : selection) {
            uids.push_back(list->GetUniqueID(i));
            const int32_t parent = list->GetParent(i);
            parentOf[uids.back()] = parent > 0 ? list->GetUniqueID(parent) : 0;
        }
    });
    if (!targetOk)
        return finish(false);
    std::map<uint32_t, uint32_t> movedTo;  // old id, id in the target
    bool result = true;
    for (size_t pos = count; pos-- > 0;) {
        RunOnUiThread([&] {
            const uint32_t uid = uids[pos];
            const int32_t i = list->FindByUniqueID(uid);
            if (i <= 0)
                return;
            if (target == nullptr)
                RemoveEntryWithShortcuts(list, i, false, false, true);
            else if (const int32_t moved = MoveEntry(list, i, target, targetPlace->m_nUID, false, true); moved > 0)
                movedTo[uid] = target->GetUniqueID(moved);
        });
        if (dlg != nullptr && pos % PROGRESS_EVERY == 0)
            dlg->ReportProgress(static_cast<int>((count - 1 - pos) * 100 / count));
        if (Cancelled()) {
            result = false;
            break;
        }
    }
    if (target != nullptr) {
        RunOnUiThread([&] {
            KeepCommentTree(*target, parentOf, movedTo);
            target->CloseDataFile();
            ReleaseContents(target);
        });
    }
    return finish(result);
}

bool CKavDoc::TrashThreadProc(const TrashProgressRequest& request, ITrashProgress* dlg)
{
    GetTrashCancelEvent().ResetEvent();
    if (request.m_bAutoDelete)
        return RunAutoDelete(dlg);
    return request.m_pList != nullptr && ApplyToEntries(request.m_pList, request.m_op, dlg);
}

// The list operation of DoDeleteItems: quiet on this thread, else behind the
// progress dialog.
bool CKavDoc::RunListOperation(CItemArray* list, const EntryOperation& op, bool interruptible, bool quiet)
{
    if (quiet)
        return ApplyToEntries(list, op, nullptr);
    const TrashProgressRequest request{op, list, interruptible, false};
    if (ITrashDialogs* dialogs = GetTrashDialogs())
        return dialogs->RunTrashProgress(*this, request);
    return TrashThreadProc(request, nullptr);
}

bool CKavDoc::DoDeleteItems(CItemArray* list, EntryOperation op, bool interruptible, bool quiet, bool* removed)
{
    if (removed != nullptr)
        *removed = false;
    if (list == nullptr)
        return false;
    if (interruptible && TakeTrashCancelRequest())
        return false;
    CItem* owner = list->GetOwner();
    const bool wholeList = op.m_nMode == SELECT_ONE && op.m_nIndex == 0;
    bool result = true;
    if (wholeList && list->GetCount() <= 1) {
        // only the header: nothing to carry, the file goes
    } else {
        if (wholeList)
            op.m_bThread = true;
        if (wholeList && (op.m_nOps & APPLY_DELETE) != 0) {
            PlaceHint(*this, HINT_LIST_REPLACED, owner);
            for (int32_t i = list->GetCount() - 1; i >= 1; --i)
                if (const CItem* entry = list->GetItem(i); entry->IsReservationKind())
                    DeleteComDoc(entry->m_nNumber, entry->m_nKind);
        } else {
            result = RunListOperation(list, op, interruptible, quiet);
        }
        if (wholeList || !list->HasUnread(0))
            SetPlaceUnread(owner, false);
    }
    if (wholeList && result) {
        DeleteMessageList(list);
        if (removed != nullptr)
            *removed = true;
    }
    if (!quiet) {
        const int32_t trash = GetTrashIndex();
        PlaceHint(*this, HINT_TRASH_STATE, GetItem(trash));
    }
    return result;
}

bool CKavDoc::DeleteItems(CItemArray* list, int32_t index, int32_t mode, int32_t ops, int32_t days, bool quiet,
                          bool thread)
{
    if (list == nullptr || IsAutoPatrolRunning())
        return false;
    const CItem* owner = list->GetOwner();
    if ((ops & APPLY_TRASH) != 0 &&
        (m_bDeleteWithoutTrash || owner == nullptr || (owner->m_dwFlags & ITEM_IN_TRASH) != 0 ||
         owner->m_nKind == KIND_TRASH))
        ops = APPLY_DELETE;
    EntryOperation op{mode, thread, ops, index, days};
    if (mode == SELECT_MARKED) {
        if (!AskForMarkedEntries(*list, op))
            return false;
    } else if (mode == SELECT_ONE) {
        if (!AskForOneEntry(*list, op))
            return false;
    }
    return DoDeleteItems(list, op, true, quiet);
}

// ---- Places

bool CKavDoc::DeletePlace(int32_t index, int32_t ops, bool interruptible)
{
    CItemArray& tree = *m_pPlaceTree;
    CItem* place = GetItem(index);
    if (place == nullptr)
        return false;
    const uint32_t uid = place->m_nUID;
    CItemArray* list = HasContentsList(place->m_nKind) ? LoadContents(place, false) : nullptr;
    bool result = true;
    bool removed = false;
    if (list != nullptr && list->GetCount() > 1) {
        result = DoDeleteItems(list, EntryOperation{SELECT_ONE, true, ops, 0, -1}, interruptible, false, &removed);
    } else {
        // A place copied or restored that cannot be had is a failure, not a
        // place that quietly goes.
        if (ops & APPLY_TRASH)
            result = CopyPlaceChainToTrash(place) >= 0;
        else if (ops & APPLY_RESTORE)
            result = RestorePlaceChain(place) >= 0;
        // A list of only its header would outlive its place and greet the next
        // place of that name.
        if (result && list != nullptr) {
            DeleteMessageList(list);
            removed = true;
        }
    }
    if (list != nullptr && !removed)
        ReleaseContents(list);
    index = tree.FindByUniqueID(uid);
    if (index <= 0 || !result)
        return result;
    const int32_t parent = tree.GetParent(index);
    const uint32_t parentUid = parent >= 0 ? tree.GetUniqueID(parent) : 0;
    PlaceHint(*this, HINT_PLACE_REMOVED, place);
    tree.RemoveItem(index);
    tree.m_bModified = 1;
    const int32_t parentNow = tree.FindByUniqueID(parentUid);
    if (parentNow >= 0 && tree.GetFirstChild(parentNow) == -1)
        PlaceHint(*this, HINT_TRASH_STATE, tree.GetItem(parentNow));
    return true;
}

bool CKavDoc::DeletePlaceTree(int32_t place, int32_t ops)
{
    CItemArray& tree = *m_pPlaceTree;
    if (GetItem(place) == nullptr)
        return false;
    const uint32_t uid = tree.GetUniqueID(place);
    int32_t steps = 0;
    for (;;) {
        const int32_t at = tree.FindByUniqueID(uid);
        const int32_t child = at >= 0 ? tree.GetFirstChild(at) : -1;
        if (child < 0)
            break;
        if (!tree.WalkGoesOn(child, steps) || !DeletePlaceTree(child, ops))
            return false;
    }
    const int32_t at = tree.FindByUniqueID(uid);
    if (at < 0)
        return false;
    // A forum, a patio or a maintenance list left half carried would not match
    // the host any more: Cancel there only stops what comes after it.
    const int32_t kind = tree.GetKind(at);
    const bool interruptible = FindForumOf(at) == -1 && kind != KIND_PATIO && kind != KIND_OWNER_LIST;
    return DeletePlace(at, ops, interruptible);
}

void CKavDoc::EmptyTrash()
{
    ClearTrashCancelRequest();
    int32_t steps = 0;
    for (int32_t child; (child = m_pPlaceTree->GetFirstChild(GetTrashIndex())) >= 0;)
        if (!m_pPlaceTree->WalkGoesOn(child, steps) || !DeletePlaceTree(child, APPLY_DELETE))
            return;
    if (CItemArray* list = LoadContentsByIndex(GetTrashIndex(), false)) {
        bool removed = false;
        DoDeleteItems(list, EntryOperation{SELECT_ONE, false, APPLY_DELETE, 0, -1}, true, false, &removed);
        if (!removed)
            ReleaseContents(list);
    }
    PlaceHint(*this, HINT_TRASH_STATE, GetItem(GetTrashIndex()));
}

bool CKavDoc::CanEmptyTrash() const
{
    return !IsAutoPatrolRunning() && !IsTrashEmpty();
}

void CKavDoc::OnEmptyTrash()
{
    if (!CanEmptyTrash())
        return;
    if (AskTrashQuestion("ごみ箱の中身をすべて削除してもよろしいですか?", MB_YESNO | MB_ICONQUESTION, HELP_DELETE, "") == IDYES)
        EmptyTrash();
}

// ---- The list of a place

void CKavDoc::DeleteMessageList(CItemArray* list)
{
    if (list == nullptr)
        return;
    CItem* owner = list->GetOwner();
    if (owner != nullptr) {
        owner->m_dwFlags &= ~(PLACE_HAS_RESERVED | PLACE_HAS_MARKED | PLACE_HAS_UNSENT);
        SetPlaceUnread(owner, false);
    }
    list->CloseDataFile();
    const std::string body = list->MakeDataFileName();
    if (!body.empty())
        std::remove(body.c_str());
    // One more use, so that views giving the list back during the hint do not
    // drop it from the cache first.
    list->AddRef();
    PlaceHint(*this, HINT_LIST_REPLACED, owner);
    {
        CSingleLock lock(m_csContents);
        const auto it = FindCacheEntryLocked(list);
        if (it != m_mapContents.end()) {
            std::remove(MakeDataPath(it->first).c_str());
            m_setUnsavedLists.erase(it->first);
            m_mapContents.erase(it);
        }
    }
    UpdateAllViews(HINT_LIST_COUNTS, nullptr);
}
