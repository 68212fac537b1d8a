// "ｲﾝﾎﾟｰﾄ(&I)..." of the browser: the import wizard at the selected place, with
// the import into that place alone where a rebuild could be made, and a new
// conference room when it lies in a forum.

#include "shell/SplitterFrame.h"

#include "framework/CmdTarget.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

bool IsPatrolRunning(const CKavDoc& doc)
{
    return IsAutoPatrolRunning() || doc.HasPatrolThread();
}

}  // namespace

void CSplitterFrame::OnImport()
{
    if (IsPatrolRunning(m_doc))
        return;
    const int32_t place = m_pPlaceView->GetSelectedIndex();
    const int32_t forum = m_doc.FindForumOf(place);
    const int32_t folder = forum >= 0 ? m_doc.GetPlaceTree()->FindChildByKind(forum, KIND_CONFERENCE_FOLDER) : -1;
    m_doc.DoImport(place, CanRebuild(), folder);
}

void CSplitterFrame::RegisterImportCommand()
{
    OnCommand(ID_FILE_IMPORT, [this] { OnImport(); });
    OnUpdateCommand(ID_FILE_IMPORT, [this](CCmdUI& ui) { ui.Enable(!IsPatrolRunning(m_doc)); });
}
