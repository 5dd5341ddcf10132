#pragma once
// A Time Protocol (RFC 868) client over TCP: one connection to the first of
// the configured time servers whose name resolves, reading the server's
// 32-bit big-endian count of seconds since 1900. It only tells the time; it
// sets no clock.
//
// The query blocks its calling thread for at most the resolver's time plus
// the two limits below: run it off the user-interface thread
// (TimeServerQuery does that).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>

namespace platform {
class SettingsStore;
}

// Results of QueryTimeServer other than a time.
enum TimeQueryResult : std::int32_t {
    TIME_QUERY_NO_HOST = -1,    // neither name resolves
    TIME_QUERY_NO_SOCKET = -2,
    TIME_QUERY_NO_CONNECT = -3, // refused, unreachable or the connect limit passed
    TIME_QUERY_BAD_REPLY = -4,  // not 4 bytes before the end or the receive limit
};

// Seconds between 1900-01-01 and 1970-01-01.
constexpr std::uint32_t kTimeProtocolEpochDelta = 2208988800u;

struct TimeQueryOptions {
    // The time servers, tried in order until a name resolves; "host" or
    // "host:port" (a port of its own instead of the "time" service, else 37).
    std::vector<std::string> hosts;
    int connectLimitMs = 2000;
    int receiveLimitMs = 2000;
    // Resolves a host name to an IPv4 address (network order); unset: the
    // system's resolver. Empty when the name does not resolve.
    std::function<std::optional<in_addr>(const std::string& host)> resolve;
};

// The time-server host names of the settings (key
// "Software\Varn\KELM1000\RemoteSetup", values "TimeServer1" and "TimeServer2"),
// each the default where missing. No store: the defaults.
std::vector<std::string> TimeServerHosts(const platform::SettingsStore* store);
extern const char* const kDefaultTimeServers[2];

// Seconds since 1970 from the first time server whose name resolves, or a
// TimeQueryResult. The second name is tried only when the first does not
// resolve, never after a failed connection.
std::int32_t QueryTimeServer(const TimeQueryOptions& options);

// Reads the server's reply from a connected socket: until four bytes, the
// end of the stream or the limit (a poll limit: 0 takes only what is there).
// Returns the count read, never more than 4.
int ReadTimeReply(int fd, std::uint8_t reply[4], int limitMs);
// The reply's four bytes as seconds since 1970, modulo 2^32, read signed.
std::int32_t TimeProtocolToUnix(const std::uint8_t reply[4]);

// Runs QueryTimeServer on a thread of its own and posts the answer to a
// window: `msg` with wParam = the caller's tag and lParam = the result. The
// thread is not waited for (a name lookup cannot be cut short): once the
// object is gone, or Forget was called, a late answer goes nowhere.
namespace platform {
class MessageTarget;
}
class TimeServerQuery {
public:
    TimeServerQuery();
    ~TimeServerQuery();
    TimeServerQuery(const TimeServerQuery&) = delete;
    TimeServerQuery& operator=(const TimeServerQuery&) = delete;

    void Start(TimeQueryOptions options, platform::MessageTarget* target, unsigned msg, std::uintptr_t tag);
    // Answers still on their way are dropped.
    void Forget();

private:
    struct Mailbox;
    std::shared_ptr<Mailbox> m_box;
};
