#include "framework/UnattendedUiServices.h"

#include <algorithm>

CUnattendedUiServices::CUnattendedUiServices(CMessageQueue& uiQueue, ReportFn report)
    : CUiServices(uiQueue), m_report(std::move(report))
{
}

int CUnattendedUiServices::UnattendedAnswer(uint32_t style)
{
    // Cancel leaves things as they were; where there is none, the button the
    // box's author made the default is the one meant for a reader in a hurry.
    const std::vector<int> buttons = MessageBoxButtons(style);
    if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end())
        return IDCANCEL;
    return MessageBoxDefaultButton(style);
}

int CUnattendedUiServices::DoMessageBox(const MessageBoxRequest& request)
{
    const int answer = UnattendedAnswer(request.style);
    if (m_report)
        m_report(request, answer);
    return answer;
}
