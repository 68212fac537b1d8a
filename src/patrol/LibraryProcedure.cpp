/*
 * Carries on the host dialogue for one library. ListLibrary asks for the file list and merges it
 * into the stored one; DoLibraryReservations walks the stored entries and lets DoEntry choose
 * between describing, downloading, uploading, renaming and the keeper's commands. Each dialogue
 * must consume the host's prompts in the order they arrive, ending at the library prompt, or the
 * next command is out of step. Scan carries what one walk shares, above all the first entry left
 * reserved. A lost line shows in the session status, which the loops and steps test before they
 * store a result.
 */
#include "patrol/LibraryProcedure.h"

#include <algorithm>
#include <vector>

#include "framework/UiThreadCall.h"
#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/LibraryText.h"
#include "patrol/Navigation.h"
#include "patrol/OwnerSteps.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolTransfer.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/SharedEntry.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_FILE_NOT_FOUND = 28714;
// The list time less these days is where a list of new files starts: files
// registered shortly before the last list may have been held back then.
constexpr int32_t kNewOnlyOverlapDays = 3;
constexpr int kDateStyleYyMmDd = 12;

// Upload entry flags: the file's type.
constexpr uint32_t UPLOAD_BINARY = 0x20;
constexpr uint32_t UPLOAD_NAPLPS = 0x800;
constexpr uint32_t UPLOAD_JPEG = 0x1000;

// A file entry's marks at the host.
constexpr uint32_t FILE_ON_HOLD = ITEM_ON_HOLD;
constexpr uint32_t FILE_DELETED = 0x4;

// The host's prompts as CP932 bytes, the form in which they arrive. A leading line feed ties a
// text to the start of a line, so the same words inside a line do not match.
struct LibraryTexts {
    std::string searchKey = Utf8ToCp932("検索キー");
    std::string number = Utf8ToCp932("\n番号");
    std::string notice = Utf8ToCp932("\n◆");
    std::string process = Utf8ToCp932("\n処理");
    std::string gt = Utf8ToCp932("＞");
    std::string fileName = Utf8ToCp932("ファイル名");
    std::string colon = Utf8ToCp932("：");
    std::string dataName = Utf8ToCp932("データ名");
    std::string confirm = Utf8ToCp932("確認");
    std::string remarks = Utf8ToCp932("補足説明");
    std::string item = Utf8ToCp932("項目");
    std::string registered = Utf8ToCp932("\n登録");
    std::string released = Utf8ToCp932("\n解除");
    std::string deleted = Utf8ToCp932("\n削除");
    std::string password = Utf8ToCp932("\nパスワード");
    std::string badNumber = Utf8ToCp932("\n◆番号");
    std::string noSuch = Utf8ToCp932("\n－該当する");
    std::string badPassword = Utf8ToCp932("\n◆入力データ");
    std::string changeItem = Utf8ToCp932("\n変更項目");
    std::string current = Utf8ToCp932("\n現在");
    std::string confirmLine = Utf8ToCp932("\n確認");
};

const LibraryTexts& Texts()
{
    // Built at the first call and kept to the end of the program, so the c_str() pointers passed
    // to the waits stay valid.
    static const LibraryTexts t;
    return t;
}

std::string Numbered(const char* command, int32_t number)
{
    // Numbered("DOW", 12) gives "DOW 12\r".
    return std::string(command) + " " + std::to_string(number) + "\r";
}

bool IsFileKind(int32_t kind)
{
    return kind >= KIND_LIBRARY_FILE_FIRST && kind <= KIND_LIBRARY_FILE_LAST;
}

// The last file entry with the number. Upload entries are passed over: their
// number names their composed text, not a file at the host.
int32_t FindFile(const CItemArray& list, int32_t number)
{
    // Searching from the end lets the later of two equal numbers win. Index 0 is never examined,
    // which is why callers take only a result above 0 as found.
    for (int32_t i = list.GetCount() - 1; i > 0; --i)
        if (list.GetNumber(i) == number && IsFileKind(list.GetKind(i)))
            return i;
    return -1;
}

const char* UploadType(uint32_t flags)
{
    // The order decides when several flags are set: binary wins over NAPLPS, and NAPLPS over JPEG.
    // No flag means text.
    if ((flags & UPLOAD_BINARY) != 0)
        return "BIN";
    if ((flags & UPLOAD_NAPLPS) != 0)
        return "NAP";
    if ((flags & UPLOAD_JPEG) != 0)
        return "JPG";
    return "TXT";
}

