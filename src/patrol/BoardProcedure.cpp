/*
 * Carries out the patrol's visit to one bulletin board: entering it, doing the reserved deletions
 * and posts, then taking the title list and reading the reserved texts. Run picks the way in by
 * the place's kind or code, and both ways meet in DoReservedWork, which works from the BBS>
 * prompt. ListBoard parses the listing, merges it into the stored list and tells whether its
 * prompt was reached; only then does CBoardReading ask for texts. A listed line and a stored entry
 * belong together when user ID, date and title agree, and ITEM_SEEN_IN_LIST keeps two lines from
 * claiming the same entry.
 */
#include "patrol/BoardProcedure.h"

#include "patrol/ArticleReading.h"
#include "patrol/AutoPatrol.h"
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
#include "store/TextChecks.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t IDS_AT_BOARD = 16878;        // "掲示板 '%1' へ移動しました"
constexpr uint32_t IDS_AT_FORUM_BOARD = 16903;  // "ﾌｫｰﾗﾑ '%1' の掲示板へ移動しました"
constexpr int32_t STEP_BOARD = 215;

// A shorter line of the title list is none.
constexpr size_t kTitleLineMin = 30;

// The host sends CP932 bytes, so the Japanese patterns are converted before they are compared with
// received text. The plain ASCII ones are the same in both encodings.
struct BoardTexts {
    std::string bbs = "\nBBS>";
    std::string notice = Utf8ToCp932("\n◆");
    std::string noticeEnd = Utf8ToCp932("◆\r");
    std::string shortHeader = Utf8ToCp932("番号  登録者ID  登録日  参照  題名\r\n");
    std::string longHeader = Utf8ToCp932("番号  登録者ID  登録日       参照  題名\r\n");
    std::string refused = Utf8ToCp932("◆番号又はコマンドを入力してください◆");
    std::string keys = Utf8ToCp932("検索キー：");
    std::string deletionA = Utf8ToCp932("\n番号　登録日");
    std::string deletionB = Utf8ToCp932("\n番号  登録者ID");
    std::string textStart = "/E)";
};

const BoardTexts& Texts()
{
    // Built at the first call and kept until the program ends, so RefusalLine can hand out a
    // pointer into it.
    static const BoardTexts t;
    return t;
}

// The columns of the two forms of the title list.
struct BoardColumns {
    // Zero-based byte columns, a full-width character counting as two. Number, user ID and date
    // start at bytes 0, 6 and 16 in both forms, so only what differs is kept here.
    size_t dateLength;
    size_t refColumn;
    size_t titleColumn;
};
constexpr BoardColumns kShortForm = {5, 22, 30};
// The long form's date runs to column 26; its count stands under "参照", five
// bytes further right.
constexpr BoardColumns kLongForm = {11, 27, 35};

// A board message's text tells its keywords and sender in its second line, and
// may carry a uuencoded file from its third line on.
class CBoardReading : public CArticleReading {
public:
    using CArticleReading::CArticleReading;

protected:
    void AfterLastArticle(bool more) override
    {
        if (more) {
            NextLine();
            return;
        }
        // An empty line ends the asking for numbers; waiting for the prompt keeps the next command
        // from being sent before the host can take it.
        m_engine.SendText("\r", false);
        m_engine.WaitFor1("BBS>", false);
    }
    const std::string* RefusalLine() const override { return &Texts().refused; }
    void BeginArticle() override
    {
        // The same object reads article after article: without this reset a message lacking
        // keywords or a file would inherit those of the one before.
        m_keywords.clear();
        m_handle.clear();
        m_inFile = false;
        m_fileComplete = false;
    }
    void TakeLine(const std::string& line, int32_t lineNumber) override
    {
        if (lineNumber == 2) {
            const size_t at = line.find(Texts().keys);
            if (at == std::string::npos)
                return;
            m_keywords = TrimString(line.substr(at + Texts().keys.size()));
            // Bytes 6 to 21 are taken as the sender only when the keyword label starts exactly at
            // byte 24. Otherwise the handle stays empty and FinishEntry leaves the entry's name
            // alone.
            if (at == 24)
                m_handle = TrimString(line.substr(6, 16));
        } else if (lineNumber > 2) {
            // The cheap tests come first and spare most lines the full check. An "end" counts only
            // after a begin line, so a file that breaks off is not marked as uuencoded.
            if (!m_inFile && line.size() > 9 && line[0] == 'b' && IsUuencodeBeginLine(line))
                m_inFile = true;
            else if (m_inFile && line == "end")
                m_fileComplete = true;
        }
    }
    void FinishEntry(CItem& entry) override
    {
        // The keywords go into the same field that PostBoardMessages sends as the KEY: line of a
        // reserved post.
        entry.m_strText = m_keywords;
        if (!m_handle.empty())
            SafeStrCopyN(entry.m_szName, m_handle.c_str(), sizeof entry.m_szName);
        if (m_fileComplete)
            entry.m_dwFlags |= ITEM_UUENCODED;
    }

private:
    std::string m_keywords;
    std::string m_handle;
    bool m_inFile = false;
    bool m_fileComplete = false;
};

