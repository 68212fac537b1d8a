// The browser's walks to the next and previous, unread, new, marked entries
// and reserved places, and its find across messages, over a forum with two
// rooms.

#include "BrowserFixture.h"

#include "framework/UiServices.h"
#include <QTest>

#include "store/EventLog.h"
#include "store/ProcessSettings.h"
#include "store/ShellUtil.h"

namespace {

// Adds a second room with two entries behind the first one, which gives the walks a border to
// cross. Over both rooms the order is m_first, m_comment, m_second, then m_third, m_fourth.
class NavigationFixture : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        CItemArray& tree = *m_doc->GetPlaceTree();
        m_room2 = tree.InsertItem(m_forum, 2, 0, "FABC", Sjis("会議室２").c_str(), KIND_CONFERENCE_ROOM, 0);
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_room2));
        ASSERT_NE(list, nullptr);
        m_third = AddEntry(*list, 0, 1, "三番目", "本文\r\n");
        m_fourth = AddEntry(*list, 0, 2, "四番目", "本文\r\n");
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
        // Opened only after the second room is saved, so that the window starts with the whole
        // tree.
        m_frame = OpenBrowser();
    }

    // The place and entry the window shows.
    std::pair<int32_t, int32_t> Shown() const
    {
        // An entry's index counts within its own list, so the place has to go with it: the same
        // index can mean one entry in each room.
        return {m_frame->GetPlaceView()->GetSelectedIndex(), m_frame->GetSubView()->GetSelectedIndex()};
    }
    void Show(int32_t place, int32_t entry)
    {
        ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(place));
        ASSERT_TRUE(m_frame->GetSubView()->SelectMessage(entry));
    }
    uint32_t LastLogged() const
    {
        const CEventLog& log = m_doc->GetEventLog();
        const int32_t count = log.GetEventLogCount();
        // 0 stands for an empty log; the events the tests look for have other numbers.
        return count > 0 ? log.GetEventLogEntry(count - 1)->m_nId : 0;
    }
    // Loads the list of a place, lets the caller change it and releases it again. Callers that
    // write to records directly or add entries set m_bModified themselves; those that go through
    // MarkAllRead, MarkUnread or ToggleMark do not.
    template <class Change>
    void ChangeList(int32_t place, Change change)
    {
        CItemArray* list = m_doc->LoadContentsAt(place);
        ASSERT_NE(list, nullptr);
        change(*list);
        m_doc->ReleaseContents(list);
    }
    void ReadAll(int32_t place)
    {
        ChangeList(place, [](CItemArray& list) {
            list.MarkAllRead();
            list.HasUnread(0);
        });
        // The place carries an unread mark of its own beside the state of its entries. Both have
        // to be cleared, since a mark left on a place is enough to keep the walk going.
        m_doc->SetPlaceUnread(m_doc->GetItem(place), false);
    }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    CSplitterFrame* m_frame = nullptr;
    int32_t m_room2 = -1, m_third = -1, m_fourth = -1;
};

TEST_F(NavigationFixture, NextAndPreviousEntryWalkAcrossPlacesAndReportTheEnd)
{
    Show(m_room, m_first);
    // The walk follows the tree and not the place boundaries: the comment comes before the next
    // top-level entry, and after m_second it goes on into the second room.
    const std::pair<int32_t, int32_t> forward[] = {
        {m_room, m_comment}, {m_room, m_second}, {m_room2, m_third}, {m_room2, m_fourth}};
    for (const auto& expected : forward) {
        m_frame->OnNextMessage();
        EXPECT_EQ(Shown(), expected);
    }
    const size_t beeps = Ui().BeepCount();
    // A step past the last entry moves nothing; it beeps and logs 1056. The same step before the
    // first entry logs 1057.
    m_frame->OnNextMessage();
    EXPECT_EQ(Ui().BeepCount(), beeps + 1);
    EXPECT_EQ(LastLogged(), 1056u);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));

    const std::pair<int32_t, int32_t> backward[] = {
        {m_room2, m_third}, {m_room, m_second}, {m_room, m_comment}, {m_room, m_first}};
    for (const auto& expected : backward) {
        m_frame->OnPrevMessage();
        EXPECT_EQ(Shown(), expected);
    }
    m_frame->OnPrevMessage();
    EXPECT_EQ(LastLogged(), 1057u);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
}

TEST_F(NavigationFixture, TheWalksGoBackIntoTheHistoryAsOneStepEach)
{
    Show(m_room, m_second);
    m_frame->OnNextMessage();
    ASSERT_EQ(Shown(), std::make_pair(m_room2, m_third));
    // The step changed both place and entry, yet one GoBack has to restore the two together.
    m_frame->GoBack();
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_second));
}

