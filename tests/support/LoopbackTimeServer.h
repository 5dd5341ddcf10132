#pragma once
// A Time Protocol server for one connection on a loopback ephemeral port:
// it sends the pieces it was given (each one send), then closes, or holds the
// connection open until the client goes. With `gated`, nothing is sent until
// Release(), so a test can look at what the client shows before the answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

class LoopbackTimeServer {
public:
    using Piece = std::vector<std::uint8_t>;

    explicit LoopbackTimeServer(std::vector<Piece> pieces, bool hold = false, bool gated = false)
    {
        if (gated && pipe(m_gate) != 0)
            m_gate[0] = m_gate[1] = -1;
        m_fd = BoundSocket(&m_port);
        listen(m_fd, 1);
        m_thread = std::thread([this, pieces = std::move(pieces), hold, gated] {
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            char go = 0;
            const bool send_ = !gated || (m_gate[0] >= 0 && read(m_gate[0], &go, 1) == 1);
            for (const Piece& p : pieces)
                if (!send_ || send(c, p.data(), p.size(), MSG_NOSIGNAL) < 0)
                    break;
            if (hold) {
                char b;
                (void)!recv(c, &b, 1, 0); // until the client closes
            }
            close(c);
        });
    }
    ~LoopbackTimeServer()
    {
        Release();
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
        if (m_gate[0] >= 0)
            close(m_gate[0]);
    }
    LoopbackTimeServer(const LoopbackTimeServer&) = delete;
    LoopbackTimeServer& operator=(const LoopbackTimeServer&) = delete;

    int Port() const { return m_port; }
    // Lets a gated server send.
    void Release()
    {
        if (m_gate[1] >= 0) {
            const char go = 1;
            (void)!write(m_gate[1], &go, 1);
            close(m_gate[1]);
            m_gate[1] = -1;
        }
    }
    // A loopback port nobody listens on (bound, then let go).
    static int UnusedPort()
    {
        int port = 0;
        close(BoundSocket(&port));
        return port;
    }
    // Seconds since 1900 as the protocol sends them.
    static Piece Reply(std::uint32_t since1900)
    {
        return {std::uint8_t(since1900 >> 24), std::uint8_t(since1900 >> 16), std::uint8_t(since1900 >> 8),
                std::uint8_t(since1900)};
    }

private:
    // A TCP socket bound to an ephemeral loopback port.
    static int BoundSocket(int* port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        *port = ntohs(a.sin_port);
        return fd;
    }

    int m_gate[2] = {-1, -1};
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};
