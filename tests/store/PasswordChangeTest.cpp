/*
 * Runs the member and maintenance password changes from dialog to stored document, with scripted
 * answers in place of a user. A fake set of dialogs is installed globally, the document's or the
 * free function's change routine is called, and the fake hands back its prepared texts and button
 * codes. The tests then compare the session block, the application's password, the message ids
 * asked and the dialog counts. A change either takes effect at once or is held as a reservation
 * beside the old password, and the last two tests save and reopen a document to see that both
 * forms persist. Answers and replies have to be set before the call, because the whole dialog
 * sequence runs inside it.
 */
#include "KavDocTestUtil.h"

#include "store/DocDialogBusy.h"
#include "store/DocSheets.h"
#include "store/PasswordChange.h"

#include <cstring>

namespace {

constexpr uint32_t IDS_RESERVED = 18302;
constexpr uint32_t IDS_ALREADY_RESERVED = 18303;
constexpr uint32_t IDS_WRONG = 28685;

// The two password dialogs as a member fills them in, or cancels them.
class PasswordSheets : public IDocSheets {
public:
    int RunDefinitionsSheet(DefinitionsSheetData&) override { return IDCANCEL; }
    int RunChangePasswordDialog(ChangePasswordRequest& request) override
    {
        ++dialogs;
        seenShort = request.m_bShort;
        seenNoCurrent = request.m_bNoCurrent;
        // The hook runs while the dialog counts as open and before the answers are filled in, so
        // it can try to start another dialog from inside this one. An empty std::function tests
        // false here; calling it would throw.
        if (during)
            during();
        // The texts are handed back even when the answer is IDCANCEL, so a caller that ignored the
        // return value would pick up a complete and valid change.
        request.m_strCurrent = current;
        request.m_strNew = next;
        request.m_bAlreadyChanged = alreadyChanged;
        return dialogAnswer;
    }
    int RunConfirmPasswordDialog(std::string& text) override
    {
        ++confirmations;
        text = confirmation;
        return confirmAnswer;
    }
    int RunReservationPatternDialog(CKavDoc&) override
    {
        ++patternDialogs;
        if (during)
            during();
        return IDOK;
    }

    // The defaults describe a change that succeeds: the current password matches the one set by
    // the fixture, and the confirmation equals the new password. A test overrides only what it
    // wants to differ.
    std::string current = "pass1234", next = "new5678x", confirmation = "new5678x";
    bool alreadyChanged = false;
    int dialogAnswer = IDOK, confirmAnswer = IDOK;
    int dialogs = 0, confirmations = 0, patternDialogs = 0;
    bool seenShort = false, seenNoCurrent = false;
    std::function<void()> during;
};

// Installs the dialogs for its own lifetime. The destructor sets null rather than the previous
// pointer, so scopes must not be nested: the end of an inner one would leave the outer one without
// its dialogs.
class SheetScope {
public:
    explicit SheetScope(IDocSheets* s) { SetDocSheets(s); }
    ~SheetScope() { SetDocSheets(nullptr); }
};

class PasswordChangeTest : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        GetApp().SetPassword("pass1234");
        // The password is put in two places, the application and the document's session block. The
        // tests watch both, since a reserved change must leave both alone and an immediate one
        // must update both.
        CopyField(Block().m_szPassword, "pass1234");
    }
    void TearDown() override
    {
        GetApp().ClearPassword();
        ScratchDocFixture::TearDown();
    }
    HostSessionBlock& Block() { return m_doc->GetHostSession(); }
    CTestUiServices& Ui() { return m_scope.Ui(); }

    // Must stay declared before the scope below: members are destroyed in reverse order, so the
    // global pointer is cleared before the object it points to goes away.
    PasswordSheets m_sheets;
    SheetScope m_sheetScope{&m_sheets};
};

}  // namespace

