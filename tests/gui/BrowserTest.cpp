// The browser window over a document filled through the store: the place
// tree, the subject tree, the message pane, history and the four layouts.

#include "BrowserFixture.h"

#include <QTreeView>

#include "framework/qt/TextView.h"
#include "shell/MessageAttributes.h"
#include "shell/MsgView.h"
#include "store/ItemKinds.h"
#include "shell/PlaceView.h"
#include "framework/UpdateHint.h"

namespace {

TEST_F(BrowserFixture, ChoosingAPlaceShowsItsEntriesAsACommentTree)
{
    // Set before the window opens, because a new browser takes its options from these defaults.
    // The labels then begin with the message number.
    GetBrowserDefaults().m_subject.m_bShowNumber = true;
    CSplitterFrame* frame = OpenBrowser();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    CSubView& sub = *frame->GetSubView();
    ASSERT_NE(sub.GetList(), nullptr);
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{Sjis("#1 最初の発言"), Sjis("#3 二番目")}));
    // The comment hangs under its message; it is made only when shown.
    const QModelIndex root = sub.model()->index(0, 0);
    const QModelIndex first = sub.model()->index(0, 0, root);
    // The row already reports children although none has been made. Selecting the comment makes
    // them on the way to it, after which rowCount gives 1.
    EXPECT_TRUE(sub.model()->hasChildren(first));
    ASSERT_TRUE(sub.SelectMessage(m_comment));
    EXPECT_EQ(sub.model()->rowCount(first), 1);
    EXPECT_EQ(frame->GetCurrentIndex(), m_comment);
    EXPECT_EQ(frame->windowTitle(), Screen("会議室１"));

    // With the comment tree off in a room, the messages stand flat in thread
    // order and a message shows only the posts under it.
    SubjectPaneOptions flat = sub.GetOptions();
    flat.m_bCommentTree = false;
    sub.SetOptions(flat);
    sub.Rebuild();
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{Sjis("#1 最初の発言"), Sjis("#2 コメント"), Sjis("#3 二番目")}));
}

// A patrol adds places one at a time; each addition reads the tree anew, and
// the folders the member opened stay open, not only the selected one's.
TEST_F(BrowserFixture, APlaceAddedDuringAPatrolLeavesTheOpenFoldersOpen)
{
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    // Choosing the room opens the forum above it. Moving on to the folder leaves the forum open
    // without it holding the selection, which is the case to be kept.
    ASSERT_TRUE(places.SelectItem(m_room));
    ASSERT_TRUE(places.SelectItem(m_folder));
    // Looks the forum up by its label each time, since a model index from before the tree is read
    // anew cannot be used after it. Only the start of the label is compared, so text after the
    // name does not matter. A missing forum gives an invalid index.
    const auto forumNode = [&] {
        const QModelIndex root = places.model()->index(0, 0);
        for (int r = 0; r < places.model()->rowCount(root); ++r) {
            const QModelIndex at = places.model()->index(r, 0, root);
            if (at.data().toString().startsWith(Screen("写真フォーラム")))
                return at;
        }
        return QModelIndex();
    };
    ASSERT_TRUE(forumNode().isValid());
    ASSERT_TRUE(places.isExpanded(forumNode()));

    // The selection is remembered by uid, so the comparison at the end holds even if the insertion
    // shifts place indexes.
    const uint32_t folder = m_doc->GetItemUid(m_folder);
    const int32_t added =
        m_doc->GetPlaceTree()->InsertItem(m_forum, 2, 0, "FABC", Sjis("会議室２").c_str(), KIND_CONFERENCE_ROOM, 0);
    ASSERT_GE(added, 0);
    // The place was put straight into the tree, so the views are told by hand, with the new index
    // in the hint.
    CUpdateHint hint(nullptr, added);
    m_doc->UpdateAllViews(nullptr, HINT_PLACE_INSERTED, &hint);

    ASSERT_TRUE(forumNode().isValid());
    EXPECT_TRUE(places.isExpanded(forumNode())) << "the forum was folded";
    EXPECT_EQ(m_doc->GetItemUid(places.GetSelectedIndex()), folder) << "the selection moved";
}

