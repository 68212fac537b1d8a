/*
 * Builds one telnet record for this machine and delivers it either to the live connection settings
 * or to the profile, for a reader that loads it from there. Both routes start from
 * MakeLoopbackAccessPoint, so they agree on address and port.
 */
#include "LoopbackAccessPoint.h"

#include "patrol/ConnectionSettings.h"
#include "platform/Profile.h"

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

AccessPointRecord MakeLoopbackAccessPoint(uint16_t port)
{
    AccessPointRecord ap;
    ap.Line = LINE_TELNET;
    ap.Route = ROUTE_TELNET;
    ap.Enable = 1;
    ap.APName = "loopback";
    ap.TelnetName = "127.0.0.1";
    ap.TelnetPort = std::to_string(port);
    return ap;
}

void UseOnlyLoopbackAccessPoint(uint16_t port)
{
    auto ap = std::make_unique<AccessPointRecord>(MakeLoopbackAccessPoint(port));
    // Set only on this route; WriteLoopbackAccessPoint stores no such key.
    ap->DisconnectAfterLogout = 1;
    ConnectionSettings& settings = GetConnectionSettings();
    // Earlier entries are dropped so that the new record is the only one a patrol can pick.
    settings.GetList().RemoveAll();
    settings.GetList().Add(std::move(ap));
    settings.Redial = 0;
}

void WriteLoopbackAccessPoint(uint16_t port)
{
    const AccessPointRecord ap = MakeLoopbackAccessPoint(port);
    CProfile& profile = CProfile::Instance();
    profile.WriteProfileInt("Settings", "NumberOfAP", 1);
    profile.WriteProfileInt("Settings", "Redial", 0);
    // Sections count from zero, so the single access point announced by NumberOfAP is AP0.
    profile.WriteProfileString("AP0", "APName", ap.APName);
    profile.WriteProfileInt("AP0", "Line", ap.Line);
    profile.WriteProfileInt("AP0", "Route", ap.Route);
    profile.WriteProfileInt("AP0", "Enable", ap.Enable);
    profile.WriteProfileString("AP0", "TelnetName", ap.TelnetName);
    profile.WriteProfileString("AP0", "TelnetPort", ap.TelnetPort);
}

uint16_t UnusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves the port at 0, which asks bind to choose a free one. getsockname then reads
    // the choice back in network byte order, hence the ntohs.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // nothing listens there now
    return ntohs(addr.sin_port);
}