TEST_F(PasswordChangeTest, MemberChangeIsReservedForThePatrol)
{
    m_doc->OnChangePassword();
    EXPECT_FALSE(m_sheets.seenShort);
    EXPECT_FALSE(m_sheets.seenNoCurrent);
    EXPECT_STREQ(Block().m_szNewPassword, "new5678x");
    EXPECT_STREQ(Block().m_szPassword, "pass1234");
    EXPECT_TRUE(GetApp().PasswordEquals("pass1234"));
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{IDS_RESERVED});
    // The style also carries button bits, so the icon is masked out before it is compared.
    EXPECT_EQ(Ui().GetAsked()[0].request.style & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(PasswordChangeTest, MemberChangedAtTheServiceTakesItAtOnce)
{
    CopyField(Block().m_szNewPassword, "older123");
    m_sheets.alreadyChanged = true;
    // Replies are queued ahead of the call because the question is asked inside it. Yes lets the
    // change go on, and the immediate change then empties the reserved field instead of leaving
    // "older123" for later.
    Ui().QueueReply(IDYES);  // give up the reserved change
    m_doc->OnChangePassword();
    EXPECT_STREQ(Block().m_szPassword, "new5678x");
    EXPECT_TRUE(GetApp().PasswordEquals("new5678x"));
    EXPECT_STREQ(Block().m_szNewPassword, "");
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{IDS_ALREADY_RESERVED});
    EXPECT_TRUE(m_doc->IsModified());
}

// Whatever ends the change early leaves both passwords and a reserved change
// as they were.
TEST_F(PasswordChangeTest, RefusalsAndCancelsChangeNothing)
{
    struct Case {
        const char* what;
        const char* current;
        const char* confirmation;
        int dialogAnswer, confirmAnswer;
        std::vector<uint32_t> asked;
        // Tells how far the sequence got: 0 means it ended before the confirmation dialog opened,
        // 1 that it ended there.
        int confirmations;
    };
    // The near misses pin down an exact comparison. "pass123" matches the first 7 of 8 characters
    // and "new5678xx" begins with the whole new password, yet both are refused. A wrong
    // confirmation gives the same message as a wrong current password, so only the confirmation
    // count tells the two apart.
    const Case cases[] = {
        {"wrong current password", "pass1235", "new5678x", IDOK, IDOK, {IDS_WRONG}, 0},
        {"current password differs in case", "PASS1234", "new5678x", IDOK, IDOK, {IDS_WRONG}, 0},
        {"current password a prefix", "pass123", "new5678x", IDOK, IDOK, {IDS_WRONG}, 0},
        {"confirmation differs", "pass1234", "new5678y", IDOK, IDOK, {IDS_WRONG}, 1},
        {"confirmation longer", "pass1234", "new5678xx", IDOK, IDOK, {IDS_WRONG}, 1},
        {"dialog cancelled", "pass1234", "new5678x", IDCANCEL, IDOK, {}, 0},
        {"confirmation cancelled", "pass1234", "new5678x", IDOK, IDCANCEL, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ui().Clear();
        m_sheets.confirmations = 0;
        m_sheets.current = c.current;
        m_sheets.confirmation = c.confirmation;
        m_sheets.dialogAnswer = c.dialogAnswer;
        m_sheets.confirmAnswer = c.confirmAnswer;
        // Each case is run for a reserved and for an immediate change, as a refusal has to come
        // before the two part ways. The asked ids and the count are reset each round because the
        // expected values are for a single call.
        for (bool already : {false, true}) {
            m_sheets.alreadyChanged = already;
            Ui().Clear();
            m_sheets.confirmations = 0;
            m_doc->OnChangePassword();
            EXPECT_EQ(Ui().AskedIds(), c.asked);
            EXPECT_EQ(m_sheets.confirmations, c.confirmations);
            EXPECT_STREQ(Block().m_szPassword, "pass1234");
            EXPECT_STREQ(Block().m_szNewPassword, "");
            EXPECT_TRUE(GetApp().PasswordEquals("pass1234"));
        }
    }
}

TEST_F(PasswordChangeTest, ReservedChangeIsAskedAboutFirst)
{
    CopyField(Block().m_szNewPassword, "older123");
    Ui().QueueReply(IDNO);
    m_doc->OnChangePassword();
    // No ends the change before the first dialog opens.
    EXPECT_EQ(m_sheets.dialogs, 0);
    EXPECT_STREQ(Block().m_szNewPassword, "older123");

    // Yes, then a cancel further on: the reserved change still stands.
    Ui().QueueReply(IDYES);
    m_sheets.confirmAnswer = IDCANCEL;
    m_doc->OnChangePassword();
    EXPECT_EQ(m_sheets.dialogs, 1);
    EXPECT_STREQ(Block().m_szNewPassword, "older123");

    Ui().QueueReply(IDYES);
    m_sheets.confirmAnswer = IDOK;
    m_doc->OnChangePassword();
    EXPECT_STREQ(Block().m_szNewPassword, "new5678x");
    // The list is never cleared in this test, so it holds all three calls: the question answered
    // No, Yes and Yes, then the notice of the new reservation. The outer parentheses keep the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(Ui().AskedIds(), (std::vector<uint32_t>{IDS_ALREADY_RESERVED, IDS_ALREADY_RESERVED,
                                                      IDS_ALREADY_RESERVED, IDS_RESERVED}));
}

