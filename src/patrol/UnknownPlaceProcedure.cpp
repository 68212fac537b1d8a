/*
 * Goes to a place whose kind is not yet known, works out from the host's text what it is, and
 * updates its entry in the place tree to match. ExploreUnknownPlace sorts by the prompt that ended
 * the move; a plain menu goes on to ClassifyMenu, which hands it to ExploreMenu when no known page
 * matches. ExploreMenu records the menu's items as new unknown places below this one, while pages
 * that lead nowhere get their place closed. The steps share the patrol's line and place tree, and
 * name the place by the cursor's index.
 */
#include "patrol/UnknownPlaceProcedure.h"

#include "patrol/AnnouncementProcedure.h"
#include "patrol/AutoPatrol.h"
#include "patrol/BoardProcedure.h"
#include "patrol/ExploredPlaces.h"
#include "patrol/HostPrompts.h"
#include "patrol/MailSendPlace.h"
#include "patrol/Navigation.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PlaceLists.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"
#include "store/TextUtil.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t IDS_FORUM_EXISTS = 1046;        // "選択したﾌｫｰﾗﾑは既に存在します"
constexpr uint32_t IDS_PAID_SERVICE = 16890;       // "'%1' 有料ｻｰﾋﾞｽへの移行を禁止します"
constexpr uint32_t IDS_AT_UNKNOWN = 16891;         // "未知の場所 '%1' へ移動しました"
constexpr uint32_t IDS_WAS_BOARD = 16892;          // "未知の場所 '%1' は掲示板でした"
constexpr uint32_t IDS_WAS_FORUM = 16893;          // "未知の場所 '%1' はﾌｫｰﾗﾑでした"
constexpr uint32_t IDS_WAS_CONFERENCE = 16894;     // "未知の場所 '%1' は電子会議ﾌｫﾙﾀﾞでした"
constexpr uint32_t IDS_WAS_ANNOUNCEMENTS = 16895;  // "未知の場所 '%1' はお知らせでした"
constexpr uint32_t IDS_WAS_LIBRARY = 16896;        // "未知の場所 '%1' はﾗｲﾌﾞﾗﾘ ﾌｫﾙﾀﾞでした"
constexpr uint32_t IDS_NEW_UNKNOWN = 18320;        // "新しい未知の場所 '%1' を追加しました"
constexpr uint32_t IDS_UNREACHABLE = 28722;        // "'%1' へ移動できませんでした"
constexpr uint32_t IDS_EXISTS = 28725;             // "'%1' は既に存在します"
constexpr uint32_t IDS_GO_CHANGED = 28726;         // "GOｺﾏﾝﾄﾞを '%1' に変更しました"
constexpr uint32_t IDS_FORBIDDEN = 28727;          // "'%1' の中への移動は禁止されています。"

constexpr int32_t STEP_UNKNOWN = 213;

// The results of the menu-prompt wait that ended the GO path.
enum PromptAt { AT_MENU = 0, AT_INPUT = 1, AT_MAIL = 2, AT_BOARD = 3, AT_FORUM = 4, AT_ARROW = 6,
                AT_INPUT_ASCII = 7, AT_GETA = 8 };

// A menu's numbered items: the next number's marker is looked for this far.
constexpr int kMarkerLookAhead = 20;
// An item longer than this is no menu item: the parsing stops.
constexpr size_t kNumberedItemMax = 160;
constexpr size_t kChoiceItemMax = 80;
// A forum's GO name is at most this long.
constexpr size_t kGoNameMax = 8;

