/*
 * Works through an announcement place in a fixed order: reserved deletions, reserved posts, the
 * host's title list, then the texts reserved for reading. Run drives the steps and stops early
 * when the block's status word is no longer PATROL_OK or nothing is left to do. A listing is
 * recognised by its header line, whose layout gives the byte columns that cut a row into number,
 * date and title; the rows are then merged into the place's stored list. Deleting, posting and
 * reading leave the dialogue to shared helpers and supply what is peculiar to announcements.
 */
#include "patrol/AnnouncementProcedure.h"

#include "patrol/ArticleReading.h"
#include "patrol/AutoPatrol.h"
#include "patrol/CommRequestTable.h"
#include "patrol/HostPrompts.h"
#include "patrol/ListedPlaceSteps.h"
#include "patrol/Navigation.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <cstdlib>

namespace {

// The host's wordings are searched for as raw bytes, so they are held in CP932, where a kanji
// takes two bytes. The column numbers used below count the same bytes.
struct AnnouncementTexts {
    std::string menu = Utf8ToCp932("\nお知らせ (1:取出");
    std::string dated = Utf8ToCp932("\n番号  提供日付    題名");
    std::string undated = Utf8ToCp932("\n番号  題名");
    std::string wide = Utf8ToCp932("番号  提供日付        題名");
    std::string withRefs = Utf8ToCp932("番号  提供日付  参照  題名");
    // These bytes also begin the dated header, so the text matches whatever follows the date
    // heading.
    std::string deletionList = Utf8ToCp932("\n番号  提供日付");
    std::string textStart = "/E";
};

const AnnouncementTexts& Texts()
{
    // Built on first use, so the conversions run once and later calls share the strings.
    static const AnnouncementTexts t;
    return t;
}

// Byte offset of the title within a row, equal to its offset in the header. For Dated: 4 bytes of
// number heading, 2 spaces, 8 bytes of date heading and 4 spaces make 18.
size_t TitleColumn(AnnouncementLayout layout)
{
    switch (layout) {
    case AnnouncementLayout::Dated: return 18;
    case AnnouncementLayout::DatedWide: return 22;
    case AnnouncementLayout::Undated: return 6;
    }
    return 18;
}

// The date begins at byte 6. Rows of the undated layout, and rows too short to hold 8 bytes from
// there, get the zero time.
FileTime ListedDate(const std::string& line, AnnouncementLayout layout)
{
    if (layout == AnnouncementLayout::Undated || line.size() < 14)
        return ZeroFileTime();
    // A colon at byte 14 means a clock time follows a date without its year: in "05/12 09:30",
    // placed at byte 6, the colon is at 6 + 8. Eleven bytes are then parsed instead of eight.
    if (line.size() > 14 && line[14] == ':')
        return ParseDateTime(line.substr(6, 11), PDT_NO_YEAR);
    return ParseDateTime(line.substr(6, 8), PDT_DATE_ONLY);
}

// Announcements are read at their area's prompt, and left with "E".
class CAnnouncementReading : public CArticleReading {
public:
    using CArticleReading::CArticleReading;

protected:
    void AfterLastArticle(bool more) override
    {
        // While more numbers are to follow, the area must not be left, because the next line of
        // them is typed at its prompt.
        if (more) {
            NextLine();
            return;
        }
        m_engine.SendText("E\r", false);
        // Result 2 is the colon, the third string: one more prompt, answered by an empty line
        // before the forum's prompt or ">" is awaited.
        if (m_engine.WaitFor3(HOST_PROMPT_FORUM, HOST_PROMPT_GT, HOST_PROMPT_COLON, false) == 2) {
            m_engine.SendText("\r", true);
            m_engine.WaitFor2(HOST_PROMPT_FORUM, HOST_PROMPT_GT, false);
        }
    }
};

// Merges one row. Title and time identify an announcement, not its number, so a known entry merely
// takes over the number the host gives it now. Undated rows carry the zero time, which leaves the
// title to decide.
void StoreListed(CAutoPatrol& patrol, CItemArray& list, int32_t number, const std::string& title, FileTime when,
                 uint32_t options)
{
    const int32_t known = list.FindByTitleAndTime(title.c_str(), when);
    if (known > 0) {
        list.SetNumber(known, number);
        list.SetItemFlags(known, ITEM_SEEN_IN_LIST, ITEM_SEEN_IN_LIST);
        return;
    }
    CItem entry = CListedPlaceSteps::MakeListed(number, title, when, patrol.m_pDoc->m_nPatrol,
                                                (options & RSV_LIST_READALL) != 0);
    entry.m_dwFlags = ITEM_SEEN_IN_LIST;
    CListedPlaceSteps::AddListed(list, entry, IM_FLAGS);
}

}  // namespace

void CAnnouncementProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    uint32_t options = 0;
    bool due = false;
    // TakePriority fills options and due; when it declines the place, nothing is sent to the host.
    if (!CListedPlaceSteps(patrol).TakePriority(cursor, options, due))
        return;
    DeleteAnnouncements(patrol, cursor);
    PostAnnouncements(patrol, cursor);
    // Only the reservations may have made the place due, and they may be done.
    if (patrol.m_pBlock->GetStatus() != PATROL_OK || (!due && !patrol.HasReservations(cursor)))
        return;
    // The numbers are asked for at the area's prompt, which only the list reaches.
    if (ListAnnouncements(patrol, cursor, options))
        ReadAnnouncements(patrol, cursor);
}

