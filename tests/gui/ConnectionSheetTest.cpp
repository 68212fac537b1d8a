// The connection sheet over the program's connection settings: access points
// of each line kind added, edited, reordered, enabled and deleted; OK writes
// the profile as the access points are read back at the next start, Cancel
// writes nothing; the modem data's models fill the commands; the redial
// numbers are bounded.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SheetTestSupport.h"
#include "ShellTestSupport.h"
#include "framework/AppState.h"
#include "framework/TestUiServices.h"
#include "patrol/AppConnectionProfile.h"
#include "patrol/ConnectionSettings.h"
#include "platform/Codepage.h"
#include "platform/Profile.h"
#include "settings/APAdvanced.h"
#include "settings/APList.h"
#include "settings/APNumber.h"
#include "settings/HowToConnectSheet.h"
#include "settings/ModemPage.h"
#include "settings/PlaceSettings.h"
#include "settings/RedialPage.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "store/KavDoc.h"

namespace {

// Works the connection sheet as the member would and compares what is left in memory and in the
// profile. The fixture points the global profile at a temporary folder, loads the settings from
// there and puts a recording message box service and a fixed device list in place.
// DoConnectionSheet then opens the sheet, and each sheet that opens, nested ones included, takes
// the next handler queued in m_answers. ReadBack and ProfileBytes look at the written files, while
// GetConnectionSettings shows the program's own copy. The last test goes through the whole shell
// to see a patrol command open the sheet.
const char kModemData[] = VELUMIN_TEST_TOOLS "/../../src/res/MODEMDAT.INI";

// A fixed list keeps the port box the same on every machine. The test that counts three entries in
// that box depends on its length.
std::vector<std::string> FakeDevices()
{
    return {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-Test_Modem-if00"};
}

class ConnectionSheet : public testing::Test {
protected:
    // The profile folder and the modem data path must be set before LoadConnectionSettings, which
    // would otherwise read from wherever they pointed until then.
    void SetUp() override
    {
        ASSERT_TRUE(m_profile.isValid());
        CProfile::Instance().SetFolder(m_profile.path().toStdString());
        GetApp().m_pUiServices = &m_ui;
        SetModemDataPath(kModemData);
        LoadConnectionSettings();
        CModemPage::SetDeviceLister(&FakeDevices);
    }
    // Undoes the global state set above. The services pointer in particular refers to a member of
    // this fixture and would dangle once the test object is destroyed.
    void TearDown() override
    {
        CModemPage::SetDeviceLister(nullptr);
        GetConnectionSettings().GetList().RemoveAll();
        GetApp().m_pUiServices = nullptr;
        CProfile::Instance().SetFolder(CProfile::DefaultFolder());
    }

    // The access points as the next start reads them from the profile.
    static std::vector<AccessPointRecord> ReadBack()
    {
        // Loads into an object of its own, so the result comes from the files alone and cannot be
        // helped by what the program still holds in memory.
        ConnectionSettings fresh;
        AppConnectionProfile profile;
        ModemData modems;
        modems.LoadFile(kModemData);
        fresh.Load(profile, modems);
        return fresh.GetList().CopyAll();
    }
    // The modem page alone in a sheet over the record, answered by act.
    static int OnModemPage(AccessPointRecord& ap, const ModemData* models,
                           const std::function<void(CMyPropertySheet&, CModemPage&)>& act)
    {
        CMyPropertySheet sheet(QStringLiteral("modem"), nullptr);
        auto* page = new CModemPage(ap, models);
        sheet.AddPage(page);
        return AnswerDialog(sheet, [&] { act(sheet, *page); });
    }
    // File names go in along with the contents, so a file added or renamed changes the result too.
    // QDir lists by name unless told otherwise, which keeps the order stable between two calls.
    QByteArray ProfileBytes() const
    {
        QByteArray all;
        for (const QString& name : QDir(m_profile.path()).entryList(QDir::Files)) {
            QFile f(m_profile.path() + u'/' + name);
            if (f.open(QIODevice::ReadOnly))
                all += name.toUtf8() + f.readAll();
        }
        return all;
    }

    // The properties sheet's answer for a telnet access point.
    static SheetAnswers::Answer Telnet(const char* name, const char* host, const char* port)
    {
        // Captures by value because the handler runs long after this function has returned. Only
        // the pointers are copied, so callers must pass strings that live on, such as literals.
        return [=](CMyPropertySheet& sheet) {
            auto* number = PageOf<CAPNumber>(sheet);
            ASSERT_NE(number, nullptr);
            number->NameEdit()->setText(QString::fromUtf8(name));
            // A telnet route dials nothing: the number field goes off and the dial text is empty.
            number->RouteBox()->setCurrentIndex(ROUTE_TELNET);
            EXPECT_FALSE(number->NumberEdit()->isEnabled());
            EXPECT_TRUE(number->DialNumberText().isEmpty());
            ASSERT_TRUE(sheet.SetActivePage(1));
            auto* advanced = PageOf<CAPAdvanced>(sheet);
            advanced->TelnetHostBox()->setEditText(QString::fromUtf8(host));
            advanced->TelnetPortEdit()->setText(QString::fromUtf8(port));
            // The first test looks for this same text in the record read back and in the raw
            // profile bytes, so all three places have to agree.
            advanced->ScriptEdit()->setText(QStringLiteral("secret-net-login"));
            EXPECT_EQ(advanced->ScriptEdit()->echoMode(), QLineEdit::Password);
            sheet.PressOk();
        };
    }

    QTemporaryDir m_profile;
    // Members are built in the order declared, and m_ui takes the queue in its initializer, so the
    // queue has to stay ahead of it.
    CMessageQueue m_queue;
    CTestUiServices m_ui{m_queue};
    SheetAnswers m_answers;
};

// The handlers must be queued in the order the sheets open: the main sheet, the first telnet
// point, the modem point, its direct-modem sheet, the third point, and last the properties of the
// telnet point.
TEST_F(ConnectionSheet, AddEditReorderAndDeleteThenOkWritesWhatTheNextStartReads)
{
    m_answers.Queue([&](CMyPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));  // the sheet opens where it was last closed
        auto* list = PageOf<CAPList>(sheet);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(SavePagePictures(sheet, "settings-connection"));
        // The click returns only after the nested sheet has been answered, so the list already
        // holds the new entry when the next line runs.
        list->Button(CAPList::IDC_ADD)->click();  // the telnet access point
        list->Button(CAPList::IDC_ADD)->click();  // a modem access point
        list->Button(CAPList::IDC_ADD)->click();  // one more, deleted again
        ASSERT_EQ(list->List()->count(), 3);
        EXPECT_EQ(list->GetSelection(), 2);
        // Traced through: loopback, modem, third with 2 selected; the delete leaves loopback,
        // modem with 1 selected; Up gives modem, loopback with 0 selected. Index 1 below is
        // therefore the telnet point.
        list->Button(CAPList::IDC_DELETE)->click();
        EXPECT_EQ(list->GetSelection(), 1);  // the new last item
        list->Button(CAPList::IDC_UP)->click();  // the modem first
        EXPECT_EQ(list->GetSelection(), 0);
        EXPECT_FALSE(list->Button(CAPList::IDC_UP)->isEnabled());
        list->Select(1);
        list->ToggleEnable(1);  // the telnet one off ...
        list->Button(CAPList::IDC_PROPERTIES)->click();  // ... and its host changed
        sheet.PressOk();
    });
    m_answers.Queue(Telnet("loopback", "127.0.0.1", "2323"));
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* number = PageOf<CAPNumber>(sheet);
        number->NameEdit()->setText(QStringLiteral("modem"));
        number->RouteBox()->setCurrentIndex(ROUTE_ROAD7);
        number->AreaCodeEdit()->setText(QStringLiteral("03"));
        number->NumberEdit()->setText(QStringLiteral("12345678"));
        EXPECT_TRUE(number->NumberEdit()->isEnabled());
        // The dial text sets the leading 0 of the area code apart, so 03 and 12345678 read as 0 3
        // 12345678.
        EXPECT_EQ(number->DialNumberText(), QStringLiteral("0 3 12345678"));
        // Opens the direct-modem sheet on top of this one and comes back when that sheet is
        // closed.
        number->ModemButton()->click();
        EXPECT_TRUE(SavePagePictures(sheet, "settings-accesspoint"));
        sheet.PressOk();
    });
    m_answers.Queue([](CMyPropertySheet& sheet) {  // the direct-modem sheet
        auto* modem = PageOf<CModemPage>(sheet);
        ASSERT_NE(modem, nullptr);
        EXPECT_EQ(modem->PortBox()->count(), 3);
        modem->PortBox()->setEditText(QStringLiteral("/dev/ttyUSB0"));
        modem->ModelBox()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, the signal Qt sends when a user picks an entry,
        // so it is sent by hand to have the model's commands filled in.
        emit modem->ModelBox()->activated(2);
        modem->IgnoreCdBox()->setChecked(true);
        EXPECT_TRUE(SavePagePictures(sheet, "settings-modem"));
        sheet.PressOk();
    });
    m_answers.Queue(Telnet("third", "example.invalid", "23"));
    // Only the host is changed here. The name, port and script checked at the end must come
    // through this second edit untouched.
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* advanced = PageOf<CAPAdvanced>(sheet);
        ASSERT_TRUE(sheet.SetActivePage(1));
        advanced->TelnetHostBox()->setEditText(QStringLiteral("localhost"));
        sheet.PressOk();
    });
    EXPECT_EQ(DoConnectionSheet(nullptr), IDOK);
    // No handler left over means that each expected sheet did open; one that never appeared would
    // leave its handler in the queue.
    EXPECT_EQ(m_answers.Left(), 0u);

    const std::vector<AccessPointRecord> stored = ReadBack();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].APName, "modem");
    EXPECT_EQ(stored[0].Line, LINE_COMPORT);
    EXPECT_EQ(stored[0].Route, ROUTE_ROAD7);
    EXPECT_EQ(stored[0].PhoneNumber, "12345678");
    EXPECT_EQ(stored[0].PortDevice, "/dev/ttyUSB0");
    EXPECT_EQ(stored[0].GetSerialDevicePath(), "/dev/ttyUSB0");
    EXPECT_EQ(stored[0].ModemName, "Generic V.90 Modem");
    // Init3 and V42 were never typed in this test; they come from the chosen model's entry in the
    // modem data.
    EXPECT_EQ(stored[0].Init3, "AT&K3");
    EXPECT_EQ(stored[0].V42, "\\N3");
    EXPECT_EQ(stored[0].CdAlwaysOn, 1);
    EXPECT_EQ(stored[0].Enable, 1);
    EXPECT_EQ(stored[1].APName, "loopback");
    EXPECT_EQ(stored[1].Line, LINE_TELNET);
    EXPECT_EQ(stored[1].TelnetName, "localhost");
    EXPECT_EQ(stored[1].TelnetPort, "2323");
    EXPECT_EQ(stored[1].Script, "secret-net-login");
    EXPECT_EQ(stored[1].Enable, 0);
    // The script's network login is kept obscured in the profile.
    EXPECT_FALSE(ProfileBytes().contains("secret-net-login"));
    EXPECT_EQ(GetConnectionSettings().GetList().GetCount(), 2);
}