TEST_F(NavigationFixture, NextUnreadWithNoUnreadAnywhereOnlyReports)
{
    Show(m_room, m_first);
    ReadAll(m_room);
    ReadAll(m_room2);
    // The argument chooses between the two walks: false looks for unread entries, true for new
    // ones.
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(LastLogged(), 1055u);
    EXPECT_EQ(Ui().BeepCount(), 1u);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
}

TEST_F(NavigationFixture, NextUnreadGoesToTheNextPlaceAndWrapsOnceToTheTop)
{
    Show(m_room, m_first);
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
    Show(m_room, m_second);
    // m_second is the last entry of its room, so the next unread one can only come from another
    // place.
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_third));
    // Past the last unread entry: from the top again, where the comment's
    // neighbours were read on the way but the first room's list was not.
    m_frame->GetSubView()->SelectMessage(m_fourth);
    ChangeList(m_room, [&](CItemArray& list) { list.MarkUnread(m_first); });
    // With m_fourth shown nothing unread follows it, and m_first was just made unread, so the walk
    // must start over at the top to find it.
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    const CEventLog& log = m_doc->GetEventLog();
    ASSERT_GT(log.GetEventLogCount(), 0);
    // Event 1055 is logged here although an entry was found: it reports that the end was passed.
    // With nothing unread anywhere the same event comes and the window stays.
    EXPECT_EQ(log.GetEventLogEntry(log.GetEventLogCount() - 1)->m_nId, 1055u);
}

TEST_F(NavigationFixture, NextUnreadAfterAFullCircleWithoutOneGoesBackToTheStart)
{
    Show(m_room2, m_fourth);
    ReadAll(m_room);
    ReadAll(m_room2);
    // A place whose mark outlived its unread entries keeps the walk going.
    m_doc->GetItem(m_folder)->m_dwFlags |= PLACE_HAS_UNREAD;
    // The folder's mark sends the walk on, but no unread entry turns up. It ends after one full
    // circle with event 1085 instead of 1055, back at the entry it started from.
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(LastLogged(), 1085u);
    EXPECT_EQ(Ui().BeepCount(), 1u);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
}

TEST_F(NavigationFixture, AskingBeforeMovingOnStaysWhenTheMemberSaysNo)
{
    m_doc->m_bConfirmNextUnread = true;
    // Starting on the last entry of the room makes the next step leave the place, which is where
    // question 1070 comes up.
    Show(m_room, m_second);
    Ui().QueueReply(IDNO);
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_TRUE(Ui().WasAsked(1070));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_second));
    Ui().QueueReply(IDYES);
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_third));
}

TEST_F(NavigationFixture, NextNewStopsAtNewEntriesAndDoesNotWrap)
{
    // The document, the second room and m_fourth get the same patrol number, which makes m_fourth
    // the one entry this test marks as new; m_third before it has to be passed over.
    m_doc->m_nPatrol = 5;
    m_doc->GetItem(m_room2)->m_nPatrol = 5;
    ChangeList(m_room2, [&](CItemArray& list) {
        list.GetItem(m_fourth)->m_nPatrol = 5;
        list.m_bModified = 1;
    });
    Show(m_room, m_first);
    m_frame->GotoNextUnreadOrNew(true);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
    // Already on the new entry, the walk finds no other and does not start over at the top, unlike
    // the walk for unread entries. It logs 1072 forwards and 1074 backwards and stays.
    m_frame->GotoNextUnreadOrNew(true);
    EXPECT_EQ(LastLogged(), 1072u);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
    m_frame->OnPrevNew();
    EXPECT_EQ(LastLogged(), 1074u);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
}

TEST_F(NavigationFixture, MarkedEntriesAndReservedPlacesAreFoundAcrossPlaces)
{
    ChangeList(m_room2, [&](CItemArray& list) { list.ToggleMark(m_fourth); });
    Show(m_room, m_first);
    m_frame->OnNextMarked();
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
    m_frame->OnNextMarked();
    EXPECT_EQ(LastLogged(), 1056u);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
    Show(m_room, m_first);
    // The marked entry lies behind m_first in the order, so a backward search must miss it instead
    // of coming round to it from the end.
    m_frame->OnPrevMarked();
    EXPECT_EQ(LastLogged(), 1057u);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));

    // The reservation ID 0 counts as a reservation, so the second room becomes the one reserved
    // place of this test.
    m_doc->SetPlaceReservationId(m_room2, 0);
    m_frame->OnNextReservedPlace();
    EXPECT_EQ(Shown().first, m_room2);
    m_frame->OnNextReservedPlace();
    EXPECT_EQ(LastLogged(), 1056u);
    EXPECT_EQ(Shown().first, m_room2);
}

