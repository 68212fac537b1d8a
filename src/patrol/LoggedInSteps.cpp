// The logged-in steps of a full patrol and the dispatch of places by kind.

#include "patrol/AutoPatrol.h"

#include "framework/AppState.h"
#include "framework/Messages.h"
#include "framework/UiThreadCall.h"
#include "patrol/AccountSteps.h"
#include "patrol/ClosedUserGroup.h"
#include "patrol/ConferenceProcedure.h"
#include "patrol/HostPrompts.h"
#include "patrol/MailPhase.h"
#include "patrol/PatrolNotices.h"
#include "patrol/PatrolPriority.h"
#include "patrol/PlaceProcedures.h"
#include "patrol/WeeklyNoticesProcedure.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

#include <cstring>
#include <functional>
#include <set>
#include <vector>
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
constexpr uint32_t IDS_STEP_FAILED = 30320;       // "%1。予約のまま次の巡回に残します"

// Flags of the service root read here.
constexpr uint32_t ROOT_NO_MAIL_IN_OPENING = 0x80000000u;  // every new member's root has it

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

// The places the walk of the tree goes to: not those in the trash, and not
// those of closed user groups, which the group's own step visits.
bool IsWalkPlace(const CItem& place)
{
    return (place.m_dwFlags & ITEM_IN_TRASH) == 0 && !StartsWith(place.m_strPath.c_str(), "_CUG");
}

// The walk's places that carry, themselves or below them, a reservation
// this patrol takes: what the patrol bar counts, by their unique ids (the
// rooms a patrol adds move the indexes). Asked without using up a
// reservation (the walk itself decides).
std::set<uint32_t> DueWalkPlaces(CAutoPatrol& patrol, CItemArray* tree)
{
    std::set<uint32_t> due;
    if (tree == nullptr)
        return due;
    const auto passes = [&](int32_t index) {
        ItemCursor at;
        patrol.SetCursor(at, index);
        uint32_t flags = 0;
        int32_t priority = 0;
        patrol.GetPatrolPriority(at, flags, priority, true);
        return patrol.PriorityPasses(priority);
    };
    const int32_t count = tree->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!IsWalkPlace(*tree->GetItem(i)) || FindPlaceProcedureEntry(tree->GetItem(i)->m_nKind) == nullptr)
            continue;
        // Below the place, depth first; every place is taken once in a sound
        // tree, and the bound holds in any other.
        std::vector<int32_t> pending{i};
        for (int32_t steps = 0; !pending.empty() && steps <= count; ++steps) {
            const int32_t at = pending.back();
            pending.pop_back();
            if (passes(at)) {
                due.insert(tree->GetUniqueID(i));
                break;
            }
            for (int32_t c = tree->GetFirstChild(at); c >= 0; c = tree->GetNextSibling(c))
                pending.push_back(c);
        }
    }
    return due;
}

}  // namespace

// ---- The session

