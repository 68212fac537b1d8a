// The member's query: the test of one entry, the search below a place on the
// query thread, and what a new query changes in the document before it starts.

#include "store/Query.h"

#include "framework/UiThreadCall.h"
#include "framework/WorkerThread.h"
#include "platform/Codepage.h"
#include "store/BodyFileReader.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/MailTextSource.h"
#include "store/QueryMatcher.h"
#include "store/TextUtil.h"

#include <algorithm>
#include <array>

namespace {

// Searches the entries below a place for a text, filtered by kind and date. RememberQuery must
// come first, as it sets the text, clears the stop event and empties the results. QueryThreadProc
// then runs RunQuery, which works out the date range and walks the places with SearchQueryPlace;
// SearchQueryList tests each loaded list through MatchesEntry. A query kind narrows either the
// places visited or the entries accepted, as its table row says. Hits collect in
// m_arrSearchResults as pairs of unique ids.
struct QueryKind {
    const char* text;        // UTF-8
    int32_t placeKind;       // the place filter's kind, or -1
    std::array<int32_t, 3> entryKinds;  // the entry filter's kinds (0: unused)
    bool unsent;             // the entry filter keeps unsent composed items
};

// The query kind is the index into this table, so the row order is part of its meaning.
constexpr QueryKind kQueryKinds[QUERY_KIND_COUNT] = {
    {"すべてのﾒｯｾｰｼﾞ", -1, {}, false},
    {"作文中のﾒｯｾｰｼﾞ", -1, {}, true},
    {"受信したﾒｰﾙ", -1, {KIND_RECEIVED_MAIL}, false},
    {"不在通知", -1, {KIND_ABSENCE_NOTICE}, false},
    {"送信済のﾒｰﾙ", -1, {KIND_SENT_MAIL, KIND_SENT_MAIL_2, KIND_FORWARDED_BINARY_MAIL}, false},
    {"ﾒｰﾙ送信簿", -1, {KIND_SEND_STATUS}, false},
    {"ﾌｫｰﾗﾑお知らせ", KIND_ANNOUNCEMENTS, {}, false},
    {"ﾌｫｰﾗﾑ掲示板", KIND_FORUM_BOARD, {}, false},
    {"ﾌｫｰﾗﾑ電子会議", KIND_CONFERENCE_ROOM, {}, false},
    {"ﾌｫｰﾗﾑ ﾗｲﾌﾞﾗﾘ", KIND_LIBRARY, {}, false},
    {"ﾊﾟﾃｨｵ", KIND_PATIO_ROOM, {}, false},
    {"ﾎｰﾑﾊﾟｰﾃｨｰ", KIND_HOME_PARTY, {}, false},
    {"今週のお知らせ", KIND_WEEKLY_NOTICES, {}, false},
    {"利用料金明細", KIND_BILLING, {}, false},
    {"掲示板", KIND_BOARD, {}, false},
    {"ﾃﾝﾌﾟﾚｰﾄ", -1, {KIND_TEMPLATE}, false},
};

const QueryKind& KindOf(int32_t kind)
{
    return kQueryKinds[NormalisedQueryKind(kind)];
}

bool HasEntryFilter(const QueryKind& kind)
{
    // Only the first slot is tested, so a row's entry kinds must be filled from the front.
    return kind.unsent || kind.entryKinds[0] != 0;
}

// A date whose day the month lacks falls back to the month's last day.
bool MakeTimeOnDay(CalendarTime fields, FileTime& out)
{
    // Tries 31, 30, 29 and 28 in turn, so 31 February ends on 28 or 29. A day below 28 exists in
    // each month and goes straight to the single call after the loop.
    for (; fields.day >= 28; --fields.day)
        if (CalendarTimeToFileTime(fields, out))
            return true;
    return CalendarTimeToFileTime(fields, out);
}

}  // namespace

std::string QueryKindText(int32_t kind)
{
    return Utf8ToCp932(KindOf(kind).text);
}

int32_t QueryPlaceKind(int32_t kind)
{
    return KindOf(kind).placeKind;
}

bool QueryEntryKindPasses(const CItem& entry, int32_t kind)
{
    const QueryKind& k = KindOf(kind);
    if (!HasEntryFilter(k))
        return true;
    if (k.unsent)
        return entry.IsUnsentKind();
    return std::find(k.entryKinds.begin(), k.entryKinds.end(), entry.m_nKind) != k.entryKinds.end();
}

