// The jump to a room and number, the download reservation by library and file
// number, and the library and user-ID links of a message, on a forum with two
// rooms (one of them the host's own, numbered above 20) and a library.

#include "BrowserFixture.h"

#include <QLabel>

#include "SheetTestSupport.h"
#include "framework/CmdTarget.h"
#include "shell/JumpNumber.h"

namespace {

// Command numbers as OnCmdMsg takes them, both to run a command and to ask for its state.
constexpr uint32_t ID_JUMP = 32963;
constexpr uint32_t ID_RESERVE_DOWNLOAD = 32984;

// Works on a new member's tree and not on that of BrowserFixture::SetUp, which is not called. That
// makes the PLACE_ constants usable as indexes, but m_mail, m_patio, m_folder and m_trash stay -1
// here.
class JumpTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        const int32_t rooms = StartNewMemberWithForum();
        CItemArray& tree = *m_doc->GetPlaceTree();
        m_libraries = tree.FindChildByKind(m_forum, KIND_LIBRARY_FOLDER);
        m_room = tree.InsertItem(rooms, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        // Number 25 puts this room above 20, where a missing message is not offered as a
        // reservation.
        m_hostRoom = tree.InsertItem(rooms, 25, 0, "FABC", Sjis("案内").c_str(), KIND_CONFERENCE_ROOM, 0);
        m_library = tree.InsertItem(m_libraries, 3, 0, "FABC", Sjis("ﾗｲﾌﾞﾗﾘ３").c_str(), KIND_LIBRARY, 0);
        FillRoom();
        CItemArray* files = m_doc->LoadContents2(m_doc->GetItem(m_library));
        ASSERT_NE(files, nullptr);
        // File number 4 is the one the library already holds; the tests use 12 and 20 for files
        // that are missing.
        m_file = AddEntry(*files, 0, 4, "写真集", "本文\r\n", KIND_LIBRARY_FILE_FIRST);
        files->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(files));
        m_doc->ReleaseContents(files);
        m_area.resize(900, 640);
        m_area.show();
        m_frame = OpenBrowser();
    }

    // A negative entry selects the place alone, for places such as folders where no message is to
    // be chosen.
    void Show(int32_t place, int32_t entry)
    {
        ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(place));
        if (entry >= 0)
            ASSERT_TRUE(m_frame->GetSubView()->SelectMessage(entry));
    }
    bool Enabled(uint32_t id)
    {
        // Passing a CCmdUI asks for the state of the command without running it; with a null
        // pointer the same call runs it. The EXPECT also catches a command that nobody handles.
        CCmdUI ui(id);
        EXPECT_TRUE(m_frame->OnCmdMsg(id, &ui)) << id;
        return ui.m_bEnabled;
    }
    // The member types a room and a number into the sheet and presses OK; the
    // presets are kept for the test to look at.
    void Answer(int room, int number)
    {
        // Has to be queued before the command that opens the sheet. The handler reads the presets
        // before it overwrites the fields, and copies room and number because it runs after Answer
        // has returned.
        m_answers.Queue([this, room, number](CMyPropertySheet& sheet) {
            m_caption = sheet.windowTitle();
            CJumpNumber* page = PageOf<CJumpNumber>(sheet);
            ASSERT_NE(page, nullptr);
            m_presets = {page->RoomEdit()->value(), page->NumberEdit()->value()};
            m_roomLabel = page->RoomLabel()->text();
            page->RoomEdit()->setValue(room);
            page->NumberEdit()->setValue(number);
            sheet.PressOk();
        });
    }
    // The shown place and entry number.
    std::pair<int32_t, int32_t> Shown() const
    {
        // Gives the entry's number and not its index in the list, so results can be compared with
        // the numbers typed into the sheet; -1 means no entry is shown.
        const CItem* entry = m_frame->GetCurrentMessageRecord();
        return {m_frame->GetPlaceView()->GetSelectedIndex(), entry != nullptr ? entry->m_nNumber : -1};
    }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    SheetAnswers m_answers;
    CSplitterFrame* m_frame = nullptr;
    int32_t m_libraries = -1, m_hostRoom = -1, m_library = -1, m_file = -1;
    QString m_caption, m_roomLabel;
    std::pair<int, int> m_presets;
};

}  // namespace

TEST_F(JumpTest, CommandsAreOfferedWhereTheyApply)
{
    // Both commands apply in a library and in the library folder, a conference room takes the jump
    // only, and a forum or the received mail takes neither.
    const struct {
        int32_t place;
        bool jump, download;
    } cases[] = {
        {m_room, true, false},     {m_library, true, true},         {m_libraries, true, true},
        {m_forum, false, false},   {PLACE_RECEIVED_MAIL, false, false},
    };
    for (const auto& c : cases) {
        Show(c.place, -1);
        EXPECT_EQ(Enabled(ID_JUMP), c.jump) << c.place;
        EXPECT_EQ(Enabled(ID_RESERVE_DOWNLOAD), c.download) << c.place;
    }
}

TEST_F(JumpTest, JumpGoesToTheNumberInAnotherRoomOfTheForum)
{
    Show(m_room, m_second);
    // The window shows message 3 of room 1, so the sheet opens with 1 and 3; the answer then leads
    // to message 1 of the same room.
    Answer(1, 1);
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_JUMP, nullptr));
    EXPECT_EQ(m_caption, QString::fromUtf8("ｼﾞｬﾝﾌﾟ"));
    EXPECT_EQ(m_roomLabel, QString::fromUtf8("会議室(&R):"));
    EXPECT_EQ(m_presets, std::make_pair(1, 3));  // the shown room and entry
    EXPECT_EQ(Shown(), std::make_pair(m_room, 1));
    EXPECT_EQ(Ui().AskedCount(), 0u);

    // Cancel changes nothing.
    m_answers.Queue([](CMyPropertySheet& sheet) { sheet.PressCancel(); });
    m_frame->OnJump();
    EXPECT_EQ(Shown(), std::make_pair(m_room, 1));
}