// The base name a download may take in the download folder.
std::string DownloadName(const CItem& entry, bool shortForm)
{
    std::string name = TrimString(MakeSafeFileName(entry.m_szTitle, shortForm));
    // A title with nothing usable left still needs a name: entry 123 becomes "FILE123".
    return name.empty() ? "FILE" + std::to_string(entry.m_nNumber) : name;
}

}  // namespace

// ---- The file list

void CLibraryProcedure::ListLibrary(ItemCursor& cursor, uint32_t options, bool owner)
{
    CKavDoc* doc = m_engine.m_pDoc;
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || !doc || !cursor.m_pItem)
        return;
    const bool full = (options & RSV_LIB_FULL) != 0;
    // The fast form asks from the library folder for one library.
    ItemCursor place;
    m_engine.SetCursor(place, full ? cursor.m_nIndex : m_engine.m_pPlaceTree->GetParent(cursor.m_nIndex));
    doc->ResolvePatrolCursor(place);
    if (!place.m_pItem || m_engine.GoToPlace(place) != 0)
        return;
    const std::string date = ListDateText(cursor.m_pItem, options);
    // True means the list itself has begun to arrive. On false there is nothing to read, and the
    // ask method has already dealt with the host's other answer.
    const bool listing = full ? AskFullList(date) : AskFastList(cursor.m_pItem->m_nNumber, date);
    if (listing)
        ReadFileList(cursor, owner, full);
}

// An empty result means a list without a date limit. That happens when new files only were not
// asked for, when the contents cannot be loaded, or when the library has never been listed.
// Otherwise the last list time goes back three days: a list taken on the 10th asks from the 7th.
std::string CLibraryProcedure::ListDateText(CItem* library, uint32_t options)
{
    if ((options & RSV_LIB_NEWONLY) == 0)
        return {};
    CItemArray* list = m_engine.m_pDoc->LoadContents(library, false);
    if (!list)
        return {};
    std::string date;
    if (IsFileTimeSet(list->m_ftListTime))
        date = FormatFileTimeString(kDateStyleYyMmDd, SubtractDays(list->m_ftListTime, kNewOnlyOverlapDays));
    m_engine.m_pDoc->ReleaseContents(list);
    return date;
}

