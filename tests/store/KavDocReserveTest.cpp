#include "KavDocTestUtil.h"

#include "store/DocSheets.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"

namespace {

class ReserveDocTest : public ScratchDocFixture {
protected:
    void SetUp() override
    {
        ScratchDocFixture::SetUp();
        m_doc->DeleteContents();
        m_doc->SetUpNewMember();
        m_tree = m_doc->GetPlaceTree();
        ASSERT_GT(m_tree->GetCount(), 5);
    }
    // Places that carry a reservation, by index.
    std::vector<int32_t> Reserved() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_tree->GetCount(); ++i) {
            const int32_t r = m_tree->GetItem(i)->m_nReserve;
            if (r != 0 && r != -1)
                out.push_back(i);
        }
        return out;
    }

    CItemArray* m_tree = nullptr;
};

// A sheet that edits what it is given, or only looks and cancels.
class ScriptedSheets : public IDocSheets {
public:
    int RunDefinitionsSheet(DefinitionsSheetData& data) override
    {
        ++runs;
        seenPage = data.m_nStartPage;
        data.m_nStartPage = 3;  // the member left the sheet on the keyboard page
        data.m_reserve[0].AddNew("added", 0, 1, 0);
        data.m_rules.AddNew("r", 0, 7, 0, false, false);
        data.m_nDefaultRuleIndex[0] = data.m_rules.GetSize();  // the new rule for kind index 0
        data.m_accel.push_back({FVIRTKEY, 0x70, 40000});
        return answer;
    }
    int answer = IDCANCEL;
    int runs = 0;
    int32_t seenPage = -1;
};

class SheetScope {
public:
    explicit SheetScope(IDocSheets* s) { SetDocSheets(s); }
    ~SheetScope() { SetDocSheets(nullptr); }
};

}  // namespace

TEST_F(ReserveDocTest, ItemReservationFollowsKindTrashAndId)
{
    const std::vector<int32_t> reserved = Reserved();
    ASSERT_FALSE(reserved.empty());
    CItem* place = m_tree->GetItem(reserved.front());
    ASSERT_NE(m_doc->GetItemReservation(place), nullptr);
    place->m_dwFlags |= ITEM_IN_TRASH;
    EXPECT_EQ(m_doc->GetItemReservation(place), nullptr);
    place->m_dwFlags &= ~ITEM_IN_TRASH;
    const int32_t id = place->m_nReserve;
    place->m_nReserve = 99999;  // no such definition
    EXPECT_EQ(m_doc->GetItemReservation(place), nullptr);
    place->m_nReserve = -1;
    EXPECT_EQ(m_doc->GetItemReservation(place), nullptr);
    place->m_nReserve = id;
}

TEST_F(ReserveDocTest, PatternsSaveApplyAndSelectByName)
{
    auto& patterns = m_doc->GetPatterns();
    ASSERT_FALSE(patterns.empty());
    const std::vector<int32_t> before = Reserved();
    ASSERT_GE(before.size(), 2u);

    // A second, empty pattern: switching to it clears every place; switching
    // back restores what the first recorded.
    patterns.push_back(std::make_unique<CRsrvPat>("weekly"));
    EXPECT_TRUE(m_doc->SelectPatternByName("weekly"));
    EXPECT_TRUE(Reserved().empty());
    EXPECT_TRUE(m_doc->SelectPatternByName(patterns.front()->m_strName));
    EXPECT_EQ(Reserved(), before);

    // A pattern naming a place that is gone sets only the places it finds.
    patterns[1]->AddTail(std::make_unique<CRsrvInfo>(0xDEADBEEF, 257));
    patterns[1]->AddTail(std::make_unique<CRsrvInfo>(m_tree->GetUniqueID(before[0]), 258));
    EXPECT_TRUE(m_doc->SelectPatternByName("weekly"));
    EXPECT_EQ(Reserved(), std::vector<int32_t>{before[0]});
    EXPECT_EQ(m_tree->GetItem(before[0])->m_nReserve, 258);

    const size_t logged = m_doc->GetEventLog().GetEventLogCount();
    EXPECT_FALSE(m_doc->SelectPatternByName("no such pattern"));
    EXPECT_EQ(m_doc->GetEventLog().GetEventLogCount(), logged + 1);
}

