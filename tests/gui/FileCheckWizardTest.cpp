// The file check's wizard as the member goes through it: from the File menu or
// from the question after an unclean end, with the check log, a repair on the
// member's word, and Cancel during the check, which the wizard holds until its
// worker has stopped.

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "common/ScopedTempFolder.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "res/StringTable.h"
#include "settings/CheckWizard.h"
#include "settings/SheetText.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

// Presses the wizard's Cancel while the check asks whether to repair, then
// answers No: the check goes on to its next step, where it sees the cancel.
class CancellingUi : public CTestUiServices {
public:
    using CTestUiServices::CTestUiServices;
    CMyPropertySheet* sheet = nullptr;
    bool stayedOpen = false;

protected:
    int DoMessageBox(const MessageBoxRequest& request) override
    {
        if (request.textId == 1166 && sheet) {
            sheet->PressCancel();
            stayedOpen = sheet->isVisible();
            CTestUiServices::DoMessageBox(request);
            return IDNO;
        }
        return CTestUiServices::DoMessageBox(request);
    }
};

class FileCheckWizard : public testing::Test, public ShellFixture {
protected:
    void SetUp() override
    {
        CreateMember("KAV00001", "pass1234");
        m_temp.emplace(DataRoot() + "/tmp");
    }
    void TearDown() override { m_temp.reset(); }

    CKavDoc* Open()
    {
        CShellApp& app = MakeApp();
        EXPECT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
        return app.GetDocument();
    }
    // Next with the log option as given, the check to its end, Finish; the
    // outcome the last page showed.
    SheetAnswers::Answer GoThrough(bool log, QString& outcome)
    {
        return [log, &outcome](CMyPropertySheet& sheet) {
            auto* wizard = dynamic_cast<CCheckWizard*>(&sheet);
            ASSERT_NE(wizard, nullptr);
            EXPECT_EQ(sheet.windowTitle(), Screen("ﾌｧｲﾙのﾁｪｯｸ"));
            EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_NEXT);
            wizard->OptionsPage()->LogBox()->setChecked(log);
            sheet.PressNext();
            ASSERT_TRUE(RunEventsUntil([&] { return sheet.GetActivePage() == wizard->OutcomePage(); }, 15000));
            EXPECT_EQ(sheet.GetWizardButtons(), PSWIZB_FINISH);
            EXPECT_GT(wizard->CheckPage()->m_ctlProgress->value(), 90);  // up to the last place
            outcome = wizard->OutcomePage()->OutcomeText()->text();
            EXPECT_TRUE(SavePagePictures(sheet, "file-check-outcome"));
            sheet.PressFinish();
        };
    }
    static bool Logged(CKavDoc& doc, uint32_t id)
    {
        for (const auto& e : doc.GetEventLog().GetEntries())
            if (e.m_nId == id)
                return true;
        return false;
    }
    static std::string ListPath(CKavDoc& doc, int32_t place)
    {
        const CItem& p = *doc.GetItem(place);
        return doc.MakeDataPath(CKavDoc::MakeContentsName(p.m_szCode, p.m_nKind, p.m_nNumber, p.m_dwFlags));
    }

    std::optional<ScopedTempFolder> m_temp;
};

}  // namespace

