// The customise sheet over a member's document: typed numbers within their
// bounds or refused with the range, OK takes every page's values back and
// Cancel none (but the page is remembered), the word lists, the folder page's
// check and question, the log example and the resets.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/Codepage.h"
#include "platform/Sound.h"
#include "settings/CustomizePages.h"
#include "settings/CustomizeSheet.h"
#include "settings/LogFont.h"
#include "framework/qt/MyTreeView.h"
#include "framework/qt/TextView.h"
#include "framework/qt/TextViewSettings.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/PlaceView.h"
#include "shell/ShellApp.h"
#include "shell/ShellWindows.h"
#include "shell/SplitterFrame.h"
#include "shell/SubView.h"
#include "store/KavDoc.h"

namespace {

// Runs the settings sheet from the inside, then checks what reached the document or the
// process-wide settings. SetUp starts the application for a freshly created member; a test queues
// an answer in m_answers, and DoCustomize hands the open sheet to it. OnPage wraps that pairing
// for a known page and returns how the sheet ended. The answer has to be queued first, because
// DoCustomize returns after the sheet has closed. Some values land in m_doc and others in
// GetProcessSettings(), so a check must read the place that belongs to its value.
class CustomizeSheet : public testing::Test, public ShellFixture {
protected:
    // The sign-in string repeats the number and password given to CreateMember, joined by a
    // semicolon. A failed ASSERT here keeps the test body from running, which is why the bodies
    // use m_doc without a null check.
    void SetUp() override
    {
        CreateMember("KAV00001", "pass1234");
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        m_doc = app.GetDocument();
        ASSERT_NE(m_doc, nullptr);
    }
    // Opens the sheet on the page and lets the test act; the sheet's result.
    template <class Page>
    int OnPage(int index, const std::function<void(CMyPropertySheet&, Page&)>& act)
    {
        // The lambda holds act by reference, which works because it runs during the DoCustomize
        // call below, while act is still alive. A failed ASSERT in it leaves the lambda alone, not
        // the calling test.
        m_answers.Queue([&, index](CMyPropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(index));
            auto* page = dynamic_cast<Page*>(sheet.GetActivePage());
            ASSERT_NE(page, nullptr);
            act(sheet, *page);
        });
        return DoCustomize(*m_doc, index, nullptr);
    }

    // Comes from the running application, so a test that starts another one has to fetch it again
    // before calling OnPage.
    CKavDoc* m_doc = nullptr;
    SheetAnswers m_answers;
};

TEST_F(CustomizeSheet, EveryPageHasAPicture)
{
    m_answers.Queue([](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetPageCount(), CUSTOMIZE_PAGE_COUNT);
        EXPECT_TRUE(SavePagePictures(sheet, "settings-customize"));
        sheet.PressCancel();
    });
    DoCustomize(*m_doc, 0, nullptr);
}

TEST_F(CustomizeSheet, ThePrintCommandsOpenTheSheetOnItsPrintPage)
{
    // The print setup's command, and its relay that others post.
    for (const uint32_t id : {ID_OPT_CUSTOMIZE_PRINT, uint32_t{36881}}) {
        // Declared inside the loop so that the second command starts from false and cannot pass on
        // the first one's result.
        bool onPrintPage = false;
        m_answers.Queue([&](CMyPropertySheet& sheet) {
            onPrintPage = dynamic_cast<CPrintPage*>(sheet.GetActivePage()) != nullptr;
            sheet.PressCancel();
        });
        ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(id)) << id;
        // A posted relay opens its sheet from the event loop, not inside ExecuteCommand, so
        // waiting events are run before the flag is read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(onPrintPage) << id;
    }
}

