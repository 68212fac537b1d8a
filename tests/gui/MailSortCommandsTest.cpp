// The main window's mail sorts: the one the patrol asks for after its mail
// phase takes this patrol's mail only, the menu's takes all mail.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/Messages.h"
#include "framework/TestUiServices.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "store/Assist.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/StoreDocument.h"

namespace {

// Each test gets two received mails, one stamped with the current patrol number and one with the
// number before it, and a rule that files both into m_folder. The sort's choice therefore rests on
// the patrol number alone. The members are destroyed in reverse order, so the frame goes before
// the link, pump and queue it uses.
class MailSortCommands : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        SetUserFolderString(m_data.path().toStdString() + "/");
        SetStoreDocument(&m_doc);  // the lists find their body files through it
        m_doc.SetUpNewMember();
        m_folder = m_doc.NewMailFolder(PLACE_MAIL);
        ASSERT_GE(m_folder, 0);
        auto rule = std::make_unique<CAssist>();
        // The destination is a reference taken from the place tree, not the index that
        // NewMailFolder returned.
        rule->m_nDestination = m_doc.GetPlaceTree()->GetRef2(m_folder);  // every mail
        m_doc.GetReceiveRules().push_back(std::move(rule));
        CItemArray* inbox = m_doc.LoadContents2(m_doc.GetItem(PLACE_RECEIVED_MAIL));
        ASSERT_NE(inbox, nullptr);
        for (const int32_t patrol : {m_doc.GetPatrolNumber() - 1, m_doc.GetPatrolNumber()}) {
            const int32_t i = inbox->InsertItemEx(0, 0, 0, "", "mail", KIND_RECEIVED_MAIL, 0, 0, "", "", 0, 0);
            inbox->GetItem(i)->m_nPatrol = patrol;
        }
        m_doc.ReleaseContents(inbox);
        GetApp().SetCurrentDoc(&m_doc);
        m_frame = std::make_unique<CMainFrame>(m_queue, m_link);
    }
    void TearDown() override
    {
        // The document stops being current before the frame goes. What the frame left in the queue
        // is run while m_doc still exists, and only then are the global settings put back.
        GetApp().ClearCurrentDoc(&m_doc);
        m_frame.reset();
        m_queue.RunUntilIdle();
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    int32_t CountIn(int32_t place)
    {
        CItemArray* list = m_doc.LoadContents2(m_doc.GetItem(place));
        // One entry of the list is no mail, hence the minus one; a list that cannot be loaded
        // counts as -1, which no expectation takes for an empty folder.
        const int32_t count = list != nullptr ? list->GetCount() - 1 : -1;
        m_doc.ReleaseContents(list);
        return count;
    }

    CTestUiScope m_scope;
    QTemporaryDir m_profile, m_data;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    FakeLink m_link;
    CKavDoc m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    int32_t m_folder = -1;
};

}  // namespace

TEST_F(MailSortCommands, ThePatrolsSortTakesItsOwnMailTheMenusAll)
{
    // The counts build on each other: wParam 2 moves no received mail, wParam 1 moves the one from
    // this patrol (0 to 1).
    m_frame->SendMessage(WM_KAV_MAILSORT, 2, 0);  // the sent mail only
    EXPECT_EQ(CountIn(m_folder), 0);
    m_frame->SendMessage(WM_KAV_MAILSORT, 1, 0);
    EXPECT_EQ(CountIn(m_folder), 1);
    EXPECT_EQ(CountIn(PLACE_RECEIVED_MAIL), 1);

    ASSERT_TRUE(m_frame->QueryCommandState(ID_EDIT_SORT_RECEIVED).m_bEnabled);
    // The menu's sort takes the mail the patrol's sort left behind, so the folder goes from 1 to 2
    // and the inbox from 1 to 0.
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_EDIT_SORT_RECEIVED));
    EXPECT_EQ(CountIn(m_folder), 2);
    EXPECT_EQ(CountIn(PLACE_RECEIVED_MAIL), 0);
}
