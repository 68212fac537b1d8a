// The logged-in steps of a full patrol and the dispatch of places by kind.

#include "patrol/AutoPatrol.h"

#include "framework/AppState.h"
#include "framework/Messages.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolPriority.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <cstring>
#include <string_view>

// What the banner reported, for the steps after it.
struct PatrolBanner {
    bool newMail = false;
    bool unreadMail = false;
    bool welcomeSeen = false;
    bool weeklyNoticesDone = false;  // the weekly-notice step set the terminal options itself
    bool collecting = true;
    bool clearNext = false;
    std::string opening;
};

namespace {

// Status texts of these steps.
constexpr uint32_t IDS_LOGIN_SUCCEEDED = 16858;   // "ﾛｸﾞｲﾝに成功しました"
constexpr uint32_t IDS_BAD_PASSWORD = 28685;      // "ﾊﾟｽﾜｰﾄﾞが間違っています"
constexpr uint32_t IDS_DOUBLE_LOGIN = 28712;      // "二重ﾛｸﾞｲﾝです"
constexpr uint32_t IDS_LOGIN_FAILED = 28718;      // "ﾛｸﾞｲﾝできませんでした"
constexpr uint32_t IDS_LOGOUT_MATCHED = 30208;    // "実際の前回ﾛｸﾞｱｳﾄとVeluminによる前回ﾛｸﾞｱｳﾄと時刻が一致しています。"
constexpr uint32_t IDS_LOGOUT_DIFFERS = 30209;    // "ﾛｸﾞｱｳﾄ時刻が一致していません。%1"
constexpr uint32_t IDS_LOGOUT_UNKNOWN = 30210;    // "前回自動巡回で終了していないので、... %1"
constexpr uint32_t IDS_NEW_MAIL = 30211;          // "新しいﾒｰﾙが届いています"
constexpr uint32_t IDS_PLACE_PASSED_OVER = 30300; // "'%1' はこの版では巡回しません"
constexpr uint32_t IDS_STEP_NOT_DONE = 30301;     // "%1 はこの版では行いません"

// Flags of the service root read here.
constexpr uint32_t ROOT_HANDLE_CHANGE = 0x40000;
constexpr uint32_t ROOT_NO_MAIL_IN_OPENING = 0x80000000u;  // every new member's root has it
// A weekly-notice place with an unread notice.
constexpr uint32_t WEEKLY_UNREAD = 0x10000000;

// The banner's texts, in the host's Shift-JIS.
struct BannerTexts {
    std::string passwordError = " Password ERROR";
    std::string doubleLogin = Utf8ToCp932("◆二重ログインです◆");
    std::string serviceBusy = Utf8ToCp932("現在、サービスは大変混雑しています。後ほどのご利用をお願いします。");
    std::string mailArrived = Utf8ToCp932("通届いています");
    std::string mailUnread = Utf8ToCp932("通届いています（未読分");
    std::string welcome = Utf8ToCp932("ようこそKAVEX SERVEへ");
    std::string allRights = " All Rights Reserved";
    std::string weeklyNew = Utf8ToCp932("今週のお知らせ    NEW");
    std::string lastLogout = Utf8ToCp932("前回LOG OUT");  // 11 bytes
    std::string topSuffix = "   TOP";
};

const BannerTexts& Texts()
{
    static const BannerTexts texts;
    return texts;
}

bool Contains(const std::string& line, const std::string& text)
{
    return line.find(text) != std::string::npos;
}

bool StartsWith(const char* text, std::string_view prefix)
{
    return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// The four terminal options the patrol needs: no form feeds, no menu lines, no
// paging, and the delimiter lines the listings are read by.
constexpr const char* kTerminalOptions[] = {"SET FF OFF\r", "SET MEN OFF\r", "SET PAG OFF\r", "SET DLM ON\r"};

}  // namespace

// ---- The one table of place procedures

const CAutoPatrol::PlaceProcedureEntry CAutoPatrol::PlaceProcedures[PLACE_PROCEDURE_COUNT] = {
    {KIND_PATIO, &CAutoPatrol::DeferPatio},
    {KIND_CONFERENCE_FOLDER, &CAutoPatrol::PassOverPlace},  // forum and patio procedure
    {KIND_LIBRARY_FOLDER, &CAutoPatrol::DoLibraryFolderPlace},
    {KIND_ANNOUNCEMENTS, &CAutoPatrol::PassOverPlace},  // announcements
    {KIND_FORUM_BOARD, &CAutoPatrol::PassOverPlace},    // board of a forum
    {KIND_SENT_MAIL_FOLDER, &CAutoPatrol::DoSentMailFolderPlace},
    {KIND_BILLING, &CAutoPatrol::DoBillingPlace},
    {KIND_WEEKLY_NOTICES, &CAutoPatrol::DoWeeklyNoticesPlace},
    {KIND_CLIPPING, &CAutoPatrol::DoClippingPlace},
    {KIND_BOARD, &CAutoPatrol::DoExploredBoardPlace},
    {KIND_UNKNOWN_PLACE, &CAutoPatrol::DoUnknownPlacePlace},
    {KIND_MAIL_TO_ID, &CAutoPatrol::DoMailToIdPlace},
    {KIND_MAINTENANCE, &CAutoPatrol::DoMaintenancePlace},
};

CAutoPatrol::PlaceProcedure CAutoPatrol::FindPlaceProcedure(int32_t kind)
{
    for (const PlaceProcedureEntry& entry : PlaceProcedures) {
        if (entry.kind == kind)
            return entry.procedure;
    }
    return nullptr;
}

// ---- The session

void CAutoPatrol::DoSession(ItemCursor& cursor)
{
    if (m_pBlock->GetStatus() != PATROL_OK)
        return;
    m_bLogoutMatched = false;
    PatrolBanner banner;
    SetCursor(cursor, 0);
    ReadBanner(cursor, banner);

    // The mail list may have changed since the last patrol unless the host says
    // nothing new came and nobody logged in between.
    if (m_pDoc && !banner.unreadMail && !m_bLogoutMatched)
        m_pDoc->m_bMailPhaseMark = 0;
    if (banner.opening.size() > 6) {
        // TODO: stored as the root's opening message once captured host texts are
        // kept (CAutoPatrol::StoreOpeningMessage).
        m_strOpeningMessage = banner.opening;
    }
    if (!banner.weeklyNoticesDone)
        SetTerminalOptions();
    // TODO: the closed user group's procedure (CAutoPatrol::DoClosedUserGroup).
    if (!banner.welcomeSeen && m_pBlock->GetStatus() == PATROL_OK)
        StepNotDone(Utf8ToCp932("閉域ユーザーグループ"));
    if (m_pBlock->GetStatus() != PATROL_OK)
        return;
    PatrolStatus(IDS_LOGIN_SUCCEEDED);

    SetCursor(cursor, 0);
    DoAccountSteps(cursor);
    DoMailPhase(cursor, banner);

    const int32_t count = m_pPlaceTree ? m_pPlaceTree->GetCount() : 0;
    for (int32_t i = 0; i < count && m_pBlock->GetStatus() == PATROL_OK; ++i) {
        const CItem* place = m_pPlaceTree->GetItem(i);
        // Places of closed user groups are visited from the group's own step.
        if ((place->m_dwFlags & ITEM_IN_TRASH) != 0 || StartsWith(place->m_strPath.c_str(), "_CUG"))
            continue;
        SetCursor(cursor, i);
        DoPlace(cursor);
    }
    // Patios last, in the order met, through the forum and patio procedure (the
    // conference folder's); it returns at once once the status word is set.
    const PlaceProcedure forumAndPatio = FindPlaceProcedure(KIND_CONFERENCE_FOLDER);
    for (const int32_t index : m_listDeferred) {
        SetCursor(cursor, index);
        (this->*forumAndPatio)(cursor);
    }
    SetCursor(cursor, 0);
}

void CAutoPatrol::ReadBanner(ItemCursor& cursor, PatrolBanner& banner)
{
    const BannerTexts& t = Texts();
    const CItem* root = m_pPlaceTree && m_pPlaceTree->GetCount() > 0 ? m_pPlaceTree->GetItem(0) : nullptr;
    const bool rootKeepsMailOut = root && (root->m_dwFlags & ROOT_NO_MAIL_IN_OPENING) != 0;
    std::string line;
    for (;;) {
        const int r = ReadLine(line, HOST_FULLWIDTH_GT);
        if (r != 0)
            break;  // the main prompt, or the status word
        bool keep = true;
        if (Contains(line, t.passwordError)) {
            PatrolStatus(IDS_BAD_PASSWORD);
            m_pBlock->SetStatus(PATROL_BAD_PASSWORD);
            break;
        }
        if (Contains(line, t.doubleLogin)) {
            PatrolStatus(IDS_DOUBLE_LOGIN);
            m_pBlock->SetStatus(PATROL_DOUBLE_LOGIN);
            break;
        }
        if (Contains(line, t.serviceBusy)) {
            PatrolStatus(IDS_LOGIN_FAILED);
            m_pBlock->SetStatus(PATROL_LOGIN_FAILED);
            break;
        }
        if (Contains(line, t.mailArrived)) {
            banner.newMail = true;
            if (rootKeepsMailOut)
                keep = false;
            if (Contains(line, t.mailUnread)) {
                banner.unreadMail = true;
                PatrolStatus(IDS_NEW_MAIL);
            }
        }
        if (Contains(line, t.welcome))
            banner.welcomeSeen = true;
        if (banner.clearNext) {
            banner.opening.clear();
            banner.clearNext = false;
        }
        // The opening message starts after the copyright lines.
        if (banner.welcomeSeen && line == t.allRights)
            banner.clearNext = true;
        if (line == t.weeklyNew) {
            // TODO: the weekly notices at login (CAutoPatrol::WeeklyNoticesAtLogin)
            // read the notices here; when they have set the terminal options
            // themselves they say so in weeklyNoticesDone.
            StepNotDone(Utf8ToCp932("今週のお知らせ"));
            break;
        }
        if (line.size() > 30 && line.compare(0, t.lastLogout.size(), t.lastLogout) == 0) {
            const FileTime host = ParseDateTime(std::string_view(line).substr(12), 0);
            if (m_pDoc) {
                const FileTime stored = m_pDoc->m_ftLastLogin;
                if (stored != 0) {
                    if (host != 0 && host == stored) {
                        m_bLogoutMatched = true;
                        PatrolStatus(IDS_LOGOUT_MATCHED);
                    } else if (host != 0) {
                        const std::string both = Utf8ToCp932("実際の前回ﾛｸﾞｱｳﾄ: ") + FormatFileTimeString(0, host) +
                                                 Utf8ToCp932(", Veluminによる前回ﾛｸﾞｱｳﾄ: ") +
                                                 FormatFileTimeString(0, stored);
                        PatrolStatusText(IDS_LOGOUT_DIFFERS, both.c_str());
                    }
                } else {
                    const std::string actual = Utf8ToCp932("実際の前回ﾛｸﾞｱｳﾄ: ") + FormatFileTimeString(0, host);
                    PatrolStatusText(IDS_LOGOUT_UNKNOWN, actual.c_str());
                }
                m_pDoc->m_ftLastLogin = 0;
            }
            if (rootKeepsMailOut)
                keep = false;
        }
        if (line.size() > 10 && line.compare(line.size() - t.topSuffix.size(), t.topSuffix.size(), t.topSuffix) == 0)
            banner.collecting = false;
        // Bounded like a capture: a host that never stops talking cannot grow it.
        if (banner.collecting && keep && banner.opening.size() < CAPTURE_LIMIT) {
            banner.opening += line;
            banner.opening += "\r\n";
        }
    }
}

void CAutoPatrol::SetTerminalOptions()
{
    for (const char* option : kTerminalOptions) {
        SendText(option, false);
        WaitFor1(HOST_PROMPT_GT, false);
    }
}

void CAutoPatrol::DoAccountSteps(ItemCursor& cursor)
{
    const uint32_t rootFlags = cursor.m_pItem ? cursor.m_pItem->m_dwFlags : 0;
    // TODO: the account procedures (password, handle, forum list) replace these.
    if (m_pBlock->m_szNewPassword[0] != '\0')
        StepNotDone(Utf8ToCp932("パスワードの変更"));
    if ((rootFlags & ROOT_HANDLE_CHANGE) != 0)
        StepNotDone(Utf8ToCp932("ハンドルの変更"));
    if ((rootFlags & ROOT_FETCH_FORUM_LIST) != 0)
        StepNotDone(Utf8ToCp932("フォーラム一覧"));
}

void CAutoPatrol::DoMailPhase(ItemCursor& cursor, const PatrolBanner& banner)
{
    // TODO: the mail phase (list, read and download new mail, send reserved
    // mail, the send record, the mail sort) comes with the mail procedures.
    if (m_pBlock->GetStatus() == PATROL_OK)
        StepNotDone(Utf8ToCp932("メールの送受信"));
}

// ---- Dispatch

void CAutoPatrol::DoPlace(ItemCursor& cursor)
{
    if (!cursor.m_pItem)
        return;
    if (const PlaceProcedure procedure = FindPlaceProcedure(cursor.m_pItem->m_nKind))
        (this->*procedure)(cursor);
}

void CAutoPatrol::GetPatrolPriority(ItemCursor& cursor, uint32_t& flags, int32_t& priority, bool peek)
{
    flags = 0;
    priority = PATROL_PRIORITY_NONE;
    CItem* place = cursor.m_pItem;
    if (!place)
        return;
    const CReserve* def = nullptr;
    if (m_pDoc && place->m_nReserve != 0 && place->m_nReserve != -1) {
        if (const CReserveArray* arr = m_pDoc->GetReserveArray(place->m_nKind))
            def = arr->FindById(static_cast<uint32_t>(place->m_nReserve));
    }
    ReserveDefinitionInfo info;
    if (def) {
        info.nOptionFlags = def->m_dwFlags;
        info.nPriority = def->m_nPriority;
    }
    const PatrolPriorityDecision d =
        DecidePatrolPriority(place->m_nReserve, (place->m_dwFlags & ITEM_SKIP_ONCE) != 0, def ? &info : nullptr, peek);
    flags = d.nFlags;
    priority = d.nPriority;
    if (d.bClearPassOver && m_pPlaceTree)
        m_pPlaceTree->SetItemFlags(cursor.m_nIndex, 0, ITEM_SKIP_ONCE);
    if (d.bForgetReserve) {
        place->m_nReserve = -1;
        NotifyPlaceChanged(m_pPlaceTree, cursor.m_nIndex);
    }
}

bool CAutoPatrol::PriorityPasses(int32_t priority) const
{
    return priority <= m_pBlock->m_nPriority.load();
}

bool CAutoPatrol::IsPriorityDue(ItemCursor& cursor)
{
    uint32_t flags = 0;
    int32_t priority = 0;
    GetPatrolPriority(cursor, flags, priority, false);
    return PriorityPasses(priority);
}

bool CAutoPatrol::HasReservations(const ItemCursor& cursor) const
{
    return cursor.m_pItem && (cursor.m_pItem->m_dwFlags & PLACE_HAS_RESERVED) != 0;
}

void CAutoPatrol::SetCursor(ItemCursor& cursor, int32_t index) const
{
    cursor.m_nIndex = index;
    cursor.m_pItem = m_pPlaceTree && index >= 0 && index < m_pPlaceTree->GetCount() ? m_pPlaceTree->GetItem(index)
                                                                                     : nullptr;
    cursor.m_pList = nullptr;
}

namespace {

// Whether a walk of the tree may take another step to i: i is a place, and the
// walk has not taken more steps than there are places (a link loop that came
// in after the load's check must not keep the patrol, and the program's close
// that joins it, waiting for ever).
bool WalkGoesOn(const CItemArray& tree, int32_t i, int32_t& steps)
{
    return i >= 0 && i < tree.GetCount() && steps++ < tree.GetCount();
}

// The forum above a place, or -1.
int32_t FindForumOf(const CItemArray& tree, int32_t index)
{
    if (index < 0 || index >= tree.GetCount())
        return -1;
    int32_t steps = 0;
    for (int32_t i = tree.GetParent(index); i > 0 && WalkGoesOn(tree, i, steps); i = tree.GetParent(i)) {
        if (tree.GetKind(i) == KIND_FORUM)
            return i;
    }
    return -1;
}

}  // namespace

void CAutoPatrol::DeferPatio(ItemCursor& cursor)
{
    m_listDeferred.push_back(cursor.m_nIndex);
}

void CAutoPatrol::DoLibraryFolderPlace(ItemCursor& cursor)
{
    // The owner's maintenance texts and the library list (later procedures).
    const bool reserved = HasReservations(cursor);
    if (IsPriorityDue(cursor) || reserved)
        PassOverPlace(cursor);
    const int32_t folder = cursor.m_nIndex;
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = m_pPlaceTree->GetFirstChild(folder);
         WalkGoesOn(*m_pPlaceTree, i, steps) && m_pBlock->GetStatus() == PATROL_OK; i = m_pPlaceTree->GetNextSibling(i)) {
        if (m_pPlaceTree->GetKind(i) != KIND_LIBRARY)
            continue;
        SetCursor(child, i);
        if (IsPriorityDue(child) || HasReservations(child))
            PassOverPlace(child);  // the file list and the library reservations
    }
    SetCursor(cursor, folder);
}

