/*
 * Walks the reserved posts of a place, brings the host to the matching editor, sends the text and
 * turns the entry into a message; the reverse path lists a text at the host and stores it.
 * SendMaintenanceTexts loads the list and runs the walk, SendText holds the editor dialog for one
 * entry, and ReachEditor picks the menu path by the place's kind and number. The owner menu object
 * is shared: its state tells where the host stands, and its kept text gives the key of the welcome
 * mail. The session status is tested at the end of a dialog, so an entry isn't marked sent after a
 * broken one.
 */
#include "patrol/OwnerTexts.h"

#include <cstdio>

#include "patrol/AutoPatrol.h"
#include "patrol/CommRequestTable.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/HostPrompts.h"
#include "patrol/OwnerMenu.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/EntryReservations.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_PLACE_UNREACHABLE = 28722;
constexpr uint32_t IDS_HELLO_TOO_LONG = 28753;
constexpr int32_t kHelloMessage = 16;
constexpr int32_t kWelcomeMail = 17;

// The host's words in CP932, converted once, since they are compared with the bytes it sends.
// Those with a leading newline match just at the start of a line, so the same word inside a line
// doesn't end the wait.
struct TextTexts {
    std::string opening = Utf8ToCp932("ｵｰﾌﾟﾆﾝｸﾞ ﾒｯｾｰｼﾞ");
    std::string sysopMenu = Utf8ToCp932("3:保守メッセージ");
    std::string item = Utf8ToCp932("変更項目");
    std::string welcome = Utf8ToCp932("歓迎メール");
    std::string currentTitle = Utf8ToCp932("\n題名（現在）:");
    std::string confirm = Utf8ToCp932("確認");
    std::string sendRecord = Utf8ToCp932("送信簿表示");
    std::string helloEditor = Utf8ToCp932("/Dで削除 改行で終了)");
    std::string oldText = Utf8ToCp932("\n〓");
    std::string editorMark = Utf8ToCp932("〓");
    std::string newText = Utf8ToCp932("終了は行頭で/E");
    std::string correct = Utf8ToCp932("修正");
    std::string correctLine = Utf8ToCp932("\n修正");
    std::string change = Utf8ToCp932("変更");
    std::string registerText = Utf8ToCp932("登録");
    std::string changeLine = Utf8ToCp932("\n変更");
    std::string registerLine = Utf8ToCp932("\n登録");
    std::string current = Utf8ToCp932("現在 :");
    std::string edit = Utf8ToCp932("編集");
};

const TextTexts& Texts()
{
    static const TextTexts t;
    return t;
}

// Covers 11 to 16, the hello message included. The host's item is the number less ten, so 11 is
// item 1 and 16 is item 6. The welcome mail, 17, is left out because it has its own item in the
// owner menu.
bool IsMaintenanceMessage(int32_t kind, int32_t number)
{
    return kind == KIND_OWNER_MESSAGE && number >= 11 && number <= kHelloMessage;
}

// The format must hold a single %d; an int needs at most 11 characters, so the buffer has room for
// a short ending as well.
std::string Numbered(const char* format, int32_t n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(n));
    return buf;
}

}  // namespace