void CAutoPatrol::DoSession(ItemCursor& cursor)
{
    if (m_pBlock->GetStatus() != PATROL_OK)
        return;
    m_bLogoutMatched = false;
    PatrolBanner banner;
    SetCursor(cursor, 0);
    ReadBanner(cursor, banner);
    SetCursor(cursor, 0);  // the weekly notices at login moved it

    // The mail list may have changed since the last patrol unless the host says
    // nothing new came and nobody logged in between.
    if (m_pDoc && !banner.unreadMail && !m_bLogoutMatched)
        RunOnUiThread([doc = m_pDoc] { doc->m_bMailPhaseMark = 0; });
    if (banner.opening.size() > 6) {
        m_strOpeningMessage = banner.opening;
        StoreOpeningMessage(banner.opening, cursor.m_pItem, 1, 1);
    }
    if (!banner.weeklyNoticesDone)
        SetTerminalOptions();
    // Without the main service's welcome the login landed in a closed user group.
    if (!banner.welcomeSeen)
        CClosedUserGroup(*this).DoClosedUserGroup(cursor);
    if (m_pBlock->GetStatus() != PATROL_OK)
        return;
    PatrolStatus(IDS_LOGIN_SUCCEEDED);

    SetCursor(cursor, 0);
    DoAccountSteps(cursor);
    DoMailPhase(cursor, banner);

    const int32_t count = m_pPlaceTree ? m_pPlaceTree->GetCount() : 0;
    std::set<uint32_t> due = DueWalkPlaces(*this, m_pPlaceTree);
    const auto dueCount = static_cast<int32_t>(due.size());
    int32_t done = 0;
    // The patrol bar counts a due place as it is entered and once it is left
    // (once, should the walk meet it again).
    const auto visit = [&](int32_t index, const std::function<void()>& run) {
        const bool counted = due.erase(m_pPlaceTree->GetUniqueID(index)) != 0;
        if (counted)
            PostPatrolProgress(done, dueCount, m_pPlaceTree, index);
        run();
        if (counted)
            PostPatrolProgress(++done, dueCount, m_pPlaceTree, -1);
    };
    for (int32_t i = 0; i < count && m_pBlock->GetStatus() == PATROL_OK; ++i) {
        if (!IsWalkPlace(*m_pPlaceTree->GetItem(i)))
            continue;
        SetCursor(cursor, i);
        // A patio is only put aside here; it counts when it is visited.
        if (m_pPlaceTree->GetItem(i)->m_nKind == KIND_PATIO)
            DoPlace(cursor);
        else
            visit(i, [&] { DoPlace(cursor); });
    }
    // Patios last, in the order met, through the forum and patio procedure (the
    // conference folder's); it returns at once once the status word is set.
    IPlaceProcedure& forumAndPatio = m_procedures.Get<CConferenceProcedure>();
    for (const int32_t index : m_listDeferred) {
        SetCursor(cursor, index);
        visit(index, [&] { forumAndPatio.Run(*this, cursor); });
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
            // The host shows the new notices' list at once; what follows it is
            // the notices' own menu, not the rest of the banner.
            banner.weeklyNoticesDone = m_procedures.Get<CWeeklyNoticesProcedure>().WeeklyNoticesAtLogin(*this, cursor);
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
                SetStoredLogoutTime(0);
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

void CAutoPatrol::SetTerminalOptions(bool echo)
{
    for (const char* option : kTerminalOptions) {
        SendText(option, echo);
        WaitFor1(HOST_PROMPT_GT, false);
    }
}

void CAutoPatrol::DoAccountSteps(ItemCursor& cursor)
{
    if (m_pDoc)
        m_pDoc->ResolvePatrolCursor(cursor);  // the root's handle
    CAccountSteps(*this).Run(cursor);
}

void CAutoPatrol::DoMailPhase(ItemCursor& cursor, const PatrolBanner& banner)
{
    CMailPhase(*this).Run(cursor, banner.newMail, banner.unreadMail);
}

// ---- Dispatch

void CAutoPatrol::DoPlace(ItemCursor& cursor)
{
    if (!cursor.m_pItem)
        return;
    if (IPlaceProcedure* procedure = m_procedures.Find(cursor.m_pItem->m_nKind))
        procedure->Run(*this, cursor);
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
        RunOnUiThread([place] { place->m_nReserve = -1; });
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

void CAutoPatrol::PassOverPlace(ItemCursor& cursor)
{
    if (m_pBlock->GetStatus() != PATROL_OK || !cursor.m_pItem)
        return;
    PatrolStatusText(IDS_PLACE_PASSED_OVER, cursor.m_pItem->m_szTitle);
}

void CAutoPatrol::StepNotDone(const std::string& step)
{
    ++m_nFailedSteps;
    PatrolStatusText(IDS_STEP_NOT_DONE, step.c_str());
}

void CAutoPatrol::ReportFailedStep(const std::string& step, const std::string& reason)
{
    ++m_nFailedSteps;
    std::string text = step + Utf8ToCp932("ができませんでした");
    if (!reason.empty())
        text += " (" + reason + ")";
    PatrolStatusText(IDS_STEP_FAILED, text.c_str());
}
