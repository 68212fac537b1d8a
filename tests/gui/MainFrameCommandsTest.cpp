// The main window's commands that the document's line and patrol carry out:
// the no-logout and forum-list switches kept on the service root, and the
// raw log that only a line that is up can record.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/qt/QtMessagePump.h"
#include "platform/Profile.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PatrolLink.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

class MainFrameCommands : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        m_doc.GetPlaceTree()->InsertItem(-1, 0, 0, "TOP", "KAVEX SERVE", KIND_ROOT, 0);
        GetApp().SetCurrentDoc(&m_doc);
        m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
    }
    void TearDown() override
    {
        m_frame.reset();
        GetApp().ClearCurrentDoc(&m_doc);
        m_queue.RunUntilIdle();
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }

    QTemporaryDir m_profile;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    CPatrolLink m_link{m_queue};
    CKavDoc m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace

TEST_F(MainFrameCommands, TheServiceRootKeepsTheNoLogoutAndForumListSwitches)
{
    const struct {
        uint32_t id;
        bool (CKavDoc::*get)() const;
    } switches[] = {{ID_COMM_NO_LOGOUT, &CKavDoc::GetNoLogout}, {ID_COMM_FORUM_LIST, &CKavDoc::GetGetForumList}};
    for (const auto& s : switches) {
        EXPECT_TRUE(m_frame->QueryCommandState(s.id).m_bEnabled) << s.id;
        EXPECT_EQ(m_frame->QueryCommandState(s.id).m_nCheck, 0) << s.id;
        m_doc.SetModifiedFlag(false);
        EXPECT_TRUE(m_frame->ExecuteCommand(s.id));
        EXPECT_TRUE((m_doc.*s.get)()) << s.id;
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(m_frame->QueryCommandState(s.id).m_nCheck, 1) << s.id;
        EXPECT_TRUE(m_frame->ExecuteCommand(s.id));
        EXPECT_FALSE((m_doc.*s.get)()) << s.id;
    }
}

TEST_F(MainFrameCommands, TheRawLogIsRecordedOnlyWhileOnline)
{
    EXPECT_FALSE(m_frame->QueryCommandState(ID_FILE_LOG).m_bEnabled);
    EXPECT_EQ(m_frame->QueryCommandState(ID_FILE_LOG).m_nCheck, 0);
    m_frame->ExecuteCommand(ID_FILE_LOG);
    EXPECT_EQ(m_frame->QueryCommandState(ID_FILE_LOG).m_nCheck, 0);
}
