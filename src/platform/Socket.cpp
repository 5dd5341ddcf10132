/*
 * Implements the POSIX TCP socket wrapper and the eventfd-based waker declared in Socket.h. A
 * Socket keeps its descriptor in an atomic int, and Close and the move operations take it out with
 * exchange, so a descriptor is closed at most once. Connect makes the socket non-blocking only for
 * the handshake and polls in slices of at most 50 ms so it sees the abort flag. SendAll and
 * WaitReadable poll the socket together with the waker's eventfd, so a Wake from another thread
 * ends their wait early. The eventfd stays readable until Clear reads it, so a caller that got
 * Woken must Clear before it waits again.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 so poll never gets a negative (endless) timeout, and so callers can read 0 as
// "expired"; the cast truncates, so 49.9 ms left gives 49.
int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Only dotted IPv4 text passes inet_pton (result 1); a name such as "localhost" fails here and
// must first go through ResolveHostIPv4.
bool FillAddress(const std::string& dottedIp, int port, sockaddr_in* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<std::uint16_t>(port));
    return inet_pton(AF_INET, dottedIp.c_str(), &addr->sin_addr) == 1;
}

} // namespace

// A failed eventfd leaves m_fd negative; WaitReadable and SendAll then poll the socket alone.
SocketWaker::SocketWaker() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketWaker::~SocketWaker()
{
    if (m_fd >= 0)
        close(m_fd);
}

void SocketWaker::Wake()
{
    // Each Wake adds 1 to the eventfd counter, and any non-zero counter makes it readable, so
    // several Wakes before a Clear still need only one read.
    std::uint64_t one = 1;
    [[maybe_unused]] auto r = write(m_fd, &one, sizeof(one));
}

void SocketWaker::Clear()
{
    std::uint64_t v;
    // Without EFD_SEMAPHORE one read returns the whole counter and resets it to zero; with nothing
    // written, EFD_NONBLOCK makes the read fail at once instead of blocking.
    [[maybe_unused]] auto r = read(m_fd, &v, sizeof(v));
}

Socket::~Socket() { Close(); }

Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        Close();
        // other is left at -1, so its destructor closes nothing.
        m_fd = other.m_fd.exchange(-1);
    }
    return *this;
}

bool Socket::Create()
{
    Close();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    m_fd = fd;
    return true;
}

bool Socket::SetKeepAlive(int idleMs, int intervalMs)
{
    int fd = Fd();
    int on = 1;
    // The kernel options take whole seconds: 2500 ms gives 2, and anything under 1000 ms becomes 1
    // rather than 0.
    int idle = idleMs < 1000 ? 1 : idleMs / 1000;
    int intvl = intervalMs < 1000 ? 1 : intervalMs / 1000;
    return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) == 0
        && setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof(idle)) == 0
        && setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof(intvl)) == 0;
}

bool Socket::SetNoDelay(bool on)
{
    int v = on ? 1 : 0;
    return setsockopt(Fd(), IPPROTO_TCP, TCP_NODELAY, &v, sizeof(v)) == 0;
}

int Socket::Connect(const std::string& dottedIp, int port, int timeoutMs, const std::atomic<bool>* abort)
{
    sockaddr_in addr;
    if (!FillAddress(dottedIp, port, &addr))
        return EADDRNOTAVAIL;
    int fd = Fd();
    if (fd < 0)
        return EBADF;
    int flags = fcntl(fd, F_GETFL, 0);
    // Restored at the end, so the socket keeps its earlier blocking mode; SendSome and RecvSome
    // ask for non-blocking per call instead.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    int err = rc == 0 ? 0 : errno;
    if (err == EINPROGRESS) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The result when the loop ends because the deadline passed.
        err = ETIMEDOUT;
        for (;;) {
            if (abort && abort->load()) {
                err = ECANCELED;
                break;
            }
            int left = RemainingMs(deadline);
            if (left == 0)
                break;
            pollfd p{fd, POLLOUT, 0};
            // With timeoutMs 200 this is about four 50 ms polls, so an abort is seen within 50 ms.
            int n = poll(&p, 1, left < 50 ? left : 50); // short slices: watch the abort flag
            if (n < 0 && errno != EINTR) {
                err = errno;
                break;
            }
            if (n > 0) {
                int soerr = 0;
                socklen_t len = sizeof(soerr);
                // Writability only says the handshake ended; SO_ERROR says how: 0 for connected,
                // otherwise the failure, such as ECONNREFUSED.
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
                err = soerr;
                break;
            }
        }
    }
    fcntl(fd, F_SETFL, flags);
    return err;
}

bool Socket::Listen(const std::string& dottedIp, int port, int backlog)
{
    if (!Create())
        return false;
    int on = 1;
    // Lets a restarted listener bind a port still in TIME_WAIT; a failure here is not checked.
    setsockopt(Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in addr;
    if (!FillAddress(dottedIp, port, &addr))
        return false;
    return bind(Fd(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(Fd(), backlog) == 0;
}

int Socket::LocalPort() const
{
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    if (getsockname(Fd(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    return ntohs(addr.sin_port);
}

Socket Socket::Accept(int timeoutMs, const SocketWaker* waker)
{
    // A time-out, a wake-up and an error all give an invalid Socket, which the caller cannot tell
    // apart.
    if (WaitReadable(timeoutMs, waker) != WaitResult::Readable)
        return Socket();
    int fd = accept4(Fd(), nullptr, nullptr, SOCK_CLOEXEC);
    return Socket(fd);
}

long Socket::SendSome(const void* data, std::size_t n)
{
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end
    // the process.
    return static_cast<long>(send(Fd(), data, n, MSG_DONTWAIT | MSG_NOSIGNAL));
}

long Socket::RecvSome(void* data, std::size_t n)
{
    return static_cast<long>(recv(Fd(), data, n, MSG_DONTWAIT));
}

bool Socket::SendAll(const void* data, std::size_t n, int timeoutMs, const SocketWaker* waker,
                     const std::atomic<bool>* abort)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (n > 0) {
        long sent = SendSome(p, n);
        if (sent > 0) {
            p += sent;
            n -= static_cast<std::size_t>(sent);
            continue;
        }
        // A full buffer (EAGAIN), an interruption or a zero result falls through to the wait
        // below; any other error ends the send.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (abort && abort->load())
            return false;
        int left = RemainingMs(deadline);
        if (left == 0)
            return false;
        // A peer that takes no data must not hold a sender (and the send lock)
        // past a stop request: the waker ends the wait, the loop sees *abort.
        pollfd pfd[2] = {{Fd(), POLLOUT, 0}, {-1, POLLIN, 0}};
        nfds_t count = 1;
        if (waker && waker->Fd() >= 0) {
            pfd[1].fd = waker->Fd();
            count = 2;
        }
        // How poll returned is not looked at: the loop tries the send again and re-checks *abort
        // and the deadline.
        if (poll(pfd, count, left) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

WaitResult Socket::WaitReadable(int timeoutMs, const SocketWaker* waker) const
{
    pollfd p[2];
    p[0] = {Fd(), POLLIN, 0};
    nfds_t count = 1;
    if (waker && waker->Fd() >= 0) {
        p[1] = {waker->Fd(), POLLIN, 0};
        count = 2;
    }
    int n = poll(p, count, timeoutMs);
    if (n < 0)
        return errno == EINTR ? WaitResult::Timeout : WaitResult::Error;
    if (n == 0)
        return WaitResult::Timeout;
    // Checked before the socket, so a stop request wins over waiting data.
    if (count == 2 && (p[1].revents & POLLIN))
        return WaitResult::Woken;
    // POLLHUP and POLLERR count as readable so the next RecvSome reports the close (0) or the
    // error.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR))
        return WaitResult::Readable;
    if (p[0].revents & POLLNVAL)
        return WaitResult::Error;
    return WaitResult::Timeout;
}

void Socket::ShutdownSend()
{
    if (IsValid())
        shutdown(Fd(), SHUT_WR);
}

void Socket::ShutdownBoth()
{
    if (IsValid())
        shutdown(Fd(), SHUT_RDWR);
}

void Socket::Close()
{
    int fd = m_fd.exchange(-1);
    if (fd >= 0)
        close(fd);
}

bool ResolveHostIPv4(const std::string& name, std::string* dotted)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // Only the first address getaddrinfo returns is used.
    if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    char buf[INET_ADDRSTRLEN] = {};
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    bool ok = inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof(buf)) != nullptr;
    freeaddrinfo(res);
    if (ok)
        *dotted = buf;
    return ok;
}

} // namespace platform