void CAutoPatrol::DoSentMailFolderPlace(ItemCursor& cursor)
{
    // The folder coded "MAIL" is sent by the mail phase.
    if (std::strcmp(cursor.m_pItem->m_szCode, "MAIL") != 0)
        PassOverPlace(cursor);
}

void CAutoPatrol::DoBillingPlace(ItemCursor& cursor)
{
    if (IsPriorityDue(cursor))
        PassOverPlace(cursor);
}

void CAutoPatrol::DoWeeklyNoticesPlace(ItemCursor& cursor)
{
    const bool due = IsPriorityDue(cursor);
    const bool unread = (cursor.m_pItem->m_dwFlags & WEEKLY_UNREAD) != 0;
    if ((due && unread) || HasReservations(cursor))
        PassOverPlace(cursor);
}

void CAutoPatrol::DoClippingPlace(ItemCursor& cursor)
{
    uint32_t flags = 0;
    int32_t priority = 0;
    GetPatrolPriority(cursor, flags, priority, false);
    if (PriorityPasses(priority))
        PassOverPlace(cursor);  // the folder list
    const int32_t service = cursor.m_nIndex;
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = m_pPlaceTree->GetFirstChild(service);
         WalkGoesOn(*m_pPlaceTree, i, steps) && m_pBlock->GetStatus() == PATROL_OK; i = m_pPlaceTree->GetNextSibling(i)) {
        SetCursor(child, i);
        GetPatrolPriority(child, flags, priority, false);
        const bool passes = PriorityPasses(priority);
        const bool reserved = HasReservations(child);
        if (!passes && !reserved)
            continue;
        if (!reserved && child.m_pItem->m_nNew == 0)
            continue;  // nothing new in the folder
        PassOverPlace(child);  // its titles and articles
    }
    SetCursor(cursor, service);
}

