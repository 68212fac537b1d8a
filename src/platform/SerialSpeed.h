#pragma once
// Line speed of a terminal device in bits per second. Kept apart from the serial
// port because the kernel interface that takes any speed cannot share a source
// file with the C library's termios declarations.

#include <cstdint>

// Sets both directions to the speed: a standard speed by its code, any other as
// a free value, for the drivers that take one. false when the device refuses.
bool SetTerminalSpeed(int fd, uint32_t bitsPerSecond);
// The output speed the device runs at now.
bool GetTerminalSpeed(int fd, uint32_t& bitsPerSecond);