TEST_F(FileCheckWizard, TheMenuCommandChecksASoundStoreAndKeepsItsLog)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    SheetAnswers answers;
    QString outcome;
    answers.Queue([&](CMyPropertySheet& sheet) {
        EXPECT_TRUE(SavePagePictures(sheet, "file-check-options"));
        // A second guarded sheet while this one is open does nothing.
        EXPECT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_CHECK));
        GoThrough(true, outcome)(sheet);
    });
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_CHECK));
    EXPECT_EQ(answers.SheetsRun(), 1);
    EXPECT_EQ(outcome, Screen("ﾌｧｲﾙのﾁｪｯｸが終了しました。異常は見つかりませんでした。"));
    EXPECT_TRUE(Logged(*doc, 1181));
    EXPECT_TRUE(Logged(*doc, 1183));
    EXPECT_TRUE(ui->AskedIds().empty());
    const QString log = QString::fromStdString(doc->m_strCheckLog);
    EXPECT_EQ(doc->m_strCheckLog, DataRoot() + "/KAV00001/CHKFILE.LOG");
    std::string bytes;
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll().toStdString();
    }
    EXPECT_NE(bytes.find(LoadString(1181) + "\r\n"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - LoadString(1183).size() - 2), LoadString(1183) + "\r\n");

    // After Finish another check may start.
    answers.Queue(GoThrough(false, outcome));
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_CHECK));
    EXPECT_EQ(answers.SheetsRun(), 2);
}

TEST_F(FileCheckWizard, AnUnreadableListIsRepairedOnTheMembersWord)
{
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    const std::string list = ListPath(*doc, PLACE_RECEIVED_MAIL);
    {
        QFile file(QString::fromStdString(list));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
    }
    ui->QueueReplies({IDYES, IDYES});
    SheetAnswers answers;
    QString outcome;
    answers.Queue(GoThrough(false, outcome));
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_CHECK));
    // Rebuilt from the moved body file, read as a captured log.
    EXPECT_EQ(ui->AskedIds(), (std::vector<uint32_t>{1166, 1167}));
    EXPECT_EQ(outcome, ScreenSjis(FormatStringId(1161, {"1", "1"})));
    EXPECT_TRUE(Logged(*doc, 1182));
    // The damaged list file is gone; the rebuilt list is written in its place.
    QFile rebuilt(QString::fromStdString(list));
    EXPECT_TRUE(!rebuilt.open(QIODevice::ReadOnly) || rebuilt.readAll() != "damaged");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp->Path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(FileCheckWizard, CancelDuringTheCheckStopsItAndTheWizardWaitsForTheWorker)
{
    auto cancelling = std::make_unique<CancellingUi>(queue);
    CancellingUi& canceller = *cancelling;
    ui = std::move(cancelling);
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    {
        QFile file(QString::fromStdString(ListPath(*doc, PLACE_RECEIVED_MAIL)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
    }
    SheetAnswers answers;
    QString outcome;
    answers.Queue([&](CMyPropertySheet& sheet) {
        canceller.sheet = &sheet;
        auto* wizard = dynamic_cast<CCheckWizard*>(&sheet);
        ASSERT_NE(wizard, nullptr);
        sheet.PressNext();
        ASSERT_TRUE(RunEventsUntil([&] { return sheet.GetActivePage() == wizard->OutcomePage(); }, 15000));
        EXPECT_EQ(wizard->CheckPage()->m_nFound, -1);
        outcome = wizard->OutcomePage()->OutcomeText()->text();
        sheet.PressFinish();
    });
    ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(ID_FILE_CHECK));
    EXPECT_TRUE(canceller.stayedOpen);
    EXPECT_EQ(outcome, Screen("ﾌｧｲﾙのﾁｪｯｸは中止されました"));
    EXPECT_TRUE(Logged(*doc, 1157));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(ListPath(*doc, PLACE_RECEIVED_MAIL))));
}

TEST_F(FileCheckWizard, AfterAnUncleanEndTheCheckIsOfferedAtTheOpen)
{
    CProfile::Instance().OpenUserSection("KAV00001").SetDword("CloseSuccess", 0);
    SheetAnswers answers;
    QString outcome;
    answers.Queue(GoThrough(false, outcome));
    ui->QueueReply(IDYES);
    CKavDoc* doc = Open();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ui->AskedIds(), std::vector<uint32_t>{1164});
    EXPECT_EQ(answers.SheetsRun(), 1);
    EXPECT_EQ(outcome, Screen("ﾌｧｲﾙのﾁｪｯｸが終了しました。異常は見つかりませんでした。"));
}