TEST_F(CustomizeSheet, EditorNumbersAreBoundedWithTheRangeMessage)
{
    struct Case {
        int field;  // 0 ordinary width, 1 quoted width, 2 tab
        const char* typed;
        bool accepted;
        const char* message;
    };
    // The rows sit on both sides of the bounds: 0 and 17 fail for the tab while 1 and 16 pass, and
    // 15 and 80 fail for the widths while 16 and 79 pass. Text that is no number gets a message
    // without a range.
    const Case cases[] = {{2, "0", false, "1 から 16 までの整数を入力してください。"},
                          {2, "17", false, "1 から 16 までの整数を入力してください。"},
                          {2, "1", true, ""},
                          {2, "16", true, ""},
                          {0, "15", false, "16 から 79 までの整数を入力してください。"},
                          {1, "80", false, "16 から 79 までの整数を入力してください。"},
                          {0, "79", true, ""},
                          {1, "16", true, ""},
                          {0, "x", false, "整数を入力してください。"}};
    for (const Case& c : cases) {
        // Drops the messages of earlier rows; the check for exactly one message below counts this
        // row's alone.
        ui->Clear();
        const int result = OnPage<CEditorPage>(0, [&](CMyPropertySheet& sheet, CEditorPage& page) {
            // Must keep the same order as the values array below, since c.field indexes both. For
            // {0, "79"} the text goes into WidthEdit, and m_nWrapWidth must then be 79.
            CSpinEdit* edits[] = {page.WidthEdit(), page.QuoteWidthEdit(), page.TabEdit()};
            edits[c.field]->Edit()->setText(QString::fromUtf8(c.typed));
            sheet.PressOk();
        });
        EXPECT_EQ(result == IDOK, c.accepted) << c.typed;
        if (!c.accepted) {
            ASSERT_EQ(ui->GetAsked().size(), 1u) << c.typed;
            // The request carries its text in code page 932, while the literals here are UTF-8, so
            // the expected text is converted before comparing.
            EXPECT_EQ(ui->GetAsked()[0].request.text, Utf8ToCp932(c.message));
        } else {
            const uint32_t values[] = {GetProcessSettings().m_nWrapWidth, GetProcessSettings().m_nQuoteWidth,
                                       GetProcessSettings().m_nTabWidth};
            EXPECT_EQ(values[c.field], uint32_t(std::atoi(c.typed)));
        }
    }
}

TEST_F(CustomizeSheet, CancelChangesNothingButTheRememberedPage)
{
    const bool before = m_doc->m_bIdReservesMail;
    OnPage<CLinkPage>(7, [](CMyPropertySheet& sheet, CLinkPage& page) {
        // Inverting the box, instead of setting a fixed state, makes the page differ from the
        // document whatever the member's default is.
        page.Box(0)->setChecked(!page.Box(0)->isChecked());
        sheet.PressCancel();
    });
    EXPECT_EQ(m_doc->m_bIdReservesMail, before);
    // Queued directly, not through OnPage, because OnPage activates a page itself and would hide
    // which one the sheet opened on. Index -1 asks for the remembered page, here 7 from the
    // cancelled run.
    m_answers.Queue([](CMyPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetActiveIndex(), 7);
        sheet.PressCancel();
    });
    DoCustomize(*m_doc, -1, nullptr);
    // The link page's reset sets five switches and leaves three as they are.
    m_doc->m_bAddressReservesMail = false;
    // Starts as the opposite of what the reset gives, as does m_bUrlOpensBrowser, so both must
    // flip. m_bAddressReservesMail is one of the switches the reset leaves, so its false has to
    // survive.
    m_doc->m_bDoubleClickOnly = true;
    m_doc->m_bUrlOpensBrowser = false;
    OnPage<CLinkPage>(7, [](CMyPropertySheet& sheet, CLinkPage& page) {
        page.OnReset();
        sheet.PressOk();
    });
    EXPECT_FALSE(m_doc->m_bAddressReservesMail);
    EXPECT_FALSE(m_doc->m_bDoubleClickOnly);
    EXPECT_TRUE(m_doc->m_bUrlOpensBrowser);
}

