// Service links of a message followed in the browser: to a room and message,
// to a room the tree does not hold, to a hidden place, and into a new window.

#include "BrowserFixture.h"

#include "store/EventLog.h"

namespace {

// Built on a new member's tree, with a board and a hidden place that links can reach by their
// paths. Each test starts on the received mail, so a link that moves the window can be told from
// one that leaves it alone.
class LinksTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        const int32_t rooms = StartNewMemberWithForum();
        CItemArray& tree = *m_doc->GetPlaceTree();
        m_room = tree.InsertItem(rooms, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_board = tree.InsertItem(0, 0, 0, "", Sjis("掲示板").c_str(), KIND_BOARD, 0);
        // The path is what a link is matched with: "CLUB/42" leads to this place and asks for
        // number 42.
        tree.SetPath(m_board, "CLUB");
        m_hidden = tree.InsertItem(0, 0, 0, "", Sjis("隠れ家").c_str(), KIND_UNKNOWN_PLACE, 0);
        tree.SetPath(m_hidden, "HIDE");
        tree.SetItemFlags(m_hidden, PLACE_HIDDEN, PLACE_HIDDEN);
        FillRoom();
        m_area.resize(900, 640);
        m_area.show();
        m_frame = OpenBrowser();
        ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(PLACE_RECEIVED_MAIL));
    }

    std::pair<int32_t, int32_t> Shown(CSplitterFrame& frame) const
    {
        const CItem* entry = frame.GetCurrentMessageRecord();
        return {frame.GetPlaceView()->GetSelectedIndex(), entry != nullptr ? entry->m_nNumber : -1};
    }
    // Gives nothing when the log is empty, so the tests assert has_value before they read the
    // entry.
    std::optional<CEventLogEntry> LastLogged() const
    {
        const CEventLog& log = m_doc->GetEventLog();
        const int32_t count = log.GetEventLogCount();
        return count > 0 ? log.GetEventLogEntry(count - 1) : std::nullopt;
    }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    CSplitterFrame* m_frame = nullptr;
    int32_t m_board = -1, m_hidden = -1;
};

}  // namespace

TEST_F(LinksTest, ALinkGoesToTheRoomAndTheMessageItNames)
{
    // The parts are forum FABC, its conference rooms, room 1 and message 3; without the last part
    // the link selects the room alone.
    EXPECT_TRUE(m_frame->OpenLink("FABC/MES/1/3"));
    EXPECT_EQ(Shown(*m_frame), std::make_pair(m_room, 3));
    EXPECT_EQ(Ui().AskedCount(), 0u);
    // Back goes to where the member was before the link.
    m_frame->GoBack();
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), PLACE_RECEIVED_MAIL);
    EXPECT_TRUE(m_frame->OpenLink("FABC/MES/1"));
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_room);
}

TEST_F(LinksTest, AMissingMessageIsOfferedForReadingOrReported)
{
    // On No the link still counts as followed, because the room was reached; only the message is
    // missing.
    Ui().QueueReply(IDNO);
    EXPECT_TRUE(m_frame->OpenLink("FABC/MES/1/9"));
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1051});  // a room takes a read reservation
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_room);

    Ui().Clear();
    // A board takes no reservation, so a missing number there raises no question: it gives a beep
    // and event 1042 with the whole link as its argument.
    EXPECT_TRUE(m_frame->OpenLink("CLUB/42"));
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_board);
    EXPECT_EQ(Ui().AskedCount(), 0u);
    EXPECT_EQ(Ui().BeepCount(), 1u);
    ASSERT_TRUE(LastLogged().has_value());
    EXPECT_EQ(LastLogged()->m_nId, 1042u);
    EXPECT_EQ(LastLogged()->m_strArg, "KAVEX:CLUB/42");
}

TEST_F(LinksTest, ALinkToAMissingRoomOpensTheForumAroundIt)
{
    // The forum is known and room 99 is not, so the window stops at the forum, logs the full link
    // and still returns true. Question 1201 is kept for forums the tree does not hold.
    EXPECT_TRUE(m_frame->OpenLink("FABC/MES/99/5"));
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_forum);
    ASSERT_TRUE(LastLogged().has_value());
    EXPECT_EQ(LastLogged()->m_nId, 1042u);
    EXPECT_EQ(LastLogged()->m_strArg, "KAVEX:FABC/MES/99/5");
    EXPECT_FALSE(Ui().WasAsked(1201));
}

TEST_F(LinksTest, AnUnknownForumIsOfferedCutBeforeItsRooms)
{
    Ui().QueueReply(IDNO);
    // The member is asked about "KAVEX:FNEW", without "/MES/2", since the forum is what would be
    // added. On No the call returns false and the window stays where it was.
    EXPECT_FALSE(m_frame->OpenLink("FNEW/MES/2"));
    ASSERT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1201});
    EXPECT_EQ(Ui().GetAsked()[0].request.args.at(0), "KAVEX:FNEW");
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), PLACE_RECEIVED_MAIL);
}

TEST_F(LinksTest, AHiddenPlaceIsShownOnlyAfterTheMemberAgrees)
{
    // On No the flag and the window stay as they were; on Yes the place loses its hidden flag for
    // good and is then selected.
    Ui().QueueReply(IDNO);
    EXPECT_FALSE(m_frame->OpenLink("HIDE"));
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1238});
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), PLACE_RECEIVED_MAIL);
    EXPECT_NE(m_doc->GetItem(m_hidden)->m_dwFlags & PLACE_HIDDEN, 0u);

    Ui().Clear();
    Ui().QueueReply(IDYES);
    EXPECT_TRUE(m_frame->OpenLink("HIDE"));
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1238});
    EXPECT_EQ(m_doc->GetItem(m_hidden)->m_dwFlags & PLACE_HIDDEN, 0u);
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_hidden);
}

TEST_F(LinksTest, WithNewWindowsOnALinkOpensAnotherBrowser)
{
    std::vector<CSplitterFrame*> opened;
    OpenNewWindowsInto(opened);
    // The new window takes the link, and the old one keeps showing the received mail.
    EXPECT_TRUE(m_frame->OpenLink("FABC/MES/1/2"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Shown(*opened[0]), std::make_pair(m_room, 2));
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), PLACE_RECEIVED_MAIL);

    // The opener is still installed, so this flag alone decides that the same link is now followed
    // in the window it came from.
    m_doc->m_bNoNewBrowser = true;
    EXPECT_TRUE(m_frame->OpenLink("FABC/MES/1/2"));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(Shown(*m_frame), std::make_pair(m_room, 2));
}
