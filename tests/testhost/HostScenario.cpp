/*
 * Builds the standard dialogue and the texts around it. Menus refer to one another by name alone,
 * and the session looks a name up when an action enters it, so the order in which they are added
 * does not matter. A telnet caller goes from GATE to LOGIN, a modem caller through ROAD7, ROAD7PW
 * and NETID to the same LOGIN; PASSWORD then leads to the banner and the menu it names. The
 * actions read the scenario through the session as they run, so fields changed after Standard()
 * still take effect.
 */
#include "testhost/HostScenario.h"

#include <stdexcept>

#include "testhost/HostSession.h"
#include "testhost/HostTexts.h"
#include "testhost/SjisLine.h"

using namespace HostTexts;

namespace {

void Line(std::string& out, std::string_view utf8)
{
    out += Sjis(utf8);
    out += "\r\n";
}

// "SET <name> ON|OFF": the four terminal settings the client turns at login,
// and any other name a later test may need, kept per session.
void SetCommand(CHostSession& s, const std::string& line)
{
    // Finds the start of the name, the blank after it and the start of the value: "SET MEN OFF"
    // gives 4, 7 and 8. A miss is passed on as npos, so testing a and c covers b as well.
    const size_t a = line.find_first_not_of(' ', 3);
    const size_t b = a == std::string::npos ? std::string::npos : line.find(' ', a);
    const size_t c = b == std::string::npos ? std::string::npos : line.find_first_not_of(' ', b);
    if (a == std::string::npos || c == std::string::npos) {
        s.Print(kBadParameter);
        return;
    }
    // Both words are raised to upper case because settings are compared exactly, as Prompt() does
    // with "MEN" and "OFF". The value runs to the end of the line, so "ON" with a blank after it
    // is refused.
    std::string name = line.substr(a, b - a);
    std::string value = line.substr(c);
    for (std::string* t : {&name, &value})
        for (char& ch : *t)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
    if (value != "ON" && value != "OFF") {
        s.Print(kBadParameter);
        return;
    }
    s.SetSetting(name, value);
}

// The ID is judged here together with the password, so a wrong ID still gets the password prompt
// and then the same error. An empty userId in the scenario skips both comparisons.
void CheckPassword(CHostSession& s, const std::string& line)
{
    const CHostScenario& sc = s.Scenario();
    if (!sc.userId.empty() && (s.UserId() != sc.userId || line != sc.password)) {
        s.Print(std::string("\r\n") + kPasswordError + "\r\n");
        s.Enter("LOGIN");
        return;
    }
    s.Note("logged in");
    if (sc.outcome == HostLoginOutcome::DoubleLogin) {
        s.Print(std::string("\r\n") + kWelcome + "\r\n" + kDoubleLogin + "\r\n");
        s.End();
        return;
    }
    // Both parts are Shift-JIS already; Print() would convert them a second time.
    s.PrintBytes(sc.BannerText() + sc.banner.trailer);
    s.Enter(sc.banner.menu);
}

void AddEntryMenus(CHostScenario& sc)
{
    // The telnet gateway: ">" and the service name.
    sc.AddMenu(HostMenu::Make("GATE", kGatePrompt, {}, kGateGreeting)
                   .On(kServiceCommand, [](CHostSession& s, const std::string&) { s.Enter("LOGIN"); })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Print(kUnknownGateCommand); }));
    // The packet network a modem call reaches first: connection name, network
    // password (empty), then its own ID prompt where the service is named.
    sc.AddMenu(HostMenu::Make("ROAD7", kNetConnectionPrompt)
                   .On(kNetService, [](CHostSession& s, const std::string&) { s.Enter("ROAD7PW"); })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Print(kUnknownGateCommand); }));
    // Any line passes, an empty one included.
    sc.AddMenu(HostMenu::Make("ROAD7PW", kNetPasswordPrompt)
                   .Masked()
                   .Otherwise([](CHostSession& s, const std::string&) { s.Enter("NETID"); }));
    sc.AddMenu(HostMenu::Make("NETID", kUserIdPrompt)
                   .On(kServiceCommand, [](CHostSession& s, const std::string&) { s.Enter("LOGIN"); })
                   .Otherwise([](CHostSession& s, const std::string&) { s.Print(kUnknownGateCommand); }));
}

