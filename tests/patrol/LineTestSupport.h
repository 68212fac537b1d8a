#pragma once
// The pieces the line and relay tests share: the far end of a pseudo-terminal
// (the test plays the modem there), and a bench with the UI thread's queue, the
// main window's relay and a current document whose access point is a COM port
// served by a device path.

#include "framework/AppState.h"
#include "framework/MessageQueue.h"
#include "framework/TestUiServices.h"
#include "patrol/AccessPointRecord.h"
#include "patrol/MainFrameRelay.h"
#include "platform/Thread.h"
#include "store/KavDoc.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// The master side of a pseudo-terminal, raw and non-blocking.
class CPtyMaster {
public:
    CPtyMaster()
    {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0 || ::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)
            return;
        char name[128];
        if (::ptsname_r(m_fd, name, sizeof name) != 0)
            return;
        m_slavePath = name;
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~CPtyMaster() { Close(); }
    CPtyMaster(const CPtyMaster&) = delete;
    CPtyMaster& operator=(const CPtyMaster&) = delete;

    bool IsOpen() const { return m_fd >= 0 && !m_slavePath.empty(); }
    const std::string& SlavePath() const { return m_slavePath; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // false when the bytes could not all go within the time.
    bool Send(const std::string& bytes, uint32_t timeoutMs = 2000)
    {
        size_t done = 0;
        const uint32_t start = GetTickCount32();
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (GetTickCount32() - start > timeoutMs)
                return false;
            else
                Poll(POLLOUT, 10);
        }
        return true;
    }

    // Reads until count bytes came or the time passed.
    std::string Receive(size_t count, uint32_t timeoutMs = 3000)
    {
        std::string got;
        const uint32_t start = GetTickCount32();
        while (got.size() < count && GetTickCount32() - start < timeoutMs) {
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
            else
                Poll(POLLIN, 10);
        }
        return got;
    }

    // Whatever arrives within the time.
    std::string Drain(uint32_t ms)
    {
        std::string got;
        const uint32_t start = GetTickCount32();
        while (GetTickCount32() - start < ms) {
            char buf[4096];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
            else
                Poll(POLLIN, 10);
        }
        return got;
    }

private:
    void Poll(short events, int ms)
    {
        pollfd p{m_fd, events, 0};
        ::poll(&p, 1, ms);
    }

    int m_fd = -1;
    std::string m_slavePath;
};

// The UI side: the test thread is the UI thread; its queue, the relay as the main
// window and the document as the current one live as long as the bench.
class CLineBench {
public:
    CLineBench() : m_relay(m_scope.Queue())
    {
        m_doc = std::make_unique<CKavDoc>();
        GetApp().SetMainWnd(&m_relay);
        GetApp().SetCurrentDoc(m_doc.get());
        m_ap.Line = LINE_COMPORT;
        m_ap.Port = 1;
        m_ap.Flow = 0;
        m_doc->GetHostSession().m_pAccessPoint = &m_ap;
    }
    ~CLineBench()
    {
        // The document goes first, with the main window still there to serve the
        // reader's last notice.
        m_doc.reset();
        GetApp().SetMainWnd(nullptr);
    }
    CLineBench(const CLineBench&) = delete;
    CLineBench& operator=(const CLineBench&) = delete;

    CKavDoc& Doc() { return *m_doc; }
    CommPort& Port() { return m_doc->GetCommPort(); }
    HostSessionBlock& Host() { return m_doc->GetHostSession(); }
    CMessageQueue& Queue() { return m_scope.Queue(); }
    CTestUiServices& Ui() { return m_scope.Ui(); }
    CMainFrameRelay& Relay() { return m_relay; }
    AccessPointRecord& Ap() { return m_ap; }

    void UseDevice(const std::string& path) { m_ap.PortDevice = path; }
    bool Open() { return m_doc->OpenDirectPort(m_ap); }

    // Runs the UI thread's queue until the condition holds or the time passed.
    bool RunUntil(const std::function<bool()>& condition, uint32_t timeoutMs = 5000)
    {
        const uint32_t start = GetTickCount32();
        while (!condition()) {
            if (GetTickCount32() - start > timeoutMs)
                return false;
            m_scope.Queue().RunFor(5);
        }
        return true;
    }

    bool EventLogged(uint32_t id)
    {
        for (const auto& entry : m_doc->GetEventLog().m_entries)
            if (entry.id == id)
                return true;
        return false;
    }

private:
    CTestUiScope m_scope;
    CMainFrameRelay m_relay;
    AccessPointRecord m_ap;
    std::unique_ptr<CKavDoc> m_doc;
};
