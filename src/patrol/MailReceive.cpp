// Receiving mail: LIS into the received-mail folder, then REA, DOW and DEL as
// the received mails' reservations say.

#include "patrol/MailReceive.h"

#include "framework/UiThreadCall.h"
#include "patrol/AutoPatrol.h"
#include "patrol/HostColumns.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolTransfer.h"
#include "patrol/ReservedWalk.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/PathUtil.h"
#include "store/SharedEntry.h"
#include "store/ShellServices.h"
#include "store/TextUtil.h"
#include "store/UuCode.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr uint32_t IDS_NOT_FOUND = 28714;     // "\"%1\" は見つかりませんでした。既に削除されている可能性があります。"
constexpr uint32_t IDS_SIZE_SKIPPED = 28717;  // "%1 のﾀﾞｳﾝﾛｰﾄﾞはｽｷｯﾌﾟしました。"
constexpr uint32_t IDS_REFUSED = 28754;       // "'%1' は受信できません"

// Lets ParseListLine index the line directly: the type letter is read at index 61 in the NEWMAIL
// form, and the ID is cut from the last 8 characters.
constexpr size_t LIST_LINE_MIN = 74;
constexpr size_t FORWARD_LINE_MIN = 18;

// Host output is compared as code page 932 bytes, so these UTF-8 literals are converted before
// they can serve as patterns.
struct MailTexts {
    std::string listHeader = Utf8ToCp932("識別子\r\n");
    std::string forward = Utf8ToCp932("回送");
    std::string gateway = "INET GATE";
    std::string bplus = "(BPLUS)\r\n";
    std::string refused = Utf8ToCp932("\n◆この");
    std::string bytes = Utf8ToCp932("バイトあります");
    std::string fileName = Utf8ToCp932("ファイル名");
    std::string colon = Utf8ToCp932("：");
    std::string badNumber = Utf8ToCp932("\n◆番号の選択に誤りがあります◆");
    std::string noMail = Utf8ToCp932("\n－あなた宛のメールはありません－");
};

const MailTexts& Texts()
{
    // Built on the first call and kept until the program ends, so the c_str() pointers handed to
    // the wait calls stay valid.
    static const MailTexts texts;
    return texts;
}

// The text between the first `open` and the next `close` after it, and the
// text before `open`; false when the text holds no such pair.
bool SplitBracketed(const std::string& text, char open, char close, std::string& inside, std::string& before)
{
    // For "ABC <xyz>" at is 4 and end is 8, which gives inside "xyz" (8 - 4 - 1 = 3 characters)
    // and before "ABC " with its blank. Without a pair both outputs stay untouched, which
    // ParseGatewayFrom relies on after clearing them.
    const size_t at = text.find(open);
    const size_t end = at == std::string::npos ? std::string::npos : text.find(close, at + 1);
    if (end == std::string::npos)
        return false;
    inside = text.substr(at + 1, end - at - 1);
    before = text.substr(0, at);
    return true;
}

// A gateway mail's "From:" line: the display name and the address.
void ParseGatewayFrom(const std::string& line, std::string& name, std::string& address)
{
    // Skips the six characters of "From: ". Two notations are tried in turn: "Bob <xyz>" has the
    // name before the bracket, "xyz (Bob)" has the address there, hence the swapped arguments in
    // the second call.
    const std::string text = Mid(line, 6);
    name.clear();
    address.clear();
    SplitBracketed(text, '<', '>', address, name);
    if (TrimString(name).empty())
        SplitBracketed(text, '(', ')', name, address);
    // Neither notation gave an address, so the whole text serves as both name and address and
    // neither field is left blank.
    if (TrimString(address).empty()) {
        name = text;
        address = text;
    }
    name = TrimString(name);
    address = TrimString(address);
}

}  // namespace

std::string CMailReceive::SafeBaseName(const std::string& hostName)
{
    // An empty result also passes the dots test below, since find_first_not_of finds nothing in
    // it: "" becomes "MAIL" and ".." becomes "MAIL_".
    std::string name = TrimString(MakeSafeFileName(hostName, false));
    // MakeSafeFileName keeps no separator; a name of dots alone would still name
    // the folder or its parent.
    if (name.find_first_not_of('.') == std::string::npos)
        name = "MAIL" + std::string(name.empty() ? "" : "_");
    return name;
}

