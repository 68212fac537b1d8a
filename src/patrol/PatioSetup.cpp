/*
 * Carries the reservations for the member's own patio through the host's setup menu and records
 * each change once the host has taken it. Each step first checks that it has something to do and
 * only then calls Reach, which enters the menu once for all of them and notes that in m_nSetup.
 * The mode and password steps work from a snapshot by ReadOwnPatio and alter the stored block
 * through ChangeOwnPatio after success, so a failed step keeps its reservation.
 */
#include "patrol/PatioSetup.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/MaintenanceRecords.h"
#include "patrol/Navigation.h"
#include "patrol/OwnerRecords.h"
#include "patrol/OwnerSteps.h"
#include "patrol/OwnerTexts.h"
#include "patrol/PatrolNotices.h"
#include "patrol/RefusedIds.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_USER_PASSWORD_NOT_CHANGED = 28738;
constexpr uint32_t IDS_MAINTENANCE_PASSWORD_NOT_CHANGED = 28739;
constexpr uint32_t IDS_MODE_NOT_CHANGED = 28742;
// An applicant line this short holds no applicant.
constexpr size_t kShortestApplicant = 48;
constexpr size_t kApplicantTimeBytes = 19;

// Values of the reservation, not the digits the host expects: MODE_OPEN is answered "2" then "2",
// MODE_APPROVAL "2" then "1".
enum : int32_t { MODE_NONE = 0, MODE_PASSWORD = 1, MODE_OPEN = 2, MODE_APPROVAL = 3 };

// Host texts in code page 932, the form in which they are compared. A leading "\n" ties a match to
// the start of a line, so the same words inside a line do not count.
struct SetupTexts {
    std::string use = Utf8ToCp932("利用");
    std::string confirm = Utf8ToCp932("確認");
    std::string setPassword = Utf8ToCp932("パスワードの設定");
    std::string again = Utf8ToCp932("\nパス");
    std::string notice = Utf8ToCp932("\n◆");
    std::string approve = Utf8ToCp932("\n入会承認を行い");
    std::string existing = Utf8ToCp932("\n既存");
    std::string currentPassword = Utf8ToCp932("\n現パ");
    std::string changed = Utf8ToCp932("\n－変更完了－");
    std::string ownerMessage = Utf8ToCp932("所有者メッセージ");
    std::string newText = Utf8ToCp932("終了は行頭で/E");
    std::string correct = Utf8ToCp932("修正");
    std::string registerText = Utf8ToCp932("登録");
    std::string opening = Utf8ToCp932("ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ");
    std::string setupMenu = Utf8ToCp932("設定（1:");
    std::string approvals = Utf8ToCp932("入会承認");
};

const SetupTexts& Texts()
{
    static const SetupTexts t;
    return t;
}

}  // namespace

