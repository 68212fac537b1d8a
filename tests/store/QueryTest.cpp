// The member's query: the text match, the test of one entry by kind, date and
// text, the search below a place with its sub-places, filters, stop and limit,
// and the recent queries.

#include "TrashFixture.h"

#include "store/DateTime.h"
#include "store/Query.h"
#include "store/TextUtil.h"

namespace {

FileTime At(int year, int month, int day, int hour = 12)
{
    CalendarTime fields;
    fields.year = year;
    fields.month = month;
    fields.day = day;
    fields.hour = hour;
    FileTime t = 0;
    EXPECT_TRUE(CalendarTimeToFileTime(fields, t));
    return t;
}

class QueryTest : public TrashFixture {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        m_roomUid = Tree().GetUniqueID(m_room);
        CItemArray* list = Load(m_room);
        // A post being written, its text in its composed file.
        m_draft = list->InsertItemEx(0, 5, 0, "", Sjis("下書き").c_str(), KIND_POST, 0, 0, "", "", 0, 0);
        WriteTextFile(PathOf("~C000005.MSG"), Sjis("書きかけの Keyword を含む\nもう一行"));
        list->GetItem(1)->m_ftTime = At(2026, 3, 1);
        list->GetItem(3)->m_ftTime = At(2026, 3, 31, 23);
        list->GetItem(4)->m_ftTime = At(2026, 4, 1, 0);
        m_doc->ReleaseContents(list);

        CItemArray* mail = Load(PLACE_RECEIVED_MAIL);
        m_mail = AddEntry(*mail, 0, 1, 0, "Meeting", "The AGENDA is attached.\r\n", KIND_RECEIVED_MAIL);
        m_doc->ReleaseContents(mail);
    }

    bool Matches(int32_t place, int32_t index, const char* text, bool matchCase = false, bool subjectsOnly = false,
                 int32_t mode = QUERY_DATE_ALL, FileTime from = 0, FileTime to = 0, int32_t kind = 0)
    {
        CItemArray* list = Load(place);
        const bool result =
            m_doc->EntryMatchesQuery(index, list, Sjis(text), matchCase, subjectsOnly, mode, from, to, kind);
        m_doc->ReleaseContents(list);
        return result;
    }

    // The query as the sheet leaves it in the document.
    void SetQuery(int32_t place, const char* text, bool subFolders = true, int32_t kind = 0)
    {
        m_doc->m_nQueryPlace = place;
        m_doc->m_nQueryKind = kind;
        m_doc->m_bSearchOptions[QUERY_OPTION_SUBFOLDERS] = subFolders ? 1 : 0;
        m_doc->RememberQuery(Sjis(text));
    }

    // The titles of the results, each found again by its unique ids.
    std::vector<std::string> ResultTitles()
    {
        std::vector<std::string> out;
        for (const auto& [placeUid, entryUid] : m_doc->m_arrSearchResults) {
            const int32_t place = Tree().FindByUniqueID(static_cast<uint32_t>(placeUid));
            CItemArray* list = m_doc->LoadContentsByIndex(place, false);
            const int32_t entry = list ? list->FindByUniqueID(static_cast<uint32_t>(entryUid)) : -1;
            out.push_back(entry >= 0 ? Cp932ToUtf8(list->GetTitle(entry)) : "?");
            if (list)
                m_doc->ReleaseContents(list);
        }
        return out;
    }

    uint32_t m_roomUid = 0;
    int32_t m_draft = -1, m_mail = -1;
};

using Titles = std::vector<std::string>;

}  // namespace