TEST_F(NavigationFixture, AMissingNumberBecomesAReservationInTheRoomOrTheLibrary)
{
    CItemArray& tree = *m_doc->GetPlaceTree();
    const int32_t library = tree.InsertItem(m_forum, 3, 0, "FABC", Sjis("ライブラリ").c_str(), KIND_LIBRARY, 0);
    ChangeList(library, [&](CItemArray& list) {
        AddEntry(list, 0, 1, "ファイル", "説明\r\n", KIND_LIBRARY_FILE_FIRST);
        list.m_bModified = 1;
    });
    // A reply of 0 means that none is queued, because no question is expected. The refused row
    // comes first and leaves the room unchanged, so the next row can ask for the same number
    // again.
    const struct {
        int32_t place;
        bool withoutAsking;
        int reply;
        bool added;
        int32_t kind;
        int32_t state;
        const char* title;
    } cases[] = {
        {m_room, false, IDNO, false, 0, 0, ""},
        {m_room, false, IDYES, true, KIND_MESSAGE, 2, "読む予約をしたﾒｯｾｰｼﾞ"},
        {library, true, 0, true, KIND_LIBRARY_FILE_FIRST, 4, "ﾀﾞｳﾝﾛｰﾄﾞ予約したﾌｧｲﾙ"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(c.place));
        CItemArray* list = m_frame->GetCurrentPlace();
        ASSERT_NE(list, nullptr);
        const int32_t before = list->GetCount();
        if (c.reply != 0)
            Ui().QueueReply(c.reply);
        // Number 9 is missing from both lists: the room holds 1 to 3 and the library 1.
        EXPECT_EQ(m_frame->ReserveDownload(9, c.withoutAsking), c.added);
        ASSERT_EQ(list->GetCount(), before + (c.added ? 1 : 0));
        if (!c.added)
            continue;
        const int32_t entry = list->FindByNumber(9);
        ASSERT_GT(entry, 0);
        // Parent 0 puts the new entry at the top level, as the message it might belong to is not
        // known.
        EXPECT_EQ(list->GetParent(entry), 0);
        EXPECT_EQ(list->GetKind(entry), c.kind);
        EXPECT_EQ(list->GetItem(entry)->m_nReserve, c.state);
        EXPECT_EQ(std::string(list->GetItem(entry)->m_szTitle), Utf8ToCp932(c.title));
        EXPECT_EQ(m_frame->GetSubView()->GetSelectedIndex(), entry);
    }
    // The entry that is there is only shown; in a library it is reserved as well.
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(library));
    // Number 1 is already in the library, so the call succeeds without adding an entry and sets
    // state 4 on the one that is there.
    EXPECT_TRUE(m_frame->ReserveDownload(1, true));
    EXPECT_EQ(m_frame->GetCurrentPlace()->GetItem(m_frame->GetSubView()->GetSelectedIndex())->m_nReserve, 4);
}

TEST_F(NavigationFixture, AMissingNumberInARoomAboveTwentyIsOnlyReported)
{
    const int32_t room = m_doc->GetPlaceTree()->InsertItem(m_forum, 30, 0, "FABC", Sjis("会議室３０").c_str(),
                                                           KIND_CONFERENCE_ROOM, 0);
    // ChangeList returns nothing, so the index of the second entry comes out through the captured
    // variable.
    int32_t second = -1;
    ChangeList(room, [&](CItemArray& list) {
        AddEntry(list, 0, 1, "一", "本文\r\n");
        second = AddEntry(list, 0, 2, "二", "本文\r\n");
        list.m_bModified = 1;
    });
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(room));
    ASSERT_NE(m_frame->GetCurrentPlace(), nullptr);
    const int32_t before = m_frame->GetCurrentPlace()->GetCount();
    // Even with asking turned off no reservation is made in room 30: the call returns false,
    // message 1099 comes up and the count stays. A number the room holds, such as 2, is still
    // shown.
    EXPECT_FALSE(m_frame->ReserveDownload(9, true));
    EXPECT_TRUE(Ui().WasAsked(1099));
    EXPECT_EQ(m_frame->GetCurrentPlace()->GetCount(), before);
    EXPECT_TRUE(m_frame->ReserveDownload(2, false));
    EXPECT_EQ(m_frame->GetSubView()->GetSelectedIndex(), second);
}