void AddLoginMenus(CHostScenario& sc)
{
    // The ID is stored before the outcome is looked at, and the busy case returns without entering
    // PASSWORD, so its prompt is not sent.
    sc.AddMenu(HostMenu::Make("LOGIN", kUserIdPrompt).Otherwise([](CHostSession& s, const std::string& line) {
        s.SetUserId(line);
        if (s.Scenario().outcome == HostLoginOutcome::ServiceBusy) {
            s.Print(std::string("\r\n") + kServiceBusy + "\r\n");
            s.End();
            return;
        }
        s.Enter("PASSWORD");
    }));
    sc.AddMenu(HostMenu::Make("PASSWORD", kPasswordPrompt).Masked().Otherwise(CheckPassword));
}

void AddTopMenu(CHostScenario& sc)
{
    // The suffix has to stay at the end of the title line, where the client looks for it.
    const std::string title = std::string(kTopTitle) + "                    " + kTopSuffix + "\r\n";
    // The rest of a GO line came from the client as raw bytes, so only the fixed words around it
    // are converted and the whole goes out through PrintBytes().
    sc.AddMenu(HostMenu::Make("TOP", kMainPrompt, title + kTopMenuLines)
                   .OnPrefix("SET ", SetCommand)
                   .On(kLogoutCommand, [](CHostSession& s, const std::string&) { s.Logout(); })
                   .Otherwise([](CHostSession& s, const std::string& line) {
                       // A GO word the host does not know is a service it does not have.
                       if (line.rfind("GO ", 0) == 0)
                           s.PrintBytes("\r\n" + Sjis("◆") + line.substr(3) + Sjis(" というサービスはありません◆"));
                       else
                           s.Print(kBadCommand);
                   }));
}

}  // namespace

CHostScenario CHostScenario::Standard(std::string userId, std::string password)
{
    CHostScenario sc;
    sc.userId = std::move(userId);
    sc.password = std::move(password);
    AddEntryMenus(sc);
    AddLoginMenus(sc);
    AddTopMenu(sc);
    return sc;
}

// The name is copied first because the move empties the menu. References to map elements survive
// later additions, and replacing a menu assigns into the same element.
HostMenu& CHostScenario::AddMenu(HostMenu menu)
{
    const std::string name = menu.name;
    m_menus[name] = std::move(menu);
    return m_menus[name];
}

HostMenu& CHostScenario::Menu(const std::string& name)
{
    return m_menus.at(name);
}

// Null tells the session that a menu does not exist, where Menu() would throw.
const HostMenu* CHostScenario::Find(const std::string& name) const
{
    const auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : &it->second;
}

// The names come in the map's sorted order, not in the order of adding.
std::vector<std::string> CHostScenario::MenuNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, menu] : m_menus)
        names.push_back(name);
    return names;
}

std::string CHostScenario::BannerText() const
{
    std::string out = "\r\n";
    if (banner.welcome)
        Line(out, kWelcome);
    Line(out, kCopyright);
    Line(out, kAllRightsReserved);
    for (const std::string& l : banner.openingLines)
        Line(out, l);
    Line(out, "");
    // Unread mail counts only beside new mail: 3 new and 2 unread name both numbers, 0 new and 2
    // unread print no line.
    if (banner.newMail > 0) {
        std::string mail = "メールが " + std::to_string(banner.newMail) + kMailArrived;
        if (banner.unreadMail > 0)
            mail = "メールが " + std::to_string(banner.newMail) + kMailUnread + " " +
                   std::to_string(banner.unreadMail) + "通）";
        Line(out, mail);
    }
    if (!banner.lastLogout.empty())
        Line(out, std::string(kLastLogout) + " " + banner.lastLogout);
    // This blank line closes the banner even when the mail and last-logout lines are left out.
    Line(out, "");
    return out;
}

std::string CHostScenario::LogoutText(const std::string& timeText)
{
    return Sjis(std::string(kLogoutLine) + timeText + "\r\n" + kThanks + "\r\n");
}
