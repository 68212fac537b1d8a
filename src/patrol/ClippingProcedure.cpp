/*
 * Visits a clipping service: reads the host's list of folders into the place tree, then lists and
 * reads the folders that are due or hold reservations. Run takes the folder list at most once with
 * success, either because the service itself is due or when the first folder needs it. The numbers
 * stored by RecordFolder are what ListClippingTitles sends to open a folder. It sets the patrol's
 * current place to that folder, and ReadClippingArticles does nothing unless it finds it there.
 * After reading, the host is back at the service, and CClippingReading sets the current place
 * accordingly.
 */
#include "patrol/ClippingProcedure.h"

#include "patrol/ArticleReading.h"
#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/ListedPlaceSteps.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A shorter line of a folder's title list holds no title.
constexpr size_t kTitleColumn = 18;

// CP932 copies of the host's texts, matched against received bytes. The two deletion patterns stop
// inside the host's question; the rest of it is skipped by waiting for the colon or the next
// prompt.
struct ClippingTexts {
    std::string readNews = Utf8ToCp932("ニュースを読む\r\n ");
    std::string notice = Utf8ToCp932("\n◆");
    std::string titleHeader = Utf8ToCp932("題名\r\n");
    std::string deleteQuestion = Utf8ToCp932("記事削除 (1:全記事削除  2:今読んだ記事");
    std::string confirm = Utf8ToCp932("削除 (1:削除する");
    std::string refused = Utf8ToCp932("◆番号又はコマンドを入力してください◆");
};

const ClippingTexts& Texts()
{
    static const ClippingTexts t;
    return t;
}

// After the last article of a line of numbers the host asks whether to delete
// what was read, and goes back to the service.
class CClippingReading : public CArticleReading {
public:
    CClippingReading(CAutoPatrol& engine, bool deleteRead, CItem* service)
        : CArticleReading(engine), m_deleteRead(deleteRead), m_service(service)
    {
    }

protected:
    int WaitArticleStart() override
    {
        // The rest of the current line is read and thrown away, so the article starts on a fresh
        // line.
        std::string rest;
        return m_engine.CaptureUntil1(rest, "\n");
    }
    const std::string* RefusalLine() const override { return &Texts().refused; }
    void AfterLastArticle(bool more) override
    {
        const ClippingTexts& t = Texts();
        m_engine.SendText("\r", false);
        m_engine.WaitFor1(t.deleteQuestion.c_str(), false);
        // The question is matched by its beginning only; the answer has to wait for the colon that
        // ends it.
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        if (m_deleteRead) {
            // Answer 2 deletes only the articles just read, where 1 would delete all of them; the
            // 1 sent next confirms the deletion. Without deletion an empty line declines.
            m_engine.SendText("2\r", true);
            m_engine.WaitFor1(t.confirm.c_str(), false);
            m_engine.SendText("1\r", true);
        } else {
            m_engine.SendText("\r", false);
        }
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        if (more)
            NextLine();
        // The host has left the folder by now. Were the folder still the current place, the way to
        // the next one would start from the wrong point.
        m_engine.m_pCurrent = m_service;
    }

private:
    bool m_deleteRead;
    CItem* m_service;
};

}  // namespace

void CClippingProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    uint32_t flags = 0;
    int32_t priority = 0;
    patrol.GetPatrolPriority(cursor, flags, priority, false);
    // PriorityPasses is tested first, so a service that is not due costs no trip to the host yet;
    // a due or reserved folder below can still bring it about.
    bool listed = patrol.PriorityPasses(priority) && ListClippingFolders(patrol, cursor);
    CItemArray* tree = patrol.m_pPlaceTree;
    const int32_t service = cursor.m_nIndex;
    ItemCursor folder;
    int32_t steps = 0;
    // Starts after the listing above, so folders that it has just added are visited in the same
    // run.
    for (int32_t i = tree->GetFirstChild(service);
         tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK; i = tree->GetNextSibling(i)) {
        patrol.SetCursor(folder, i);
        if (!folder.m_pItem || folder.m_pItem->m_nKind != KIND_CLIPPING_FOLDER)
            continue;
        uint32_t options = 0;
        patrol.GetPatrolPriority(folder, options, priority, false);
        const bool reserved = patrol.HasReservations(folder);
        if (!patrol.PriorityPasses(priority) && !reserved)
            continue;
        if (!listed)
            listed = ListClippingFolders(patrol, cursor);
        // Only a count of exactly 0 skips the folder. A count of -1, meaning the host showed none,
        // does not, and neither does a reservation.
        if (!reserved && folder.m_pItem->m_nNew == 0)
            continue;  // nothing new in the folder
        ListClippingTitles(patrol, folder, (options & RSV_LIST_READALL) != 0, cursor);
        ReadClippingArticles(patrol, folder, (folder.m_pItem->m_dwFlags & CLIP_DELETE_READ) != 0, cursor);
    }
    patrol.SetCursor(cursor, service);
}

bool CClippingProcedure::ParseFolderLine(const std::string& line, int32_t& number, std::string& name,
                                         int32_t& count)
{
    // The host numbers its folders from 1 to 9 with one digit; more digits are
    // read as one number too, and the name starts after the blanks behind it.
    size_t at = 0;
    // The line must start with the digits: a leading blank or a word leaves at on 0, which gives
    // number 0 and a refusal.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    number = std::atoi(line.substr(0, at).c_str());
    if (number <= 0)
        return false;
    std::string rest = line;
    count = -1;
    // The count stands in the last parentheses: a name may hold some too.
    const size_t open = rest.rfind(" (");
    // "2 News (local) (15)" gives number 2, count 15 and the name "News (local)". For "2 (15)" the
    // cut leaves only the digit, the name is empty and the line is refused.
    if (open != std::string::npos) {
        count = std::atoi(rest.c_str() + open + 2);
        rest.resize(open);
    }
    while (at < rest.size() && rest[at] == ' ')
        ++at;
    name = TrimRightString(at < rest.size() ? rest.substr(at) : std::string());
    return !name.empty();
}

bool CClippingProcedure::ListClippingFolders(CAutoPatrol& patrol, ItemCursor& service)
{
    if (!patrol.m_pDoc || patrol.GoToPlace(service) != 0)
        return false;
    const ClippingTexts& t = Texts();
    patrol.SendText("3\r", true);
    const int r = patrol.WaitFor2(t.readNews.c_str(), t.notice.c_str(), false);
    // A notice came instead of the list; its prompt is awaited so that the next command does not
    // get ahead of the host.
    if (r == 1)
        patrol.WaitFor1(HOST_PROMPT_GT, false);
    if (r != 0)
        return false;
    CItemArray* tree = patrol.m_pPlaceTree;
    int32_t steps = 0;
    // All folders lose their number before the list is read, and only those the host shows get one
    // again. A folder gone from the host thus keeps 0, and its titles are not asked for.
    for (int32_t i = tree->GetFirstChild(service.m_nIndex); tree->WalkGoesOn(i, steps); i = tree->GetNextSibling(i))
        if (tree->GetKind(i) == KIND_CLIPPING_FOLDER)
            tree->SetNumber(i, 0);
    for (;;) {
        std::string line;
        // The blank or asterisk that starts each folder line belongs to the separator, so the
        // captured line begins with its number. Result 0 is the closing prompt, and the line
        // captured before it is still evaluated.
        const int k = patrol.CaptureUntil3(line, HOST_PROMPT_GT_LINE, "\r\n ", "\r\n*");
        if (k < 0)
            return false;
        int32_t number = 0;
        int32_t count = -1;
        std::string name;
        if (ParseFolderLine(line, number, name, count))
            RecordFolder(patrol, service, number, name, count);
        if (k == 0)
            break;
    }
    tree->m_bModified = 1;
    return true;
}

