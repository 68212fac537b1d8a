// The browser's commands on the selected place: adding it to the favorites,
// rebuilding its list, and new reservations shown in a new window.

#include "BrowserFixture.h"

#include <QLineEdit>
#include <sys/stat.h>

#include "framework/CmdTarget.h"
#include "shell/FavoriteDlg.h"

namespace {

constexpr uint32_t ID_ADD_TO_FAVORITES = 32917;
constexpr uint32_t ID_REBUILD = 33019;
constexpr uint32_t ID_NEW_MAIL = 32786;

class PlaceCommandsTest : public BrowserFixture {
protected:
    // The second room gets a single saved message and thus files of its own, which the rebuild
    // test needs. The window is opened last, so its tree is built with both rooms in place.
    void SetUp() override
    {
        const int32_t rooms = StartNewMemberWithForum();
        CItemArray& tree = *m_doc->GetPlaceTree();
        m_room = tree.InsertItem(rooms, 1, 0, "FABC", Sjis("会議室１").c_str(), KIND_CONFERENCE_ROOM, 0);
        FillRoom();
        m_room2 = tree.InsertItem(rooms, 2, 0, "FABC", Sjis("会議室２").c_str(),
                                  KIND_CONFERENCE_ROOM, 0);
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_room2));
        ASSERT_NE(list, nullptr);
        AddEntry(*list, 0, 1, "発言", "本文\r\n");
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
        m_favorites = tree.FindChildByKind(0, KIND_FAVORITES);
        m_area.resize(900, 640);
        m_area.show();
        m_frame = OpenBrowser();
    }
    // The runner is static and may hold a lambda that refers to a test's local variables, so it is
    // cleared before anything else is taken down.
    void TearDown() override
    {
        CFavoriteDlg::SetRunner(nullptr);
        BrowserFixture::TearDown();
    }
    // With a CCmdUI the command is only asked for its state; with nullptr, as elsewhere in these
    // tests, it is carried out. A command nobody handles is recorded as a failure.
    bool Enabled(uint32_t id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(m_frame->OnCmdMsg(id, &ui)) << id;
        return ui.m_bEnabled;
    }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    CSplitterFrame* m_frame = nullptr;
    int32_t m_favorites = -1, m_room2 = -1;
};

}  // namespace

TEST_F(PlaceCommandsTest, APlaceAddedToTheFavoritesGetsAShortcutThere)
{
    ASSERT_GE(m_favorites, 0);
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(m_room));
    QString preset;
    // Takes the place of the modal loop: it plays the member's part and returns the button code.
    // The code is derived from the dialog's result because accept() can be refused, as the second
    // half of this test shows.
    CFavoriteDlg::SetRunner([&](CFavoriteDlg& dialog) {
        dialog.show();
        preset = dialog.TitleEdit()->text();
        dialog.TitleEdit()->setText(QString::fromUtf8("よく見る部屋"));
        dialog.accept();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_ADD_TO_FAVORITES, nullptr));
    EXPECT_EQ(preset, QString::fromUtf8("会議室１"));
    const CItemArray& tree = *m_doc->GetPlaceTree();
    const int32_t shortcut = tree.GetFirstChild(m_favorites);
    ASSERT_GT(shortcut, 0);
    EXPECT_EQ(tree.GetKind(shortcut), KIND_SHORTCUT);
    EXPECT_EQ(std::string(tree.GetItem(shortcut)->m_szTitle), Sjis("よく見る部屋"));
    EXPECT_EQ(m_doc->ResolveShortcut(tree.GetItem(shortcut)), m_room);
    EXPECT_TRUE(m_frame->GetPlaceView()->SelectItem(shortcut));  // the tree shows it

    // An empty title or Cancel adds nothing.
    CFavoriteDlg::SetRunner([](CFavoriteDlg& dialog) {
        dialog.show();
        dialog.TitleEdit()->clear();
        dialog.accept();
        EXPECT_FALSE(dialog.result() == QDialog::Accepted);
        dialog.reject();
        return IDCANCEL;
    });
    // The check above moved the selection to the shortcut, so the room is chosen again. Without a
    // next sibling after the shortcut, nothing was added behind it.
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(m_room));
    EXPECT_EQ(m_frame->OnAddToFavorites(), -1);
    EXPECT_EQ(tree.GetNextSibling(shortcut), -1);
}