// The password change, the pattern dialog (and the import wizard) exclude one
// another; the flag is given back however the dialog ended.
TEST_F(PasswordChangeTest, ExclusiveDialogsIgnoreOneAnother)
{
    // Tries both commands from inside whichever dialog is open. Were the nested password change
    // let through, it would open the dialog again, run this hook again and recurse.
    m_sheets.during = [this] {
        EXPECT_TRUE(DocDialogBusy::IsSet());
        m_doc->OnChangePassword();
        m_doc->OnReservationPatterns();
    };
    m_doc->OnChangePassword();
    EXPECT_EQ(m_sheets.dialogs, 1);
    EXPECT_EQ(m_sheets.patternDialogs, 0);
    EXPECT_FALSE(DocDialogBusy::IsSet());

    m_sheets.dialogAnswer = IDCANCEL;
    // The hook is still set, so the same two attempts are now made from inside the pattern dialog.
    // The password dialog count stays at 1 and the pattern count rises only by the outer call.
    m_doc->OnReservationPatterns();
    EXPECT_EQ(m_sheets.dialogs, 1);
    EXPECT_EQ(m_sheets.patternDialogs, 1);
    EXPECT_FALSE(DocDialogBusy::IsSet());

    {
        // Holds the flag as another dialog would, without opening one. A second holder is refused,
        // and both commands return without showing anything, so the counts stay at 1 and 1 until
        // the block ends and the flag is released.
        DocDialogBusy importWizard;
        ASSERT_TRUE(importWizard.Acquired());
        DocDialogBusy second;
        EXPECT_FALSE(second.Acquired());
        m_doc->OnChangePassword();
        m_doc->OnReservationPatterns();
    }
    EXPECT_FALSE(DocDialogBusy::IsSet());
    EXPECT_EQ(m_sheets.dialogs, 1);
    EXPECT_EQ(m_sheets.patternDialogs, 1);
}

// An empty password means there is nothing to check against: the dialog is told so, the text
// "ignored" is not compared, and the new password is stored directly with no reservation and no
// message.
TEST_F(PasswordChangeTest, MaintenancePasswordSetWhenNoneIsKnown)
{
    std::string password, pending;
    m_sheets.next = m_sheets.confirmation = "som123";
    m_sheets.current = "ignored";
    EXPECT_TRUE(ChangeMaintenancePassword(password, pending));
    EXPECT_TRUE(m_sheets.seenShort);
    EXPECT_TRUE(m_sheets.seenNoCurrent);
    EXPECT_EQ(password, "som123");
    EXPECT_EQ(pending, "");
    EXPECT_EQ(Ui().AskedCount(), 0u);
}

TEST_F(PasswordChangeTest, MaintenancePasswordChangeIsReserved)
{
    std::string password = "som123", pending;
    m_sheets.current = "som124";
    m_sheets.next = m_sheets.confirmation = "som456";
    EXPECT_FALSE(ChangeMaintenancePassword(password, pending));
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{IDS_WRONG});
    EXPECT_EQ(pending, "");

    Ui().Clear();
    m_sheets.current = "som123";
    // True means the change was accepted, not that the password is already different: "som123"
    // stays in force while "som456" waits in the pending string.
    EXPECT_TRUE(ChangeMaintenancePassword(password, pending));
    EXPECT_FALSE(m_sheets.seenNoCurrent);
    EXPECT_EQ(password, "som123");
    EXPECT_EQ(pending, "som456");
    // Has to be an ASSERT, since the next line indexes the first entry and an empty list would
    // make that undefined.
    ASSERT_EQ(Ui().AskedCount(), 1u);
    EXPECT_EQ(Ui().GetAsked()[0].request.text, Sjis("保守ﾊﾟｽﾜｰﾄﾞの変更が予約されました。次の自動巡回で保守ﾊﾟｽﾜｰﾄﾞが変更されます。"));

    // A second change asks first; No keeps the reserved one.
    Ui().Clear();
    Ui().QueueReply(IDNO);
    m_sheets.next = m_sheets.confirmation = "som789";
    EXPECT_FALSE(ChangeMaintenancePassword(password, pending));
    EXPECT_EQ(Ui().AskedIds(), std::vector<uint32_t>{IDS_ALREADY_RESERVED});
    EXPECT_EQ(pending, "som456");
}

