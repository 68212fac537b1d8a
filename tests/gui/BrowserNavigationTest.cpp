// The browser's walks to the next and previous, unread, new, marked entries
// and reserved places, over a forum with two rooms.

#include "BrowserFixture.h"

#include "framework/UiServices.h"
#include "store/EventLog.h"

namespace {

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
        m_frame = OpenBrowser();
    }

    // The place and entry the window shows.
    std::pair<int32_t, int32_t> Shown() const
    {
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
        return count > 0 ? log.GetEventLogEntry(count - 1)->m_nId : 0;
    }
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
        m_doc->SetPlaceUnread(m_doc->GetItem(place), false);
    }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    CSplitterFrame* m_frame = nullptr;
    int32_t m_room2 = -1, m_third = -1, m_fourth = -1;
};

TEST_F(NavigationFixture, NextAndPreviousEntryWalkAcrossPlacesAndReportTheEnd)
{
    Show(m_room, m_first);
    const std::pair<int32_t, int32_t> forward[] = {
        {m_room, m_comment}, {m_room, m_second}, {m_room2, m_third}, {m_room2, m_fourth}};
    for (const auto& expected : forward) {
        m_frame->OnNextMessage();
        EXPECT_EQ(Shown(), expected);
    }
    const size_t beeps = Ui().BeepCount();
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
    m_frame->GoBack();
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_second));
}

TEST_F(NavigationFixture, NextUnreadWithNoUnreadAnywhereOnlyReports)
{
    Show(m_room, m_first);
    ReadAll(m_room);
    ReadAll(m_room2);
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
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_third));
    // Past the last unread entry: from the top again, where the comment's
    // neighbours were read on the way but the first room's list was not.
    m_frame->GetSubView()->SelectMessage(m_fourth);
    ChangeList(m_room, [&](CItemArray& list) { list.MarkUnread(m_first); });
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    const CEventLog& log = m_doc->GetEventLog();
    ASSERT_GT(log.GetEventLogCount(), 0);
    EXPECT_EQ(log.GetEventLogEntry(log.GetEventLogCount() - 1)->m_nId, 1055u);
}

TEST_F(NavigationFixture, NextUnreadAfterAFullCircleWithoutOneGoesBackToTheStart)
{
    Show(m_room2, m_fourth);
    ReadAll(m_room);
    ReadAll(m_room2);
    // A place whose mark outlived its unread entries keeps the walk going.
    m_doc->GetItem(m_folder)->m_dwFlags |= PLACE_HAS_UNREAD;
    m_frame->GotoNextUnreadOrNew(false);
    EXPECT_EQ(LastLogged(), 1085u);
    EXPECT_EQ(Ui().BeepCount(), 1u);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
}

TEST_F(NavigationFixture, AskingBeforeMovingOnStaysWhenTheMemberSaysNo)
{
    m_doc->m_bConfirmNextUnread = true;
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
    m_doc->m_nPatrol = 5;
    m_doc->GetItem(m_room2)->m_nPatrol = 5;
    ChangeList(m_room2, [&](CItemArray& list) {
        list.GetItem(m_fourth)->m_nPatrol = 5;
        list.m_bModified = 1;
    });
    Show(m_room, m_first);
    m_frame->GotoNextUnreadOrNew(true);
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_fourth));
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
    m_frame->OnPrevMarked();
    EXPECT_EQ(LastLogged(), 1057u);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));

    m_doc->SetPlaceReservationId(m_room2, 0);
    m_frame->OnNextReservedPlace();
    EXPECT_EQ(Shown().first, m_room2);
    m_frame->OnNextReservedPlace();
    EXPECT_EQ(LastLogged(), 1056u);
    EXPECT_EQ(Shown().first, m_room2);
}

}  // namespace
