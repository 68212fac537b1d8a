#pragma once
// What a test host does: its menus keyed by name, the member it accepts, the
// banner it shows, and the menu each kind of line starts in. Standard() gives the
// first scenario (login, banner, the terminal settings, logout); a test changes
// fields or adds menus before it hands the scenario to a host.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testhost/HostMenu.h"

enum class HostLoginOutcome {
    Accept,       // banner and main menu
    DoubleLogin,  // the banner reports a double login and the host hangs up
    ServiceBusy,  // the busy text instead of the password prompt, then hang-up
};

struct HostBanner {
    std::vector<std::string> openingLines = {"＊＊＊ 本日のお知らせ ＊＊＊",
                                             "年末年始もサービスは休まず運営いたします。"};  // UTF-8
    std::string lastLogout = "2026/12/25 21:03:11";  // empty: no last-logout line
    int newMail = 0;      // >0: the mail-arrival line
    int unreadMail = 0;   // >0 with newMail: the line names the unread ones too
    std::string trailer;  // Shift-JIS text right after the banner (the weekly notices' list)
    std::string menu = "TOP";  // the menu the member is in after the banner
    bool welcome = true;       // false: a closed user group's banner, without the welcome line
};

class CHostScenario {
public:
    static CHostScenario Standard(std::string userId = {}, std::string password = {});

    // Adds the menu, or replaces the one of the same name.
    HostMenu& AddMenu(HostMenu menu);
    // The menu of that name; throws std::out_of_range when there is none.
    HostMenu& Menu(const std::string& name);
    const HostMenu* Find(const std::string& name) const;
    std::vector<std::string> MenuNames() const;

    // The banner as the host prints it after a good password (Shift-JIS).
    std::string BannerText() const;
    // The logout text for the given time text (Shift-JIS).
    static std::string LogoutText(const std::string& timeText);

    // Member accepted at login; an empty user ID accepts any ID and password.
    std::string userId;
    std::string password;
    HostLoginOutcome outcome = HostLoginOutcome::Accept;
    HostBanner banner;
    std::string logoutTime;  // empty: the host's local clock, "YYYY/MM/DD hh:mm:ss"
    std::map<std::string, std::string> initialSettings = {
        {"FF", "ON"}, {"MEN", "ON"}, {"PAG", "ON"}, {"DLM", "OFF"}};

    std::string telnetStart = "GATE";  // a telnet client meets the gateway's ">" first
    // Raw bytes sent right after the host's own telnet requests (for instance an
    // option the client must refuse, or IAC NOP).
    std::string telnetOpeningExtra;
    std::string modemStart = "ROAD7";  // a modem call meets the packet network first
    uint32_t idleTimeoutMs = 600000;   // a session with no input this long is ended

private:
    std::map<std::string, HostMenu> m_menus;
};
