// The mail-assistant sheet as the document runs it: the pages edit copies, and
// only the sheet's OK puts them in place of the document's rules.

#include "store/KavDoc.h"

#include "framework/UiServices.h"
#include "store/DocSheets.h"

namespace {

// The sheet is modal, but a command may still arrive from elsewhere (a key of
// another window) while it is open.
bool g_bMailAssistantOpen = false;

template <class Rule>
std::vector<std::unique_ptr<Rule>> CopyRules(const std::vector<std::unique_ptr<Rule>>& rules)
{
    std::vector<std::unique_ptr<Rule>> copies;
    copies.reserve(rules.size());
    for (const auto& rule : rules)
        copies.push_back(std::make_unique<Rule>(*rule));
    return copies;
}

}  // namespace

int CKavDoc::OnMailAssistant()
{
    IDocSheets* sheets = GetDocSheets();
    if (g_bMailAssistantOpen || sheets == nullptr)
        return IDCANCEL;
    g_bMailAssistantOpen = true;
    MailAssistantSheetData data;
    data.m_pDoc = this;
    data.m_nStartPage = m_nAssistPage;
    data.m_receive = CopyRules(m_pReceiveRules);
    data.m_send = CopyRules(m_pSendRules);
    const int result = sheets->RunMailAssistantSheet(data);
    g_bMailAssistantOpen = false;
    m_nAssistPage = data.m_nStartPage;
    if (result != IDOK)
        return result;
    m_pReceiveRules = std::move(data.m_receive);
    m_pSendRules = std::move(data.m_send);
    SetModifiedFlag();
    return result;
}
