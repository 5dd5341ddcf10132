#pragma once
// POSIX TCP sockets in the shape the connection uses them: one stream socket
// with keep-alive values, readiness by poll (standing in for event selection,
// with a wake-up so a stop request never waits for a read limit), and host
// names resolved by getaddrinfo.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Wakes a thread that sits in Socket::WaitReadable. Any thread may call Wake.
class SocketWaker {
public:
    SocketWaker();
    ~SocketWaker();
    SocketWaker(const SocketWaker&) = delete;
    SocketWaker& operator=(const SocketWaker&) = delete;
    void Wake();
    void Clear();
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

enum class WaitResult { Readable, Timeout, Woken, Error };

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept : m_fd(other.m_fd.exchange(-1)) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool IsValid() const { return m_fd.load() >= 0; }
    int Fd() const { return m_fd.load(); }

    // A TCP stream socket. False (errno kept) when none can be made.
    bool Create();
    // TCP keep-alive: on, idle time and probe interval in milliseconds.
    bool SetKeepAlive(int idleMs, int intervalMs);
    bool SetNoDelay(bool on);

    // Connects to a dotted IPv4 address. Gives up after timeoutMs and whenever
    // *abort becomes true. Returns 0 or the errno of the failure (ETIMEDOUT
    // when the time ran out, ECANCELED when aborted).
    int Connect(const std::string& dottedIp, int port, int timeoutMs, const std::atomic<bool>* abort);

    // Listens on addr:port (port 0 picks a free one).
    bool Listen(const std::string& dottedIp, int port, int backlog = 8);
    int LocalPort() const;
    // Accepts one connection, waiting up to timeoutMs or until woken.
    Socket Accept(int timeoutMs, const SocketWaker* waker = nullptr);

    // One send/receive call without waiting (MSG_DONTWAIT). Returns the bytes
    // moved, 0 for an orderly close (receive), or -1 with errno set.
    long SendSome(const void* data, std::size_t n);
    long RecvSome(void* data, std::size_t n);
    // Sends everything, waiting for room up to timeoutMs in total. The wait
    // also ends when the waker fires with *abort set. False on error, time-out
    // or abort.
    bool SendAll(const void* data, std::size_t n, int timeoutMs, const SocketWaker* waker = nullptr,
                 const std::atomic<bool>* abort = nullptr);

    // Waits until data (or a close) can be read, the waker fires or the time ends.
    WaitResult WaitReadable(int timeoutMs, const SocketWaker* waker = nullptr) const;

    void ShutdownSend();
    void ShutdownBoth();
    void Close();

private:
    std::atomic<int> m_fd{-1};
};

// Resolves a host name to a dotted IPv4 address. False when it has none.
bool ResolveHostIPv4(const std::string& name, std::string* dotted);

} // namespace platform