// The first opening saves one access point and the redial setting as a starting state. The second
// changes the list and the area code, then cancels, and both files and memory must match that
// state.
TEST_F(ConnectionSheet, CancelWritesNothingAndLeavesTheListAsItWas)
{
    m_answers.Queue([](CMyPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));  // the sheet opens where it was last closed
        auto* list = PageOf<CAPList>(sheet);
        list->Button(CAPList::IDC_ADD)->click();
        ASSERT_TRUE(sheet.SetActivePage(2));
        PageOf<CRedialPage>(sheet)->RedialBox()->setChecked(true);
        sheet.PressOk();
    });
    m_answers.Queue(Telnet("first", "127.0.0.1", "23"));
    ASSERT_EQ(DoConnectionSheet(nullptr), IDOK);
    const QByteArray before = ProfileBytes();
    ASSERT_EQ(GetConnectionSettings().Redial, 1);

    m_answers.Queue([](CMyPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));  // the sheet opens where it was last closed
        auto* list = PageOf<CAPList>(sheet);
        list->Button(CAPList::IDC_ADD)->click();
        // The list holds first and second. Deleting at 0 leaves second, and the next delete takes
        // that one without a new selection, so the count reaches 0.
        list->Select(0);
        list->Button(CAPList::IDC_DELETE)->click();
        list->Button(CAPList::IDC_DELETE)->click();
        EXPECT_EQ(list->List()->count(), 0);
        ASSERT_TRUE(sheet.SetActivePage(1));
        PageOf<CPlaceSettings>(sheet)->AreaCodeEdit()->setText(QStringLiteral("06"));
        sheet.PressCancel();
    });
    m_answers.Queue(Telnet("second", "127.0.0.1", "23"));
    EXPECT_EQ(DoConnectionSheet(nullptr), IDCANCEL);
    // Compares the raw bytes, so even a rewrite that loads back to the same settings would be
    // noticed if it changed a file.
    EXPECT_EQ(ProfileBytes(), before);
    ASSERT_EQ(GetConnectionSettings().GetList().GetCount(), 1);
    EXPECT_EQ(GetConnectionSettings().GetList().GetAt(0)->APName, "first");
    EXPECT_TRUE(GetConnectionSettings().PlaceAreaCode.empty());

    // The next opening starts on the page that was open when it was cancelled.
    m_answers.Queue([](CMyPropertySheet& sheet) { EXPECT_EQ(sheet.GetActiveIndex(), 1); });
    DoConnectionSheet(nullptr);
}