TEST_F(CustomizeSheet, WordListsKeepNewWordsDropEmptyOnesAndHighlightInUpperCase)
{
    // A new word's label edit starts at once, and no word is added meanwhile.
    const auto add = [](CWordListPage& page) {
        page.AddButton()->click();
        EXPECT_FALSE(page.AddButton()->isEnabled());
        // Moving the focus away ends the label edit, and the short event run lets the page react
        // and enable the button again.
        page.EnableBox()->setFocus();
        RunEventsFor(20);
        EXPECT_TRUE(page.AddButton()->isEnabled());
    };
    OnPage<CHilitePage>(3, [&](CMyPropertySheet& sheet, CHilitePage& page) {
        add(page);
        add(page);
        ASSERT_EQ(page.WordCount(), 2);
        page.List()->item(0)->setText(QStringLiteral("linux"));
        page.List()->item(1)->setText(QString());
        EXPECT_EQ(page.WordAt(0), "LINUX");
        std::vector<int32_t> states;
        // Six toggles walk the whole cycle 1, 2, 3, 4, -1, 0 and end where a new word starts. The
        // five toggles further down therefore stop at -1.
        for (int i = 0; i < 6; ++i) {
            page.Toggle(0);
            states.push_back(page.StateAt(0));
        }
        EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, -1, 0}));
        page.Toggle(0);
        page.Toggle(0);
        page.Toggle(0);
        page.Toggle(0);
        page.Toggle(0);  // -1: kept, not highlighted
        sheet.PressOk();
    });
    // Two words were added, but the second was given an empty text, so one is left after OK.
    ASSERT_EQ(m_doc->m_listHighlight.size(), 1u);
    EXPECT_EQ(m_doc->m_listHighlight[0].m_strWord, "LINUX");
    EXPECT_EQ(int32_t(m_doc->m_listHighlight[0].m_nColor), -1);

    OnPage<CFaceWrapPage>(2, [&](CMyPropertySheet& sheet, CFaceWrapPage& page) {
        add(page);
        add(page);
        // Deletes the last of two rows. No row follows it, so the selection has to fall back to
        // row 0.
        page.List()->setCurrentRow(1);
        page.DeleteButton()->click();
        EXPECT_EQ(page.List()->currentRow(), 0);  // the new last item
        // Twenty letters go in and the first fifteen, a to o, are kept. The word stays in lower
        // case, unlike on the highlight page.
        page.List()->item(0)->setText(QStringLiteral("abcdefghijklmnopqrst"));
        EXPECT_EQ(page.WordAt(0), "abcdefghijklmno");  // 15 bytes
        page.Toggle(0);
        sheet.PressOk();
    });
    // This list goes to the process settings, whereas the highlight words went to the document.
    // One toggle leaves state 0 here, while it gave 1 there.
    ASSERT_EQ(GetProcessSettings().m_listNoSplit.size(), 1u);
    EXPECT_EQ(GetProcessSettings().m_listNoSplit[0].m_nState, 0u);
}

TEST_F(CustomizeSheet, TheTimeOutIsShownInSecondsAndKeptInMilliseconds)
{
    // The nearest values outside the range of 10 to 10000 seconds.
    for (const char* typed : {"9", "10001"}) {
        ui->Clear();
        // The refused OK does not close the sheet with IDOK; with nothing further pressed, the run
        // ends as IDCANCEL.
        EXPECT_EQ(OnPage<CAdvancedPage>(12, [&](CMyPropertySheet& sheet, CAdvancedPage& page) {
                      page.TimeoutEdit()->Edit()->setText(QString::fromUtf8(typed));
                      sheet.PressOk();
                  }),
                  IDCANCEL)
            << typed;
        EXPECT_EQ(ui->GetAsked().at(0).request.text, Utf8ToCp932("10 から 10000 までの整数を入力してください。"));
    }
    OnPage<CAdvancedPage>(12, [](CMyPropertySheet& sheet, CAdvancedPage& page) {
        // Still 120 after the two refused runs, so neither 9 nor 10001 was kept.
        EXPECT_EQ(page.TimeoutEdit()->value(), 120);
        page.TimeoutEdit()->Edit()->setText(QStringLiteral("10"));
        page.CugEdit()->setText(QStringLiteral("go abc"));
        // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by
        // hand. OK then stores "go abc" as "GO ABC".
        emit page.CugEdit()->textEdited(page.CugEdit()->text());
        sheet.PressOk();
    });
    // The lowest accepted entry, 10 seconds, times 1000.
    EXPECT_EQ(m_doc->GetHostSession().m_dwTimeout.load(), 10000u);
    EXPECT_EQ(m_doc->m_strCugExitCommand, "GO ABC");
}

