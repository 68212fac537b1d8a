// The browser window over a document filled through the store: the place
// tree, the subject tree, the message pane, history and the four layouts.

#include <QMdiArea>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>

#include "GuiTestSupport.h"
#include "framework/TestUiServices.h"
#include "framework/qt/TextView.h"
#include "mailtext/ComDoc.h"
#include "platform/Codepage.h"
#include "shell/BrowserDefaults.h"
#include "shell/MessageAttributes.h"
#include "shell/MsgView.h"
#include "shell/PlaceView.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/StoreDocument.h"

namespace {

// A member's document with mail, a forum room of messages with comments, a
// patio that keeps its password, a folder and the trash.
class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/velumin-browser-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        SetUserFolderString(m_dir + "/");
        CComDoc::InstallMaker();
        GetBrowserDefaults() = BrowserDefaults{};
        m_doc = std::make_unique<CKavDoc>();
        SetStoreDocument(m_doc.get());
        CItemArray& tree = *m_doc->GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        m_mail = tree.InsertItem(0, 0, 0, "~M000001", Sjis("受信メール").c_str(), KIND_MAIL_FOLDER, 0);
        m_forum = m_doc->InsertItem(0, "FABC", Sjis("写真フォーラム").c_str(), KIND_FORUM, "", 0);
        m_room = tree.InsertItem(m_forum, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_patio = m_doc->InsertItem(0, "PAT00001", Sjis("秘密のパティオ").c_str(), KIND_PATIO, "SECRET12", 0);
        m_folder = tree.InsertItem(0, 0, 0, "", Sjis("フォルダ").c_str(), KIND_FOLDER, 0);
        m_trash = tree.InsertItem(0, 0, 0, "", Sjis("ごみ箱").c_str(), KIND_TRASH, 0);
        FillRoom();
        m_area.resize(900, 640);
        m_area.show();
    }
    void TearDown() override
    {
        for (CMyChildFrame* frame : CMyChildFrame::FramesOf(m_doc.get()))
            delete frame;
        SetStoreDocument(nullptr);
        m_doc.reset();
        SetUserFolderString({});
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    int32_t AddEntry(CItemArray& list, int32_t parent, int32_t number, const char* title, const char* body,
                     int32_t kind = KIND_MESSAGE)
    {
        const std::string text = Sjis(body);
        EXPECT_EQ(list.OpenDataFile(0), 0);
        const int64_t offset = list.GetDataPosition();
        list.WriteDataText(text);
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(parent, number, static_cast<int32_t>(offset), "ABC00001",
                                            Sjis(title).c_str(), kind, 3, 0, "ABC00001", Sjis("ハンドル").c_str(),
                                            0, 0);
        list.GetItem(i)->m_nLength = static_cast<int32_t>(text.size());
        list.SetHasUnread();
        return i;
    }

    void FillRoom()
    {
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_room));
        ASSERT_NE(list, nullptr);
        m_first = AddEntry(*list, 0, 1, "最初の発言", "こんにちは。\r\n> 引用です\r\nhttp://example.com/ を見て\r\n");
        m_comment = AddEntry(*list, m_first, 2, "コメント", "#1 へのコメント\r\nKAVEX:FABC/MES/1\r\n");
        m_second = AddEntry(*list, 0, 3, "二番目", "ABC12345 さんへ\r\n");
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
    }

    CSplitterFrame* OpenBrowser()
    {
        auto* frame = new CSplitterFrame(*m_doc);
        m_area.addSubWindow(frame);
        frame->show();
        frame->resize(860, 600);
        RunEventsFor(20);
        return frame;
    }

    std::vector<std::string> RootLabels(CSubView& view)
    {
        std::vector<std::string> labels;
        const QModelIndex root = view.model()->index(0, 0);
        for (int r = 0; r < view.model()->rowCount(root); ++r)
            labels.push_back(Utf8ToCp932(view.model()->index(r, 0, root).data().toString().toStdString()));
        return labels;
    }

    CTestUiScope m_scope;
    std::string m_dir;
    std::unique_ptr<CKavDoc> m_doc;
    QMdiArea m_area;
    int32_t m_mail = -1, m_forum = -1, m_room = -1, m_patio = -1, m_folder = -1, m_trash = -1;
    int32_t m_first = -1, m_comment = -1, m_second = -1;
};

