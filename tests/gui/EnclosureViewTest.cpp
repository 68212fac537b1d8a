// The message frame with its header bar and toolbar, and the attachment list
// below it: received MIME mail shows its attachments as records, entries with
// attached files show the files; opening, saving, deleting and renaming.

#include <QMenu>
#include <QSplitter>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <map>

#include <QTemporaryDir>

#include <cstring>

#include "BrowserFixture.h"
#include "ShellTestSupport.h"
#include "common/CrLf.h"
#include "framework/AppState.h"
#include "mailtext/MimeMessage.h"
#include "platform/Profile.h"
#include "shell/EnclosureView.h"
#include "shell/FlatToolBar.h"
#include "shell/MainFrame.h"
#include "shell/MsgFrame.h"
#include "shell/ToolBarButtons.h"
#include "store/ShellServices.h"

namespace {

namespace fs = std::filesystem;

// Answers the program's shell calls without starting a program or showing a file dialog. What was
// asked is kept in fields for the tests to check, and the replies come from fields that a test
// sets beforehand.
class FakeShell : public IShellServices {
public:
    // The path is noted even when the reply is failure, so opened lists attempts and not
    // successes.
    bool OpenWithShell(const std::string& path, const std::string&) override
    {
        opened.push_back(path);
        return openSucceeds;
    }
    void OpenWithShellAsync(const std::string& path) override { opened.push_back(path); }
    // Reports 0 but touches no file. A file that a test finds gone was therefore not removed
    // through here.
    int DeleteToRecycleBin(const std::string&) override { return 0; }
    std::string BrowseForSaveFile(const std::string& fileName, const std::string& startFolder) override
    {
        offered = fileName;
        return chosen;
    }
    // An empty toAdd, the initial state, plays a member who cancels the dialog.
    std::string BrowseForOpenFile(const std::string& startFolder) override
    {
        openedIn = startFolder;
        return toAdd;
    }
    std::string GetKeyName(uint32_t) override { return {}; }
    std::vector<AccelEntry> LoadAccelerators(uint32_t) override { return {}; }
    int GetWheelScrollLines() override { return 3; }

