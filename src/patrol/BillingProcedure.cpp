#include "patrol/BillingProcedure.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"

namespace {

constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;  // "'%1' へ移動できませんでした"

struct BillingTexts {
    std::string details = Utf8ToCp932("次のとおりです\r\n\r\n");
    // The billing menu's line after the details: not part of them.
    std::string menu = Utf8ToCp932("\r\n表示情報選択 (1:");
    std::string title = Utf8ToCp932("利用料金明細");
};

const BillingTexts& Texts()
{
    static const BillingTexts texts;
    return texts;
}

}  // namespace

void CBillingProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.IsPriorityDue(cursor))
        FetchBilling(patrol, cursor);
}

void CBillingProcedure::FetchBilling(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.GoToPlace(cursor) != 0)
        return;
    const BillingTexts& t = Texts();
    patrol.SendText("2\r", true);
    // A host that shows no statement answers with its menu prompt: the place is
    // told as not reached, and the patrol goes on.
    if (patrol.WaitFor2(t.details.c_str(), HOST_PROMPT_GT, false) != 0) {
        if (patrol.m_pBlock->GetStatus() == PATROL_OK)
            PatrolStatusText(IDS_PLACE_UNREACHABLE, cursor.m_pItem->m_szTitle);
        return;
    }
    std::string details;
    patrol.CaptureUntil1(details, t.menu.c_str());
    patrol.WaitFor1(HOST_PROMPT_GT, false);
    if (patrol.m_pBlock->GetStatus() == PATROL_OK)
        patrol.StoreCapturedText(details, cursor.m_pItem, 0, 0, t.title, false);
}
