/*
 * Works through a forum's maintenance menus as a dialogue with the host: send a menu choice, wait
 * for the expected text, capture what follows and store it under the list's item. The two entry
 * points are the password change and the dispatch of one owner list by number. The menu object
 * brings the host to the right menu first, and most procedures end by waiting for a prompt so that
 * the next one can start there. Flags in the navigation object say whether applicants or quitters
 * are waiting, and the block's status tells whether the line held.
 */
#include "patrol/ForumMaintenance.h"

#include <cstdio>

#include "patrol/AutoPatrol.h"
#include "patrol/HostPrompts.h"
#include "patrol/MaintenanceRecords.h"
#include "patrol/Navigation.h"
#include "patrol/OwnerMenu.h"
#include "patrol/OwnerRecords.h"
#include "patrol/PatrolNotices.h"
#include "patrol/RefusedIds.h"
#include "platform/Codepage.h"
#include "store/DateTime.h"
#include "store/ItemArray.h"
#include "store/TextChecks.h"
#include "store/TextUtil.h"

namespace {

constexpr uint32_t IDS_NO_WELCOME_MAIL = 28744;
// An applicant line this short holds no applicant.
constexpr size_t kShortestApplicant = 38;
// The member list is stored in messages of this many lines.
constexpr int kMembersPerPart = 1000;

// Host texts are compared byte by byte, so the literals are converted to the host's code page,
// once, when Texts() is first called.
struct MaintenanceTexts {
    std::string currentPassword = Utf8ToCp932("\n現パ");
    std::string newPassword = Utf8ToCp932("\n新パスワード");
    std::string passwordChanged = Utf8ToCp932("\n－パスワードは変更されました");
    std::string notice = Utf8ToCp932("\n◆");
    std::string memberMenu = Utf8ToCp932("会員管理 (1:資格変更");
    std::string memberMenuLine = Utf8ToCp932("会員管理 (1:");
    std::string withWelcome = "(Y/W/N/D/E):";
    std::string withoutWelcome = "(Y/N/D/E):";
    std::string searchItem = Utf8ToCp932("検索項目");
    std::string startNumber = Utf8ToCp932("\n開始番号");
    std::string listEnd = Utf8ToCp932("表示終了");
    std::string refusedNumber = Utf8ToCp932("◆番号");
    // Each end starts with a line break, so the same words in the middle of a report line do not
    // cut it.
    std::string reportEnds[3] = {Utf8ToCp932("\r\n会員管理 (1:"), Utf8ToCp932("\r\n保守"),
                                 Utf8ToCp932("\r\nSYSOP 宛メール")};
    std::string approvals = Utf8ToCp932("入会承認");
    std::string quitters = Utf8ToCp932("退会者");
    std::string members = Utf8ToCp932("会員一覧 [%d]");
    std::string report = Utf8ToCp932("状況");
};

const MaintenanceTexts& Texts()
{
    static const MaintenanceTexts t;
    return t;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// The record is committed only after the host has confirmed the change. Every earlier return
// leaves the old and the new password in the record as they were.
void CForumMaintenance::ChangeMaintenancePassword(ItemCursor& node)
{
    const MaintenanceTexts& t = Texts();
    const std::string key = m_menu.KeyOf(node);
    const ForumPasswords passwords = ReadForumPasswords(m_engine.m_pDoc, key);
    if (!passwords.found || passwords.current.empty() || passwords.next.empty() || passwords.current == passwords.next)
        return;
    if (!m_menu.Reach(node, COwnerMenu::MENU))
        return;
    m_engine.SendText("6\r", true);
    // Result 0 is the expected question; a notice or a failed wait gives another value and ends
    // the change.
    if (m_engine.WaitFor2(t.currentPassword.c_str(), t.notice.c_str(), false) != 0)
        return;
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText(passwords.current.c_str(), false);
    m_engine.SendText("\r", true);
    for (int n = 0; n < 2; ++n) {  // the new password and its confirmation
        if (m_engine.WaitFor2(t.newPassword.c_str(), t.notice.c_str(), false) != 0)
            return;
        m_engine.WaitFor1(HOST_PROMPT_COLON, false);
        m_engine.SendText(passwords.next.c_str(), false);
        m_engine.SendText("\r", true);
    }
    if (m_engine.WaitFor2(t.passwordChanged.c_str(), t.notice.c_str(), false) != 0)
        return;
    CommitForumPassword(m_engine.m_pDoc, key);
    NotifyPlaceChanged(m_engine.m_pPlaceTree, node.m_nIndex);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
}

void CForumMaintenance::DoMaintenanceItem(ItemCursor& list)
{
    if (m_engine.GoToPlace(list) != 0)
        return;
    const int32_t number = list.m_pItem->m_nNumber;
    // Lists 1 and 5 to 8 branch off before the member menu is reached: the approvals find their
    // own way from the owner menu, and the reports are asked for at the prompt where GoToPlace
    // ended.
    if (number == 1) {
        AnswerApplicants(list);
        return;
    }
    if (number >= 5 && number <= 8) {
        FetchReport(list);
        return;
    }
    // Only lists 2 to 4 go on, and list 3 only while quitters are flagged, so no menu is walked
    // for nothing.
    if (number < 2 || number > 4 || (number == 3 && !m_engine.Navigation().m_bQuitters))
        return;
    if (!m_menu.Reach(list, COwnerMenu::MEMBERS))
        return;
    if (number == 2) {
        m_engine.SendText("10\r", true);
        const std::string key = m_menu.KeyOf(list);
        SyncRefusedIds(m_engine, list, key.c_str());
    } else if (number == 3) {
        ListQuitters(list);
    } else {
        ListMembers(list);
    }
}

void CForumMaintenance::AnswerApplicants(ItemCursor& list)
{
    const MaintenanceTexts& t = Texts();
    CNavigation& nav = m_engine.Navigation();
    if (!nav.m_bApplicants)
        return;
    // Cleared before the menu is reached, so approvals that break off are not begun again until
    // the flag is set anew. ListQuitters clears its flag only after storing.
    nav.m_bApplicants = false;
    if (!m_menu.Reach(list, COwnerMenu::MENU))
        return;
    const std::string key = m_menu.KeyOf(list);
    m_engine.SendText("5\r", true);
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
    m_engine.SendText("2\r", true);
    m_engine.WaitFor1("\n", false);
    // The approvals end in the member management, whichever menu they began in.
    m_menu.m_nState = COwnerMenu::APPROVALS;
    std::string transcript;
    // The last decision answered: the host has it once it asks the next question
    // or shows its menu; until then a lost line would lose it.
    std::unique_ptr<MaintenanceEntry> unconfirmed;
    for (;;) {
        std::string capture;
        const int r = m_engine.CaptureUntil4(capture, t.memberMenu.c_str(), t.withWelcome.c_str(),
                                             t.withoutWelcome.c_str(), HOST_PROMPT_GT_LINE);
        if (r < 0)
            break;
        // Any of the four texts shows that the host went on after the last answer, so that
        // decision needs no keeping.
        unconfirmed.reset();
        transcript += capture;
        if (r != 1 && r != 2)
            break;
        // The capture stops short of the question it waited for, so the question is added by hand.
        transcript += r == 1 ? t.withWelcome : t.withoutWelcome;
        if (!AnswerApplicant(capture, r == 1, key, transcript, unconfirmed))
            break;
    }
    // A decision is still held here only if no host text followed it; it is kept when the status
    // shows that the line failed.
    if (unconfirmed && m_engine.m_pBlock->GetStatus() != PATROL_OK)
        KeepDecision(m_engine.m_pDoc, key, std::move(unconfirmed));
    if (!transcript.empty())
        m_engine.StoreCapturedText(transcript, list.m_pItem, 0, 0, t.approvals, false);
    NotifyPlaceChanged(m_engine.m_pPlaceTree, list.m_nIndex);
}

bool CForumMaintenance::AnswerApplicant(const std::string& capture, bool offersWelcome, const std::string& key,
                                        std::string& transcript, std::unique_ptr<MaintenanceEntry>& unconfirmed)
{
    // Without a line feed the applicant text is empty, fails the length test below and ends the
    // approvals.
    const size_t lf = capture.find('\n');
    const std::string line = lf == std::string::npos ? std::string() : capture.substr(lf + 1);
    const auto giveUp = [&] {
        m_engine.SendText("E\r", true);
        transcript += "E\r\n";
        m_engine.WaitFor1(HOST_PROMPT_GT, false);
        return false;
    };
    if (line.size() <= kShortestApplicant || !IsUserID(std::string_view(line).substr(0, 8)))
        return giveUp();
    // The date and time are the last 16 bytes: in a line of 60 bytes, those from position 44.
    const FileTime time = line.size() > 16 ? ParseDateTime(std::string_view(line).substr(line.size() - 16), 0) : 0;
    const auto applicant = [&](int32_t value) {
        // The ID is bytes 0 to 7, byte 8 is skipped, and the next field is bytes 9 to 24, trimmed.
        // The length test above keeps these positions inside the line.
        return MakeMaintenanceEntry(value, line.substr(0, 8), TrimString(line.substr(9, 16)), time);
    };
    const int32_t decision = MainWindowRecords().UpdateRecord(key.c_str(), applicant(0));
    // Decision 1 needs the answer W. Where the host does not offer it, no other answer is put in
    // its place.
    if (!offersWelcome && decision == 1) {
        PatrolStatusText(IDS_NO_WELCOME_MAIL, key.c_str());
        return giveUp();
    }
    const char* answer = decision == 2 ? "Y\r" : decision == 1 ? "W\r" : decision == 0 ? "N\r" : "D\r";
    m_engine.SendText(answer, true);
    m_engine.WaitFor1("\n", false);
    // Set only after the answer is sent; an N leaves it null, so the caller has nothing to keep.
    if (decision != 0)
        unconfirmed = applicant(decision);
    transcript += std::string(answer) + "\n";
    return m_engine.m_pBlock->GetStatus() == PATROL_OK;
}

void CForumMaintenance::ListQuitters(ItemCursor& list)
{
    const MaintenanceTexts& t = Texts();
    m_engine.SendText("4\r", true);
    m_engine.WaitFor1("\n", false);
    std::string text;
    std::string line;
    // The menu line that follows the list ends the loop and is not stored.
    while (m_engine.CaptureUntil1(line, "\r\n") >= 0 && !Contains(line, t.memberMenuLine))
        text += line + "\r\n";
    // A list cut off by a lost line is dropped and the flag stays set, so the quitters can be
    // asked for again.
    if (m_engine.m_pBlock->GetStatus() != PATROL_OK)
        return;
    m_engine.StoreCapturedText(text, list.m_pItem, 0, 0, t.quitters, false);
    m_engine.Navigation().m_bQuitters = false;
    m_engine.WaitFor1(HOST_PROMPT_GT, false);
}

void CForumMaintenance::ListMembers(ItemCursor& list)
{
    const MaintenanceTexts& t = Texts();
    m_engine.SendText("3\r", true);
    m_engine.WaitFor1(t.searchItem.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("\r", false);
    m_engine.WaitFor1(t.startNumber.c_str(), false);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("\r", false);
    m_engine.WaitFor1("\r\n", false);
    std::string text;
    std::string line;
    int lines = 0;
    int part = 1;
    // The whole line must equal the end text; a member line that merely contains it does not end
    // the list.
    while (m_engine.CaptureUntil1(line, "\r\n") >= 0 && line != t.listEnd) {
        text += line + "\r\n";
        // 2500 lines give parts 1 and 2 here and a third of 500 below; with exactly 2000 the text
        // is empty afterwards and no third part is stored.
        if (++lines % kMembersPerPart == 0)
            StoreMemberPart(list, text, part++);
    }
    if (!text.empty())
        StoreMemberPart(list, text, part);
    m_engine.WaitFor1(HOST_FULLWIDTH_GT, false);
    m_engine.SendText("E\r", true);
    m_engine.WaitFor1(HOST_PROMPT_COLON, false);
    m_engine.SendText("E\r", true);
    m_engine.WaitFor1(HOST_FULLWIDTH_GT, false);
}

void CForumMaintenance::StoreMemberPart(ItemCursor& list, std::string& text, int part)
{
    char title[64];
    std::snprintf(title, sizeof title, Texts().members.c_str(), part);
    m_engine.StoreCapturedText(text, list.m_pItem, 0, 0, title, part > 1);
    text.clear();
}

void CForumMaintenance::FetchReport(ItemCursor& list)
{
    const MaintenanceTexts& t = Texts();
    static const char* const kReports[] = {"SO", "SO2", "SO3", "SO4"};
    // Number 5 sends SO and 8 sends SO4. The index is not checked here: DoMaintenanceItem lets
    // only 5 to 8 through.
    m_engine.SendText(kReports[list.m_pItem->m_nNumber - 5], true);
    m_engine.SendText("\r", false);
    m_engine.WaitFor1("\n", false);
    std::string text;
    const int r = m_engine.CaptureUntil7(text, HOST_PROMPT_GT_LINE, HOST_PROMPT_FORUM_LINE, "\r\nMES>", "\r\nLIB>",
                                         "\r\nBBS>", "\r\nCCS(N)>", "\r\nCCS(P)>");
    if (r < 0)
        return;
    // The refusal comes before whatever prompt the report was asked at.
    if (text.size() > 6 && text.compare(0, t.refusedNumber.size(), t.refusedNumber) == 0) {
        CloseRefusedPlace(m_engine, list);
        return;
    }
    if (r == 0) {
        // After the "＞" prompt the capture also holds the menu shown before it. The earliest of
        // the three headings marks the cut; npos is the largest value, so a heading not found
        // never wins, and with none found the text stays whole.
        size_t cut = std::string::npos;
        for (const std::string& end : t.reportEnds)
            cut = std::min(cut, text.find(end));
        if (cut != std::string::npos)
            text.resize(cut);
    }
    // Each awaited prompt and each heading begins with the line break that closed the report's
    // last line, so it is put back.
    text += "\r\n";
    m_engine.StoreCapturedText(text, list.m_pItem, 0, 0, t.report, false);
}