TEST_F(PasswordChangeTest, NoPasswordReachesTheEventLog)
{
    // Taken first so that only entries added by the two attempts below, one refused and one
    // accepted, are searched.
    const int32_t before = m_doc->GetEventLog().GetEventLogCount();
    m_sheets.current = "pass1235";
    m_doc->OnChangePassword();
    m_sheets.current = "pass1234";
    m_doc->OnChangePassword();
    const CEventLog& log = m_doc->GetEventLog();
    for (int32_t i = before; i < log.GetEventLogCount(); ++i) {
        const std::string text = log.GetEventLogEntry(i)->m_strText;
        // "pass123" is the shared beginning of "pass1235" and "pass1234", so one search covers
        // both the wrong and the right entry.
        EXPECT_EQ(text.find("pass123"), std::string::npos);
        EXPECT_EQ(text.find("new5678x"), std::string::npos);
    }
}

namespace {

class PasswordFileTest : public DocFolderFixture {};

}  // namespace

// A password taken at once is the one the member logs in with next time, and
// the document file holds it only in its encrypted block.
TEST_F(PasswordFileTest, PasswordTakenAtOnceIsStoredOnlyEncrypted)
{
    const std::string path = m_root + "/ABC12345/ABC12345.KAV";
    {
        std::unique_ptr<CKavDoc> doc = CKavDoc::OpenMemberDocument(path);
        ASSERT_NE(doc, nullptr);
        PasswordSheets sheets;
        sheets.alreadyChanged = true;
        SheetScope scope(&sheets);
        doc->OnChangePassword();
        // If the change had not happened, the search for the new password in the file would pass
        // without proving anything, so the test stops here instead.
        ASSERT_STREQ(doc->GetHostSession().m_szPassword, "new5678x");
        ASSERT_TRUE(doc->OnSaveDocument(path));
    }
    const std::string bytes = ReadTextFile(path);
    // A search in an empty string finds nothing either, so the checks below count only once the
    // file is known to have content.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("new5678x"), std::string::npos);
    EXPECT_EQ(bytes.find("pass1234"), std::string::npos);

    // Earlier messages are dropped so that the refusal found below belongs to this opening. The
    // application's password decides whether the document opens: the old one yields null and the
    // message, the new one a document.
    m_scope.Ui().Clear();
    GetApp().SetPassword("pass1234");
    EXPECT_EQ(CKavDoc::OpenMemberDocument(path), nullptr);
    EXPECT_TRUE(m_scope.Ui().WasAsked(IDS_WRONG));
    GetApp().SetPassword("new5678x");
    EXPECT_NE(CKavDoc::OpenMemberDocument(path), nullptr);
}

// A reserved change is kept with the document, encrypted like the password, so
// that a patrol after a restart (or one from a script) carries it out.
TEST_F(PasswordFileTest, AReservedChangeSurvivesARestartOnlyEncrypted)
{
    const std::string path = m_root + "/ABC12345/ABC12345.KAV";
    {
        std::unique_ptr<CKavDoc> doc = CKavDoc::OpenMemberDocument(path);
        ASSERT_NE(doc, nullptr);
        PasswordSheets sheets;
        SheetScope scope(&sheets);
        doc->OnChangePassword();
        ASSERT_STREQ(doc->GetHostSession().m_szNewPassword, "new5678x");
        EXPECT_TRUE(doc->IsModified()) << "the reservation is saved on closing";
        ASSERT_TRUE(doc->OnSaveDocument(path));
    }
    const std::string bytes = ReadTextFile(path);
    EXPECT_EQ(bytes.find("new5678x"), std::string::npos);
    for (const char* backup : {".BK1", ".BK2"})
        EXPECT_EQ(ReadTextFile(m_root + "/ABC12345/ABC12345" + backup).find("new5678x"), std::string::npos);

    std::unique_ptr<CKavDoc> doc = CKavDoc::OpenMemberDocument(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetHostSession().m_szNewPassword, "new5678x");
    // The reservation came back beside the old password, which is still the one in force and the
    // one the document opens with.
    EXPECT_STREQ(doc->GetHostSession().m_szPassword, "pass1234");

    // Carried out, it is gone from the file too.
    std::memset(doc->GetHostSession().m_szNewPassword, 0, sizeof doc->GetHostSession().m_szNewPassword);
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Closes the first document before the file is opened again. With the assignment alone, the
    // new document would be opened while the old one still existed.
    doc.reset();
    doc = CKavDoc::OpenMemberDocument(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetHostSession().m_szNewPassword, "");
}