    std::vector<std::string> opened;
    bool openSucceeds = true;
    std::string chosen, offered;
    std::string toAdd, openedIn;
};

// The first part has no name and becomes the message body, while the two named parts become
// attachments. One name carries "../" to check that a sender's folder part is dropped. The lines
// end in a bare line feed here and get their CR LF from WithCrLf when the mail is stored.
const char* kMimeMail =
    "From: Taro <taro@example.jp>\n"
    "Subject: files\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\n"
    "\n"
    "--b1\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "\n"
    "Two files are attached.\n"
    "--b1\n"
    "Content-Type: application/octet-stream; name=\"../secret.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "aGVsbG8gd29ybGQ=\n"
    "--b1\n"
    "Content-Type: text/plain; name=\"note.txt\"\n"
    "\n"
    "a note\n"
    "--b1--\n";

// Puts three mails into the mail place: one in MIME with two attachments, one of plain text and
// one whose attachment is a file on disk. The tests hold them by the index that AddMail returned,
// which stays good while more entries are inserted.
class EnclosureTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        SetMailParser(&GetMimeMailParser());
        SetShellServices(&m_shell);
        CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_mail));
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its mails.
        ASSERT_NE(list, nullptr);
        m_mime = AddMail(*list, "files", "\x0c\r\n" + WithCrLf(kMimeMail), ITEM_FORWARDED);
        m_plain = AddMail(*list, "plain", WithCrLf("just text\n"), 0);
        m_files = AddMail(*list, "received file", WithCrLf("a binary mail\n"), ITEM_BINARY);
        list->GetItem(m_files)->m_strPath = m_dir + "/DOWN/one.dat";
        // The path was assigned straight to the item, so the list is marked as changed by hand
        // before it is saved.
        list->m_bModified = 1;
        ASSERT_TRUE(m_doc->SaveContents(list));
        m_doc->ReleaseContents(list);
        // The folder must exist first, because opening an ofstream does not create one.
        fs::create_directories(m_dir + "/DOWN");
        std::ofstream(m_dir + "/DOWN/one.dat") << "payload";
    }
    void TearDown() override
    {
        // The shell is a member of the fixture, so the global pointer to it is cleared before it
        // is destroyed.
        SetShellServices(nullptr);
        SetMailParser(nullptr);
        BrowserFixture::TearDown();
    }

    // Writes the body to the list's data file, then adds an entry that points to it by offset and
    // length. Returns the index of the new entry.
    int32_t AddMail(CItemArray& list, const char* title, const std::string& body, uint32_t flags)
    {
        EXPECT_EQ(list.OpenDataFile(0), 0);
        // Read after opening and before writing, so it is where this body will begin.
        const int64_t offset = list.GetDataPosition();
        list.WriteDataText(body);
        list.CloseDataFile();
        const int32_t i = list.InsertItemEx(0, 0, static_cast<int32_t>(offset), "", title, KIND_RECEIVED_MAIL, 1,
                                            0, "ABC00001", "Taro", 0, 0);
        CItem& item = *list.GetItem(i);
        // The length is counted in bytes of the stored text, CR LF included, and has to match what
        // was written above.
        item.m_nLength = static_cast<int32_t>(body.size());
        // Added to the flags the insertion has set, which stay as they are.
        item.m_dwFlags |= flags;
        item.m_ftTime = 133'500'000'000'000'000ull;
        return i;
    }

    // Opens a new browser window on each call. The place must be selected before the message,
    // because the entry index belongs to that place's list, and the events then run so that the
    // message and its attachment list are up when the caller looks.
    CSplitterFrame* OpenMail(int32_t entry)
    {
        CSplitterFrame* frame = OpenBrowser();
        frame->GetPlaceView()->SelectItem(m_mail);
        EXPECT_TRUE(frame->GetSubView()->SelectMessage(entry));
        RunEventsFor(10);
        return frame;
    }

    std::vector<std::string> Labels(const CEnclosureView& view)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < view.GetItemCount(); ++i)
            labels.push_back(view.GetItemText(i));
        return labels;
    }

    FakeShell m_shell;
    int32_t m_mime = -1, m_plain = -1, m_files = -1;
};

}  // namespace

TEST_F(EnclosureTest, AMimeMailShowsItsBodyHeaderAndAttachments)
{
    CSplitterFrame* frame = OpenMail(m_mime);
    // Only the unnamed text part is the body. The second text part has a name and goes to the
    // attachment list.
    EXPECT_EQ(frame->GetMessageLine(0), "Two files are attached.");
    // Header fields are asked for by number: 167 holds the entry's title and 178 the sender.
    EXPECT_EQ(frame->GetMsgFrame()->GetHeaderText(167), "files");
    EXPECT_EQ(frame->GetMsgFrame()->GetHeaderText(178), "Taro");
    EXPECT_FALSE(frame->GetMsgFrame()->GetHeaderText(155).empty());
    CEnclosureView* view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // Sizes are whole kilobytes rounded down, so the few bytes of each attachment give 0KB.
    EXPECT_EQ(Labels(*view), (std::vector<std::string>{"secret.bin (0KB)", "note.txt (0KB)"}));

    // A mail without attachments takes the list away; the active list gives
    // way to the message view.
    frame->SetActivePane(4);
    RunEventsFor(10);
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(m_plain));
    RunEventsFor(10);
    EXPECT_EQ(frame->GetEnclosureView(), nullptr);
    EXPECT_EQ(frame->GetMessageLine(0), "just text");
    EXPECT_EQ(frame->GetMsgFrame()->GetHeaderText(167), "plain");
    // A renamed entry's header follows the hint.
    std::strcpy(frame->GetCurrentMessageRecord()->m_szTitle, "renamed");
    m_doc->UpdateAllViews(nullptr, HINT_ITEM_HEADER, nullptr);
    EXPECT_EQ(frame->GetMsgFrame()->GetHeaderText(167), "renamed");
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(m_mime));
    RunEventsFor(10);
    ASSERT_NE(frame->GetEnclosureView(), nullptr);
}

