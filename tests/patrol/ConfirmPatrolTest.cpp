// "予約確認してから自動巡回": the checks, then the reservation confirmation
// (a scripted sheet in place of the wizard), then the patrol against the test
// host's modem, or a jump to a place, or nothing.

#include "common/RecordingBrowser.h"
#include "PatrolRig.h"

#include "framework/Messages.h"
#include "platform/Codepage.h"
#include "store/DocBrowser.h"
#include "store/DocSheets.h"
#include "store/ItemKinds.h"
#include "testhost/ModemHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs OnConfirmAndPatrol on a document opened over a temporary data root, with the wizard and the
// browser replaced by objects that record their calls and a fake modem at the far end of the line.
// A test reserves a mail, scripts what the sheet changes and returns, makes the call, and then
// compares the document's options, the places shown, the questions asked and the event log. The
// sheet and browser are installed through process-wide setters, so the fixture saves the earlier
// ones and puts them back.
constexpr uint32_t IDS_PATROL_STARTED = 16854;

// The member's part in the wizard: what it changes, and how it ends.
class ScriptedSheets : public IDocSheets {
public:
    int RunDefinitionsSheet(DefinitionsSheetData&) override { return IDCANCEL; }
    int RunConfirmSheet(ConfirmSheetData& data) override
    {
        ++runs;
        entries.clear();
        // A reservation record has nothing for the third field of Shown, so it is false here and
        // expected lists must say false too.
        for (const ReservedEntryRecord& r : data.m_entries)
            entries.push_back({r.m_nPlace, r.m_nEntry, false});
        // Copied before act runs, so seen holds what the document passed in and not the test's
        // edits.
        seen = data;
        seen.m_entries.clear();
        // An empty std::function throws when called, so a test that changes nothing may leave act
        // unset.
        if (act)
            act(data);
        return result;
    }
    int runs = 0;
    int result = IDCANCEL;
    std::function<void(ConfirmSheetData&)> act;
    ConfirmSheetData seen;
    std::vector<Shown> entries;
};

class ConfirmPatrol : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = PatrolRig::MakeDataRoot("confirm");
        ASSERT_FALSE(m_root.empty());
        ASSERT_TRUE(rig.OpenMember(m_root, "ABC12345"));
        // A patrol that does start gets as far as the dial and ends there, so no test here needs a
        // login.
        rig.modem.SetDialResults({"BUSY"});
        rig.AddModemAccessPoint(rig.modem.SlavePath(), "Tokyo", "0312345678");
        m_previousSheets = GetDocSheets();
        m_previousBrowser = GetDocBrowser();
        SetDocSheets(&sheets);
        SetDocBrowser(&browser);
        CItem& root = *rig.m_doc->GetItem(0);
        std::strcpy(root.m_szName, "Taro");
        // A known starting point: the tests compare these options and the priority 2 below with
        // what the sheet wrote.
        root.m_dwFlags &= ~(ROOT_STAY_LOGGED_IN | ROOT_FETCH_FORUM_LIST | ROOT_CHANGE_HANDLE);
        rig.m_doc->m_nPriorityFilter = 2;
    }
    void TearDown() override
    {
        // The setters were given plain pointers to members of this fixture, so they are reset
        // before those members are destroyed.
        SetDocSheets(m_previousSheets);
        SetDocBrowser(m_previousBrowser);
        rig.CloseMember();
        std::system(("rm -rf '" + m_root + "'").c_str());
    }
    // A reserved mail in the sent-mail place; its index there.
    int32_t AddMail(const std::string& title, const std::string& recipients)
    {
        CKavDoc& doc = *rig.m_doc;
        // Each load is paired with the release below; the cancel test counts the lists still
        // cached and would see one left over.
        CItemArray* list = doc.LoadContents2(doc.GetItem(PLACE_SENT_MAIL));
        const int32_t index = list->InsertItem(0, 7, 0, "", title.c_str(), KIND_MAIL_TO_SEND, 3);
        list->GetItem(index)->m_nReserve = 5;
        list->GetItem(index)->m_strText = recipients;
        list->m_bModified = 1;
        doc.GetItem(PLACE_SENT_MAIL)->m_dwFlags |= PLACE_HAS_RESERVED;
        doc.ReleaseContents(list);
        return index;
    }

    struct Rig : PatrolRig {
        CModemHost modem{CHostScenario::Standard()};
    } rig;
    ScriptedSheets sheets;
    RecordingBrowser browser;

private:
    std::string m_root;
    IDocSheets* m_previousSheets = nullptr;
    IDocBrowser* m_previousBrowser = nullptr;
};

TEST_F(ConfirmPatrol, AFailedCheckShowsNoWizard)
{
    const int32_t mail = AddMail("Hi", "");  // no recipients
    rig.m_doc->OnConfirmAndPatrol();
    EXPECT_EQ(sheets.runs, 0);
    EXPECT_EQ(rig.Ui().AskedIds(), std::vector<uint32_t>{1050});
    // The entry at fault is shown with true as the third field, while a jump out of the wizard
    // passes false.
    EXPECT_EQ(browser.shown, (std::vector<Shown>{{PLACE_SENT_MAIL, mail, true}}));
    EXPECT_FALSE(rig.m_doc->HasPatrolThread());
    EXPECT_FALSE(rig.HasEvent(IDS_PATROL_STARTED));
}

