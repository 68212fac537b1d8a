// The mail-assistant sheet over a member's document: rules added, edited,
// toggled, reordered and deleted on both pages, the condition pages' place
// lists, only the sheet's OK reaching the document, and the rules saved and
// read back with the document file.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "settings/AssistCondition.h"
#include "settings/DocSheetsOnScreen.h"
#include "settings/MailAssistPages.h"
#include "store/Assist.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/ScrambledField.h"
#include "store/StoreDocument.h"

namespace {

using Texts = std::vector<std::string>;

// Opens the mail-assistant sheet on a document with two mail folders and checks what its pages do
// to the rules. OnSheet queues a lambda and calls OnMailAssistant, which runs the sheet and hands
// it to that lambda. A condition sheet is answered the same way from within, so OnConditions has
// to queue its answer before the button that opens it is clicked. The pages edit a copy of the
// rules, and the sheet's OK takes it to the document. Profile, user folder, store document and
// sheet service are process-wide: SetUp points them at this fixture and TearDown undoes it.
class MailAssistPages : public testing::Test {
protected:
    void SetUp() override
    {
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        SetUserFolderString(m_data.path().toStdString() + "/");
        SetStoreDocument(&m_doc);
        m_key.fill(7);
        m_doc.SetFieldKey(m_key);
        m_doc.SetUpNewMember();
        m_friends = AddFolder("友人");
        m_work = AddFolder("仕事");
        SetDocSheets(&m_sheets);
    }
    void TearDown() override
    {
        // m_sheets and m_doc are members, so the global pointers to them are cleared before the
        // two are destroyed.
        SetDocSheets(nullptr);
        SetStoreDocument(nullptr);
        SetUserFolderString({});
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }
    // Gives the folder's index in the place tree, which is not what a rule stores; Number() turns
    // it into that. A function that returns a value cannot use ASSERT_GE, so a failed creation is
    // reported and the test goes on.
    int32_t AddFolder(const char* title)
    {
        const int32_t folder = m_doc.NewMailFolder(PLACE_MAIL);
        EXPECT_GE(folder, 0);
        m_doc.GetPlaceTree()->SetTitle(folder, Sjis(title).c_str());
        return folder;
    }
    // A rule names a folder by this number. As a destination 0 means no move; as a source 0 is the
    // received mail and -1 means none given.
    int32_t Number(int32_t folder) { return m_doc.GetPlaceTree()->GetRef2(folder); }
    // Puts the rule straight into the document, past the pages. The document stays unmodified by
    // this, which the cancel test relies on.
    void AddReceiveRule(const char* subject, int32_t destination, bool enabled = true)
    {
        auto rule = std::make_unique<CAssist>();
        rule->m_strSubject = Sjis(subject);
        rule->m_nDestination = destination;
        rule->m_bEnabled = enabled;
        m_doc.GetReceiveRules().push_back(std::move(rule));
    }
    // Runs the sheet and lets the test act on it; the sheet's result.
    int OnSheet(const std::function<void(CMyPropertySheet&)>& act)
    {
        m_answers.Queue(act);
        return m_doc.OnMailAssistant();
    }
    // The condition sheet, opened by a button of the page, answered by act.
    template <class Page>
    void OnConditions(const std::function<void(Page&, CMyPropertySheet&)>& act)
    {
        // act is copied because this lambda runs after OnConditions has returned, when the
        // function object passed in may be gone.
        m_answers.Queue([act](CMyPropertySheet& sheet) {
            Page* page = PageOf<Page>(sheet);
            ASSERT_NE(page, nullptr);
            act(*page, sheet);
        });
    }
    static Texts Rows(const QTreeWidget& list)
    {
        Texts texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            texts.push_back(list.topLevelItem(i)->text(0).toStdString());
        return texts;
    }
    static Texts Entries(const QComboBox& list)
    {
        Texts texts;
        for (int i = 0; i < list.count(); ++i)
            texts.push_back(list.itemText(i).toStdString());
        return texts;
    }
    // Rules hold their text in code page 932, so it is turned into UTF-8 to compare with the
    // literals of the tests.
    Texts Subjects()
    {
        Texts texts;
        for (const auto& rule : m_doc.GetReceiveRules())
            texts.push_back(Cp932ToUtf8(rule->m_strSubject));
        return texts;
    }
    // Delete and Properties share one expectation, as both need a selected rule. Up is off for the
    // first rule and Down for the last.
    static void ExpectButtons(CAssistRulePage& page, bool remove, bool up, bool down, const char* where)
    {
        EXPECT_EQ(page.Button(CAssistRulePage::IDC_DELETE)->isEnabled(), remove) << where;
        EXPECT_EQ(page.Button(CAssistRulePage::IDC_PROPERTIES)->isEnabled(), remove) << where;
        EXPECT_EQ(page.Button(CAssistRulePage::IDC_UP)->isEnabled(), up) << where;
        EXPECT_EQ(page.Button(CAssistRulePage::IDC_DOWN)->isEnabled(), down) << where;
    }