// The captured host text is searched byte for byte, so these are held in its code page, CP932. A
// leading \n ties a text to the start of a line, and a trailing \r asks that the line end there.
struct ExploreTexts {
    std::string roomHeader = Utf8ToCp932("\n番号　発言 (未読) 　最新　　会議室名");
    std::string libraryHeader = Utf8ToCp932("\n番号　総数　登録済　最新　　ライブラリ名");
    // Host notices after which a place leads nowhere.
    std::vector<std::string> deadEnds = {
        Utf8ToCp932("\n会員情報 (1:パスワード変更  2:会員一覧  3:端末設定  E:終了)"),
        Utf8ToCp932("\n◆このIDでは，本サービスはご利用できません◆"),
        Utf8ToCp932("\n◆カードユーザ以外はご利用いただけません◆"),
        Utf8ToCp932("\n◆現在クリッピングは設定されていません◆"),
        Utf8ToCp932("\n  法人および CUG会員はこのメニューでの変更はできません。"),
        Utf8ToCp932("\n－会議室が最大個数のため登録出来ません－"),
        Utf8ToCp932("\n－現在情報はありません－"),
        Utf8ToCp932("\n◆表示するポイントはありません◆"),
        // A GO word the host does not know: "◆… というサービスはありません◆".
        Utf8ToCp932("というサービスはありません◆")};
    std::string forumEntry = Utf8ToCp932("\n1:フォーラム概要　　2:一時利用　　3:入会手続き");
    std::string titleOpen = Utf8ToCp932("\n＜");
    std::vector<std::string> forumAnnouncements = {Utf8ToCp932("\n1:お知らせ"), Utf8ToCp932("\n*:お知らせ")};
    std::vector<std::string> forumLibrary = {Utf8ToCp932("\n4:データライブラリ"), Utf8ToCp932("\n*:データライブラリ")};
    std::string keyword = Utf8ToCp932("\nキーワード入力 (E:終了)");
    std::string handleForm = Utf8ToCp932("\nハンドルネーム\r");
    std::string registerForm = Utf8ToCp932("\n登録 (1:登録する  2:しない)");
    std::vector<std::string> emptyLineEnds = {Utf8ToCp932("改行で終了"), Utf8ToCp932("改行のみ終了"),
                                              Utf8ToCp932("改行のみ: 変更せず")};
    std::string listByEmptyLine = Utf8ToCp932("\n改行で一覧\r");
    std::string list = Utf8ToCp932("一覧");
    // Plain ASCII: the byte 0x5C is a backslash here and the yen sign on a Japanese terminal.
    std::string paid = "(\\)";
    std::string close = Utf8ToCp932("＞");
    std::string joinMenu = Utf8ToCp932("3:入会手続き\r");
    std::string name = Utf8ToCp932("氏名");
    std::string confirm = Utf8ToCp932("確認");
    std::string registration = Utf8ToCp932("登録");
    std::string registered = Utf8ToCp932("－登録完了－");
};