TEST_F(EnclosureTest, RecordsOpenAndSaveDecoded)
{
    CSplitterFrame* frame = OpenMail(m_mime);
    CEnclosureView* view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);

    // Opening writes a copy for the viewer into the program's own folder.
    view->OnOpen();
    ASSERT_EQ(m_shell.opened.size(), 1u);
    const fs::path copy = m_shell.opened[0];
    EXPECT_EQ(copy.filename(), "secret.bin");
    // The name in the mail was "../secret.bin". Had its folder part been kept, the copy would have
    // landed one level above this folder.
    EXPECT_EQ(copy.parent_path(), fs::path(GetPrivateTempFolder()));
    std::ifstream in(copy);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "hello world");
    fs::remove(copy);

    m_shell.chosen = m_dir + "/saved.bin";
    // With a null state OnCmdMsg carries the command out. With a CCmdUI it only reports whether
    // the command is available, as in the delete check at the end of this test.
    ASSERT_TRUE(view->OnCmdMsg(ID_ENCLOSURE_SAVE_AS, nullptr));
    EXPECT_EQ(m_shell.offered, "secret.bin");
    std::ifstream saved(m_shell.chosen);
    std::string content((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "hello world");
    // The folder of the last save is remembered with its closing slash and without the file name.
    EXPECT_EQ(m_doc->m_szSaveEnclosurePath, m_dir + "/");

    // A save into a folder that is not there: the member is told.
    m_shell.chosen = m_dir + "/no/such/folder/x.bin";
    view->OnSaveAs();
    EXPECT_TRUE(m_scope.Ui().WasAsked(1148));
    // Records are not deleted or renamed.
    CCmdUI state(ID_ENCLOSURE_DELETE);
    view->OnCmdMsg(ID_ENCLOSURE_DELETE, &state);
    EXPECT_FALSE(state.m_bEnabled);
}

// Each uuencoded line here has 63 bytes: a length character, 60 data characters and CR LF. Taking
// 3 off each of the 60 lines leaves 3600 characters, which decode to 2700 bytes, or 2KB. A base64
// line has 78 bytes and loses only its CR LF, so 4560 characters decode to 3420 bytes, or 3KB.
TEST_F(EnclosureTest, RecordSizesCountTheLineEndsOfTheirEncoding)
{
    std::string uu, b64;
    for (int i = 0; i < 60; ++i) {
        uu += "M" + std::string(60, 'A') + "\r\n";
        b64 += std::string(76, 'A') + "\r\n";
    }
    const AttachmentRecord uuRecord{uu, "a.bin", ATTACH_UUENCODE};
    const AttachmentRecord b64Record{b64, "b.bin", ATTACH_BASE64};
    EXPECT_EQ(CEnclosureView::RecordSizeKB(uuRecord), static_cast<int>((uu.size() - 3 * 60) * 3 / 4 / 1024));
    EXPECT_EQ(CEnclosureView::RecordSizeKB(b64Record), static_cast<int>((b64.size() - 2 * 60) * 3 / 4 / 1024));
    EXPECT_EQ(CEnclosureView::RecordSizeKB(AttachmentRecord{"", "c", ATTACH_PLAIN}), 0);
}

