#include "patrol/OwnerSteps.h"

#include <string>

#include "framework/AppState.h"
#include "framework/MessageTable.h"
#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;

}  // namespace

void SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.StepNotDone(Utf8ToCp932("シスオペ用テキストの送信 (") + cursor.m_pItem->m_szTitle + ")");
}

void AnswerPasswordPromptChecked(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.WaitFor1(HOST_PROMPT_COLON, false);
    // The forum's record lives on the UI thread: its password comes by message.
    const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindForumOf(cursor.m_nIndex) : -1;
    std::string password;
    const std::string key = forum >= 0 ? patrol.m_pPlaceTree->GetPathName(forum) : std::string();
    if (forum < 0 || GetApp().SendToMainWnd(WM_KAV_RECORDPASSWORD, PackW<WM_KAV_RECORDPASSWORD>({key.c_str()}),
                                            PackL<WM_KAV_RECORDPASSWORD>({&password})) == 0) {
        PatrolStatusText(IDS_NO_MAINTENANCE_PASSWORD, cursor.m_pItem->m_szTitle);
        password.clear();
    }
    // Not echoed: the host shows a mask for it.
    patrol.SendText(password.c_str(), false);
    patrol.SendText("\r", true);
}

void ReportWrongMaintenancePassword(CAutoPatrol& patrol, ItemCursor& cursor)
{
    for (int n = 0; n < 2; ++n) {
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText("\r", true);
    }
    const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindForumOf(cursor.m_nIndex) : -1;
    PatrolStatusText(IDS_WRONG_MAINTENANCE_PASSWORD,
                     forum >= 0 ? patrol.m_pPlaceTree->GetTitle(forum) : cursor.m_pItem->m_szTitle);
}
