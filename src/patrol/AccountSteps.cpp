/*
 * Carries out the account changes a member has reserved, as a dialogue with the host during a
 * patrol: a new password, a new handle and a fresh forum list. Run starts each one from the new
 * password or a flag of the root item, and each returns at once when the session status is no
 * longer PATROL_OK, so a failure in one skips those after it. Within a step, waits and sends must
 * keep the order of the host's prompts. The handle and list flags are cleared only on success,
 * while a new password is wiped after one attempt.
 */
#include "patrol/AccountSteps.h"

#include "framework/AppState.h"
#include "framework/UiThreadCall.h"
#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/HostStep.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "platform/WholeFile.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/TextUtil.h"

#include <cstring>

namespace {

constexpr uint32_t IDS_PASSWORD_CHANGED = 18301;      // "ﾊﾟｽﾜｰﾄﾞの変更に成功しました"
constexpr uint32_t IDS_PASSWORD_NOT_CHANGED = 28686;  // "ﾊﾟｽﾜｰﾄﾞの変更に失敗しました"
constexpr uint32_t IDS_CHANGING_HANDLE = 1207;        // "ﾊﾝﾄﾞﾙを変更しています"
constexpr uint32_t IDS_FETCHING_FORUM_LIST = 1206;    // "ﾌｫｰﾗﾑ一覧を取得しています"
constexpr uint32_t IDS_CANNOT_OPEN = 28689;           // "%1 がｵｰﾌﾟﾝできません"

constexpr int32_t STEP_FORUM = 209;

// The host's prompts and the pieces of text put back into the list, converted to code page 932 for
// matching against what the host sends.
struct AccountTexts {
    std::string current = Utf8ToCp932("現パスワード");
    std::string next = Utf8ToCp932("新パスワード");
    std::string changed = Utf8ToCp932("パスワードは変更されました");
    std::string handleChange = Utf8ToCp932("\nハンドル (1:変更");
    std::string handleEntry = Utf8ToCp932("\nハンドル (漢字で");
    std::string count = Utf8ToCp932("情報数");
    std::string groupOpen = Utf8ToCp932("「");
    std::string groupClose = Utf8ToCp932("」");
    std::string periodPrompt = Utf8ToCp932("。＞");
    std::string period = Utf8ToCp932("。");
};

// Built on the first call and kept for good, so the c_str() pointers handed to the waits stay
// valid.
const AccountTexts& Texts()
{
    static const AccountTexts texts;
    return texts;
}

}  // namespace

void CAccountSteps::Run(ItemCursor& root)
{
    // Without a root item both flags count as unset, but a password change can still run.
    const uint32_t flags = root.m_pItem ? root.m_pItem->m_dwFlags : 0;
    if (m_engine.m_pBlock->m_szNewPassword[0] != '\0')
        ChangePassword();
    if ((flags & ROOT_CHANGE_HANDLE) != 0)
        ChangeHandle(root);
    if ((flags & ROOT_FETCH_FORUM_LIST) != 0)
        FetchForumList(root);
}

void CAccountSteps::ChangePassword()
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (block.GetStatus() != PATROL_OK)
        return;
    const AccountTexts& t = Texts();
    // Both passwords go out without echo: the host echoes them masked.
    const auto answer = [&](const std::string& label, const char* text) {
        // Waiting for the label before the colon ties each answer to its own question; a colon
        // alone could belong to another prompt.
        m_engine.WaitFor1(label.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(text, false);
        m_engine.SendText("\r", false);
    };
    m_engine.SendText("GO PASSWORD\r", false);
    answer(t.current, block.m_szPassword);
    answer(t.next, block.m_szNewPassword);
    answer(t.next, block.m_szNewPassword);  // the confirmation
    // A result of 0 means the success message came first. If the host's prompt comes first, the
    // change was not accepted; if the status has gone bad, neither notice is shown.
    if (m_engine.WaitFor2(t.changed.c_str(), HOST_PROMPT_GT, false) == 0) {
        // The prompt that follows the success message is still to come and has to be consumed
        // before the next command.
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        PatrolStatus(IDS_PASSWORD_CHANGED);
        // As large as the session's password field and zeroed first, so that copying the whole
        // array leaves nothing of a longer old password behind.
        char changed[sizeof block.m_szPassword] = {};
        SafeStrCopyN(changed, block.m_szNewPassword, PASSWORD_MAX + 1);  // with its terminator
        // The call borrows local variables by reference, so it has to be finished before the array
        // is wiped below.
        RunOnUiThread([&block, &changed] {
            GetApp().SetPassword(changed);
            std::memcpy(block.m_szPassword, changed, sizeof block.m_szPassword);
        });
        std::memset(changed, 0, sizeof changed);
    } else if (block.GetStatus() == PATROL_OK) {
        PatrolStatus(IDS_PASSWORD_NOT_CHANGED);
    }
    // Tried once: a change the host did not take is not sent again. The
    // document keeps the reservation (and the new password): it is saved.
    CKavDoc* doc = m_engine.m_pDoc;
    RunOnUiThread([&block, doc] {
        std::memset(block.m_szNewPassword, 0, sizeof block.m_szNewPassword);
        if (doc)
            doc->SetModifiedFlag(true);
    });
}

