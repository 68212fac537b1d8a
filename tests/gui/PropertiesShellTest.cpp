// The Properties window as a member opens it in the real program: the member's
// document opened by the application, the browser from the Window menu, a new
// mail from the toolbar, then File > ﾌﾟﾛﾊﾟﾃｨ or Alt+Enter. The window must be as
// large as its pages, show their fields inside it, and take what is typed.

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/qt/PropertyFrame.h"
#include "settings/ModelessPropSheet.h"
#include "settings/PropComposedPages.h"
#include "settings/PropPlacePages.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/PropertiesWindow.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t ID_NEW_MAIL = 32786;

uint32_t CommandOf(const QAction* action)
{
    return action->property("veluminCommand").toUInt();
}

class PropertiesShell : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        CreateMember("KAV00001", "pass1234");
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        m_frame = app.GetMainFrame();
        m_doc = app.GetDocument();
        ASSERT_NE(m_frame, nullptr);
        RunEventsFor(50);
    }

    // A command of the menu bar, as the member picks it: the menu opens (its
    // items update) and the item is chosen.
    void ChooseMenu(const char* menu, uint32_t id)
    {
        for (QAction* top : m_frame->menuBar()->actions()) {
            if (top->text() != Screen(menu) || top->menu() == nullptr)
                continue;
            Q_EMIT top->menu()->aboutToShow();
            for (QAction* item : top->menu()->actions())
                if (CommandOf(item) == id) {
                    ASSERT_TRUE(item->isEnabled()) << id;
                    item->trigger();
                    RunEventsFor(20);
                    return;
                }
        }
        FAIL() << "no menu item " << id << " in " << menu;
    }
    // A button of a shown toolbar, as the member clicks it.
    void ClickToolButton(uint32_t id)
    {
        for (QToolBar* bar : m_frame->findChildren<QToolBar*>())
            for (QAction* button : bar->actions())
                if (bar->isVisible() && CommandOf(button) == id) {
                    button->trigger();
                    RunEventsFor(20);
                    return;
                }
        FAIL() << "no toolbar button " << id;
    }
    CSplitterFrame* ActiveBrowser() const
    {
        return dynamic_cast<CSplitterFrame*>(m_frame->GetActiveChild());
    }
    CPropertyFrame* Window() const { return m_frame->GetPropertiesWindow().Frame(); }
    CModelessPropSheet* Sheet() const { return m_frame->GetPropertiesWindow().Sheet(); }

    // The control is on the screen inside the window, large enough to use.
    void ExpectShownInside(QWidget* control, const char* what) const
    {
        ASSERT_NE(control, nullptr) << what;
        EXPECT_TRUE(control->isVisible()) << what;
        const QRect inWindow(control->mapTo(Window(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(Window()->rect().contains(inWindow))
            << what << " at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x"
            << inWindow.height() << " outside " << Window()->width() << "x" << Window()->height();
        EXPECT_GE(control->width(), 60) << what;
        EXPECT_GE(control->height(), 12) << what;
    }

    CMainFrame* m_frame = nullptr;
    CKavDoc* m_doc = nullptr;
};

TEST_F(PropertiesShell, ANewMailGetsItsRecipientAndTitleInTheWindowTheMenuOpens)
{
    ChooseMenu("ｳｨﾝﾄﾞｳ(&W)", ID_WINDOW_BROWSER);
    CSplitterFrame* browser = ActiveBrowser();
    ASSERT_NE(browser, nullptr);
    ClickToolButton(ID_NEW_MAIL);
    browser = ActiveBrowser();  // a new reservation may come in a browser of its own
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->GetPlaceView()->GetSelectedIndex(), PLACE_SENT_MAIL);
    CItemArray* sent = browser->GetCurrentPlace();
    ASSERT_NE(sent, nullptr);
    const int32_t mail = browser->GetCurrentIndex();
    ASSERT_EQ(sent->GetKind(mail), KIND_MAIL_TO_SEND);

    ChooseMenu("ﾌｧｲﾙ(&F)", ID_FILE_PROPERTIES);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(Window()->isVisible());
    auto* page = dynamic_cast<CPropWrite*>(Sheet()->GetMainPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Window()->windowTitle(), Screen("送信ﾒｰﾙのﾌﾟﾛﾊﾟﾃｨ"));
    // The window holds the sheet and its page whole.
    EXPECT_GE(Window()->width(), page->sizeHint().width());
    EXPECT_GE(Window()->height(), page->sizeHint().height());
    EXPECT_EQ(Sheet()->geometry(), Window()->rect());
    ExpectShownInside(page, "the page");
    ExpectShownInside(page->RecipientsEdit(), "the recipients");
    ExpectShownInside(page->TitleEdit(), "the title");

    // Typed with the keys, written into the mail at once.
    page->RecipientsEdit()->setFocus();
    QTest::keyClicks(page->RecipientsEdit(), QStringLiteral("KAV00002"));
    page->TitleEdit()->setFocus();
    page->TitleEdit()->selectAll();
    QTest::keyClicks(page->TitleEdit(), QStringLiteral("Hello"));
    const CItem* item = sent->GetItem(mail);
    EXPECT_EQ(item->m_strText, "KAV00002");
    EXPECT_EQ(std::string(item->m_szTitle), "Hello");

    // Esc hides it; Alt+Enter in the main window brings the same window back.
    QTest::keyClick(Sheet(), Qt::Key_Escape);
    EXPECT_FALSE(Window()->isVisible());
    CPropertyFrame* before = Window();
    browser->GetSubView()->setFocus();
    QTest::keyClick(browser->GetSubView(), Qt::Key_Return, Qt::AltModifier);
    RunEventsFor(20);
    EXPECT_EQ(Window(), before);
    EXPECT_TRUE(Window()->isVisible());
    ExpectShownInside(page->RecipientsEdit(), "the recipients again");
}

TEST_F(PropertiesShell, TheWindowKeepsItsSizeAndShowsThePagesOfEachPlaceChosen)
{
    ChooseMenu("ｳｨﾝﾄﾞｳ(&W)", ID_WINDOW_BROWSER);
    CSplitterFrame* browser = ActiveBrowser();
    ASSERT_NE(browser, nullptr);
    browser->SetActivePane(1);
    ASSERT_TRUE(browser->GetPlaceView()->SelectItem(0));
    ChooseMenu("ﾌｧｲﾙ(&F)", ID_FILE_PROPERTIES);
    ASSERT_NE(Window(), nullptr);
    const QSize size = Window()->size();
    EXPECT_GE(size.width(), 300);
    EXPECT_GE(size.height(), 200);
    EXPECT_EQ(Window()->windowTitle(), Screen("KAVEX SERVEのﾌﾟﾛﾊﾟﾃｨ"));

    // Every place of a new member's tree: its main page shown whole, with its
    // name, in a window that stays as it was.
    const CItemArray& tree = *m_doc->GetPlaceTree();
    for (int32_t place = 0; place < tree.GetCount(); ++place) {
        ASSERT_TRUE(browser->GetPlaceView()->SelectItem(place));
        RunEventsFor(5);
        CItemPage* page = Sheet()->GetMainPage();
        ASSERT_NE(page, nullptr) << place;
        EXPECT_EQ(Window()->size(), size) << place;
        ExpectShownInside(page, "the main page");
        if (QWidget* name = page->GetDlgItem(IDC_PLACE_NAME))
            ExpectShownInside(name, "the place name");
    }
}

}  // namespace