// With the setting on, the plain button reads on to m_comment, Shift goes back to m_first and Ctrl
// goes to place 0, the root of the tree. Ctrl and Shift together are left unhandled, as is any
// click while the setting is off.
TEST_F(NavigationFixture, TheMiddleButtonReadsOnOnlyWhenTurnedOn)
{
    Show(m_room, m_first);
    GetProcessSettings().m_bEnableMButton = 0;
    EXPECT_FALSE(m_frame->OnMiddleButton(Qt::NoModifier));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    GetProcessSettings().m_bEnableMButton = 1;
    // A short text has no page left: the next unread entry.
    EXPECT_TRUE(m_frame->OnMiddleButton(Qt::NoModifier));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
    EXPECT_FALSE(m_frame->OnMiddleButton(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(m_frame->OnMiddleButton(Qt::ShiftModifier));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    EXPECT_TRUE(m_frame->OnMiddleButton(Qt::ControlModifier));
    EXPECT_EQ(Shown().first, 0);
    // The setting belongs to the process and outlives the fixture, so it is turned off again for
    // the tests that follow.
    GetProcessSettings().m_bEnableMButton = 0;
}

TEST_F(NavigationFixture, TheReservationMarkStepsThroughTheAllowedStatesAndBack)
{
    // A message whose text is here may only be left alone.
    Show(m_room, m_first);
    CSubView& view = *m_frame->GetSubView();
    CItemArray& list = *m_frame->GetCurrentPlace();
    // AllowedStates gives a mask with one bit for each state. Here just the bit for no reservation
    // is set, so the step succeeds and m_nReserve stays -1.
    ASSERT_EQ(view.AllowedStates(m_second), 1u << ENTRY_STATE_NONE);
    ASSERT_TRUE(view.CycleReservation(m_second, false));
    EXPECT_EQ(list.GetItem(m_second)->m_nReserve, -1);

    // Titles only, in a forum the member keeps: the owner's states too.
    m_doc->GetItem(m_forum)->m_dwFlags |= PLACE_MAINTAINED_FORUM;
    // With m_nNew at 0 the records count as titles whose text is still missing, and such entries
    // may be reserved.
    list.GetItem(m_first)->m_nNew = 0;
    list.GetItem(m_comment)->m_nNew = 0;
    const uint32_t allowed = view.AllowedStates(m_first);
    std::vector<int32_t> expected;
    // The expected steps are the allowed states from 2 upwards and then -1 for none. A mask with
    // bits 2 and 4 set, for instance, would give 2, 4, -1.
    for (int32_t k = 2; k <= ENTRY_STATE_LAST; ++k)
        if ((allowed & (1u << k)) != 0)
            expected.push_back(k);
    ASSERT_FALSE(expected.empty());
    expected.push_back(-1);
    std::vector<int32_t> seen;
    // One step for each expected value, so the last one brings the entry back to -1 and the thread
    // step below starts from the beginning.
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(view.CycleReservation(m_first, false));
        seen.push_back(list.GetItem(m_first)->m_nReserve);
    }
    EXPECT_EQ(seen, expected);
    // Without the thread flag the comment below the entry keeps its state through the whole round.
    EXPECT_EQ(list.GetItem(m_comment)->m_nReserve, -1);

    // With the thread: the comment follows.
    ASSERT_TRUE(view.CycleReservation(m_first, true));
    EXPECT_EQ(list.GetItem(m_first)->m_nReserve, expected.front());
    EXPECT_EQ(list.GetItem(m_comment)->m_nReserve, expected.front());
}

TEST_F(NavigationFixture, MarkedEntriesTakeTheStateTheFirstOfThemStepsTo)
{
    Show(m_room, m_first);
    CSubView& view = *m_frame->GetSubView();
    CItemArray& list = *m_frame->GetCurrentPlace();
    // Nothing is marked yet, so there is nothing to step and the call returns false.
    EXPECT_FALSE(view.CycleMarkedReservations(false));
    list.GetItem(m_comment)->m_nNew = 0;
    list.GetItem(m_second)->m_nNew = 0;
    list.ToggleMark(m_first);  // its text is here: it keeps no reservation
    list.ToggleMark(m_comment);
    list.ToggleMark(m_second);
    // The next state is worked out from m_comment and not from m_first: the first marked entry has
    // its text and allows no reservation, so it cannot set the pace for the others.
    const int32_t next = NextReservationState(view.AllowedStates(m_comment), -1);
    ASSERT_TRUE(view.CycleMarkedReservations(false));
    EXPECT_EQ(list.GetItem(m_comment)->m_nReserve, next);
    EXPECT_EQ(list.GetItem(m_second)->m_nReserve, next);
    EXPECT_EQ(list.GetItem(m_first)->m_nReserve, -1);
}

TEST_F(NavigationFixture, ShiftWithAnArrowMarksTheEntryItLeaves)
{
    Show(m_room, m_first);
    CSubView& view = *m_frame->GetSubView();
    CItemArray& list = *m_frame->GetCurrentPlace();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(list.IsMarked(m_first));
    ASSERT_TRUE(view.SelectMessage(m_first));
    // The same step is made a second time from an entry that is already marked. The mark has to
    // stay and the count remain 1, so the key sets a mark and does not toggle it.
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(list.IsMarked(m_first));
    EXPECT_EQ(list.m_nMarked, 1);
}

// ---- Find across messages: the shown message first, then the entries in the
// subject tree's order, then, on the member's word, the next places.

std::string SelectedText(CSplitterFrame& frame)
{
    CMsgView* view = frame.GetMsgView();
    TextPoint from, to;
    view->GetOrderedSelection(from, to);
    // A selection over several lines gives an empty string, so a comparison with the expected text
    // fails instead of matching a part of it.
    if (!view->HasSelection() || from.line != to.line)
        return {};
    // The columns count in the stored code page text, so the piece is cut out first and converted
    // to UTF-8 afterwards.
    return Cp932ToUtf8(view->GetLine(from.line).substr(from.column, to.column - from.column));
}

TEST_F(NavigationFixture, FindLooksInTheShownMessageThenTheNextEntriesInTreeOrder)
{
    Show(m_room, m_first);
    // After the text come the direction, true for forward, and whether case must match.
    m_frame->OnFindNext(Sjis("引用"), true, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    EXPECT_EQ(SelectedText(*m_frame), "引用");
    EXPECT_TRUE(GetTextFindState().highlightOn);
    EXPECT_EQ(GetTextFindState().highlightText, Sjis("引用"));

    // Case aside, in the entry after the comment.
    m_frame->OnFindNext("abc12345", true, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_second));
    EXPECT_EQ(SelectedText(*m_frame), "ABC12345");
    // Backwards from there to the comment, by its title.
    m_frame->OnFindNext(Sjis("コメント"), false, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
    EXPECT_TRUE(Ui().AskedIds().empty());
    // The find-next command goes on with the text kept, and with its case rule.
    Show(m_room, m_first);
    // The last search ran backwards, but this command goes forward: from m_first it reaches
    // m_comment, which comes after it.
    m_frame->OnFindNextCmd();
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
    // With case matched, "abc12345" no longer finds "ABC12345", so the room has no hit and the
    // question about the next place comes up. Without a Yes the window returns to m_comment.
    m_frame->OnFindNext("abc12345", true, true);
    EXPECT_TRUE(Ui().WasAsked(1060));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
}

TEST_F(NavigationFixture, FindGoesToOtherPlacesOnTheMembersWordAndBackToTheStartWhenNotFound)
{
    Show(m_room, m_first);
    Ui().QueueReply(IDYES);
    // No entry of the first room holds this text, so the search has to ask before it goes on, and
    // then stops at the first entry of the second room.
    m_frame->OnFindNext(Sjis("本文"), true, false);
    EXPECT_TRUE(Ui().WasAsked(1060));  // "この場所には見つかりませんでした。次の場所を検索しますか?"
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_third));
    EXPECT_EQ(SelectedText(*m_frame), "本文");

    // Backwards into the room before: its last entries first.
    Ui().Clear();
    Ui().QueueReply(IDYES);
    m_frame->OnFindNext(Sjis("こんにちは"), false, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));

    // Declined: back on the start, the miss in the event log with a beep.
    Ui().Clear();
    // The reply is No, so the search ends after the first room and the window must be put back on
    // m_first, whatever was looked through in between.
    Ui().QueueReply(IDNO);
    const size_t beeps = Ui().BeepCount();
    m_frame->OnFindNext(Sjis("どこにもない"), true, false);
    EXPECT_TRUE(Ui().WasAsked(1060));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    EXPECT_EQ(LastLogged(), 1042u);  // "%1 が見つかりません"
    // The event's text has to contain the words searched for, so that the log shows which search
    // failed.
    EXPECT_NE(m_doc->GetEventLog().GetEventLogEntry(m_doc->GetEventLog().GetEventLogCount() - 1)->m_strText.find(
                  Sjis("どこにもない")),
              std::string::npos);
    EXPECT_EQ(Ui().BeepCount(), beeps + 1);
}

}  // namespace