bool CLibraryProcedure::AskFullList(const std::string& date)
{
    const LibraryTexts& t = Texts();
    if (!date.empty()) {
        m_engine.SendText(("SCA DT:" + date + "\r").c_str(), false);
        m_engine.WaitFor1(t.searchKey.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("\r", false);  // no search key: every file since the date
    } else {
        m_engine.SendText("DIR\r", false);
    }
    const int r = m_engine.WaitFor5(t.number.c_str(), t.notice.c_str(), HOST_PROMPT_FORUM, HOST_PROMPT_LIB,
                                    t.process.c_str(), false);
    // 0 is the list's column header, whose remainder ReadFileList skips. A negative value is a
    // failed wait and gives false without any further dialogue.
    if (r <= 0)
        return r == 0;
    m_engine.Navigation().m_bLibMenuDone = true;
    // After a notice (1) the prompt is still to come. A match of 2 or 3 is already a prompt, so
    // nothing more is awaited. The processing menu (4) has to be left with "E" to get back to the
    // library prompt.
    if (r == 1) {
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    } else if (r == 4) {
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        m_engine.SendText("E\r", false);
        m_engine.WaitFor1(HOST_PROMPT_LIB, false);
        m_engine.Navigation().m_bLibMenuDone = true;
    }
    return false;
}

bool CLibraryProcedure::AskFastList(int32_t number, const std::string& date)
{
    const LibraryTexts& t = Texts();
    const std::string suffix = date.empty() ? std::string() : " DT:>" + date;
    // Library 3 without a date gives "SEA LIB:3\r"; with one, " DT:>" and the date go before the
    // CR.
    m_engine.SendText(("SEA LIB:" + std::to_string(number) + suffix + "\r").c_str(), false);
    // Only "\nLIB:" announces a list. A notice still has its prompt behind it, which is taken here
    // so that the next command starts clean.
    const int r = m_engine.WaitFor3("\nLIB:", t.notice.c_str(), HOST_PROMPT_GT, false);
    if (r == 1)
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    return r == 0;
}

// Merges the host's list into the stored one. Files already known are updated in place while the
// lines are read; new ones collect in fresh and are inserted after the last line, since their
// order has to be turned round.
void CLibraryProcedure::ReadFileList(ItemCursor& cursor, bool owner, bool full)
{
    CKavDoc* doc = m_engine.m_pDoc;
    const LibraryTexts& t = Texts();
    CItemArray* list = doc->LoadContents2(cursor.m_pItem);
    if (!list) {
        m_engine.WaitFor1(t.gt.c_str(), false);
        return;
    }
    m_engine.WaitFor1("\r\n", false);  // the rest of the header line
    std::vector<CItem> fresh;
    for (;;) {
        std::string line;
        const int r = m_engine.ReadLine(line, t.gt.c_str(), "more>");
        // "more>" is the pause between pages, and a CR brings the next page. Any other result but
        // 0 ends the reading, and the files gathered up to then are still inserted.
        if (r == 2) {
            m_engine.SendText("\r", false);
            continue;
        }
        if (r == 1 && full)
            m_engine.Navigation().m_nLibReenter = 1;  // the host stays at the list's prompt
        if (r != 0)
            break;
        ListedFile f;
        if (!ParseLibraryFileLine(line, f))
            continue;
        // Only the owner's list can put a file on hold, namely when its line lacks the registered
        // mark. For other members hold is 0, so the update of a known file clears the flag.
        const uint32_t hold = owner && !f.registered ? FILE_ON_HOLD : 0;
        const int32_t known = FindFile(*list, f.number);
        if (known > 0) {
            // Just the reference count and the hold flag are refreshed. The title, the stored
            // description and a reservation on the entry stay as they are.
            ChangeSharedEntry(*list, known, [&](CItem& e) {
                e.m_nRef = f.refs;
                e.SetFlags(hold, FILE_ON_HOLD);
            });
            continue;
        }
        // The new files are not in the stored list yet, so FindFile cannot see a number the host
        // lists twice. The first line with the number is kept.
        if (std::any_of(fresh.begin(), fresh.end(), [&](const CItem& e) { return e.m_nNumber == f.number; }))
            continue;
        CItem& e = fresh.emplace_back();
        e.m_nNumber = f.number;
        e.SetCode(f.id.c_str());
        e.SetTitle(f.title.c_str());
        e.m_ftTime = f.time;
        e.m_nRef = f.refs;
        e.m_nValue = f.size;
        e.m_nKind = f.kind;
        e.m_dwFlags = hold;
        e.m_nPatrol = doc->m_nPatrol;
    }
    // The host lists the newest first: added last to first, the list ascends.
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
        ItemCursor c;
        c.m_nIndex = 0;
        c.m_pItem = &*it;
        // The mask names exactly the fields filled in above; a field added there needs its bit
        // here too.
        c.m_dwMask = IM_NUMBER | IM_CODE | IM_TITLE | IM_TIME | IM_REF | IM_VALUE | IM_KIND | IM_FLAGS | IM_PATROL;
        const int32_t added = list->InsertFromCursor(c);
        if (added > 0)
            NotifyItemView(list, added);
    }
    // The list's own marks are read and cleared by a save on the UI thread.
    const FileTime listed = GetLocalFileTime();
    // The lambda holds the bare list pointer, so the ReleaseContents below must not move ahead of
    // this call.
    RunOnUiThread([list, listed] {
        list->m_ftListTime = listed;
        list->m_bModified = 1;
    });
    doc->ReleaseContents(list);
}

// ---- The reservations

struct CLibraryProcedure::Scan {
    // The library being worked. Its handle goes into the upload's text sending, and GoToPlace
    // returns to it before each dialogue.
    ItemCursor& cursor;
    CItemArray& list;
    // Index of the first entry that keeps its reservation in this walk, or -1 while there is none.
    // It becomes the list's new starting point.
    int32_t pending = -1;
    // Set once the data file has been opened for appending descriptions, so that several
    // descriptions in one walk share one opening.
    bool bodyOpen = false;
};

