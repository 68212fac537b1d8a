#pragma once
// Host and service look-ups that never hold up the calling thread.
//
// Each look-up runs on a worker thread of its own and reports through the
// completion callback that the caller gave; the callback runs on that worker
// thread, so the caller turns it into something its own thread picks up (the
// document posts a message to the UI thread). A look-up that was cancelled never
// reports: once Cancel has returned its callback does not run and is not running
// (unless Cancel was called from inside that very callback).
//
// Addresses are IPv4 (the line speaks to one host by its IPv4 address); the
// address and the port are kept in network byte order, as a socket address
// holds them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using LookupHandle = uint32_t;  // 0 = none
inline constexpr LookupHandle LOOKUP_NONE = 0;

struct LookupResult {
    int error = 0;         // 0, or an EAI_ code of <netdb.h> (EAI_SERVICE for an unknown service)
    uint32_t address = 0;  // host look-ups: the first IPv4 address, network order
    uint16_t port = 0;     // service look-ups: the port, network order
    bool Succeeded() const { return error == 0; }
};

class CHostLookup {
public:
    enum class Kind { Host, Service };
    using Callback = std::function<void(LookupHandle, const LookupResult&)>;
    using Resolver = std::function<LookupResult(Kind, const std::string&)>;

    // At most this many look-ups run at once; a further one does not start.
    static constexpr size_t MAX_PENDING = 8;
    // How long the destructor waits for workers still inside the system's resolver.
    static constexpr uint32_t SHUTDOWN_WAIT_MS = 2000;

    CHostLookup();
    // Tests put their own resolver in place of the system's.
    explicit CHostLookup(Resolver resolver);
    // Cancels every look-up; a worker still in the resolver after the bounded
    // wait finishes on its own later and reports nothing.
    ~CHostLookup();
    CHostLookup(const CHostLookup&) = delete;
    CHostLookup& operator=(const CHostLookup&) = delete;

    // The handle of the started look-up, or LOOKUP_NONE when it could not start
    // (empty text, too many pending, no thread). Dotted addresses and decimal
    // port numbers are accepted too and come back the same way.
    LookupHandle LookupHost(const std::string& host, Callback done);
    LookupHandle LookupService(const std::string& service, Callback done);

    // The callback must not wait for a thread that cancels, or both would hang.
    void Cancel(LookupHandle handle);
    void CancelAll();
    size_t PendingCount() const;

    // Dotted IPv4 form ("a.b.c.d"), neither 0.0.0.0 nor 255.255.255.255; network order.
    static bool ParseIPv4(const std::string& text, uint32_t* address);
    // A decimal number 1..65535; network order.
    static bool ParsePort(const std::string& text, uint16_t* port);
    static std::string FormatIPv4(uint32_t address);

    // The blocking system look-ups that the workers run (TCP services only).
    static LookupResult ResolveHost(const std::string& host);
    static LookupResult ResolveService(const std::string& service);

private:
    struct Shared;
    LookupHandle Start(Kind kind, const std::string& text, Callback done);

    std::shared_ptr<Shared> m_shared;
};
