#pragma once
// The UI services of a run that nobody watches (a patrol from cron or a timer,
// or a program told so): every box is answered at once with the answer that
// changes least (Cancel where the box offers it, else its default button), and
// its text is reported instead of shown, so that nothing waits for a person.
//
// Where the text goes is the caller's choice (the shell puts it into the
// member's event log when one is open, and on standard error).

#include <functional>
#include <string>

#include "framework/UiServices.h"

class CUnattendedUiServices : public CUiServices {
public:
    // report: called on the UI thread with each box's request and its answer.
    using ReportFn = std::function<void(const MessageBoxRequest& request, int answer)>;
    CUnattendedUiServices(CMessageQueue& uiQueue, ReportFn report);

    // The answer a box of the style gets here.
    static int UnattendedAnswer(uint32_t style);

    bool IsUnattended() const override { return true; }

protected:
    int DoMessageBox(const MessageBoxRequest& request) override;

private:
    ReportFn m_report;
};
