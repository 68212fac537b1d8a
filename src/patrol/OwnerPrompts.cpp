/*
 * Holds both sides of two password dialogs with the host: the setup menu of the own patio and the
 * maintenance password of a forum. Each answer goes out after a wait for the host's prompt, so the
 * order of waits and sends mirrors the host's own dialog and can't be changed on one side alone.
 * Passwords come from the document behind the engine, and missing or refused ones are reported in
 * the patrol's status text. A caller answers a forum's prompt first and runs the rejection dialog
 * when the host then refuses.
 */
#include "patrol/OwnerPrompts.h"

#include <string>

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/Navigation.h"
#include "patrol/PatrolNotices.h"
#include "platform/Codepage.h"
#include "store/ItemArray.h"
#include "store/KavDoc.h"

namespace {

constexpr uint32_t IDS_WRONG_MAINTENANCE_PASSWORD = 28735;  // "'%1' の保守ﾊﾟｽﾜｰﾄﾞが間違っている可能性があります"
constexpr uint32_t IDS_NO_MAINTENANCE_PASSWORD = 28743;     // "'%1' の保守ﾊﾟｽﾜｰﾄﾞが設定されていません"

const std::string& OwnPatioName()
{
    static const std::string name = Utf8ToCp932("自分のﾊﾟﾃｨｵ");
    return name;
}

// The record of the forum the place lies in; none outside a kept forum.
const MaintenanceRecord* ForumRecord(CAutoPatrol& engine, const ItemCursor& cursor, int32_t* forum)
{
    // The forum index is written even when the result is null, so a caller can tell a place
    // outside a forum from a forum without a record.
    CKavDoc* doc = engine.m_pDoc;
    *forum = doc ? doc->FindForumOf(cursor.m_nIndex) : -1;
    if (*forum < 0)
        return nullptr;
    return doc->LookupMaintenanceRecord(engine.m_pPlaceTree->GetPathName(*forum).c_str());
}

}  // namespace

int COwnerPrompts::EnterPatioSetup()
{
    CKavDoc* doc = m_engine.m_pDoc;
    const std::string password = doc ? doc->m_OwnMaintenance.m_szPassword : std::string();
    // Checked before anything is sent, so a missing password leaves the host at the prompt where
    // it stood.
    if (password.empty()) {
        PatrolStatusText(IDS_NO_MAINTENANCE_PASSWORD, OwnPatioName().c_str());
        return NAV_UNREACHABLE;
    }
    static const std::string passwordWord = Utf8ToCp932("パスワード");
    static const std::string setup = Utf8ToCp932("\n設定");
    static const std::string notice = Utf8ToCp932("\n◆");
    m_engine.SendText("SETUP\r", true);
    m_engine.WaitFor1(passwordWord.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText(password.c_str(), false);
    m_engine.SendText("\r", false);
    // Both texts start with a newline, so they match just at the start of a line. The result is 0
    // for the setup menu, 1 for the notice of a refusal and negative for a status word.
    const int r = m_engine.WaitFor2(setup.c_str(), notice.c_str(), false);
    if (r < 0)
        return r;
    if (r == 1) {
        // A refused password leaves two questions open. Empty answers bring the host back to its
        // ">" prompt, where the next command can be sent.
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("\r", true);
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText("\r", true);
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        PatrolStatusText(IDS_WRONG_MAINTENANCE_PASSWORD, OwnPatioName().c_str());
        return NAV_UNREACHABLE;
    }
    const int gt = m_engine.WaitFor1(HOST_PROMPT_GT, false);
    // A prompt found gives an index of zero or more, which becomes 0; a negative status word
    // passes through.
    return gt < 0 ? gt : 0;
}

void COwnerPrompts::AnswerPasswordPromptChecked(const ItemCursor& cursor)
{
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    int32_t forum = -1;
    const MaintenanceRecord* record = ForumRecord(m_engine, cursor, &forum);
    if (!record || record->m_szPassword.empty()) {
        PatrolStatusText(IDS_NO_MAINTENANCE_PASSWORD, cursor.m_pItem ? cursor.m_pItem->m_szTitle : "");
    } else {
        m_engine.SendText(record->m_szPassword.c_str(), false);
    }
    // Sent with or without a password, because the host is waiting at its prompt and the dialog
    // can't go on without a line.
    m_engine.SendText("\r", false);
}

void COwnerPrompts::ReportWrongMaintenancePassword(const ItemCursor& cursor)
{
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("\r", false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("\r", false);
    int32_t forum = -1;
    // The record itself isn't needed here, just the forum index for the title; outside a forum the
    // title is empty.
    ForumRecord(m_engine, cursor, &forum);
    const char* title = forum >= 0 ? m_engine.m_pPlaceTree->GetTitle(forum) : "";
    PatrolStatusText(IDS_WRONG_MAINTENANCE_PASSWORD, title);
}
