// The Time Protocol client against a server on loopback (an ephemeral port):
// the reply's arithmetic, replies in pieces, short replies, refusals, the
// second name and the limits.
#include "net/TimeProtocol.h"

#include "platform/SettingsStore.h"
#include "support/LoopbackTimeServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Resolves "here" to loopback and counts every name asked.
struct Names {
    std::vector<std::string> asked;
    TimeQueryOptions Options(std::vector<std::string> hosts)
    {
        TimeQueryOptions o;
        o.hosts = std::move(hosts);
        // Servers that answer close at once, so the limits are never waited
        // out: they are long enough that a loaded machine cannot reach them.
        o.receiveLimitMs = 60000;
        o.connectLimitMs = 60000;
        o.resolve = [this](const std::string& host) -> std::optional<in_addr> {
            asked.push_back(host);
            if (host != "here")
                return std::nullopt;
            in_addr a{};
            a.s_addr = htonl(INADDR_LOOPBACK);
            return a;
        };
        return o;
    }
};

std::string Here(int port)
{
    return "here:" + std::to_string(port);
}

} // namespace

TEST(TimeProtocol, RepliesAndFailures)
{
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* what;
        std::vector<Bytes> pieces;
        bool hold;
        std::int32_t expected;
    } cases[] = {
        {"the start of 1970", {{0x83, 0xAA, 0x7E, 0x80}}, false, 0},
        {"a second later", {{0x83, 0xAA, 0x7E, 0x81}}, false, 1},
        {"four bytes in two writes", {{0x83, 0xAA}, {0x7E, 0x82}}, false, 2},
        {"three bytes, then the end", {{0x83, 0xAA, 0x7E}}, false, TIME_QUERY_BAD_REPLY},
        {"nothing, then the end", {}, false, TIME_QUERY_BAD_REPLY},
        {"silent past the limit", {}, true, TIME_QUERY_BAD_REPLY},
        {"2024-01-01", {{0xE9, 0x3C, 0x7F, 0x00}}, false, 1704067200},
    };
    for (const Case& c : cases) {
        LoopbackTimeServer server(c.pieces, c.hold);
        Names names;
        TimeQueryOptions options = names.Options({Here(server.Port())});
        // Only the silent server is meant to outlast the limit.
        if (c.hold)
            options.receiveLimitMs = 200;
        EXPECT_EQ(QueryTimeServer(options), c.expected) << c.what;
    }
    const std::uint8_t epoch[4] = {0x83, 0xAA, 0x7E, 0x80};
    EXPECT_EQ(TimeProtocolToUnix(epoch), 0);
}

TEST(TimeProtocol, TheSecondNameOnlyWhenTheFirstDoesNotResolve)
{
    LoopbackTimeServer server({{0x83, 0xAA, 0x7E, 0x85}});
    {
        Names names;
        EXPECT_EQ(QueryTimeServer(names.Options({"nowhere", Here(server.Port())})), 5);
        EXPECT_EQ(names.asked, (std::vector<std::string>{"nowhere", "here"}));
    }
    {
        // Refused by the first: the second is not tried.
        Names names;
        EXPECT_EQ(QueryTimeServer(names.Options({Here(LoopbackTimeServer::UnusedPort()), Here(server.Port())})), TIME_QUERY_NO_CONNECT);
        EXPECT_EQ(names.asked, (std::vector<std::string>{"here"}));
    }
    {
        Names names;
        EXPECT_EQ(QueryTimeServer(names.Options({"nowhere", "elsewhere"})), TIME_QUERY_NO_HOST);
        // A malformed port is no name at all.
        EXPECT_EQ(QueryTimeServer(names.Options({"here:99999", "here:x"})), TIME_QUERY_NO_HOST);
    }
}

TEST(TimeProtocol, HostNamesAreSettingsWithDefaults)
{
    EXPECT_EQ(TimeServerHosts(nullptr), (std::vector<std::string>{kDefaultTimeServers[0], kDefaultTimeServers[1]}));
    QTemporaryDir dir;
    platform::SettingsStore store(dir.filePath("settings.reg"));
    store.SetString("Software\\Varn\\KELM1000\\RemoteSetup", "TimeServer2", "time.example.org:3700");
    EXPECT_EQ(TimeServerHosts(&store),
              (std::vector<std::string>{kDefaultTimeServers[0], "time.example.org:3700"}));
}