TEST_F(CustomizeSheet, TheFolderPageChecksItsFoldersAndAsksAboutTheDownloads)
{
    const std::string fresh = DataRoot() + "/new downloads/sub";
    OnPage<CPathPage>(9, [&](CMyPropertySheet& sheet, CPathPage& page) {
        page.DownloadEdit()->setText(QStringLiteral("relative"));
        sheet.PressOk();
        EXPECT_TRUE(sheet.isVisible());
        // Replies are used in this order, so they must match the order of the questions. Queueing
        // them after the refused "relative" keeps that first OK from using one up.
        ui->QueueReplies({IDYES, IDNO});  // create the folder; keep the stored files where they are
        page.DownloadEdit()->setText(QString::fromStdString(fresh));
        sheet.PressOk();
    });
    EXPECT_TRUE(QDir(QString::fromStdString(fresh)).exists());
    // The path was typed without a final slash; the document holds it with one.
    EXPECT_EQ(m_doc->m_szDownPath, fresh + "/");
    EXPECT_TRUE(ui->WasAsked(1233));
}

TEST_F(CustomizeSheet, TheLogExampleIsThePrefixBeforeItsDotAndTheDate)
{
    // The prefix is cut at its dot, giving "KA", and two digits each for year, month and day
    // follow: 26, 03, 07. An empty prefix gives an empty name, not a bare date.
    EXPECT_EQ(CLogPage::ExampleName("KA.LOG", 2026, 3, 7), "KA260307");
    EXPECT_EQ(CLogPage::ExampleName("", 2026, 3, 7), "");
    OnPage<CLogPage>(8, [](CMyPropertySheet& sheet, CLogPage& page) {
        page.ModeButton(2)->click();
        EXPECT_TRUE(page.PrefixEdit()->isVisible());
        page.PrefixEdit()->setText(QStringLiteral("AB.X"));
        EXPECT_TRUE(page.Example()->text().startsWith(QStringLiteral("AB")));
        // Two letters plus six date digits. Checking the length keeps the test independent of
        // today's date.
        EXPECT_EQ(page.Example()->text().size(), 8);
        sheet.PressOk();
    });
    EXPECT_EQ(m_doc->m_nLogMode, 2);
    // The dot shortens the example alone; the setting keeps the prefix as typed.
    EXPECT_EQ(m_doc->m_strLogPrefix, "AB.X");
}