TEST_F(ConfirmPatrol, CancelKeepsTheOptionsAndGivesTheListsBack)
{
    const int32_t mail = AddMail("Hi", "ABC12345");
    // Every option gets a value other than the one it started with, so one copied back in spite of
    // the cancel would show.
    sheets.act = [](ConfirmSheetData& data) {
        data.m_nPriority = 0;
        data.m_bNoLogout = data.m_bGetForumList = data.m_bChangeHandle = true;
        data.m_strHandle = "Jiro";
    };
    rig.m_doc->OnConfirmAndPatrol();
    ASSERT_EQ(sheets.runs, 1);
    // The wizard saw the document's values and every reserved entry.
    EXPECT_EQ(sheets.seen.m_pDoc, rig.m_doc.get());
    EXPECT_EQ(sheets.seen.m_nPriority, 2);
    EXPECT_EQ(sheets.seen.m_strHandle, "Taro");
    EXPECT_FALSE(sheets.seen.m_bNoLogout);
    EXPECT_EQ(sheets.entries, (std::vector<Shown>{{PLACE_SENT_MAIL, mail, false}}));

    EXPECT_EQ(rig.m_doc->m_nPriorityFilter, 2);
    EXPECT_STREQ(rig.m_doc->GetItem(0)->m_szName, "Taro");
    EXPECT_FALSE(rig.m_doc->GetNoLogout());
    EXPECT_FALSE(rig.m_doc->HasPatrolThread());
    EXPECT_TRUE(browser.shown.empty());
    EXPECT_EQ(rig.m_doc->GetCachedListCount(), 0u) << "every use of a list was given back";
}

TEST_F(ConfirmPatrol, AJumpKeepsTheOptionsAndShowsThePlaceOrTheMessage)
{
    const int32_t mail = AddMail("Hi", "ABC12345");
    sheets.result = CONFIRM_JUMP_TO_MESSAGE;
    sheets.act = [&](ConfirmSheetData& data) {
        data.m_nPriority = 4;
        // The forum list option stays off while its two neighbours go on, which shows that each is
        // stored by itself.
        data.m_bNoLogout = data.m_bChangeHandle = true;
        data.m_strHandle = "Jiro";
        data.m_nJumpPlace = PLACE_SENT_MAIL;
        data.m_nJumpEntry = mail;
    };
    rig.m_doc->OnConfirmAndPatrol();
    EXPECT_EQ(browser.shown, (std::vector<Shown>{{PLACE_SENT_MAIL, mail, false}}));
    EXPECT_EQ(rig.m_doc->m_nPriorityFilter, 4);
    EXPECT_STREQ(rig.m_doc->GetItem(0)->m_szName, "Jiro");
    EXPECT_TRUE(rig.m_doc->GetNoLogout());
    EXPECT_FALSE(rig.m_doc->GetGetForumList());
    EXPECT_TRUE(rig.m_doc->GetItem(0)->m_dwFlags & ROOT_CHANGE_HANDLE);
    EXPECT_FALSE(rig.m_doc->HasPatrolThread());

    // Without this the first jump would still be in the list compared below.
    browser.shown.clear();
    sheets.result = CONFIRM_JUMP_TO_PLACE;
    sheets.act = [](ConfirmSheetData& data) {
        data.m_nJumpPlace = PLACE_RECEIVED_MAIL;
        // With -1 there is no entry to select, and the value reaches the browser unchanged.
        data.m_nJumpEntry = -1;
    };
    rig.m_doc->OnConfirmAndPatrol();
    EXPECT_EQ(browser.shown, (std::vector<Shown>{{PLACE_RECEIVED_MAIL, -1, false}}));
    EXPECT_FALSE(rig.HasEvent(IDS_PATROL_STARTED));
}

TEST_F(ConfirmPatrol, FinishStartsThePatrolWithoutCheckingAgain)
{
    AddMail(Utf8ToCp932("新しいﾒｰﾙ"), "ABC12345");
    // Queued before the call, because the question about the title comes up inside it.
    rig.Ui().QueueReply(IDYES);
    sheets.result = CONFIRM_FINISH;
    rig.m_doc->OnConfirmAndPatrol();
    EXPECT_EQ(sheets.runs, 1);
    EXPECT_TRUE(rig.HasEvent(IDS_PATROL_STARTED));
    ASSERT_TRUE(rig.WaitPatrolEnd());
    EXPECT_EQ(rig.modem.Commands().back(), "ATDT0312345678");
    // The title was asked about once, before the wizard.
    const std::vector<uint32_t> asked = rig.Ui().AskedIds();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 18307u), 1);
}

TEST_F(ConfirmPatrol, NothingWhileAPatrolRuns)
{
    // Only the flag is set and no thread exists, so the flag alone must be enough to refuse.
    rig.Block().m_bAutoPatrol = true;
    rig.m_doc->OnConfirmAndPatrol();
    EXPECT_EQ(sheets.runs, 0);
    rig.Block().m_bAutoPatrol = false;
}

}  // namespace