// The room has three unread messages. Choosing it reads the first, and the two left keep the marks
// on the room, the forum and the root at 1. Two more steps read the comment and the second
// message, and all three marks drop to 0.
TEST_F(BrowserFixture, ChoosingAnEntryMarksItReadAndTheMarksUpTheTreeFollow)
{
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    ASSERT_TRUE(places.SelectItem(m_room));
    CItemArray* list = frame->GetCurrentPlace();
    ASSERT_NE(list, nullptr);
    // Choosing the place by hand went to the first unread entry, read now.
    EXPECT_EQ(frame->GetCurrentIndex(), m_first);
    EXPECT_TRUE(list->IsRead(m_first));
    EXPECT_EQ(frame->GetMode(), 1);
    EXPECT_EQ(frame->GetMessageLine(0), Sjis("こんにちは。"));
    EXPECT_EQ(frame->GetMessageLine(1), Sjis("> 引用です"));
    EXPECT_EQ(places.GetOverlay(m_room), 1);
    EXPECT_EQ(places.GetOverlay(m_forum), 1);
    EXPECT_EQ(places.GetOverlay(0), 1);

    ASSERT_TRUE(frame->GetSubView()->GotoNextUnread());
    ASSERT_TRUE(frame->GetSubView()->GotoNextUnread());
    EXPECT_TRUE(list->IsRead(m_comment));
    EXPECT_TRUE(list->IsRead(m_second));
    EXPECT_FALSE(frame->GetSubView()->GotoNextUnread());
    EXPECT_EQ(places.GetOverlay(m_room), 0);
    EXPECT_EQ(places.GetOverlay(m_forum), 0);
    EXPECT_EQ(places.GetOverlay(0), 0);
    EXPECT_EQ(frame->GetSubView()->GetOverlay(m_first), 0);
    EXPECT_EQ(list->CheckList(), 0);
}

// The history becomes first message, second message, mail. If the repeated selection had been
// stored twice, the second step back would still show the second message instead of the first. Two
// steps back and two forward must restore the same depth.
TEST_F(BrowserFixture, HistoryGoesBackAndForward)
{
    CSplitterFrame* frame = OpenBrowser();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    CSubView& sub = *frame->GetSubView();
    ASSERT_EQ(frame->GetCurrentIndex(), m_first);
    ASSERT_TRUE(sub.SelectMessage(m_second));
    ASSERT_TRUE(sub.SelectMessage(m_second));  // the same twice adds one
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_mail));
    const size_t depth = frame->GetHistory().BackCount();
    EXPECT_FALSE(frame->GetHistory().CanGoForward());

    frame->GoBack();
    EXPECT_EQ(frame->GetPlaceView()->GetSelectedIndex(), m_room);
    EXPECT_EQ(frame->GetCurrentIndex(), m_second);
    EXPECT_TRUE(frame->GetHistory().CanGoForward());
    frame->GoBack();
    EXPECT_EQ(frame->GetCurrentIndex(), m_first);
    frame->GoForward();
    EXPECT_EQ(frame->GetCurrentIndex(), m_second);
    frame->GoForward();
    EXPECT_EQ(frame->GetPlaceView()->GetSelectedIndex(), m_mail);
    EXPECT_EQ(frame->GetHistory().BackCount(), depth);
    EXPECT_FALSE(frame->GetHistory().CanGoForward());

    // Showing something new empties Forward.
    frame->GoBack();
    ASSERT_TRUE(sub.SelectMessage(m_comment));
    EXPECT_FALSE(frame->GetHistory().CanGoForward());
}

