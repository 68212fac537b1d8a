// The browser's walks from the shown entry to another one: next and previous
// entry, next unread or new across places, marked and composed entries and
// reserved places. The place tree and the subject tree do the stepping; the
// window keeps the start so that a walk that gives up can go back to it.

#include "shell/SplitterFrame.h"

#include "framework/AppState.h"
#include "framework/UiServices.h"
#include "framework/qt/WaitCursor.h"
#include "shell/PlaceView.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t ID_NEXT_MESSAGE = 32822;
constexpr uint32_t ID_PREV_MESSAGE = 32823;
constexpr uint32_t ID_NEXT_UNREAD = 32824;
constexpr uint32_t ID_NEXT_NEW = 32887;
constexpr uint32_t ID_PREV_NEW = 32888;
constexpr uint32_t ID_NEXT_MARKED = 32913;
constexpr uint32_t ID_PREV_MARKED = 32914;
constexpr uint32_t ID_NEXT_COMPOSED = 32941;
constexpr uint32_t ID_PREV_COMPOSED = 32942;
constexpr uint32_t ID_NEXT_RESERVED_PLACE = 32946;
constexpr uint32_t ID_PREV_RESERVED_PLACE = 32947;

constexpr uint32_t IDS_NO_UNREAD_BELOW = 1055;     // "下に未読ﾒｯｾｰｼﾞは見つかりませんでした"
constexpr uint32_t IDS_NO_MESSAGE_BELOW = 1056;    // "下にﾒｯｾｰｼﾞは見つかりませんでした"
constexpr uint32_t IDS_NO_MESSAGE_ABOVE = 1057;    // "上にﾒｯｾｰｼﾞは見つかりませんでした"
constexpr uint32_t IDS_ASK_UNREAD_ELSEWHERE = 1070;
constexpr uint32_t IDS_NO_NEW_BELOW = 1072;        // "下に新着ﾒｯｾｰｼﾞは見つかりませんでした"
constexpr uint32_t IDS_ASK_NEW_ELSEWHERE = 1073;
constexpr uint32_t IDS_NO_NEW_ABOVE = 1074;        // "上に新着ﾒｯｾｰｼﾞは見つかりませんでした"
constexpr uint32_t IDS_ASK_MARKED_ELSEWHERE = 1077;
constexpr uint32_t IDS_NO_UNREAD_ANYWHERE = 1085;  // "未読ﾒｯｾｰｼﾞはどこにも見つかりませんでした"
constexpr uint32_t IDS_ASK_COMPOSED_ELSEWHERE = 1087;

}  // namespace

void CSplitterFrame::RegisterNavigationCommands()
{
    const std::pair<uint32_t, void (CSplitterFrame::*)()> commands[] = {
        {ID_NEXT_MESSAGE, &CSplitterFrame::OnNextMessage},
        {ID_PREV_MESSAGE, &CSplitterFrame::OnPrevMessage},
        {ID_PREV_NEW, &CSplitterFrame::OnPrevNew},
        {ID_NEXT_MARKED, &CSplitterFrame::OnNextMarked},
        {ID_PREV_MARKED, &CSplitterFrame::OnPrevMarked},
        {ID_NEXT_COMPOSED, &CSplitterFrame::OnNextComposed},
        {ID_PREV_COMPOSED, &CSplitterFrame::OnPrevComposed},
        {ID_NEXT_RESERVED_PLACE, &CSplitterFrame::OnNextReservedPlace},
        {ID_PREV_RESERVED_PLACE, &CSplitterFrame::OnPrevReservedPlace},
    };
    // The handler is copied into the lambda, because the table is local and gone by the time a
    // command runs.
    for (const auto& [id, handler] : commands)
        OnCommand(id, [this, handler = handler] { (this->*handler)(); });
    // These two differ only in a flag, so they need lambdas of their own instead of a row in the
    // table of parameterless handlers.
    OnCommand(ID_NEXT_UNREAD, [this] { GotoNextUnreadOrNew(false); });
    OnCommand(ID_NEXT_NEW, [this] { GotoNextUnreadOrNew(true); });
}

bool CSplitterFrame::WalkPlace(bool forward, int mode)
{
    // The places passed are not the member's choice: no entry is picked in
    // them and no history is kept.
    const bool was = m_bNavigating;
    // The walks below set this flag themselves and call here repeatedly. Putting the old value
    // back keeps it set between their steps, while WalkReservedPlace, which does not set it, gets
    // it back as it was.
    m_bNavigating = true;
    const bool moved = forward ? m_pPlaceView->SelectNextPlace(mode) : m_pPlaceView->SelectPreviousPlace(mode);
    m_bNavigating = was;
    return moved;
}