// An entry an earlier patrol stored for the listed line, and that no other
// line of this listing took yet.
int32_t FindEarlier(const CItemArray& list, const CItem& listed)
{
    // Runs from the last entry down to 1; index 0 is never returned, which is why the caller tests
    // for more than 0.
    for (int32_t i = list.GetCount() - 1; i > 0; --i) {
        const CItem& e = *list.GetItem(i);
        // Entries stamped by the running patrol are passed over, so two messages alike in ID, date
        // and title stay two entries: the first line takes one earlier entry and flags it, the
        // second must find another or is added.
        if (e.m_nKind == KIND_MESSAGE && e.m_ftTime == listed.m_ftTime && e.m_nPatrol != listed.m_nPatrol &&
            (e.m_dwFlags & ITEM_SEEN_IN_LIST) == 0 && std::strcmp(e.m_szCode, listed.m_szCode) == 0 &&
            std::strcmp(e.m_szTitle, listed.m_szTitle) == 0)
            return i;
    }
    return -1;
}

void MergeListed(CItemArray& list, CItem& listed, uint32_t options)
{
    const int32_t known = FindEarlier(list, listed);
    if (known > 0) {
        // A known entry keeps its text and reservation; only the number and the reference count
        // follow the new listing.
        list.SetNumber(known, listed.m_nNumber);
        list.GetItem(known)->m_nRef = listed.m_nRef;
        list.SetItemFlags(known, ITEM_SEEN_IN_LIST, ITEM_SEEN_IN_LIST);
        return;
    }
    listed.m_nReserve = (options & RSV_LIST_READALL) != 0 ? ENTRY_RSV_READ : -1;
    CListedPlaceSteps::AddListed(list, listed, IM_CODE | IM_FLAGS);
}

}  // namespace

bool CBoardProcedure::ParseBoardLine(const std::string& line, bool longForm, CItem& entry)
{
    const BoardColumns& c = longForm ? kLongForm : kShortForm;
    // The long form needs more than 35 bytes, the short one more than 30. This also keeps every
    // substr below within the line, which would otherwise throw.
    if (line.size() <= kTitleLineMin || line.size() <= c.titleColumn)
        return false;
    // Only bytes 0 to 2 count, so "012" gives 12. A line that starts with text gives 0 and is
    // turned down below, as is one without a valid ID or date.
    const int32_t number = std::atoi(line.substr(0, 3).c_str());
    const std::string id = line.substr(6, 8);
    const FileTime when = ParseDateTime(line.substr(16, c.dateLength), PDT_NO_YEAR | PDT_DATE_ONLY);
    if (number <= 0 || !IsUserID(id) || !IsFileTimeSet(when))
        return false;
    entry.m_nKind = KIND_MESSAGE;
    entry.m_nNumber = number;
    SafeStrCopyN(entry.m_szCode, id.c_str(), sizeof entry.m_szCode);
    entry.m_ftTime = when;
    entry.m_nRef = std::atoi(line.substr(c.refColumn, 6).c_str());
    SafeStrCopyN(entry.m_szTitle, CListedPlaceSteps::ListedTitle(line.substr(c.titleColumn)).c_str(),
                 sizeof entry.m_szTitle);
    entry.m_dwFlags = ITEM_SEEN_IN_LIST;
    return true;
}

void CBoardProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (cursor.m_pItem->m_nKind == KIND_FORUM_BOARD)
        RunForumBoard(patrol, cursor);
    else if (std::strncmp(cursor.m_pItem->m_szCode, "~U", 2) == 0)
        RunOutsideBoard(patrol, cursor);
    // Any other board outside a forum is not one the patrol knows the way to.
}

void CBoardProcedure::RunForumBoard(CAutoPatrol& patrol, ItemCursor& cursor)
{
    uint32_t options = 0;
    bool due = false;
    if (!CListedPlaceSteps(patrol).TakePriority(cursor, options, due))
        return;
    if (EnterBoard(patrol, cursor) < 0)
        return;
    DoReservedWork(patrol, cursor, due, options);
}

void CBoardProcedure::RunOutsideBoard(CAutoPatrol& patrol, ItemCursor& cursor)
{
    uint32_t options = 0;
    bool due = false;
    if (!CListedPlaceSteps(patrol).TakePriority(cursor, options, due))
        return;
    if (patrol.GoToPlace(cursor) < 0)
        return;
    PatrolStatusText(IDS_AT_BOARD, cursor.m_pItem->m_szTitle);
    PostPatrolStep(STEP_BOARD);
    DoReservedWork(patrol, cursor, due, options);
}

void CBoardProcedure::DoReservedWork(CAutoPatrol& patrol, ItemCursor& cursor, bool due, uint32_t options)
{
    // Deletions and posts do not depend on due, which only decides about the listing. They come
    // first, so the title list is taken after both.
    DeleteBoardMessages(patrol, cursor);
    PostBoardMessages(patrol, cursor);
    if (patrol.m_pBlock->GetStatus() != PATROL_OK)
        return;
    // The texts are asked for at the list's prompt: without a list, nowhere.
    if ((due || patrol.HasReservations(cursor)) && ListBoard(patrol, cursor, options))
        ReadBoardMessages(patrol, cursor);
}

