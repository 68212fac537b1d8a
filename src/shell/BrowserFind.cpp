// The browser's find across messages and its query command: a text is looked
// for in the shown message first, then entry by entry through the place in
// the order of the fully expanded subject tree and, on the member's word,
// through the places after it. The document's query test decides whether an
// entry holds the text.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "framework/Hints.h"
#include "framework/UiServices.h"
#include "framework/qt/FindDialog.h"
#include "framework/qt/WaitCursor.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/QuerySheet.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/Query.h"

#include <QPointer>
#include <algorithm>

namespace {

constexpr uint32_t ID_FIND = 57636;
constexpr uint32_t ID_FIND_NEXT = 57640;
constexpr uint32_t ID_FIND_PREVIOUS = 32982;
constexpr uint32_t ID_QUERY = 32996;

constexpr uint32_t IDS_NOT_FOUND = 1042;          // "%1 が見つかりません"
constexpr uint32_t IDS_ASK_NEXT_PLACE = 1060;     // "この場所には見つかりませんでした。次の場所を検索しますか?"

}  // namespace

void CSplitterFrame::RegisterFindCommands()
{
    OnCommand(ID_FIND, [this] { OnEditFind(); });
    OnCommand(ID_FIND_NEXT, [this] { OnFindNextCmd(); });
    OnCommand(ID_FIND_PREVIOUS, [this] { OnFindPrevCmd(); });
    // Used for both directions: a repeated find needs an earlier text and a window that is not
    // minimized. The handlers of the two commands test the same again.
    const auto canFindAgain = [this](CCmdUI& cmdUI) {
        cmdUI.Enable(!GetTextFindState().lastText.empty() && !isMinimized());
    };
    OnUpdateCommand(ID_FIND_NEXT, canFindAgain);
    OnUpdateCommand(ID_FIND_PREVIOUS, canFindAgain);
    OnCommand(ID_QUERY, [this] { OnQuery(); });
    OnUpdateCommand(ID_QUERY, [this](CCmdUI& cmdUI) { cmdUI.Enable(!m_doc.IsAutoPatrol()); });
}

void CSplitterFrame::OnEditFind()
{
    CMsgView* view = GetMsgView();
    if (view == nullptr || window()->isMinimized() || isMinimized())
        return;
    const TextFindState& state = GetTextFindState();
    // The dialog's callback may come after this window is gone. The QPointer is null by then, and
    // the callback does nothing.
    QPointer<CSplitterFrame> frame(this);
    CFindDialog::Open(window(), view->GetFindInitialText(), state.down, state.matchCase,
                      [frame](const std::string& text, bool down, bool matchCase) {
                          if (frame)
                              frame->OnFindNext(text, down, matchCase);
                      });
}

void CSplitterFrame::OnFindNext(const std::string& text, bool forward, bool matchCase)
{
    WaitCursor wait;
    TextFindState& state = GetTextFindState();
    // Stored before the search because FindInMessages takes its text from here, and so that find
    // next and previous can repeat it.
    state.lastText = text;
    state.down = forward;
    state.matchCase = matchCase;
    FindInMessages(forward, matchCase);
    // Highlighting is switched on whether or not the text was found, and all views redraw for it.
    state.highlightText = text;
    state.highlightOn = true;
    m_doc.UpdateAllViews(nullptr, HINT_REDRAW_TEXT, nullptr);
}

void CSplitterFrame::OnFindNextCmd()
{
    // The command fixes the direction: next goes forward and previous backward, whatever was
    // chosen in the dialog, and the stored direction stays unchanged.
    const TextFindState& state = GetTextFindState();
    if (!state.lastText.empty() && !isMinimized())
        FindInMessages(true, state.matchCase);
}

void CSplitterFrame::OnFindPrevCmd()
{
    const TextFindState& state = GetTextFindState();
    if (!state.lastText.empty() && !isMinimized())
        FindInMessages(false, state.matchCase);
}

bool CSplitterFrame::MessageContains(int32_t index, const std::string& text, bool matchCase)
{
    // QUERY_DATE_ALL leaves the date out of the test, so text and case decide.
    return m_doc.EntryMatchesQuery(index, m_pList, text, matchCase, false, QUERY_DATE_ALL, 0, 0, 0);
}

