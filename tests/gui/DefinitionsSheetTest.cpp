// The reservation, template and keyboard pages of the definitions sheet over a
// new member's document: definitions added, edited and deleted through their
// dialogs (each kind's option bits), the default templates by number, keys
// captured, assigned, removed and reset, only the sheet's OK reaching the
// document, and the document file keeping what OK took.

#include "BrowserFixture.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "settings/DefaultTemplate.h"
#include "settings/DocSheetsOnScreen.h"
#include "settings/KeyboardPage.h"
#include "settings/ReserveDefinitionDlg.h"
#include "settings/SelectReserve.h"
#include "shell/MainFrame.h"
#include "shell/QtShellServices.h"
#include "store/DocSheets.h"
#include "store/KindTables.h"
#include "store/Reserve.h"

namespace {

// Drives the definitions sheet from inside its run and then reads the document, directly or after
// a save and reload. A test queues an answer for the sheet, and DoDefinitionsSheet passes it the
// open pages. Dialogs that a page opens for a single reservation definition go to the function set
// with SetReserveDefinitionRunner, which plays the user. DefinitionsSheet calls the sheet on a
// prepared document, while DefinitionCommands starts the application and reaches it through
// commands and keystrokes. Changes made on the pages have to stay out of the document until OK.
constexpr int RESERVE_PAGE = 0;
constexpr int TEMPLATE_PAGE = 1;
constexpr int KEYBOARD_PAGE = 2;
// Positions in the list of reservable kinds, not kind values; ReserveIndexToKind converts one into
// the other. They also serve as rows on the reservation page, so mail is row 9 there.
constexpr int32_t LIST_GENERIC = 0, LIST_NOTICES = 4, LIST_CONFERENCE = 6, LIST_LIBRARY = 7, LIST_MAIL = 9;

// Gives each test a new member's document and lends the sheet and shell objects below to the
// program through global pointers. Those pointers have to be cleared before the members are
// destroyed.
class DefinitionsSheet : public BrowserFixture {
protected:
    // StartDocument has to come first because it provides m_doc, which is then emptied before the
    // new member's defaults go in. The accelerator table is copied in last, so the keyboard tests
    // find the program's keys.
    void SetUp() override
    {
        StartDocument();
        m_doc->DeleteContents();
        m_doc->SetUpNewMember();
        SetDocSheets(&m_sheets);
        SetShellServices(&m_services);
        CopyAccelerators(m_doc->m_pAccel);
    }
    // The runner may hold references to locals of a finished test, and the other two pointers lead
    // to members of this object. They are cleared first, then the base class takes its own set-up
    // down.
    void TearDown() override
    {
        SetReserveDefinitionRunner(nullptr);
        SetShellServices(nullptr);
        SetDocSheets(nullptr);
        BrowserFixture::TearDown();
    }

    // Queues the answer before opening, since the call returns when the sheet has closed. A kind
    // of -1 opens the reservation page with no kind selected.
    int OnSheet(int page, int32_t kind, const std::function<void(CMyPropertySheet&)>& act)
    {
        m_answers.Queue(act);
        return m_doc->DoDefinitionsSheet(page, kind);
    }
    // Refers to the document's own array. Tests hold it across a sheet run and read the result
    // through it, so OK has to update that array in place.
    CReserveArray& Defs(int32_t list) { return *m_doc->GetReserveArray(ReserveIndexToKind(list)); }
    // The document as the next start reads it.
    std::unique_ptr<CKavDoc> SavedAndRead()
    {
        const std::string path = m_dir + "/KAV00001.KAV";
        FieldKey key{};
        key.fill(7);  // the member's password stays scrambled in the file
        m_doc->SetFieldKey(key);
        // EXPECT is used because a GoogleTest ASSERT cannot return from a function with a result;
        // a failed save or load is reported and the caller still gets a document.
        EXPECT_TRUE(m_doc->SaveDocumentFile(path));
        auto read = std::make_unique<CKavDoc>();
        // The reader needs the same key as the writer, and needs it before loading.
        read->SetFieldKey(key);
        EXPECT_TRUE(read->LoadDocumentFile(path));
        // Makes the fixture's document the store's current one again. The copy dies with the
        // caller's pointer and must not stay behind as the store's document.
        SetStoreDocument(m_doc.get());
        return read;
    }