TEST_F(ReserveDocTest, DefinitionsSheetCancelChangesNothingOkTakesTheCopies)
{
    ScriptedSheets sheets;
    SheetScope scope(&sheets);
    CReserveArray* first = m_doc->GetReserveArray(0);
    const int before = first->GetSize();
    const uint32_t lastId = first->m_nLastId;
    const int rules = m_doc->GetDeleteRules()->GetSize();
    const size_t accel = m_doc->m_pAccel.size();

    EXPECT_EQ(m_doc->DoDefinitionsSheet(1, -1), IDCANCEL);
    EXPECT_EQ(sheets.seenPage, 1);
    EXPECT_EQ(first->GetSize(), before);
    EXPECT_EQ(first->m_nLastId, lastId);  // the copy's id was never taken
    EXPECT_EQ(m_doc->GetDeleteRules()->GetSize(), rules);
    EXPECT_EQ(m_doc->m_pAccel.size(), accel);

    sheets.answer = IDOK;
    m_doc->OnDefinitions();  // opens where the last run left off
    EXPECT_EQ(sheets.seenPage, 3);
    ASSERT_EQ(first->GetSize(), before + 1);
    EXPECT_EQ(first->GetAt(before)->m_strTitle, "added");
    EXPECT_EQ(m_doc->GetDeleteRules()->GetSize(), rules + 1);
    EXPECT_EQ(m_doc->m_nDefaultDeleteRule[0], static_cast<int32_t>(m_doc->GetDeleteRules()->GetIdAt(rules)));
    EXPECT_EQ(m_doc->m_pAccel.size(), accel + 1);
}

TEST_F(ReserveDocTest, WithoutSheetsTheSheetCancels)
{
    EXPECT_EQ(m_doc->DoDefinitionsSheet(0, -1), IDCANCEL);
}

// The pattern dialog's operations: a copy takes what the places carry now,
// deleting applies the pattern that becomes current without keeping the
// deleted one's state, the last pattern cannot go.
TEST_F(ReserveDocTest, PatternsAddCopyDeleteRename)
{
    auto& patterns = m_doc->GetPatterns();
    ASSERT_EQ(patterns.size(), 1u);
    const std::vector<int32_t> before = Reserved();
    ASSERT_GE(before.size(), 2u);

    EXPECT_EQ(m_doc->AddReservationPattern(), 1);
    EXPECT_EQ(patterns[1]->m_strName, Sjis("新しい予約ﾊﾟﾀｰﾝ"));
    EXPECT_EQ(patterns[1]->GetCount(), 0u);
    EXPECT_EQ(m_doc->GetPatternIndex(), 0);
    EXPECT_EQ(Reserved(), before);

    // Changed since the pattern was last left: the copy holds the change.
    CItem* dropped = m_tree->GetItem(before[0]);
    const int32_t droppedReserve = dropped->m_nReserve;
    dropped->m_nReserve = 0;
    const std::vector<int32_t> changed(before.begin() + 1, before.end());
    EXPECT_EQ(m_doc->CopyReservationPattern(0), 2);
    EXPECT_EQ(patterns[2]->m_strName, patterns[0]->m_strName);
    EXPECT_EQ(patterns[2]->GetCount(), changed.size());
    EXPECT_EQ(m_doc->CopyReservationPattern(7), -1);

    m_doc->SelectReservationPattern(1);
    EXPECT_TRUE(Reserved().empty());
    m_doc->SelectReservationPattern(2);
    EXPECT_EQ(Reserved(), changed);

    // The last pattern deleted: the one before it is applied.
    m_tree->GetItem(before[1])->m_nReserve = 0;  // not kept anywhere
    dropped->m_nReserve = droppedReserve;
    ASSERT_TRUE(m_doc->DeleteReservationPattern());
    EXPECT_EQ(patterns.size(), 2u);
    EXPECT_EQ(m_doc->GetPatternIndex(), 1);
    EXPECT_TRUE(Reserved().empty());

    // A pattern in the middle deleted: the index stays, the next one applies.
    m_doc->SelectReservationPattern(0);
    EXPECT_EQ(Reserved(), changed);
    ASSERT_TRUE(m_doc->DeleteReservationPattern());
    EXPECT_EQ(m_doc->GetPatternIndex(), 0);
    EXPECT_TRUE(Reserved().empty());

    EXPECT_FALSE(m_doc->DeleteReservationPattern());
    EXPECT_EQ(patterns.size(), 1u);

    m_doc->RenameReservationPattern(0, "");
    EXPECT_EQ(patterns[0]->m_strName, "");
    m_doc->RenameReservationPattern(5, "x");
    EXPECT_EQ(patterns.size(), 1u);
}
