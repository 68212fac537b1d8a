// The HTML export's order is the subject tree's, fully expanded with its sort
// and comment-tree settings and without its display limit; the site written
// from it links the pages in that order.

#include "BrowserFixture.h"

#include "mailtext/HtmlExport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST_F(BrowserFixture, TheExportOrderIsTheExpandedTreeWithItsSortAndWithoutTheLimit)
{
    CSplitterFrame* frame = OpenBrowser();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    CSubView& sub = *frame->GetSubView();
    EXPECT_EQ(sub.GetExportOrder(), (std::vector<int32_t>{m_first, m_comment, m_second}));

    SubjectPaneOptions options = sub.GetOptions();
    options.m_nSortKey = 1;
    options.m_bDescending = true;
    sub.SetOptions(options);
    sub.Rebuild();
    EXPECT_EQ(sub.GetExportOrder(), (std::vector<int32_t>{m_second, m_first, m_comment}));

    // The limit hides the older messages on the screen, never in the export;
    // the pane keeps the member's limit afterwards.
    options.m_bDescending = false;
    options.m_bLimit = true;
    options.m_nLimitCount = 1;
    for (int32_t i : {m_first, m_comment, m_second})
        sub.GetList()->MarkRead(i);
    sub.SetOptions(options);
    sub.Rebuild();
    ASSERT_FALSE(sub.IsShown(m_first));
    EXPECT_EQ(sub.GetExportOrder(), (std::vector<int32_t>{m_first, m_comment, m_second}));
    EXPECT_TRUE(sub.GetOptions().m_bLimit);
    EXPECT_FALSE(sub.IsShown(m_first));
}

TEST_F(BrowserFixture, TheSiteFromThePaneLinksItsPagesInTheTreeOrder)
{
    CSplitterFrame* frame = OpenBrowser();
    ASSERT_TRUE(frame->GetPlaceView()->SelectItem(m_room));
    CSubView& sub = *frame->GetSubView();
    const std::string folder = m_dir + "/site";
    std::filesystem::create_directory(folder);
    HtmlExportRequest request;
    request.list = sub.GetList();
    request.placeTitle = Sjis("会議室１");
    request.placeKind = KIND_CONFERENCE_ROOM;
    request.baseName = "room";
    request.folder = folder;
    request.treeOrder = sub.GetExportOrder();
    ASSERT_TRUE(ExportPlaceToHtml(request, nullptr, nullptr));
    std::ifstream in(folder + "/room_00002.htm", std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    EXPECT_NE(page.str().find(Sjis("<a href=\"room_00003.htm\">次へ</a> | <a href=\"room_00001.htm\">前へ</a> | "
                                   "<a href=\"room_00001.htm\">上へ</a> ]")),
              std::string::npos);
}

}  // namespace
