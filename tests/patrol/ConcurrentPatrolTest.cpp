// The UI thread at work while a whole patrol runs on its own thread: a view
// reading the document and a save writing it, and the member pressing Disconnect
// during the login. The patrol thread changes what the UI thread reads only
// through the UI thread or through fields made for sharing; ThreadSanitizer
// (scripts/test-tsan.sh) reports any access that is neither.

#include "LoopbackAccessPoint.h"
#include "TelnetDocHarness.h"

#include "framework/TestUiServices.h"
#include "framework/UiServices.h"
#include "patrol/ConnectionSettings.h"
#include "store/ItemKinds.h"
#include "store/ShellUtil.h"
#include "testhost/TelnetHost.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

class ConcurrentPatrol : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.IsListening());
        CItemArray& tree = *t.doc.GetPlaceTree();
        tree.InsertItem(-1, 0, 0, "", "KAVEX SERVE", KIND_ROOT, 0);
        tree.InsertItem(0, 0, 0, "", "billing", KIND_BILLING, 0);
        HostSessionBlock& block = t.doc.GetHostSession();
        std::strcpy(block.m_szUserID, "KV01234");
        std::strcpy(block.m_szPassword, "secret");
        block.m_dwIdleTime = 100;
        t.doc.SetFieldKey(FieldKey{});

        UseOnlyLoopbackAccessPoint(host.Port());
    }
    void TearDown() override { GetConnectionSettings().GetList().RemoveAll(); }

    // What a view shows and a save writes of the patrol's record.
    void ReadAsAView()
    {
        const CKavDoc& doc = t.doc;
        m_seen ^= doc.m_ftLastLogin ^ doc.m_ftPatrols[0] ^ static_cast<FileTime>(doc.m_nPatrol) ^
                  static_cast<FileTime>(doc.m_bMailPhaseMark) ^ static_cast<FileTime>(doc.IsAutoPatrol()) ^
                  static_cast<FileTime>(doc.CanStartPatrol()) ^ static_cast<FileTime>(IsAutoPatrolRunning());
    }

    CTestUiScope ui;
    CTelnetHost host;
    TelnetDocHarness t;
    FileTime m_seen = 0;
};

TEST_F(ConcurrentPatrol, TheDocumentIsReadAndSavedAllThroughAPatrol)
{
    const std::string path = t.folder + "/KV01234.KAV";
    const int32_t patrolsBefore = t.doc.m_nPatrol;
    int saves = 0;
    t.doc.StartPatrolIfIdle();
    ASSERT_TRUE(t.doc.HasPatrolThread());
    ASSERT_TRUE(t.RunUntil(
        [&] {
            ReadAsAView();
            saves += t.doc.SaveDocumentFile(path) ? 1 : 0;
            return !t.doc.HasPatrolThread();
        },
        60000));
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_OK);
    EXPECT_GT(saves, 1);
    // What the patrol recorded reached the document.
    EXPECT_EQ(t.doc.m_nPatrol, patrolsBefore + 1);
    EXPECT_NE(t.doc.m_ftPatrols[0], 0u);
    EXPECT_NE(t.doc.m_ftLastLogin, 0u);
    EXPECT_FALSE(t.doc.IsAutoPatrol());
}

TEST_F(ConcurrentPatrol, DisconnectDuringTheLoginCancelsThePatrol)
{
    ui.Ui().QueueReply(IDYES);  // "disconnect?"
    host.Knobs().SetPromptGap(300);  // a login slow enough to press the button in
    t.doc.StartPatrolIfIdle();
    ASSERT_TRUE(t.doc.HasPatrolThread());
    // The login is under way once the host has taken the service name.
    ASSERT_TRUE(t.RunUntil([&] {
        ReadAsAView();
        const std::vector<std::string> lines = host.Transcript().Lines();
        return !lines.empty() && lines.front() == "SVC";
    }));
    EXPECT_TRUE(t.doc.Disconnect());
    ASSERT_TRUE(t.RunUntil(
        [&] {
            ReadAsAView();
            return !t.doc.HasPatrolThread();
        },
        60000));
    EXPECT_EQ(t.doc.GetLastPatrolResult(), PATROL_CANCELLED);
    EXPECT_FALSE(t.doc.IsAutoPatrol());
    EXPECT_FALSE(t.doc.GetHostSession().m_bOnline);
}

}  // namespace
