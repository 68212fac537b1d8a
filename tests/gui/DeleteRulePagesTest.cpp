// The auto-delete pages of the definitions sheet over a member's document: a
// rule added, edited and deleted, the defaults page kept in step with the
// list, the switches greying what they switch off, the rule dialog's checks,
// and only the sheet's OK reaching the document.

#include "BrowserFixture.h"
#include "SheetTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "settings/DefinitionsSheet.h"
#include "settings/DeletePropDlg.h"
#include "settings/DeleteRulePages.h"
#include "settings/DocSheetsOnScreen.h"
#include "store/KindTables.h"

namespace {

// Page numbers count from 0 in the sheet's own order. They serve both as the page to open at and
// as the argument of SetActivePage, so they must change if the sheet's pages are reordered.
constexpr int LIST_PAGE = 3;
constexpr int DEFAULTS_PAGE = 4;

// Every test starts with the three default rules (14, 30 and 90 days) in the document. Tests reach
// the sheet through OnSheet and compare the document before and after it closes.
class DeleteRulePagesFixture : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        m_doc->GetDeleteRules()->AddDefaultRules();
        SetDocSheets(&m_sheets);
    }
    void TearDown() override
    {
        // SetDocSheets was given the address of a member that dies with the fixture, so the
        // pointer is taken back first.
        SetDocSheets(nullptr);
        BrowserFixture::TearDown();
    }

    // Opens the sheet at the page for the kind and lets the test act on it.
    int OnSheet(int page, int32_t kind, const std::function<void(CMyPropertySheet&)>& act)
    {
        // The action has to be queued before the call below, which returns only once the sheet has
        // closed. The action itself must press OK or Cancel.
        m_answers.Queue(act);
        return m_doc->DoDefinitionsSheet(page, kind);
    }
    // Returned by reference so that a test can plant a default as well as read it. The value is a
    // rule's id, with 0 for no rule.
    int32_t& DefaultOf(int kindIndex) { return m_doc->m_nDefaultDeleteRule[static_cast<size_t>(kindIndex)]; }
    // Turns a position in the document's list into the rule's id. Deleting a rule shifts the
    // positions of those after it but not their ids.
    uint32_t RuleId(int index) { return m_doc->GetDeleteRules()->GetIdAt(index); }

    CDocSheetsOnScreen m_sheets;
    SheetAnswers m_answers;
};

TEST_F(DeleteRulePagesFixture, ANewRuleStartsAtFourteenDaysAndACancelledOneGivesItsIdBack)
{
    const int result = OnSheet(LIST_PAGE, -1, [](CMyPropertySheet& sheet) {
        CDeleteList& list = *PageOf<CDeleteList>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), &list);
        // Column 1 is the rule put into words. Row 1 is the 30-day rule, which goes to the trash
        // because it does not delete directly.
        EXPECT_EQ(ListColumn(*list.List(), 1)[1], "30日後、ごみ箱に移動");
        EXPECT_FALSE(list.Button(CDeleteList::IDC_DELETE)->isEnabled()) << "nothing selected yet";
        std::vector<std::tuple<std::string, int, bool, bool, bool>> shown;
        // The runner takes the place of running the dialog modally and is called once for each
        // press of Add. The size of shown tells the calls apart: the first cancels, the second
        // fills in the dialog. It returns an int, so only EXPECT works inside, as ASSERT needs a
        // void function.
        list.SetRuleRunner([&](CDeletePropDlg& dialog) {
            dialog.show();
            // The fields are noted before anything is typed, so shown[0] holds the values a new
            // rule starts with.
            shown.emplace_back(dialog.TitleEdit()->text().toStdString(), dialog.DaysEdit()->value(),
                               dialog.DirectBox()->isChecked(), dialog.KeepMarkedBox()->isChecked(),
                               dialog.KeepCommentsBox()->isEnabled());
            if (shown.size() == 1)
                return IDCANCEL;
            dialog.TitleEdit()->setText(Screen("毎週"));
            dialog.DaysEdit()->setValue(7);
            dialog.DirectBox()->setChecked(true);
            dialog.KeepMarkedBox()->click();
            EXPECT_TRUE(dialog.KeepCommentsBox()->isEnabled()) << "keep marked lets the comments be kept";
            dialog.KeepCommentsBox()->setChecked(true);
            // OnOK can refuse the input and leave the dialog open, so the answer is taken from the
            // dialog's result instead of being assumed.
            dialog.OnOK();
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        list.Button(CDeleteList::IDC_ADD)->click();
        EXPECT_EQ(list.Rules().GetSize(), 3) << "cancelled: nothing added";
        list.Button(CDeleteList::IDC_ADD)->click();
        // A failed ASSERT leaves only this lambda. The checks after OnSheet still run.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0], std::make_tuple(std::string(), 14, false, false, false));
        ASSERT_EQ(list.Rules().GetSize(), 4);
        EXPECT_EQ(list.Rules().GetAt(3)->m_nId, 260u) << "the cancelled addition gave 260 back";
        EXPECT_EQ(ListColumn(*list.List())[3], "毎週");
        // Each setting shows in the text: 7 days, direct deletion instead of the trash, and in
        // brackets the marked items and their comments that are kept.
        EXPECT_EQ(ListColumn(*list.List(), 1)[3], "7日後、削除 (マークとそのコメント以外)");
        EXPECT_EQ(SelectedListRow(*list.List()), 3);
        EXPECT_TRUE(list.Button(CDeleteList::IDC_PROPERTIES)->isEnabled());

        ASSERT_TRUE(sheet.SetActivePage(DEFAULTS_PAGE));
        auto& defaults = *PageOf<CDefaultDelete>(sheet);
        defaults.SelectKind(0);
        EXPECT_EQ(ListColumn(*defaults.Choices()),
                  (std::vector<std::string>{"(なし)", "14日後削除", "30日後削除", "90日後削除", "毎週"}));
        // Row 0 is the choice of no rule, so the rule at list position n stands at row n + 1. Row
        // 4 is therefore position 3, the new rule with id 260.
        defaults.SelectChoice(4);
        sheet.PressOk();
    });
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(m_doc->GetDeleteRules()->GetSize(), 4);
    const CDelete& added = *m_doc->GetDeleteRules()->GetAt(3);
    EXPECT_EQ(added.m_nDays, 7);
    // The two keep settings live in fields of their own and add no bits to the options.
    EXPECT_EQ(added.m_dwOptions, DELETE_DIRECTLY);
    EXPECT_TRUE(added.m_bKeepMarked && added.m_bKeepComments);
    EXPECT_EQ(DefaultOf(0), 260);
}

