// The address book in the running program: the main window's command opens
// its one window, the browser adds a mail's sender to it, and a double click
// on an address starts a new mail to it when no Properties window takes it.

#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/Codepage.h"
#include "shell/AddrbookCommands.h"
#include "shell/AddrbookFrame.h"
#include "shell/AddrbookListView.h"
#include "shell/BrowserCommands.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/AddrArray.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

// Starts the whole program logged in as a new member for each test. The helpers reach the document
// and main window of that program, so they work only between SetUp and TearDown.
class AddrbookShell : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        // The member must exist before the program starts, since the start argument logs in with
        // this same ID and password.
        CreateMember("KAV00001", "pass1234");
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        ASSERT_NE(app.GetDocument(), nullptr);
        app.GetMainFrame()->resize(1000, 700);
        RunEventsFor(20);
    }
    void TearDown() override { DestroyApp(); }
    CKavDoc& Doc() { return *App().GetDocument(); }
    CMainFrame& Main() { return *App().GetMainFrame(); }
    // Puts a mail at the end of the received mail and returns its index, which ShowPlace takes to
    // select it. The sender's name and address are stored apart: the name goes in with the item,
    // the address into m_strText.
    int32_t AddReceivedMail(const char* handle, const char* address)
    {
        CItemArray* inbox = Doc().LoadContents2(Doc().GetItem(PLACE_RECEIVED_MAIL));
        EXPECT_NE(inbox, nullptr);
        const int32_t i = inbox->InsertItemEx(0, 0, 0, "", "mail", KIND_RECEIVED_MAIL, 0, 0, "", Sjis(handle).c_str(), 0, 0);
        inbox->GetItem(i)->m_strText = address;
        // The list is marked as changed before it is handed back. Each LoadContents2 is paired
        // with a ReleaseContents once the list is no longer used.
        inbox->m_bModified = 1;
        Doc().ReleaseContents(inbox);
        return i;
    }
    // Gives -1 if the list could not be loaded, to tell that from an empty one.
    int32_t SentMailCount()
    {
        CItemArray* sent = Doc().LoadContents2(Doc().GetItem(PLACE_SENT_MAIL));
        const int32_t count = sent != nullptr ? sent->GetCount() : -1;
        Doc().ReleaseContents(sent);
        return count;
    }
};

}  // namespace

TEST_F(AddrbookShell, TheBrowserAddsAMailsSenderAndTheBookStartsAMailToIt)
{
    // The blanks around name and address are there on purpose: the address book must store both
    // without them.
    const int32_t mail = AddReceivedMail(" 山田 ", " yamada@example.jp");
    // Opens the browser on this mail and makes it the active window, whose selected mail the add
    // command then takes.
    Doc().ShowPlace(PLACE_RECEIVED_MAIL, mail, false);
    RunEventsFor(20);
    auto* browser = dynamic_cast<CSplitterFrame*>(Main().GetMdiArea()->activeSubWindow());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(Main().GetAddressBook(), nullptr);
    ASSERT_TRUE(Main().ExecuteCommand(ID_ADD_TO_ADDRESS_BOOK));
    CAddrbookFrame* book = Main().GetAddressBook();
    ASSERT_NE(book, nullptr) << "the command opens the window";
    EXPECT_TRUE(book->isVisible());
    const CAddrArray& addresses = *Doc().GetAddrBook();
    // The new address is the second entry, at index 1; index 0 is held by another one.
    ASSERT_EQ(addresses.GetCount(), 2);
    EXPECT_EQ(Cp932ToUtf8(addresses.GetAt(1)->m_strName), "山田") << "trimmed";
    EXPECT_EQ(addresses.GetAt(1)->m_strAddress, "yamada@example.jp");
    EXPECT_TRUE(Main().ExecuteCommand(ID_FILE_ADDRBOOK));
    EXPECT_EQ(Main().GetAddressBook(), book) << "one window";

    CAddrbookListView& list = *book->GetListView();
    // The list is asked for the row of address 1, as a row number need not equal the address's
    // index. A negative row would mean that it is not shown.
    const int row = list.RowOf(1);
    ASSERT_GE(row, 0);
    const int32_t before = SentMailCount();
    // Queued before the double click, because the question comes up and is answered while the
    // click is being handled.
    ui->QueueReply(IDYES);
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the list itself.
    const QRect cell = list.visualItemRect(list.topLevelItem(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    RunEventsFor(20);
    EXPECT_TRUE(ui->WasAsked(IDS_ADDR_NEW_MAIL));
    ASSERT_EQ(SentMailCount(), before + 1) << "a new mail reservation";
    CItemArray* sent = Doc().LoadContents2(Doc().GetItem(PLACE_SENT_MAIL));
    ASSERT_NE(sent, nullptr);
    // The new reservation is the last item, and its m_strText holds the name of the person it is
    // addressed to.
    EXPECT_EQ(Cp932ToUtf8(std::string(sent->GetItem(sent->GetCount() - 1)->m_strText)), "山田");
    Doc().ReleaseContents(sent);

    book->close();
    // The events run before the check, so that work left over from closing the window is done by
    // then.
    RunEventsFor(20);
    EXPECT_EQ(Main().GetAddressBook(), nullptr) << "the main window forgets a closed book";
}

// A room message names its sender by the user ID in its code, which the
// address book takes.
TEST_F(AddrbookShell, AMessagesSenderIsTheIDOfItsCode)
{
    CItemArray& tree = *Doc().GetPlaceTree();
    const int32_t forum = tree.AddForum(PLACE_FORUMS, "FA", "FA");
    // AddForum has already made the conference folder, so it is looked up by kind and the room is
    // put in by hand.
    const int32_t folder = tree.FindChildByKind(forum, KIND_CONFERENCE_FOLDER);
    const int32_t room = tree.InsertItem(folder, 1, 0, "FA", Sjis("雑談").c_str(), KIND_CONFERENCE_ROOM, 0);
    // The room's path is built from its folder's and set before its contents are loaded below.
    tree.SetPath(room, tree.GetPathName(folder) + "/1");
    CItemArray* list = Doc().LoadContents2(Doc().GetItem(room));
    ASSERT_NE(list, nullptr);
    // The message has both a code, KAV00021, and a sender's name. They differ, so the test shows
    // which of them becomes the address.
    const int32_t message =
        list->InsertItemEx(0, 5, 0, "KAV00021", Sjis("こんにちは").c_str(), KIND_MESSAGE, 0, 0, "", Sjis("たろう").c_str(), 0, 0);
    list->m_bModified = 1;
    Doc().ReleaseContents(list);
    Doc().ShowPlace(room, message, false);
    RunEventsFor(20);

    ASSERT_TRUE(Main().ExecuteCommand(ID_ADD_TO_ADDRESS_BOOK));
    const CAddrArray& addresses = *Doc().GetAddrBook();
    ASSERT_EQ(addresses.GetCount(), 2);
    // The code was taken as it stands, not the name shown with the message.
    EXPECT_EQ(addresses.GetAt(1)->m_strAddress, "KAV00021");
}