    CDocSheetsOnScreen m_sheets;
    CQtShellServices m_services;
    SheetAnswers m_answers;
};

// ---- Reservation definitions

TEST_F(DefinitionsSheet, AMailDefinitionIsAddedWithItsOptionsAndACancelledOneGivesItsIdBack)
{
    CReserveArray& mail = Defs(LIST_MAIL);
    const int before = mail.GetSize();
    // Taken before the sheet opens. If the last id is 4, the cancelled addition and the confirmed
    // one must both end up using 5, so the new definition gets 5 and not 6.
    const uint32_t nextId = mail.m_nLastId + 1;
    int dialogs = 0;
    SetReserveDefinitionRunner([&](CRsrvPropDlg& dialog) {
        // Counts the dialogs so that the first Add is cancelled and the second one filled in and
        // confirmed.
        ++dialogs;
        dialog.show();
        auto* mailDialog = dynamic_cast<CRsrvPropMailDlg*>(&dialog);
        // The lambda returns a value, so ASSERT is not possible; the null check that follows ends
        // it by hand.
        EXPECT_NE(mailDialog, nullptr);
        if (mailDialog == nullptr || dialogs == 1)
            return IDCANCEL;
        EXPECT_TRUE(dialog.ChoiceButton(0)->isChecked()) << "a new one reads every unread mail";
        EXPECT_EQ(dialog.PriorityBox()->currentText().toStdString(), "C (普通)");
        EXPECT_TRUE(dialog.Check(CRsrvPropMailDlg::IDC_KEEP)->isChecked());
        EXPECT_FALSE(mailDialog->SizeEdit()->isEnabled()) << "the size waits for its box";
        dialog.Check(CRsrvPropMailDlg::IDC_SIZE_LIMIT)->click();
        EXPECT_TRUE(mailDialog->SizeEdit()->isEnabled());
        mailDialog->SizeEdit()->Edit()->setText(QStringLiteral("300"));
        dialog.Check(CRsrvPropMailDlg::IDC_DELETE_NEXT)->click();
        dialog.TitleEdit()->setText(Screen("大きいﾒｰﾙは後で"));
        dialog.IconList()->setCurrentRow(5);
        // Index 0 is stored as priority 0 and appears as "A" in the list's second column.
        dialog.PriorityBox()->setCurrentIndex(0);
        dialog.OnOK();
        // Reports what the dialog decided: if OnOK had refused an entry, the page would be told
        // IDCANCEL and the row count would show it.
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    const int result = OnSheet(RESERVE_PAGE, ReserveIndexToKind(LIST_MAIL), [&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CSelectReserve>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), &page);
        ASSERT_EQ(page.Kinds()->topLevelItemCount(), RESERVABLE_KIND_COUNT);
        EXPECT_EQ(ListColumn(*page.Kinds())[LIST_MAIL], "受信ﾒｰﾙ");
        EXPECT_EQ(SelectedListRow(*page.Kinds()), LIST_MAIL);
        EXPECT_EQ(page.Definitions()->topLevelItemCount(), before);
        // A kind is selected but no definition yet, so there is nothing to delete.
        EXPECT_FALSE(page.Button(CSelectReserve::IDC_DELETE)->isEnabled());
        page.Button(CSelectReserve::IDC_ADD)->click();
        EXPECT_EQ(page.Definitions()->topLevelItemCount(), before) << "cancelled: nothing added";
        page.Button(CSelectReserve::IDC_ADD)->click();
        ASSERT_EQ(page.Definitions()->topLevelItemCount(), before + 1);
        EXPECT_EQ(ListColumn(*page.Definitions())[static_cast<size_t>(before)], "大きいﾒｰﾙは後で");
        EXPECT_EQ(ListColumn(*page.Definitions(), 1)[static_cast<size_t>(before)], "A");
        EXPECT_EQ(SelectedListRow(*page.Definitions()), before);
        EXPECT_TRUE(page.Button(CSelectReserve::IDC_PROPERTIES)->isEnabled());
        EXPECT_TRUE(SavePagePictures(sheet, "settings-definitions-all"));
        sheet.PressOk();
    });
    ASSERT_EQ(result, IDOK);
    // Read through the reference taken before the sheet. The new definition sits at index before,
    // behind the existing ones.
    ASSERT_EQ(mail.GetSize(), before + 1);
    const CReserve& added = *mail.GetAt(before);
    EXPECT_EQ(added.m_nId, nextId) << "the cancelled addition gave its id back";
    EXPECT_EQ(added.m_nIcon, 5);
    EXPECT_EQ(added.m_nPriority, 0);
    // The low half is 0x150: 0x10 for reading every unread mail, plus 0x40 and 0x100 from the two
    // boxes switched on. The size is kept in the upper 16 bits, and 300 is 0x12C, so the whole
    // value is 0x012C0150.
    EXPECT_EQ(added.m_dwFlags, 0x10u | 0x40u | 0x100u | (300u << 16));

    const std::unique_ptr<CKavDoc> read = SavedAndRead();
    const CReserveArray& stored = *read->GetReserveArray(ReserveIndexToKind(LIST_MAIL));
    ASSERT_EQ(stored.GetSize(), before + 1);
    EXPECT_EQ(stored.GetAt(before)->m_strTitle, added.m_strTitle);
    EXPECT_EQ(stored.GetAt(before)->m_dwFlags, added.m_dwFlags);
    // The counter is saved along with the definitions, so ids go on from there after a restart.
    EXPECT_EQ(stored.m_nLastId, nextId);
}

// What each kind's dialog starts on for a new definition, and what it gives
// back when confirmed as it stands.
TEST_F(DefinitionsSheet, EachKindsDialogStartsOnItsFirstChoiceAndGivesItsBits)
{
    // Choice is the button that must start checked, with -1 for a dialog that has no choice
    // buttons. Notices start on button 1 with 0x1, so a button's index says nothing about its bit.
    const struct {
        int32_t list;
        const char* dialog;
        int choice;
        uint32_t flags;
    } cases[] = {
        {LIST_GENERIC, "CRsrvPropDlg", -1, 0x1},          {LIST_NOTICES, "CRsrvPropListDlg", 1, 0x1},
        {15, "CRsrvPropListDlg", 1, 0x1},                 {LIST_CONFERENCE, "CRsrvPropForumDlg", 0, 0x10},
        {8, "CRsrvPropForumDlg", 0, 0x10},                {LIST_LIBRARY, "CRsrvPropLibDlg", 0, 0x10},
        {LIST_MAIL, "CRsrvPropMailDlg", 0, 0x10},         {19, "CRsrvPropDlg", -1, 0x1},
    };
    for (const auto& c : cases) {
        // Starts from the flags for a new definition of that kind, so the value read back is that
        // default after one trip through the dialog.
        CReserve record("", 0, 2, InitialReserveFlags(c.list), 999);
        SetReserveDefinitionRunner([&](CRsrvPropDlg& dialog) {
            dialog.show();
            // Compares the exact class name; a dynamic_cast to CRsrvPropDlg would accept the
            // derived dialogs as well.
            EXPECT_STREQ(dialog.metaObject()->className(), c.dialog) << c.list;
            EXPECT_EQ(dialog.ChoiceButton(0) == nullptr, c.choice < 0) << c.list;
            if (c.choice >= 0)
                EXPECT_TRUE(dialog.ChoiceButton(c.choice)->isChecked()) << c.list;
            dialog.OnOK();
            return IDOK;
        });
        ASSERT_TRUE(EditReserveDefinition(record, c.list)) << c.list;
        EXPECT_EQ(record.m_dwFlags, c.flags) << c.list;
    }
}

TEST_F(DefinitionsSheet, StoredBitsShowAsTheirChoicesAndComeBackWithOnceOnly)
{
    // The last column is the second one with 0x200 added, for instance 0x60 becomes 0x260 and the
    // mail row's 0x4A0 becomes 0x6A0. The conference rows show that bits do not follow the button
    // order: 0x40 is button 1 and 0x20 is button 2.
    const struct {
        int32_t list;
        uint32_t flags;
        int choice;
        int check;  // a variant's check box that must show checked, 0 none
        uint32_t back;  // after "1回だけ(&O)" was switched on
    } cases[] = {
        {LIST_NOTICES, 0x2, 0, 0, 0x202},
        {LIST_CONFERENCE, 0x40, 1, 0, 0x240},
        {LIST_CONFERENCE, 0x20, 2, 0, 0x220},
        {LIST_LIBRARY, 0x60, 1, CRsrvPropLibDlg::IDC_NEW_ONLY, 0x260},
        {LIST_MAIL, 0x20 | 0x80 | 0x400, 1, CRsrvPropMailDlg::IDC_ALWAYS_LIST, 0x20 | 0x80 | 0x400 | 0x200},
    };
    for (const auto& c : cases) {
        CReserve record("x", 3, 1, c.flags, 999);
        SetReserveDefinitionRunner([&](CRsrvPropDlg& dialog) {
            dialog.show();
            EXPECT_TRUE(dialog.ChoiceButton(c.choice)->isChecked()) << c.flags;
            if (c.check)
                EXPECT_TRUE(dialog.Check(c.check)->isChecked()) << c.flags;
            dialog.OnceBox()->click();
            dialog.OnOK();
            return IDOK;
        });
        ASSERT_TRUE(EditReserveDefinition(record, c.list));
        EXPECT_EQ(record.m_dwFlags, c.back) << std::hex << c.flags;
        // The icon was not touched in the dialog, so it has to come back as it went in.
        EXPECT_EQ(record.m_nIcon, 3);
    }
}

TEST_F(DefinitionsSheet, ListingMailGreysTheOptionsOnlyReadingAllHas)
{
    CRsrvPropMailDlg dialog;
    // Sets the dialog to reading every unread mail, the choice under which the three options are
    // available.
    dialog.TakeFlags(0x10);
    dialog.show();
    const int options[] = {CRsrvPropMailDlg::IDC_SIZE_LIMIT, CRsrvPropMailDlg::IDC_KEEP,
                           CRsrvPropMailDlg::IDC_DELETE_NEXT};
    for (int id : options)
        EXPECT_TRUE(dialog.Check(id)->isEnabled()) << id;
    // The box starts checked, so this click clears it and the mail would be deleted at once.
    dialog.Check(CRsrvPropMailDlg::IDC_KEEP)->click();
    EXPECT_FALSE(dialog.Check(CRsrvPropMailDlg::IDC_DELETE_NEXT)->isEnabled()) << "deleting at once: nothing left next time";
    // Checks the box again, so that the greying tested next comes from the choice of listing and
    // not from this box.
    dialog.Check(CRsrvPropMailDlg::IDC_KEEP)->click();
    dialog.ChoiceButton(1)->click();
    for (int id : options)
        EXPECT_FALSE(dialog.Check(id)->isEnabled()) << id;
    EXPECT_FALSE(dialog.SizeEdit()->isEnabled());
    EXPECT_TRUE(dialog.Check(CRsrvPropMailDlg::IDC_ALWAYS_LIST)->isEnabled());
}

TEST_F(DefinitionsSheet, AnOverlongTitleOrSizeKeepsTheDialogOpenAndTheRecordAsItWas)
{
    CReserve record("old", 1, 2, 0x10, 999);
    int refused = 0;
    SetReserveDefinitionRunner([&](CRsrvPropDlg& dialog) {
        dialog.show();
        auto& mail = dynamic_cast<CRsrvPropMailDlg&>(dialog);
        // One character over the limit of 40.
        dialog.TitleEdit()->setText(QString(41, u'x'));
        dialog.OnOK();
        // A refused OK leaves the dialog open, so visibility is what counts as a refusal. Three
        // attempts must give 3.
        refused += dialog.isVisible() ? 1 : 0;
        // The limit counts bytes: these 21 letters would fit a limit of 40 characters but take 42
        // bytes.
        dialog.TitleEdit()->setText(QString(21, QChar(0x3042)));  // 21 double-byte letters, 42 bytes
        dialog.OnOK();
        refused += dialog.isVisible() ? 1 : 0;
        // A valid title, so that the size is the sole reason for the third refusal. 10001 is one
        // above the range, and it is refused although the size box was not switched on.
        dialog.TitleEdit()->setText(QStringLiteral("new"));
        mail.SizeEdit()->Edit()->setText(QStringLiteral("10001"));
        dialog.OnOK();
        refused += dialog.isVisible() ? 1 : 0;
        return IDCANCEL;
    });
    EXPECT_FALSE(EditReserveDefinition(record, LIST_MAIL));
    EXPECT_EQ(refused, 3);
    // "new" passed the title check, but the record must not change until the whole dialog is
    // accepted.
    EXPECT_EQ(record.m_strTitle, "old");
    EXPECT_EQ(record.m_dwFlags, 0x10u);
    const std::vector<CTestUiServices::Asked> asked = m_scope.Ui().GetAsked();
    ASSERT_EQ(asked.size(), 3u);
    // Messages are kept in the order they were shown: 0 and 1 belong to the two long titles, 2 to
    // the size.
    EXPECT_EQ(Cp932ToUtf8(asked[0].request.text), "40 文字以内で入力してください。");
    EXPECT_EQ(Cp932ToUtf8(asked[2].request.text), "0 から 10000 までの整数を入力してください。");
}

TEST_F(DefinitionsSheet, DeletingSelectsTheNextRowAndCancelBringsEverythingBack)
{
    CReserveArray& notices = Defs(LIST_NOTICES);
    // These three become the last rows, so "two" is at count - 2 and "three" at count - 1.
    notices.AddNew("one", 0, 2, 1);
    notices.AddNew("two", 0, 2, 1);
    notices.AddNew("three", 0, 2, 1);
    const int count = notices.GetSize();
    const int result = OnSheet(RESERVE_PAGE, -1, [&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CSelectReserve>(sheet);
        EXPECT_EQ(SelectedListRow(*page.Kinds()), -1) << "no kind given";
        EXPECT_FALSE(page.Button(CSelectReserve::IDC_ADD)->isEnabled());
        page.SelectKind(LIST_NOTICES);
        EXPECT_TRUE(page.Button(CSelectReserve::IDC_ADD)->isEnabled());
        // With count 3 this is row 1, "two". Deleting it moves "three" up to row 1, which stays
        // selected; deleting that one too leaves "one" at row 0 as the selection.
        page.SelectDefinition(count - 2);
        page.Button(CSelectReserve::IDC_DELETE)->click();
        EXPECT_EQ(SelectedListRow(*page.Definitions()), count - 2) << "the row that took its place";
        page.Button(CSelectReserve::IDC_DELETE)->click();
        EXPECT_EQ(SelectedListRow(*page.Definitions()), count - 3) << "the new last row";
        EXPECT_EQ(page.Definitions()->topLevelItemCount(), count - 2);
        sheet.PressCancel();
    });
    EXPECT_EQ(result, IDCANCEL);
    // Both deletions were made on the sheet's own copy, so the document's array still has its full
    // count.
    EXPECT_EQ(notices.GetSize(), count);
}

// ---- Default templates

TEST_F(DefinitionsSheet, TheDefaultTemplatesAreChosenByPositionAndKeptByNumber)
{
    CItemArray* templates = m_doc->LoadTemplateList();
    ASSERT_NE(templates, nullptr);
    // The templates get the numbers 41 and 42, while the return values are their positions. The
    // page's rows match these positions, as row 0 is taken by the entry for no template.
    const int32_t first = templates->InsertItem(0, 41, 0, "", Sjis("挨拶").c_str(), KIND_TEMPLATE, 0);
    const int32_t second = templates->InsertItem(0, 42, 0, "", Sjis("お詫び").c_str(), KIND_TEMPLATE, 0);
    templates->m_bModified = 1;
    ASSERT_TRUE(m_doc->SaveContents(templates));
    const int firstRow = first, secondRow = second;
    // The list is given back before the sheet opens, so the test goes on with the copied row
    // numbers and leaves the pointer alone.
    m_doc->ReleaseContents(templates);
    // Holds a template's number, not its position; the page has to search the list for 41 to
    // select the right row. 0 stands for no template and selects row 0.
    m_doc->m_nDefaultTemplate[1] = 41;
    m_doc->m_nDefaultTemplate[2] = 0;
    m_doc->m_bTemplateShowProps[2] = 0;
    const int result = OnSheet(TEMPLATE_PAGE, -1, [&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CDefaultTemplate>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), &page);
        ASSERT_EQ(page.Kinds()->topLevelItemCount(), SHEET_TEMPLATE_SITUATIONS);
        EXPECT_EQ(ListColumn(*page.Kinds())[13], "ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ");
        EXPECT_FALSE(page.ShowPropsBox()->isEnabled()) << "no kind chosen";
        page.SelectKind(1);
        EXPECT_TRUE(page.ShowPropsBox()->isEnabled());
        const std::vector<std::string> rows = ListColumn(*page.Templates());
        ASSERT_GT(rows.size(), static_cast<size_t>(secondRow));
        EXPECT_EQ(rows[0], "(なし)");
        EXPECT_EQ(rows[static_cast<size_t>(secondRow)], "お詫び");
        EXPECT_EQ(SelectedListRow(*page.Templates()), firstRow) << "found by its number";
        page.SelectTemplate(secondRow);
        page.ShowPropsBox()->click();
        // Changing the kind must keep the choices just made for kind 1 and show those of kind 2,
        // whose box is still clear. OK later has to deliver both kinds.
        page.SelectKind(2);
        EXPECT_EQ(SelectedListRow(*page.Templates()), 0);
        EXPECT_FALSE(page.ShowPropsBox()->isChecked());
        sheet.PressOk();
    });
    ASSERT_EQ(result, IDOK);
    // Row secondRow was chosen, and what is stored is that template's number.
    EXPECT_EQ(m_doc->m_nDefaultTemplate[1], 42);
    EXPECT_EQ(m_doc->m_bTemplateShowProps[1], 1);
    EXPECT_EQ(m_doc->m_nDefaultTemplate[2], 0);
    EXPECT_EQ(SavedAndRead()->m_nDefaultTemplate[1], 42);
}