// The forms are tried in table order, not by where they stand in the text. The two wide forms have
// no leading line feed, so their position is the heading's first byte, while for the others it is
// the line feed before it. On false both results are left as they were.
bool CAnnouncementProcedure::FindAnnouncementLayout(const std::string& text, AnnouncementLayout& layout,
                                                    size_t& position)
{
    const AnnouncementTexts& t = Texts();
    const std::pair<const std::string*, AnnouncementLayout> forms[] = {
        {&t.dated, AnnouncementLayout::Dated},
        {&t.undated, AnnouncementLayout::Undated},
        {&t.wide, AnnouncementLayout::DatedWide},
        {&t.withRefs, AnnouncementLayout::DatedWide},
    };
    for (const auto& [header, form] : forms) {
        const size_t at = text.find(*header);
        if (at != std::string::npos) {
            layout = form;
            position = at;
            return true;
        }
    }
    return false;
}

bool CAnnouncementProcedure::ListAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor, uint32_t options)
{
    if (patrol.m_pBlock->GetStatus() != PATROL_OK || !patrol.m_pDoc)
        return false;
    CListedPlaceSteps steps(patrol);
    std::string captured;
    if (patrol.GoToPlace(cursor, &captured) != 0) {
        steps.ReportUnreachable(cursor);
        return false;
    }
    if (captured.find(Texts().menu) != std::string::npos) {
        // The menu of a member who may also post here: the forum's keeper.
        ItemCursor forum;
        forum.m_nIndex = patrol.m_pDoc->FindForumOf(cursor.m_nIndex);
        if (forum.m_nIndex >= 0)
            SendRequest<KAV_COMM_CREATERECORD>(*patrol.m_pRequests, {&forum});
        // The menu holds no titles. Choosing 1 brings the listing, and captured must be refilled
        // from that answer before the header is looked for.
        patrol.SendText("1\r", true);
        if (patrol.Navigation().WaitMenuPromptEx(&captured, true) != 0)
            return false;
    }
    AnnouncementLayout layout = AnnouncementLayout::Dated;
    size_t position = 0;
    if (!FindAnnouncementLayout(captured, layout, position)) {
        steps.ReportUnreachable(cursor);
        return false;
    }
    return ParseAnnouncementList(patrol, cursor, options, captured, position, layout);
}

bool CAnnouncementProcedure::ParseAnnouncementList(CAutoPatrol& patrol, ItemCursor& cursor, uint32_t options,
                                                   const std::string& text, size_t position,
                                                   AnnouncementLayout layout)
{
    CKavDoc* doc = patrol.m_pDoc;
    CItemArray* list = doc ? doc->LoadContents2(cursor.m_pItem) : nullptr;
    if (!list)
        return false;
    const size_t column = TitleColumn(layout);
    // From inside the header's last word: its tail is the first piece and is
    // too short to be a line.
    for (size_t at = std::min(text.size(), position + column + 3); at < text.size();) {
        const size_t end = text.find_first_of("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // This also drops the empty pieces between CR and LF, and makes the later cuts at the
        // column valid.
        if (line.size() <= column)
            continue;
        // Only a numbered line is an announcement: the pager's and the prompt's
        // texts are as long.
        const int32_t number = std::atoi(line.substr(0, 3).c_str());
        if (number <= 0)
            continue;
        StoreListed(patrol, *list, number, CListedPlaceSteps::ListedTitle(line.substr(column)),
                    ListedDate(line, layout), options);
    }
    // Must follow the loop, which sets ITEM_SEEN_IN_LIST on the entries the listing showed.
    CListedPlaceSteps::MarkUnlisted(*list, true);
    doc->ReleaseContents(list);
    return true;
}

// Does not travel to the place itself: the patrol must already stand at the area's prompt, as
// after a successful ListAnnouncements.
void CAnnouncementProcedure::ReadAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CAnnouncementReading(patrol).ReadPlace(cursor, false);
}

void CAnnouncementProcedure::DeleteAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor)
{
    const AnnouncementTexts& t = Texts();
    DeletionDialogue dialogue;
    dialogue.command = "3";
    dialogue.headers = {t.deletionList};
    // 6 and 8 are the date's column and width as in ListedDate, and 22 is the title column of the
    // wide layout.
    dialogue.columns = {{6, 8, PDT_DATE_ONLY, 22}};
    dialogue.noList = {HOST_PROMPT_GT};
    dialogue.prompt = HOST_FULLWIDTH_GT;
    CListedPlaceSteps(patrol).DeleteReserved(cursor, dialogue, [&] { return patrol.GoToPlace(cursor); });
}

void CAnnouncementProcedure::PostAnnouncements(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CListedPlaceSteps steps(patrol);
    // Going to the place is repeated for an entry being posted, since the previous dialogue may
    // have left the patrol elsewhere. The result tells whether the place was reached, not whether
    // the host accepted the text.
    steps.PostReserved(cursor, [&](CItemArray& list, CItem& entry) {
        if (patrol.GoToPlace(cursor) != 0)
            return false;
        steps.SendPost(list, entry, cursor.m_szHandle,
                       {"2", Texts().textStart, {{"SUB:", entry.m_szTitle}}, HOST_PROMPT_GT});
        return true;
    });
}