// A record with the telephony line kind is placed straight in the list; confirming its properties
// turns the kind into the serial one, both in memory and in the profile.
TEST_F(ConnectionSheet, ATelephonyAccessPointBecomesTheSerialKindOnceConfirmed)
{
    AccessPointRecord ap;
    ap.Line = LINE_TAPI;
    ap.APName = "old";
    GetConnectionSettings().GetList().Assign({ap});
    m_answers.Queue([](CMyPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));
        PageOf<CAPList>(sheet)->OnProperties();
        sheet.PressOk();
    });
    m_answers.Queue([](CMyPropertySheet& sheet) {
        auto* number = PageOf<CAPNumber>(sheet);
        // Passes through a telnet route first, to see the modem button go off and come back on
        // when a dialled route is chosen.
        number->RouteBox()->setCurrentIndex(ROUTE_TELNET_SCRIPT);
        EXPECT_FALSE(number->ModemButton()->isEnabled());
        number->RouteBox()->setCurrentIndex(ROUTE_ROAD1);
        EXPECT_TRUE(number->ModemButton()->isEnabled());
        EXPECT_TRUE(number->AreaCodeEdit()->isEnabled());
        sheet.PressOk();
    });
    ASSERT_EQ(DoConnectionSheet(nullptr), IDOK);
    EXPECT_EQ(GetConnectionSettings().GetList().GetAt(0)->Line, LINE_COMPORT);
    EXPECT_EQ(ReadBack().at(0).Line, LINE_COMPORT);
}