void CLibraryProcedure::DoLibraryReservations(ItemCursor& cursor)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    if (block.GetStatus() != PATROL_OK || !doc || !cursor.m_pItem || !m_engine.HasReservations(cursor))
        return;
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return;
    Scan scan{cursor, *list};
    // The count is read afresh on each round because an upload can shorten the list. A starting
    // index of -1 or 0 means no walk at all.
    for (int32_t i = list->m_nFirstReserved; i > 0 && i < list->GetCount() && block.GetStatus() == PATROL_OK; ++i) {
        // The index goes by reference: Upload steps it back after taking its entry out.
        if (DoEntry(scan, i) == Step::End)
            break;
    }
    list->CloseDataFile();
    // With entries 5, 8 and 9 reserved, 5 done and 8 left over, the next walk starts at 8. If the
    // status has failed, the old index stays, so the entries not reached are visited again.
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(scan.pending);
    doc->ReleaseContents(list);
}

CLibraryProcedure::Step CLibraryProcedure::DoEntry(Scan& scan, int32_t& i)
{
    const CItem& e = *scan.list.GetItem(i);
    // Indexes rise during the walk, so the first one noted is the lowest and later ones must not
    // replace it.
    const auto pend = [&] {
        if (scan.pending == -1)
            scan.pending = i;
    };
    // The entry sits out this walk only: the flag is cleared at once, and the index is noted so
    // that the next walk reaches it.
    if ((e.m_dwFlags & ITEM_SKIP_ONCE) != 0) {
        ChangeSharedEntry(scan.list, i, [](CItem& entry) { entry.SetFlags(0, ITEM_SKIP_ONCE); });
        pend();
        return Step::Next;
    }
    const int32_t r = e.m_nReserve;
    const bool file = IsFileKind(e.m_nKind);
    // Which reservations can be served depends on the entry's kind: files take the reading,
    // download and keeper's actions, while an upload entry takes only posting.
    const bool handled = (file && (r == ENTRY_RSV_READ || r == ENTRY_RSV_DOWNLOAD || r == ENTRY_RSV_DELETE ||
                                   r == ENTRY_RSV_HOLD || r == ENTRY_RSV_PUBLISH || r == ENTRY_RSV_RETITLE)) ||
                         (e.m_nKind == KIND_UPLOAD_FILE && r == ENTRY_RSV_POST);
    if (!handled) {
        // A negative value means no reservation. One that is set but does not fit the entry's kind
        // is left alone and keeps its place for later.
        if (r >= 0)
            pend();
        return Step::Next;
    }
    IPatrolTransfer* transfer = GetPatrolTransfer();
    if (!transfer && (r == ENTRY_RSV_DOWNLOAD || r == ENTRY_RSV_POST)) {
        // Without the transfer nothing is asked of the host: the reservation
        // stays for a patrol that can move the file.
        m_engine.StepNotDone(Utf8ToCp932("B-Plus転送によるライブラリのファイル (") + e.m_szTitle + ")");
        pend();
        return Step::Next;
    }
    // Placed after the checks above, so entries that are passed over cost no traffic with the
    // host.
    if (m_engine.GoToPlace(scan.cursor) != 0)
        return Step::End;
    switch (r) {
    case ENTRY_RSV_READ: return Describe(scan, i, false);
    case ENTRY_RSV_DOWNLOAD: return Describe(scan, i, true);
    case ENTRY_RSV_POST: return Upload(scan, i);
    case ENTRY_RSV_RETITLE: Rename(scan, i); return Step::Next;
    // The test for handled entries leaves only delete, hold and publish for this branch.
    default: Maintain(scan, i); return Step::Next;
    }
}