FileTime SubtractMonths(FileTime t, int32_t months)
{
    CalendarTime fields;
    if (!FileTimeToCalendarTime(t, fields))
        return 0;
    int month = fields.month - months;
    if (month < 1) {
        // Month 3 minus 5 gives -2, so years is 14 / 12 = 1 and the month becomes 10 of the year
        // before. A result of -12 gives 2 years and month 12.
        const int years = (12 - month) / 12;
        fields.year -= years;
        month += 12 * years;
    }
    fields.month = month;
    FileTime out = 0;
    // A failure returns 0, which PassesFilter treats as no lower limit.
    return MakeTimeOnDay(fields, out) ? out : 0;
}

QueryDateRange MakeQueryDateRange(int32_t mode, FileTime from, FileTime to, int32_t months, int32_t days,
                                  FileTime now)
{
    switch (mode) {
    // Zero means an open end and must stay zero, so the day is added only to a date that was set.
    case QUERY_DATE_RANGE:
        // The "to" day counts to its last moment.
        return {from, to != 0 ? to + FILETIME_UNITS_PER_DAY - 1 : 0};
    case QUERY_DATE_MONTHS:
        return {SubtractMonths(now, months), now};
    case QUERY_DATE_DAYS:
        return {SubtractDays(now, days), now};
    default:
        return {};
    }
}

bool QueryTextContains(std::string_view text, std::string_view query, bool matchCase)
{
    // Builds a matcher for this one call; a search over a list makes one and reuses it.
    return CQueryMatcher(query, matchCase).Contains(text);
}

// ---------------------------------------------------------------- the document

namespace {

// What the query asks of an entry besides its text.
struct EntryFilter {
    int32_t kind;
    int32_t dateMode;
    // Zero leaves that end open.
    FileTime from, to;
};

bool PassesFilter(const CItem& entry, const EntryFilter& filter)
{
    if (!QueryEntryKindPasses(entry, filter.kind))
        return false;
    // An entry without a time passes every date filter.
    if (filter.dateMode == QUERY_DATE_ALL || entry.m_ftTime == 0)
        return true;
    if (filter.from != 0 && entry.m_ftTime < filter.from)
        return false;
    // The upper limit applies only to an explicit range. In the months and days modes an entry
    // dated later than now still passes.
    return !(filter.dateMode == QUERY_DATE_RANGE && filter.to != 0 && entry.m_ftTime > filter.to);
}

// Picks the source of the text by the entry's kind: the composed text, the body read through the
// shared reader, or the text from GetMailText. List headers and binary mails have no searchable
// body and can match by title only.
bool BodyMatches(CKavDoc& doc, CItemArray& list, int32_t index, const CQueryMatcher& matcher,
                 CBodyFileReader& bodies)
{
    const CItem& entry = *list.GetItem(index);
    if (entry.IsReservationKind()) {
        // Composed texts are the UI thread's: the query thread asks it.
        bool found = false;
        const int32_t number = entry.m_nNumber;
        const int32_t kind = entry.m_nKind;
        // The lambda writes to locals by reference and found is read straight after, so this
        // relies on the call not returning before the lambda has run.
        RunOnUiThread([&] {
            const CComposedText* text = doc.GetComDoc(number, kind);
            found = text != nullptr && matcher.Contains(text->GetText());
        });
        return found;
    }
    if (entry.m_nKind == KIND_LIST_HEADER || entry.m_nKind == KIND_BINARY_MAIL ||
        entry.m_nKind == KIND_FORWARDED_BINARY_MAIL)
        return false;
    if (IsMailTextTheBody(entry))
        return matcher.Contains(bodies.Body(index));
    std::vector<AttachmentRecord> attachments;
    const std::string text = list.GetMailText(index, attachments);
    return !text.empty() && matcher.Contains(text);
}

// The tests run from cheap to costly: filter and title need only the entry, while the body may
// need a file or the UI thread.
bool MatchesEntry(CKavDoc& doc, CItemArray& list, int32_t index, const CQueryMatcher& matcher, bool subjectsOnly,
                  const EntryFilter& filter, CBodyFileReader& bodies)
{
    const CItem& entry = *list.GetItem(index);
    if (!PassesFilter(entry, filter))
        return false;
    if (matcher.Contains(entry.m_szTitle))
        return true;
    return !subjectsOnly && BodyMatches(doc, list, index, matcher, bodies);
}

}  // namespace

// Tests a single entry without the search thread. The dates are used as given, so the upper one
// must already reach the end of its day, as MakeQueryDateRange makes it.
bool CKavDoc::EntryMatchesQuery(int32_t index, CItemArray* list, const std::string& text, bool matchCase,
                                bool subjectsOnly, int32_t dateMode, FileTime from, FileTime to, int32_t kind)
{
    if (list == nullptr || index < 0 || index >= list->GetCount())
        return false;
    CBodyFileReader bodies(*list);
    return MatchesEntry(*this, *list, index, CQueryMatcher(text, matchCase), subjectsOnly,
                        {kind, dateMode, from, to}, bodies);
}