bool CMailReceive::ParseListLine(const std::string& line, const std::string& second, bool newmail, CItem& mail)
{
    if (line.size() < LIST_LINE_MIN)
        return false;
    // The ID later goes unquoted into the REA, DOW and DEL commands, so a blank, a control
    // character or a byte outside ASCII makes the line invalid instead of producing a malformed
    // command.
    const std::string id = line.substr(line.size() - 8);
    for (const char c : id)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    // The two list forms place the type letter in different columns. B and N lead to a download
    // when new mail is reserved automatically; M is reserved for reading, which ReadMail then
    // carries out as a download.
    const char letter = line[newmail ? 61 : 29];
    mail.m_nKind = KIND_RECEIVED_MAIL;
    mail.m_dwFlags = letter == 'B' ? MAIL_BINARY : letter == 'N' ? MAIL_MARKED_N : letter == 'M' ? MAIL_MIME : 0;
    mail.m_ftTime = ParseDateTime(Mid(line, 22, 5), PDT_NO_YEAR | PDT_DATE_ONLY);
    // In the NEWMAIL form the title comes from the second line; in the other form it shares the
    // first line with the remaining columns.
    CopyField(mail.m_szTitle, TrimRightString(newmail ? Mid(second, 6) : Mid(line, 31, 40)));
    CopyField(mail.m_szID, id);
    std::string name = TrimRightString(Mid(line, 6, 16));
    // The gateway's name in this column does not tell who wrote the mail, so it is dropped;
    // reading the mail as text takes the sender from its "From:" line.
    if (letter == 'M' || name == Texts().gateway)
        name.clear();
    CopyField(mail.m_szName, name);
    if (newmail)
        mail.m_strText = TrimRightString(Mid(line, 28, 33));
    return true;
}

// Second half of a mark and sweep: the caller first clears ITEM_SEEN_IN_LIST throughout and sets
// it on the mails the host still lists. Whatever is unmarked here loses its ID and reservation and
// becomes MAIL_GONE. Calling this after an incomplete listing would write off mails the host still
// has.
void CMailReceive::MarkAllGone(CItemArray& list)
{
    for (int32_t i = 1; i < list.GetCount(); ++i) {
        const CItem& mail = *list.GetItem(i);
        if (mail.m_nKind != KIND_RECEIVED_MAIL)
            continue;
        const bool gone = (mail.m_dwFlags & ITEM_SEEN_IN_LIST) == 0;
        ChangeSharedEntry(list, i, [gone](CItem& shared) {
            if (gone) {
                shared.m_szID[0] = '\0';
                shared.SetFlags(MAIL_GONE, MAIL_GONE);
                shared.m_nReserve = -1;
            }
            // The mark is dropped from the surviving mails too, as it has meaning only during one
            // listing.
            shared.SetFlags(0, ITEM_SEEN_IN_LIST);
        });
    }
    // The sweep may have cleared the very reservation this index pointed at, so it is searched for
    // anew.
    list.SetFirstReservedIndex(list.FindFirstReserved());
}

