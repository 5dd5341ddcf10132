// The time server: the two server names as the settings hold them, split into
// a name and a port and handed to the resolver in order, and the server's
// reply read from the connection and turned into a time. Whatever the names
// and the reply hold, the resolver sees only a name the settings gave (never
// an empty one, never with its port), nothing is read past the reply's four
// bytes, and a whole reply reads back as the seconds it carried.
//
// Input: the two names as [length][bytes], then the bytes the server sends.
#include "FuzzTarget.h"
#include "NetFuzzClient.h"

#include "net/TimeProtocol.h"
#include "platform/SettingsStore.h"

#include <arpa/inet.h>

KELM_FUZZ_TARGET(time_reply)
{
    fuzz::Input in(data, size);
    std::string names[2];
    for (std::string& name : names) {
        const std::vector<std::uint8_t> bytes = in.Bytes(in.Byte());
        name.assign(bytes.begin(), bytes.end());
    }

    // The names as the remote setup stores them, read back as the query reads them.
    platform::SettingsStore store(std::make_shared<platform::MemorySettingsFile>());
    store.SetString("Software\\Varn\\KELM1000\\RemoteSetup", "TimeServer1", names[0]);
    store.SetString("Software\\Varn\\KELM1000\\RemoteSetup", "TimeServer2", names[1]);
    TimeQueryOptions options;
    options.hosts = TimeServerHosts(&store);
    FUZZ_CHECK(options.hosts.size() == 2);
    std::vector<std::string> asked;
    options.resolve = [&](const std::string& host) -> std::optional<in_addr> {
        asked.push_back(host);
        return std::nullopt; // no server: the query ends before it connects
    };
    FUZZ_CHECK(QueryTimeServer(options) == TIME_QUERY_NO_HOST);
    FUZZ_CHECK(asked.size() <= 2);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        FUZZ_CHECK(!asked[i].empty());
        bool fromSettings = false;
        for (const std::string& host : options.hosts)
            fromSettings |= host.rfind(asked[i], 0) == 0
                            && (host.size() == asked[i].size() || host[asked[i].size()] == ':');
        FUZZ_CHECK(fromSettings);
    }

    // The reply, all of it waiting on the connection before it is read.
    static fuzz::SocketPair pair;
    if (!pair.IsValid())
        return;
    const std::vector<std::uint8_t> reply = in.Bytes(in.Left());
    FUZZ_CHECK(pair.Send(reply.data(), reply.size()));
    std::uint8_t got[8] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    const int n = ReadTimeReply(pair.ConnectionFd(), got, 0);
    FUZZ_CHECK(n == int(std::min<std::size_t>(reply.size(), 4)));
    FUZZ_CHECK(got[4] == 0xA5); // nothing past the four bytes
    FUZZ_CHECK(pair.Waiting() == reply.size() - std::size_t(n));
    if (n == 4) {
        std::uint32_t sent = 0;
        std::memcpy(&sent, reply.data(), 4);
        FUZZ_CHECK(std::uint32_t(TimeProtocolToUnix(got)) + kTimeProtocolEpochDelta == ntohl(sent));
    }
    pair.Clean();
}