TEST_F(ConnectionSheet, RedialNumbersPastTheirBoundsAreRefusedWithTheRange)
{
    struct Case {
        const char* interval;
        bool accepted;
    };
    // The limits are 1 and 3000, both included: 0 and 3001 lie one step outside, 5000 well
    // outside, and the two limits themselves are accepted.
    for (const Case& c : {Case{"0", false}, Case{"5000", false}, Case{"3001", false}, Case{"1", true},
                          Case{"3000", true}}) {
        // The record of message boxes is shared by all rounds, so it is emptied to let each case
        // count its own.
        m_ui.Clear();
        m_answers.Queue([&](CMyPropertySheet& sheet) {
            ASSERT_TRUE(sheet.SetActivePage(2));
            auto* redial = PageOf<CRedialPage>(sheet);
            redial->RedialBox()->setChecked(true);
            redial->IntervalEdit()->Edit()->setText(QString::fromUtf8(c.interval));
            sheet.PressOk();
            // A refused value keeps the sheet open after OK. The handler then returns without
            // closing it, and such a round must end with a result other than IDOK.
            EXPECT_EQ(sheet.isVisible(), !c.accepted) << c.interval;
        });
        const int result = DoConnectionSheet(nullptr);
        EXPECT_EQ(result == IDOK, c.accepted) << c.interval;
        const std::vector<MessageBoxRequest> asked = [&] {
            std::vector<MessageBoxRequest> r;
            for (const auto& a : m_ui.GetAsked())
                r.push_back(a.request);
            return r;
        }();
        if (c.accepted) {
            EXPECT_TRUE(asked.empty()) << c.interval;
            EXPECT_EQ(GetConnectionSettings().RedialInterval, std::atoi(c.interval));
        } else {
            ASSERT_EQ(asked.size(), 1u) << c.interval;
            EXPECT_EQ(asked[0].text, Utf8ToCp932("1 から 3000 までの整数を入力してください。"));
        }
    }
}