TEST_F(CustomizeSheet, TheSoundTestAndSwitchNeedTheSoundDeviceThatStartUpFound)
{
    // The page lists the program folder's sounds; the stand-in player writes
    // down the file it was given.
    QFile wav(QString::fromStdString(ModuleFolder() + "/ding.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();
    QTemporaryDir dir;
    const QString played = dir.filePath(QStringLiteral("played.txt"));
    const QString player = dir.filePath(QStringLiteral("player"));
    QFile script(player);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes to a temporary name and renames it, so once played.txt exists it is
    // complete and the wait below cannot read half a path.
    script.write(("#!/bin/sh\nprintf '%s' \"$1\" > '" + played + ".tmp' && mv '" + played + ".tmp' '" + played +
                  "'\n")
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Puts the process-wide sound overrides back even when an ASSERT returns early. Being declared
    // after dir, it is destroyed first, so the player command is gone before its folder.
    struct Restore {
        ~Restore()
        {
            SetSoundDeviceAnswer(std::nullopt);
            SetSoundPlayerCommand({});
        }
    } restore;
    SetSoundPlayerCommand({player.toStdString()});
    // The run without a device has to come first: it expects played.txt to be absent, and the
    // other run creates it.
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "a sound device" : "no sound device");
        // Must be set before InitInstance, because the new application looks for the device while
        // starting.
        SetSoundDeviceAnswer(device);
        EXPECT_TRUE(CloseMainWindow());
        CShellApp& app = MakeApp();
        ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        m_doc = app.GetDocument();
        EXPECT_EQ(GetApp().m_nSoundDevice != 0, device);
        OnPage<CSoundPage>(10, [&](CMyPropertySheet& sheet, CSoundPage& page) {
            EXPECT_EQ(page.EnableBox()->isEnabled(), device);
            // A greyed box comes with its reason; a working one with none.
            EXPECT_EQ(page.ReasonLabel()->isVisibleTo(&page), !device);
            EXPECT_EQ(page.ReasonLabel()->text().isEmpty(), device);
            const int ding = page.FileBox()->findText(QStringLiteral("ding.wav"));
            // findText gives -1 for a missing entry, which would make the steps below select
            // nothing; row 0 is ruled out too.
            ASSERT_GT(ding, 0);
            page.FileBox()->setCurrentIndex(ding);
            // Changing the index from code does not emit activated, which Qt keeps for the user's
            // choice, so it is emitted here.
            emit page.FileBox()->activated(ding);
            EXPECT_EQ(page.TestButton()->isEnabled(), device);
            // Clicking a disabled button does nothing in Qt, so the same step serves both runs.
            page.TestButton()->click();
            sheet.PressCancel();
        });
        if (device) {
            EXPECT_TRUE(RunEventsUntil([&] { return QFile::exists(played); }, 10000));
            QFile file(played);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().toStdString(), ModuleFolder() + "/ding.wav");
        } else {
            // Leaves time for a player started by mistake to write its file before its absence is
            // checked.
            RunEventsFor(100);
            EXPECT_FALSE(QFile::exists(played));
        }
    }
}

TEST_F(CustomizeSheet, OkMakesTheFontsAnewAndTheOpenViewsShowThem)
{
    CSplitterFrame* browser = App().GetWindows().ShowBrowser(*m_doc);
    ASSERT_NE(browser, nullptr);
    browser->showMaximized();
    RunEventsFor(50);
    // The message pane is the browser's one text view.
    auto* message = browser->findChild<CTextView*>();
    ASSERT_NE(message, nullptr);
    const int rowsBefore = message->GetVisibleRows();
    // Leaves room for the count to fall once the larger font is in use.
    ASSERT_GT(rowsBefore, 4);
    OnPage<CFontPage>(5, [](CMyPropertySheet& sheet, CFontPage&) {
        // As the font choosers hand them back.
        CProcessSettings& chosen = dynamic_cast<CCustomizeSheet&>(sheet).Data().m_process;
        chosen.m_fonts[0] = MakeLogFont("DejaVu Sans Mono", 24, FONT_CHARSET_SHIFTJIS, true);
        // Slot 2 feeds the tree font and slot 0 the normal text font, as the two size checks below
        // show.
        chosen.m_fonts[2] = MakeLogFont("DejaVu Sans", 20, FONT_CHARSET_SHIFTJIS, false);
        sheet.PressOk();
    });
    EXPECT_NEAR(GetTextViewFonts().normal.pointSizeF(), 24.0, 0.5);  // held in pixels
    EXPECT_NEAR(GetTreeFont().pointSizeF(), 20.0, 0.5);
    // The open panes took them: the trees draw with the new font, the message
    // pane lays out fewer, taller rows.
    EXPECT_EQ(browser->GetPlaceView()->font(), GetTreeFont());
    EXPECT_EQ(browser->GetSubView()->font(), GetTreeFont());
    EXPECT_LT(message->GetVisibleRows(), rowsBefore);
}

}  // namespace