TEST_F(BrowserFixture, ChoosingAPlaceShowsItsEntriesAsACommentTree)
{
    GetBrowserDefaults().m_subject.m_bShowNumber = true;
    CSplitterFrame* frame = OpenBrowser();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    CSubView& sub = *frame->GetSubView();
    ASSERT_NE(sub.GetList(), nullptr);
    EXPECT_EQ(RootLabels(sub), (std::vector<std::string>{Sjis("#1 最初の発言"), Sjis("#3 二番目")}));
    // The comment hangs under its message; it is made only when shown.
    const QModelIndex root = sub.model()->index(0, 0);
    const QModelIndex first = sub.model()->index(0, 0, root);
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

TEST_F(BrowserFixture, TheFourLayoutsComeBackFromTheStoredRecord)
{
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE(layout);
        GetBrowserDefaults() = BrowserDefaults{};
        GetBrowserDefaults().m_nLayout = layout;
        CSplitterFrame* frame = OpenBrowser();
        ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
        frame->SetPaneSizes(150 + layout, 110 + layout);
        const std::vector<int32_t> record = frame->GetBrowserState();
        ASSERT_EQ(record.size(), 27u);
        EXPECT_EQ(record[0], layout);
        EXPECT_EQ(record[1], 150 + layout);
        EXPECT_EQ(record[2], 110 + layout);
        EXPECT_EQ(record[3], m_room);
        const QImage picture = Snapshot(*frame);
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
    read.m_bHeaderBar = false;
    ASSERT_TRUE(TakeBrowserStateValues(values, read));
    EXPECT_TRUE(read.m_bHeaderBar);
    EXPECT_TRUE(read.m_bToolbar);
    EXPECT_FALSE(read.m_place.m_bShowHidden);
    EXPECT_FALSE(read.m_subject.m_bLimit);
    EXPECT_EQ(read.m_subject.m_nLimitCount, 1000);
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
    CItemArray* list = m_doc->LoadContentsByIndex(m_room, false);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->GetTitle(0), Sjis("新しい名前").c_str());
    EXPECT_EQ(list->CheckList(), 0);
    m_doc->ReleaseContents(list);
    EXPECT_EQ(tree.CheckPlaceTree(), 0);
    EXPECT_FALSE(places.CanRenamePlace(0));
    EXPECT_FALSE(places.CanRenamePlace(m_trash));
    EXPECT_FALSE(places.Rename(m_trash, "x"));

    // Moving the room into the folder; never into itself, below itself, into
    // the trash or the root away.
    ASSERT_TRUE(places.MovePlace(m_room, m_folder));
    EXPECT_EQ(m_doc->GetItemParent(m_room), m_folder);
    EXPECT_EQ(places.GetSelectedIndex(), m_room);
    EXPECT_EQ(tree.CheckPlaceTree(), 0);
    EXPECT_FALSE(places.MovePlace(m_folder, m_room));
    EXPECT_FALSE(places.MovePlace(m_room, m_room));
    EXPECT_FALSE(places.MovePlace(m_room, m_trash));
    EXPECT_FALSE(places.MovePlace(0, m_folder));
    EXPECT_EQ(tree.CheckPlaceTree(), 0);
}

TEST_F(BrowserFixture, APatioPasswordIsNeverShown)
{
    GetBrowserDefaults().m_place.m_bShowShortName = true;
    GetBrowserDefaults().m_place.m_bShowNumber = true;
    CSplitterFrame* frame = OpenBrowser();
    CPlaceView& places = *frame->GetPlaceView();
    ASSERT_STREQ(m_doc->GetItem(m_patio)->m_szID, "SECRET12");
    ASSERT_TRUE(places.SelectItem(m_patio));
    const QModelIndex at = places.currentIndex();
    for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::StatusTipRole, Qt::WhatsThisRole})
        EXPECT_FALSE(at.data(role).toString().contains("SECRET")) << role;
    EXPECT_EQ(places.MakeLabel(m_patio), Sjis("秘密のパティオ (PAT00001)"));
    EXPECT_FALSE(frame->windowTitle().contains("SECRET"));
}

}  // namespace
