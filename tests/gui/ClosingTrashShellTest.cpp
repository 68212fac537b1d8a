// Closing the program with the auto-delete on: the member's Cancel keeps the
// window open without a word about a failed save, Yes runs the rules behind
// the progress window, and the trash is emptied on the way out; the next
// start finds the result in the member's files.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "shell/MainFrame.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/KindTables.h"

namespace {

constexpr int64_t FILETIME_PER_DAY = 864000000000LL;
constexpr uint32_t MSG_SAVE_FAILED = 28731;

class ClosingTrashShell : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        CreateMember("KAV00001", "pass1234");
        Open();
    }
    void Open()
    {
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        m_doc = app.GetDocument();
        ASSERT_NE(m_doc, nullptr);
    }
    // Received mails dated so many days ago; the list is saved with them.
    void AddMails(std::initializer_list<int> ages)
    {
        CItemArray* list = m_doc->LoadContentsAt(PLACE_RECEIVED_MAIL);
        ASSERT_NE(list, nullptr);
        int n = 1;
        for (const int age : ages) {
            const int32_t i = list->InsertItemEx(0, n++, 0, "", "mail", KIND_RECEIVED_MAIL, 0, 0, "ABC00001", "", 0, 0);
            list->GetItem(i)->m_ftTime = GetLocalFileTime() - age * FILETIME_PER_DAY;
        }
        list->m_bModified = 1;
        m_doc->ReleaseContents(list);
    }
    int32_t Mails()
    {
        CItemArray* list = m_doc->LoadContentsByIndex(PLACE_RECEIVED_MAIL, false);
        const int32_t n = list ? list->GetCount() - 1 : -1;
        m_doc->ReleaseContents(list);
        return n;
    }

    CKavDoc* m_doc = nullptr;
};

TEST_F(ClosingTrashShell, TheAutoDeleteRunsOnClosingAndTheTrashIsEmptied)
{
    AddMails({40, 2});
    CItemArray* list = m_doc->LoadContentsByIndex(PLACE_RECEIVED_MAIL, false);
    ASSERT_TRUE(m_doc->DoDeleteItems(list, EntryOperation{SELECT_ONE, false, APPLY_TRASH, list->GetCount() - 1, -1},
                                     true, true));
    m_doc->ReleaseContents(list);
    ASSERT_FALSE(m_doc->IsTrashEmpty());
    const int32_t mails = Mails();
    m_doc->m_bAutoDeleteOn = true;
    m_doc->m_bConfirmAutoDelete = true;
    m_doc->m_bEmptyTrashOnExit = true;
    m_doc->m_nDefaultDeleteRule[static_cast<size_t>(KindToDeleteIndex(KIND_RECEIVED_MAIL_FOLDER))] =
        static_cast<int32_t>(m_doc->GetDeleteRules()->GetIdAt(1));  // 30 days
    ui->Clear();

    ui->QueueReply(IDCANCEL);
    EXPECT_FALSE(CloseMainWindow()) << "Cancel keeps the program open";
    EXPECT_FALSE(ui->WasAsked(MSG_SAVE_FAILED));
    EXPECT_EQ(Mails(), mails);

    ui->QueueReply(IDYES);
    EXPECT_TRUE(CloseMainWindow());
    DestroyApp();
    Open();
    EXPECT_EQ(Mails(), mails - 1) << "the mail of 40 days went";
    EXPECT_TRUE(m_doc->IsTrashEmpty());
    EXPECT_NE(m_doc->m_ftAutoDelete, 0);
    ui->QueueReply(IDNO);  // not due again so soon: no question, but answered if asked
    EXPECT_TRUE(CloseMainWindow());
}

}  // namespace