void CAccountSteps::ChangeHandle(ItemCursor& root)
{
    // An empty handle is not sent, and its flag stays set.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || root.m_szHandle[0] == '\0')
        return;
    const AccountTexts& t = Texts();
    // A host without the page says so: the change waits for the next patrol.
    CHostStep step(m_engine, Utf8ToCp932("ﾊﾝﾄﾞﾙ登録"), HOST_PROMPT_GT);
    m_engine.SendText("GO HANDLE\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || step.Refused())
        return;
    PatrolStatus(IDS_CHANGING_HANDLE);
    m_engine.SendText("2\r", true);
    // A member without a handle is asked for one at once.
    if (m_engine.WaitFor2(t.handleChange.c_str(), t.handleEntry.c_str(), false) == 0) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", true);
        m_engine.WaitFor1(t.handleEntry.c_str(), false);
    }
    // Both ways meet here, at the colon of the handle entry.
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText(root.m_szHandle, true);
    m_engine.SendText("\r", false);
    // Three more prompts follow the handle, answered with 1, 1 and a bare Enter, each only after
    // its colon has arrived.
    for (const char* choice : {"1\r", "1\r", "\r"}) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(choice, true);
    }
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    // A true result from Finish keeps the flag, and with it the request.
    if (!step.Finish())
        ClearRootFlag(root, ROOT_CHANGE_HANDLE);
}

std::string CAccountSteps::ForumListPath()
{
    // FORUM.USR is the name used when the profile has none.
    const std::string name = CProfile::Instance().GetProfileString("Settings", "ForumList", "FORUM.USR");
    // The name comes from the profile: it names a file of the member's folder
    // and nothing outside it.
    return GetUserFolderString() + MakeSafeFileName(name, false);
}

void CAccountSteps::FetchForumList(ItemCursor& root)
{
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (block.GetStatus() != PATROL_OK)
        return;
    PostPatrolStep(STEP_FORUM);
    m_engine.SendText("GO FLIST\r", false);
    // Waits for the echo of the command, so that the later waits look only at what follows it.
    m_engine.WaitFor1("GO FLIST\r\n", false);
    PatrolStatus(IDS_FETCHING_FORUM_LIST);
    if (block.GetStatus() != PATROL_OK)
        return;
    // Made anew before the list is read, so that a file that cannot be written
    // is told before the host is asked for anything.
    const std::string path = ForumListPath();
    // This also empties the list of an earlier fetch, which is not restored if the line is lost
    // later.
    if (!WriteWholeFile(path, std::string_view())) {
        PatrolStatusText(IDS_CANNOT_OPEN, path.c_str());
        return;
    }
    std::string list;
    const AccountTexts& t = Texts();
    // If the prompt comes before the count, there is nothing to collect and the file stays empty.
    if (m_engine.WaitFor2(t.count.c_str(), HOST_PROMPT_GT, false) == 0) {
        m_engine.WaitFor2("\nmore>", HOST_PROMPT_GT, false);
        m_engine.SendText("ALL\r", true);
        // The call does all the work: each one appends a group or steps past a "next>" prompt,
        // until it returns false at the end of the list or on a failure.
        while (FetchForumGroup(list)) {
        }
    }
    // What came before a lost line is kept: the page reads every whole line.
    if (!WriteWholeFile(path, list)) {
        PatrolStatusText(IDS_CANNOT_OPEN, path.c_str());
        return;
    }
    // ClearRootFlag checks the status itself, so after a lost line the partial list is saved but
    // the request stays.
    ClearRootFlag(root, ROOT_FETCH_FORUM_LIST);
}

// Appends one group as "[name]", its text and blank lines. Returns true when another group may
// follow, and false after the last one or when a wait fails.
bool CAccountSteps::FetchForumGroup(std::string& out)
{
    const AccountTexts& t = Texts();
    const int r = m_engine.WaitFor2(t.groupOpen.c_str(), "next>", false);
    // A "next>" before any group is answered with Enter and adds nothing to the list.
    if (r == 1) {
        m_engine.SendText("\r", false);
        m_engine.WaitFor1("\r\n", false);
        return true;
    }
    if (r != 0)
        return false;
    std::string name;
    m_engine.CaptureUntil2(name, t.groupClose.c_str(), "\r");
    out += "[" + name + "]\r\n";
    m_engine.WaitFor1("\n", false);
    bool more = true;
    for (;;) {
        std::string piece;
        // The result tells what ended the piece: 0 and 1 are the host's prompt and so the end of
        // the list, 2 is a page break within the group, and 3 leads to the next group. The ending
        // is not part of the piece, so the line end or the full stop that belongs to the text is
        // put back below.
        const int end = m_engine.CaptureUntil4(piece, HOST_PROMPT_GT, t.periodPrompt.c_str(), "\nmore>", "\nnext>");
        if (end < 0)
            return false;
        if (end == 0)
            piece += "\n";
        else if (end == 1)
            piece += t.period + "\r\n";
        out += piece;
        // No Enter is sent at the host's prompt; it is left waiting for the next command.
        if (end < 2) {
            more = false;
            break;
        }
        m_engine.SendText("\r", false);
        m_engine.WaitFor1("\r\n", false);
        if (end == 3)
            break;
    }
    // The text collected so far stays in the output even when the status is bad; only the closing
    // blank lines are left out.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return false;
    out += "\r\n\r\n";
    return more;
}

void CAccountSteps::ClearRootFlag(ItemCursor& root, uint32_t flag)
{
    // Checking the status here lets callers call this unconditionally after their last exchange:
    // after a failure the flag stays set.
    if (m_engine.m_pBlock->GetStatus() == PATROL_OK && m_engine.m_pPlaceTree)
        m_engine.m_pPlaceTree->SetItemFlags(root.m_nIndex, 0, flag);
}