TEST(QueryText, ContainsByCaseRuleAndCharacterBoundary)
{
    struct Case {
        const char* text;
        const char* query;
        bool matchCase;
        bool found;
    } const cases[] = {
        {"The AGENDA", "agenda", false, true},
        {"The AGENDA", "agenda", true, false},
        {"The agenda", "AGENDA", false, true},
        {"", "a", false, false},
        {"anything", "", true, true},
        // Full-width letters are compared as they are.
        {"ＡＢＣ", "ａｂｃ", false, false},
        {"ＡＢＣ", "ＡＢＣ", false, true},
        // "ア" ends in the byte of "A", "ヂ" in that of "a": neither is a letter.
        {"ア", "A", true, false},
        {"ア", "a", false, false},
        {"ヂ", "A", false, false},
        {"ヂa", "A", false, true},
        {"会議の議事録", "議事", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryTextContains(Utf8ToCp932(c.text), Utf8ToCp932(c.query), c.matchCase), c.found)
            << c.text << " / " << c.query << " case " << c.matchCase;
}

// The match as the member's query defines it, written the plain way: both sides
// upper-cased as they are read, compared at every character boundary.
bool PlainContains(const std::string& text, const std::string& query, bool matchCase)
{
    if (query.empty())
        return true;
    const std::string t = matchCase ? text : SjisUpper(text);
    const std::string q = matchCase ? query : SjisUpper(query);
    return FindAtCharBoundary(t, q) != std::string::npos;
}

TEST(QueryText, TheFastSearchAgreesWithThePlainOneOnRandomText)
{
    // Pieces whose bytes overlap across characters: second bytes that are
    // letters ("ア" 0x83 0x41, "ヂ" 0x83 0x61), half-width kana, line ends.
    const std::vector<std::string> pieces = {Utf8ToCp932("ア"), Utf8ToCp932("ヂ"), Utf8ToCp932("議"), "a", "A",
                                             "b", "B", Utf8ToCp932("ｱ"), "\r\n", " ", Utf8ToCp932("ＡＢ")};
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto make = [&](uint32_t count) {
        std::string out;
        for (uint32_t i = 0; i < count; ++i)
            out += pieces[next(static_cast<uint32_t>(pieces.size()))];
        return out;
    };
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = make(next(40));
        std::string query = make(1 + next(3));
        // A query that starts inside a character: its first byte a second byte.
        if (round % 7 == 0 && query.size() > 1)
            query.erase(0, 1);
        const bool matchCase = round % 2 == 0;
        const bool want = PlainContains(text, query, matchCase);
        found += want;
        ASSERT_EQ(QueryTextContains(text, query, matchCase), want)
            << Cp932ToUtf8(text) << " / " << Cp932ToUtf8(query) << " case " << matchCase;
    }
    EXPECT_GT(found, 2000);  // the table found something often enough to mean anything
}

TEST(QueryDates, RangesOfTheModes)
{
    const FileTime now = At(2026, 3, 31, 10);
    const QueryDateRange all = MakeQueryDateRange(QUERY_DATE_ALL, 1, 2, 3, 4, now);
    EXPECT_EQ(all.from, 0u);
    EXPECT_EQ(all.to, 0u);
    // The whole "to" day belongs to the range.
    const QueryDateRange range = MakeQueryDateRange(QUERY_DATE_RANGE, At(2026, 3, 1, 0), At(2026, 3, 31, 0), 1, 1, now);
    EXPECT_EQ(range.from, At(2026, 3, 1, 0));
    EXPECT_EQ(range.to, At(2026, 4, 1, 0) - 1);
    const QueryDateRange days = MakeQueryDateRange(QUERY_DATE_DAYS, 0, 0, 1, 10, now);
    EXPECT_EQ(days.from, At(2026, 3, 21, 10));
    EXPECT_EQ(days.to, now);
    const QueryDateRange months = MakeQueryDateRange(QUERY_DATE_MONTHS, 0, 0, 3, 1, now);
    EXPECT_EQ(months.from, At(2025, 12, 31, 10));
    EXPECT_EQ(months.to, now);
}