TEST_F(EnclosureTest, DeletingAReceivedFileAsksWhetherTheFileGoesToo)
{
    const std::string file = m_dir + "/DOWN/one.dat";
    struct Case {
        // Cancel changes nothing, No takes the name off the entry but leaves the file on disk, and
        // Yes removes both.
        int reply;
        bool nameStays, fileStays;
    } cases[] = {{IDCANCEL, true, true}, {IDNO, false, true}, {IDYES, false, false}};
    for (const Case& c : cases) {
        // Each round starts by putting back the file and the entry's path, since an earlier answer
        // may have taken them away. ShowMessage then builds the list from the restored path.
        std::ofstream(file) << "payload";
        CSplitterFrame* frame = OpenMail(m_files);
        frame->GetCurrentMessageRecord()->m_strPath = file;
        frame->ShowMessage(frame->GetCurrentIndex());
        CEnclosureView* view = frame->GetEnclosureView();
        ASSERT_NE(view, nullptr) << c.reply;
        // A received file is listed by its full path and without a size, unlike the files of a
        // composed entry.
        EXPECT_EQ(Labels(*view), std::vector<std::string>{file});
        // Queued first, because the question is asked and answered within OnDelete.
        m_scope.Ui().QueueReply(c.reply);
        view->OnDelete();
        RunEventsFor(10);
        EXPECT_TRUE(m_scope.Ui().WasAsked(18305));
        EXPECT_EQ(frame->GetCurrentMessageRecord()->m_strPath == file, c.nameStays) << c.reply;
        EXPECT_EQ(frame->GetEnclosureView() != nullptr, c.nameStays) << c.reply;
        EXPECT_EQ(fs::exists(file), c.fileStays) << c.reply;
        // Forgets the question just asked, so that the next round's WasAsked cannot be met by this
        // one.
        m_scope.Ui().Clear();
        delete frame;
    }
}

TEST_F(EnclosureTest, ComposedFilesAreListedWithTheirSizeAndDeletedInOrder)
{
    CSplitterFrame* frame = OpenMail(m_files);
    CItem* entry = frame->GetCurrentMessageRecord();
    // The kind decides how the path is read: for a mail to send it is a list of file names
    // separated by line feeds.
    entry->m_nKind = KIND_MAIL_TO_SEND;
    std::ofstream(m_dir + "/big.dat") << std::string(3000, 'x');
    entry->m_strPath = m_dir + "/big.dat\n" + m_dir + "/gone.txt\n" + m_dir + "/DOWN/one.dat";
    frame->ShowMessage(frame->GetCurrentIndex());
    CEnclosureView* view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    // 3000 bytes divided by 1024 gives 2KB. The missing gone.txt keeps its row with a size of 0.
    EXPECT_EQ(Labels(*view), (std::vector<std::string>{"big.dat (2KB)", "gone.txt (0KB)", "one.dat (0KB)"}));

    // A file that is gone cannot be opened.
    m_shell.openSucceeds = false;
    view->setCurrentRow(1);
    view->OnOpen();
    EXPECT_TRUE(m_scope.Ui().WasAsked(1105));

    view->setCurrentRow(2);
    view->OnDelete();
    RunEventsFor(10);
    // The view is asked for again after each deletion instead of using the old pointer, since the
    // deletion can take the list away, as the last one does.
    view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetItemCount(), 2);
    EXPECT_EQ(view->currentRow(), 1);  // the last went: the one before it
    EXPECT_FALSE(m_scope.Ui().WasAsked(18305));  // a composed entry's files stay
    EXPECT_TRUE(fs::exists(m_dir + "/DOWN/one.dat"));
    view->setCurrentRow(0);
    view->OnDelete();
    RunEventsFor(10);
    view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    // No row is set here: deleting row 0 left gone.txt as the single file, and it is the one that
    // goes now.
    view->OnDelete();
    RunEventsFor(10);
    EXPECT_EQ(frame->GetEnclosureView(), nullptr);
    // No separator may stay behind once the last name is gone.
    EXPECT_EQ(entry->m_strPath, "");
}