// ---- Keyboard

TEST_F(DefinitionsSheet, CapturedKeysFollowTheirRules)
{
    // A key name and its modifiers decide together: F1 and Return are refused alone but taken with
    // Shift or Alt, and Ctrl+F6 is refused while Ctrl+Shift+F6 is taken. Plain characters such as
    // ';' are stored as the character, without FVIRTKEY. Ctrl+S is stored as the key 'S', not as
    // the control character it types, and 5 on the keypad as 0x65. Refused rows carry zeros, which
    // are not compared.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool captured;
        uint8_t fVirt;
        uint16_t code;
    } cases[] = {
        {Qt::Key_S, Qt::ControlModifier, "\x13", true, FNOINVERT | FVIRTKEY | FCONTROL, 'S'},
        {Qt::Key_F1, Qt::ShiftModifier, "", true, FNOINVERT | FVIRTKEY | FSHIFT, 0x70},
        {Qt::Key_F1, Qt::NoModifier, "", false, 0, 0},
        {Qt::Key_F6, Qt::ControlModifier, "", false, 0, 0},
        {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier, "", true, FNOINVERT | FVIRTKEY | FCONTROL | FSHIFT, 0x75},
        {Qt::Key_F4, Qt::AltModifier, "", false, 0, 0},
        {Qt::Key_F4, Qt::NoModifier, "", true, FNOINVERT | FVIRTKEY, 0x73},
        {Qt::Key_F10, Qt::NoModifier, "", false, 0, 0},
        {Qt::Key_Return, Qt::NoModifier, "\r", false, 0, 0},
        {Qt::Key_Return, Qt::AltModifier, "\r", true, FNOINVERT | FVIRTKEY | FALT, 0x0D},
        {Qt::Key_Semicolon, Qt::NoModifier, ";", true, FNOINVERT, ';'},
        {Qt::Key_Colon, Qt::ShiftModifier, ":", true, FNOINVERT | FSHIFT, ':'},
        {Qt::Key_Semicolon, Qt::ControlModifier, ";", false, 0, 0},
        {Qt::Key_Shift, Qt::ShiftModifier, "", false, 0, 0},
        {Qt::Key_5, Qt::KeypadModifier, "5", true, FNOINVERT | FVIRTKEY, 0x65},
    };
    for (const auto& c : cases) {
        bool passOn = false;
        const std::optional<AccelEntry> entry = AcceleratorOfKeyPress(c.key, c.modifiers, QString::fromLatin1(c.text), passOn);
        // Stops at the first wrong verdict; the fields are then read only if there is an entry.
        ASSERT_EQ(entry.has_value(), c.captured) << std::hex << c.key;
        if (entry) {
            EXPECT_EQ(entry->fVirt, c.fVirt) << std::hex << c.key;
            EXPECT_EQ(entry->key, c.code) << std::hex << c.key;
        }
    }
}

