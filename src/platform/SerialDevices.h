#pragma once
// The machine's serial and USB modem devices as the modem page offers them:
// the on-board ports (/dev/ttyS*), USB serial adapters (/dev/ttyUSB*), USB
// modems (/dev/ttyACM*), and the stable names under /dev/serial/by-id that
// point at one of them. Sorted by kind, then by number.

#include <string>
#include <vector>

// devRoot is "/dev" on a real machine; tests give a folder of their own.
std::vector<std::string> ListSerialDevices(const std::string& devRoot = "/dev");
