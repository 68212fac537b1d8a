/*
 * Drives a terminal device as a modem line: it opens and locks the device, sets raw 8N1, moves
 * bytes under time limits and waits for input, emptied output or a carrier change. The descriptor
 * is non-blocking, so waiting is done in poll, together with a close event. Calls on the open port
 * hold a Use, which counts them; Close refuses new ones, signals the waiting ones and closes the
 * descriptors once the count is zero. Purge and SetEventMask end a running call by raising a
 * counter that the call noted at its start. m_mutex guards this shared state, m_openMutex orders
 * Open and Close, and m_writeMutex keeps writes apart.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/SerialSpeed.h"

namespace {

using Clock = std::chrono::steady_clock;

// Neither the carrier line nor the output queue can be waited on with poll, so a
// wait that watches them looks again at these intervals.
constexpr uint32_t kLineSampleMs = 50;
// Also paces the loops in Close and WaitOutputQueue, so it bounds how late they notice an emptied
// queue.
constexpr uint32_t kQueueSampleMs = 10;
// A write or read waiting for the device looks for a purge this often.
constexpr uint32_t kAbortCheckMs = 50;
// Drivers round odd speeds to what their clock divides to; a UART copes with a
// few per cent of difference, so a rounded speed still counts as taken.
constexpr uint32_t kSpeedTolerancePerMille = 20;

// A fixed end on the steady clock. Loops ask again for the time left after an interrupted or
// shortened wait, so such waits do not stretch the total, and setting the wall clock has no
// effect.
class Deadline {
public:
    explicit Deadline(uint64_t ms) : m_end(Clock::now() + std::chrono::milliseconds(ms)) {}
    // Milliseconds left, at most cap, rounded up so that a short wait is not a spin.
    int Left(uint32_t cap = UINT32_MAX) const
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()).count();
        if (left <= 0)
            return 0;
        // poll takes an int, hence the upper bound. With 730 ms left and a cap of 50 this gives
        // 50; callers take a result of 0 to mean that the time is up.
        return static_cast<int>(std::min<int64_t>({left, cap, INT32_MAX}));
    }
    bool Passed() const { return Clock::now() >= m_end; }

private:
    Clock::time_point m_end;
};

// Limiting count to 32 bits keeps the product and the sum within 64 bits. A multiplier of 2 and a
// constant of 500 give 700 ms for 100 bytes. A total of zero is read differently by the callers:
// Write falls back to its default, Read does not wait for a first byte.
uint64_t TotalTimeout(uint32_t multiplierMs, uint32_t constantMs, size_t count)
{
    const uint64_t perByte = static_cast<uint64_t>(multiplierMs) * std::min<uint64_t>(count, UINT32_MAX);
    return perByte + constantMs;
}

// Starts again after a signal; any other failure leaves errno for the caller to read.
int IoctlRetry(int fd, unsigned long request, void* arg)
{
    int r;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Codes by which a driver says that it lacks a request, as opposed to a failure of the line.
bool IsUnsupported(int error)
{
    return error == ENOTTY || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Codes seen when the device itself is gone, such as an unplugged USB adapter.
bool IsHangup(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// Makes the descriptor readable until it is drained. The result can be ignored: if the counter is
// full, the write fails but the descriptor is readable already.
void SignalEventFd(int fd)
{
    const uint64_t one = 1;
    ssize_t r;
    do
        r = ::write(fd, &one, sizeof one);
    while (r < 0 && errno == EINTR);
}

// The first read sets the counter to zero and the next one fails with EAGAIN, which ends the loop.
// This relies on EFD_NONBLOCK; a blocking descriptor would hang here.
void DrainEventFd(int fd)
{
    uint64_t count;
    while (::read(fd, &count, sizeof count) > 0) {
    }
}

bool IsReadable(const pollfd& p)
{
    return (p.revents & POLLIN) != 0;
}

// poll reports these conditions even when they were not asked for, so callers may pass an events
// field of 0 and still learn of a hang-up.
bool IsBroken(const pollfd& p)
{
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

SerialResult OpenErrorResult(int error)
{
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return SerialResult::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return SerialResult::AccessDenied;
    case EIO:  // a serial port whose hardware is missing
        return SerialResult::NotFound;
    // Given by open when another process has put the device into exclusive mode.
    case EBUSY:
    case EWOULDBLOCK:
        return SerialResult::Busy;
    default:
        return SerialResult::IoError;
    }
}

// Raw 8N1 with the chosen flow control. CLOCAL: the carrier is watched through
// the modem lines; without it the driver would hang the line up on a lost
// carrier and the port could not dial again. HUPCL: closing the port drops DTR,
// which is how a closed line hangs the modem up.
void MakeLineTermios(termios& t, const SerialSettings& s)
{
    // Works on the settings the caller has read from the device, so what is not changed here, the
    // speed among it, stays as it was.
    cfmakeraw(&t);
    t.c_iflag |= IGNBRK;  // a received break is not a NUL byte in the host's text
    // Flow control is cleared completely before one kind is set, so that going from XonXoff to
    // RtsCts leaves no software flow control behind.
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~(CSTOPB | CRTSCTS | PARENB | CSIZE);
    t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL;
    switch (s.flow) {
    case SerialFlow::RtsCts:
        t.c_cflag |= CRTSCTS;
        break;
    case SerialFlow::XonXoff:
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
        t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
        break;
    case SerialFlow::None:
        break;
    }
    // One byte makes the device readable; reads never block (O_NONBLOCK).
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// Hardware flow control wins when both kinds are set. IXON or IXOFF alone counts as None, so Open
// turns such a half setting off.
SerialFlow FlowOf(const termios& t)
{
    if (t.c_cflag & CRTSCTS)
        return SerialFlow::RtsCts;
    if ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF))
        return SerialFlow::XonXoff;
    return SerialFlow::None;
}

bool SpeedMatches(uint32_t wanted, uint32_t actual)
{
    const uint64_t diff = wanted > actual ? wanted - actual : actual - wanted;
    // Multiplying in 64 bits avoids both overflow and the rounding of a division. For 115200 the
    // limit is 2304 either way: 117000 passes, 120000 does not.
    return diff * 1000 <= static_cast<uint64_t>(wanted) * kSpeedTolerancePerMille;
}

// tcsetattr reports success when it could make just some of the changes, so the settings are read
// back and compared one by one.
bool TookSettings(int fd, const SerialSettings& s)
{
    termios now{};
    uint32_t speed = 0;
    if (::tcgetattr(fd, &now) != 0 || !GetTerminalSpeed(fd, speed))
        return false;
    if ((now.c_cflag & CSIZE) != CS8 || (now.c_cflag & (PARENB | CSTOPB)) != 0)
        return false;
    if (FlowOf(now) != s.flow)
        return false;
    if (s.flow == SerialFlow::XonXoff &&
        (now.c_cc[VSTART] != static_cast<cc_t>(s.xonChar) || now.c_cc[VSTOP] != static_cast<cc_t>(s.xoffChar)))
        return false;
    return SpeedMatches(s.baudRate, speed);
}

}  // namespace

// Returns string literals, which the caller must not free. Having no default label lets the
// compiler warn about an enumerator without a text; the last line serves values outside the
// enumeration.
const char* SerialResultText(SerialResult result)
{
    switch (result) {
    case SerialResult::Ok: return "ok";
    case SerialResult::NotFound: return "no such serial device";
    case SerialResult::AccessDenied: return "no permission to open the serial device";
    case SerialResult::Busy: return "the serial device is in use";
    case SerialResult::NotATerminal: return "not a serial device";
    case SerialResult::InvalidArgument: return "invalid argument";
    case SerialResult::Refused: return "the device refused the line settings";
    case SerialResult::Failed: return "the device refused the line settings and could not be restored";
    case SerialResult::NotSupported: return "not supported by this device";
    case SerialResult::Closed: return "the port is closed";
    case SerialResult::TimedOut: return "timed out";
    case SerialResult::Cancelled: return "the wait was ended";
    case SerialResult::Aborted: return "aborted by a purge";
    case SerialResult::Hangup: return "the device went away";
    case SerialResult::CarrierLost: return "the carrier was lost";
    case SerialResult::IoError: return "input/output error";
    }
    return "unknown error";
}

// Unknown numbers, negative ones included, mean no flow control.
SerialFlow SerialFlowFromSetting(int32_t flow)
{
    switch (flow) {
    case 1: return SerialFlow::RtsCts;
    case 2: return SerialFlow::XonXoff;
    default: return SerialFlow::None;
    }
}

// Holds the port open for the length of one call; Close() waits for every Use
// to end before it closes the descriptors.
class CSerialPort::Use {
public:
    explicit Use(const CSerialPort& port) : m_port(port), m_ok(port.Acquire(m_handles)) {}
    ~Use()
    {
        if (m_ok)
            m_port.Release();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    explicit operator bool() const { return m_ok; }
    // The descriptors are copies, valid only while this object lives and converts to true.
    int Fd() const { return m_handles.fd; }
    int WakeFd() const { return m_handles.wakeFd; }
    int CloseFd() const { return m_handles.closeFd; }

private:
    const CSerialPort& m_port;
    // Must stay declared before m_ok: members are initialised in this order, and Acquire fills the
    // handles while m_ok is being initialised.
    Handles m_handles;
    bool m_ok;
};

CSerialPort::~CSerialPort()
{
    Close();
}

int CSerialPort::CallsInProgress() const
{
    std::lock_guard lock(m_mutex);
    return m_users;
}

// Turns true only after WaitCommEvent has noted the arm count, so a SetEventMask made after that
// is not missed by the wait.
bool CSerialPort::IsEventWaitInProgress() const
{
    std::lock_guard lock(m_mutex);
    return m_waitArmed;
}

// Turns true only after Write has its turn and has noted the purge count; a writer still queued
// behind another does not set it.
bool CSerialPort::IsWriteInProgress() const
{
    std::lock_guard lock(m_mutex);
    return m_writeArmed;
}

bool CSerialPort::Acquire(Handles& handles) const
{
    std::lock_guard lock(m_mutex);
    // Refusing new users while the port is closing means that the count can only fall while Close
    // waits for it.
    if (m_handles.fd < 0 || m_closing)
        return false;
    ++m_users;
    handles = m_handles;
    return true;
}

void CSerialPort::Release() const
{
    std::lock_guard lock(m_mutex);
    // Notifying under the lock keeps Close from waking and finishing while m_idle is still in use
    // here.
    if (--m_users == 0)
        m_idle.notify_all();
}

// Must not be called with m_mutex held, because DevicePath takes it. The text is built before
// m_errorMutex is locked, so the two are not held together. Callers that need errno afterwards
// save it first, since the calls made here may change it.
void CSerialPort::Fail(const char* what, int error) const
{
    char buf[128];
    const char* message = ::strerror_r(error, buf, sizeof buf);  // the GNU form: thread-safe
    std::string text = std::string(what) + " " + DevicePath() + ": " + message;
    std::lock_guard lock(m_errorMutex);
    m_lastError = error;
    m_lastErrorText = std::move(text);
}

int CSerialPort::LastSystemError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

std::string CSerialPort::LastErrorText() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastErrorText;
}

// False as soon as Close has begun, even though the descriptors are still open then.
bool CSerialPort::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_handles.fd >= 0 && !m_closing;
}

std::string CSerialPort::DevicePath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

SerialResult CSerialPort::Open(const std::string& devicePath)
{
    if (devicePath.empty())
        return SerialResult::InvalidArgument;
    // Held for the whole call, as m_mutex is released during the slow system calls; otherwise two
    // threads could both find the port closed and open it.
    std::lock_guard openLock(m_openMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_handles.fd >= 0 || m_closing)
            return SerialResult::InvalidArgument;
        // Stored before the open so that Fail can name the device; it stays after a failure.
        m_path = devicePath;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal, whose hang-up would signal
    // the process. O_NONBLOCK also keeps the open itself from waiting for a carrier.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Fail("open", error);
        return OpenErrorResult(error);
    }
    // The error number comes in as an argument because the ioctl and close in here may change
    // errno.
    auto failWith = [&](const char* what, int error, SerialResult result) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        Fail(what, error);
        return result;
    };
    if (!::isatty(fd))
        return failWith("open", ENOTTY, SerialResult::NotATerminal);
    // The advisory lock keeps out every other opener that locks too, even one with
    // the privilege to ignore the exclusive mode below.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        return failWith("lock", error, error == EWOULDBLOCK ? SerialResult::Busy : SerialResult::IoError);
    }
    ::ioctl(fd, TIOCEXCL);  // best effort: refuses further opens of the device

    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return failWith("tcgetattr", errno, SerialResult::IoError);
    // Opening forces raw 8N1 but keeps the speed and the recognised kind of flow control;
    // Configure changes those.
    SerialSettings keepFlow;
    keepFlow.flow = FlowOf(t);
    keepFlow.xonChar = t.c_cc[VSTART];
    keepFlow.xoffChar = t.c_cc[VSTOP];
    MakeLineTermios(t, keepFlow);
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return failWith("tcsetattr", errno, SerialResult::IoError);

    // Two events are needed because WaitCommEvent drains the wake event after each re-arm, while
    // the close event has to stay readable for all waiting calls.
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int closeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0 || closeFd < 0) {
        const int error = errno;
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (closeFd >= 0)
            ::close(closeFd);
        return failWith("eventfd", error, SerialResult::IoError);
    }

    int lines = 0;
    // Some terminals, pseudo-terminals for one, have no modem lines. Carrier events are then not
    // looked for, and opening still succeeds.
    const bool linesSupported = IoctlRetry(fd, TIOCMGET, &lines) == 0;
    std::lock_guard lock(m_mutex);
    // Setting the handles is what opens the port to other calls, so it comes after all steps that
    // can fail. The purge and arm counters are not reset, since they are only compared for a
    // change.
    m_handles = {fd, wakeFd, closeFd};
    m_linesSupported = linesSupported;
    m_mask = 0;
    m_lastLines = 0;
    m_timeouts = {};
    m_txPending = false;
    return SerialResult::Ok;
}

void CSerialPort::Close()
{
    std::lock_guard openLock(m_openMutex);  // a second closer waits here for the first
    std::unique_lock lock(m_mutex);
    // Closing a port that is not open does nothing, so the destructor may follow an explicit
    // Close.
    if (m_handles.fd < 0)
        return;
    // Set before the wait, so that Acquire turns new calls away.
    m_closing = true;
    const Handles h = m_handles;
    // The close event stays signalled: every wait on this port watches it and
    // returns, so the users below are all bounded.
    SignalEventFd(h.closeFd);
    SignalEventFd(h.wakeFd);
    // The wait gives up m_mutex meanwhile, which Release needs to lower the count.
    m_idle.wait(lock, [&] { return m_users == 0; });
    lock.unlock();

    // The driver's close waits for queued output to leave; on a line stopped by
    // flow control that could be half a minute. Give it a moment, then discard.
    const Deadline drain(kCloseDrainMs);
    // A failing request ends the loop just as an empty queue does, so a vanished device costs no
    // waiting.
    int queued = 0;
    while (IoctlRetry(h.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && !drain.Passed())
        ::usleep(kQueueSampleMs * 1000);
    ::tcflush(h.fd, TCIOFLUSH);
    ::ioctl(h.fd, TIOCNXCL);  // the exclusive mode outlives us on a device someone else holds open
    ::close(h.fd);
    ::close(h.wakeFd);
    ::close(h.closeFd);

    lock.lock();
    // Until here the old handles and m_closing were still set, so other calls kept getting Closed.
    m_handles = {};
    m_closing = false;
}

// Applies the settings, reads them back, and on any mismatch puts the old ones back. Refused means
// the old settings were restored; Failed means that the state of the line is uncertain.
SerialResult CSerialPort::Configure(const SerialSettings& settings)
{
    if (settings.baudRate == 0)
        return SerialResult::InvalidArgument;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    const int fd = use.Fd();

    termios old{};
    uint32_t oldSpeed = 0;
    if (::tcgetattr(fd, &old) != 0 || !GetTerminalSpeed(fd, oldSpeed)) {
        Fail("tcgetattr", errno);
        return SerialResult::IoError;
    }
    termios t = old;
    MakeLineTermios(t, settings);
    // The speed is set second because t still carries the old one, which tcsetattr would write
    // back over it.
    const bool applied = ::tcsetattr(fd, TCSANOW, &t) == 0 && SetTerminalSpeed(fd, settings.baudRate);
    const int error = applied ? EINVAL : errno;  // EINVAL: taken, but not as asked
    if (applied && TookSettings(fd, settings))
        return SerialResult::Ok;

    Fail("configure", error);
    // An old speed of zero is not set again; tcsetattr alone then decides whether the restore
    // worked.
    const bool restored = ::tcsetattr(fd, TCSANOW, &old) == 0 && (oldSpeed == 0 || SetTerminalSpeed(fd, oldSpeed));
    return restored ? SerialResult::Refused : SerialResult::Failed;
}

// Fills settings only on success. The speed is the one the driver reports, which may differ from
// the one asked for within the tolerance of Configure.
SerialResult CSerialPort::GetSettings(SerialSettings& settings) const
{
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    termios t{};
    uint32_t speed = 0;
    if (::tcgetattr(use.Fd(), &t) != 0 || !GetTerminalSpeed(use.Fd(), speed)) {
        Fail("tcgetattr", errno);
        return SerialResult::IoError;
    }
    settings.baudRate = speed;
    settings.flow = FlowOf(t);
    settings.xonChar = t.c_cc[VSTART];
    settings.xoffChar = t.c_cc[VSTOP];
    return SerialResult::Ok;
}

// Counts for calls that begin later, as Read and Write take a copy at their start. Open goes back
// to the defaults, so the time-outs have to be set after it.
SerialResult CSerialPort::SetTimeouts(const SerialTimeouts& timeouts)
{
    std::lock_guard lock(m_mutex);
    if (m_handles.fd < 0 || m_closing)
        return SerialResult::Closed;
    m_timeouts = timeouts;
    return SerialResult::Ok;
}

SerialTimeouts CSerialPort::Timeouts() const
{
    std::lock_guard lock(m_mutex);
    return m_timeouts;
}

SerialResult CSerialPort::SetDtr(bool on)
{
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    int bit = TIOCM_DTR;
    // These requests set or clear only the given bit, so RTS is left alone.
    if (IoctlRetry(use.Fd(), on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return SerialResult::Ok;
    const int error = errno;
    Fail(on ? "raise DTR" : "drop DTR", error);
    return IsUnsupported(error) ? SerialResult::NotSupported : SerialResult::IoError;
}

// The break lasts until a call with false ends it; no time is kept here.
SerialResult CSerialPort::SetBreak(bool on)
{
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    if (IoctlRetry(use.Fd(), on ? TIOCSBRK : TIOCCBRK, nullptr) == 0)
        return SerialResult::Ok;
    const int error = errno;
    Fail(on ? "set break" : "clear break", error);
    return IsUnsupported(error) ? SerialResult::NotSupported : SerialResult::IoError;
}

// Translates the driver's bits into SERIAL_LINE flags. On failure lines is left alone and errno is
// kept for the caller. It takes no Use, so the caller must hold one for fd.
bool CSerialPort::ReadLines(int fd, uint32_t& lines) const
{
    int bits = 0;
    if (IoctlRetry(fd, TIOCMGET, &bits) != 0)
        return false;
    lines = 0;
    if (bits & TIOCM_CTS)
        lines |= SERIAL_LINE_CTS;
    if (bits & TIOCM_DSR)
        lines |= SERIAL_LINE_DSR;
    if (bits & TIOCM_RNG)
        lines |= SERIAL_LINE_RING;
    if (bits & TIOCM_CAR)
        lines |= SERIAL_LINE_RLSD;
    return true;
}

SerialResult CSerialPort::GetModemLines(uint32_t& lines) const
{
    lines = 0;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    if (ReadLines(use.Fd(), lines))
        return SerialResult::Ok;
    const int error = errno;
    // Lacking modem lines is no fault of the device, so the last error is not overwritten.
    if (IsUnsupported(error))
        return SerialResult::NotSupported;
    Fail("read modem lines", error);
    return SerialResult::IoError;
}

// Unknown also covers a closed port and a failed read, so neither passes for a lost carrier.
CarrierState CSerialPort::Carrier() const
{
    uint32_t lines = 0;
    if (GetModemLines(lines) != SerialResult::Ok)
        return CarrierState::Unknown;
    return (lines & SERIAL_LINE_RLSD) ? CarrierState::On : CarrierState::Off;
}

SerialResult CSerialPort::QueueCounts(size_t& input, size_t& output) const
{
    input = output = 0;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    int in = 0, out = 0;
    if (IoctlRetry(use.Fd(), FIONREAD, &in) != 0 || IoctlRetry(use.Fd(), TIOCOUTQ, &out) != 0) {
        Fail("queue counts", errno);
        return SerialResult::IoError;
    }
    // Keeps a negative count from a driver from turning into a huge size.
    input = static_cast<size_t>(std::max(in, 0));
    output = static_cast<size_t>(std::max(out, 0));
    return SerialResult::Ok;
}

SerialResult CSerialPort::Purge(uint32_t queues)
{
    const bool input = queues & SERIAL_PURGE_INPUT;
    const bool output = queues & SERIAL_PURGE_OUTPUT;
    if (!input && !output)
        return SerialResult::InvalidArgument;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    {
        // The counters go up before the flush. A Write waiting for room is woken by the flush, and
        // it must find the new count then, or it would refill the emptied queue. Adding a bool
        // adds 1 or 0, so purging input leaves writes running.
        std::lock_guard lock(m_mutex);
        m_readAborts += input;
        m_writeAborts += output;
    }
    if (::tcflush(use.Fd(), input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH)) != 0) {
        Fail("purge", errno);
        return SerialResult::IoError;
    }
    return SerialResult::Ok;
}

// Returns Ok once the driver has taken all bytes, not once they have been sent; WaitOutputQueue is
// for that. After a failure, written still tells how many bytes were taken.
SerialResult CSerialPort::Write(const void* data, size_t size, size_t& written)
{
    written = 0;
    if (size == 0)
        return SerialResult::Ok;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    // Keeps the bytes of two calls from mixing. The Use is taken first, so that Close also waits
    // for writers queued here.
    std::lock_guard writeLock(m_writeMutex);
    uint64_t aborts;
    uint64_t budget;
    bool signalEmpty;
    {
        std::lock_guard lock(m_mutex);
        // Noted only after this writer has its turn, so a purge that came while it was queued does
        // not abort it.
        aborts = m_writeAborts;
        m_writeArmed = true;
        budget = TotalTimeout(m_timeouts.writeTotalMultiplierMs, m_timeouts.writeTotalConstantMs, size);
        signalEmpty = (m_mask & SERIAL_EV_TXEMPTY) != 0;
    }
    // Clears the flag on every way out. Being declared after writeLock, it is destroyed first, so
    // it cannot clear the flag of the next writer.
    struct EndWrite {
        CSerialPort& port;
        ~EndWrite()
        {
            std::lock_guard lock(port.m_mutex);
            port.m_writeArmed = false;
        }
    } endWrite{*this};
    // Progress does not extend the deadline. With both write time-outs at zero the default
    // applies, so a stopped line cannot hold the call for ever.
    const Deadline deadline(budget != 0 ? budget : kDefaultWriteTimeoutMs);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (written < size) {
        const ssize_t n = ::write(use.Fd(), bytes + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            // Only bytes really taken make an output-empty event due, and only if that event was
            // armed when the write began.
            if (signalEmpty)
                m_txPending = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            const int error = errno;
            Fail("write", error);
            return IsHangup(error) ? SerialResult::Hangup : SerialResult::IoError;
        }
        // Waits in slices of at most 50 ms, because a purge raises a counter but signals no
        // descriptor.
        const int left = deadline.Left(kAbortCheckMs);
        if (left == 0)
            return SerialResult::TimedOut;
        pollfd p[2] = {{use.Fd(), POLLOUT, 0}, {use.CloseFd(), POLLIN, 0}};
        if (::poll(p, 2, left) < 0 && errno != EINTR) {
            Fail("poll", errno);
            return SerialResult::IoError;
        }
        if (IsReadable(p[1]))
            return SerialResult::Closed;
        if (IsBroken(p[0]))
            return SerialResult::Hangup;
        std::lock_guard lock(m_mutex);
        if (m_writeAborts != aborts)
            return SerialResult::Aborted;
    }
    return SerialResult::Ok;
}

// Running out of time is not an error here: the result is Ok and received may be less than size,
// even 0. Callers must look at received.
SerialResult CSerialPort::Read(void* buffer, size_t size, size_t& received)
{
    received = 0;
    if (size == 0)
        return SerialResult::Ok;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    uint64_t aborts;
    SerialTimeouts timeouts;
    {
        std::lock_guard lock(m_mutex);
        aborts = m_readAborts;
        timeouts = m_timeouts;
    }
    const uint64_t total = TotalTimeout(timeouts.readTotalMultiplierMs, timeouts.readTotalConstantMs, size);
    // With a total of 1000 and an interval of 20, the call waits up to 1 s for the first byte,
    // then returns 20 ms after the latest byte, when size is reached, or when that 1 s is over.
    const Deadline deadline(total);
    Deadline gap(0);  // the interval after the latest byte
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (received < size) {
        const ssize_t n = ::read(use.Fd(), bytes + received, size - received);
        if (n > 0) {
            received += static_cast<size_t>(n);
            gap = Deadline(timeouts.readIntervalMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN) {  // end of file on a terminal: the other side hung up
            const int error = n == 0 ? EIO : errno;
            if (received > 0)
                return SerialResult::Ok;  // hand out what came; the next read reports the end
            Fail("read", error);
            return IsHangup(error) ? SerialResult::Hangup : SerialResult::IoError;
        }
        // Nothing more waiting: wait for the first byte only within the total
        // time-out, for further bytes only within the interval.
        int wait;
        // With a total of zero the call takes what is already there and returns.
        if (received == 0)
            wait = total != 0 ? deadline.Left() : 0;
        else {
            // An interval of zero ends the call as soon as the input runs dry after some bytes.
            wait = timeouts.readIntervalMs != 0 ? gap.Left() : 0;
            if (total != 0)
                wait = std::min(wait, deadline.Left());
        }
        if (wait == 0)
            return SerialResult::Ok;
        pollfd p[2] = {{use.Fd(), POLLIN, 0}, {use.CloseFd(), POLLIN, 0}};
        if (::poll(p, 2, std::min<int>(wait, kAbortCheckMs)) < 0 && errno != EINTR) {
            Fail("poll", errno);
            return SerialResult::IoError;
        }
        if (IsReadable(p[1]))
            return received > 0 ? SerialResult::Ok : SerialResult::Closed;
        {
            std::lock_guard lock(m_mutex);
            // Aborted is given even when bytes have come; received still counts those in the
            // buffer.
            if (m_readAborts != aborts)
                return SerialResult::Aborted;
        }
        // After a hang-up, input still waiting is read first; the end is reported only when none
        // is left.
        if (IsBroken(p[0]) && !IsReadable(p[0]))
            return received > 0 ? SerialResult::Ok : SerialResult::Hangup;
    }
    return SerialResult::Ok;
}

// Waits until at most limit bytes are left to send, so a limit of 0 waits for an empty queue. The
// queue is looked at before the clock, so a time-out of 0 still makes one check.
SerialResult CSerialPort::WaitOutputQueue(size_t limit, uint32_t timeoutMs)
{
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    uint32_t lines = 0;
    // The carrier is watched only if it is on at the start. A line without one, as before
    // dialling, can then still send its output.
    const bool watchCarrier = ReadLines(use.Fd(), lines) && (lines & SERIAL_LINE_RLSD);
    const Deadline deadline(timeoutMs);
    for (;;) {
        int queued = 0;
        if (IoctlRetry(use.Fd(), TIOCOUTQ, &queued) != 0) {
            Fail("queue counts", errno);
            return SerialResult::IoError;
        }
        if (static_cast<size_t>(std::max(queued, 0)) <= limit)
            return SerialResult::Ok;
        // A failed reading of the lines does not count as a lost carrier.
        if (watchCarrier && ReadLines(use.Fd(), lines) && !(lines & SERIAL_LINE_RLSD))
            return SerialResult::CarrierLost;
        const int left = deadline.Left(kQueueSampleMs);
        if (left == 0)
            return SerialResult::TimedOut;
        // No events are asked for on the device: this is a short sleep that a hang-up or Close can
        // cut short.
        pollfd p[2] = {{use.Fd(), 0, 0}, {use.CloseFd(), POLLIN, 0}};
        if (::poll(p, 2, left) < 0 && errno != EINTR) {
            Fail("poll", errno);
            return SerialResult::IoError;
        }
        if (IsReadable(p[1]))
            return SerialResult::Closed;
        if (IsBroken(p[0]))
            return SerialResult::Hangup;
    }
}

SerialResult CSerialPort::SetEventMask(uint32_t mask)
{
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    uint32_t lines = 0;
    const bool haveLines = ReadLines(use.Fd(), lines);
    // If carrier events were armed already, the older sample is kept, so a change between the two
    // calls is still reported.
    std::lock_guard lock(m_mutex);
    // A carrier change is a change from what the line was when armed.
    if (haveLines && !(m_mask & SERIAL_EV_RLSD))
        m_lastLines = lines;
    if (!(mask & SERIAL_EV_TXEMPTY))
        m_txPending = false;
    m_mask = mask;
    // The count is what ends a running wait, even when the mask is the same as before; the signal
    // only wakes its poll.
    ++m_armCount;
    SignalEventFd(use.WakeFd());
    return SerialResult::Ok;
}

uint32_t CSerialPort::EventMask() const
{
    std::lock_guard lock(m_mutex);
    return m_mask;
}

// The armed events that are there now; consumes the edge-like ones.
uint32_t CSerialPort::PendingEvents(int fd, uint32_t mask)
{
    uint32_t events = 0;
    if (mask & SERIAL_EV_RXCHAR) {
        int waiting = 0;
        if (IoctlRetry(fd, FIONREAD, &waiting) == 0 && waiting > 0)
            events |= SERIAL_EV_RXCHAR;
    }
    // Input is reported for as long as bytes are waiting, but an emptied queue only once: the
    // exchange takes the flag, and it needs another write to set it again.
    if ((mask & SERIAL_EV_TXEMPTY) && m_txPending) {
        int queued = 0;
        if (IoctlRetry(fd, TIOCOUTQ, &queued) == 0 && queued == 0 && m_txPending.exchange(false))
            events |= SERIAL_EV_TXEMPTY;
    }
    if ((mask & SERIAL_EV_RLSD) && m_linesSupported) {
        uint32_t lines = 0;
        if (ReadLines(fd, lines)) {
            std::lock_guard lock(m_mutex);
            // Exclusive-or leaves the changed bits, so gaining and losing the carrier give the
            // same event; GetModemLines tells which it was. A blink between two samples goes
            // unseen.
            if ((lines ^ m_lastLines) & SERIAL_LINE_RLSD)
                events |= SERIAL_EV_RLSD;
            m_lastLines = lines;
        }
    }
    return events;
}

// Waits for one of the armed events. Only one thread may wait at a time, and a second gets Busy.
// With nothing armed the result is Cancelled at once.
SerialResult CSerialPort::WaitCommEvent(uint32_t& events, uint32_t timeoutMs)
{
    events = 0;
    Use use(*this);
    if (!use)
        return SerialResult::Closed;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting)
            return SerialResult::Busy;
        if (m_mask == 0)
            return SerialResult::Cancelled;
        // Claims the wait before the wake event is drained; m_waitArmed follows only when the arm
        // count has been noted.
        m_waiting = true;
    }
    struct EndWait {
        CSerialPort& port;
        ~EndWait()
        {
            std::lock_guard lock(port.m_mutex);
            port.m_waiting = false;
            port.m_waitArmed = false;
        }
    } endWait{*this};

    // A re-arm that came before this wait does not end it: drain first, then
    // note the arm count, so that one coming after is never lost.
    DrainEventFd(use.WakeFd());
    uint64_t armCount;
    uint32_t mask;
    bool sampleLines;
    {
        std::lock_guard lock(m_mutex);
        armCount = m_armCount;
        m_waitArmed = true;
        mask = m_mask;
        sampleLines = (mask & SERIAL_EV_RLSD) && m_linesSupported;
    }
    const Deadline deadline(timeoutMs);
    for (;;) {
        // Events come before the checks for closing and re-arming, so one that is already there is
        // still delivered.
        events = PendingEvents(use.Fd(), mask);
        if (events != 0)
            return SerialResult::Ok;
        {
            std::lock_guard lock(m_mutex);
            if (m_closing)
                return SerialResult::Closed;
            if (m_armCount != armCount)
                return SerialResult::Cancelled;
        }
        // Input wakes poll by itself, so a wait for input alone sleeps until its deadline. Carrier
        // sampling shortens that to 50 ms and pending output to 10 ms.
        uint32_t cap = UINT32_MAX;
        if (sampleLines)
            cap = kLineSampleMs;
        if ((mask & SERIAL_EV_TXEMPTY) && m_txPending)
            cap = std::min(cap, kQueueSampleMs);
        const int left = deadline.Left(cap);
        if (left == 0)
            return SerialResult::TimedOut;
        // POLLIN is asked for only when input is armed; otherwise unread bytes would make poll
        // return at once, over and over.
        pollfd p[3] = {{use.Fd(), static_cast<short>((mask & SERIAL_EV_RXCHAR) ? POLLIN : 0), 0},
                       {use.WakeFd(), POLLIN, 0},
                       {use.CloseFd(), POLLIN, 0}};
        if (::poll(p, 3, left) < 0 && errno != EINTR) {
            Fail("poll", errno);
            return SerialResult::IoError;
        }
        if (IsReadable(p[2]))
            return SerialResult::Closed;
        if (IsBroken(p[0])) {  // input that came before the end is still handed out
            events = PendingEvents(use.Fd(), mask);
            return events != 0 ? SerialResult::Ok : SerialResult::Hangup;
        }
        // Draining does not end the wait by itself; the next turn of the loop compares the arm
        // count and decides.
        if (IsReadable(p[1]))
            DrainEventFd(use.WakeFd());
    }
}