void CClippingProcedure::RecordFolder(CAutoPatrol& patrol, ItemCursor& service, int32_t number,
                                      const std::string& name, int32_t count)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    const std::string title = CListedPlaceSteps::ListedTitle(name);
    // Folders are recognised by title, because the host's numbers can shift. A folder renamed on
    // the host is therefore added as a new one.
    const int32_t known = tree->FindByTitleDeep(service.m_nIndex, title.c_str());
    if (known >= 0) {
        tree->SetNumber(known, number);
        tree->SetNewCount(known, count);
        NotifyPlaceChanged(tree, known);
        return;
    }
    char code[16];
    // The number is padded to six digits: 12 gives "~C000012".
    std::snprintf(code, sizeof code, "~C%06d", static_cast<int>(patrol.m_pDoc->NewClippingFileNumber()));
    const int32_t added = tree->InsertItemEx(service.m_nIndex, number, 0, code, title.c_str(), KIND_CLIPPING_FOLDER,
                                             count, ZeroFileTime(), "", "", 0, 0);
    if (added < 0)
        return;
    // A new folder starts with the setting on, so articles read from it are deleted on the host
    // until the flag is cleared.
    tree->SetItemFlags(added, CLIP_DELETE_READ, CLIP_DELETE_READ);
    NotifyPlaceAdded(tree, added);
}

void CClippingProcedure::ListClippingTitles(CAutoPatrol& patrol, ItemCursor& folder, bool readAll,
                                            ItemCursor& service)
{
    CKavDoc* doc = patrol.m_pDoc;
    // Number 0: the host's last list did not show the folder.
    if (!doc || folder.m_pItem->m_nNumber <= 0 || patrol.GoToPlace(service) != 0)
        return;
    const ClippingTexts& t = Texts();
    patrol.SendText((std::to_string(folder.m_pItem->m_nNumber) + "\r").c_str(), true);
    if (patrol.WaitFor2(t.titleHeader.c_str(), HOST_PROMPT_GT, false) != 0)
        return;
    CItemArray* list = doc->LoadContents2(folder.m_pItem);
    if (!list) {
        // The titles are already on their way; they are read off to the prompt so that they do not
        // mix with the answer to the next command.
        patrol.WaitFor1(HOST_FULLWIDTH_GT, false);
        return;
    }
    CListedPlaceSteps steps(patrol);
    std::string line;
    while (steps.NextListingLine(line) == 0) {
        const int32_t number = std::atoi(line.substr(0, 3).c_str());
        // The number stands in bytes 0 to 2, the date in 6 to 16 and the title from 18 on. The
        // length test also keeps the cuts below inside the line.
        if (number <= 0 || line.size() <= kTitleColumn)
            continue;
        const std::string title = CListedPlaceSteps::ListedTitle(line.substr(kTitleColumn));
        const FileTime when = ParseDateTime(line.substr(6, 11), PDT_NO_YEAR);
        // Title and time identify an article, as its number is only valid for the current listing.
        const int32_t known = list->FindByTitleAndTime(title.c_str(), when);
        if (known > 0) {
            // An article whose text came already is not asked for again.
            if (list->GetNewCount(known) == 0) {
                // No text has come yet: the entry takes the new number, by which the article can
                // be asked for now.
                list->SetNumber(known, number);
                if (readAll)
                    list->SetReservationId(known, ENTRY_RSV_READ);
                list->m_bModified = 1;
            }
            continue;
        }
        CItem entry = CListedPlaceSteps::MakeListed(number, title, when, doc->m_nPatrol, readAll);
        CListedPlaceSteps::AddListed(*list, entry, 0);
    }
    // Only reached when the folder was opened and its list loaded. After an early return the
    // current place is not set to the folder, and ReadClippingArticles sends no numbers.
    patrol.m_pCurrent = folder.m_pItem;
    doc->ReleaseContents(list);
}

void CClippingProcedure::ReadClippingArticles(CAutoPatrol& patrol, ItemCursor& folder, bool deleteRead,
                                              ItemCursor& service)
{
    // The numbers go to the folder the title list entered, nowhere else.
    if (patrol.m_pCurrent != folder.m_pItem)
        return;
    // A title list that just changed the list may have reserved entries before
    // its first reserved index.
    CClippingReading(patrol, deleteRead, service.m_pItem).ReadPlace(folder, false, true);
}