const ExploreTexts& Texts()
{
    static const ExploreTexts texts;
    return texts;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool ContainsAny(const std::string& text, const std::vector<std::string>& parts)
{
    for (const std::string& p : parts)
        if (Contains(text, p))
            return true;
    return false;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool IsPaid(const CAutoPatrol& patrol, const std::string& text)
{
    return patrol.m_pDoc && patrol.m_pDoc->m_bNoPaidServices && Contains(text, Texts().paid);
}

// With "%2d. " the number 2 gives " 2. " and 12 gives "12. ", the right-aligned form; with "%d:" 2
// gives "2:".
std::string Numbered(const char* format, int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

}  // namespace

void CUnknownPlaceProcedure::Run(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.IsPriorityDue(cursor))
        ExploreUnknownPlace(patrol, cursor);
}

// Compares whole paths without regard to case: a forbidden "abc" stops "ABC" but not "ABC/1". A
// forbidden place is also closed here, so AddFoundPlace can call this for the closing alone.
bool CUnknownPlaceProcedure::IsPlaceAllowed(CAutoPatrol& patrol, int32_t index)
{
    const std::string path = SjisUpper(patrol.m_pPlaceTree->GetPathName(index));
    for (const std::string& forbidden : patrol.m_listForbidden) {
        if (SjisUpper(forbidden) == path) {
            CExploredPlaces(patrol).Close(index, IDS_FORBIDDEN, patrol.m_pPlaceTree->GetPathName(index));
            return false;
        }
    }
    return true;
}

void CUnknownPlaceProcedure::ExploreUnknownPlace(CAutoPatrol& patrol, ItemCursor& cursor)
{
    if (patrol.m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem)
        return;
    const int32_t index = cursor.m_nIndex;
    if (!IsPlaceAllowed(patrol, index))
        return;
    CItem* place = cursor.m_pItem;
    std::string cap;
    // Makes the move and leaves in cap the text that came with it; on a negative result the visit
    // ends with nothing reported or reclassified here.
    const int r = patrol.Navigation().ParseGoTarget(place, &cap);
    patrol.m_pCurrent = place;
    if (r < 0)
        return;
    PatrolStatusText(IDS_AT_UNKNOWN, place->m_szTitle);
    PostPatrolStep(STEP_UNKNOWN);
    const ExploreTexts& t = Texts();
    CExploredPlaces places(patrol);
    // The cases that leave with break share the storing of the page as an opening message below
    // the switch; the others finish the place themselves.
    switch (r) {
    case AT_MAIL:
        places.Close(index, IDS_UNREACHABLE, place->m_szTitle);
        return;
    case AT_BOARD:
        if (places.ChangeKind(index, KIND_BOARD, IDS_WAS_BOARD))
            patrol.m_procedures.Get<CBoardProcedure>().ListBoard(patrol, cursor, 0);
        return;
    case AT_FORUM:
        ConvertToForum(patrol, cursor, cap, 2);
        return;
    case AT_INPUT:
    case AT_INPUT_ASCII:
        InputPrompt(patrol, cursor, cap);
        return;
    case AT_ARROW:
        if (Contains(cap, t.keyword)) {
            patrol.SendText("E\r", true);
            patrol.WaitFor1(HOST_PROMPT_GT, false);
            places.Close(index, 0, {});
            return;
        }
        break;
    case AT_GETA:
        // Two answers lead out of this page, E and then 2; what gets stored is the text captured
        // before them.
        patrol.SendText("E\r", true);
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText("2\r", true);
        patrol.WaitFor1(HOST_PROMPT_GT, false);
        break;
    case AT_MENU:
        ClassifyMenu(patrol, cursor, cap);
        return;
    default:
        break;
    }
    patrol.StoreOpeningMessage(cap, place, 1, 0);
}

// The first match decides, and the general ExploreMenu has to come last. The first of the dead
// ends shows why: its line holds " (1:", so ExploreMenu would split it into places for the
// password change and the member list.
void CUnknownPlaceProcedure::ClassifyMenu(CAutoPatrol& patrol, ItemCursor& cursor, const std::string& cap)
{
    const ExploreTexts& t = Texts();
    const int32_t index = cursor.m_nIndex;
    CExploredPlaces places(patrol);
    if (const size_t at = cap.find(t.roomHeader); at != std::string::npos) {
        places.ChangeKind(index, KIND_CONFERENCE_FOLDER, IDS_WAS_CONFERENCE);
        CPlaceLists(patrol).ParseRoomList(cursor, false, cap, at);
        return;
    }
    AnnouncementLayout layout = AnnouncementLayout::Dated;
    if (size_t at = 0; CAnnouncementProcedure::FindAnnouncementLayout(cap, layout, at)) {
        places.ChangeKind(index, KIND_ANNOUNCEMENTS, IDS_WAS_ANNOUNCEMENTS);
        CAnnouncementProcedure::ParseAnnouncementList(patrol, cursor, 0, cap, at, layout);
        return;
    }
    if (const size_t at = cap.find(t.libraryHeader); at != std::string::npos) {
        places.ChangeKind(index, KIND_LIBRARY_FOLDER, IDS_WAS_LIBRARY);
        CPlaceLists(patrol).ParseLibraryList(cursor, cap, at);
        return;
    }
    if (ContainsAny(cap, t.deadEnds)) {
        places.Close(index, IDS_UNREACHABLE, patrol.m_pPlaceTree->GetPathName(index));
        return;
    }
    if (Contains(cap, t.forumEntry)) {
        ConvertToForum(patrol, cursor, cap, 0);
        return;
    }
    if (Contains(cap, t.titleOpen) && ContainsAny(cap, t.forumAnnouncements) && ContainsAny(cap, t.forumLibrary)) {
        ConvertToForum(patrol, cursor, cap, 5);
        return;
    }
    if (const size_t at = CMailSendPlace::FindMailSendMenu(cap); at != std::string::npos) {
        CMailSendPlace(patrol).MakeMailSendPlace(cursor, cap, at);
        return;
    }
    ExploreMenu(patrol, cursor, cap);
}

// Answers a form with what leads back out of it, then closes the place. The registration form
// differs: it is declined with 2, its text is stored and the place is not closed here.
void CUnknownPlaceProcedure::InputPrompt(CAutoPatrol& patrol, ItemCursor& cursor, const std::string& cap)
{
    const ExploreTexts& t = Texts();
    CExploredPlaces places(patrol);
    const int32_t index = cursor.m_nIndex;
    if (Contains(cap, t.handleForm)) {
        patrol.SendText("\r", true);
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText("\r", true);
        patrol.WaitFor1("\n", false);
        patrol.WaitFor1("\n", false);
        patrol.SendText("/E\r", true);
        patrol.WaitFor1(HOST_PROMPT_GT, false);
    } else if (Contains(cap, t.registerForm)) {
        patrol.SendText("2\r", true);
        patrol.StoreOpeningMessage(cap, cursor.m_pItem, 1, 0);
        return;
    } else {
        // A form that ends at an empty line is left with one; the others with "E".
        patrol.SendText(ContainsAny(cap, t.emptyLineEnds) ? "\r" : "E\r", true);
        // A result of 1 is taken as one more input prompt, which another empty line ends.
        if (patrol.WaitFor2(HOST_PROMPT_GT, "\n:", false) == 1) {
            patrol.SendText("\r", true);
            patrol.WaitFor1(HOST_PROMPT_GT, false);
        }
    }
    // If the line has failed by now the place is left as it is, since the failure says nothing
    // about where it leads.
    if (patrol.m_pBlock->GetStatus() == PATROL_OK)
        places.Close(index, IDS_UNREACHABLE, cursor.m_pItem->m_szTitle);
}

// Takes the title and the GO name from the menu's first line. True lets the caller explore the
// menu, also when there is no such line; false means the place was closed as a paid service.
bool CUnknownPlaceProcedure::ReadTitleLine(CAutoPatrol& patrol, int32_t index, const std::string& cap)
{
    if (cap.size() <= 3 || cap.compare(0, 3, "\n\r\n") != 0)
        return true;
    const size_t end = cap.find_first_of("\r\n", 3);
    const std::string line = cap.substr(3, end == std::string::npos ? std::string::npos : end - 3);
    // The menu's title, four blanks and its GO name of one to eight characters.
    const size_t from = line.size() > 12 ? line.size() - 12 : 0;
    // Four blanks and eight characters make twelve, so the search starts twelve from the end.
    // "NEWS MENU    NEWS" has 17 characters: the search starts at 5, finds the blanks at 9 and
    // splits the line into "NEWS MENU" and "NEWS". A name of nine characters is not found.
    const size_t q = line.find("    ", from);
    if (q == std::string::npos || q + 4 >= line.size())
        return true;
    CItemArray* tree = patrol.m_pPlaceTree;
    CExploredPlaces places(patrol);
    const std::string title = TrimString(line.substr(0, q));
    std::string goName = TrimString(line.substr(q + 4));
    // The line shows the bare name, while the tree keeps such places under a prefix: "ABC" becomes
    // "_CUG/ABC".
    if (StartsWith(tree->GetPathName(index), "_CUG"))
        goName = "_CUG/" + goName;
    if (!title.empty())
        places.Rename(index, title);
    if (!goName.empty() && goName != tree->GetPathName(index)) {
        // If a place with this path exists already, this one keeps its old path, so that a look-up
        // by path stays unambiguous.
        if (tree->FindByPathName(goName) >= 0) {
            PatrolStatusText(IDS_EXISTS, goName.c_str());
        } else {
            places.SetPath(index, goName);
            PatrolStatusText(IDS_GO_CHANGED, goName.c_str());
        }
    }
    if (IsPaid(patrol, title)) {
        places.Close(index, IDS_PAID_SERVICE, title);
        return false;
    }
    return true;
}

// Records the menu's items as child places and stores the text above them as the opening message.
// Three forms are tried in turn; cap is a copy because it is cut down between them.
void CUnknownPlaceProcedure::ExploreMenu(CAutoPatrol& patrol, ItemCursor& cursor, std::string cap)
{
    const int32_t index = cursor.m_nIndex;
    CItem* place = cursor.m_pItem;
    // Comes before the items are added: it may change the place's path, from which AddFoundPlace
    // builds the paths of the children.
    if (!ReadTitleLine(patrol, index, cap))
        return;
    std::string opening = cap;
    // Holds opening by reference, so each call stores it as cut down so far.
    const auto store = [&] { patrol.StoreOpeningMessage(opening, place, 1, 0); };

    // Numbered lines: " 1. " at a line's start, then "%2d. " for the next ones.
    if (const size_t first = cap.find("\n 1. "); first != std::string::npos) {
        size_t start = first + 5;
        size_t firstEnd = cap.size();
        for (int n = 1;;) {
            size_t at = std::string::npos;
            int next = 0;
            // The lowest number found wins, and gaps are allowed: with items 1 and 3, m = 2 finds
            // nothing and m = 3 ends item 1. The search begins at the current item, so earlier
            // text cannot match.
            for (int m = n + 1; m <= n + kMarkerLookAhead && at == std::string::npos; ++m) {
                at = cap.find(Numbered("%2d. ", m), start);
                next = m;
            }
            // A stretch this long means that the match was no menu marker. Items added before it
            // stay in the tree.
            if (at != std::string::npos && at - start > kNumberedItemMax) {
                store();
                return;
            }
            const size_t end = at == std::string::npos ? cap.size() : at;
            AddFoundPlace(patrol, index, n, cap.substr(start, end - start));
            if (n == 1)
                firstEnd = end;
            if (at == std::string::npos)
                break;
            n = next;
            start = at + 4;
        }
        // first is the line feed before item 1; one less also drops the character in front of it,
        // the carriage return of a CR LF pair.
        opening = cap.substr(0, first > 0 ? first - 1 : 0);
        cap.resize(firstEnd);  // the later forms see only what the first item left
    }
    // One line of choices: " (1:", then "%d:" for the next ones up to "E:" or ")".
    if (const size_t first = cap.find(" (1:"); first != std::string::npos) {
        size_t start = first + 4;
        size_t firstEnd = cap.size();
        for (int n = 1;;) {
            size_t end = std::string::npos;
            int next = 0;
            bool last = false;
            // The closing "E:" or ")" is looked for as soon as the next number is missing, so a
            // gap in the numbers is bridged only where neither follows. " (1:Read  2:List  E:End)"
            // gives Read, ended by "2:", then List, ended by "E:", which also ends the loop.
            for (int m = n + 1; m <= n + kMarkerLookAhead; ++m) {
                if (const size_t at = cap.find(Numbered("%d:", m), start); at != std::string::npos) {
                    if (at - start > kChoiceItemMax) {
                        store();
                        return;
                    }
                    end = at;
                    next = m;
                    break;
                }
                size_t stop = cap.find("E:", start);
                if (stop == std::string::npos)
                    stop = cap.find(')', start);
                if (stop != std::string::npos) {
                    end = stop;
                    last = true;
                    break;
                }
            }
            // With neither a number nor a closing mark ahead, the rest of the capture is the last
            // item.
            if (end == std::string::npos) {
                end = cap.size();
                last = true;
            }
            AddFoundPlace(patrol, index, n, cap.substr(start, end - start));
            if (n == 1)
                firstEnd = end;
            if (last)
                break;
            n = next;
            start = end + 2;
        }
        opening = cap.substr(0, first);
        cap.resize(firstEnd);
    }
    // A list the host shows at an empty line.
    if (const size_t at = cap.find(Texts().listByEmptyLine); at != std::string::npos) {
        opening = cap.substr(0, at > 0 ? at - 1 : 0);
        // Number 0 cannot clash with the items of the other two forms, which count from 1.
        AddFoundPlace(patrol, index, 0, Texts().list);
    }
    store();
}

// Records one menu item as a child whose path is the parent's path and the item's number, such as
// "NEWS/3". A later visit finds it again by that path, so a known item is renamed and not added
// twice.
void CUnknownPlaceProcedure::AddFoundPlace(CAutoPatrol& patrol, int32_t parent, int32_t number,
                                           const std::string& itemText)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    CExploredPlaces places(patrol);
    const std::string text = TrimString(itemText.substr(0, itemText.find('\r')));
    const std::string path = tree->GetPathName(parent) + "/" + std::to_string(number);
    if (const int32_t known = tree->FindByPathName(path); known >= 0) {
        PatrolStatusText(IDS_EXISTS, path.c_str());
        places.Rename(known, text);
        if (IsPaid(patrol, text))
            places.Close(known, IDS_PAID_SERVICE, text);
        else
            NotifyPlaceChanged(tree, known);
        return;
    }
    PatrolStatusText(IDS_NEW_UNKNOWN, text.c_str());
    const int32_t added = places.Add(parent, KIND_UNKNOWN_PLACE, number, text, path);
    if (added < 0)
        return;
    if (IsPaid(patrol, text))
        places.Close(added, IDS_PAID_SERVICE, text);
    else
        IsPlaceAllowed(patrol, added);
}

