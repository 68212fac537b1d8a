// The browser's commands on the selected place: adding it to the favorites,
// and rebuilding its list from its message file after a failed file check.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "framework/CmdTarget.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/UpdateHint.h"
#include "shell/FavoriteDlg.h"
#include "shell/PlaceView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

constexpr uint32_t ID_ADD_TO_FAVORITES = 32917;
constexpr uint32_t ID_REBUILD = 33019;
constexpr uint32_t IDS_REBUILT = 1170;      // "再構成に成功しました。…%1 に保存されています…"
constexpr uint32_t IDS_NOT_REBUILT = 1171;  // "過去のﾒｯｾｰｼﾞから再構成はできませんでした。…"
constexpr uint32_t IDS_NO_OLD_FILE = 1172;  // "過去のﾒｯｾｰｼﾞ ﾌｧｲﾙは存在しませんでした。"
constexpr uint32_t IDS_ASK_REBUILD = 1173;  // "%1 の再構成を行います。…継続しますか?"

}  // namespace

void CSplitterFrame::RegisterPlaceCommands()
{
    OnCommand(ID_ADD_TO_FAVORITES, [this] { OnAddToFavorites(); });
    OnCommand(ID_REBUILD, [this] { OnRebuild(); });
    // CanRebuild looks at the patrol and the kind of place but not at the list, so the list is
    // tested separately here and again in OnRebuild.
    OnUpdateCommand(ID_REBUILD, [this](CCmdUI& ui) { ui.Enable(m_pList != nullptr && CanRebuild()); });
}

// OnImport passes this result on to the import as well, so a kind added here changes both
// commands.
bool CSplitterFrame::CanRebuild() const
{
    if (IsAutoPatrolRunning())
        return false;
    switch (SelectedPlaceKind()) {
    case KIND_RECEIVED_MAIL_FOLDER:
    case KIND_CONFERENCE_ROOM:
    case KIND_PATIO_ROOM:
    case KIND_HOME_PARTY:
    case KIND_MAIL_FOLDER:
        return true;
    default:
        return false;
    }
}

// Returns the index of the new shortcut, or -1 when no place is selected, the tree has no
// favorites folder, or the dialog is cancelled.
int32_t CSplitterFrame::OnAddToFavorites()
{
    const int32_t place = m_pPlaceView->GetSelectedIndex();
    const int32_t folder = m_doc.GetPlaceTree()->FindChildByKind(0, KIND_FAVORITES);
    // Tested before the dialog opens, so the user is not asked for a title that could not be used.
    if (m_doc.GetItem(place) == nullptr || folder < 0)
        return -1;
    CFavoriteDlg dialog(this);
    dialog.m_strTitle = m_doc.GetItemName(place);
    if (dialog.Run() != IDOK)
        return -1;
    const int32_t index = m_doc.CreateShortcut(folder, place, dialog.m_strTitle.c_str());
    // The views hear of the insertion only when a shortcut was made; a negative index is passed
    // back without a hint.
    if (index >= 0) {
        CUpdateHint hint(index, -1, 0);
        m_doc.UpdateAllViews(nullptr, HINT_PLACE_INSERTED, &hint);
    }
    return index;
}

void CSplitterFrame::OnRebuild()
{
    CUiServices* ui = GetApp().m_pUiServices;
    const int32_t place = m_pPlaceView->GetSelectedIndex();
    // The tests run before the question, and the list must be known to exist because its owner is
    // read right after.
    if (m_pList == nullptr || !CanRebuild() || ui == nullptr ||
        ui->MessageBox(IDS_ASK_REBUILD, MB_YESNO | MB_ICONEXCLAMATION, 0, m_doc.GetItemName(place)) != IDYES)
        return;
    // The views give the list back before the document makes it anew.
    CUpdateHint replaced(m_pList->GetOwner(), -1, 0);
    // The hint already holds the owner, read while m_pList was still valid, because the views may
    // let go of the list during this call.
    m_doc.UpdateAllViews(nullptr, HINT_LIST_REPLACED, &replaced);
    std::string saved;
    // The result picks the message: 0 for a rebuilt list, -1 for a failed rebuild, and other
    // values for a message file that was not there. The first two messages also show the text
    // returned in saved.
    const int result = m_doc.RewriteMessageFile(place, saved);
    if (result == 0)
        ui->MessageBox(IDS_REBUILT, MB_OK | MB_ICONINFORMATION, 0, saved);
    else if (result == -1)
        ui->MessageBox(IDS_NOT_REBUILT, MB_OK | MB_ICONEXCLAMATION, 0, saved);
    else
        ui->MessageBox(IDS_NO_OLD_FILE, MB_YESNO | MB_ICONQUESTION);
    // Sent whatever the result, since the views gave up the list before the attempt.
    m_doc.UpdateAllViews(nullptr, HINT_LIST_COUNTS, nullptr);
}