    QTemporaryDir m_profile, m_data;
    FieldKey m_key{};
    CKavDoc m_doc;
    CDocSheetsOnScreen m_sheets;
    SheetAnswers m_answers;
    int32_t m_friends = -1, m_work = -1;
};

}  // namespace

TEST_F(MailAssistPages, ARuleAddedOnTheConditionSheetReachesTheDocumentOnOkAndSurvivesASave)
{
    const int result = OnSheet([&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CPropMailAssist>(sheet);
        EXPECT_EQ(sheet.GetActivePage(), &page);
        ExpectButtons(page, false, false, false, "an empty list");
        OnConditions<CAssistCondition>([&](CAssistCondition& cond, CMyPropertySheet& inner) {
            EXPECT_EQ(inner.windowTitle().toStdString(), "振り分け方法のﾌﾟﾛﾊﾟﾃｨ");
            // The received-mail place stands first and for no move; the folders name their place.
            EXPECT_EQ(Entries(*cond.DestinationList()), (Texts{"変更なし", "友人 (電子ﾒｰﾙ)", "仕事 (電子ﾒｰﾙ)"}));
            EXPECT_EQ(cond.DestinationList()->currentIndex(), 0) << "a new rule moves nothing";
            for (QCheckBox* box : {cond.TextBox(), cond.BinaryBox(), cond.NaplpsBox()})
                EXPECT_TRUE(box->isChecked()) << "a new rule takes every sort of mail";
            cond.SubjectEdit()->setText(Screen("会議"));
            cond.IdEdit()->setText("ABC00001");
            cond.NaplpsBox()->setChecked(false);
            cond.DestinationList()->setCurrentIndex(2);
            inner.PressOk();
        });
        // The click returns after the condition sheet has closed, so the checks below already see
        // the new rule.
        page.Button(CAssistRulePage::IDC_ADD)->click();
        EXPECT_EQ(Rows(*page.List()), (Texts{"仕事 へ移動 (もし題名に '会議' が含まれてIDに 'ABC00001' が含まれている場合)"}));
        EXPECT_EQ(page.GetSelection(), 0);
        EXPECT_EQ(page.List()->topLevelItem(0)->checkState(0), Qt::Checked);
        // A lone rule is first and last at once: it can be deleted and opened but moved neither
        // way.
        ExpectButtons(page, true, false, false, "one rule");
        EXPECT_TRUE(m_doc.GetReceiveRules().empty()) << "the page works on a copy";
        sheet.PressOk();
    });
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(m_doc.GetReceiveRules().size(), 1u);
    const CAssist& rule = *m_doc.GetReceiveRules().front();
    EXPECT_EQ(rule.m_strID, "ABC00001");
    EXPECT_EQ(rule.m_dwKind, ASSIST_KIND_TEXT | ASSIST_KIND_BINARY);
    EXPECT_EQ(rule.m_nDestination, Number(m_work));
    EXPECT_TRUE(m_doc.IsModified());

    const std::string path = m_data.path().toStdString() + "/ABC00001.KAV";
    ASSERT_TRUE(m_doc.SaveDocumentFile(path));
    // A second document, so the values checked come from the file; it gets the key of the first
    // before it loads.
    CKavDoc again;
    again.SetFieldKey(m_key);
    ASSERT_TRUE(again.LoadDocumentFile(path));
    ASSERT_EQ(again.GetReceiveRules().size(), 1u);
    EXPECT_EQ(again.GetReceiveRules().front()->m_strSubject, Sjis("会議"));
    EXPECT_EQ(again.GetReceiveRules().front()->m_nDestination, Number(m_work));
    EXPECT_EQ(again.GetReceiveRules().front()->m_dwKind, ASSIST_KIND_TEXT | ASSIST_KIND_BINARY);
}