int32_t COwnerTexts::ForEachReservedPost(CItemArray& list, const HostSessionBlock& block,
                                         const std::function<Post(int32_t)>& step)
{
    int32_t pending = -1;
    const int32_t first = list.m_nFirstReserved;
    // A start index of -1 means nothing is reserved and begins at the count, so the loop doesn't
    // run. Other values below 1 begin at 1, so index 0 isn't visited; 4 begins at 4.
    for (int32_t i = first < 1 ? (first == -1 ? list.GetCount() : 1) : first; i < list.GetCount(); ++i) {
        CItem* entry = list.GetItem(i);
        if (entry->m_nReserve == -1)
            continue;
        const bool post = entry->m_nReserve == ENTRY_RSV_POST;
        // Entries passed over here stay reserved and so count for the returned index. After the
        // session breaks the walk still goes on, but just to find that index.
        if (!post || (entry->m_dwFlags & ITEM_SKIP_ONCE) != 0 || block.GetStatus() != PATROL_OK) {
            // The mark is used up only while the session is good; after a break it stays for the
            // next patrol.
            if (post && (entry->m_dwFlags & ITEM_SKIP_ONCE) != 0 && block.GetStatus() == PATROL_OK) {
                list.SetItemFlags(i, 0, ITEM_SKIP_ONCE);
                list.m_bModified = 1;
            }
            if (pending == -1)
                pending = i;
            continue;
        }
        const Post done = step(i);
        // Sent and Dropped leave the index alone, so the step must have removed those reservations
        // itself. If entry 2 holds another kind of reservation, 3 is sent and 4 is kept, the
        // result is 2.
        if ((done == Post::Kept || done == Post::Stop) && pending == -1)
            pending = i;
        if (done == Post::Stop)
            break;
    }
    return pending;
}

bool COwnerTexts::HasPostToSend(const CItemArray& list)
{
    const int32_t first = list.m_nFirstReserved;
    // Same start rule as the walk, so both look at the same entries.
    for (int32_t i = first < 1 ? (first == -1 ? list.GetCount() : 1) : first; i < list.GetCount(); ++i) {
        const CItem* entry = list.GetItem(i);
        if (entry->m_nReserve == ENTRY_RSV_POST && (entry->m_dwFlags & ITEM_SKIP_ONCE) == 0)
            return true;
    }
    return false;
}

void COwnerTexts::MarkTextSent(CItemArray& list, int32_t index, int lines, int32_t bytes, int32_t offset,
                               const std::string& title)
{
    CItem* entry = list.GetItem(index);
    ItemCursor sent;
    sent.m_nIndex = index;
    sent.m_pItem = entry;
    sent.m_pList = &list;
    // The report goes out before the fields change, while the entry still has its reservation and
    // its old title.
    SendComm<KAV_COMM_RESERVEDSENT>({&sent});
    entry->m_ftTime = GetLocalFileTime();
    entry->m_nNew = lines;
    entry->m_nReserve = -1;
    entry->m_dwFlags |= ITEM_READ;
    entry->m_nNumber = 0;
    entry->m_nRef2 = -1;
    // Length and offset say where the body lies in the place's body file, so they must come from
    // the same sending.
    entry->m_nLength = bytes;
    entry->m_nOffset = offset;
    entry->m_nKind = KIND_MESSAGE;
    SafeStrCopyN(entry->m_szTitle, title.c_str(), sizeof entry->m_szTitle);
    // Taken down once for the one reservation removed above; a second call for the same entry
    // would make the count wrong.
    list.DecUnsentCount();
    list.m_bModified = 1;
    NotifyItemList(&list, index);
}

int COwnerTexts::SendMaintenanceTexts(ItemCursor& place)
{
    CKavDoc* doc = m_engine.m_pDoc;
    CItemArray* tree = m_engine.m_pPlaceTree;
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK || !doc || !place.m_pItem ||
        (place.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) == 0)
        return 0;
    // Only the keeper's places hold owner texts: elsewhere a reserved mail to
    // the SYSOP would lose its reservation here instead of being sent.
    const int32_t forum = m_menu.ForumOf(place);
    if (forum < 0 || (tree->GetFlags(forum) & FORUM_MAINTAINED) == 0)
        return 0;
    // The contents loaded here are released at the end, and no path between the two returns early.
    CItemArray* list = doc->LoadContents2(place.m_pItem);
    if (!list)
        return 0;
    int result = 0;
    const int32_t pending = ForEachReservedPost(*list, *m_engine.m_pBlock, [&](int32_t i) {
        const Post done = SendText(place, *list, i);
        if (done == Post::Sent)
            result = 1;
        return done;
    });
    // After a broken session the old start index stays. It isn't later than the walk's result, so
    // the next walk just passes again over entries that have been dealt with.
    if (m_engine.m_pBlock->GetStatus() == PATROL_OK)
        list->SetFirstReservedIndex(pending);
    doc->ReleaseContents(list);
    return result;
}

