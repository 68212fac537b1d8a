#include "patrol/OwnerSteps.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;

}  // namespace

void SendMaintenanceTexts(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.StepNotDone(Utf8ToCp932("シスオペ用テキストの送信 (") + cursor.m_pItem->m_szTitle + ")");
}

void AnswerPasswordPromptChecked(CAutoPatrol& patrol, ItemCursor& cursor)
{
    patrol.WaitFor1(HOST_PROMPT_COLON, false);
    // TODO: the forum's maintenance record lives on the UI thread and has no
    // request that hands its password to the patrol yet.
    patrol.StepNotDone(Utf8ToCp932("保守パスワードの入力 (") + cursor.m_pItem->m_szTitle + ")");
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