// Reading and downloading both start with the host's description, so they share this dialogue.
// File 12 is asked for with "DOW 12\r", or with "DOW 12 PROT:BPL\r" when the file itself is to
// follow.
CLibraryProcedure::Step CLibraryProcedure::Describe(Scan& scan, int32_t i, bool download)
{
    const CItem& e = *scan.list.GetItem(i);
    const int32_t number = e.m_nNumber;
    m_engine.SendText((download ? "DOW " + std::to_string(number) + " PROT:BPL\r" : Numbered("DOW", number)).c_str(),
                      true);
    // A line feed back from the host with the status still good is required before the reservation
    // is cleared. If the line is lost earlier, the description is asked for again.
    m_engine.WaitFor1("\n", false);
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Step::End;
    // A description is cleared now: a failure later in its dialogue is not
    // repeated next time. A download stays reserved until its file has come.
    if (!download)
        ChangeSharedEntry(scan.list, i, [](CItem& entry) { entry.m_nReserve = -1; });
    std::string text;
    // A failure with a good status means the file is missing. With a bad status the entry is not
    // touched here; Next is harmless then, since the caller's loop tests the status itself.
    if (m_engine.WaitLibPrompt(text) != 0) {
        if (m_engine.m_pBlock->GetStatus() == PATROL_OK) {
            // The host does not have the file: asking again would not help.
            ChangeSharedEntry(scan.list, i, [](CItem& entry) { entry.m_nReserve = -1; });
            PatrolStatusText(IDS_FILE_NOT_FOUND, e.m_szTitle);
        }
        NotifyItemList(&scan.list, i);
        return Step::Next;
    }
    // The last line is the host's question (download or end).
    const size_t lastLf = text.rfind('\n');
    if (lastLf != std::string::npos && lastLf > 0) {
        // Cuts the last line together with the line end before it: "A\r\nB\r\nQ" becomes "A\r\nB".
        // The test for lastLf above 0 keeps the look at the preceding byte inside the text.
        text.erase(text[lastLf - 1] == '\r' ? lastLf - 1 : lastLf);
        ChangeSharedEntry(scan.list, i, [&](CItem& entry) { ReadFileDescription(text, entry); });
        // StoreDescription sets m_nNew to the number of lines, at least 1. While that count
        // stands, another reading refreshes the header fields but does not append the text a
        // second time.
        if (e.m_nNew == 0)
            StoreDescription(scan, i, text);
        NotifyItemList(&scan.list, i);
    }
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Step::End;
    // Either way the dialogue must end at "LIB>": Download gets there after the transfer, a plain
    // description by answering "E".
    if (download) {
        if (!Download(scan.list, i, *GetPatrolTransfer()) && scan.pending == -1)
            scan.pending = i;
    } else {
        m_engine.SendText("E\r", true);
        m_engine.WaitFor1("LIB>", false);
    }
    NotifyItemChanged(&scan.list, i);
    m_engine.Navigation().m_bLibMenuDone = true;
    return Step::Next;
}

void CLibraryProcedure::StoreDescription(Scan& scan, int32_t i, const std::string& text)
{
    CKavDoc* doc = m_engine.m_pDoc;
    if (!scan.bodyOpen) {
        // Opened at the first description that needs storing and closed by DoLibraryReservations
        // after the walk. A failure goes into the session status, which Describe tests next.
        const int opened = scan.list.OpenDataFile(0);
        if (opened != 0) {
            m_engine.m_pBlock->SetStatus(opened);
            return;
        }
        scan.bodyOpen = true;
    }
    // Gives back the line end that Describe cut off, so the count of line feeds equals the number
    // of lines: "A\r\nB" is stored as 6 bytes and 2 lines.
    const std::string body = text + "\r\n";
    // Must be read before the write, which moves the position past the text.
    const auto offset = static_cast<int32_t>(scan.list.GetDataPosition());
    scan.list.WriteDataText(body);
    const int32_t patrol = doc->m_nPatrol;
    ChangeSharedEntry(scan.list, i, [&](CItem& e) {
        e.m_nOffset = offset;
        e.m_nLength = static_cast<int32_t>(body.size());
        e.m_nNew = static_cast<int32_t>(std::count(body.begin(), body.end(), '\n'));
        e.m_nPatrol = patrol;
    });
    // The place is the tree's, which the views read on the UI thread.
    CItem* place = scan.cursor.m_pItem;
    RunOnUiThread([place, patrol] { place->m_nPatrol = patrol; });
    scan.list.SetHasUnread();
}

bool CLibraryProcedure::Download(CItemArray& list, int32_t i, IPatrolTransfer& transfer)
{
    const LibraryTexts& t = Texts();
    const CItem& e = *list.GetItem(i);
    const std::string name = DownloadName(e, m_engine.m_pBlock->m_bLowerCaseFileNames.load());
    m_engine.SendText("1\r", true);
    m_engine.WaitFor1(t.fileName.c_str(), false);
    m_engine.WaitFor1(t.colon.c_str(), false);
    // The transfer must know folder and name before the name is sent, because the host may begin
    // sending the file right after it.
    transfer.ArmDownload(m_engine.m_pDoc->m_szDownPath, name);
    // The host answers the name with the file by B-Plus, which the line hands to
    // the transfer; its prompt comes once the transfer has ended.
    m_engine.SendText((name + "\r").c_str(), false);
    m_engine.WaitFor1("LIB>", false);
    const std::string path = transfer.TakeReceivedPath();
    // The path is stored even when empty, which removes one left by an earlier download. The
    // reservation goes only when a file has really come.
    ChangeSharedEntry(list, i, [&](CItem& entry) {
        entry.m_strPath = path;
        if (!path.empty())
            entry.m_nReserve = -1;
    });
    if (!path.empty())
        return true;
    // An aborted transfer, or a line lost in it: the file is asked for again.
    if (m_engine.m_pBlock->GetStatus() == PATROL_OK)
        m_engine.ReportFailedStep("'" + std::string(e.m_szTitle) + Utf8ToCp932("' のﾀﾞｳﾝﾛｰﾄﾞ"),
                                  Utf8ToCp932("B-Plus転送でﾌｧｲﾙを受け取れませんでした"));
    return false;
}

