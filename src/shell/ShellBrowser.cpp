#include "shell/ShellBrowser.h"

#include "framework/AppState.h"
#include "framework/qt/MainFrameBase.h"
#include "platform/Codepage.h"
#include "shell/MainMenu.h"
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
    if (!properties)
        return;
    // The command takes the active view's selection: the entry when one was
    // chosen, else the place.
    if (auto* main = dynamic_cast<CMainFrameBase*>(GetApp().GetMainWnd()))
        main->ExecuteCommand(ID_FILE_PROPERTIES);
}