TEST_F(MailAssistPages, CancellingTheSheetAfterAddingDeletingAndReorderingLeavesTheRules)
{
    AddReceiveRule("一", 0);
    AddReceiveRule("二", Number(m_friends));
    // Off, unlike the other two, so its check box shows where it went after the move.
    AddReceiveRule("三", 0, false);
    const int result = OnSheet([&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CPropMailAssist>(sheet);
        EXPECT_EQ(page.List()->topLevelItem(2)->checkState(0), Qt::Unchecked);
        page.Select(0);
        ExpectButtons(page, true, false, true, "the first");
        page.Select(2);
        ExpectButtons(page, true, true, false, "the last");
        // With 一, 二, 三 and the last selected, Up gives 一, 三, 二 with the selection at 1. Deleting
        // there leaves 一, 二 and still 1, now 二; deleting again leaves 一, and the selection falls
        // back to 0.
        page.Button(CAssistRulePage::IDC_UP)->click();
        EXPECT_EQ(page.GetSelection(), 1) << "the moved rule stays selected";
        EXPECT_EQ(page.List()->topLevelItem(1)->checkState(0), Qt::Unchecked) << "its box went with it";
        page.Button(CAssistRulePage::IDC_DELETE)->click();
        EXPECT_EQ(page.GetSelection(), 1) << "the rule now at its place";
        EXPECT_EQ(page.List()->topLevelItemCount(), 2);
        page.Button(CAssistRulePage::IDC_DELETE)->click();
        EXPECT_EQ(page.GetSelection(), 0) << "the deleted rule was last: the new last one";
        ExpectButtons(page, true, false, false, "one left");
        // OK with no condition filled in still adds a rule, so the page ends with two while the
        // document keeps three.
        OnConditions<CAssistCondition>([](CAssistCondition&, CMyPropertySheet& inner) { inner.PressOk(); });
        page.Button(CAssistRulePage::IDC_ADD)->click();
        EXPECT_EQ(page.GetRules().size(), 2u);
        sheet.PressCancel();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Subjects(), (Texts{"一", "二", "三"}));
    EXPECT_FALSE(m_doc.GetReceiveRules()[2]->m_bEnabled);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(MailAssistPages, TheCheckBoxTogglesARuleWithoutOpeningItAndADoubleClickElsewhereOpensIt)
{
    AddReceiveRule("一", 0);
    const int result = OnSheet([&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CPropMailAssist>(sheet);
        // The row's place is reliable once the list has been laid out, so the sheet is shown
        // before visualItemRect is asked.
        sheet.show();
        QTreeWidget& list = *page.List();
        const QRect row = list.visualItemRect(list.topLevelItem(0));
        // The style is asked where it draws the box, so that the clicks land on it whatever style
        // is in use. Without HasCheckIndicator in the features it would give no place for one.
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = row;
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QPoint box =
            list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
        EXPECT_FALSE(page.GetRules()[0]->m_bEnabled) << "a click on the box";
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, box);
        EXPECT_EQ(m_answers.Left(), 0u) << "a double click on the box opens nothing";
        // How often a double click flips the box is left open; what counts is that the rule and
        // the box agree afterwards.
        EXPECT_EQ(page.GetRules()[0]->m_bEnabled, list.topLevelItem(0)->checkState(0) == Qt::Checked);
        bool opened = false;
        OnConditions<CAssistCondition>([&](CAssistCondition& cond, CMyPropertySheet& inner) {
            opened = true;
            EXPECT_EQ(cond.SubjectEdit()->text(), Screen("一"));
            inner.PressCancel();
        });
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 20, row.center().y()));
        EXPECT_TRUE(opened) << "a double click on the text";
        sheet.PressOk();
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(MailAssistPages, AReceiveRuleWhoseFolderWasDeletedOpensAtTheFirstEntryAndStoresIt)
{
    // 9999 stands for a number that no folder has. The condition page cannot show it and falls
    // back to entry 0, and OK stores what the page shows, so the rule changes from 9999 to 0
    // though nothing was touched.
    AddReceiveRule("一", 9999);
    OnSheet([&](CMyPropertySheet& sheet) {
        auto& page = *PageOf<CPropMailAssist>(sheet);
        OnConditions<CAssistCondition>([&](CAssistCondition& cond, CMyPropertySheet& inner) {
            EXPECT_EQ(cond.DestinationList()->currentIndex(), 0);
            inner.PressOk();
        });
        page.Select(0);
        page.Button(CAssistRulePage::IDC_PROPERTIES)->click();
        EXPECT_EQ(page.GetRules()[0]->m_nDestination, 0) << "the first entry is the received mail: no move";
        EXPECT_EQ(Rows(*page.List())[0], "変更なし (もし題名に '一' が含まれている場合)");
        sheet.PressOk();
    });
    EXPECT_EQ(m_doc.GetReceiveRules()[0]->m_nDestination, 0);
}

TEST_F(MailAssistPages, SentRulesKeepTheirSourceLoseTheNaplpsBitAndTheSheetRemembersItsPage)
{
    auto rule = std::make_unique<CAssistSend>();
    rule->m_strRecipient = "XYZ00002";
    rule->m_nSource = Number(m_friends);
    rule->m_nDestination = Number(m_work);
    m_doc.GetSendRules().push_back(std::move(rule));
    auto fromInbox = std::make_unique<CAssistSend>();
    // 0 is a real source, the received mail, and must be kept apart from -1, no source given: they
    // are entries 1 and 0 of the source list.
    fromInbox->m_nSource = 0;
    m_doc.GetSendRules().push_back(std::move(fromInbox));
    // A new sent rule starts with 0x830 and the edited one ends with 0x30, so the bit lost on OK
    // is 0x800.
    ASSERT_EQ(m_doc.GetSendRules()[0]->m_dwKind, 0x830u);
    const int result = OnSheet([&](CMyPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(1));
        auto& page = *PageOf<CPropMailAssistSend>(sheet);
        OnConditions<CAssistConditionSend>([&](CAssistConditionSend& cond, CMyPropertySheet& inner) {
            EXPECT_EQ(Entries(*cond.DestinationList()), (Texts{"変更なし", "友人 (電子ﾒｰﾙ)", "仕事 (電子ﾒｰﾙ)"}));
            EXPECT_EQ(Entries(*cond.SourceList()), (Texts{"指定なし", "受信ﾒｰﾙ", "友人 (電子ﾒｰﾙ)", "仕事 (電子ﾒｰﾙ)"}));
            // The source list has 受信ﾒｰﾙ as an extra entry after the first, so its folders start at
            // 2 and those of the destination list at 1: entry 2 is 友人 here and 仕事 in the next
            // check.
            EXPECT_EQ(cond.SourceList()->currentIndex(), 2);
            EXPECT_EQ(cond.DestinationList()->currentIndex(), 2);
            EXPECT_EQ(cond.RecipientEdit()->text(), "XYZ00002");
            inner.PressOk();
        });
        page.Select(0);
        page.Button(CAssistRulePage::IDC_PROPERTIES)->click();
        OnConditions<CAssistConditionSend>([&](CAssistConditionSend& cond, CMyPropertySheet& inner) {
            EXPECT_EQ(cond.SourceList()->currentIndex(), 1) << "source 0: the received mail";
            cond.SourceList()->setCurrentIndex(0);
            cond.DestinationList()->setCurrentIndex(1);
            inner.PressOk();
        });
        page.Select(1);
        page.Button(CAssistRulePage::IDC_PROPERTIES)->click();
        sheet.PressOk();
    });
    ASSERT_EQ(result, IDOK);
    const CAssistSend& edited = *m_doc.GetSendRules()[0];
    EXPECT_EQ(edited.m_dwKind, 0x30u) << "OK without changes drops the NAPLPS bit";
    EXPECT_EQ(edited.m_nSource, Number(m_friends));
    EXPECT_EQ(edited.m_nDestination, Number(m_work));
    EXPECT_EQ(m_doc.GetSendRules()[1]->m_nSource, -1);
    EXPECT_EQ(m_doc.GetSendRules()[1]->m_nDestination, Number(m_friends));
    EXPECT_EQ(m_doc.m_nAssistPage, 1);

    OnSheet([&](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page it closed on";
        // This call has to return at once, since no answer is queued for another sheet.
        EXPECT_EQ(m_doc.OnMailAssistant(), IDCANCEL) << "a second request while it is open";
        sheet.PressCancel();
    });
    // An answer left over would mean that an expected sheet never opened.
    EXPECT_EQ(m_answers.Left(), 0u);
}
