// The browser's export command: the export wizard over the place the window
// shows, with the subject pane's order for the HTML site.

#include "shell/SplitterFrame.h"

#include "framework/CmdTarget.h"
#include "settings/ExportWizard.h"
#include "shell/MainMenu.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

bool CSplitterFrame::CanExport() const
{
    const CItem* owner = m_pList != nullptr ? m_pList->GetOwner() : nullptr;
    return owner != nullptr && !m_doc.HasPatrolThread() && !IsAutoPatrolRunning() &&
           owner->m_nKind != KIND_TEMPLATE_FOLDER && owner->m_nKind != KIND_MAIL_SEND_RECORD;
}

void CSplitterFrame::OnExport()
{
    if (!CanExport() || IsExportWizardOpen())
        return;
    SaveSettings();
    CSubView* subjects = m_pSubView;
    RunExportWizard(m_doc, m_pList, [subjects] { return subjects->GetExportOrder(); }, this);
}

void CSplitterFrame::RegisterExportCommand()
{
    OnCommand(ID_FILE_EXPORT, [this] { OnExport(); });
    OnUpdateCommand(ID_FILE_EXPORT, [this](CCmdUI& ui) { ui.Enable(CanExport()); });
}
