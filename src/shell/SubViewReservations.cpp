// The reservation marks of the subject tree: a click on an entry's box, or
// the commands, step its reservation to the next state the entry allows;
// with Shift the thread below it follows, with Ctrl every marked entry.

#include "shell/SubView.h"

#include <QGuiApplication>

#include "framework/Hints.h"
#include "framework/UpdateHint.h"
#include "shell/BrowserCommands.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/ShellUtil.h"

namespace {

constexpr uint32_t ID_CYCLE_RESERVATION_THREAD = 36883;
constexpr uint32_t ID_CYCLE_MARKED_RESERVATIONS = 36884;
constexpr uint32_t ID_CYCLE_MARKED_THREADS = 36885;
// An entry takes part in the commands for marked entries only when bit 2 of its mask is set,
// whatever state it holds now.
constexpr int32_t kStateRead = 2;
constexpr int32_t kStateWithTitleText = 11;

}  // namespace

// The result is a bit mask with bit n for state n: 4 (1 << 2) allows state 2 alone. m_pList is
// used without a test, so callers check it first.
uint32_t CSubView::AllowedStates(int32_t index) const
{
    const CItem* owner = m_pList->GetOwner();
    if (owner == nullptr)
        return 1u << ENTRY_STATE_NONE;
    return GetItemStateFlags(*m_pList->GetItem(index), m_options.m_bOfferState7, *owner,
                             MakeItemStateContext(m_doc, owner));
}

void CSubView::AnnounceState(int32_t index)
{
    CUpdateHint hint(m_pList->GetOwner(), index, 0);
    m_doc.UpdateAllViews(nullptr, HINT_ITEM_STATE, &hint);
}

// Walks the thread with its own stack instead of recursion, so a deep thread costs no call depth.
// The step counter starts anew for each chain of siblings.
void CSubView::SetThreadState(int32_t index, int32_t state)
{
    m_pList->SetReservationId(index, state);
    AnnounceState(index);
    std::vector<int32_t> pending;
    int32_t steps = 0;
    for (int32_t c = m_pList->GetFirstChild(index); m_pList->WalkGoesOn(c, steps); c = m_pList->GetNextSibling(c))
        pending.push_back(c);
    // Each entry lies below one parent: a sound list visits each once.
    int32_t visited = 0;
    // The visit count ends the loop even if damaged links form a circle: a list of 5 entries
    // allows at most 5 passes.
    while (!pending.empty() && visited++ < m_pList->GetCount()) {
        const int32_t child = pending.back();
        pending.pop_back();
        // The test for -1 must come first, because shifting by a negative number is undefined. A
        // comment that does not allow the state keeps its own, yet its comments are still visited,
        // so the state can skip a level.
        if (state == -1 || (AllowedStates(child) & (1u << state)) != 0)
            m_pList->SetReservationId(child, state);
        AnnounceState(child);
        int32_t inner = 0;
        for (int32_t c = m_pList->GetFirstChild(child); m_pList->WalkGoesOn(c, inner); c = m_pList->GetNextSibling(c))
            pending.push_back(c);
    }
}

bool CSubView::CycleReservation(int32_t index, bool thread)
{
    // Index 0 is the list header, which carries no reservation.
    if (m_pList == nullptr || index <= 0 || !HasEntry(m_pList, index))
        return false;
    CItem& entry = *m_pList->GetItem(index);
    const int32_t state = NextReservationState(AllowedStates(index), entry.m_nReserve);
    if (thread) {
        SetThreadState(index, state);
        return true;
    }
    m_pList->SetReservationId(index, state);
    if (entry.m_nKind == KIND_MESSAGE) {
        // A text that only repeated the title goes with the reservation; the
        // state that posts the title as text needs one.
        if (state == -1 && entry.m_strText.view() == entry.m_szTitle)
            entry.m_strText = std::string_view();
        if (state == kStateWithTitleText) {
            if ((entry.m_dwFlags & ITEM_TITLE_FIXED) != 0)
                entry.m_dwFlags &= ~ITEM_AUTO_TITLE;
            // A text already written is kept; only an empty one is filled. With the title "Hi" and
            // no text, state 11 makes the text "Hi", and a later step to -1 finds the two equal
            // and empties it again.
            if (entry.m_strText.view().empty())
                entry.m_strText = std::string_view(entry.m_szTitle);
        }
    }
    m_pList->m_bModified = 1;
    AnnounceState(index);
    return true;
}

bool CSubView::CycleMarkedReservations(bool threads)
{
    if (m_pList == nullptr)
        return false;
    // The entries are gathered before any state changes, so the changes cannot affect which ones
    // take part. The state is worked out once: with 3, 7 and 9 marked, all three get the one that
    // follows from entry 3.
    std::vector<int32_t> marked;
    for (int32_t i = 1; i < m_pList->GetCount(); ++i)
        if (m_pList->IsMarked(i) && (AllowedStates(i) & (1u << kStateRead)) != 0)
            marked.push_back(i);
    if (marked.empty())
        return false;
    const int32_t state =
        NextReservationState(AllowedStates(marked.front()), m_pList->GetItem(marked.front())->m_nReserve);
    for (const int32_t i : marked) {
        if (threads) {
            SetThreadState(i, state);
        } else {
            m_pList->SetReservationId(i, state);
            AnnounceState(i);
        }
    }
    m_pList->m_bModified = 1;
    return true;
}

// The list header and an index without an entry give -1. A negative reservation gives picture 0;
// state 0 already counts as reserved and gives 1.
int CSubView::GetStateImage(NodeId node) const
{
    const int32_t index = static_cast<int32_t>(node);
    if (m_pList == nullptr || index <= 0 || !HasEntry(m_pList, index))
        return -1;
    return m_pList->GetItem(index)->m_nReserve < 0 ? 0 : 1;
}

// The call brings only the node, so the held keys are asked for here. With Ctrl the clicked node
// plays no part: the marks decide.
bool CSubView::ToggleStateImage(NodeId node)
{
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    if ((held & Qt::ControlModifier) != 0)
        return CycleMarkedReservations((held & Qt::ShiftModifier) != 0);
    return CycleReservation(static_cast<int32_t>(node), (held & Qt::ShiftModifier) != 0);
}

void CSubView::RegisterReservationCommands()
{
    OnCommand(ID_CYCLE_RESERVATION, [this] { CycleReservation(GetSelectedIndex(), false); });
    OnCommand(ID_CYCLE_RESERVATION_THREAD, [this] { CycleReservation(GetSelectedIndex(), true); });
    OnCommand(ID_CYCLE_MARKED_RESERVATIONS, [this] { CycleMarkedReservations(false); });
    OnCommand(ID_CYCLE_MARKED_THREADS, [this] { CycleMarkedReservations(true); });
}