CLibraryProcedure::Step CLibraryProcedure::Upload(Scan& scan, int32_t& i)
{
    const LibraryTexts& t = Texts();
    HostSessionBlock& block = *m_engine.m_pBlock;
    // The upload's own entry, which the member cannot change while it is
    // reserved: the text sending and the removal take it as it is.
    CItem& e = *scan.list.GetItem(i);
    // One question of the upload dialogue: the wait for the colon after the question text keeps
    // the answer from going out too early. The CR is sent separately, so an empty answer is a bare
    // CR.
    const auto ask = [&](const std::string& question, const std::string& answer) {
        m_engine.WaitFor1(question.c_str(), false);
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText(answer.c_str(), true);
        m_engine.SendText("\r", true);
    };
    // Armed before the command, as the host starts the transfer on its own once it has the file
    // name.
    GetPatrolTransfer()->ArmUpload(e.m_strPath);
    m_engine.SendText((std::string("UPL TYPE:") + UploadType(e.m_dwFlags) + " PROT:BPL\r").c_str(), true);
    ask(t.dataName, e.m_szTitle);
    ask(t.confirm, "1");
    ask(t.searchKey, e.m_strText);
    ask(t.confirm, "1");
    // Search keys the host does not take are asked for again: none then.
    if (m_engine.WaitFor2(t.remarks.c_str(), t.searchKey.c_str(), false) == 1) {
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText("\r", true);
        m_engine.WaitFor1(t.remarks.c_str(), false);
    }
    m_engine.WaitFor1("\n", false);
    int32_t bytes = 0;
    // Sends the composed text as the remarks, which "/POST" closes.
    m_engine.SendTextFile(&scan.list, &e, scan.cursor.m_szHandle, bytes);
    m_engine.SendText("/POST\r", true);
    ask(t.item, "1");
    m_engine.WaitFor1(t.fileName.c_str(), false);
    m_engine.WaitFor1(t.colon.c_str(), false);
    // The host files it under the name given: the file's own, not where it lies here.
    m_engine.SendText(GetFileNamePart(e.m_strPath).c_str(), true);
    m_engine.SendText("\r", false);  // the host starts the transfer at once
    m_engine.WaitFor1("LIB>", false);
    m_engine.Navigation().m_bLibMenuDone = true;
    // The end of a transfer lengthens the receive limit by 180000 ms. With the library prompt
    // here, the usual limit applies again.
    block.m_dwRecvTimeout = block.m_dwTimeout.load();
    if (block.GetStatus() != PATROL_OK)
        return Step::End;
    // Kept reserved until now: an upload that failed is tried again next time.
    PatrolRemoveReservation(&scan.list, &e, i);
    // The entry after the removed one now has index i, so the step back cancels the loop's ++i:
    // after removing 7 the walk continues at 7. scan.pending needs no correction, as it can only
    // name an earlier entry. The reference e must not be used from here on.
    --i;
    return Step::Next;
}

int CLibraryProcedure::AnswerKeeperCommand(ItemCursor& cursor, const char* const* answers, int count,
                                           int passwordAt)
{
    // Six flags, one for each answer, so count may be at most 6.
    const bool p[] = {false, false, false, false, false, false};
    int r = m_engine.WaitForStrings(count, answers, p, false, nullptr);
    if (r != passwordAt)
        return r;
    AnswerPasswordPromptChecked(m_engine, cursor);
    // Only the password slot changes, to the text of a rejection. The other answers keep their
    // indexes, so callers read the result alike whether or not a password was asked for.
    std::vector<const char*> again(answers, answers + count);
    again[static_cast<size_t>(passwordAt)] = Texts().badPassword.c_str();
    r = m_engine.WaitForStrings(count, again.data(), p, false, nullptr);
    if (r == passwordAt) {
        ReportWrongMaintenancePassword(m_engine, cursor);
        return -1;
    }
    return r;
}

