// Protocol throughput: message framing over a local socket pair and the
// reassembly of fragmented live frames up to the decoder queue.
#include "net/NetClient.h"
#include "net/NetSocket.h"
#include "platform/Message.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class NullOwner : public platform::MessageTarget {
public:
    void PostMessage(unsigned, platform::WPARAM, platform::LPARAM) override {}
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
};

// A decoder that only counts what it is fed.
class CountingConsumer : public MediaConsumer {
public:
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        bytes += record->data.size();
        ++frames;
        return true;
    }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void StopAndWait() override {}
    std::uint64_t bytes = 0, frames = 0;
};

class BenchHost : public NetClientHost {
public:
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int) override { return decoder; }
    std::shared_ptr<CountingConsumer> decoder = std::make_shared<CountingConsumer>();
};

// Exposes the receive path of one message to the benchmark.
class BenchClient : public CNetClient {
public:
    using CNetClient::CNetClient;
    bool Receive(const MsgHeader& h) { return RecvFn_LiveData(h); }
};

std::vector<std::uint8_t> MakeFrame(std::size_t video)
{
    std::vector<std::uint8_t> f(40 + video, 0);
    FrameHeader h;
    h.SetWord(0, FRAME_SIGNATURE);
    h.SetWord(2, static_cast<std::uint32_t>(f.size()) << 12);
    h.SetWord(5, static_cast<std::uint32_t>(video));
    h.SetWord(7, 1);
    std::memcpy(f.data(), h.bytes, 40);
    return f;
}

// Sends messages of the given payload size through SendPacket; a reader drains them.
void BM_SendPacket(benchmark::State& state)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    NetSocket sock;
    sock.Raw() = platform::Socket(fds[0]);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::vector<std::uint8_t> buf(1 << 16);
        while (read(fds[1], buf.data(), buf.size()) > 0) {
        }
    });
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> payload(n, 0x5A);
    MsgHeader h = MakeMsgHeader(LIVE_DATA, static_cast<std::uint32_t>(n));
    for (auto _ : state)
        SendPacket(&sock, &h, payload.data(), static_cast<std::int32_t>(n));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (n + MSG_HEADER_SIZE)));
    sock.Close();
    reader.join();
    close(fds[1]);
    stop = true;
}
BENCHMARK(BM_SendPacket)->Arg(16)->Arg(8192)->Arg(65535);

// Reassembles live frames of `video` bytes sent in 8 KiB fragments and hands
// them to a decoder: the receive thread's whole path after the header read.
void BM_LiveReassembly(benchmark::State& state)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    int size = 4 << 20;
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    NullOwner owner;
    BenchHost host;
    BenchClient client(&owner, &host);
    client.GetSocket()->Raw() = platform::Socket(fds[0]);
    client.m_bLive = true;
    client.SetMediaSlot(0, host.decoder);

    const std::size_t video = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> frame = MakeFrame(video);
    constexpr std::size_t kFragment = 8192;
    std::vector<MsgHeader> headers;
    for (std::size_t off = 0; off < frame.size(); off += kFragment) {
        const std::size_t len = std::min(kFragment, frame.size() - off);
        MsgHeader h = MakeMsgHeader(LIVE_DATA, static_cast<std::uint32_t>(len));
        if (off + len >= frame.size())
            h.nLength |= MSG_LAST_FRAGMENT;
        headers.push_back(h);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Payloads only: the receive loop has already read each header.
        std::thread writer([&] {
            std::size_t off = 0;
            while (off < frame.size()) {
                long w = write(fds[1], frame.data() + off, frame.size() - off);
                if (w <= 0)
                    break;
                off += static_cast<std::size_t>(w);
            }
        });
        state.ResumeTiming();
        for (const MsgHeader& h : headers)
            client.Receive(h);
        state.PauseTiming();
        writer.join();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
    state.counters["frames"] = static_cast<double>(host.decoder->frames);
    client.SetMediaSlot(0, nullptr);
    close(fds[1]);
}
BENCHMARK(BM_LiveReassembly)->Arg(30000)->Arg(200000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
