/*
 * Resolves the configured time servers, connects with bounded waits and reads the four-byte Time
 * Protocol reply, turning it into Unix seconds. QueryTimeServer takes the hosts in order through
 * SplitHostPort and the resolver, stops at the first name that resolves, then goes through
 * ConnectWithin, ReadTimeReply and TimeProtocolToUnix on one socket. TimeServerQuery runs that on
 * a detached thread and hands the result over through a shared mailbox, which its owner can empty
 * so that a late answer is dropped.
 */
#include "net/TimeProtocol.h"

#include "platform/Message.h"
#include "platform/SettingsStore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

const char* const kDefaultTimeServers[2] = {"time.nist.gov", "time-b.nist.gov"};

namespace {

constexpr const char* kSettingsKey = "Software\\Varn\\KELM1000\\RemoteSetup";
constexpr const char* kSettingNames[2] = {"TimeServer1", "TimeServer2"};
constexpr std::size_t kHostNameLimit = 255 + 6; // a DNS name and ":port"
constexpr int kTimePort = 37;
constexpr int kTcpProtocol = 6;

using Clock = std::chrono::steady_clock;

// "host" or "host:port" (a port 1-65535 of digits only); nothing for a malformed text.
std::optional<std::pair<std::string, int>> SplitHostPort(const std::string& text)
{
    // The last colon splits, so "a:b:123" gives host "a:b" and port 123. A text without a colon
    // comes back with port 0, which QueryTimeServer reads as "use the service port".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return text.empty() ? std::nullopt : std::optional(std::pair(text, 0));
    const std::string host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    // Refusing more than five digits keeps the accumulated port at 99999 or below, so the int
    // cannot overflow. The range check then rejects "host:0" and "host:70000".
    if (host.empty() || digits.empty() || digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return std::pair(host, port);
}

std::optional<in_addr> SystemResolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Only IPv4 is asked for. The first entry that carries a full sockaddr_in wins, and the list
    // is freed whether or not one was found.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list)
        return std::nullopt;
    std::optional<in_addr> found;
    for (addrinfo* a = list; a; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            found = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            break;
        }
    freeaddrinfo(list);
    return found;
}

// The "time" service's port, else 37; the protocol number of "tcp", else 6.
int ServicePort()
{
    servent entry{};
    servent* result = nullptr;
    char buffer[1024];
    // The reentrant lookup fills the caller's buffer. s_port is in network order, hence the ntohs.
    if (getservbyname_r("time", "tcp", &entry, buffer, sizeof buffer, &result) == 0 && result)
        return ntohs(std::uint16_t(result->s_port));
    return kTimePort;
}

int TcpProtocol()
{
    protoent entry{};
    protoent* result = nullptr;
    char buffer[1024];
    if (getprotobyname_r("tcp", &entry, buffer, sizeof buffer, &result) == 0 && result)
        return result->p_proto;
    return kTcpProtocol;
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamping at 0 matters because a negative timeout makes poll wait forever. A passed deadline
    // therefore becomes an immediate check instead.
    return left > 0 ? int(left) : 0;
}

// Non-blocking connect bounded by the limit.
bool ConnectWithin(int fd, const sockaddr_in& address, int limitMs)
{
    // The socket is non-blocking, so connect normally fails with EINPROGRESS. Completion shows as
    // POLLOUT, and SO_ERROR tells whether it succeeded.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int r = poll(&p, 1, RemainingMs(deadline));
        // An interrupted poll is retried with whatever time is left before the same deadline.
        if (r < 0 && errno == EINTR)
            continue;
        // 0 is the deadline passing, a negative value is a poll error; both count as no
        // connection.
        if (r <= 0)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

} // namespace

int ReadTimeReply(int fd, std::uint8_t reply[4], int limitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    int got = 0;
    while (got < 4) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, RemainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        // Partial reads add up until four bytes are in. EAGAIN is retried because the socket is
        // non-blocking.
        const ssize_t n = recv(fd, reply + got, std::size_t(4 - got), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // 0 is the peer closing the stream; the count so far is returned as it is.
        if (n <= 0)
            break;
        got += int(n);
    }
    return got;
}

std::vector<std::string> TimeServerHosts(const platform::SettingsStore* store)
{
    std::vector<std::string> hosts;
    for (int i = 0; i < 2; ++i) {
        std::string host = kDefaultTimeServers[i];
        // A stored value that is missing or empty keeps the default for that slot.
        if (store)
            if (auto v = store->QueryString(kSettingsKey, kSettingNames[i], kHostNameLimit); v && !v->empty())
                host = *v;
        hosts.push_back(host);
    }
    return hosts;
}

std::int32_t TimeProtocolToUnix(const std::uint8_t reply[4])
{
    const std::uint32_t since1900 = std::uint32_t(reply[0]) << 24 | std::uint32_t(reply[1]) << 16
                                    | std::uint32_t(reply[2]) << 8 | std::uint32_t(reply[3]);
    // The unsigned subtraction wraps, so a time before 1970 turns negative. For example,
    // 2208988799 gives -1 and 2208989800 gives 1000.
    return std::int32_t(since1900 - kTimeProtocolEpochDelta);
}

std::int32_t QueryTimeServer(const TimeQueryOptions& options)
{
    // A resolver given in the options replaces the system's for every host.
    const auto resolve = options.resolve ? options.resolve : SystemResolve;
    std::optional<in_addr> address;
    int port = 0;
    for (const std::string& text : options.hosts) {
        const auto split = SplitHostPort(text);
        if (!split)
            continue;
        address = resolve(split->first);
        if (address) {
            // The port comes from the same entry whose name resolved.
            port = split->second;
            break;
        }
    }
    if (!address)
        return TIME_QUERY_NO_HOST;
    if (port == 0)
        port = ServicePort();

    // SOCK_NONBLOCK is what lets ConnectWithin and ReadTimeReply bound their waits.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, TcpProtocol());
    if (fd < 0)
        return TIME_QUERY_NO_SOCKET;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(std::uint16_t(port));
    peer.sin_addr = *address;
    std::int32_t result = TIME_QUERY_NO_CONNECT;
    if (ConnectWithin(fd, peer, options.connectLimitMs)) {
        std::uint8_t reply[4] = {};
        // Fewer than four bytes in time is BAD_REPLY; only a full reply is converted.
        result = ReadTimeReply(fd, reply, options.receiveLimitMs) == 4 ? TimeProtocolToUnix(reply) : TIME_QUERY_BAD_REPLY;
    }
    // Every path after a successful socket() closes it here.
    close(fd);
    return result;
}

// ---------------------------------------------------------------------------
// TimeServerQuery

struct TimeServerQuery::Mailbox {
    // Guards target against being cleared while the worker posts to it.
    std::mutex lock;
    platform::MessageTarget* target = nullptr;
};

TimeServerQuery::TimeServerQuery() : m_box(std::make_shared<Mailbox>()) {}

TimeServerQuery::~TimeServerQuery()
{
    Forget();
}

// Emptying the mailbox under its lock also waits out a post already in progress, so no message
// arrives after Forget returns.
void TimeServerQuery::Forget()
{
    std::lock_guard<std::mutex> guard(m_box->lock);
    m_box->target = nullptr;
}

void TimeServerQuery::Start(TimeQueryOptions options, platform::MessageTarget* target, unsigned msg,
                            std::uintptr_t tag)
{
    {
        // Earlier queries still running keep their own mailbox, now empty.
        std::lock_guard<std::mutex> guard(m_box->lock);
        // Cleared under the lock because a previous worker may be posting at that moment.
        m_box->target = nullptr;
    }
    // A fresh mailbox keeps a new query apart from the old ones, whose box stays empty.
    m_box = std::make_shared<Mailbox>();
    m_box->target = target;
    // The thread owns a copy of the shared pointer, so the mailbox outlives this object and its
    // options.
    std::thread([box = m_box, options = std::move(options), msg, tag] {
        const std::int32_t result = QueryTimeServer(options);
        std::lock_guard<std::mutex> guard(box->lock);
        if (box->target)
            box->target->PostMessage(msg, platform::WPARAM(tag), platform::LPARAM(result));
    }).detach();
}
