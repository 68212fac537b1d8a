// The browser's find across messages: the shown message first, then the
// entries after it in the subject tree's order, then, on the member's word,
// the next places; a text found nowhere takes the window back to where it
// started and says so in the event log.

#include "BrowserFixture.h"

#include "framework/UiServices.h"
#include "store/EventLog.h"

namespace {

constexpr uint32_t IDS_NOT_FOUND = 1042;
constexpr uint32_t IDS_ASK_NEXT_PLACE = 1060;

class BrowserFind : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        CItemArray& tree = *m_doc->GetPlaceTree();
        m_room2 = tree.InsertItem(m_forum, 2, 0, "FABC", Sjis("会議室２").c_str(), KIND_CONFERENCE_ROOM, 0);
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_room2));
        ASSERT_NE(list, nullptr);
        m_third = AddEntry(*list, 0, 1, "三番目", "Second room text\r\n");
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
        m_frame = OpenBrowser();
    }
    std::pair<int32_t, int32_t> Shown() const
    {
        return {m_frame->GetPlaceView()->GetSelectedIndex(), m_frame->GetSubView()->GetSelectedIndex()};
    }
    void Show(int32_t place, int32_t entry)
    {
        ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(place));
        ASSERT_TRUE(m_frame->GetSubView()->SelectMessage(entry));
    }
    std::string Selected() const
    {
        CMsgView* view = m_frame->GetMsgView();
        TextPoint from, to;
        view->GetOrderedSelection(from, to);
        if (!view->HasSelection() || from.line != to.line)
            return {};
        return Cp932ToUtf8(view->GetLine(from.line).substr(from.column, to.column - from.column));
    }
    bool Logged(uint32_t id, const std::string& arg) const
    {
        for (const auto& e : m_doc->GetEventLog().GetEntries())
            if (e.m_nId == id && e.m_strText.find(Sjis(arg.c_str())) != std::string::npos)
                return true;
        return false;
    }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    CSplitterFrame* m_frame = nullptr;
    int32_t m_room2 = -1, m_third = -1;
};

}  // namespace

TEST_F(BrowserFind, TheShownMessageFirstThenTheNextEntriesInTreeOrder)
{
    Show(m_room, m_first);
    m_frame->OnFindNext(Sjis("引用"), true, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    EXPECT_EQ(Selected(), "引用");
    EXPECT_TRUE(GetTextFindState().highlightOn);
    EXPECT_EQ(GetTextFindState().highlightText, Sjis("引用"));

    // Case aside, in the entry after the comment.
    m_frame->OnFindNext("abc12345", true, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_second));
    EXPECT_EQ(Selected(), "ABC12345");
    // Backwards from there to the comment, its title first.
    m_frame->OnFindNext(Sjis("コメント"), false, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
    EXPECT_TRUE(Ui().AskedIds().empty());
    // The find-next command goes on with the text kept, and with its case rule.
    Show(m_room, m_first);
    m_frame->OnFindNextCmd();
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
    m_frame->OnFindNext("abc12345", true, true);
    EXPECT_TRUE(Ui().WasAsked(IDS_ASK_NEXT_PLACE));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_comment));
}

TEST_F(BrowserFind, OtherPlacesOnTheMembersWordAndBackToTheStartWhenNotFound)
{
    Show(m_room, m_first);
    Ui().QueueReply(IDYES);
    m_frame->OnFindNext("second ROOM", true, false);
    EXPECT_TRUE(Ui().WasAsked(IDS_ASK_NEXT_PLACE));
    EXPECT_EQ(Shown(), std::make_pair(m_room2, m_third));
    EXPECT_EQ(Selected(), "Second room");

    // Backwards into the room before: its last entries first.
    Ui().Clear();
    Ui().QueueReply(IDYES);
    m_frame->OnFindNext(Sjis("こんにちは"), false, false);
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));

    // Declined: back on the start, the miss in the event log with a beep.
    Ui().Clear();
    Ui().QueueReply(IDNO);
    const size_t beeps = Ui().BeepCount();
    m_frame->OnFindNext(Sjis("どこにもない"), true, false);
    EXPECT_TRUE(Ui().WasAsked(IDS_ASK_NEXT_PLACE));
    EXPECT_EQ(Shown(), std::make_pair(m_room, m_first));
    EXPECT_TRUE(Logged(IDS_NOT_FOUND, "どこにもない"));
    EXPECT_EQ(Ui().BeepCount(), beeps + 1);
}