TEST_F(EnclosureTest, RenamingAReceivedFileMovesItUnlessTheNameIsTaken)
{
    CSplitterFrame* frame = OpenMail(m_files);
    CEnclosureView* view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    std::ofstream(m_dir + "/DOWN/taken.dat") << "other";
    view->OnCmdMsg(ID_ENCLOSURE_RENAME, nullptr);
    RunEventsFor(10);
    // Setting the item's text fires the list's change signal, as finishing an edit does. The new
    // name has no folder, so the file stays in DOWN, where taken.dat already exists.
    view->item(0)->setText("taken.dat");
    RunEventsFor(20);
    EXPECT_TRUE(m_scope.Ui().WasAsked(1107));
    EXPECT_EQ(frame->GetCurrentMessageRecord()->m_strPath, m_dir + "/DOWN/one.dat");

    // Fetched again after the refused rename, before a free name is tried in the same way.
    view = frame->GetEnclosureView();
    view->OnCmdMsg(ID_ENCLOSURE_RENAME, nullptr);
    RunEventsFor(10);
    view->item(0)->setText("renamed.dat");
    RunEventsFor(20);
    EXPECT_EQ(frame->GetCurrentMessageRecord()->m_strPath, m_dir + "/DOWN/renamed.dat");
    EXPECT_TRUE(fs::exists(m_dir + "/DOWN/renamed.dat"));
    EXPECT_FALSE(fs::exists(m_dir + "/DOWN/one.dat"));
}

TEST_F(EnclosureTest, NextAndPreviousPaneOrIconWalkTheIcons)
{
    CSplitterFrame* frame = OpenMail(m_mime);
    frame->SetActivePane(4);
    RunEventsFor(10);
    CEnclosureView* view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    view->setCurrentRow(0);
    view->OnCmdMsg(ID_NEXT_PANE_OR_ICON, nullptr);
    EXPECT_EQ(view->currentRow(), 1);
    // Already on the last icon, so the command leaves the list and goes round to pane 1.
    view->OnCmdMsg(ID_NEXT_PANE_OR_ICON, nullptr);
    RunEventsFor(10);
    EXPECT_EQ(frame->GetActivePane(), 1);
    // The list has to be made active again, because the step before moved on to another pane.
    frame->SetActivePane(4);
    view->setCurrentRow(1);
    view->OnCmdMsg(ID_PREV_PANE_OR_ICON, nullptr);
    EXPECT_EQ(view->currentRow(), 0);
    // The way back mirrors this: from the first icon it goes to pane 3, the one before the list.
    view->OnCmdMsg(ID_PREV_PANE_OR_ICON, nullptr);
    RunEventsFor(10);
    EXPECT_EQ(frame->GetActivePane(), 3);
}

TEST_F(EnclosureTest, TheMessageFramesBarsFollowTheirCommandsAndAreKept)
{
    CSplitterFrame* frame = OpenMail(m_plain);
    CMsgFrame* msg = frame->GetMsgFrame();
    EXPECT_TRUE(msg->IsHeaderBarVisible());
    EXPECT_TRUE(msg->IsToolBarVisible());
    // The commands go to the browser window, which passes them on to its message frame. Each one
    // switches its bar over, here from shown to hidden.
    frame->OnCmdMsg(ID_MSG_HEADER_BAR, nullptr);
    frame->OnCmdMsg(ID_MSG_TOOLBAR, nullptr);
    EXPECT_FALSE(msg->IsHeaderBarVisible());
    EXPECT_FALSE(msg->IsToolBarVisible());
    // Asking with a state does not switch the bar again. It reports no check mark for the hidden
    // bar.
    CCmdUI state(ID_MSG_HEADER_BAR);
    frame->OnCmdMsg(ID_MSG_HEADER_BAR, &state);
    EXPECT_EQ(state.m_nCheck, 0);
    // The bars are written to the shared defaults here. A new window reads them when it opens, so
    // the second one must come after this call.
    frame->SaveSettings();
    EXPECT_FALSE(GetBrowserDefaults().m_bHeaderBar);
    EXPECT_FALSE(GetBrowserDefaults().m_bToolbar);
    // A new window starts with the bars as the last one left them.
    CSplitterFrame* second = OpenBrowser();
    EXPECT_FALSE(second->GetMsgFrame()->IsHeaderBarVisible());
    EXPECT_FALSE(second->GetMsgFrame()->IsToolBarVisible());
}