void CKavDoc::RememberQuery(const std::string& text)
{
    m_strSearch = text;
    m_strSearchUpper = SjisUpper(text);
    // A stop left over from an earlier search would otherwise end the new one at its first entry.
    m_hSearchStop.ResetEvent();
    m_bSearchActive = 1;
    const std::string upper = SjisUpper(text);
    // Drops an earlier use of the same words whatever its case, so searching "ABC" after "abc"
    // leaves one entry, "ABC", at the front.
    m_listSearchWords.remove_if([&](const std::string& word) { return SjisUpper(word) == upper; });
    m_listSearchWords.push_front(text);
    while (m_listSearchWords.size() > QUERY_RECENT_MAX)
        m_listSearchWords.pop_back();
    m_arrSearchResults.clear();
}

int CKavDoc::RunQuery()
{
    return RunQueryAt(GetLocalFileTime());
}

// The time is a parameter, so one fixed moment serves for the whole search.
int CKavDoc::RunQueryAt(FileTime now)
{
    const QueryDateRange range =
        MakeQueryDateRange(m_nQueryDateMode, m_ftQueryFrom, m_ftQueryTo, m_nQueryMonths, m_nQueryDays, now);
    int32_t steps = 0;
    const int result = SearchQueryPlace(m_nQueryPlace, range, steps);
    // With no hits the answer is QUERY_NONE_FOUND, even if the search was stopped.
    return m_arrSearchResults.empty() ? QUERY_NONE_FOUND : result;
}

int CKavDoc::SearchQueryPlace(int32_t index, const QueryDateRange& range, int32_t& steps)
{
    // Checked once per place and not per entry: a list that passes the limit is still searched to
    // its end, and the next place is then refused.
    if (m_arrSearchResults.size() >= QUERY_RESULT_LIMIT)
        return QUERY_AT_LIMIT;
    CItem* place = GetItem(index);
    if (place == nullptr)
        return QUERY_FINISHED;
    const int32_t placeKind = QueryPlaceKind(m_nQueryKind);
    // A place of another kind has its own list skipped, but its children are still visited below.
    if (placeKind < 0 || place->m_nKind == placeKind) {
        // A place whose list cannot be loaded is passed over and the search goes on.
        if (CItemArray* list = LoadContents(place, false)) {
            const bool stopped = !SearchQueryList(*list, place->m_nUID, range);
            ReleaseContents(list);
            if (stopped)
                return QUERY_STOPPED;
        }
    }
    if (m_bSearchOptions[QUERY_OPTION_SUBFOLDERS] == 0)
        return QUERY_FINISHED;
    // Each place is entered once even if the tree's links went wrong.
    for (int32_t child = GetFirstChild(index); child >= 0 && m_pPlaceTree->WalkGoesOn(child, steps);
         child = GetNextSibling(child)) {
        // The step count is shared by the whole recursion. Any result but QUERY_FINISHED ends all
        // the levels above as well.
        const int result = SearchQueryPlace(child, range, steps);
        if (result != QUERY_FINISHED)
            return result;
    }
    return QUERY_FINISHED;
}

// Returns false only when the member stopped the search; hits found before that stay in the
// results.
bool CKavDoc::SearchQueryList(CItemArray& list, uint32_t placeUid, const QueryDateRange& range)
{
    const CQueryMatcher matcher(m_strSearch, m_bSearchOptions[QUERY_OPTION_MATCH_CASE] != 0);
    const bool subjectsOnly = m_bSearchOptions[QUERY_OPTION_SUBJECTS_ONLY] != 0;
    const EntryFilter filter{m_nQueryKind, m_nQueryDateMode, range.from, range.to};
    CBodyFileReader bodies(list);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (m_hSearchStop.IsSet())
            return false;
        // Unique ids are stored in place of indices, so a hit can still be found after entries
        // have moved.
        if (MatchesEntry(*this, list, i, matcher, subjectsOnly, filter, bodies))
            m_arrSearchResults.emplace_back(static_cast<int32_t>(placeUid),
                                            static_cast<int32_t>(list.GetUniqueID(i)));
    }
    return true;
}

WPARAM QueryThreadProc(CKavDoc& doc, CWorkerContext& context)
{
    (void)context;
    return static_cast<WPARAM>(doc.RunQuery());
}