TEST_F(JumpTest, AMissingMessageIsOfferedAsAReadReservation)
{
    Show(m_room, m_first);
    // On No the list must stay as it was, which also leaves number 9 missing for the second round.
    Ui().QueueReply(IDNO);
    Answer(1, 9);
    m_frame->OnJump();
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1051});
    EXPECT_EQ(m_frame->GetCurrentPlace()->FindByNumber(9), -1);

    Ui().QueueReply(IDYES);
    Answer(1, 9);
    m_frame->OnJump();
    CItemArray& list = *m_frame->GetCurrentPlace();
    const int32_t added = list.FindByNumber(9);
    // FindByNumber gives -1 for a miss, and index 0 is the parent of the top-level entries, so a
    // real entry lies above 0.
    ASSERT_GT(added, 0);
    EXPECT_EQ(list.GetKind(added), KIND_MESSAGE);
    // A read reservation in a room is state 2; the download reservations of a library further down
    // are state 4.
    EXPECT_EQ(list.GetItem(added)->m_nReserve, 2);
    EXPECT_EQ(std::string(list.GetItem(added)->m_szTitle), Sjis("読む予約をしたﾒｯｾｰｼﾞ"));
    EXPECT_EQ(Shown(), std::make_pair(m_room, 9));
}

TEST_F(JumpTest, TheHostsOwnRoomsTakeNoReservationAndUnknownRoomsStay)
{
    Show(m_room, m_first);
    // The window still moves to room 25 and message 1099 comes up, but no entry is added for
    // number 9.
    Answer(25, 9);
    m_frame->OnJump();
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1099});
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_hostRoom);
    EXPECT_EQ(m_frame->GetCurrentPlace()->FindByNumber(9), -1);

    Ui().Clear();
    Show(m_room, m_first);
    Answer(7, 1);  // no room 7 in this forum
    m_frame->OnJump();
    EXPECT_EQ(Shown(), std::make_pair(m_room, 1));
    EXPECT_EQ(Ui().AskedCount(), 0u);
}

TEST_F(JumpTest, DownloadReservationReservesAFileWithoutAsking)
{
    Show(m_libraries, -1);
    // 3 is the library's number and 12 a file it does not hold, so the command has to find the
    // library below the folder and add the entry there.
    Answer(3, 12);
    m_frame->OnReserveDownloadCmd();
    EXPECT_EQ(m_caption, QString::fromUtf8("ﾀﾞｳﾝﾛｰﾄﾞ予約"));
    EXPECT_EQ(m_roomLabel, QString::fromUtf8("ﾗｲﾌﾞﾗﾘ(&L)"));
    EXPECT_EQ(m_presets, std::make_pair(0, 1));  // a library folder has no number
    EXPECT_EQ(Ui().AskedCount(), 0u);
    CItemArray& list = *m_frame->GetCurrentPlace();
    // The current place is now the library itself, no longer the folder the command started from.
    EXPECT_EQ(list.GetOwner(), m_doc->GetItem(m_library));
    const int32_t added = list.FindByNumber(12);
    ASSERT_GT(added, 0);
    EXPECT_EQ(list.GetKind(added), KIND_LIBRARY_FILE_FIRST);
    EXPECT_EQ(list.GetItem(added)->m_nReserve, 4);
    EXPECT_EQ(std::string(list.GetItem(added)->m_szTitle), Sjis("ﾀﾞｳﾝﾛｰﾄﾞ予約したﾌｧｲﾙ"));

    // A file the list holds is reserved where it is.
    Answer(3, 4);
    m_frame->OnReserveDownloadCmd();
    // With library 3 shown its number is preset, while the file number starts at 1 again; the jump
    // sheet presets the number of the shown entry instead.
    EXPECT_EQ(m_presets, std::make_pair(3, 1));
    EXPECT_EQ(Shown(), std::make_pair(m_library, 4));
    EXPECT_EQ(list.GetItem(list.FindByNumber(4))->m_nReserve, 4);
}

TEST_F(JumpTest, LibraryAndUserIdLinksOfAMessage)
{
    Show(m_room, m_first);
    // "DL#3-20" names library 3 and file 20. The library does not hold that file, so following the
    // link adds an entry for it and reserves it, with no question asked.
    m_frame->GetMsgView()->ExecuteLink({"DL#3-20", ATTR_LIBRARY_REF});
    ASSERT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_library);
    EXPECT_EQ(Shown(), std::make_pair(m_library, 20));
    EXPECT_EQ(m_frame->GetCurrentMessageRecord()->m_nReserve, 4);

    // A file number alone is a file of the library shown.
    m_frame->GetMsgView()->ExecuteLink({"LIB#4", ATTR_LIBRARY_REF});
    EXPECT_EQ(Shown(), std::make_pair(m_library, 4));
    EXPECT_EQ(m_frame->GetCurrentMessageRecord()->m_nReserve, 4);
    EXPECT_EQ(Ui().AskedCount(), 0u);

    m_frame->GetMsgView()->ExecuteLink({"ABC12345", ATTR_USER_ID});
    // A user ID leads to the sent mail, where a new mail to send is shown with the ID as its text.
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), PLACE_SENT_MAIL);
    const CItem* mail = m_frame->GetCurrentMessageRecord();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->m_nKind, KIND_MAIL_TO_SEND);
    EXPECT_EQ(mail->m_strText, "ABC12345");
}