void CLibraryProcedure::Maintain(Scan& scan, int32_t i)
{
    const LibraryTexts& t = Texts();
    const CItem& e = *scan.list.GetItem(i);
    const int32_t action = e.m_nReserve;
    // Cleared before the command goes out, so a command that is refused or breaks off is not
    // repeated by the next patrol.
    ChangeSharedEntry(scan.list, i, [](CItem& entry) { entry.m_nReserve = -1; });
    const char* command = action == ENTRY_RSV_PUBLISH ? "OPE" : action == ENTRY_RSV_HOLD ? "CLO" : "DEL";
    m_engine.SendText(Numbered(command, e.m_nNumber).c_str(), true);
    // The order carries meaning: 0 to 2 are the host's agreement, 3 is the password prompt and 4
    // to 5 say there is no such file. A rejected password comes back as -1 and enters neither
    // branch below.
    const char* answers[] = {t.registered.c_str(), t.released.c_str(), t.deleted.c_str(),
                             t.password.c_str(),   t.badNumber.c_str(), t.noSuch.c_str()};
    const int r = AnswerKeeperCommand(scan.cursor, answers, 6, 3);
    if (r >= 0 && r <= 2) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", true);
        // The stored flags follow only if the line held through the confirmation. A deleted entry
        // stays in the list with its mark and loses the hold flag.
        if (m_engine.m_pBlock->GetStatus() == PATROL_OK) {
            ChangeSharedEntry(scan.list, i, [action](CItem& entry) {
                if (action == ENTRY_RSV_PUBLISH)
                    entry.SetFlags(0, FILE_ON_HOLD);
                else if (action == ENTRY_RSV_HOLD)
                    entry.SetFlags(FILE_ON_HOLD, FILE_ON_HOLD);
                else
                    entry.SetFlags(FILE_DELETED, FILE_ON_HOLD | FILE_DELETED);
            });
        }
    } else if (r > 2) {
        PatrolStatusText(IDS_FILE_NOT_FOUND, e.m_szTitle);
    }
    NotifyItemList(&scan.list, i);
    // Awaited after each outcome, including a refusal, so the next entry starts at the library
    // prompt.
    m_engine.WaitFor1("LIB>", false);
}

void CLibraryProcedure::Rename(Scan& scan, int32_t i)
{
    const LibraryTexts& t = Texts();
    const CItem& e = *scan.list.GetItem(i);
    ChangeSharedEntry(scan.list, i, [](CItem& entry) { entry.m_nReserve = -1; });
    m_engine.SendText(Numbered("CHA", e.m_nNumber).c_str(), true);
    const char* answers[] = {t.changeItem.c_str(), t.password.c_str(), t.badNumber.c_str(), t.noSuch.c_str()};
    const int r = AnswerKeeperCommand(scan.cursor, answers, 4, 1);
    // Copied because the entry's m_strText is cleared below, after the dialogue has used it.
    const std::string name = e.m_strText;
    const auto answer = [&](const char* text) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(text, true);
    };
    if (r == 0) {
        answer("1\r");  // the data name
        m_engine.WaitFor1(t.current.c_str(), false);
        answer(name.c_str());
        m_engine.SendText("\r", true);
        // The confirmation is awaited only after a real name; an empty one sends a bare CR and
        // goes straight on to leaving the menu.
        if (!name.empty()) {
            m_engine.WaitFor1(t.confirmLine.c_str(), false);
            answer("1\r");
        }
        answer("E\r");
        answer("1\r");
        const bool renamed = !name.empty() && m_engine.m_pBlock->GetStatus() == PATROL_OK;
        // The title changes only after a complete dialogue, but the proposed name is dropped
        // either way, like the reservation.
        ChangeSharedEntry(scan.list, i, [&](CItem& entry) {
            if (renamed)
                entry.SetTitle(name.c_str());
            entry.m_strText.clear();
        });
    } else if (r > 1) {
        PatrolStatusText(IDS_FILE_NOT_FOUND, e.m_szTitle);
    }
    NotifyItemList(&scan.list, i);
    m_engine.WaitFor1("LIB>", false);
}
