#pragma once
// The telnet access point to the test host on this machine, as the patrol
// tests and the window tests use it: in the connection settings for a patrol
// started in the process, or in the profile for a program that reads it there.

#include "patrol/AccessPointRecord.h"

#include <cstdint>

// A telnet access point to 127.0.0.1:port, enabled.
AccessPointRecord MakeLoopbackAccessPoint(uint16_t port);
// The connection settings hold that access point alone, no redial.
void UseOnlyLoopbackAccessPoint(uint16_t port);
// The profile holds that access point alone, no redial, as the connection
// sheet would have left it.
void WriteLoopbackAccessPoint(uint16_t port);
// A loopback port on which nothing listens (a connect to it is refused).
uint16_t UnusedLoopbackPort();
