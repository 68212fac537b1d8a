/*
 * Sets and reads a terminal's line speed through the kernel's termios2 calls. Both entry points
 * first fetch the current settings; the setter then changes only the speed fields and writes the
 * whole structure back, so that raw mode and flow control already in force are kept. No state is
 * held between calls.
 */
#include "platform/SerialSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

// <sys/ioctl.h> would drag in the C library's termios types, which clash with
// the kernel's termios2.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace {

struct SpeedCode {
    uint32_t bps;
    unsigned int code;
};

constexpr SpeedCode kStandardSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

unsigned int CodeFor(uint32_t bps)
{
    for (const SpeedCode& s : kStandardSpeeds)
        if (s.bps == bps)
            return s.code;
    // BOTHER tells the driver to take the number from c_ispeed and c_ospeed: 9600 gives B9600,
    // while 12345 is in no row and ends here.
    return BOTHER;
}

int Ioctl(int fd, unsigned long request, void* arg)
{
    int r;
    // Only a call interrupted by a signal is repeated; other failures go back to the caller with
    // errno intact.
    do
        r = ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

}  // namespace

bool SetTerminalSpeed(int fd, uint32_t bitsPerSecond)
{
    if (bitsPerSecond == 0)  // speed 0 means "hang up" to a terminal driver
        return false;
    struct termios2 t {};
    if (Ioctl(fd, TCGETS2, &t) < 0)
        return false;
    const unsigned int code = CodeFor(bitsPerSecond);
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));  // input speed follows the output speed
    t.c_cflag |= code;
    t.c_ispeed = bitsPerSecond;
    t.c_ospeed = bitsPerSecond;
    return Ioctl(fd, TCSETS2, &t) == 0;
}

bool GetTerminalSpeed(int fd, uint32_t& bitsPerSecond)
{
    struct termios2 t {};
    if (Ioctl(fd, TCGETS2, &t) < 0)
        return false;
    bitsPerSecond = t.c_ospeed;
    return true;
}