TEST(QueryDates, MonthsBackKeepTheDayOrTakeTheMonthsLast)
{
    struct Case {
        int year, month, day, back;
        int wantYear, wantMonth, wantDay;
    } const cases[] = {
        {2026, 3, 15, 1, 2026, 2, 15},  {2026, 3, 15, 3, 2025, 12, 15}, {2026, 3, 15, 15, 2024, 12, 15},
        {2026, 3, 15, 14, 2025, 1, 15}, {2026, 12, 1, 12, 2025, 12, 1}, {2026, 3, 31, 1, 2026, 2, 28},
        {2024, 3, 30, 1, 2024, 2, 29},  {2026, 5, 31, 1, 2026, 4, 30},  {2026, 1, 10, 999, 1942, 10, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubtractMonths(At(c.year, c.month, c.day, 8), c.back), At(c.wantYear, c.wantMonth, c.wantDay, 8))
            << c.year << "/" << c.month << "/" << c.day << " - " << c.back;
}

TEST_F(QueryTest, EntryTestByTextKindAndDate)
{
    const int32_t first = m_message;  // "最初の発言", 2026/3/1, "こんにちは。"
    const int32_t second = 3;         // "二番目", 2026/3/31 23:00
    ASSERT_EQ(Cp932ToUtf8(Tree().GetTitle(m_room)), "会議室３");
    // Title, body and composed text; subjects only stops at the title.
    EXPECT_TRUE(Matches(m_room, first, "発言"));
    EXPECT_TRUE(Matches(m_room, first, "こんにちは"));
    EXPECT_FALSE(Matches(m_room, first, "こんにちは", false, true));
    EXPECT_FALSE(Matches(m_room, first, "二番目"));
    EXPECT_TRUE(Matches(m_room, m_draft, "keyword"));
    EXPECT_FALSE(Matches(m_room, m_draft, "keyword", true));
    EXPECT_TRUE(Matches(m_room, m_draft, "もう一行"));
    EXPECT_FALSE(Matches(m_room, m_draft, "keyword", false, true));
    EXPECT_TRUE(Matches(PLACE_RECEIVED_MAIL, m_mail, "agenda"));
    EXPECT_TRUE(Matches(PLACE_RECEIVED_MAIL, m_mail, "meeting", false, true));
    // The list header has no body of its own.
    EXPECT_FALSE(Matches(m_room, 0, "こんにちは"));

    // Kinds: entry filters on every entry.
    EXPECT_TRUE(Matches(m_room, m_draft, "", false, false, QUERY_DATE_ALL, 0, 0, 1));
    EXPECT_FALSE(Matches(m_room, first, "", false, false, QUERY_DATE_ALL, 0, 0, 1));
    EXPECT_TRUE(Matches(PLACE_RECEIVED_MAIL, m_mail, "", false, false, QUERY_DATE_ALL, 0, 0, 2));
    EXPECT_FALSE(Matches(m_room, first, "", false, false, QUERY_DATE_ALL, 0, 0, 2));
    EXPECT_FALSE(Matches(PLACE_RECEIVED_MAIL, m_mail, "", false, false, QUERY_DATE_ALL, 0, 0, 4));
    // A place filter leaves the entries alone.
    EXPECT_TRUE(Matches(PLACE_RECEIVED_MAIL, m_mail, "", false, false, QUERY_DATE_ALL, 0, 0, 8));

    // Dates: mode 1 bounds both ends, the later modes only the lower one; an
    // entry without a time passes.
    const QueryDateRange march = MakeQueryDateRange(QUERY_DATE_RANGE, At(2026, 3, 2, 0), At(2026, 3, 31, 0), 1, 1, 0);
    EXPECT_FALSE(Matches(m_room, first, "", false, false, QUERY_DATE_RANGE, march.from, march.to));
    EXPECT_TRUE(Matches(m_room, second, "", false, false, QUERY_DATE_RANGE, march.from, march.to));
    EXPECT_FALSE(Matches(m_room, m_draft, "", false, false, QUERY_DATE_RANGE, march.from, march.to));
    EXPECT_TRUE(Matches(m_room, m_draft, "", false, false, QUERY_DATE_DAYS, march.from, march.to));
    EXPECT_TRUE(Matches(PLACE_RECEIVED_MAIL, m_mail, "", false, false, QUERY_DATE_RANGE, march.from, march.to));
}

TEST_F(QueryTest, SearchBelowAPlaceWithAndWithoutSubPlaces)
{
    SetQuery(m_forum, "", false);
    EXPECT_EQ(m_doc->RunQuery(), QUERY_NONE_FOUND);  // the forum itself holds no list

    SetQuery(m_forum, "");
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
    // Every entry of the room, its list header first, in list order.
    EXPECT_EQ(ResultTitles(), (Titles{"会議室３", "最初の発言", "コメント", "二番目", "下書き"}));
    EXPECT_EQ(m_doc->m_arrSearchResults[1].first, static_cast<int32_t>(m_roomUid));

    SetQuery(0, "agenda");
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
    EXPECT_EQ(ResultTitles(), (Titles{"Meeting"}));

    // A place filter skips the other places' entries but goes below them.
    SetQuery(0, "agenda", true, 8);
    EXPECT_EQ(m_doc->RunQuery(), QUERY_NONE_FOUND);
    SetQuery(0, "二番", true, 8);
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
    EXPECT_EQ(ResultTitles(), (Titles{"二番目"}));
    SetQuery(0, "二番", true, 6);
    EXPECT_EQ(m_doc->RunQuery(), QUERY_NONE_FOUND);
}

// Bodies are read through one reader per place, a large window at a time: a
// place larger than a window, an entry whose body lies behind the window and
// one whose offset lies past the file's end give what reading each body alone
// gives.
TEST_F(QueryTest, APlaceLargerThanOneReadFindsEveryBodyInIt)
{
    CItemArray* list = Load(m_room);
    const std::string filler(700, 'x');
    std::vector<std::string> want;
    int32_t firstMarked = -1;
    for (int32_t n = 10; n < 3010; ++n) {
        const bool marked = n % 500 == 7;
        const std::string title = "t" + std::to_string(n);
        const std::string body = filler + (marked ? "NEEDLE" : "needle-not") + "\r\n";
        const int32_t i = AddEntry(*list, 0, n, 0, title.c_str(), body.c_str());
        if (marked) {
            want.push_back(title);
            firstMarked = firstMarked < 0 ? i : firstMarked;
        }
    }
    // An entry stored last whose body lies early in the file, behind the window.
    const int32_t late = AddEntry(*list, 0, 3010, 0, "late", "no match here\r\n");
    list->GetItem(late)->m_nOffset = list->GetItem(firstMarked)->m_nOffset;
    list->GetItem(late)->m_nLength = list->GetItem(firstMarked)->m_nLength;
    want.push_back("late");
    const int32_t lost = AddEntry(*list, 0, 3011, 0, "lost", "NEEDLE\r\n");
    list->GetItem(lost)->m_nOffset = 1 << 30;
    m_doc->ReleaseContents(list);

    SetQuery(m_room, "NEEDLE");
    m_doc->m_bSearchOptions[QUERY_OPTION_MATCH_CASE] = 1;
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
    std::vector<std::string> got = ResultTitles();
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(QueryTest, DateRangeWithAnEmptyQueryListsWhatLiesInIt)
{
    SetQuery(m_forum, "");
    m_doc->m_nQueryDateMode = QUERY_DATE_RANGE;
    m_doc->m_ftQueryFrom = At(2026, 3, 31, 0);
    m_doc->m_ftQueryTo = At(2026, 3, 31, 0);
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
    // The header and the comment have no time; the draft lies after the day.
    EXPECT_EQ(ResultTitles(), (Titles{"会議室３", "コメント", "二番目"}));

    SetQuery(m_forum, "");
    m_doc->m_nQueryDateMode = QUERY_DATE_DAYS;
    m_doc->m_nQueryDays = 1;
    EXPECT_EQ(m_doc->RunQueryAt(At(2026, 4, 1, 10)), QUERY_FINISHED);
    EXPECT_EQ(ResultTitles(), (Titles{"会議室３", "コメント", "二番目", "下書き"}));
}

TEST_F(QueryTest, StoppedSearchKeepsWhatItFound)
{
    SetQuery(0, "");
    m_doc->m_hSearchStop.SetEvent();
    EXPECT_EQ(m_doc->RunQuery(), QUERY_NONE_FOUND);
    SetQuery(0, "");  // a new query clears the stop
    EXPECT_FALSE(m_doc->m_hSearchStop.IsSet());
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
    EXPECT_GE(m_doc->m_arrSearchResults.size(), 6u);
}

TEST_F(QueryTest, LimitIsTestedWhenAPlaceBegins)
{
    CItemArray* list = Load(m_room);
    // 1002 fillers beside the five entries of the room.
    while (list->GetCount() < static_cast<int32_t>(QUERY_RESULT_LIMIT) + 7)
        list->InsertItemEx(0, list->GetCount(), 0, "", "filler", KIND_MESSAGE, 0, 0, "", "", 0, 0);
    list->m_bModified = 1;
    m_doc->ReleaseContents(list);
    const int32_t folder = Tree().FindChildByKind(m_forum, KIND_CONFERENCE_FOLDER);
    const int32_t next = Tree().InsertItem(folder, 4, 0, "FABC", "next", KIND_CONFERENCE_ROOM, 0);
    CItemArray* other = Load(next);
    AddEntry(*other, 0, 1, 0, "filler", "");
    m_doc->ReleaseContents(other);

    SetQuery(m_forum, "filler");
    EXPECT_EQ(m_doc->RunQuery(), QUERY_AT_LIMIT);
    // The room that began below the limit was searched to its end; the next
    // room was not begun.
    EXPECT_EQ(m_doc->m_arrSearchResults.size(), QUERY_RESULT_LIMIT + 2);
    SetQuery(m_room, "filler");
    EXPECT_EQ(m_doc->RunQuery(), QUERY_FINISHED);
}

TEST_F(QueryTest, RecentQueriesTakeTheNewestFirstWithoutCaseTwins)
{
    m_doc->RememberQuery("alpha");
    m_doc->RememberQuery("beta");
    m_doc->RememberQuery("ALPHA");
    EXPECT_EQ(m_doc->m_listSearchWords, (std::list<std::string>{"ALPHA", "beta"}));
    EXPECT_EQ(m_doc->m_strSearch, "ALPHA");
    EXPECT_EQ(m_doc->m_strSearchUpper, "ALPHA");
    EXPECT_EQ(m_doc->m_bSearchActive, 1);
    for (int i = 0; i < 100; ++i)
        m_doc->RememberQuery("w" + std::to_string(i));
    EXPECT_EQ(m_doc->m_listSearchWords.size(), QUERY_RECENT_MAX);
    EXPECT_EQ(m_doc->m_listSearchWords.front(), "w99");
    EXPECT_EQ(m_doc->m_listSearchWords.back(), "w36");
}
