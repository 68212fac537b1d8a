/*
 * Opens a forum's maintenance menu on the host and moves between its submenus. Reach is driven by
 * m_nState: from OUTSIDE it has Enter travel to the forum and log in with the stored password,
 * otherwise it goes on from the menu level already open. Both work on the forum that holds the
 * given place, so a place inside a forum serves as well as the forum itself.
 */
#include "patrol/OwnerMenu.h"

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/Navigation.h"
#include "patrol/OwnerRecords.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;

struct MenuTexts {
    std::string password = Utf8ToCp932("パスワード");
    std::string menu = Utf8ToCp932("\n保守");
    std::string notice = Utf8ToCp932("\n◆");
};

const MenuTexts& Texts()
{
    static const MenuTexts t;
    return t;
}

}  // namespace

// Gives -1 without a document too, so Enter's test for a negative index also covers its later uses
// of m_pDoc.
int32_t COwnerMenu::ForumOf(const ItemCursor& place) const
{
    return m_engine.m_pDoc ? m_engine.m_pDoc->FindForumOf(place.m_nIndex) : -1;
}

std::string COwnerMenu::KeyOf(const ItemCursor& place) const
{
    const int32_t forum = ForumOf(place);
    return forum >= 0 ? m_engine.m_pPlaceTree->GetPathName(forum) : std::string();
}

int COwnerMenu::Enter(ItemCursor& place)
{
    const MenuTexts& t = Texts();
    const int32_t forum = ForumOf(place);
    if (forum < 0)
        return NAV_UNREACHABLE;
    ItemCursor at;
    m_engine.SetCursor(at, forum);
    m_engine.m_pDoc->ResolvePatrolCursor(at);
    if (const int r = m_engine.GoToPlace(at))
        return r;
    const ForumPasswords passwords = ReadForumPasswords(m_engine.m_pDoc, KeyOf(place));
    if (!passwords.found)
        return NAV_UNREACHABLE;
    // Checked before "SOM" goes out, so the host is not left waiting at a password prompt.
    if (passwords.current.empty()) {
        PatrolStatusText(IDS_NO_MAINTENANCE_PASSWORD, place.m_pItem->m_szTitle);
        return NAV_UNREACHABLE;
    }
    m_engine.SendText("SOM\r", true);
    m_engine.WaitFor1(t.password.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    // Not echoed: the host shows a mask for it.
    m_engine.SendText(passwords.current.c_str(), false);
    m_engine.SendText("\r", false);
    const int r = m_engine.WaitFor2(t.menu.c_str(), t.notice.c_str(), false);
    if (r < 0)
        return r;
    // The notice came instead of the menu: the password was refused. Two more prompts are answered
    // with empty lines to get back to ">", where the next command can be sent.
    if (r == 1) {
        for (int n = 0; n < 2; ++n) {
            m_engine.WaitFor1(HOST_PROMPT_COLON, false);
            m_engine.SendText("\r", true);
        }
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        PatrolStatusText(IDS_WRONG_MAINTENANCE_PASSWORD, place.m_pItem->m_szTitle);
        // A status word that ends the patrol takes precedence; with status 0 only this place is
        // given up.
        return m_engine.m_pBlock->GetStatus() ? m_engine.m_pBlock->GetStatus() : NAV_UNREACHABLE;
    }
    const int menu = m_engine.CaptureUntil1(m_strMaintMenu, HOST_PROMPT_GT);
    return menu < 0 ? menu : 0;
}

bool COwnerMenu::Reach(ItemCursor& place, int wanted)
{
    if (m_nState == OUTSIDE) {
        if (Enter(place) != 0)
            return false;
        m_nState = MENU;
    } else if (m_nState > 0 && m_nState != wanted) {
        m_engine.SendText("E\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        m_nState = MENU;
    }
    if (wanted == MEMBERS && m_nState != MEMBERS) {
        m_engine.SendText("5\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
    }
    // Recorded even when a wait failed; the caller learns of that from the result alone.
    m_nState = wanted;
    return m_engine.m_pBlock->GetStatus() == PATROL_OK;
}