// Each round takes one layout through three windows: saved normally, restored and zoomed, then
// restored from the zoomed record. A window is deleted before its record is loaded, so the next
// one can only know what the record and the defaults carry.
TEST_F(BrowserFixture, TheFourLayoutsComeBackFromTheStoredRecord)
{
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE(layout);
        // The round before leaves a zoomed state in the shared defaults, so they are reset at the
        // start of each layout.
        GetBrowserDefaults() = BrowserDefaults{};
        GetBrowserDefaults().m_nLayout = layout;
        CSplitterFrame* frame = OpenBrowser();
        ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
        // The sizes differ by layout, for example 152 and 112 for layout 2, so values left over
        // from another round would be noticed.
        frame->SetPaneSizes(150 + layout, 110 + layout);
        const std::vector<int32_t> record = frame->GetBrowserState();
        // The record's positions are fixed: 0 is the layout, 1 and 2 are the pane sizes, 3 is the
        // selected place and 19 is the zoom flag.
        ASSERT_EQ(record.size(), 27u);
        EXPECT_EQ(record[0], layout);
        EXPECT_EQ(record[1], 150 + layout);
        EXPECT_EQ(record[2], 110 + layout);
        EXPECT_EQ(record[3], m_room);
        const QImage picture = Snapshot(*frame);
        // More than one percent of the picture must be drawn, which rules out an empty window.
        EXPECT_GT(DrawnShare(picture), 0.01);
        EXPECT_TRUE(picture.save(OutputPath(("browser-layout-" + std::to_string(layout) + ".png").c_str())));
        delete frame;

        BrowserDefaults restored;
        ASSERT_TRUE(TakeBrowserStateValues(record, restored));
        GetBrowserDefaults() = restored;
        CSplitterFrame* again = OpenBrowser();
        EXPECT_EQ(again->GetLayout(), layout);
        EXPECT_EQ(again->GetPaneSizes(), std::make_pair(150 + layout, 110 + layout));
        EXPECT_EQ(again->GetPlaceView()->GetSelectedIndex(), m_room);

        // Zoomed, saved and opened again: still zoomed, and zooming out gives
        // the sizes from before.
        again->OnZoom();
        EXPECT_TRUE(again->IsZoomed());
        const std::vector<int32_t> zoomed = again->GetBrowserState();
        EXPECT_EQ(zoomed[19], 1);
        // While zoomed, the record still holds the sizes from before the zoom. The third window
        // relies on this when it zooms out.
        EXPECT_EQ(zoomed[1], 150 + layout);
        delete again;
        ASSERT_TRUE(TakeBrowserStateValues(zoomed, GetBrowserDefaults()));
        CSplitterFrame* third = OpenBrowser();
        EXPECT_TRUE(third->IsZoomed());
        third->OnZoom();
        EXPECT_EQ(third->GetPaneSizes(), std::make_pair(150 + layout, 110 + layout));
        delete third;
    }
}

// Both panes are set to 15, below the limit, so zooming does not remember them. Zooming out
// therefore gives the sizes remembered earlier, 140 and 200, and not 15 and 15.
TEST_F(BrowserFixture, ZoomForgetsSizesOfTwentyPixelsOrLess)
{
    CSplitterFrame* frame = OpenBrowser();
    EXPECT_EQ(frame->GetRememberedSizes(), std::make_pair(140, 200));
    frame->SetPaneSizes(15, 15);
    EXPECT_EQ(frame->GetPaneSizes(), std::make_pair(15, 15));
    frame->OnZoom();
    EXPECT_TRUE(frame->IsZoomed());
    frame->OnZoom();
    EXPECT_EQ(frame->GetPaneSizes(), std::make_pair(140, 200));
}

// Needs no window, since the conversion works on plain values. The four fields changed here are
// stored behind the first 22 values, so cutting the record loses them and the reader has to supply
// defaults.
TEST(BrowserState, AnOlderRecordOfTwentyTwoValuesGetsTheNewerDefaults)
{
    BrowserDefaults state;
    state.m_bHeaderBar = false;
    state.m_place.m_bShowHidden = true;
    state.m_subject.m_bLimit = true;
    state.m_subject.m_nLimitCount = 5;
    std::vector<int32_t> values = BrowserStateValues(state);
    values.resize(22);
    BrowserDefaults read;
    // Starts from the opposite of the default, so the true expected below proves that reading sets
    // the field and does not merely leave it alone.
    read.m_bHeaderBar = false;
    ASSERT_TRUE(TakeBrowserStateValues(values, read));
    EXPECT_TRUE(read.m_bHeaderBar);
    EXPECT_TRUE(read.m_bToolbar);
    EXPECT_FALSE(read.m_place.m_bShowHidden);
    EXPECT_FALSE(read.m_subject.m_bLimit);
    EXPECT_EQ(read.m_subject.m_nLimitCount, 1000);
    // With 21 values the record is too short even for the older form and is refused.
    values.resize(21);
    EXPECT_FALSE(TakeBrowserStateValues(values, read));

    // All 27 go round unchanged.
    const std::vector<int32_t> full = BrowserStateValues(state);
    BrowserDefaults back;
    ASSERT_TRUE(TakeBrowserStateValues(full, back));
    EXPECT_EQ(BrowserStateValues(back), full);
}