int CBoardProcedure::EnterBoard(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (const int r = patrol.GoToPlace(cursor))
        return r;
    const BoardTexts& t = Texts();
    patrol.SendText("BUL\r", false);
    // 0 means the prompt came, 1 a notice. After a notice the second wait returns 0 if the prompt
    // still follows, and 1 if the notice merely ends, which means the board was not entered.
    int r = patrol.WaitFor2(t.bbs.c_str(), t.notice.c_str(), false);
    // A notice line first: the board may still follow it.
    if (r == 1)
        r = patrol.WaitFor2(t.bbs.c_str(), t.noticeEnd.c_str(), false);
    if (r == 1) {
        // The host is back at a forum or general prompt after the notice; it is awaited so that
        // the patrol goes on from a known point.
        r = patrol.WaitFor2(HOST_PROMPT_FORUM, HOST_PROMPT_GT, false);
        if (r < 0)
            return r;
        CListedPlaceSteps(patrol).ReportUnreachable(cursor);
        return NAV_UNREACHABLE;
    }
    if (r < 0)
        return r;
    const int32_t forum = patrol.m_pDoc ? patrol.m_pDoc->FindOwningForum(cursor.m_nIndex) : -1;
    if (forum >= 0)
        PatrolStatusText(IDS_AT_FORUM_BOARD, patrol.m_pPlaceTree->GetItem(forum)->m_szTitle);
    return 0;
}

bool CBoardProcedure::ListBoard(CAutoPatrol& patrol, ItemCursor& cursor, uint32_t options)
{
    CKavDoc* doc = patrol.m_pDoc;
    if (patrol.m_pBlock->GetStatus() != PATROL_OK || !doc)
        return false;
    const BoardTexts& t = Texts();
    patrol.SendText("REA\r", false);
    // The index tells the form: 0 short, 1 long, 2 the prompt at once, with no list to read.
    const int form = patrol.WaitFor3(t.shortHeader.c_str(), t.longHeader.c_str(), t.bbs.c_str(), false);
    if (form != 0 && form != 1)
        return false;
    CItemArray* list = doc->LoadContents2(cursor.m_pItem);
    if (!list) {
        // The host is already sending the list, so it is read off to its prompt even though there
        // is nowhere to store it.
        patrol.WaitFor1(HOST_FULLWIDTH_GT, false);
        return false;
    }
    std::vector<CItem> listed;
    CListedPlaceSteps steps(patrol);
    std::string line;
    int r = 0;
    while ((r = steps.NextListingLine(line)) == 0) {
        CItem entry;
        if (ParseBoardLine(line, form == 1, entry)) {
            // The stamp of this patrol is what FindEarlier uses to tell older entries from those
            // added during this listing.
            entry.m_nPatrol = doc->m_nPatrol;
            listed.push_back(entry);
        }
    }
    const bool complete = r == 1;
    // From the last line to the first: the list then holds the host's order
    // from its end, which the reading walks back up.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        MergeListed(*list, *it, options);
    // Must follow the merge, which flags the entries found. It is told whether the listing was
    // complete, because a line missing from a broken listing does not show that the message is
    // gone.
    CListedPlaceSteps::MarkUnlisted(*list, complete);
    doc->ReleaseContents(list);
    return complete;
}

void CBoardProcedure::ReadBoardMessages(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CBoardReading(patrol).ReadPlace(cursor, true);
}

void CBoardProcedure::DeleteBoardMessages(CAutoPatrol& patrol, ItemCursor& cursor)
{
    const BoardTexts& t = Texts();
    DeletionDialogue dialogue;
    dialogue.command = "DEL";
    // Headers and columns pair up by position: under the first header the date stands at byte 6
    // and the title at 20, under the second the user ID comes first and moves them to 16 and 30.
    dialogue.headers = {t.deletionA, t.deletionB};
    dialogue.columns = {{6, 5, PDT_NO_YEAR | PDT_DATE_ONLY, 20}, {16, 5, PDT_NO_YEAR | PDT_DATE_ONLY, 30}};
    dialogue.noList = {HOST_PROMPT_GT, t.bbs};
    dialogue.prompt = "BBS>";
    CListedPlaceSteps(patrol).DeleteReserved(cursor, dialogue, nullptr);
}

void CBoardProcedure::PostBoardMessages(CAutoPatrol& patrol, ItemCursor& cursor)
{
    CListedPlaceSteps steps(patrol);
    steps.PostReserved(cursor, [&](CItemArray& list, CItem& entry) {
        steps.SendPost(list, entry, cursor.m_szHandle,
                       {"COM", Texts().textStart, {{"SUBJ:", entry.m_szTitle}, {"KEY:", entry.m_strText}}, "BBS>"});
        return true;
    });
}