// True means go on. With the confirmation turned off no box appears and the walk continues; with
// it on but no user interface present, the walk stops where it stands.
bool CSplitterFrame::AskMoveOn(bool ask, uint32_t question) const
{
    CUiServices* ui = GetApp().m_pUiServices;
    return !ask || (ui != nullptr && ui->MessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES);
}

// Ends a walk that found its entry and also one the user chose not to continue. The flag is
// cleared before the history is written, so the final position is recorded and the places passed
// are not.
void CSplitterFrame::FinishWalk()
{
    m_bNavigating = false;
    PushHistory();
}

// A null start leaves the window on the place the walk reached. A start with place uid 0, the
// default of HistoryEntry, names no place and is not returned to either. The flag is cleared
// first, so the return does not run as part of the walk.
void CSplitterFrame::ReportWalkFailed(uint32_t id, const HistoryEntry* start)
{
    m_bNavigating = false;
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->Beep();
    m_doc.AddEventLog(id);
    if (start != nullptr && start->m_nPlaceUid != 0)
        GotoHistoryEntry(*start);
}

bool CSplitterFrame::PlaceHas(uint32_t flag) const
{
    const CItem* place = m_doc.GetItem(m_pPlaceView->GetSelectedIndex());
    return place != nullptr && (place->m_dwFlags & flag) != 0;
}

// Steps to the neighbouring entry whether read or not. It first walks until a place with a list is
// selected, then searches there and in the following places. The shown index and the list are read
// anew on each turn, because a walked place replaces them. A failure passes no start, so the
// window stays at the last place reached.
void CSplitterFrame::WalkEntries(bool forward)
{
    WaitCursor wait;
    const uint32_t notFound = forward ? IDS_NO_MESSAGE_BELOW : IDS_NO_MESSAGE_ABOVE;
    const auto findHere = [&] {
        return forward ? m_pSubView->SelectNextUnread(m_nCurrent, false, false)
                       : m_pSubView->SelectPrevUnread(m_nCurrent, false);
    };
    m_bNavigating = true;
    while (m_pList == nullptr)
        if (!WalkPlace(forward, CPlaceView::WALK_STORED))
            return ReportWalkFailed(notFound, nullptr);
    while (!findHere())
        if (!WalkPlace(forward, CPlaceView::WALK_STORED))
            return ReportWalkFailed(notFound, nullptr);
    FinishWalk();
}

void CSplitterFrame::GotoNextUnreadOrNew(bool newMode)
{
    WaitCursor wait;
    const int placeMode = newMode ? CPlaceView::WALK_NEW : CPlaceView::WALK_UNREAD;
    const bool unreadOnly = !newMode;
    // Checked before anything moves, so no start is needed for the way back. The search for new
    // entries has no such shortcut and has to walk to find out.
    if (!newMode && !m_pPlaceView->HasUnreadBelow(0))
        return ReportWalkFailed(IDS_NO_UNREAD_BELOW, nullptr);
    // Has to be taken before the first step, since WalkPlace changes the selection.
    const HistoryEntry start = CurrentPosition();
    const uint32_t notFound = newMode ? IDS_NO_NEW_BELOW : IDS_NO_UNREAD_ANYWHERE;
    m_bNavigating = true;
    // From the top of the tree once the walk ran past the last place.
    const auto fromTop = [&](bool onlyUnread, bool asNew, int mode) {
        // Gives 1 when an entry was selected at the top, 0 when the walk moved on to a place still
        // to be searched, and -1 when no place was left.
        m_doc.AddEventLog(IDS_NO_UNREAD_BELOW);
        m_pPlaceView->SelectItem(0);
        if (m_pSubView->SelectNextUnread(0, onlyUnread, asNew))
            return 1;
        return WalkPlace(true, mode) ? 0 : -1;
    };
    bool wrapped = false;
    // Runs while the selected place has no list, so there is nothing to search in yet. If the
    // places below run out, this loop starts over from the top in either mode, unlike the loop
    // further down, which does so for unread entries only.
    while (m_pList == nullptr) {
        if (WalkPlace(true, placeMode))
            continue;
        const int result = fromTop(unreadOnly, newMode, placeMode);
        if (result > 0)
            return FinishWalk();
        if (result < 0)
            return ReportWalkFailed(notFound, &start);
        wrapped = true;
        break;
    }
    const int32_t here = m_pPlaceView->GetSelectedIndex();
    // If the starting place has nothing of the wanted sort, its search is left out and the
    // question comes at once. This holds for the first round only; a place the walk arrives at is
    // searched.
    bool skip = newMode ? !m_doc.IsItemNew(here) : !PlaceHas(PLACE_HAS_UNREAD);
    for (;;) {
        if (!skip && m_pSubView->SelectNextUnread(m_nCurrent, unreadOnly, newMode))
            return FinishWalk();
        skip = false;
        // Asked before each move to another place. Answering no keeps the present place and
        // records it in the history.
        if (!AskMoveOn(newMode ? m_doc.m_bConfirmNextNew : m_doc.m_bConfirmNextUnread,
                       newMode ? IDS_ASK_NEW_ELSEWHERE : IDS_ASK_UNREAD_ELSEWHERE))
            return FinishWalk();
        if (WalkPlace(true, placeMode))
            continue;
        // The wrapped flag limits the walk to one return to the top. With unread entries only in
        // the second place and a start in the fifth, the walk runs off the end, wraps, and stops
        // in the second. If it runs off the end again, it fails and goes back to the start.
        if (newMode || wrapped)
            return ReportWalkFailed(notFound, &start);
        wrapped = true;
        // The mode is fixed to unread because a walk for new entries has already returned above.
        const int result = fromTop(true, false, CPlaceView::WALK_UNREAD);
        if (result > 0)
            return FinishWalk();
        if (result < 0)
            return ReportWalkFailed(notFound, &start);
    }
}