TEST_F(BrowserFixture, RenameAndMoveKeepTheStoreConsistent)
{
    GetBrowserDefaults().m_place.m_bShowNumber = true;
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    CItemArray& tree = *m_doc->GetPlaceTree();

    // A place's editor starts from its name alone, and the new name goes to
    // the place and to its list's header.
    EXPECT_EQ(places.MakeLabel(m_room), Sjis("#1 会議室１"));
    EXPECT_EQ(places.GetEditText(m_room), Sjis("会議室１"));
    ASSERT_TRUE(places.Rename(m_room, Sjis("新しい名前")));
    EXPECT_STREQ(m_doc->GetItemName(m_room), Sjis("新しい名前").c_str());
    // The list's header is entry 0, and its title must follow the new name. The list is released
    // as soon as it has been checked.
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetTitle(0), Sjis("新しい名前").c_str());
    EXPECT_EQ(list->CheckList(), 0);
    m_doc->ReleaseContents(list);
    EXPECT_EQ(tree.CheckPlaceTree(), 0);
    // The root and the trash keep their names. Rename refuses the trash itself too, so calling it
    // without asking CanRenamePlace first changes nothing.
    EXPECT_FALSE(places.CanRenamePlace(0));
    EXPECT_FALSE(places.CanRenamePlace(m_trash));
    EXPECT_FALSE(places.Rename(m_trash, "x"));

    // Moving the room into the folder; never into itself, below itself, into
    // the trash or the root away.
    ASSERT_TRUE(places.MovePlace(m_room, m_folder));
    EXPECT_EQ(m_doc->GetItemParent(m_room), m_folder);
    EXPECT_EQ(places.GetSelectedIndex(), m_room);
    EXPECT_EQ(tree.CheckPlaceTree(), 0);
    // The room now lies in the folder, so this would put the folder below itself. The tree is
    // checked once more at the end to show that the refused moves left it as it was.
    EXPECT_FALSE(places.MovePlace(m_folder, m_room));
    EXPECT_FALSE(places.MovePlace(m_room, m_room));
    EXPECT_FALSE(places.MovePlace(m_room, m_trash));
    EXPECT_FALSE(places.MovePlace(0, m_folder));
    EXPECT_EQ(tree.CheckPlaceTree(), 0);
}

TEST_F(BrowserFixture, APatioPasswordIsNeverShown)
{
    // Short names and numbers are switched on because they add the most to a label, so this is the
    // setting in which the stored id would be likeliest to appear.
    GetBrowserDefaults().m_place.m_bShowShortName = true;
    GetBrowserDefaults().m_place.m_bShowNumber = true;
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    // The patio's id field does hold the password; without this check the searches below could
    // succeed merely because there was nothing to find.
    ASSERT_STREQ(m_doc->GetItem(m_patio)->m_szID, "SECRET12");
    ASSERT_TRUE(places.SelectItem(m_patio));
    const QModelIndex at = places.currentIndex();
    // Tooltips, status texts and the editor's text come from the same model as the label, so each
    // of these roles is searched, and the window title after them.
    for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::StatusTipRole, Qt::WhatsThisRole})
        EXPECT_FALSE(at.data(role).toString().contains("SECRET")) << role;
    // In spite of the number option, the patio's label shows only its name and, in brackets, its
    // short name.
    EXPECT_EQ(places.MakeLabel(m_patio), Sjis("秘密のパティオ (PAT00001)"));
    EXPECT_FALSE(frame->windowTitle().contains("SECRET"));
}

}  // namespace
