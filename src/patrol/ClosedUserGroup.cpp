/*
 * Visits each place outside the trash whose path begins with the group's and then, when the
 * document asks for it, moves the session on to the main service. Every such place goes to the
 * engine's DoPlace, and the session status is tested before each one, so a failure ends the walk.
 * LeaveGroup sends the exit command and lets WaitForService sort the host's answer, which decides
 * whether a second command or the step into the service follows.
 */
#include "patrol/ClosedUserGroup.h"

#include "patrol/AutoPatrol.h"
#include "patrol/ExploredPlaces.h"
#include "patrol/HostPrompts.h"
#include "patrol/PatrolNotices.h"
#include "patrol/WeeklyNoticesProcedure.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/ItemKinds.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_NEW_UNKNOWN = 18320;  // "新しい未知の場所 '%1' を追加しました"
constexpr const char kGroupPath[] = "_CUG";

struct GroupTexts {
    std::string enter = Utf8ToCp932("1. サービスに入る");
    std::string notice = Utf8ToCp932("◆");
    std::string weekly = Utf8ToCp932("\n今週のお知らせ    NEW");
};

const GroupTexts& Texts()
{
    static const GroupTexts texts;
    return texts;
}

}  // namespace

void CClosedUserGroup::DoClosedUserGroup(ItemCursor& cursor)
{
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return;
    CItemArray* tree = m_engine.m_pPlaceTree;
    m_engine.SetCursor(cursor, 0);
    if (tree->FindByPathName(kGroupPath) < 0) {
        PatrolStatusText(IDS_NEW_UNKNOWN, "CUG");
        CExploredPlaces(m_engine).Add(0, KIND_UNKNOWN_PLACE, 0, "CUG", kGroupPath);
    }
    // In tree order, the places exploring adds on the way too.
    for (int32_t i = 0; i < tree->GetCount() && m_engine.m_pBlock->GetStatus() == PATROL_OK; ++i) {
        const CItem* place = tree->GetItem(i);
        // A search from position 0 is a prefix test, so the group's own place passes along with
        // those below it.
        if ((place->m_dwFlags & ITEM_IN_TRASH) != 0 || place->m_strPath.rfind(kGroupPath, 0) != 0)
            continue;
        m_engine.SetCursor(cursor, i);
        if (m_engine.m_pDoc)
            m_engine.m_pDoc->ResolvePatrolCursor(cursor);
        m_engine.DoPlace(cursor);
    }
    m_engine.SetCursor(cursor, 0);
    if (m_engine.m_pDoc && m_engine.m_pDoc->m_bLeaveCug)
        LeaveGroup(cursor);
}

void CClosedUserGroup::LeaveGroup(ItemCursor& cursor)
{
    const std::string& exit = m_engine.m_pDoc->m_strCugExitCommand;
    m_engine.SendText(((exit.empty() ? std::string("GO KAV") : exit) + "\r").c_str(), true);
    int r = WaitForService();
    if (r == 1) {
        // A notice in place of the offer gets one more try with this command; a second notice
        // gives up below.
        m_engine.SendText("GO KAVEX\r", true);
        r = WaitForService();
    }
    if (r != 0)
        return;  // the patrol goes on where the host left it
    m_engine.SendText("1\r", true);
    if (m_engine.WaitFor2(Texts().weekly.c_str(), HOST_PROMPT_GT, false) == 0)
        m_engine.m_procedures.Get<CWeeklyNoticesProcedure>().WeeklyNoticesAtLogin(m_engine, cursor);
    m_engine.SetCursor(cursor, 0);
}

int CClosedUserGroup::WaitForService()
{
    const GroupTexts& t = Texts();
    const int r = m_engine.WaitFor3(t.enter.c_str(), t.notice.c_str(), HOST_PROMPT_GT, false);
    // The prompt after the offer or the notice is taken off the stream here, or the next wait
    // could mistake it for the answer to the next command.
    if (r == 0 || r == 1)
        m_engine.WaitFor5(HOST_PROMPT_GT, "\nBBS>", HOST_PROMPT_MAIL, HOST_PROMPT_LIB, HOST_PROMPT_FORUM, false);
    return r;
}