// Turns the place into a forum with its rooms, applies for membership if the page offers it,
// stores the opening text and visits the rooms. With no title line, a GO name that is too long or
// a forum that exists already, the place is closed instead. dropLast goes to StoreOpeningMessage
// unless the application replaces it.
void CUnknownPlaceProcedure::ConvertToForum(CAutoPatrol& patrol, ItemCursor& cursor, const std::string& cap,
                                            int dropLast)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    const int32_t index = cursor.m_nIndex;
    CItem* place = cursor.m_pItem;
    if (place->m_nKind == KIND_FORUM)
        return;
    const ExploreTexts& t = Texts();
    CExploredPlaces places(patrol);
    places.ForgetReservation(index);
    const bool closed = StartsWith(place->m_strPath, "_CUG");
    // The title line "＜short name＞ GO name".
    const size_t open = cap.rfind(t.titleOpen);
    // Starts at the last title line in the capture and runs on to the capture's end, so the names
    // still have to be cut out of it.
    const std::string line = open == std::string::npos ? std::string() : cap.substr(open + t.titleOpen.size());
    // A plain byte search could match the second byte of one character together with the first
    // byte of the next.
    const size_t gt = FindAtCharBoundary(line, t.close);
    if (gt == std::string::npos) {
        places.Close(index, 0, {});
        return;
    }
    const std::string shortName = line.substr(0, gt);
    std::string goName;
    // Under _CUG the GO name stays empty, which passes the length test and skips the search for an
    // existing forum. Elsewhere " GO FABC or FXYZ\r" comes down to "FABC".
    if (!closed) {
        goName = line.substr(gt + t.close.size());
        goName.resize(std::min(goName.find('\r'), goName.find(" or ")));
        goName = TrimString(goName);
        // The title line says "GO" before the name, as the forum entry reads it.
        if (goName.rfind("GO ", 0) == 0)
            goName = TrimString(goName.substr(3));
    }
    // Stays -1 when the name is too long or the forum exists; a failed MakeForum is treated the
    // same, and all of them end in the closing below.
    int32_t firstRoom = -1;
    if (goName.size() <= kGoNameMax) {
        if (!goName.empty() && tree->FindByCodeAndKind(goName.c_str(), KIND_FORUM) >= 0)
            PatrolStatus(IDS_FORUM_EXISTS);
        else
            firstRoom = places.MakeForum(index, shortName, goName);
    }
    PatrolStatusText(IDS_WAS_FORUM, place->m_szTitle);
    if (firstRoom < 0) {
        places.Close(index, 0, {});
        return;
    }
    NotifyPlaceChanged(tree, index);
    if (patrol.m_pDoc)
        patrol.m_pDoc->ResolvePatrolCursor(cursor);

    std::string opening = cap;
    int skipFirst = 1;
    int trailing = dropLast;
    if (Contains(cap, t.joinMenu)) {
        // Not a member yet: the membership application, then the forum's pages.
        patrol.SendText("3\r", false);
        // Each question is awaited by a word of its text and then by the colon, so that a colon
        // sent earlier is not taken for its prompt.
        patrol.WaitFor1(t.name.c_str(), false);
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText(cursor.m_szHandle, false);
        patrol.SendText("\r", false);
        patrol.WaitFor1(t.confirm.c_str(), false);
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText("1\r", false);
        patrol.WaitFor1(t.registration.c_str(), false);
        patrol.WaitFor1(HOST_PROMPT_COLON, false);
        patrol.SendText("1\r", false);
        patrol.WaitFor1(t.registered.c_str(), false);
        // The entry page is dropped here, and what SkipForumIntro puts in opening is stored in its
        // place.
        opening.clear();
        const int r = patrol.SkipForumIntro(opening);
        skipFirst = 0;
        trailing = r == 0 ? 0 : 5;
    }
    if (!opening.empty())
        patrol.StoreOpeningMessage(opening, place, skipFirst, trailing);
    // The terminal settings come before the rooms; on any result but 0 no room is visited.
    if (patrol.Navigation().ForumTerminalSettings(place) != 0)
        return;
    VisitForumRooms(patrol, firstRoom);
}