bool CSplitterFrame::FindInShownMessage(const std::string& text, bool forward, bool matchCase)
{
    CMsgView* view = GetMsgView();
    if (view == nullptr || !HasEntry(m_pList, m_nCurrent) || !view->FindText(text, forward, matchCase, true))
        return false;
    TextPoint from, to;
    view->GetOrderedSelection(from, to);
    // Puts the caret at the earlier end of the hit, whichever way the selection was made.
    view->SetCaretPos(from);
    return true;
}

// Gives the next matching entry after from, or -1 if there is none or from is not in the order;
// from itself is not tested. With the order 0, 5, 2, 9, going forward from 5 tries 2 and 9, and
// going backward from 9 tries 2 and 5. From 0, forward begins at 5 and backward at 9.
int32_t CSplitterFrame::FindEntryInPlace(int32_t from, const std::string& text, bool forward, bool matchCase)
{
    // The order is taken once: asking the tree step by step would build the
    // whole order again for every entry passed.
    const std::vector<int32_t> order = m_pSubView->GetExpandedOrder();
    size_t at = 0;  // the root: the walk starts at either end
    if (from > 0) {
        const auto found = std::find(order.begin(), order.end(), from);
        if (found == order.end())
            return -1;
        at = static_cast<size_t>(found - order.begin());
    }
    if (forward) {
        for (size_t k = at + 1; k < order.size(); ++k)
            if (MessageContains(order[k], text, matchCase))
                return order[k];
        return -1;
    }
    // Backwards down to, not including, the list header.
    for (size_t k = at == 0 ? order.size() : at; k-- > 1;)
        if (MessageContains(order[k], text, matchCase))
            return order[k];
    return -1;
}

void CSplitterFrame::FindInMessages(bool forward, bool matchCase)
{
    const std::string text = GetTextFindState().lastText;
    if (text.empty())
        return;
    if (FindInShownMessage(text, forward, matchCase))
        return;
    // Taken before the walk changes place and entry, so that a search without a hit can return to
    // it.
    const HistoryEntry start = CurrentPosition();
    const bool found = FindAcrossPlaces(text, forward, matchCase);
    // FindAcrossPlaces raises this flag and leaves by several returns, so it is lowered here for
    // all of them, before the history is used.
    m_bNavigating = false;
    if (found) {
        PushHistory();
        return;
    }
    if (start.m_nPlaceUid != 0)
        GotoHistoryEntry(start);
    m_doc.AddEventLogFormat(IDS_NOT_FOUND, text);
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
}

bool CSplitterFrame::FindAcrossPlaces(const std::string& text, bool forward, bool matchCase)
{
    m_bNavigating = true;
    // Without a list there is nothing to search, so places are passed until one has a list or the
    // walk ends.
    while (m_pList == nullptr)
        if (!WalkPlace(forward, CPlaceView::WALK_STORED))
            return false;
    // The shown entry was already searched by FindInShownMessage, so the walk goes on from it.
    // With none shown it begins at the end of the list that the direction calls for.
    int32_t from = HasEntry(m_pList, m_nCurrent) ? m_nCurrent : 0;
    for (;;) {
        const int32_t hit = FindEntryInPlace(from, text, forward, matchCase);
        if (hit > 0 && m_pSubView->SelectMessage(hit)) {
            // Searches again inside the newly shown message to select the text. The result is not
            // looked at, as the entry counts as found either way.
            if (CMsgView* view = GetMsgView())
                view->FindText(text, forward, matchCase, true);
            return true;
        }
        // An entry that the display limit hides is passed over.
        if (hit > 0) {
            from = hit;
            continue;
        }
        CUiServices* ui = GetApp().m_pUiServices;
        // Asked anew for each further place. Anything but yes, or missing UI services, ends the
        // search as not found.
        if (ui == nullptr || ui->MessageBox(IDS_ASK_NEXT_PLACE, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
        if (!WalkPlace(forward, CPlaceView::WALK_STORED))
            return false;
        // An index from the previous place means nothing in this one, so the search starts from
        // its end again.
        from = 0;
    }
}

void CSplitterFrame::OnQuery()
{
    CMsgView* view = GetMsgView();
    // The query opens with the selected text, or empty if nothing is selected.
    const std::string preset = view != nullptr && view->HasSelection() ? view->GetFindInitialText() : std::string();
    ::OnQuery(m_doc, m_pPlaceView->GetSelectedIndex(), preset);
}