TEST_F(DefinitionsSheet, AKeyAssignedElsewhereMovesAndResetAndCancelUndoIt)
{
    // A copy, because the second run below changes the document's table.
    const std::vector<AccelEntry> before = m_doc->m_pAccel;
    const int result = OnSheet(KEYBOARD_PAGE, -1, [&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CKeyboardPage>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), &page);
        EXPECT_EQ(page.CategoryBox()->count(), 7);
        EXPECT_EQ(page.CommandList()->item(0)->text().toStdString(), "ｲﾝﾎﾟｰﾄ") << "the first category, filled";
        // "すべて保存" carries Ctrl+S from the program's table.
        page.SelectCommand(3);
        ASSERT_EQ(page.GetSelectedCommand(), 57603);
        ASSERT_EQ(page.KeyList()->count(), 1);
        EXPECT_EQ(page.KeyList()->item(0)->text().toStdString(), "Ctrl+S");
        EXPECT_FALSE(page.Button(CKeyboardPage::IDC_REMOVE)->isEnabled()) << "no key chosen";
        EXPECT_EQ(page.Description()->text().toStdString(), "ﾃﾞｰﾀを保存します");

        page.SelectCommand(4);  // "印刷"
        // The key field must have the focus to take the simulated keystroke.
        page.KeyEdit()->setFocus();
        QTest::keyClick(page.KeyEdit(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(page.KeyEdit()->text().toStdString(), "Ctrl+S");
        EXPECT_EQ(page.AssignedTo()->text().toStdString(), "すべて保存");
        EXPECT_TRUE(page.Button(CKeyboardPage::IDC_ASSIGN)->isEnabled());
        // Assigning a key that another command holds moves it: the print command gains Ctrl+S, and
        // the save command at row 3 must lose it.
        page.Button(CKeyboardPage::IDC_ASSIGN)->click();
        EXPECT_TRUE(page.KeyEdit()->text().isEmpty());
        ASSERT_EQ(page.KeyList()->count(), 1);
        page.SelectCommand(3);
        EXPECT_EQ(page.KeyList()->count(), 0) << "the key moved to the print command";

        QTest::keyClick(page.KeyEdit(), Qt::Key_F6, Qt::ControlModifier);
        EXPECT_TRUE(page.KeyEdit()->text().isEmpty()) << "Ctrl+F6 moves between windows";
        // The refused keystroke leaves the field empty, so there is nothing to assign.
        EXPECT_FALSE(page.Button(CKeyboardPage::IDC_ASSIGN)->isEnabled());
        // Shift+F9 belongs to no command yet. It goes to the save command, still selected from
        // before, and is then removed again.
        QTest::keyClick(page.KeyEdit(), Qt::Key_F9, Qt::ShiftModifier);
        EXPECT_EQ(page.AssignedTo()->text().toStdString(), "[未定義]");
        page.Button(CKeyboardPage::IDC_ASSIGN)->click();
        ASSERT_EQ(page.KeyList()->count(), 1);
        page.KeyList()->setCurrentRow(0);
        EXPECT_TRUE(page.Button(CKeyboardPage::IDC_REMOVE)->isEnabled());
        page.Button(CKeyboardPage::IDC_REMOVE)->click();
        EXPECT_EQ(page.KeyList()->count(), 0);

        // Restores the program's table for the whole keyboard, not just the selected command: save
        // has Ctrl+S again and print has no key.
        page.Button(CKeyboardPage::IDC_RESET_ALL)->click();
        EXPECT_EQ(page.KeyList()->count(), 1) << "the program's Ctrl+S is back";
        page.SelectCommand(4);
        EXPECT_EQ(page.KeyList()->count(), 0);
        page.SelectCommand(4);
        QTest::keyClick(page.KeyEdit(), Qt::Key_F9, Qt::ShiftModifier);
        // Leaves an unsaved assignment behind on purpose, so that Cancel has something to drop.
        page.Button(CKeyboardPage::IDC_ASSIGN)->click();
        sheet.PressCancel();
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(m_doc->m_pAccel.size(), before.size());

    // The same assignment, this time ended with OK, adds exactly one entry to the table.
    ASSERT_EQ(OnSheet(KEYBOARD_PAGE, -1, [&](CMyPropertySheet& sheet) {
                  auto& page = *PageOf<CKeyboardPage>(sheet);
                  page.SelectCommand(4);
                  QTest::keyClick(page.KeyEdit(), Qt::Key_F9, Qt::ShiftModifier);
                  page.Button(CKeyboardPage::IDC_ASSIGN)->click();
                  sheet.PressOk();
              }),
              IDOK);
    ASSERT_EQ(m_doc->m_pAccel.size(), before.size() + 1);
    // The new key is placed at the end of the table, and it is expected there after a reload as
    // well.
    const AccelEntry added = m_doc->m_pAccel.back();
    EXPECT_EQ(added.cmd, 57607);
    // Function keys run on from 0x70 for F1, so F9 is 0x70 + 8.
    EXPECT_EQ(added.key, 0x78);
    EXPECT_EQ(added.fVirt, FNOINVERT | FVIRTKEY | FSHIFT);
    const std::unique_ptr<CKavDoc> read = SavedAndRead();
    ASSERT_EQ(read->m_pAccel.size(), before.size() + 1);
    EXPECT_EQ(read->m_pAccel.back().cmd, 57607);
}

// ---- The commands that open the sheet on a page

class DefinitionCommands : public testing::Test, public ShellFixture {
protected:
    SheetAnswers m_answers;
};

TEST_F(DefinitionCommands, EachOpensItsPageAndTheReservationsOneTakesTheSendersKind)
{
    CreateMember("KAV00001", "pass1234");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
    CMainFrame& main = *app.GetMainFrame();
    // The second field is the kind the sender passes along: 0 leaves the reservation list
    // unselected, and the conference kind must select row 6. The last two rows check the page
    // index alone.
    const struct {
        uint32_t command;
        LPARAM kind;
        int page;
        int list;  // the reservation list shown first, -1 none
    } cases[] = {
        {32818, 0, RESERVE_PAGE, -1},
        {32818, KIND_CONFERENCE_ROOM, RESERVE_PAGE, LIST_CONFERENCE},
        {32819, 0, TEMPLATE_PAGE, -1},
        {32827, 0, KEYBOARD_PAGE, -1},
        {32828, 0, 3, -1},
        {32834, 0, 4, -1},
    };
    for (const auto& c : cases) {
        m_answers.Queue([&](CMyPropertySheet& sheet) {
            EXPECT_EQ(sheet.GetActiveIndex(), c.page) << c.command;
            // The list is looked at on the reservation page alone; on the others c.list has no
            // meaning.
            if (c.page == RESERVE_PAGE)
                EXPECT_EQ(SelectedListRow(*PageOf<CSelectReserve>(sheet)->Kinds()), c.list) << c.kind;
            sheet.PressCancel();
        });
        EXPECT_TRUE(main.ExecuteCommand(c.command, c.kind)) << c.command;
    }
    // An answer left over would mean that a command was accepted without its sheet being opened.
    EXPECT_EQ(m_answers.Left(), 0u);
    // The window is closed while the application still exists, and the application is destroyed
    // afterwards.
    EXPECT_TRUE(CloseMainWindow());
    DestroyApp();
}

// ---- The member's keys in the main window

TEST_F(DefinitionCommands, TheMembersKeysRunTheirCommandsAndAKeyTakenAwayDoesNothing)
{
    CreateMember("KAV00001", "pass1234");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
    CMainFrame& main = *app.GetMainFrame();
    main.show();
    RunEventsFor(20);
    CKavDoc& doc = *app.GetDocument();
    // Shift+F9 opens the definitions sheet; Ctrl+S, the program's save key,
    // now opens it too and no longer saves.
    for (AccelEntry& entry : doc.m_pAccel)
        if (entry.cmd == 57603)
            entry.cmd = 32910;
    doc.m_pAccel.push_back({FNOINVERT | FVIRTKEY | FSHIFT, 0x78, 32910});
    // The count is kept beside the table and has to be brought into line by hand after push_back.
    doc.m_nAccel = static_cast<int32_t>(doc.m_pAccel.size());
    // The table was edited directly, so the accelerators are rebuilt from it before any key is
    // pressed.
    doc.RebuildAccelerators();
    // Keys are sent to the area inside the frame, so they have to find their way from there to the
    // main window's commands.
    QWidget* target = main.GetMdiArea();
    ASSERT_NE(target, nullptr);
    int opened = 0;
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F9, Qt::ShiftModifier}, {Qt::Key_S, Qt::ControlModifier}}) {
        // One answer per keystroke, queued beforehand, so the sheet that the key opens is
        // cancelled at once.
        m_answers.Queue([&](CMyPropertySheet& sheet) {
            ++opened;
            sheet.PressCancel();
        });
        QTest::keyClick(target, key, modifiers);
        RunEventsFor(20);
    }
    EXPECT_EQ(opened, 2);
    // F9 alone is in no table: nothing opens.
    QTest::keyClick(target, Qt::Key_F9);
    RunEventsFor(20);
    // No answer was queued for this key, so the number of sheets run is compared instead; it has
    // to stay at the two from the loop.
    EXPECT_EQ(m_answers.SheetsRun(), 2);
    EXPECT_TRUE(CloseMainWindow());
    DestroyApp();
}

}  // namespace
