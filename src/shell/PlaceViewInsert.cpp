// The place tree's insert commands. The default folders are only defaults: a
// member may have moved, deleted or re-made them, so each is checked to be a
// folder before a place goes below it, and the selection takes the place when
// it is not.

#include "shell/PlaceView.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "platform/Codepage.h"
#include "shell/MainMenu.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

constexpr uint32_t IDS_DEFAULT_NOT_A_FOLDER = 1053;

}  // namespace

void CPlaceView::RegisterInsertCommands()
{
    // Each command id is paired with the method that runs it, so a further insert command needs
    // only a row here.
    const struct {
        uint32_t id;
        int32_t (CPlaceView::*insert)();
    } inserts[] = {{ID_INSERT_FORUM, &CPlaceView::OnInsertForum},
                   {ID_INSERT_PATIO, &CPlaceView::OnInsertPatio},
                   {ID_INSERT_HOMEPARTY, &CPlaceView::OnInsertHomeParty},
                   {ID_INSERT_UNKNOWN, &CPlaceView::OnInsertUnknownPlace}};
    for (const auto& insert : inserts) {
        // The method pointer is copied into the closure because the table is local and gone by the
        // time the command runs.
        OnCommand(insert.id, [this, f = insert.insert] { (this->*f)(); });
        OnUpdateCommand(insert.id, [this](CCmdUI& cmdUI) {
            // With the default-folder switch on, the selection does not matter, as InsertTarget
            // finds a place by itself. With it off, the selected place must accept an insertion. A
            // running auto patrol disables the commands in both cases.
            cmdUI.Enable(!IsAutoPatrolRunning() &&
                         (m_doc.m_bInsertAtDefault || m_doc.CanInsertPlaceAt(GetSelectedIndex())));
        });
    }
}

// Picks the parent for a new place: the selection when the switch is off, the default folder when
// it is a folder and shown, the root when that folder is hidden, and the selection again, after a
// message, when it is no folder.
int32_t CPlaceView::InsertTarget(int32_t defaultIndex, bool selectDefault)
{
    if (!m_doc.m_bInsertAtDefault)
        return GetSelectedIndex();
    if (defaultIndex >= 0 && m_doc.GetItemKind(defaultIndex) == KIND_FOLDER) {
        if (!IsPlaceVisible(defaultIndex))
            return 0;
        // The folder is returned whether or not selecting it succeeds; the selection is only for
        // display.
        if (selectDefault)
            SelectItem(defaultIndex);
        return defaultIndex;
    }
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(IDS_DEFAULT_NOT_A_FOLDER, MB_ICONEXCLAMATION);
    return GetSelectedIndex();
}

// A negative index passes through unchanged and leaves the selection alone, so callers need no
// test of their own.
int32_t CPlaceView::ShowInserted(int32_t index)
{
    if (index >= 0)
        SelectItem(index);
    return index;
}

int32_t CPlaceView::OnInsertForum()
{
    return ShowInserted(m_doc.InsertForum(InsertTarget(PLACE_FORUMS, true)));
}

int32_t CPlaceView::OnInsertPatio()
{
    return ShowInserted(m_doc.InsertPatio(InsertTarget(PLACE_PATIOS, false), false));
}

int32_t CPlaceView::OnInsertHomeParty()
{
    // Home parties go through the same store call as patios; the last argument tells them apart.
    return ShowInserted(m_doc.InsertPatio(InsertTarget(PLACE_HOME_PARTIES, true), true));
}

int32_t CPlaceView::OnInsertUnknownPlace()
{
    static const std::string guide = Utf8ToCp932("ｻｰﾋﾞｽ案内");
    // This default has no fixed index and is looked up by title, so a folder the member renamed is
    // not found. InsertTarget then shows its message and falls back to the selection.
    const int32_t defaultIndex = m_doc.GetPlaceTree()->FindByTitleAndKind(guide.c_str(), KIND_FOLDER);
    return ShowInserted(m_doc.InsertUnknownPlace(InsertTarget(defaultIndex, false), nullptr));
}