// Walks upward without wrapping: when no earlier place is left, it reports the failure and goes
// back to the start.
void CSplitterFrame::OnPrevNew()
{
    WaitCursor wait;
    const HistoryEntry start = CurrentPosition();
    m_bNavigating = true;
    while (m_pList == nullptr)
        if (!WalkPlace(false, CPlaceView::WALK_NEW))
            return ReportWalkFailed(IDS_NO_NEW_ABOVE, &start);
    for (;;) {
        if (m_pSubView->SelectPrevUnread(m_nCurrent, true))
            return FinishWalk();
        if (!AskMoveOn(m_doc.m_bConfirmNextNew, IDS_ASK_NEW_ELSEWHERE))
            return FinishWalk();
        if (!WalkPlace(false, CPlaceView::WALK_NEW))
            return ReportWalkFailed(IDS_NO_NEW_ABOVE, &start);
    }
}

void CSplitterFrame::WalkFlagged(bool forward, bool marked)
{
    WaitCursor wait;
    const int placeMode = marked ? CPlaceView::WALK_MARKED : CPlaceView::WALK_UNSENT;
    const uint32_t notFound = forward ? IDS_NO_MESSAGE_BELOW : IDS_NO_MESSAGE_ABOVE;
    const HistoryEntry start = CurrentPosition();
    // Captures by reference, so a later call searches from the entry shown at that moment and not
    // from the one shown when the walk began.
    const auto findHere = [&] {
        if (marked)
            return forward ? m_pSubView->SelectNextFlagged(m_nCurrent, ITEM_MARKED)
                           : m_pSubView->SelectPrevFlagged(m_nCurrent, ITEM_MARKED);
        return forward ? m_pSubView->SelectNextUnsent(m_nCurrent) : m_pSubView->SelectPrevUnsent(m_nCurrent);
    };
    m_bNavigating = true;
    while (m_pList == nullptr)
        if (!WalkPlace(forward, placeMode))
            return ReportWalkFailed(notFound, &start);
    // The place's flag spares a useless search in the forward direction. Going backward, the
    // starting place is searched whatever its flags say.
    bool skip = forward && !PlaceHas(marked ? PLACE_HAS_MARKED : PLACE_HAS_UNSENT);
    for (;;) {
        if (!skip && findHere())
            return FinishWalk();
        skip = false;
        if (!AskMoveOn(m_doc.m_bConfirmNextNew, marked ? IDS_ASK_MARKED_ELSEWHERE : IDS_ASK_COMPOSED_ELSEWHERE))
            return FinishWalk();
        // There is no wrap in this walk; running out of places in either direction returns to the
        // start.
        if (!WalkPlace(forward, placeMode))
            return ReportWalkFailed(notFound, &start);
    }
}

void CSplitterFrame::WalkReservedPlace(bool forward)
{
    WaitCursor wait;
    const HistoryEntry start = CurrentPosition();
    if (!WalkPlace(forward, CPlaceView::WALK_RESERVED))
        return ReportWalkFailed(forward ? IDS_NO_MESSAGE_BELOW : IDS_NO_MESSAGE_ABOVE, &start);
    // WalkPlace has put the navigating flag back by now, so this selection counts as an ordinary
    // one.
    m_pSubView->GotoFirstOrNextUnread();
    // With no entry selected, index 0 or below, the place itself is recorded as the position.
    if (m_pSubView->GetSelectedIndex() <= 0)
        PushHistory();
}