void CAutoPatrol::DoExploredBoardPlace(ItemCursor& cursor)
{
    // Only boards found by exploring carry a "~U" code; the others belong to the
    // procedure of their forum.
    if (!StartsWith(cursor.m_pItem->m_szCode, "~U"))
        return;
    const bool due = IsPriorityDue(cursor);
    if (HasReservations(cursor) || due)
        PassOverPlace(cursor);
}

void CAutoPatrol::DoUnknownPlacePlace(ItemCursor& cursor)
{
    if (IsPriorityDue(cursor))
        PassOverPlace(cursor);
}

void CAutoPatrol::DoMailToIdPlace(ItemCursor& cursor)
{
    const bool reserved = HasReservations(cursor);  // the owner's maintenance texts
    if (IsPriorityDue(cursor) || reserved)
        PassOverPlace(cursor);
}

void CAutoPatrol::DoMaintenancePlace(ItemCursor& cursor)
{
    const int32_t node = cursor.m_nIndex;
    if (FindForumOf(*m_pPlaceTree, node) < 0)
        return;
    PassOverPlace(cursor);  // the maintenance password step runs for every node
    uint32_t flags = 0;
    int32_t priority = 0;
    ItemCursor child;
    int32_t steps = 0;
    for (int32_t i = m_pPlaceTree->GetFirstChild(node);
         WalkGoesOn(*m_pPlaceTree, i, steps) && m_pBlock->GetStatus() == PATROL_OK; i = m_pPlaceTree->GetNextSibling(i)) {
        SetCursor(child, i);
        const int32_t kind = m_pPlaceTree->GetKind(i);
        if (kind == KIND_OWNER_LIST) {
            GetPatrolPriority(child, flags, priority, false);
            if (PriorityPasses(priority))
                PassOverPlace(child);
        } else if (kind == KIND_OWNER_MESSAGE) {
            GetPatrolPriority(child, flags, priority, false);
            PassOverPlace(child);  // its texts are sent whatever the priority
        }
    }
    SetCursor(cursor, node);
}

void CAutoPatrol::PassOverPlace(ItemCursor& cursor)
{
    if (m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem)
        return;
    PatrolStatusText(IDS_PLACE_PASSED_OVER, cursor.m_pItem->m_szTitle);
}

void CAutoPatrol::StepNotDone(const std::string& step)
{
    PatrolStatusText(IDS_STEP_NOT_DONE, step.c_str());
}