COwnerTexts::Post COwnerTexts::SendText(ItemCursor& place, CItemArray& list, int32_t index)
{
    const TextTexts& t = Texts();
    HostSessionBlock& block = *m_engine.m_pBlock;
    const int32_t kind = place.m_pItem->m_nKind;
    const int32_t number = place.m_pItem->m_nNumber;
    const bool hello = kind == KIND_OWNER_MESSAGE && number == kHelloMessage;
    // The default title for guides; ReachEditor replaces it for the welcome mail alone.
    std::string title = t.opening;
    const Editor editor = ReachEditor(place, list, index, title);
    // Refused means ReachEditor has already removed the reservation, so the walk goes on. A
    // failure to get to the editor ends the walk with the entry still reserved.
    if (editor != Editor::Reached)
        return editor == Editor::Refused ? Post::Dropped : Post::Stop;
    // Remembered because the editor for an existing text closes with a different dialog than the
    // one for a new text.
    bool replaced = false;
    if (hello) {
        m_engine.WaitFor1(t.helloEditor.c_str(), false);
    } else if (m_engine.WaitFor2(t.oldText.c_str(), t.newText.c_str(), false) == 0) {
        // The host shows the old text: it is deleted and the new one inserted.
        replaced = true;
        m_engine.SendText("D\r", true);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1-999\r", true);
        m_engine.WaitFor1(t.oldText.c_str(), false);
        m_engine.SendText("I\r", true);
    }
    m_engine.WaitFor1("\n", false);
    // Tested before the body file is opened, so a broken session doesn't get that far.
    if (block.GetStatus() != PATROL_OK)
        return Post::Stop;
    const int32_t offset = PatrolOpenBodyFile(place.m_pItem);
    int32_t bytes = 0;
    const int lines = m_engine.SendTextFile(&list, list.GetItem(index), place.m_pItem->m_szTitle, bytes);
    bool refused = false;
    if (hello) {
        // The hello message is a single line: the host either asks for confirmation, answered with
        // 1, or shows its editor line again.
        if (m_engine.WaitFor2(HOST_PROMPT_COLON, t.helloEditor.c_str(), false) == 0) {
            m_engine.SendText("1\r", true);
        } else {
            // The host asks again: the line is too long. It stays as it was.
            m_engine.WaitFor1("\n", false);
            m_engine.SendText("\r", false);
            PatrolStatus(IDS_HELLO_TOO_LONG);
            refused = true;
        }
    } else {
        m_engine.SendText("/E\r", true);
        // The dialog after "/E" has three forms. A replaced text returns to the editor's mark and
        // needs "E"; a new text with lines gets the question about corrections, where 2 goes on; a
        // new text without lines skips that question.
        if (replaced) {
            m_engine.WaitFor1(t.oldText.c_str(), false);
            m_engine.SendText("E\r", true);
        } else if (lines > 0) {
            m_engine.WaitFor1(t.correct.c_str(), false);
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            m_engine.SendText("2\r", true);
        }
        // The host asks about a change or a registration, depending on whether a text was there
        // before; 1 accepts either.
        m_engine.WaitFor2(t.change.c_str(), t.registerText.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", true);
    }
    // Maintenance messages return to the list of items, which "E" leaves; the other kinds come
    // straight to the ">" prompt.
    if (IsMaintenanceMessage(kind, number)) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("E\r", true);
    }
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    // One test at the end covers the whole dialog: if any wait failed on a broken session, the
    // entry stays reserved and is sent again later.
    if (block.GetStatus() != PATROL_OK)
        return Post::Stop;
    // Comes after the closing dialog, so a refused hello line still leaves the host at its ">"
    // prompt for the next step.
    if (refused)
        return Post::Kept;
    // A maintenance message takes the title of its place. Guides keep the default title, and the
    // welcome mail has the one chosen in ReachEditor.
    const std::string stored = IsMaintenanceMessage(kind, number) ? place.m_pItem->m_szTitle : title;
    MarkTextSent(list, index, lines, bytes, offset, stored);
    return Post::Sent;
}

