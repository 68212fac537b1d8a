#include "shell/ShellBrowser.h"

#include "platform/Codepage.h"
#include "shell/ShellWindows.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/KavDoc.h"

namespace {
constexpr int kSubjectPane = 2;
}  // namespace

void CShellBrowser::ShowPlace(CKavDoc& doc, int32_t place, int32_t entry, bool properties, bool firstUnread)
{
    // Selecting the place loads its list into the subject tree, with the first
    // unread entry chosen as for the member's own choice.
    CSplitterFrame* browser = m_windows.ShowPlace(doc, place);
    if (browser == nullptr)
        return;
    const bool atEntry = entry >= 0 && browser->GetSubView()->SelectMessage(entry);
    if (atEntry || firstUnread)
        browser->SetActivePane(kSubjectPane);
    // TODO(properties window): there is no Properties window to open yet.
    if (properties)
        doc.AddEventLogFormat(IDS_NOT_IN_THIS_VERSION, Utf8ToCp932("ﾌﾟﾛﾊﾟﾃｨ"));
}