bool CMailReceive::ListMail(ItemCursor& cursor, bool autoReserve)
{
    CKavDoc* doc = m_engine.m_pDoc;
    if (!doc || m_engine.GoToPlace(cursor) != 0)
        return false;
    HostSessionBlock& block = *m_engine.m_pBlock;
    m_engine.SendText("LIS\r", true);
    // 0 means the list header came and mail lines follow, 1 means the prompt came without a list,
    // and a negative value means the wait failed.
    const int r = m_engine.WaitFor2(Texts().listHeader.c_str(), HOST_PROMPT_MAIL, false);
    if (r == 1) {
        // Nothing on the host: every stored mail is gone from it.
        if (CItemArray* list = doc->LoadContents2(cursor.m_pItem)) {
            // With the marks cleared and none set afterwards, MarkAllGone treats each received
            // mail in the folder as gone.
            for (int32_t i = 1; i < list->GetCount(); ++i)
                ChangeSharedEntry(*list, i, [&](CItem& shared) { shared.SetFlags(0, ITEM_SEEN_IN_LIST); });
            MarkAllGone(*list);
            doc->ReleaseContents(list);
        }
        doc->ResetReceivedMailState();
        return false;
    }
    if (r < 0)
        return false;
    CItemArray* list = doc->LoadContents2(cursor.m_pItem);
    if (!list) {
        // The host is already sending its list; reading on to the prompt keeps those lines from
        // being taken for the answer to the next command.
        m_engine.WaitFor1("MAIL>", false);
        return false;
    }
    for (int32_t i = 0; i < list->GetCount(); ++i)
        ChangeSharedEntry(*list, i, [&](CItem& shared) { shared.SetFlags(0, ITEM_SEEN_IN_LIST); });

    const bool newmail = doc->m_bMailByNewmail;
    std::vector<CItem> collected;
    std::string line;
    std::string second;
    for (;;) {
        // A nonzero result covers both the prompt that ends the list and a failed read; the status
        // check after the loop tells them apart.
        if (m_engine.ReadLine(line, "MAIL>") != 0)
            break;
        if (newmail && m_engine.ReadLine(second, "MAIL>") != 0)
            break;
        CItem mail;
        if (!ParseListLine(line, second, newmail, mail)) {
            // Setting the status keeps the sweep below from running: mails listed after this line
            // have not been marked yet and would wrongly count as gone.
            block.SetStatusIfOk(PATROL_UNEXPECTED_PROMPT);
            break;
        }
        const int32_t known = list->FindByIDField(mail.m_szID);
        if (known > 0) {
            ChangeSharedEntry(*list, known,
                              [&](CItem& shared) { shared.SetFlags(ITEM_SEEN_IN_LIST, ITEM_SEEN_IN_LIST); });
            continue;
        }
        // A mail already filed in another mail folder is not added to this one a second time.
        if (doc->FindMailInFolders(mail.m_szID))
            continue;
        const bool download = (mail.m_dwFlags & (MAIL_BINARY | MAIL_MARKED_N)) != 0;
        // With autoReserve a "B" or "N" mail gets ENTRY_RSV_DOWNLOAD and others get
        // ENTRY_RSV_READ; without it -1 leaves the mail unreserved.
        mail.m_nReserve = autoReserve ? (download ? ENTRY_RSV_DOWNLOAD : ENTRY_RSV_READ) : -1;
        collected.push_back(std::move(mail));
    }
    // The sweep needs the complete list. After a failure it is skipped, but the new mails
    // collected up to then are still inserted below.
    if (block.GetStatus() == PATROL_OK) {
        MarkAllGone(*list);
        doc->ResetReceivedMailState();
    }
    // The last list line first: the host lists the newest mail first.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        // Stamps the mail with the patrol that listed it; Download compares this number to decide
        // whether the size limit applies.
        it->m_nPatrol = doc->m_nPatrol;
        ItemCursor add;
        add.m_nIndex = 0;
        add.m_pItem = &*it;
        // The mask has to name the fields filled above. IM_TEXT joins it only for the NEWMAIL
        // form, the one in which ParseListLine fills m_strText.
        add.m_dwMask = IM_KIND | IM_RESERVE | IM_FLAGS | IM_TIME | IM_TITLE | IM_ID | IM_NAME | IM_PATROL |
                       (newmail ? IM_TEXT : 0);
        const int32_t index = list->InsertFromCursor(add);
        if (index > 0)
            NotifyItemView(list, index);
    }
    list->m_bModified = 1;
    doc->ReleaseContents(list);
    // A saved field the UI thread serialises: set there, as the banner step does.
    RunOnUiThread([doc] { doc->m_bMailPhaseMark = 1; });
    return !collected.empty();
}

