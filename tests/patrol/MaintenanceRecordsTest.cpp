// The owner maintenance's record messages from the patrol side, carried to a
// document the way the main window hands them on.

#include "patrol/MaintenanceRecords.h"

#include "framework/Messages.h"
#include "platform/Codepage.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sends record messages through a CMaintenanceRecordMessages whose callback passes them to
// CKavDoc::DispatchRecordMessage, then checks the answers and the document's maintenance record.
// SetUp gives the document one forum with the path "FA" and a record for it, and the tests name
// the forum by that path. Clearing the open flag makes the callback pass a null document while doc
// itself stays alive for inspection. The last test needs no document and checks how
// MakeMaintenanceEntry cuts its fields.
class RecordMessagesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CItemArray& t = *doc.GetPlaceTree();
        const int32_t root = t.InsertItem(-1, 0, 0, "", "root", KIND_ROOT, 0);
        forum = t.InsertItem(root, 0, 0, "FA", "Forum A", KIND_FORUM, 0);
        t.SetPath(forum, "FA");
        doc.CreateMaintenanceRecord(forum);
    }

    // The main window: every record message goes to the open document, or to
    // none once it has closed.
    CMaintenanceRecordMessages records{[this](uint32_t message, WPARAM wParam, LPARAM lParam) {
        // Counted before the dispatch, so a message sent while no document is open counts too.
        ++sent;
        return CKavDoc::DispatchRecordMessage(open ? &doc : nullptr, message, wParam, lParam);
    }};
    // The callback reaches doc, open and sent through this, so no message may be sent before these
    // later members are constructed.
    CKavDoc doc;
    int32_t forum = -1;
    bool open = true;
    int sent = 0;
};

TEST_F(RecordMessagesFixture, ApplicantsAreAnsweredByTheMembersDecision)
{
    MaintenanceRecord* record = doc.LookupMaintenanceRecord("FA");
    ASSERT_NE(record, nullptr);
    // An applicant without a decision is listed and answered with 0. Once its value is 1, the same
    // message returns 1 and the entry leaves the list.
    EXPECT_EQ(records.UpdateRecord("FA", MakeMaintenanceEntry(0, "KAV00001", "name", 0)), 0);
    ASSERT_EQ(record->m_arrApplicants.size(), 1u);
    record->m_arrApplicants[0]->m_nValue = 1;  // approve with the welcome mail
    EXPECT_EQ(records.UpdateRecord("FA", MakeMaintenanceEntry(0, "KAV00001", "name", 0)), 1);
    EXPECT_TRUE(record->m_arrApplicants.empty());

    // A null forum code addresses the own patio's block instead of a forum's record.
    doc.m_OwnMaintenance.m_nAssistant = 1;
    EXPECT_EQ(records.UpdateRecord(nullptr, MakeMaintenanceEntry(0, "PAT00001", "", 0)), 2);
    EXPECT_EQ(sent, 3);
}

TEST_F(RecordMessagesFixture, RefusedIDListingReplacesTheListAndReservationsAreFound)
{
    records.AddRecordEntry("FA", MakeMaintenanceEntry(2, "OLD00001", "", 0));
    // The null entry empties the list, so OLD00001 is missing from the results below although its
    // value is 2.
    records.AddRecordEntry("FA", nullptr);  // the listing begins
    const std::pair<const char*, int32_t> listed[] = {{"R1", 0}, {"R2", 2}, {"R3", 1}, {"R4", 2}};
    for (const auto& [id, value] : listed)
        records.AddRecordEntry("FA", MakeMaintenanceEntry(value, id, "", 0));

    // Any value but 2 asks for the removals.
    const std::vector<std::pair<int32_t, std::string>> wanted = {{2, "R2R4"}, {1, "R3"}, {7, "R3"}};
    for (const auto& [value, expected] : wanted) {
        // FindRecordEntry keeps its place in pos, so each search must start again from 0. For
        // value 2 it yields R2, then R4, then null; R1 with value 0 is found by neither kind of
        // search.
        int32_t pos = 0;
        std::string seen;
        while (const MaintenanceEntry* e = records.FindRecordEntry("FA", &pos, value))
            seen += e->m_szID;
        EXPECT_EQ(seen, expected) << value;
    }
}

TEST_F(RecordMessagesFixture, EntriesSentAfterTheDocumentClosedAreFreed)
{
    open = false;
    // With no document the answer is 0, the same as for an undecided applicant.
    EXPECT_EQ(records.UpdateRecord("FA", MakeMaintenanceEntry(0, "KAV00001", "", 0)), 0);
    records.AddRecordEntry("FA", MakeMaintenanceEntry(0, "KAV00002", "", 0));
    int32_t pos = 0;
    EXPECT_EQ(records.FindRecordEntry("FA", &pos, 2), nullptr);
    EXPECT_TRUE(doc.LookupMaintenanceRecord("FA")->m_arrApplicants.empty());
}

TEST(MakeMaintenanceEntry, CutsHostFieldsOnCharacterBoundaries)
{
    const std::string kanji = Utf8ToCp932("漢");
    struct Case {
        std::string id, name, wantID, wantName;
    };
    // An ID keeps at most 8 bytes and a name at most 18. The kanji takes two bytes in CP932, so
    // "KAV1234" plus the kanji is 9 bytes; a cut at 8 would split the character, and the whole of
    // it is dropped, leaving 7.
    const Case cases[] = {
        {"KAV12345", "name", "KAV12345", "name"},
        {"KAV123456789", std::string(30, 'n'), "KAV12345", std::string(18, 'n')},
        {"KAV1234" + kanji, std::string(17, 'n') + kanji, "KAV1234", std::string(17, 'n')},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const auto e = MakeMaintenanceEntry(2, c.id, c.name, 42);
        EXPECT_EQ(e->m_szID, c.wantID);
        EXPECT_EQ(e->m_szName, c.wantName);
        EXPECT_EQ(e->m_nValue, 2);
        EXPECT_EQ(e->m_ftTime, 42u);
    }
}

}  // namespace
