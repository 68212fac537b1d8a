/*
 * Runs each blocking name or service query on a detached thread and hands the result to a callback
 * at most once. Start registers a Pending entry under a handle, and the worker resolves, delivers
 * and then removes that entry. Owner and workers share one Shared block, whose mutex guards the
 * table and the counters, while each entry's own lock decides between delivery and cancellation.
 * The static parsers run first in the resolvers, so a dotted address or a decimal port needs no
 * system query.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace {

struct Pending {
    // Held while the callback runs, so that Cancel can wait until a delivery that
    // has begun is over; re-entrant for a Cancel from inside the callback.
    std::recursive_mutex deliver;
    bool finished = false;  // delivered or cancelled: the callback never runs (again)
    CHostLookup::Callback callback;
};

}  // namespace

// Lives as long as the longest of the owner and its workers: a worker left in the
// system's resolver when the owner goes finds its state still there.
struct CHostLookup::Shared {
    mutable std::mutex mutex;
    std::condition_variable idle;
    std::map<LookupHandle, std::shared_ptr<Pending>> pending;
    LookupHandle next = 1;
    // Workers that have not ended yet, cancelled ones included; this is what MAX_PENDING limits
    // and what the destructor waits on.
    size_t running = 0;
    Resolver resolver;
};

CHostLookup::CHostLookup()
    : CHostLookup([](Kind kind, const std::string& text) {
          return kind == Kind::Host ? ResolveHost(text) : ResolveService(text);
      })
{
}

CHostLookup::CHostLookup(Resolver resolver) : m_shared(std::make_shared<Shared>())
{
    m_shared->resolver = std::move(resolver);
}

CHostLookup::~CHostLookup()
{
    // Cancelling comes first so that no callback can start during the wait below. A callback
    // already running on another thread is waited for here, without a time limit.
    CancelAll();
    std::unique_lock lock(m_shared->mutex);
    m_shared->idle.wait_for(lock, std::chrono::milliseconds(SHUTDOWN_WAIT_MS),
                            [this] { return m_shared->running == 0; });
}

LookupHandle CHostLookup::LookupHost(const std::string& host, Callback done)
{
    return Start(Kind::Host, host, std::move(done));
}

LookupHandle CHostLookup::LookupService(const std::string& service, Callback done)
{
    return Start(Kind::Service, service, std::move(done));
}

LookupHandle CHostLookup::Start(Kind kind, const std::string& text, Callback done)
{
    if (text.empty() || !done)
        return LOOKUP_NONE;
    auto pending = std::make_shared<Pending>();
    pending->callback = std::move(done);
    LookupHandle handle;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->running >= MAX_PENDING)
            return LOOKUP_NONE;
        // The counter skips 0 when it wraps: after handle 4294967295 the next one is 1.
        handle = m_shared->next++;
        if (m_shared->next == LOOKUP_NONE)
            m_shared->next = 1;
        // Registered before the thread exists, so the worker's erase and a Cancel from the
        // callback both find the entry.
        m_shared->pending[handle] = pending;
        ++m_shared->running;
    }
    // The worker captures this pointer and not the object, which may be gone before the resolver
    // returns.
    std::shared_ptr<Shared> shared = m_shared;
    auto body = [shared, pending, handle, kind, text] {
        const LookupResult result = shared->resolver(kind, text);
        {
            std::lock_guard deliver(pending->deliver);
            if (!pending->finished) {
                pending->finished = true;
                // Moved to a local because a Cancel from inside the callback clears the stored
                // one, which would otherwise destroy the function while it runs.
                Callback callback = std::move(pending->callback);
                callback(handle, result);
            }
        }
        // The entry goes only after delivery; removed earlier, a Cancel during the callback would
        // not find it and would return without waiting.
        std::lock_guard lock(shared->mutex);
        shared->pending.erase(handle);
        --shared->running;
        shared->idle.notify_all();
    };
    try {
        // The callback can run before Start has returned, so the caller may not have stored the
        // handle yet; the callback gets it as an argument.
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pending.erase(handle);
        --m_shared->running;
        return LOOKUP_NONE;
    }
    return handle;
}

void CHostLookup::Cancel(LookupHandle handle)
{
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->pending.find(handle);
        if (it == m_shared->pending.end())
            return;
        pending = it->second;
    }
    // The table's mutex is released by now. Holding it while waiting here would deadlock with a
    // callback that starts a look-up or asks for PendingCount.
    std::lock_guard deliver(pending->deliver);
    pending->finished = true;
    pending->callback = nullptr;
}

void CHostLookup::CancelAll()
{
    // Handles are copied first because Cancel locks the same non-recursive mutex; one that
    // finishes in between is simply not found.
    std::vector<LookupHandle> handles;
    {
        std::lock_guard lock(m_shared->mutex);
        for (const auto& entry : m_shared->pending)
            handles.push_back(entry.first);
    }
    for (LookupHandle handle : handles)
        Cancel(handle);
}

size_t CHostLookup::PendingCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->running;
}

bool CHostLookup::ParseIPv4(const std::string& text, uint32_t* address)
{
    in_addr parsed{};
    // inet_pton takes only the strict dotted-quad form, never a name.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    if (parsed.s_addr == 0 || parsed.s_addr == 0xFFFFFFFFu)
        return false;
    *address = parsed.s_addr;
    return true;
}

bool CHostLookup::ParsePort(const std::string& text, uint16_t* port)
{
    // Five digits at most keep the sum at 99999 or below, so it cannot overflow; "65536" then
    // fails the range check and "00080" gives 80.
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    *port = htons(static_cast<uint16_t>(value));
    return true;
}

std::string CHostLookup::FormatIPv4(uint32_t address)
{
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &a, text, sizeof text))
        return std::string();
    return text;
}

LookupResult CHostLookup::ResolveHost(const std::string& host)
{
    LookupResult result;
    if (ParseIPv4(host, &result.address))
        return result;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        result.error = rc;
        return result;
    }
    // Stands as the result unless the loop finds an IPv4 entry, the first of which is taken.
    result.error = EAI_NONAME;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin;
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            result.address = sin.sin_addr.s_addr;
            result.error = 0;
            break;
        }
    }
    freeaddrinfo(list);
    return result;
}

LookupResult CHostLookup::ResolveService(const std::string& service)
{
    LookupResult result;
    if (ParsePort(service, &result.port))
        return result;
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r(service.c_str(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found
        || found->s_port == 0) {
        result.error = EAI_SERVICE;
        return result;
    }
    result.port = static_cast<uint16_t>(found->s_port);  // already in network order
    return result;
}
