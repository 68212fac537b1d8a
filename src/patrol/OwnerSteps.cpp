/*
 * Offers the keeper's dialogs as free functions that get the patrol engine with each call and keep
 * no state between calls. Maintenance texts are handed on to COwnerTexts with a new owner menu,
 * while the password dialogs are held here. Passwords are fetched by a message to the main window,
 * then sent in answer to the host's prompts. Waits and sends follow the host's dialog step by
 * step, so their order matters.
 */
#include "patrol/OwnerSteps.h"

#include <string>

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/Navigation.h"
#include "patrol/OwnerMenu.h"
#include "patrol/OwnerTexts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;

// The record's password by message, since the records live on the UI thread;
// a null key names the own patio's. Empty when there is none.
std::string RecordPassword(const char* key)
{
    std::string password;
    // The message carries pointers to the key and to the local string, so it has to be answered
    // before this call returns. A result of zero counts as no password, whatever was written to
    // the string.
    if (GetApp().SendToMainWnd(WM_KAV_RECORDPASSWORD, PackW<WM_KAV_RECORDPASSWORD>({key}),
                               PackL<WM_KAV_RECORDPASSWORD>({&password})) == 0)
        password.clear();
    return password;
}

const std::string& OwnPatioName()
{
    static const std::string name = Utf8ToCp932("自分のﾊﾟﾃｨｵ");
    return name;
}

}  // namespace

int SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor)
{
    // A new menu object starts as OUTSIDE, so no position from an earlier step is assumed and the
    // first text that needs the owner menu enters it.
    COwnerMenu menu(patrol);
    return COwnerTexts(patrol, menu).SendMaintenanceTexts(cursor);
}

void AnswerPasswordPromptChecked(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.WaitFor1(HOST_PROMPT_COLON, false);
    const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindForumOf(cursor.m_nIndex) : -1;
    // The path's characters are needed until the message has been answered, which is within this
    // one expression. Outside a forum the password is empty and is treated like a missing one.
    const std::string password = forum >= 0 ? RecordPassword(patrol.m_pPlaceTree->GetPathName(forum).c_str()) : "";
    if (password.empty())
        PatrolStatusText(IDS_NO_MAINTENANCE_PASSWORD, cursor.m_pItem->m_szTitle);
    // Not echoed: the host shows a mask for it.
    patrol.SendText(password.c_str(), false);
    // This return is sent after an empty password too, since the host waits for a line before it
    // goes on.
    patrol.SendText("\r", true);
}

void ReportWrongMaintenancePassword(CAutoPatrol& patrol, ItemCursor& cursor)
{
    for (int n = 0; n < 2; ++n) {
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText("\r", true);
    }
    const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindForumOf(cursor.m_nIndex) : -1;
    // Outside a known forum the place's own title stands in for the forum's.
    PatrolStatusText(IDS_WRONG_MAINTENANCE_PASSWORD,
                     forum >= 0 ? patrol.m_pPlaceTree->GetTitle(forum) : cursor.m_pItem->m_szTitle);
}

int EnterPatioSetup(CAutoPatrol& patrol)
{
    const std::string password = RecordPassword(nullptr);
    // Tested before "SETUP" goes out, so without a password the host isn't left inside a dialog
    // that can't be answered.
    if (password.empty()) {
        PatrolStatusText(IDS_NO_MAINTENANCE_PASSWORD, OwnPatioName().c_str());
        return NAV_UNREACHABLE;
    }
    static const std::string passwordWord = Utf8ToCp932("パスワード");
    static const std::string setup = Utf8ToCp932("\n設定");
    static const std::string notice = Utf8ToCp932("\n◆");
    patrol.SendText("SETUP\r", true);
    patrol.WaitFor1(passwordWord.c_str(), false);
    patrol.WaitFor1(HOST_PROMPT_COLON, false);
    patrol.SendText(password.c_str(), false);
    patrol.SendText("\r", false);
    // 0 means the setup menu came first, 1 the host's notice that it refused the password, and a
    // negative value is a status word.
    const int r = patrol.WaitFor2(setup.c_str(), notice.c_str(), false);
    if (r < 0)
        return r;
    if (r == 1) {
        // The refusal is followed by two questions; empty lines get past them and back to the ">"
        // prompt, so that later steps start from a known position.
        for (int n = 0; n < 2; ++n) {
            patrol.WaitFor1(HOST_PROMPT_COLON, false);
            patrol.SendText("\r", true);
        }
        patrol.WaitFor1(HOST_PROMPT_GT, false);
        PatrolStatusText(IDS_WRONG_MAINTENANCE_PASSWORD, OwnPatioName().c_str());
        return NAV_UNREACHABLE;
    }
    // The menu counts as reached when its ">" prompt has come, not at its heading.
    const int gt = patrol.WaitFor1(HOST_PROMPT_GT, false);
    return gt < 0 ? gt : 0;
}