bool CMailReceive::ReadMail(ItemCursor& cursor, uint32_t options)
{
    CKavDoc* doc = m_engine.m_pDoc;
    HostSessionBlock& block = *m_engine.m_pBlock;
    // The place's flag is tested before the list is loaded, so a folder without reservations costs
    // neither a load nor any host traffic.
    if (!doc || block.GetStatus() != PATROL_OK || !cursor.m_pItem ||
        (cursor.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return false;
    CItemArray* list = doc->LoadContents(cursor.m_pItem, false);
    if (!list)
        return false;
    // Opened once for the whole walk, because text bodies and imported MIME files are both stored
    // in it. A failure code becomes the session status, which also ends the mail phase's pass.
    if (const int opened = list->OpenDataFile(0)) {
        block.SetStatusIfOk(opened);
        doc->ReleaseContents(list);
        return false;
    }
    bool did = false;
    // Each handler returns Walk::Next to go on, even for a mail it had to leave, and Walk::End to
    // stop the walk. A read reservation on a MIME mail is routed to Download, and a reservation of
    // another kind is passed over.
    ForEachReservedEntry(*list, block, [&](int32_t i, CItem& mail) {
        Walk w = Walk::Next;
        const bool mime = (mail.m_dwFlags & MAIL_MIME) != 0;
        if (mail.m_nReserve == ENTRY_RSV_READ && !mime)
            w = ReadAsText(cursor, *list, i, options, did);
        else if (mail.m_nReserve == ENTRY_RSV_DOWNLOAD || (mail.m_nReserve == ENTRY_RSV_READ && mime))
            w = Download(cursor, *list, i, options, did);
        else if (mail.m_nReserve == ENTRY_RSV_DELETE)
            w = Delete(cursor, *list, i);
        return w != Walk::End;
    });
    list->CloseDataFile();
    // The first reserved index stays at the first entry that still holds a
    // reservation, whatever left it there (passed over, kept after a failure, or
    // reserved for deletion next time), so that the place's flag stays with it.
    if (block.GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(list->FindFirstReserved());
    doc->ReleaseContents(list);
    return did;
}

// One mail being read as text.
struct CMailReceive::Reading {
    CItemArray& list;
    CItem& mail;
    uint32_t options;
    // Collects the lines in memory, forwarding and header lines included, so that they are written
    // to the data file in one go.
    std::vector<std::string> body;
    std::string name;
    std::string sender;
    FileTime time = 0;
    // Starts at 1 with the header line; forwarding lines are not counted, so the position of a
    // gateway mail's "From:" line does not shift in a forwarded mail.
    int32_t lines = 0;
    bool gateway = false;
    bool uuencoded = false;
};

CMailReceive::Walk CMailReceive::ReadAsText(ItemCursor& cursor, CItemArray& list, int32_t index, uint32_t options,
                                            bool& did)
{
    if (m_engine.GoToPlace(cursor) != 0)
        return Walk::End;
    CItem& mail = *list.GetItem(index);
    const MailTexts& t = Texts();
    m_engine.SendText(("REA " + std::string(mail.m_szID) + "\r").c_str(), false);
    // Moves past the next line end so that the captures below start at the beginning of a line.
    m_engine.WaitFor1("\n", false);
    Reading r{list, mail, options};
    std::string line;
    m_engine.CaptureUntil1(line, "\r\n");
    // Normally this line is empty. Anything else has to be a forwarding line, or the layout is
    // unknown and the columns cut below would hold the wrong text.
    if (!line.empty()) {
        // A forwarded mail: the forwarding line, and a line after it that is not kept.
        if (line.size() < FORWARD_LINE_MIN || !StartsWith(line, t.forward))
            return Walk::End;
        r.body.push_back(line);
        std::string rule;
        m_engine.CaptureUntil1(rule, "\r\n");
    }
    if (m_engine.CaptureUntil1(line, "\r\n") < 0)
        return Walk::End;
    // The forwarding line can also stand here, after the empty line; the header line is then the
    // one that follows it.
    if (line.size() >= FORWARD_LINE_MIN && StartsWith(line, t.forward)) {
        r.body.push_back(line);
        if (m_engine.CaptureUntil1(line, "\r\n") < 0)
            return Walk::End;
    }
    const bool newmail = m_engine.m_pDoc->m_bMailByNewmail;
    // Name, sender and time sit in fixed columns that differ by form: NEWMAIL has them at 6, 24
    // and 58, the other form at 4, 22 and 40.
    r.name = TrimString(newmail ? Mid(line, 6, 18) : Mid(line, 4, 16));
    r.sender = TrimRightString(newmail ? Mid(line, 24, 34) : Mid(line, 22, 12));
    r.time = ParseDateTime(newmail ? Mid(line, 58, 16) : Mid(line, 40, 14), 0);
    r.gateway = r.name == t.gateway;
    r.body.push_back(line);
    r.lines = 1;
    ReadBody(r);

    // What came is stored, also when the line went in the middle of the mail.
    const int64_t offset = list.GetDataPosition();
    const int64_t length = list.WriteBodies(r.body);
    CopyField(mail.m_szName, r.name);
    mail.m_strText = r.sender;
    mail.m_nOffset = static_cast<int32_t>(offset);
    mail.m_nLength = static_cast<int32_t>(length < 0 ? 0 : length);
    mail.m_nNew = r.lines;
    // A time that could not be parsed is 0 and leaves the date from the mail list in place.
    if (r.time != 0)
        mail.m_ftTime = r.time;
    mail.m_nPatrol = m_engine.m_pDoc->m_nPatrol;
    // Deleting now outranks deleting next time: with 0x440 both bits are set and no reservation
    // remains, as ReadBody has already sent DEL. With 0x40 alone the mail is left with
    // ENTRY_RSV_DELETE for a later ReadMail to pass to Delete.
    const bool deleteNext = (options & MAIL_OPT_DELETE_NEXT) != 0 && (options & MAIL_OPT_DELETE_NOW) == 0;
    mail.m_nReserve = deleteNext ? ENTRY_RSV_DELETE : -1;
    if (r.uuencoded)
        ChangeSharedEntry(list, index, [&](CItem& shared) { shared.SetFlags(ITEM_UUENCODED, ITEM_UUENCODED); });
    list.m_bModified = 1;
    list.SetHasUnread();
    NotifyItemList(&list, index);
    did = true;
    return Walk::Next;
}

bool CMailReceive::ReadBody(Reading& r)
{
    bool inBlock = false;
    std::string line;
    for (;;) {
        // 0 is a complete line, 1 the "action:" question at the end of the mail, 2 the "more>"
        // pause between pages, and anything else a failed read.
        const int k = m_engine.ReadLine(line, "action:", "more>");
        if (k == 2) {
            m_engine.SendText("\r", false);
            m_engine.WaitFor1("\n", false);
            continue;
        }
        if (k == 1) {
            // Text standing before "action:" on the same line still belongs to the mail; it is
            // kept but not counted in lines.
            if (!line.empty())
                r.body.push_back(line);
            // The question has to be answered either way before the host returns to MAIL>. DEL
            // removes the mail there, so the entry is flagged MAIL_GONE at once; SAV keeps it.
            if ((r.options & MAIL_OPT_DELETE_NOW) != 0) {
                m_engine.SendText("DEL\r", true);
                // Reading carries no index, so the entry is looked up by its unique ID.
                ChangeSharedEntry(r.list, r.list.FindByUniqueID(r.mail.m_nUID),
                                  [&](CItem& shared) { shared.SetFlags(MAIL_GONE, MAIL_GONE); });
            } else {
                m_engine.SendText("SAV\r", true);
            }
            m_engine.WaitFor1("MAIL>", false);
            return true;
        }
        if (k != 0)
            return false;
        if (r.gateway && r.lines == 4 && StartsWith(line, "From:"))
            ParseGatewayFrom(line, r.name, r.sender);
        // Length and first letter are checked first to spare most lines the full test. The mail
        // counts as uuencoded once a line that is exactly "end" follows the begin line; a begin
        // line alone is not enough.
        if (!inBlock && line.size() > 9 && line[0] == 'b' && IsUuencodeBeginLine(line))
            inBlock = true;
        else if (inBlock && line == "end")
            r.uuencoded = true;
        r.body.push_back(line);
        ++r.lines;
    }
}

CMailReceive::Walk CMailReceive::Download(ItemCursor& cursor, CItemArray& list, int32_t index, uint32_t options,
                                          bool& did)
{
    CItem& mail = *list.GetItem(index);
    IPatrolTransfer* transfer = GetPatrolTransfer();
    if (!transfer) {
        // Without the transfer nothing is asked of the host: the reservation
        // stays for a patrol that can fetch the file.
        m_engine.StepNotDone(Utf8ToCp932("B-Plus転送によるメールの受信 (") + mail.m_szTitle + ")");
        return Walk::Next;
    }
    if (m_engine.GoToPlace(cursor) != 0)
        return Walk::End;
    const MailTexts& t = Texts();
    m_engine.SendText(("DOW " + std::string(mail.m_szID) + " PROT:BPL\r").c_str(), false);
    const int r = m_engine.WaitFor2(t.bplus.c_str(), t.refused.c_str(), false);
    if (r < 0)
        return Walk::End;
    if (r == 1) {
        m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
        PatrolStatusText(IDS_REFUSED, mail.m_szTitle);
        // A refused mail gives up its reservation, so later patrols do not ask for it again.
        mail.m_nReserve = -1;
        list.m_bModified = 1;
        NotifyItemList(&list, index);
        return Walk::Next;
    }
    std::string sizeText;
    m_engine.CaptureUntil1(sizeText, t.bytes.c_str());
    // Text without a leading number yields 0, which cannot exceed the limit, so a mail of unknown
    // size is still fetched.
    const long long size = std::atoll(TrimString(sizeText).c_str());
    // The upper 16 bits of the options hold the limit in units of 1024 bytes: 0x00640100 gives
    // 0x64 = 100, hence 102400 bytes. A mail of exactly that size passes, one of 102401 is
    // skipped.
    const long long limit = static_cast<long long>(options >> 16) * 1024;
    // The limit holds for mails stamped with the current patrol; one listed by an earlier patrol
    // and still reserved is fetched whatever its size.
    if (mail.m_nPatrol == m_engine.m_pDoc->m_nPatrol && (options & MAIL_OPT_SIZE_LIMIT) != 0 && size > limit) {
        m_engine.WaitFor1(t.colon.c_str(), false);
        m_engine.SendText("\r", true);
        m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
        PatrolStatusText(IDS_SIZE_SKIPPED, mail.m_szTitle);
        mail.m_nReserve = -1;
        list.m_bModified = 1;
        NotifyItemList(&list, index);
        return Walk::Next;
    }
    // 0 is the question for a file name, 1 the mail prompt and 2 the ">" prompt; neither prompt
    // offers a file.
    const int offer = m_engine.WaitFor3(t.fileName.c_str(), HOST_PROMPT_MAIL, HOST_PROMPT_GT, false);
    if (offer == 0) {
        m_engine.WaitFor1(t.colon.c_str(), false);
        const bool asFile = mail.m_nReserve == ENTRY_RSV_DOWNLOAD;
        // A mail read as a file goes through the program's own temporary folder,
        // where nobody else can place a file or link under the name.
        // Without it (it could not be made) the member's download folder serves.
        const std::string privateFolder = asFile ? std::string() : GetPrivateTempFolder();
        const std::string folder = privateFolder.empty() ? std::string(m_engine.m_pDoc->m_szDownPath) : privateFolder;
        // The process number and the mail ID keep temporary names apart: process 4321 and ID
        // ABCD1234 give "MMR4321ABCD1234". A real download is named after its title instead.
        const std::string name = asFile ? SafeBaseName(mail.m_szTitle) : "MMR" + std::to_string(::getpid()) + mail.m_szID;
        // Armed before the name is sent, because the host may start the transfer as soon as it has
        // the name. Both sides get the same cleaned name.
        transfer->ArmDownload(folder, SafeBaseName(name));
        m_engine.SendText((SafeBaseName(name) + "\r").c_str(), false);
        // After a failed transfer the host may skip its question.
        const int asked = m_engine.WaitFor2(HOST_PROMPT_COLON, HOST_PROMPT_MAIL, true);
        const std::string path = transfer->TakeReceivedPath();
        // The host answered but no file came. This returns before the reservation, the patrol
        // number or did is changed, so the mail remains due.
        if (asked >= 0 && path.empty())
            return KeepFailedDownload(list, index, asked == 0);
        if (asFile) {
            mail.m_strPath = path;
        } else if (!path.empty()) {
            // Read before the import adds to the data file, so that it gives the place where the
            // imported mail begins.
            mail.m_nOffset = static_cast<int32_t>(list.GetDataLength());
            mail.m_nLength = list.ImportMailFile(path, &mail);
            mail.m_nNew = 1;
            // The content now lies in the data file, so the temporary copy is no longer needed.
            std::filesystem::remove(path);
            list.SetHasUnread();
            NotifyItemList(&list, index);
        }
        mail.m_nPatrol = m_engine.m_pDoc->m_nPatrol;
        // The host asks what to do with the mail after the transfer: "1" deletes it there, hence
        // MAIL_GONE, and "2" keeps it.
        if ((options & MAIL_OPT_DELETE_NOW) != 0) {
            m_engine.SendText("1\r", true);
            ChangeSharedEntry(list, index, [&](CItem& shared) { shared.SetFlags(MAIL_GONE, MAIL_GONE); });
        } else {
            m_engine.SendText("2\r", true);
        }
        // The reservation is settled only once the prompt is back; if the wait fails, the mail
        // stays reserved.
        if (m_engine.WaitFor1(HOST_PROMPT_MAIL, false) < 0)
            return Walk::End;
        const bool deleteNext = (options & MAIL_OPT_DELETE_NEXT) != 0 && (options & MAIL_OPT_DELETE_NOW) == 0;
        mail.m_nReserve = deleteNext ? ENTRY_RSV_DELETE : -1;
        list.m_bModified = 1;
        NotifyItemList(&list, index);
        did = true;
        return Walk::Next;
    }
    if (offer == 2) {
        // Leaves the ">" prompt so that the next command finds the host at its mail prompt again.
        m_engine.SendText("E\r", true);
        m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
    }
    PatrolStatusText(IDS_NOT_FOUND, mail.m_szTitle);
    list.m_bModified = 1;
    NotifyItemList(&list, index);
    did = true;
    return Walk::Next;
}

CMailReceive::Walk CMailReceive::KeepFailedDownload(CItemArray& list, int32_t index, bool asked)
{
    // The mail stays on the host and reserved: the next patrol fetches it.
    if (asked) {
        // "2" keeps the mail on the host; "1" would delete it although no file has arrived here.
        m_engine.SendText("2\r", true);
        if (m_engine.WaitFor1(HOST_PROMPT_MAIL, false) < 0)
            return Walk::End;
    }
    const CItem& mail = *list.GetItem(index);
    m_engine.ReportFailedStep("'" + std::string(mail.m_szTitle) + Utf8ToCp932("' の受信"),
                              Utf8ToCp932("B-Plus転送でﾌｧｲﾙを受け取れませんでした"));
    NotifyItemList(&list, index);
    return Walk::Next;
}

CMailReceive::Walk CMailReceive::Delete(ItemCursor& cursor, CItemArray& list, int32_t index)
{
    CItem& mail = *list.GetItem(index);
    // A mail swept by MarkAllGone has an empty ID and nothing to delete on the host; just its
    // entry is updated below.
    if (mail.m_szID[0] != '\0') {
        if (m_engine.GoToPlace(cursor) != 0)
            return Walk::End;
        const MailTexts& t = Texts();
        m_engine.SendText(("DEL " + std::string(mail.m_szID) + "\r").c_str(), false);
        // Only the confirmation question, result 0, needs the "1". The other two answers say that
        // the host has no such mail, which ends the same way: the entry is marked gone.
        if (m_engine.WaitFor3(HOST_PROMPT_COLON, t.badNumber.c_str(), t.noMail.c_str(), false) == 0)
            m_engine.SendText("1\r", false);
        m_engine.WaitFor1(HOST_PROMPT_MAIL, false);
    }
    // Checked before the entry is touched: if the session failed, the delete reservation stays and
    // the mail is not marked gone.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return Walk::End;
    ChangeSharedEntry(list, index, [&](CItem& shared) { shared.SetFlags(MAIL_GONE, MAIL_GONE); });
    mail.m_nReserve = -1;
    list.m_bModified = 1;
    NotifyItemList(&list, index);
    return Walk::Next;
}
