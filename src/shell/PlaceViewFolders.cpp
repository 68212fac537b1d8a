// The place tree's folders and shortcuts: a new folder (or mail folder) below
// the selection, named by the member at once; a shortcut's double-click goes
// to its place; and the steps to the other panes of the window.

#include "shell/PlaceView.h"

#include "framework/CmdTarget.h"
#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "platform/Codepage.h"
#include "shell/EnclosureView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t ID_NEW_FOLDER = 32841;
constexpr uint32_t ID_NEW_MAIL_FOLDER = 32956;
constexpr int kSubjectPane = 2;
constexpr int kMessagePane = 3;
constexpr int kEnclosurePane = 4;

}  // namespace

// The enabling rules for the two folder commands use the same tests that OnNewFolder and
// OnNewMailFolder make again on entry, so a greyed command and a refused one agree. Change each
// pair together.
void CPlaceView::RegisterFolderCommands()
{
    OnCommand(ID_NEW_FOLDER, [this] { OnNewFolder(); });
    OnUpdateCommand(ID_NEW_FOLDER, [this](CCmdUI& ui) { ui.Enable(m_doc.CanCreateFolderAt(GetSelectedIndex())); });
    OnCommand(ID_NEW_MAIL_FOLDER, [this] { OnNewMailFolder(); });
    OnUpdateCommand(ID_NEW_MAIL_FOLDER, [this](CCmdUI& ui) { ui.Enable(m_doc.IsInMailArea(GetSelectedIndex())); });
    for (const uint32_t id : {ID_NEXT_PANE, ID_NEXT_PANE_OR_ICON})
        OnCommand(id, [this] {
            if (m_pFrame != nullptr)
                m_pFrame->SetActivePane(kSubjectPane);
        });
    for (const uint32_t id : {ID_PREV_PANE, ID_PREV_PANE_OR_ICON})
        OnCommand(id, [this] {
            // Going back from the tree wraps to the window's last pane: the enclosure pane (4)
            // when the frame has such a view, else the message pane (3).
            if (m_pFrame != nullptr)
                m_pFrame->SetActivePane(m_pFrame->GetEnclosureView() != nullptr ? kEnclosurePane : kMessagePane);
        });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
        // The model's node ids are the places' tree indexes, hence the cast. A double-click on an
        // ordinary place does nothing more here, because OpenShortcut answers false for it.
        if (m_model != nullptr && node.isValid())
            OpenShortcut(static_cast<int32_t>(m_model->NodeOf(node)));
    });
}

int32_t CPlaceView::OnNewFolder()
{
    const int32_t parent = GetSelectedIndex();
    if (!m_doc.CanCreateFolderAt(parent))
        return -1;
    // The result goes on untested, since ShowNewFolder turns a negative index into -1.
    return ShowNewFolder(m_doc.InsertItem(parent, "", Utf8ToCp932("新しいﾌｫﾙﾀﾞ").c_str(), KIND_FOLDER, "", 0));
}

int32_t CPlaceView::OnNewMailFolder()
{
    const int32_t parent = GetSelectedIndex();
    if (!m_doc.IsInMailArea(parent))
        return -1;
    return ShowNewFolder(m_doc.NewMailFolder(parent));
}

// Common end of both folder commands. The views hear of the place before it is selected, so that
// the tree can take it up first; the null sender leaves no view out, this one included.
int32_t CPlaceView::ShowNewFolder(int32_t index)
{
    if (index < 0)
        return -1;
    m_doc.SetModifiedFlag();
    CUpdateHint hint(index, -1, 0);
    m_doc.UpdateAllViews(nullptr, HINT_PLACE_INSERTED, &hint);
    // The member names the folder at once.
    if (SelectItem(index))
        edit(currentIndex());
    return index;
}

bool CPlaceView::OpenShortcut(int32_t index)
{
    const CItem* shortcut = m_doc.GetItem(index);
    if (shortcut == nullptr || shortcut->m_nKind != KIND_SHORTCUT || m_pFrame == nullptr)
        return false;
    const int32_t target = m_doc.ResolveShortcut(shortcut);
    if (target < 0)
        return false;
    CSplitterFrame* window = m_pFrame->WindowForNewView();
    // A place newly chosen picks its first unread entry itself.
    const bool shownAlready = window->GetPlaceView()->GetSelectedIndex() == target;
    // Whether the target was already shown has to be read before this call, as afterwards it is
    // the selection either way. Only a target that was already selected needs the explicit step to
    // an unread entry below.
    if (!window->GetPlaceView()->SelectItem(target, true))
        return false;
    if (shownAlready)
        window->GetSubView()->GotoFirstOrNextUnread();
    return true;
}

void CPlaceView::ExpandItem(int32_t index)
{
    // A place that could not be selected opens nothing, since currentIndex() would then name a
    // different node.
    if (SelectItem(index))
        expand(currentIndex());
}