TEST_F(DeleteRulePagesFixture, DeletingARuleMovesTheKindsChoicesWithIt)
{
    // Kinds 1 and 2 get their rules before the sheet opens, so the sheet starts from these
    // choices.
    DefaultOf(1) = static_cast<int32_t>(RuleId(1));
    DefaultOf(2) = static_cast<int32_t>(RuleId(2));
    // Remembered now because RuleId(2) no longer finds this rule once the one before it has been
    // deleted for good.
    const uint32_t third = RuleId(2);
    const int result = OnSheet(LIST_PAGE, -1, [](CMyPropertySheet& sheet) {
        CDeleteList& list = *PageOf<CDeleteList>(sheet);
        list.List()->setCurrentItem(list.List()->topLevelItem(1));
        list.Button(CDeleteList::IDC_DELETE)->click();
        EXPECT_EQ(ListColumn(*list.List()), (std::vector<std::string>{"14日後削除", "90日後削除"}));
        EXPECT_EQ(SelectedListRow(*list.List()), 1) << "the row that took its place";

        ASSERT_TRUE(sheet.SetActivePage(DEFAULTS_PAGE));
        auto& defaults = *PageOf<CDefaultDelete>(sheet);
        defaults.SelectKind(1);
        EXPECT_EQ(SelectedListRow(*defaults.Choices()), 0) << "the kind that chose it shows none";
        defaults.SelectKind(2);
        // The 90-day rule moved from position 2 to 1, and the row for no rule comes before it: 1 +
        // 1 = 2.
        EXPECT_EQ(SelectedListRow(*defaults.Choices()), 2) << "the third rule, now at row 2";
        EXPECT_EQ(defaults.Choices()->topLevelItem(2)->text(0).toStdString(), "90日後削除");

        ASSERT_TRUE(sheet.SetActivePage(LIST_PAGE));
        list.List()->setCurrentItem(list.List()->topLevelItem(0));
        // The second click needs no new selection, since the first leaves the row that moved up
        // selected. The two clicks empty the list.
        list.Button(CDeleteList::IDC_DELETE)->click();
        list.Button(CDeleteList::IDC_DELETE)->click();
        EXPECT_EQ(list.List()->topLevelItemCount(), 0);
        EXPECT_EQ(SelectedListRow(*list.List()), -1);
        EXPECT_FALSE(list.Button(CDeleteList::IDC_DELETE)->isEnabled());
        EXPECT_FALSE(list.Button(CDeleteList::IDC_PROPERTIES)->isEnabled());
        ASSERT_TRUE(sheet.SetActivePage(DEFAULTS_PAGE));
        defaults.SelectKind(2);
        EXPECT_EQ(ListColumn(*defaults.Choices()), std::vector<std::string>{"(なし)"});
        sheet.PressCancel();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_doc->GetDeleteRules()->GetSize(), 3) << "Cancel brings every rule back";
    EXPECT_EQ(DefaultOf(2), static_cast<int32_t>(third));

    // The same deletion again, this time with OK, to show what the document takes over.
    ASSERT_EQ(OnSheet(LIST_PAGE, -1, [](CMyPropertySheet& sheet) {
                  CDeleteList& list = *PageOf<CDeleteList>(sheet);
                  list.List()->setCurrentItem(list.List()->topLevelItem(1));
                  list.Button(CDeleteList::IDC_DELETE)->click();
                  sheet.PressOk();
              }),
              IDOK);
    // The kind whose rule was deleted falls back to 0 and does not pass to the rule that moved
    // into its place.
    EXPECT_EQ(DefaultOf(1), 0);
    EXPECT_EQ(DefaultOf(2), static_cast<int32_t>(third)) << "the id follows the rule, not its row";
}

TEST_F(DeleteRulePagesFixture, TheDefaultsPageOpensAtTheKindAndGreysWhatIsSwitchedOff)
{
    const int roomKind = KindToDeleteIndex(KIND_CONFERENCE_ROOM);
    DefaultOf(roomKind) = 999;  // a rule deleted outside the sheet
    // Set before the sheet opens, so that the page has to grey its controls on opening and not
    // just on a click.
    m_doc->m_bAutoDeleteOn = false;
    const int result = OnSheet(DEFAULTS_PAGE, KIND_CONFERENCE_ROOM, [&](CMyPropertySheet& sheet) {
        auto& defaults = *PageOf<CDefaultDelete>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), &defaults);
        EXPECT_EQ(defaults.Kinds()->topLevelItemCount(), AUTO_DELETE_KIND_COUNT);
        // The kinds are listed in the order of their delete index, so that index is also the row.
        EXPECT_EQ(SelectedListRow(*defaults.Kinds()), roomKind);
        EXPECT_EQ(defaults.Kinds()->topLevelItem(roomKind)->text(0).toStdString(), "電子会議(ﾊﾟﾃｨｵ以外)");
        EXPECT_EQ(SelectedListRow(*defaults.Choices()), 0) << "a rule that is gone shows as none";
        // The enable box is not among these four, as it must stay usable to switch them back on.
        for (QWidget* w : std::initializer_list<QWidget*>{defaults.Kinds(), defaults.Choices(),
                                                          defaults.ConfirmBox(), defaults.IntervalEdit()})
            EXPECT_FALSE(w->isEnabled());
        defaults.EnableBox()->click();
        for (QWidget* w : std::initializer_list<QWidget*>{defaults.Kinds(), defaults.Choices(),
                                                          defaults.ConfirmBox(), defaults.IntervalEdit()})
            EXPECT_TRUE(w->isEnabled());
        // Row 2 is the rule at position 1, which replaces the stale 999 once OK is pressed.
        defaults.SelectChoice(2);
        EXPECT_TRUE(SavePagePictures(sheet, "settings-definitions"));
        // The text goes into the inner edit, as typing would put it there, and so gets round the
        // limit of the arrows.
        defaults.IntervalEdit()->Edit()->setText(QStringLiteral("12345"));
        sheet.PressOk();
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(m_doc->m_bAutoDeleteOn);
    EXPECT_EQ(m_doc->m_nAutoDeleteHours, 12345) << "typed past the arrows' bound";
    EXPECT_EQ(DefaultOf(roomKind), static_cast<int32_t>(RuleId(1)));
    EXPECT_EQ(m_doc->m_nDefinitionsPage, DEFAULTS_PAGE);
}

TEST_F(DeleteRulePagesFixture, DaysOutsideTheirRangeKeepTheRuleDialogOpen)
{
    CDeletePropDlg dialog;
    // A value inside the range, different from all those typed below, so that a refused entry
    // reaching the member would be noticed.
    dialog.m_nDays = 30;
    dialog.show();
    EXPECT_FALSE(dialog.KeepCommentsBox()->isEnabled());
    // The nearest values on either side of the allowed 1 to 3650. Each refusal asks one message,
    // which makes the two counted below.
    for (const char* typed : {"0", "3651"}) {
        dialog.DaysEdit()->Edit()->setText(QString::fromLatin1(typed));
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible()) << typed;
    }
    const std::vector<CTestUiServices::Asked> asked = m_scope.Ui().GetAsked();
    ASSERT_EQ(asked.size(), 2u);
    // The request holds its text in code page 932, while the literal here is UTF-8.
    EXPECT_EQ(Cp932ToUtf8(asked[0].request.text), "1 から 3650 までの整数を入力してください。");
    EXPECT_EQ(dialog.m_nDays, 30);
    // The upper bound itself is accepted, and only now does the member change.
    dialog.DaysEdit()->Edit()->setText(QStringLiteral("3650"));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_nDays, 3650);
}

}  // namespace
