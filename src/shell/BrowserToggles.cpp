// The display toggles of the browser's context menus: each flips or sets one
// option of a pane, which the pane shows at once and the window keeps with
// the browser's settings.

#include "shell/SplitterFrame.h"

#include "framework/CmdTarget.h"
#include "shell/BrowserDefaults.h"
#include "shell/PlaceView.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"

namespace {

// Ties a menu command to the one option it flips, so a single pair of handlers in
// RegisterDisplayToggles serves all the rows.
struct SubjectFlag {
    uint32_t id;
    bool SubjectPaneOptions::*option;
};

// These two have names because SetSubjectOptions tests for them when it decides whether a rebuild
// is needed.
constexpr uint32_t ID_SUBJECT_COMMENT_TREE = 32899;
constexpr uint32_t ID_SUBJECT_LIMIT = 36893;

constexpr SubjectFlag kSubjectFlags[] = {
    {32896, &SubjectPaneOptions::m_bShowHandle},   {32952, &SubjectPaneOptions::m_bShowID},
    {32897, &SubjectPaneOptions::m_bShowNumber},   {32898, &SubjectPaneOptions::m_bShowDate},
    {32950, &SubjectPaneOptions::m_bShowSize},     {32951, &SubjectPaneOptions::m_bShowRefCount},
    {ID_SUBJECT_COMMENT_TREE, &SubjectPaneOptions::m_bCommentTree},
    {ID_SUBJECT_LIMIT, &SubjectPaneOptions::m_bLimit}, {32895, &SubjectPaneOptions::m_bDescending},
};
// By sort key 0 to 5.
constexpr uint32_t kSubjectSortIds[] = {32890, 32994, 32892, 32893, 32894, 32891};

struct PlaceFlag {
    uint32_t id;
    bool PlacePaneOptions::*option;
};

constexpr PlaceFlag kPlaceFlags[] = {
    {32900, &PlacePaneOptions::m_bShowNumber}, {32901, &PlacePaneOptions::m_bShowShortName},
    {36891, &PlacePaneOptions::m_bShowHidden}, {32905, &PlacePaneOptions::m_bNumberFirst},
    {32906, &PlacePaneOptions::m_bMailFirst},
};
// By sort key 0 to 2.
constexpr uint32_t kPlaceSortIds[] = {32902, 32903, 32904};

}  // namespace

// Gives the options to the pane and to the defaults, then rebuilds the pane unless the change
// cannot show. changedBy is the command that made the change, or 0 when a rebuild is always
// wanted.
void CSplitterFrame::SetSubjectOptions(const SubjectPaneOptions& options, uint32_t changedBy)
{
    m_pSubView->SetOptions(options);
    // Stored ahead of the early returns below, so a change that needs no rebuild is still kept.
    GetBrowserDefaults().m_subject = options;
    const CItemArray* list = m_pSubView->GetList();
    // The comment tree changes nothing outside a room, and the limit nothing
    // while no list is shown: no rebuild loses the selection for nothing.
    if (changedBy == ID_SUBJECT_COMMENT_TREE && (list == nullptr || !list->IsRoomList()))
        return;
    if (changedBy == ID_SUBJECT_LIMIT && list == nullptr)
        return;
    m_pSubView->Rebuild();
}

// Applies the options to this window's pane and stores them as defaults, except for the one that
// shows hidden places.
void CSplitterFrame::SetPlaceOptions(const PlacePaneOptions& options)
{
    m_pPlaceView->SetOptions(options);
    // Showing hidden places is the window's own choice, not a default.
    const bool hidden = GetBrowserDefaults().m_place.m_bShowHidden;
    // The whole set is copied and the saved flag is then put back. If the default is false and the
    // pane turns hidden places on, this pane shows them and the default stays false.
    GetBrowserDefaults().m_place = options;
    GetBrowserDefaults().m_place.m_bShowHidden = hidden;
    m_pPlaceView->Rebuild();
}

void CSplitterFrame::RegisterDisplayToggles()
{
    for (const SubjectFlag& flag : kSubjectFlags) {
        // The row is captured by value because the handler runs long after the loop has ended.
        OnCommand(flag.id, [this, flag] {
            // Works on a copy of the pane's current options, taken when the command runs, so the
            // options not flipped here keep their values.
            SubjectPaneOptions options = m_pSubView->GetOptions();
            options.*flag.option = !(options.*flag.option);
            SetSubjectOptions(options, flag.id);
        });
        OnUpdateCommand(flag.id, [this, flag](CCmdUI& ui) { ui.SetCheck(m_pSubView->GetOptions().*flag.option); });
    }
    // The position in the table is the sort key itself: command 32994 stands at index 1 and sets
    // key 1. Reordering the table would change what the commands do.
    for (int32_t key = 0; key < static_cast<int32_t>(std::size(kSubjectSortIds)); ++key) {
        OnCommand(kSubjectSortIds[key], [this, key] {
            SubjectPaneOptions options = m_pSubView->GetOptions();
            options.m_nSortKey = key;
            // No row of kSubjectFlags has the id 0, so a new sort key always gets past both early
            // returns and rebuilds the pane.
            SetSubjectOptions(options, 0);
        });
        OnUpdateCommand(kSubjectSortIds[key],
                        [this, key](CCmdUI& ui) { ui.SetRadio(m_pSubView->GetOptions().m_nSortKey == key); });
    }
    for (const PlaceFlag& flag : kPlaceFlags) {
        OnCommand(flag.id, [this, flag] {
            PlacePaneOptions options = m_pPlaceView->GetOptions();
            options.*flag.option = !(options.*flag.option);
            // Unlike the subject options, no command id is passed, as every change of these
            // options rebuilds the pane.
            SetPlaceOptions(options);
        });
        OnUpdateCommand(flag.id, [this, flag](CCmdUI& ui) { ui.SetCheck(m_pPlaceView->GetOptions().*flag.option); });
    }
    for (int32_t key = 0; key < static_cast<int32_t>(std::size(kPlaceSortIds)); ++key) {
        OnCommand(kPlaceSortIds[key], [this, key] {
            PlacePaneOptions options = m_pPlaceView->GetOptions();
            options.m_nSortKey = key;
            SetPlaceOptions(options);
        });
        // The mark is worked out from the pane whenever the state is asked for, so at most one
        // sort command carries it.
        OnUpdateCommand(kPlaceSortIds[key],
                        [this, key](CCmdUI& ui) { ui.SetRadio(m_pPlaceView->GetOptions().m_nSortKey == key); });
    }
}
