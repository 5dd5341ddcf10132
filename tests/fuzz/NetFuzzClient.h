#pragma once
// The connection as the net targets drive it: in the fuzzer's own thread, one
// message after another, with no thread, socket or sleep of its own per input.
//
// FuzzClient is the real connection (CNetClient) with the keep-alive thread
// left out and a playback clock that moves only when the connection waits on
// it, so a remote playback's pacing runs at once. What the recorder sends is
// handed to the connection's receive buffer (NetSocket::Feed), as if read from
// its socket, with no system call. Each input's connection takes over the
// socket object and the frame buffers of the one before (KeptConnection), so
// an input sets aside no large memory of its own: under the address sanitizer
// every block of that size is mapped, poisoned and unmapped again, which cost
// far more than the input. SocketPair is one pair of connected sockets for the
// whole run: the recorder's end, where a target reads what the connection sent
// (a reader that takes a descriptor is also sent its bytes there), and the
// connection's end, which each input's connection borrows (a copy of the
// descriptor) and which is emptied after every input.
#include "FuzzTarget.h"

#include "net/NetClient.h"
#include "platform/Socket.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz {

// The time limits of a connection that never waits: every byte a handler
// reads is in its socket before the handler runs.
inline NetTimeouts ImmediateTimeouts()
{
    NetTimeouts t;
    t.nReadMs = 0; // a read past what is there fails at once
    t.nSendMs = 0;
    t.nAliveIntervalMs = 3600 * 1000;
    t.nIdlePollMs = 0;
    t.nSkipSleepMs = 0;
    t.nDrainMs = 0;
    t.nSendByIdPauseMs = 0;
    t.nInitDbPauseMs = 0;
    t.nTransferEndPauseMs = 0;
    t.nRepaintPauseMs = 0;
    t.nPlayCommandFastMs = 0;
    t.nPlayCommandSlowMs = 0;
    t.nPlayRebaseMs = 0;
    t.nPlayFailPauseMs = 0;
    return t;
}

// What one input's connection hands on to the next: the socket object, with
// its receive buffer, and the frame reassembly buffers. The connection reads
// only what a buffer's count covers, so what an earlier input left in them is
// never looked at.
struct KeptConnection {
    NetSocketPtr socket = std::make_shared<NetSocket>();
    std::unique_ptr<std::uint8_t[]> buffers[3];
};

class FuzzClient : public CNetClient {
public:
    FuzzClient(platform::MessageTarget* owner, NetClientHost* host, KeptConnection& kept)
        : CNetClient(owner, host, ImmediateTimeouts(), kept.socket), m_kept(kept)
    {
        kept.socket->ClearStop(); // as a connect does
        static_assert(sizeof m_buf / sizeof m_buf[0] == sizeof kept.buffers / sizeof kept.buffers[0]);
        for (std::size_t i = 0; i < std::size(m_buf); ++i)
            m_buf[i].data = std::move(kept.buffers[i]);
    }
    using CNetClient::Dispatch;
    using CNetClient::ReceiveMessage;

    // The orderly end: the borrowed end of the socket pair is given back
    // first (an orderly end would shut the pair down for good), then the
    // kept parts go back for the next input.
    void End()
    {
        GetSocket()->Close();
        DestroyWindow();
        for (std::size_t i = 0; i < std::size(m_buf); ++i)
            m_kept.buffers[i] = std::move(m_buf[i].data);
    }

protected:
    void StartAliveThread() override {}
    std::int64_t PlayTickMs() override { return m_nTick; }
    void PlaySleep(int ms) override { m_nTick += ms > 0 ? ms : 1; }

private:
    KeptConnection& m_kept;
    std::int64_t m_nTick = 1000;
};

// Bytes waiting to be read on a socket.
inline std::size_t Unread(int fd)
{
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? std::size_t(n) : 0;
}

class SocketPair {
public:
    SocketPair()
    {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0) {
            m_fds[0] = m_fds[1] = -1;
            return;
        }
        // Room for a whole input in each direction.
        const int room = 1 << 20;
        for (int fd : m_fds) {
            setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        }
        m_peer = platform::Socket(m_fds[1]);
    }
    bool IsValid() const { return m_fds[0] >= 0; }

    // The connection's end, for one input's connection: a copy of the
    // descriptor, which the connection may close. It must be closed before the
    // connection ends (an orderly end would shut the pair down for good).
    bool Lend(CNetClient& client) const
    {
        const int fd = fcntl(m_fds[0], F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return false;
        client.GetSocket()->Raw() = platform::Socket(fd);
        return true;
    }
    // The recorder sends. False when the connection's end cannot take it all.
    bool Send(const std::uint8_t* data, std::size_t size)
    {
        return size == 0 || m_peer.SendAll(data, size, 0);
    }
    std::size_t Waiting() const { return Unread(m_fds[0]); }
    // The connection's end itself, for a reader that takes a descriptor.
    int ConnectionFd() const { return m_fds[0]; }
    // What the connection sent since the last call.
    std::vector<std::uint8_t> TakeSent()
    {
        std::vector<std::uint8_t> out;
        for (;;) {
            const long got = m_peer.RecvSome(m_chunk.data(), m_chunk.size());
            if (got <= 0)
                break;
            out.insert(out.end(), m_chunk.data(), m_chunk.data() + got);
        }
        return out;
    }
    // Both directions empty again, for the next input.
    void Clean()
    {
        while (recv(m_fds[0], m_chunk.data(), m_chunk.size(), MSG_DONTWAIT) > 0) {
        }
        TakeSent();
    }

private:
    int m_fds[2] = {-1, -1};
    platform::Socket m_peer; // owns m_fds[1]
    std::vector<std::uint8_t> m_chunk = std::vector<std::uint8_t>(65536);
};

} // namespace fuzz