// A picked model replaces the commands already in the record, a stored model name selects its
// entry again, and commands of the member's own are kept under a name that stands for no model.
TEST_F(ConnectionSheet, ModelsFillTheCommandsAndTheOwnEntryKeepsWhatWasTyped)
{
    ModemData models;
    ASSERT_TRUE(models.LoadFile(kModemData));
    struct Case {
        int entry;
        const char* init3;
        const char* name;
    };
    for (const Case& c : {Case{1, "", "Generic V.34 Modem"}, Case{4, "AT", "Generic ISDN Terminal Adapter"}}) {
        AccessPointRecord ap;
        ap.Init3 = "ATX3";
        OnModemPage(ap, &models, [&](CMyPropertySheet& sheet, CModemPage& page) {
            page.ModelBox()->setCurrentIndex(c.entry);
            emit page.ModelBox()->activated(c.entry);
            sheet.PressOk();
        });
        // Both entries lead to the same first two commands, so it is the model name that tells the
        // two cases apart.
        EXPECT_EQ(ap.Init1, "ATZ") << c.entry;
        EXPECT_EQ(ap.Init2, "ATE1Q0V1&C1&D2&S1S0=0") << c.entry;
        EXPECT_EQ(ap.ModemName, c.name) << c.entry;
    }
    // Entry 1 ("一覧にない機種") reads its strings from the file like any model.
    AccessPointRecord listed;
    listed.Init3 = "ATX3";
    OnModemPage(listed, &models, [](CMyPropertySheet& sheet, CModemPage& page) {
        EXPECT_EQ(page.ModelBox()->itemText(1), Screen("一覧にない機種"));
        // Starts from ATX3 and ends with AT&K3, which shows that this entry overwrites a command
        // already there instead of leaving it alone.
        emit page.ModelBox()->activated(1);
        sheet.PressOk();
    });
    EXPECT_EQ(listed.Init3, "AT&K3");
    // The member's own commands select entry 0 and stay as typed.
    AccessPointRecord own;
    own.ModemName = "Generic V.90 Modem";
    OnModemPage(own, &models, [&](CMyPropertySheet& sheet, CModemPage& page) {
        // The record carries only the model's name; the page finds entry 2 from it, the same entry
        // the first test picks by index.
        EXPECT_EQ(page.ModelBox()->currentIndex(), 2);
        // The copy still carries the V.90 name. SetOwnCommands must drop it, and the record ends
        // up named Others with the typed commands.
        AccessPointRecord typed = own;
        typed.Init1 = "AT&F";
        typed.Init3 = "ATM0";
        page.SetOwnCommands(typed);
        sheet.PressOk();
    });
    EXPECT_EQ(own.ModemName, "Others");
    EXPECT_EQ(own.Init1, "AT&F");
    EXPECT_EQ(own.Init3, "ATM0");
}