// Three runs: refused, carried out, and without a message file. The replies are queued in the
// order of the questions, and the record is cleared between runs so that each list of asked ids
// starts empty.
TEST_F(PlaceCommandsTest, RebuildMakesTheListAnewFromItsMessageFile)
{
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(m_forum));
    EXPECT_FALSE(Enabled(ID_REBUILD));  // forums keep no messages of their own
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(m_room));
    EXPECT_TRUE(Enabled(ID_REBUILD));
    const std::string body = m_doc->MakeContentsPath("FABC", KIND_CONFERENCE_ROOM, 1, 0);
    struct stat st {};
    ASSERT_EQ(::stat(body.c_str(), &st), 0);

    Ui().QueueReply(IDNO);
    m_frame->OnRebuild();
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{1173});
    EXPECT_EQ(::stat(body.c_str(), &st), 0);
    // After No, message 3 still has its old index, so the list was not remade.
    EXPECT_EQ(m_frame->GetCurrentPlace()->FindByNumber(3), m_second);

    Ui().Clear();
    Ui().QueueReply(IDYES);
    m_frame->OnRebuild();
    const std::vector<CTestUiServices::Asked> asked = Ui().GetAsked();
    ASSERT_EQ(asked.size(), 2u);
    // Rebuilt or not, the old message file is kept where the member is told.
    EXPECT_TRUE(asked[1].request.textId == 1170 || asked[1].request.textId == 1171) << asked[1].request.textId;
    // The notice's first argument is the path of the kept file. It must differ from the working
    // path and exist on disk.
    const std::string saved = asked[1].request.args.at(0);
    EXPECT_NE(saved, body);
    EXPECT_EQ(::stat(saved.c_str(), &st), 0);
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_room);

    // Without a message file there is nothing to rebuild from.
    const int32_t room2 = m_room2;
    // The file is removed before the room is chosen. Agreeing to 1173 then leads to a second
    // question, 1172, which is declined.
    ASSERT_EQ(std::remove(m_doc->MakeContentsPath("FABC", KIND_CONFERENCE_ROOM, 2, 0).c_str()), 0);
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(room2));
    Ui().Clear();
    Ui().QueueReplies({IDYES, IDNO});
    m_frame->OnRebuild();
    EXPECT_EQ(Ui().AskedIds(), (std::vector<uint32_t>{1173, 1172}));
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), room2);
    // Either outcome is accepted: no list at all, or a list in which message 1 cannot be found.
    EXPECT_TRUE(m_frame->GetCurrentPlace() == nullptr || m_frame->GetCurrentPlace()->FindByNumber(1) < 0);
}

// Windows opened by the command are collected in the vector, which makes them countable. The room
// is chosen first so that the last line can tell whether the original window stayed where it was.
TEST_F(PlaceCommandsTest, WithNewWindowsOnANewReservationOpensAnotherBrowser)
{
    std::vector<CSplitterFrame*> opened;
    OpenNewWindowsInto(opened);
    ASSERT_TRUE(m_frame->GetPlaceView()->SelectItem(m_room));
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_NEW_MAIL, nullptr));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->GetPlaceView()->GetSelectedIndex(), PLACE_SENT_MAIL);
    ASSERT_NE(opened[0]->GetCurrentMessageRecord(), nullptr);
    EXPECT_EQ(opened[0]->GetCurrentMessageRecord()->m_nKind, KIND_MAIL_TO_SEND);
    EXPECT_EQ(m_frame->GetPlaceView()->GetSelectedIndex(), m_room);
}