// The flag is tested before the list is loaded, so a patio without reserved posts costs no load.
bool CPatioSetup::HasReservedOwnerPost(CAutoPatrol& engine, ItemCursor& patio)
{
    CKavDoc* doc = engine.m_pDoc;
    if (!doc || !patio.m_pItem || (patio.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return false;
    CItemArray* list = doc->LoadContents2(patio.m_pItem);
    if (!list)
        return false;
    const bool has = COwnerTexts::HasPostToSend(*list);
    doc->ReleaseContents(list);
    return has;
}

// The mode step must precede the user password step: a change to MODE_PASSWORD uses up and clears
// the same new password, and the next step, reading the reservation afresh, then finds nothing to
// send.
void CPatioSetup::Run(ItemCursor& patio)
{
    ChangePatioApprovalMode(patio);
    ChangePatioUserPassword(patio);
    ChangePatioMaintenancePassword(patio);
    PostOwnerMessage(patio);
    SyncPatioRefusedIds(patio);
    AnswerPatioApplicants(patio);
    if (m_nSetup == 1) {
        m_engine.SendText("E\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    }
}

// GoToPlace runs at each call, the menu entry only while m_nSetup is 0. A failed entry leaves it
// 0, so the next step tries again. Nothing sets it back, so one object serves one stay in the
// menu.
bool CPatioSetup::Reach(ItemCursor& patio)
{
    if (m_engine.GoToPlace(patio) != 0)
        return false;
    if (m_nSetup == 0) {
        if (EnterPatioSetup(m_engine) != 0)
            return false;
        m_nSetup = 1;
    }
    return m_engine.m_pBlock->GetStatus() == PATROL_OK;
}

// Password mode ends with the password entered twice; the other two modes share the branch with
// the approval question. Each return before ChangeOwnPatio leaves the reservation in place.
void CPatioSetup::ChangePatioApprovalMode(ItemCursor& patio)
{
    const SetupTexts& t = Texts();
    const OwnPatioReservations own = ReadOwnPatio(m_engine.m_pDoc);
    const int32_t mode = own.modeChange;
    if (mode == MODE_NONE)
        return;
    const char* title = patio.m_pItem->m_szTitle;
    if (mode == MODE_PASSWORD && own.newUserPassword.empty()) {
        PatrolStatusText(IDS_MODE_NOT_CHANGED, title);
        return;
    }
    if (!Reach(patio))
        return;
    m_engine.SendText("5\r", true);
    m_engine.WaitFor1(t.use.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText(mode == MODE_PASSWORD ? "1\r" : "2\r", true);
    m_engine.WaitFor1(t.confirm.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("1\r", true);
    CItem* item = patio.m_pItem;
    if (mode == MODE_PASSWORD) {
        if (m_engine.WaitFor2(HOST_PROMPT_GT, t.setPassword.c_str(), false) != 1) {
            PatrolStatusText(IDS_MODE_NOT_CHANGED, title);
            return;
        }
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(own.newUserPassword.c_str(), false);
        m_engine.SendText("\r", true);
        // Only noted here: the dialogue goes on to the second entry either way, and both results
        // are judged together afterwards.
        const int first = m_engine.WaitFor2(t.again.c_str(), t.notice.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(own.newUserPassword.c_str(), false);
        m_engine.SendText("\r", true);
        const int second = m_engine.WaitFor2(HOST_PROMPT_GT, t.notice.c_str(), false);
        if (first != 0 || second != 0) {
            // After a notice (1) the prompt is still to come; after 0 it has already been read.
            if (second > 0)
                m_engine.WaitFor1(HOST_PROMPT_GT, false);
            PatrolStatusText(IDS_MODE_NOT_CHANGED, title);
            return;
        }
        // The item's m_szID holds the patio's user password, which ChangePatioUserPassword gives
        // as the current one. The copy must come before the clear, because the block's text is its
        // source.
        ChangeOwnPatio(m_engine.m_pDoc, [&](CKavDoc&, OwnPatioMaintenance& block) {
            SafeStrCopyN(item->m_szID, block.m_szNewUserPassword.c_str(), sizeof item->m_szID);
            block.m_szNewUserPassword.clear();
            block.m_nModeChange = MODE_NONE;
        });
        NotifyPlaceChanged(m_engine.m_pPlaceTree, patio.m_nIndex);
        return;
    }
    m_engine.WaitFor1(t.approve.c_str(), false);
    m_engine.SendText(mode == MODE_APPROVAL ? "1\r" : "2\r", true);
    m_engine.WaitFor1(t.confirm.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("1\r", true);
    // This wait reads either the prompt (0) or the question about existing ones (1). With approval
    // and 0 the prompt is already gone, so neither branch waits again; for MODE_OPEN the wait is
    // skipped here and the else branch reads the prompt.
    if (mode == MODE_APPROVAL && m_engine.WaitFor2(HOST_PROMPT_GT, t.existing.c_str(), false) == 1) {
        m_engine.SendText(own.approveExisting ? "1\r" : "2\r", true);
        m_engine.WaitFor1(t.confirm.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    } else if (mode != MODE_APPROVAL) {
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    }
    // A lost line leaves the reservation for the next patrol: the host may not
    // have the method.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return;
    ChangeOwnPatio(m_engine.m_pDoc, [&](CKavDoc&, OwnPatioMaintenance& block) {
        item->m_szID[0] = '\0';  // an open patio has no user password
        block.m_szNewUserPassword.clear();
        block.m_nModeChange = MODE_NONE;
    });
    NotifyPlaceChanged(m_engine.m_pPlaceTree, patio.m_nIndex);
}

// With an empty m_szID, as an open patio has, nothing is sent and the new password stays reserved.
// A confirmed change is stored before the last prompt is awaited, so losing the line there does
// not leave the old password on record.
void CPatioSetup::ChangePatioUserPassword(ItemCursor& patio)
{
    const OwnPatioReservations own = ReadOwnPatio(m_engine.m_pDoc);
    CItem* item = patio.m_pItem;
    if (!SetPatioPassword(patio, own.newUserPassword, item->m_szID, IDS_USER_PASSWORD_NOT_CHANGED, "2\r"))
        return;
    ChangeOwnPatio(m_engine.m_pDoc, [&](CKavDoc&, OwnPatioMaintenance& block) {
        SafeStrCopyN(item->m_szID, block.m_szNewUserPassword.c_str(), sizeof item->m_szID);
        block.m_szNewUserPassword.clear();
    });
    NotifyPlaceChanged(m_engine.m_pPlaceTree, patio.m_nIndex);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
}

// Runs the same dialogue under menu entry 3, but the current password comes from the reservation
// block, not from the item.
void CPatioSetup::ChangePatioMaintenancePassword(ItemCursor& patio)
{
    const OwnPatioReservations own = ReadOwnPatio(m_engine.m_pDoc);
    if (!SetPatioPassword(patio, own.newPassword, own.password, IDS_MAINTENANCE_PASSWORD_NOT_CHANGED, "3\r"))
        return;
    ChangeOwnPatio(m_engine.m_pDoc, [](CKavDoc&, OwnPatioMaintenance& block) {
        block.m_szPassword = block.m_szNewPassword;
        block.m_szNewPassword.clear();
    });
    NotifyPlaceChanged(m_engine.m_pPlaceTree, patio.m_nIndex);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
}

// Reach stands last in the test, so an empty or unchanged password neither opens the menu nor
// reports a failure. Four host texts are then expected in turn: current password, new password,
// repeat, completion. The first one that fails to come ends the chain, and no further password is
// sent.
bool CPatioSetup::SetPatioPassword(ItemCursor& patio, const std::string& next, const std::string& current,
                                   uint32_t failId, const char* command)
{
    const SetupTexts& t = Texts();
    if (next.empty() || current.empty() || next == current || !Reach(patio))
        return false;
    const auto expect = [&](const std::string& wanted) {
        return m_engine.WaitFor2(wanted.c_str(), t.notice.c_str(), false) == 0;
    };
    const auto answer = [&](const std::string& password) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(password.c_str(), false);
        m_engine.SendText("\r", true);
    };
    m_engine.SendText(command, true);
    bool ok = expect(t.currentPassword);
    if (ok) {
        answer(current);
        ok = expect(t.setPassword);
    }
    if (ok) {
        answer(next);
        ok = expect(t.again);
    }
    if (ok) {
        answer(next);
        ok = expect(t.changed);
    }
    if (!ok) {
        // The host's answer to a refusal leads back to its menu.
        PatrolStatusText(failId, patio.m_pItem->m_szTitle);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    }
    return ok && m_engine.m_pBlock->GetStatus() == PATROL_OK;
}

// Replaces the owner message with the reserved post: erase, enter, register, mark as sent. Each
// Stop comes before MarkTextSent, so an interrupted post is not marked. The result is 1 once a
// post went out.
int CPatioSetup::PostOwnerMessage(ItemCursor& patio)
{
    const SetupTexts& t = Texts();
    CKavDoc* doc = m_engine.m_pDoc;
    if (!doc || !patio.m_pItem || (patio.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return 0;
    CItemArray* list = doc->LoadContents2(patio.m_pItem);
    if (!list)
        return 0;
    int result = 0;
    const int32_t pending = COwnerTexts::ForEachReservedPost(*list, *m_engine.m_pBlock, [&](int32_t i) {
        if (!Reach(patio))
            return COwnerTexts::Post::Stop;
        m_engine.SendText("1\r", true);
        m_engine.WaitFor1(t.ownerMessage.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        // The old message goes first, with the host's question when there is one.
        m_engine.SendText("2\r", true);
        // 1 is the colon of a question, which "1" answers; 0 is the prompt itself, with nothing
        // more to read.
        if (m_engine.WaitFor2(HOST_PROMPT_GT, HOST_PROMPT_COLON, false) == 1) {
            m_engine.SendText("1\r", true);
            m_engine.WaitFor1(HOST_PROMPT_GT, false);
        }
        m_engine.SendText("1\r", true);
        m_engine.WaitFor1(t.newText.c_str(), false);
        m_engine.WaitFor1("\n", false);
        if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
            return COwnerTexts::Post::Stop;
        const int32_t offset = PatrolOpenBodyFile(patio.m_pItem);
        int32_t bytes = 0;
        const int lines = m_engine.SendTextFile(list, list->GetItem(i), patio.m_pItem->m_szTitle, bytes);
        m_engine.SendText("/E\r", true);
        // The questions about correcting and registering are expected only after a text with
        // lines; otherwise the prompt follows directly.
        if (lines > 0) {
            m_engine.WaitFor1(t.correct.c_str(), false);
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            m_engine.SendText("2\r", true);
            m_engine.WaitFor1(t.registerText.c_str(), false);
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            m_engine.SendText("1\r", true);
        }
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
            return COwnerTexts::Post::Stop;
        COwnerTexts::MarkTextSent(*list, i, lines, bytes, offset, t.opening);
        m_engine.SendText("E\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        result = 1;
        return COwnerTexts::Post::Sent;
    });
    // With the line down or the menu never entered, the stored index stays as it was.
    if (m_engine.m_pBlock->GetStatus() == PATROL_OK && m_nSetup == 1)
        list->SetFirstReservedIndex(pending);
    doc->ReleaseContents(list);
    return result;
}

// Searches the children of the patio's maintenance node by kind and number: 2 for the refused IDs,
// 1 for the applicants. The cursor is set only on a match, and a match still fails when its item
// does not resolve or its priority does not pass.
bool CPatioSetup::DueOwnerList(ItemCursor& patio, int32_t number, ItemCursor& list)
{
    CItemArray* tree = m_engine.m_pPlaceTree;
    const int32_t node = tree->FindChildByKind(patio.m_nIndex, KIND_MAINTENANCE);
    int32_t found = -1;
    int32_t steps = 0;
    for (int32_t i = node >= 0 ? tree->GetFirstChild(node) : -1; tree->WalkGoesOn(i, steps);
         i = tree->GetNextSibling(i)) {
        if (tree->GetKind(i) == KIND_OWNER_LIST && tree->GetNumber(i) == number) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    m_engine.SetCursor(list, found);
    m_engine.m_pDoc->ResolvePatrolCursor(list);
    uint32_t flags = 0;
    int32_t priority = 0;
    m_engine.GetPatrolPriority(list, flags, priority, false);
    return list.m_pItem && m_engine.PriorityPasses(priority);
}

// The list is checked before Reach, so one that is not due never opens the menu.
void CPatioSetup::SyncPatioRefusedIds(ItemCursor& patio)
{
    ItemCursor list;
    if (!DueOwnerList(patio, 2, list) || !Reach(patio))
        return;
    m_engine.SendText("6\r", true);
    SyncRefusedIds(m_engine, list, nullptr);
}

// Goes to the patio before opening the menu, because m_bApplicants is consulted on arrival and
// decides whether the menu is needed at all.
void CPatioSetup::AnswerPatioApplicants(ItemCursor& patio)
{
    const SetupTexts& t = Texts();
    ItemCursor list;
    if (!DueOwnerList(patio, 1, list))
        return;
    std::string entry;
    if (m_engine.GoToPlace(patio, &entry) != 0)
        return;
    CNavigation& nav = m_engine.Navigation();
    if (!nav.m_bApplicants)
        return;
    // Cleared before Reach, which calls GoToPlace again, so one sighting of applicants leads to
    // one round of answers.
    nav.m_bApplicants = false;
    if (!Reach(patio))
        return;
    m_engine.SendText("7\r", true);
    m_engine.WaitFor1("\n", false);
    std::string transcript;
    std::string line;
    // The setup menu's text also ends a capture; whatever stood before it is then checked like a
    // line. The first text that is no applicant ends the loop, but it is still in the transcript.
    while (m_engine.CaptureUntil2(line, "\r\n", t.setupMenu.c_str()) >= 0) {
        transcript += line + "\r\n";
        if (!AnswerApplicant(line, transcript))
            break;
    }
    if (!transcript.empty())
        m_engine.StoreCapturedText(transcript, list.m_pItem, 0, 0, t.approvals, false);
    NotifyPlaceChanged(m_engine.m_pPlaceTree, list.m_nIndex);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
}

// The captures drop their delimiters, so these are added back to keep the transcript as the host
// showed it. A missing echo returns false and ends the round.
bool CPatioSetup::AnswerApplicant(const std::string& line, std::string& transcript)
{
    // The length test also guards the offsets below: from 49 bytes on, the name at 14 to 29 and
    // the last 19 bytes are within the line.
    if (line.size() <= kShortestApplicant || !IsUserID(std::string_view(line).substr(0, 8)))
        return false;
    const FileTime time = ParseDateTime(std::string_view(line).substr(line.size() - kApplicantTimeBytes), 0);
    const auto applicant = [&](int32_t value) {
        return MakeMaintenanceEntry(value, line.substr(0, 8), TrimString(line.substr(14, 16)), time);
    };
    // The entry is looked up with value 0 and the decision is the result: 1 and 2 are sent as "1",
    // 0 as "2", others as "3".
    const int32_t decision = MainWindowRecords().UpdateRecord(nullptr, applicant(0));
    std::string question;
    m_engine.CaptureUntil1(question, HOST_FULLWIDTH_COLON);
    transcript += question + HOST_FULLWIDTH_COLON;
    // A patio has no welcome mail: approving with it is approving.
    m_engine.SendText(decision == 2 || decision == 1 ? "1\r" : decision == 0 ? "2\r" : "3\r", false);
    std::string echo;
    const int r = m_engine.CaptureUntil1(echo, "\n");
    transcript += echo + "\n";
    if (r < 0 && decision != 0) {
        // The host may not have the answer: the decision waits for the next patrol.
        KeepDecision(m_engine.m_pDoc, std::string(), applicant(decision));
    }
    return r >= 0;
}