// A bare device name is refused with one message and the sheet stays open; the second OK passes
// without another. /dev/ttyS1 is stored as port number 2, the ttyS number plus one, with
// PortDevice left empty, whereas /dev/ttyUSB0 in the first test is kept as a path.
TEST_F(ConnectionSheet, APortPathThatIsNotAbsoluteIsRefused)
{
    AccessPointRecord ap;
    const int result = OnModemPage(ap, nullptr, [](CMyPropertySheet& sheet, CModemPage& page) {
        page.PortBox()->setEditText(QStringLiteral("ttyUSB0"));
        sheet.PressOk();
        EXPECT_TRUE(sheet.isVisible());
        page.PortBox()->setEditText(QStringLiteral("/dev/ttyS1"));
        sheet.PressOk();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_ui.AskedCount(), 1u);
    EXPECT_EQ(ap.Port, 2);
    EXPECT_TRUE(ap.PortDevice.empty());
}

TEST_F(ConnectionSheet, ANameTypedInTheListNamesTheAccessPointAndNoneIsAddedMeanwhile)
{
    AccessPointRecord ap;
    ap.APName = "old";
    GetConnectionSettings().GetList().Assign({ap});
    m_answers.Queue([](CMyPropertySheet& sheet) {
        ASSERT_TRUE(sheet.SetActivePage(0));
        auto* list = PageOf<CAPList>(sheet);
        list->Select(0);
        // Opens the list's in-place editor. While it is open, Add and Copy must be off, so that
        // the list cannot grow in the middle of a rename.
        list->List()->editItem(list->List()->item(0));
        EXPECT_FALSE(list->Button(CAPList::IDC_ADD)->isEnabled());
        EXPECT_FALSE(list->Button(CAPList::IDC_COPY)->isEnabled());
        // The editor is a child widget that Qt creates for the edit, so it can be found only while
        // the edit is going on.
        auto* editor = list->List()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("renamed"));
        list->List()->setFocus();  // the edit ends and is taken
        // Lets the events that follow the loss of focus run before the buttons are checked again.
        RunEventsFor(20);
        EXPECT_TRUE(list->Button(CAPList::IDC_ADD)->isEnabled());
        sheet.PressOk();
    });
    ASSERT_EQ(DoConnectionSheet(nullptr), IDOK);
    EXPECT_EQ(GetConnectionSettings().GetList().GetAt(0)->APName, "renamed");
}

TEST_F(ConnectionSheet, ASecondOpeningWhileOneIsOpenDoesNothing)
{
    // Calls in again while the outer sheet is still running. The inner call has to return IDCANCEL
    // at once without a sheet, so the count stays at 1.
    m_answers.Queue([](CMyPropertySheet&) { EXPECT_EQ(DoConnectionSheet(nullptr), IDCANCEL); });
    DoConnectionSheet(nullptr);
    EXPECT_EQ(m_answers.SheetsRun(), 1);
}

// Built on the shell fixture, because here the sheet has to be opened by the main window's command
// and not by a direct call.
class PatrolWithoutAccessPoint : public testing::Test, public ShellFixture {};

// No access point is written for this member, so the patrol command has none to use.
TEST_F(PatrolWithoutAccessPoint, APatrolWithNoEnabledAccessPointOpensTheConnectionSheet)
{
    CreateMember("KAV00001", "pass1234");
    realLink = true;
    CShellApp& app = MakeApp();
    ASSERT_TRUE(app.InitInstance({"KAV00001;pass1234"}));
    SheetAnswers answers;
    answers.Queue([](CMyPropertySheet& sheet) {
        EXPECT_NE(dynamic_cast<CHowToConnectSheet*>(&sheet), nullptr);
        sheet.PressCancel();
    });
    EXPECT_TRUE(app.GetMainFrame()->ExecuteCommand(ID_COMM_AUTOPATROL));
    // The sheet is waited for in the event loop, as it need not have been shown by the time the
    // command returns.
    EXPECT_TRUE(RunEventsUntil([&] { return answers.SheetsRun() == 1; }));
    EXPECT_TRUE(ui->WasAsked(18194));
    EXPECT_FALSE(app.GetDocument()->HasPatrolThread());
}

}  // namespace
