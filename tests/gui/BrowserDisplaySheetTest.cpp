// The browser display sheet of a browser window: its pages start from the
// panes and the defaults, OK applies what changed to the panes and the
// defaults, the subject limit is refused below 10, Cancel changes nothing, and
// a new layout replaces the window with one of that layout in its place.

#include "BrowserFixture.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>

#include "framework/qt/MyChildFrame.h"
#include "settings/BrowserDisplayPages.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/MsgFrame.h"

namespace {

class BrowserDisplaySheet : public BrowserFixture {
protected:
    // Opens the window's sheet and lets the test act on it.
    void OnSheet(CSplitterFrame& frame, const std::function<void(CMyPropertySheet&)>& act)
    {
        // The action is queued before the sheet opens and must have run by the time
        // OnBrowserSettings returns. An action still in the queue means that no sheet took it.
        m_answers.Queue(act);
        frame.OnBrowserSettings();
        EXPECT_EQ(m_answers.Left(), 0u);
    }

    SheetAnswers m_answers;
};

TEST_F(BrowserDisplaySheet, ThePagesShowThePanesAndOkAppliesOnlyWhatChanged)
{
    CSplitterFrame* frame = OpenBrowser();
    // The panes get values of their own before the sheet opens, so that a page reading the
    // defaults where it should read the pane, or the other way round, shows up in the checks.
    PlacePaneOptions places;
    places.m_nSortKey = 2;
    places.m_bMailFirst = true;
    frame->GetPlaceView()->SetOptions(places);
    // Showing hidden places is the window's own choice: the page starts from the defaults'.
    GetBrowserDefaults().m_place.m_bShowHidden = true;
    SubjectPaneOptions subjects = frame->GetSubView()->GetOptions();
    subjects.m_nSortKey = 5;
    subjects.m_bOfferState7 = true;
    subjects.m_nLimitCount = 250;
    frame->GetSubView()->SetOptions(subjects);
    // The tool bar is hidden and the header bar left showing, so the two boxes on the message page
    // must differ.
    frame->GetMsgFrame()->ShowToolBar(false);

    // The pages are numbered from 0: layout, places, subjects, message. SetActivePage takes these
    // numbers.
    OnSheet(*frame, [](CMyPropertySheet& sheet) {
        auto& layout = *PageOf<CBrowserViewPage>(sheet);
        auto& place = *PageOf<CPlaceSortPage>(sheet);
        auto& subject = *PageOf<CSubSortPage>(sheet);
        auto& message = *PageOf<CViewMsg>(sheet);
        EXPECT_EQ(sheet.windowTitle().toStdString(), "ﾌﾞﾗｳｻﾞ表示");
        EXPECT_TRUE(layout.LayoutButton(0)->isChecked());
        sheet.SetActivePage(1);
        EXPECT_TRUE(place.SortButton(2)->isChecked());
        EXPECT_TRUE(place.Check(CPlaceSortPage::IDC_MAIL_FIRST)->isChecked());
        EXPECT_TRUE(place.Check(CPlaceSortPage::IDC_SHOW_HIDDEN)->isChecked());
        EXPECT_FALSE(place.Check(CPlaceSortPage::IDC_SHOW_NUMBER)->isChecked());
        sheet.SetActivePage(2);
        EXPECT_TRUE(subject.SortButton(5)->isChecked());
        // This box stands for m_bOfferState7, which was set on the pane above.
        EXPECT_TRUE(subject.Check(CSubSortPage::IDC_OFFER_DELETE)->isChecked());
        EXPECT_TRUE(subject.Check(CSubSortPage::IDC_COMMENT_TREE)->isChecked());
        EXPECT_EQ(subject.LimitEdit()->value(), 250);
        EXPECT_FALSE(subject.LimitEdit()->isEnabled()) << "no limit: the count waits, greyed";
        sheet.SetActivePage(3);
        EXPECT_TRUE(message.Check(CViewMsg::IDC_HEADER)->isChecked());
        EXPECT_FALSE(message.Check(CViewMsg::IDC_TOOLBAR)->isChecked());
        EXPECT_TRUE(SavePagePictures(sheet, "settings-browser-display"));

        // Three things are changed: the subject order, the date and the header bar. The place page
        // is left alone, so its pane shows what OK does with an untouched page.
        sheet.SetActivePage(2);
        subject.SortButton(1)->click();
        subject.Check(CSubSortPage::IDC_SHOW_DATE)->click();
        sheet.SetActivePage(3);
        message.Check(CViewMsg::IDC_HEADER)->click();
        sheet.PressOk();
    });
    EXPECT_EQ(frame->GetPlaceView()->GetOptions().m_nSortKey, 2) << "the place pane kept its order";
    // Nobody clicked this box. Its value came from the defaults onto the page, and OK passed it on
    // to the pane.
    EXPECT_TRUE(frame->GetPlaceView()->GetOptions().m_bShowHidden) << "and took the page's show options";
    const SubjectPaneOptions& now = frame->GetSubView()->GetOptions();
    EXPECT_EQ(now.m_nSortKey, 1);
    EXPECT_TRUE(now.m_bShowDate);
    EXPECT_TRUE(now.m_bOfferState7);
    // The count survives although the limit is off, so switching the limit on later starts from
    // 250 again.
    EXPECT_EQ(now.m_nLimitCount, 250);
    EXPECT_FALSE(frame->GetMsgFrame()->IsHeaderBarVisible());
    EXPECT_FALSE(frame->GetMsgFrame()->IsToolBarVisible());
    // OK writes the complete options to the defaults, including those the page took from the pane,
    // so both sides are equal afterwards.
    EXPECT_EQ(GetBrowserDefaults().m_subject, now);
    EXPECT_EQ(GetBrowserDefaults().m_place, frame->GetPlaceView()->GetOptions());
    EXPECT_FALSE(GetBrowserDefaults().m_bHeaderBar);

    // The sheet opens again on the page it closed on.
    OnSheet(*frame, [](CMyPropertySheet& sheet) {
        // The sheet was closed on the message page, number 3, and a new sheet starts there.
        EXPECT_EQ(sheet.GetActiveIndex(), 3);
        sheet.PressCancel();
    });
}

TEST_F(BrowserDisplaySheet, ASubjectLimitBelowTenIsRefusedAndCancelKeepsEverything)
{
    CSplitterFrame* frame = OpenBrowser();
    // A copy and not a reference, so that it keeps the old values if the pane's options change.
    const SubjectPaneOptions before = frame->GetSubView()->GetOptions();
    OnSheet(*frame, [&](CMyPropertySheet& sheet) {
        auto& subject = *PageOf<CSubSortPage>(sheet);
        sheet.SetActivePage(2);
        // The box is off at first. One click turns the limit on and frees the count for typing,
        // and the second click further down turns it off again.
        subject.Check(CSubSortPage::IDC_LIMIT)->click();
        EXPECT_TRUE(subject.LimitEdit()->isEnabled());
        // The text is put into the inner line edit, as typing would do it, so the number is judged
        // when the page is checked.
        subject.LimitEdit()->Edit()->setText(QStringLiteral("9"));
        sheet.PressOk();
        EXPECT_TRUE(sheet.isVisible()) << "9 keeps the sheet open";
        EXPECT_FALSE(sheet.SetActivePage(0)) << "nor can the page be left";
        // With the limit off the count is no longer checked, so the page can be left although 9 is
        // still in the field. The layout page is reached only after this.
        subject.Check(CSubSortPage::IDC_LIMIT)->click();
        EXPECT_FALSE(subject.LimitEdit()->isEnabled());
        EXPECT_EQ(subject.LimitEdit()->cleanText(), QStringLiteral("9")) << "greyed, the count stays";
        sheet.SetActivePage(0);
        // A layout is picked just to be thrown away by Cancel: the window and the defaults must
        // both stay at layout 0.
        PageOf<CBrowserViewPage>(sheet)->LayoutButton(3)->click();
        sheet.PressCancel();
    });
    const std::vector<CTestUiServices::Asked> asked = m_scope.Ui().GetAsked();
    // OK and the attempt to change the page may each give a message, so the test asks for at least
    // one and reads the first.
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(Cp932ToUtf8(asked[0].request.text), "10 から 2147483647 までの整数を入力してください。");
    EXPECT_EQ(frame->GetSubView()->GetOptions(), before);
    EXPECT_EQ(GetBrowserDefaults().m_nLayout, 0);
    EXPECT_EQ(frame->GetLayout(), 0);

    OnSheet(*frame, [&](CMyPropertySheet& sheet) {
        auto& subject = *PageOf<CSubSortPage>(sheet);
        sheet.SetActivePage(2);
        subject.Check(CSubSortPage::IDC_LIMIT)->click();
        // Ten is the smallest number accepted, one above the 9 refused before.
        subject.LimitEdit()->Edit()->setText(QStringLiteral("10"));
        sheet.PressOk();
    });
    EXPECT_TRUE(frame->GetSubView()->GetOptions().m_bLimit);
    EXPECT_EQ(frame->GetSubView()->GetOptions().m_nLimitCount, 10);
}

// This runs the whole application and not just a browser, because the main window is what carries
// out the replacement.
class BrowserLayoutChange : public testing::Test, public ShellFixture {
protected:
    SheetAnswers m_answers;
};

TEST_F(BrowserLayoutChange, ANewLayoutReplacesTheWindowInItsPlace)
{
    // The defaults are set back to fresh ones before the application starts, so that its first
    // browser opens with layout 0.
    GetBrowserDefaults() = BrowserDefaults{};
    CreateMember("KAV00001", "pass1234");
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
    app.GetMainFrame()->resize(1000, 700);
    RunEventsFor(20);
    // Collects the document's browser windows anew at each call and passes over child windows of
    // other kinds. The result must not be kept across the replacement, as a closed window would
    // leave a dangling pointer in it.
    auto browsers = [&] {
        std::vector<CSplitterFrame*> out;
        for (CMyChildFrame* f : CMyChildFrame::FramesOf(app.GetDocument()))
            if (auto* b = dynamic_cast<CSplitterFrame*>(f))
                out.push_back(b);
        return out;
    };
    ASSERT_EQ(browsers().size(), 1u);
    CSplitterFrame* old = browsers()[0];
    // The window is made normal before it is placed, so that the geometry set next is its normal
    // placement and not that of a maximized window.
    old->showNormal();
    old->setGeometry(30, 20, 640, 420);
    // These sizes differ from the 100 and 100 expected at the end, which shows that pane sizes are
    // not carried over to the new layout.
    old->SetPaneSizes(170, 90);
    old->ActivateFrame();
    RunEventsFor(20);
    // Taken by value now, because the old window will be gone when it is compared.
    const QRect where = old->GetPlacement().normal;

    ASSERT_EQ(old->GetLayout(), 0);
    m_answers.Queue([](CMyPropertySheet& sheet) {
        sheet.SetActivePage(0);
        PageOf<CBrowserViewPage>(sheet)->LayoutButton(2)->click();
        sheet.PressOk();
    });
    // A QPointer turns null when its object is deleted, so the loop can watch for that. The plain
    // pointer in old would dangle.
    const QPointer<CSplitterFrame> closing(old);
    old->OnBrowserSettings();
    // The main window takes the posted request, and the closed window goes
    // once its deletion comes round.
    for (int waited = 0; waited < 3000 && (closing || browsers().size() != 1); waited += 20) {
        RunEventsFor(20);
        // Qt keeps deferred deletions back while events are merely being processed from a
        // function, so they are sent by hand. The loop stops once the old window is gone and
        // exactly one browser is left, or after 3000 in steps of 20.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(closing.isNull()) << "the old window gave way";
    const std::vector<CSplitterFrame*> now = browsers();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->GetLayout(), 2);
    EXPECT_EQ(now[0]->GetPlacement().normal, where);
    EXPECT_EQ(now[0]->GetPaneSizes(), std::make_pair(100, 100)) << "the new layout's own sizes";
    // By the time the new window stands, the replay state must be over.
    EXPECT_FALSE(CMyChildFrame::IsReplaying());
    EXPECT_TRUE(CloseMainWindow());
    DestroyApp();
}

}  // namespace
