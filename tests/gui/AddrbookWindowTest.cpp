// The address book window over a member's document: entries and folders
// added, edited, reordered, moved and deleted through its commands, the
// refusals (a folder with contents, a file that cannot be opened, the
// move-to-folder dialog without a folder), the CSV import and export, and the
// book saved with the document file and read back.

#include <QLineEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <fstream>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "framework/AppState.h"
#include "framework/TestUiServices.h"
#include "framework/qt/QtMessagePump.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "shell/AddrPropDlg.h"
#include "shell/AddrbookCommands.h"
#include "shell/AddrbookFrame.h"
#include "shell/AddrbookListView.h"
#include "shell/AddrbookTreeView.h"
#include "shell/FlatToolBar.h"
#include "store/AddrArray.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/ScrambledField.h"
#include "store/StoreDocument.h"

namespace {

using Names = std::vector<std::string>;

// The fixture keeps a real document in m_doc with the window over it. A test seeds the book with
// Folder and Address, calls Open, queues dialog answers, runs commands by id, then compares Rows
// (what the list shows) with Children (the order in the book).
class AddrbookWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The profile folder, the user folder and the store document are reached through global
        // calls, so they are pointed at this test's own folders and document here, and TearDown
        // puts them back.
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        SetUserFolderString(m_data.path().toStdString() + "/");
        SetStoreDocument(&m_doc);
        // A fixed key, so that a second document given the same one can read back what this one
        // saves.
        m_key.fill(3);
        m_doc.SetFieldKey(m_key);
        m_doc.SetUpNewMember();
        // The root is entry 0, the parent the tests hand to Folder and Address. It counts in
        // GetCount: two folders and two addresses make 5.
        if (Book().GetCount() == 0)
            Book().AddRoot();  // as a new document has it
        // Setting up may leave the document modified. Clearing the flag here means a later
        // IsModified answers for the test's own steps alone.
        m_doc.SetModifiedFlag(false);
    }
    void TearDown() override
    {
        // The window goes first, while the profile still points at the temporary folder: it writes
        // its look there when destroyed, and it refers to the document that is withdrawn next.
        m_frame.reset();
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    CAddrArray& Book() { return *m_doc.GetAddrBook(); }
    // A folder and addresses made straight in the book, before the window opens.
    int32_t Folder(int32_t parent, const char* name) { return Book().AddEntry(parent, CAddr::FOLDER, 0, {}, name); }
    int32_t Address(int32_t parent, const char* name, const char* address = "")
    {
        // The text goes into the book without conversion, while the book's names are read as code
        // page 932. Plain ASCII is the same in both, so seeded names stay ASCII.
        return Book().AddEntry(parent, CAddr::ADDRESS, 0, address, name);
    }
    CAddrbookFrame& Open()
    {
        // The new window is built before the pointer lets go of an earlier one. A test that wants
        // the second window to read what the first one saved must reset m_frame itself before it
        // calls this.
        m_frame = std::make_unique<CAddrbookFrame>(m_doc, nullptr, m_queue);
        // Stands in for the modal loop: the dialog is shown without blocking and the next queued
        // answer works its controls directly. Showing it matters, as one answer checks isVisible
        // after a refused OK.
        m_frame->SetDialogRunner([this](CMyDialog& dialog) {
            dialog.show();
            if (m_dialogs.empty()) {
                // The failure is recorded, and the command still gets a cancel, so it can finish
                // instead of waiting for an answer.
                ADD_FAILURE() << "a dialog nobody expected";
                return int(IDCANCEL);
            }
            // The answer is moved out and taken off the queue before it runs, so a dialog opened
            // from inside it would find the next answer and not this one again.
            auto answer = std::move(m_dialogs.front());
            m_dialogs.erase(m_dialogs.begin());
            return answer(dialog);
        });
        m_frame->show();
        RunEventsFor(10);
        return *m_frame;
    }
    // The next dialog's answer.
    void OnDialog(std::function<int(CMyDialog&)> answer) { m_dialogs.push_back(std::move(answer)); }
    // The texts stand in the order of CAddrPropDlg::Field: the first is the name, the second the
    // address, the fourth ends up in m_strDepartment. The array needs at least FIELD_COUNT
    // entries, as the loop indexes it by field.
    void AnswerAddress(const std::array<const char*, 5>& fields)
    {
        OnDialog([fields](CMyDialog& d) {
            // Casting to a reference throws when another kind of dialog comes up, so an answer
            // can't work on the wrong one.
            auto& dialog = dynamic_cast<CAddrPropDlg&>(d);
            for (int f = 0; f < CAddrPropDlg::FIELD_COUNT; ++f)
                dialog.Edit(static_cast<CAddrPropDlg::Field>(f))->setText(Screen(fields[static_cast<size_t>(f)]));
            dialog.OnOK();
            // OnOK may refuse and leave the dialog open. The result is then not Accepted, and the
            // command is told IDCANCEL.
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    void AnswerFolder(const char* name)
    {
        // Only the pointer is captured, so the name must live until the command opens its dialog.
        // A string literal does.
        OnDialog([name](CMyDialog& d) {
            auto& dialog = dynamic_cast<CAddrFolderPropDlg&>(d);
            dialog.NameEdit()->setText(Screen(name));
            dialog.OnOK();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
    bool Run(uint32_t id) { return m_frame->ExecuteCommand(id); }
    // Asks for a command's state without running it. A state whose enabling was left untouched
    // counts as enabled, so only an explicit disable makes this false.
    bool Enabled(uint32_t id) const
    {
        const CCmdUI state = m_frame->QueryCommandState(id);
        return !state.m_bEnableChanged || state.m_bEnabled;
    }
    CAddrbookListView& List() { return *m_frame->GetListView(); }
    CAddrbookTreeView& Tree() { return *m_frame->GetTreeView(); }
    // The list pane takes the commands, as when it has the focus.
    void InList(const std::vector<int32_t>& entries)
    {
        // The pane is made active before the entries are selected, because the commands act on the
        // active pane's selection. An empty vector leaves nothing selected.
        m_frame->SetActivePane(&List());
        List().SelectEntries(entries);
    }
    // The names as the list pane shows them, top to bottom. Folders come first here, so the order
    // can differ from that of Children.
    Names Rows()
    {
        Names names;
        for (int row = 0; row < List().topLevelItemCount(); ++row)
            names.push_back(Cp932ToUtf8(Book().GetAt(List().EntryAt(row))->m_strName));
        return names;
    }
    // Follows the sibling links from the first child until -1, so it gives the direct children in
    // book order and nothing from deeper folders.
    Names Children(int32_t folder)
    {
        Names names;
        for (int32_t i = Book().GetFirstChild(folder); i != -1; i = Book().GetNextSibling(i))
            names.push_back(Cp932ToUtf8(Book().GetAt(i)->m_strName));
        return names;
    }

    // Members are destroyed from the last to the first, so the order matters: the window goes
    // before the document and the queue it was given, the pump before the queue it refers to, and
    // the temporary folders after all of them.
    QTemporaryDir m_profile, m_data;
    CTestUiScope m_scope;
    CMessageQueue m_queue;
    CQtMessagePump m_pump{m_queue};
    FieldKey m_key{};
    CKavDoc m_doc;
    std::unique_ptr<CAddrbookFrame> m_frame;
    std::vector<std::function<int(CMyDialog&)>> m_dialogs;
};

}  // namespace


TEST_F(AddrbookWindow, NewEntriesGoIntoTheSelectedFolderAndMarkTheDocumentForSaving)
{
    const int32_t friends = Folder(0, "friends");
    Open();
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "ｱﾄﾞﾚｽ帳");
    EXPECT_EQ(Tree().GetSelectedFolder(), 0) << "the root is chosen at first";
    EXPECT_EQ(Rows(), (Names{"friends"}));
    ASSERT_TRUE(Tree().SelectFolder(friends));
    AnswerAddress({"太郎", "taro@example.jp", "会社", "営業", "メモ"});
    EXPECT_TRUE(Run(ID_ADDR_NEW_ADDRESS));
    AnswerFolder("work");
    EXPECT_TRUE(Run(ID_ADDR_NEW_FOLDER));
    // A cancelled dialog still counts as a handled command, so Run returns true, but the book
    // gains nothing: the folder holds two children below, not three.
    OnDialog([](CMyDialog&) { return int(IDCANCEL); });
    EXPECT_TRUE(Run(ID_ADDR_NEW_ADDRESS));
    EXPECT_EQ(Children(friends), (Names{"太郎", "work"}));
    EXPECT_EQ(Rows(), (Names{"work", "太郎"})) << "folders first";
    const CAddr& taro = *Book().GetAt(Book().GetFirstChild(friends));
    EXPECT_EQ(Cp932ToUtf8(taro.m_strDepartment), "営業");
    EXPECT_EQ(taro.m_strAddress, "taro@example.jp");
    EXPECT_TRUE(m_doc.IsModified());
    // The same name again is made unique, as every new entry's.
    AnswerAddress({"太郎", "", "", "", ""});
    Run(ID_ADDR_NEW_ADDRESS);
    // The name is already taken, so the second entry gets a suffix: the first repeat of 太郎 becomes
    // 太郎~1.
    EXPECT_EQ(Children(friends).back(), "太郎~1");

    const std::string path = m_data.path().toStdString() + "/ABC00001.KAV";
    ASSERT_TRUE(m_doc.SaveDocumentFile(path));
    CKavDoc again;
    // The key is set before loading, and it is the one the file was saved with.
    again.SetFieldKey(m_key);
    ASSERT_TRUE(again.LoadDocumentFile(path));
    // The counts must agree before the loop, which uses indexes of the first book in the second
    // one.
    ASSERT_EQ(again.GetAddrBook()->GetCount(), Book().GetCount());
    for (int32_t i = 0; i < Book().GetCount(); ++i) {
        EXPECT_EQ(again.GetAddrBook()->GetAt(i)->m_strName, Book().GetAt(i)->m_strName);
        // Comparing the parents as well as the names shows that the folder structure came back,
        // not just a flat list.
        EXPECT_EQ(again.GetAddrBook()->GetAt(i)->m_nParent, Book().GetAt(i)->m_nParent);
    }
}

TEST_F(AddrbookWindow, PropertiesStoreWhatIsTypedAndRedrawTheRowAndTheNode)
{
    const int32_t folder = Folder(0, "old");
    const int32_t taro = Address(0, "taro", "t@example.jp");
    Address(0, "hanako");
    Open();
    InList({taro});
    EXPECT_TRUE(Enabled(ID_ADDR_PROPERTIES));
    OnDialog([](CMyDialog& d) {
        auto& dialog = dynamic_cast<CAddrPropDlg&>(d);
        EXPECT_EQ(dialog.Edit(CAddrPropDlg::ADDRESS)->text(), "t@example.jp");
        dialog.Edit(CAddrPropDlg::NAME)->setText("hanako");  // another entry's name: kept as typed
        dialog.Edit(CAddrPropDlg::MEMO)->setText(Screen("同僚"));
        dialog.OnOK();
        return int(IDOK);
    });
    Run(ID_ADDR_PROPERTIES);
    // Two entries are now called hanako. The suffix is given to new entries, not to one renamed
    // through its properties.
    EXPECT_EQ(Book().GetAt(taro)->m_strName, "hanako");
    // The row is looked up from the entry, so the check holds wherever the row stands after the
    // rename. Column 4 shows the memo.
    EXPECT_EQ(List().topLevelItem(List().RowOf(taro))->text(4), Screen("同僚"));
    InList({folder});
    AnswerFolder("new");
    Run(ID_ADDR_PROPERTIES);
    EXPECT_EQ(Book().GetAt(folder)->m_strName, "new");
    // The outer index is the root node and the inner one its first child, which is the only folder
    // in this book.
    const QModelIndex node = Tree().model()->index(0, 0, Tree().model()->index(0, 0));
    EXPECT_EQ(node.data().toString(), "new") << "the tree's node follows";
    InList({});
    EXPECT_FALSE(Enabled(ID_ADDR_PROPERTIES)) << "nothing selected";
    // With the tree active, its chosen folder decides the command states and the list's selection
    // no longer counts.
    m_frame->SetActivePane(&Tree());
    Tree().SelectFolder(0);
    EXPECT_FALSE(Enabled(ID_ADDR_PROPERTIES)) << "the root is not renamed";
    EXPECT_FALSE(Enabled(ID_ADDR_DELETE)) << "nor deleted";
}

TEST_F(AddrbookWindow, AFolderWithContentsIsNotDeletedFromTheTreeOrTheList)
{
    const int32_t full = Folder(0, "full");
    const int32_t inside = Address(full, "inside");
    const int32_t empty = Folder(0, "empty");
    const int32_t lone = Address(0, "lone");
    Open();
    CTestUiServices& ui = m_scope.Ui();
    m_frame->SetActivePane(&Tree());
    ASSERT_TRUE(Tree().SelectFolder(full));
    Run(ID_ADDR_DELETE);
    ASSERT_TRUE(Tree().SelectFolder(0));
    // The selection mixes a full folder with a plain address. The one full folder refuses the
    // whole command, so lone stays too.
    InList({full, lone});
    Run(ID_ADDR_DELETE);
    EXPECT_EQ(ui.AskedIds(), (std::vector<uint32_t>{IDS_ADDR_FOLDER_NOT_EMPTY, IDS_ADDR_FOLDER_NOT_EMPTY}));
    // Five is the root, full, inside, empty and lone.
    EXPECT_EQ(Book().GetCount(), 5) << "nothing went";
    EXPECT_FALSE(m_doc.IsModified());

    // Clearing starts the record of questions afresh, so the indexes below count from 0. The
    // replies are used in order: No for the first deletion, Yes for the second.
    ui.Clear();
    ui.QueueReplies({IDNO, IDYES});
    InList({empty, lone});
    Run(ID_ADDR_DELETE);
    EXPECT_EQ(Book().GetCount(), 5) << "No";
    InList({empty, lone});
    Run(ID_ADDR_DELETE);
    ASSERT_EQ(ui.GetAsked().size(), 2u);
    EXPECT_EQ(ui.GetAsked()[1].request.textId, IDS_ADDR_DELETE_MANY);
    // The question for several entries carries their number, while the one for a single entry
    // carries its name, as the last part of this test shows.
    EXPECT_EQ(ui.GetAsked()[1].request.args.at(0), "2");
    EXPECT_EQ(Children(0), (Names{"full"}));
    EXPECT_EQ(Tree().GetSelectedFolder(), 0) << "the tree is rebuilt at the root";
    EXPECT_EQ(Rows(), (Names{"full"}));
    EXPECT_TRUE(m_doc.IsModified());

    ui.Clear();
    ui.QueueReplies({IDYES, IDYES});
    // The indexes in full and inside still hold, because the two entries deleted above were added
    // after them.
    ASSERT_TRUE(Tree().SelectFolder(full));
    InList({inside});
    Run(ID_ADDR_DELETE);
    m_frame->SetActivePane(&Tree());
    // The folder is chosen again, since a deletion can rebuild the tree and put the selection back
    // on the root.
    ASSERT_TRUE(Tree().SelectFolder(full));
    Run(ID_ADDR_DELETE);
    ASSERT_EQ(ui.AskedIds(), (std::vector<uint32_t>{IDS_ADDR_DELETE_ONE, IDS_ADDR_DELETE_ONE}));
    EXPECT_EQ(ui.GetAsked()[0].request.args.at(0), "inside");
    EXPECT_EQ(ui.GetAsked()[1].request.args.at(0), "full");
    EXPECT_EQ(Book().GetCount(), 1) << "the emptied folder went from the tree";
}

TEST_F(AddrbookWindow, MovingUpAndDownSkipsFoldersAndIsOffWhileAColumnSorts)
{
    const int32_t a = Address(0, "b-first");
    Folder(0, "folder");
    const int32_t b = Address(0, "a-second");
    Open();
    List().SetSortColumn(0);
    // By name alone, folder would come last of the three. Folders stay ahead of addresses even
    // while a column sorts.
    EXPECT_EQ(Rows(), (Names{"folder", "a-second", "b-first"}));
    InList({b});
    EXPECT_FALSE(Enabled(ID_ADDR_MOVE_UP)) << "a sort column is set";
    Run(ID_ADDR_SORT_NONE);
    EXPECT_EQ(Rows(), (Names{"folder", "b-first", "a-second"})) << "index order, folders first";
    InList({b});
    EXPECT_TRUE(Enabled(ID_ADDR_MOVE_UP));
    EXPECT_FALSE(Enabled(ID_ADDR_MOVE_DOWN)) << "no address after it";
    // The address trades places with the nearest address before it and steps over the folder:
    // b-first, folder, a-second becomes a-second, folder, b-first.
    Run(ID_ADDR_MOVE_UP);
    EXPECT_EQ(Children(0), (Names{"a-second", "folder", "b-first"})) << "the folder kept its place";
    // The entries swapped their contents, so the index in a now holds a-second. The selection
    // follows the moved address to that index.
    EXPECT_EQ(List().GetSelectedEntries(), (std::vector<int32_t>{a})) << "the selection went up with it";
    EXPECT_FALSE(Enabled(ID_ADDR_MOVE_UP));
    EXPECT_TRUE(m_doc.IsModified());
    InList({a, b});
    EXPECT_FALSE(Enabled(ID_ADDR_MOVE_DOWN)) << "two rows";
}

TEST_F(AddrbookWindow, MovingAddressesToAFolder)
{
    const int32_t one = Address(0, "one");
    const int32_t two = Address(0, "two");
    const int32_t target = Folder(0, "target");
    Open();
    InList({one, two});
    // The target is the folder the addresses are already in, so the call changes nothing and
    // leaves the document unmodified.
    List().MoveSelectedToFolder(0);
    EXPECT_EQ(Children(0), (Names{"one", "two", "target"})) << "the folder shown: nothing";
    EXPECT_FALSE(m_doc.IsModified());
    InList({one, two});
    EXPECT_TRUE(Enabled(ID_ADDR_MOVE_TO));
    // Capturing by reference works because the answer runs inside the Run call below, while target
    // is still in scope.
    OnDialog([&](CMyDialog& d) {
        auto& dialog = dynamic_cast<CFolderDlg&>(d);
        dialog.Tree()->selectionModel()->clearSelection();
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible()) << "no folder chosen: the dialog stays";
        EXPECT_TRUE(dialog.SelectFolder(target));
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    Run(ID_ADDR_MOVE_TO);
    ASSERT_EQ(Children(0), (Names{"target"}));
    // The folder is found by name because taking the addresses out changes the indexes. With one
    // at 1 and two at 2, two is moved first, which leaves index 1 valid, and one lands behind it.
    EXPECT_EQ(Children(Book().FindByName("target")), (Names{"two", "one"})) << "from the highest index down";
    EXPECT_EQ(Tree().GetSelectedFolder(), 0);
    EXPECT_TRUE(m_doc.IsModified());
    InList({Book().FindByName("target")});
    EXPECT_FALSE(Enabled(ID_ADDR_MOVE_TO)) << "a folder is not moved";
}

TEST_F(AddrbookWindow, ASenderAppearsOnlyWhereTheRootIsShown)
{
    const int32_t folder = Folder(0, "folder");
    Open();
    Tree().SelectFolder(folder);
    // The sender is added under the root whatever folder is shown. Here another folder is open, so
    // no row appears until the root is chosen.
    m_frame->AddSender("sender", "ABC00001");
    EXPECT_TRUE(Rows().empty());
    Tree().SelectFolder(0);
    EXPECT_EQ(Rows(), (Names{"folder", "sender"}));
    m_frame->AddSender("sender", "XYZ00002");
    // With the root shown, the row appears at once without a new selection. The repeated name gets
    // its suffix, and the second argument becomes the address.
    EXPECT_EQ(Rows(), (Names{"folder", "sender", "sender~1"}));
    EXPECT_EQ(Book().GetAt(Book().FindByName("sender~1"))->m_strAddress, "XYZ00002");
}

TEST_F(AddrbookWindow, ImportAndExportAndTheFilesThatCannotBeOpened)
{
    Address(0, "taro", "taro@example.jp");
    Open();
    const std::string csv = m_data.path().toStdString() + "/book.csv";
    std::string chosen;
    // The chooser reads chosen through a reference, so each assignment below decides the file of
    // the next command. An empty string stands for a cancelled choice.
    m_frame->SetFileChooser([&](bool) { return chosen; });
    chosen = csv;
    Run(ID_ADDR_EXPORT);
    {
        std::ifstream in(csv, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // One line holds five fields parted by four commas, the last three empty here, and ends in
        // CR LF. The root writes no line. The file is read as binary so that the line end is
        // compared as written.
        EXPECT_EQ(bytes, "taro,taro@example.jp,,,\r\n");
    }
    {
        // The inner block closes the stream, so the whole file is on disk before the import reads
        // it.
        std::ofstream out(csv, std::ios::binary | std::ios::trunc);
        out << "hanako,h@example.jp,,,\r\ntaro,t2@example.jp,,,\r\n";
    }
    Run(ID_ADDR_IMPORT);
    // An import adds to the book and replaces nothing: the taro from the file comes in as taro~1
    // beside the one already there.
    EXPECT_EQ(Rows(), (Names{"taro", "hanako", "taro~1"}));
    EXPECT_TRUE(m_doc.IsModified());

    CTestUiServices& ui = m_scope.Ui();
    chosen = m_data.path().toStdString() + "/missing.csv";
    Run(ID_ADDR_IMPORT);
    // The folder in this path doesn't exist, so the export can't create its file. Import and
    // export report the same message.
    chosen = m_data.path().toStdString() + "/no/such/folder/out.csv";
    Run(ID_ADDR_EXPORT);
    ASSERT_EQ(ui.AskedIds(), (std::vector<uint32_t>{IDS_CANNOT_OPEN, IDS_CANNOT_OPEN}));
    EXPECT_EQ(ui.GetAsked()[0].request.args.at(0), m_data.path().toStdString() + "/missing.csv");
    // Four is the root, taro, hanako and taro~1.
    EXPECT_EQ(Book().GetCount(), 4) << "nothing changed";
    chosen.clear();
    Run(ID_ADDR_IMPORT);
    EXPECT_EQ(ui.AskedCount(), 2u) << "a cancelled choice does nothing";
}

TEST_F(AddrbookWindow, TheWindowKeepsItsLookInTheProfileAndTheBarsInTheDocument)
{
    Open();
    EXPECT_EQ(m_frame->GetToolBar()->GetControlId(), ID_ADDRBOOK_TOOLBAR);
    EXPECT_EQ(m_frame->GetToolBar()->GetButtons(), (std::vector<int>{103, -1, 104, 49, -1, 51, 39}));
    Run(ID_ADDR_TOOLBAR);
    EXPECT_FALSE(m_doc.m_bAddrbookToolBar);
    EXPECT_FALSE(m_frame->GetToolBar()->isVisible());
    Run(ID_ADDR_DETAILS);
    // The sort commands are numbered by column from ID_ADDR_SORT_FIRST, so adding 2 sorts by
    // column 2.
    EXPECT_TRUE(Run(ID_ADDR_SORT_FIRST + 2));
    EXPECT_EQ(List().GetSortColumn(), 2);
    List().setColumnWidth(1, 150);
    m_frame->GetSplitter()->setSizes({140, 300});
    // Destroying the window is what writes its look to the profile. This has to happen before the
    // reads below and before the second window is built.
    m_frame.reset();
    CProfile& profile = CProfile::Instance();
    // The default of -9 is none of the expected values, so a setting that was not written can't
    // pass as one that was.
    EXPECT_EQ(profile.GetProfileInt("Addrbook", "sort", -9), 2);
    EXPECT_EQ(profile.GetProfileInt("Addrbook", "style", -9), 1);
    EXPECT_EQ(profile.GetProfileInt("Addrbook", "Col1", -9), 150);
    EXPECT_EQ(profile.GetProfileInt("Addrbook", "SplitPos", -9), 140);
    std::vector<uint8_t> placement;
    EXPECT_TRUE(profile.GetProfileBinary("Addrbook", "WP", placement));
    EXPECT_EQ(placement.size(), 44u);
    Open();
    EXPECT_EQ(List().GetSortColumn(), 2);
    EXPECT_EQ(List().columnWidth(1), 150);
    // The bar stays hidden because the second window opens on the same document, whose
    // m_bAddrbookToolBar was switched off above.
    EXPECT_FALSE(m_frame->GetToolBar()->isVisible());
}