COwnerTexts::Editor COwnerTexts::ReachEditor(ItemCursor& place, CItemArray& list, int32_t index, std::string& title)
{
    const TextTexts& t = Texts();
    const int32_t kind = place.m_pItem->m_nKind;
    const int32_t number = place.m_pItem->m_nNumber;
    if (kind == KIND_MAIL_TO_ID) {
        // Going to the place leaves the owner menu, so the state is reset first; otherwise a later
        // Reach would believe the host was still there.
        m_menu.m_nState = COwnerMenu::OUTSIDE;
        std::string menu;
        if (m_engine.GoToPlace(place, &menu) != 0)
            return Editor::Failed;
        // Without this item in the menu the text can't be delivered here, so the reservation is
        // removed instead of being tried on every patrol.
        if (menu.find(t.sysopMenu) == std::string::npos) {
            PatrolStatusText(IDS_PLACE_UNREACHABLE, place.m_pItem->m_szTitle);
            list.SetReservationId(index, -1);
            NotifyItemList(&list, index);
            return Editor::Refused;
        }
        m_engine.SendText("3\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        m_engine.SendText("1\r", true);
        return Editor::Reached;
    }
    if (!m_menu.Reach(place, COwnerMenu::MENU))
        return Editor::Failed;
    if (kind == KIND_CONFERENCE_FOLDER || kind == KIND_LIBRARY_FOLDER) {
        // The two folders differ just in the first menu number; the steps to their guide are the
        // same after it.
        m_engine.SendText(kind == KIND_CONFERENCE_FOLDER ? "3\r" : "4\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        m_engine.SendText("3\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        m_engine.SendText("1\r", true);
        return Editor::Reached;
    }
    if (IsMaintenanceMessage(kind, number)) {
        m_engine.SendText("2\r", true);
        m_engine.WaitFor1(t.item.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        // Place number 14, for example, sends "4".
        m_engine.SendText(Numbered("%d\r", number - 10).c_str(), true);
        return Editor::Reached;
    }
    if (kind != KIND_OWNER_MESSAGE || number != kWelcomeMail)
        return Editor::Failed;
    // The new title is the entry's; the host keeps its current one when it is empty.
    std::string current;
    const std::string entryTitle = list.GetTitle(index);
    if (!ChooseWelcomeMail(entryTitle, &current))
        return Editor::Failed;
    // With an empty entry title the host's current title is used, and with both empty the default
    // stays.
    title = !entryTitle.empty() ? entryTitle : !current.empty() ? current : title;
    return Editor::Reached;
}

bool COwnerTexts::ChooseWelcomeMail(const std::string& title, std::string* current)
{
    const TextTexts& t = Texts();
    const std::string& menu = m_menu.m_strMaintMenu;
    // The item's key is read from the menu text, not fixed. In a line such as "5:歓迎メール" the word
    // is found at 2, and the byte two before it, "5", is sent. A position below 2 has no room for
    // a key and would index before the text.
    const size_t at = menu.find(t.welcome);
    if (at == std::string::npos || at < 2)
        return false;
    m_engine.SendText((std::string(1, menu[at - 2]) + "\r").c_str(), true);
    // The host shows the current title if there is one. It is captured up to the carriage return,
    // and then the input prompt is still to come; without a title that prompt has already been
    // met.
    if (m_engine.WaitFor2(HOST_PROMPT_COLON, t.currentTitle.c_str(), false) == 1) {
        std::string shown;
        m_engine.CaptureUntil1(shown, "\r");
        if (current)
            *current = shown;
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    }
    m_engine.SendText(title.c_str(), true);
    m_engine.SendText("\r", true);
    // An empty title sends a bare return, which leaves the host's title as it is, and no
    // confirmation follows.
    if (!title.empty()) {
        m_engine.WaitFor1(t.confirm.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("1\r", true);
    }
    m_engine.WaitFor1(t.sendRecord.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("\r", true);
    // False also when the session broke on the way, so the caller doesn't go on to wait for the
    // editor.
    return m_engine.m_pBlock->GetStatus() == PATROL_OK;
}

int COwnerTexts::FetchMaintenanceText(ItemCursor& place)
{
    const TextTexts& t = Texts();
    const int32_t kind = place.m_pItem->m_nKind;
    const int32_t number = place.m_pItem->m_nNumber;
    // Reach is tested last, so a place of the wrong kind or number sends nothing to the host.
    if (kind != KIND_OWNER_MESSAGE || number < 11 || number > kWelcomeMail || !m_menu.Reach(place, COwnerMenu::MENU))
        return 0;
    const std::string title = place.m_pItem->m_szTitle;
    if (number == kWelcomeMail) {
        // The empty title keeps the one at the host, since fetching must not change it.
        if (!ChooseWelcomeMail(std::string(), nullptr))
            return 0;
    } else {
        m_engine.SendText("2\r", true);
        m_engine.WaitFor1(t.item.c_str(), false);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(Numbered("%d\r", number - 10).c_str(), true);
    }
    if (number == kHelloMessage) {
        m_engine.WaitFor1(t.current.c_str(), false);
        std::string line;
        const int r = m_engine.CaptureUntil1(line, "\r\n");
        m_engine.WaitFor1(t.helloEditor.c_str(), false);
        m_engine.SendText("\r", false);
        // Stored only when the line's end was seen, so a line cut off by a failed capture doesn't
        // replace the stored text.
        if (r == 0)
            m_engine.StoreCapturedText(line, place.m_pItem, 0, 0, title, false);
    } else if (m_engine.WaitFor2(t.oldText.c_str(), t.newText.c_str(), false) == 0) {
        m_engine.SendText("L\r", true);
        m_engine.WaitFor1("\n", false);
        std::string text;
        std::string line;
        // The listing ends at the line that begins with the edit prompt, and the collected text is
        // stored there. A line "0012Hello" adds "Hello" and a line break; one shorter than four
        // bytes is passed over. If the capture fails first, the loop ends and nothing is stored.
        while (m_engine.CaptureUntil1(line, "\r\n") >= 0) {
            if (line.compare(0, t.edit.size(), t.edit) == 0) {
                m_engine.StoreCapturedText(text, place.m_pItem, 0, 0, title, false);
                break;
            }
            // Each line comes after its four-byte line number.
            if (line.size() >= 4)
                text += line.substr(4) + "\r\n";
        }
        m_engine.WaitFor1(t.editorMark.c_str(), false);
        m_engine.SendText("E\r", true);
        m_engine.WaitFor2(t.changeLine.c_str(), t.registerLine.c_str(), false);
        // 2 declines the change, where SendText answers 1, so reading leaves the host's text as it
        // was.
        m_engine.SendText("2\r", true);
    } else {
        // No text at the host: nothing to correct either, so the host may ask
        // straight whether to register.
        m_engine.SendText("/E\r", false);
        // 0 is the question about corrections. Its 2 goes on to the registration question, and the
        // 2 after that declines registering an empty text.
        if (m_engine.WaitFor3(t.correctLine.c_str(), t.changeLine.c_str(), t.registerLine.c_str(), false) == 0) {
            m_engine.SendText("2\r", true);
            m_engine.WaitFor2(t.changeLine.c_str(), t.registerLine.c_str(), false);
        }
        m_engine.SendText("2\r", true);
    }
    // The welcome mail wasn't opened through the list of items, so there is no such list to leave.
    if (number != kWelcomeMail) {
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("E\r", true);
    }
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    return m_engine.m_pBlock->GetStatus() == PATROL_OK ? 1 : 0;
}