// One button set for the message toolbars of all browser windows: a change in
// one is stored and every other takes it; without a stored set, the defaults.
TEST_F(EnclosureTest, EveryMessageToolbarShowsTheStoredButtons)
{
    QTemporaryDir profile;
    // An empty profile folder means no button set is stored, which the check for the defaults
    // relies on. The usual folder is set again at the end.
    CProfile::Instance().SetFolder(profile.path().toStdString());
    FakeLink link;
    CMessageQueue queue;
    // The queue and the link are declared before the main window that uses them, so they outlive
    // it.
    auto main = std::make_unique<CMainFrame>(queue, link);
    CWnd* previous = GetApp().GetMainWnd();
    GetApp().SetMainWnd(main.get());
    CSplitterFrame* one = OpenBrowser();
    CSplitterFrame* two = OpenBrowser();
    ASSERT_NE(one->GetMsgFrame()->GetToolBar(), nullptr);
    EXPECT_EQ(one->GetMsgFrame()->GetToolBar()->GetButtons(), CMsgFrame::DefaultButtons());
    EXPECT_EQ(one->GetMsgFrame()->GetToolBar()->GetButtons(),
              (std::vector<int>{43, 44, -1, 58, 59, -1, 62, 61, -1, 66, 65, -1, 69}));
    EXPECT_EQ(GetToolBarButton(43).id, 32921u);

    // SetButtons changes this one toolbar, SaveBarState stores the set, and the refresh makes the
    // other window take it. Without the store the refresh would have nothing new to hand on.
    one->GetMsgFrame()->GetToolBar()->SetButtons({58, 59});
    one->GetMsgFrame()->SaveBarState();
    m_doc->RefreshMessageViews();
    EXPECT_EQ(two->GetMsgFrame()->GetToolBar()->GetButtons(), (std::vector<int>{58, 59}));
    EXPECT_EQ(CProfile::Instance().GetProfileInt("Settings", "MsgBarsVersion", 0), 10);
    CSplitterFrame* three = OpenBrowser();
    EXPECT_EQ(three->GetMsgFrame()->GetToolBar()->GetButtons(), (std::vector<int>{58, 59}));

    // The windows go first, then the application gets its previous main window back, and only then
    // is this one destroyed. What is still queued runs last, while the queue exists.
    for (CMyChildFrame* f : CMyChildFrame::FramesOf(m_doc.get()))
        delete f;
    GetApp().SetMainWnd(previous);
    main.reset();
    queue.RunUntilIdle();
    CProfile::Instance().SetFolder(CProfile::DefaultFolder());
}

TEST_F(EnclosureTest, TheAttachmentPopupsListTheRecordsAndSaveOrOpenThem)
{
    CSplitterFrame* frame = OpenMail(m_mime);
    // Builds a popup as the menu has it before it opens: one entry and a separator. The entry's
    // data is the first command id of a range, which tells FillEntryPopups whether the popup is
    // for saving or for opening.
    const auto fill = [frame](QMenu& popup, uint32_t first) {
        QAction* placeholder = popup.addAction(QStringLiteral("placeholder"));
        placeholder->setData(first);
        popup.addSeparator();
        frame->FillEntryPopups(popup);
    };
    QMenu save, open;
    fill(save, ID_SAVE_ATTACHMENT_FIRST);
    fill(open, ID_OPEN_ATTACHMENT_FIRST);
    // The placeholder has been replaced and is not counted.
    ASSERT_EQ(save.actions().size(), 3);  // two records and the separator
    EXPECT_EQ(save.actions()[0]->text().toStdString(), "secret.bin");
    EXPECT_EQ(open.actions()[1]->text().toStdString(), "note.txt");

    m_shell.chosen = m_dir + "/saved.bin";
    // The position in the popup picks the record: action 0 saves the first and, further down,
    // action 1 opens the second.
    save.actions()[0]->trigger();
    std::ifstream saved(m_shell.chosen);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()), "hello world");
    open.actions()[1]->trigger();
    ASSERT_EQ(m_shell.opened.size(), 1u);
    EXPECT_EQ(fs::path(m_shell.opened[0]).filename(), "note.txt");
    fs::remove(m_shell.opened[0]);

    // A mail without records offers nothing.
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(m_plain));
    QMenu none;
    fill(none, ID_SAVE_ATTACHMENT_FIRST);
    // One entry and the separator: the greyed text for none replaces the placeholder.
    ASSERT_EQ(none.actions().size(), 2);
    EXPECT_EQ(none.actions()[0]->text(), QString::fromUtf8("(なし)"));
    EXPECT_FALSE(none.actions()[0]->isEnabled());
}