// The forum's standard rooms, each once through its own step, from the first.
void CUnknownPlaceProcedure::VisitForumRooms(CAutoPatrol& patrol, int32_t firstRoom)
{
    CItemArray* tree = patrol.m_pPlaceTree;
    // A cursor of its own, so that the caller's stays on the forum.
    ItemCursor room;
    int32_t steps = 0;
    // The status is tested before each room, so a lost line ends the walk instead of running
    // through the rooms that remain.
    for (int32_t i = firstRoom; tree->WalkGoesOn(i, steps) && patrol.m_pBlock->GetStatus() == PATROL_OK;
         i = tree->GetNextSibling(i)) {
        patrol.SetCursor(room, i);
        if (patrol.m_pDoc)
            patrol.m_pDoc->ResolvePatrolCursor(room);
        switch (tree->GetKind(i)) {
        case KIND_ANNOUNCEMENTS:
            patrol.m_procedures.Get<CAnnouncementProcedure>().ListAnnouncements(patrol, room, 0);
            break;
        case KIND_FORUM_BOARD: {
            CBoardProcedure& board = patrol.m_procedures.Get<CBoardProcedure>();
            // Unlike a board that the move itself ended at, a forum's board has to be entered
            // before it is listed. One that cannot be reached is passed over and the walk goes on.
            if (board.EnterBoard(patrol, room) != NAV_UNREACHABLE)
                board.ListBoard(patrol, room, 0);
            break;
        }
        case KIND_CONFERENCE_FOLDER:
            CPlaceLists(patrol).RefreshRoomList(room, false);
            break;
        case KIND_LIBRARY_FOLDER:
            CPlaceLists(patrol).RefreshLibraryList(room);
            break;
        case KIND_MAIL_TO_ID:
            CMailSendPlace(patrol).DoMailSendPlace(room);
            break;
        default:
            break;
        }
    }
}