TEST_F(EnclosureTest, AFileChosenForAComposedEntryJoinsItsFiles)
{
    CItemArray* list = m_doc->LoadContents2(m_doc->GetItem(m_mail));
    ASSERT_NE(list, nullptr);
    const int32_t composed = list->InsertItem(0, 5, 0, "", "to send", KIND_MAIL_TO_SEND, 0);
    // The list is released before the window opens, so only the index is used from here on.
    m_doc->ReleaseContents(list);
    CSplitterFrame* frame = OpenMail(composed);
    ASSERT_EQ(frame->GetMode(), 2);
    EXPECT_EQ(frame->GetEnclosureView(), nullptr);
    CCmdUI add(ID_ENCLOSURE_ADD);
    // There is no attachment list yet, so the command has to be available from the browser window
    // itself.
    ASSERT_TRUE(frame->OnCmdMsg(ID_ENCLOSURE_ADD, &add));
    EXPECT_TRUE(add.m_bEnabled);

    // Cancelled: nothing changes.
    ASSERT_TRUE(frame->OnCmdMsg(ID_ENCLOSURE_ADD, nullptr));
    EXPECT_EQ(std::string(frame->GetCurrentMessageRecord()->m_strPath.c_str()), "");

    m_shell.toAdd = m_dir + "/DOWN/one.dat";
    ASSERT_TRUE(frame->OnCmdMsg(ID_ENCLOSURE_ADD, nullptr));
    RunEventsFor(10);
    // Each added name is stored with a line feed after it. The trailing one gives no empty row, as
    // the labels below show.
    EXPECT_EQ(std::string(frame->GetCurrentMessageRecord()->m_strPath.c_str()), m_dir + "/DOWN/one.dat\n");
    EXPECT_TRUE(frame->GetCurrentPlace()->m_bModified);
    CEnclosureView* view = frame->GetEnclosureView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Labels(*view), (std::vector<std::string>{"one.dat (0KB)"}));

    // The next one starts where the last was found, and comes from the list too.
    std::ofstream(m_dir + "/two.txt") << "two";
    m_shell.toAdd = m_dir + "/two.txt";
    ASSERT_TRUE(view->OnCmdMsg(ID_ENCLOSURE_ADD, nullptr));
    RunEventsFor(10);
    // Finding the text at position 0 means that openedIn begins with the folder of the file added
    // before.
    EXPECT_EQ(m_shell.openedIn.rfind(m_dir + "/DOWN", 0), 0u);
    ASSERT_NE(frame->GetEnclosureView(), nullptr);
    EXPECT_EQ(Labels(*frame->GetEnclosureView()), (std::vector<std::string>{"one.dat (0KB)", "two.txt (0KB)"}));

    // A received mail takes no file.
    ASSERT_TRUE(frame->GetSubView()->SelectMessage(m_plain));
    CCmdUI none(ID_ENCLOSURE_ADD);
    frame->OnCmdMsg(ID_ENCLOSURE_ADD, &none);
    EXPECT_FALSE(none.m_bEnabled);
}
