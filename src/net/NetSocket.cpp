/*
 * Wraps a platform socket with a locked send path and a buffered read of exact lengths, plus the
 * framing helpers built on them. Sends pass through SendBlock under m_sendLock and can be cut
 * short through m_bSendAbort and m_sendWaker. Reads pass through ReadExact, which empties the
 * receive buffer (m_rxPos to m_rxEnd) before reading again and waits on m_waker until a deadline.
 * RequestStop sets the stop flags and wakes both waits; ClearStop resets them and empties the
 * buffer before the socket is used again.
 */
#include "net/NetSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
}

bool NetSocket::SendBlock(const void* data, std::size_t n)
{
    // Close and ShutdownSend take the same lock, so the socket cannot close partway through a
    // block, and blocks from two threads never interleave.
    std::lock_guard<std::mutex> lock(m_sendLock);
    if (!m_socket.IsValid())
        return false;
    return m_socket.SendAll(data, n, m_nSendTimeoutMs.load(), &m_sendWaker, &m_bSendAbort);
}

bool NetSocket::ReadExact(void* buffer, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    // The deadline is fixed once, so the read timeout bounds the whole read rather than each wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_nReadTimeoutMs.load());
    while (n > 0) {
        // This is checked on every pass, so RequestStop ends a read between chunks.
        if (m_bStop.load() || !m_socket.IsValid())
            return false;
        // Buffered bytes go first, which keeps them ahead of anything read from the socket later.
        if (m_rxPos < m_rxEnd) {
            const std::size_t take = std::min(n, m_rxEnd - m_rxPos);
            std::memcpy(p, m_rx.get() + m_rxPos, take);
            m_rxPos += take;
            p += take;
            n -= take;
            continue;
        }
        // A large read goes straight where it belongs; a small one takes
        // whatever else the socket holds along with it.
        const bool direct = n >= kReceiveBufferBytes / 2;
        if (!direct && !m_rx)
            m_rx = std::make_unique_for_overwrite<std::uint8_t[]>(kReceiveBufferBytes);
        long got = direct ? m_socket.RecvSome(p, n) : m_socket.RecvSome(m_rx.get(), kReceiveBufferBytes);
        if (got > 0) {
            if (direct) {
                p += got;
                n -= static_cast<std::size_t>(got);
            } else {
                m_rxPos = 0;
                m_rxEnd = static_cast<std::size_t>(got);
                // A completely full buffer suggests the socket may still hold more data.
                m_backlogged = m_rxEnd == kReceiveBufferBytes;
            }
            continue;
        }
        if (got == 0) {
            // An orderly close: nothing more will come.
            DebugTrace("LoopReceive... peer closed\n");
            return false;
        }
        // EAGAIN, EWOULDBLOCK and EINTR only mean nothing was ready yet; any other error ends the
        // read.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            DebugTrace("nErr : %d... receive error...socket closed\n", errno);
            return false;
        }
        m_backlogged = false; // caught up with the sender
        // The wait is bounded by what remains of the deadline. With a 500 ms limit and 480 ms
        // already spent, the wait lasts at most 20 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            DebugTrace("LoopReceive... time limit\n");
            return false;
        }
        // A wake from RequestStop returns to the loop, where m_bStop ends the read.
        if (m_socket.WaitReadable(static_cast<int>(left), &m_waker) == platform::WaitResult::Error)
            return false;
    }
    return true;
}

bool NetSocket::Feed(const void* data, std::size_t n)
{
    // Bytes that are fed must fit beside the unread ones. With a 1000-byte buffer holding 300
    // unread bytes, at most 700 are accepted.
    const std::size_t held = m_rxEnd - m_rxPos;
    if (n > kReceiveBufferBytes - held)
        return false;
    if (n == 0)
        return true;
    if (!m_rx)
        m_rx = std::make_unique_for_overwrite<std::uint8_t[]>(kReceiveBufferBytes);
    // Unread bytes are moved to the front only when the tail is too short for the new bytes.
    if (n > kReceiveBufferBytes - m_rxEnd) {
        std::memmove(m_rx.get(), m_rx.get() + m_rxPos, held);
        m_rxPos = 0;
        m_rxEnd = held;
    }
    std::memcpy(m_rx.get() + m_rxEnd, data, n);
    m_rxEnd += n;
    return true;
}

void NetSocket::RequestStop()
{
    // The flag is set before the wake, so the woken reader sees it.
    m_bStop = true;
    m_waker.Wake();
    AbortWaitingSends();
}

void NetSocket::AbortWaitingSends()
{
    m_bSendAbort = true;
    m_sendWaker.Wake();
}

void NetSocket::ClearStop()
{
    // Buffered bytes are dropped so none of them reach later reads.
    m_rxPos = m_rxEnd = 0;
    m_backlogged = false;
    m_bStop = false;
    m_bSendAbort = false;
    m_waker.Clear();
    m_sendWaker.Clear();
}

void NetSocket::Close()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    m_socket.Close();
}

void NetSocket::ShutdownSend()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    m_socket.ShutdownSend();
}

bool SendPacket(NetSocket* sock, const MsgHeader* header, const void* payload, std::int32_t length)
{
    if (!sock || !header)
        return false;
    // A negative length sends the header alone.
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    // Header and payload in one block, so the message reaches the socket whole.
    std::vector<std::uint8_t> block(MSG_HEADER_SIZE + n);
    EncodeMsgHeader(*header, block.data());
    if (n > 0 && payload)
        std::memcpy(block.data() + MSG_HEADER_SIZE, payload, n);
    // The header and the payload go out through a single SendBlock call.
    bool ok = sock->SendBlock(block.data(), block.size());
    if (!ok)
        DebugTrace("SendPacket... send failed, code 0x%x\n", header->nCode);
    return ok;
}

bool SendAll(NetSocket* sock, const std::uint8_t* data, std::int32_t length)
{
    // A zero length passes even with null data.
    if (!sock || length < 0 || (length > 0 && !data))
        return false;
    return sock->SendBlock(data, static_cast<std::size_t>(length));
}

bool LoopReceive(NetSocket* sock, void* buffer, unsigned n)
{
    if (!sock)
        return false;
    return sock->ReadExact(buffer, n);
}

std::int32_t RecvReply(NetSocket* sock, const MsgHeader* header, std::uint8_t extra[8], bool* readOk)
{
    if (readOk)
        *readOk = true;
    const std::uint32_t len = MsgPayloadLength(*header);
    // -100 (empty body) and -99 (read failure) are returned without a reason being read; readOk
    // tells the failure apart from a real reason of -99.
    if (len == 0)
        return -100;
    // Only the first 12 bytes can count. Zero-filled, so a short body reads
    // as zeros past its end; the rest of a longer one is dropped.
    std::uint8_t head[12] = {};
    const std::uint32_t take = std::min<std::uint32_t>(len, sizeof head);
    if (!LoopReceive(sock, head, take) || !SkipPayload(sock, len - take)) {
        if (readOk)
            *readOk = false;
        return -99;
    }
    // extra is filled only for a body of exactly 12 bytes, the reason followed by two words;
    // otherwise it is left untouched.
    if (len == 12 && extra)
        std::memcpy(extra, head + 4, 8);
    // The bytes 00 00 00 57 read as reason 87.
    return static_cast<std::int32_t>(ReadBe32(head));
}

bool SkipPayload(NetSocket* sock, std::uint32_t length)
{
    // Dropped a block at a time: a message nobody reads costs no memory of its own.
    std::uint8_t scratch[4096];
    // A length of 10000 is read as 4096, then 4096, then 1808 bytes.
    while (length > 0) {
        const std::uint32_t take = std::min<std::uint32_t>(length, sizeof scratch);
        if (!LoopReceive(sock, scratch, take))
            return false;
        length -= take;
    }
    return true;
}

void MemCopy(void* dst, const void* src, unsigned n)
{
    std::memcpy(dst, src, n);
}

int DebugTrace(const char* format, ...)
{
    // This is read once, on the first call, so later changes to the environment are ignored.
    static const bool enabled = std::getenv("KELM_NET_TRACE") != nullptr;
    if (enabled) {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
    return 0;
}

bool IsDottedNumber(const char* text)
{
    // An empty string counts as dotted.
    for (const char* p = text; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.'))
            return false;
    return true;
}

namespace {

// Reads leading decimal digits as atoi would for an unsigned text, saturating
// well above 255 so a long run of digits cannot overflow.
int LeadingNumber(const char* begin, const char* end)
{
    int v = 0;
    // A run such as "99999999" stops growing at 100000, which still fails the range check of 255.
    for (const char* p = begin; (end == nullptr || p < end) && *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > 100000)
            v = 100000;
    }
    return v;
}

} // namespace

void NormalizeDottedIp(char* text)
{
    // A missing dot makes the next search start from the beginning of the text again.
    const char* first = std::strchr(text, '.');
    const char* second = std::strchr(first ? first + 1 : text, '.');
    const char* third = std::strchr(second ? second + 1 : text, '.');

    int part[4];
    part[0] = first ? LeadingNumber(text, first) : 0;
    part[1] = (first && second) ? LeadingNumber(first + 1, second) : 0;
    part[2] = third ? LeadingNumber(second ? second + 1 : text, third) : 0;
    part[3] = LeadingNumber(third ? third + 1 : text, nullptr);

    bool inRange = true, anyNonZero = false;
    for (int v : part) {
        if (v > 255)
            inRange = false;
        if (v != 0)
            anyNonZero = true;
    }
    if (inRange && anyNonZero) {
        char out[48];
        std::snprintf(out, sizeof(out), "%d.%d.%d.%d", part[0], part[1], part[2], part[3]);
        std::memcpy(text, out, std::strlen(out) + 1); // at most 16 bytes: every part is 0..255
    } else {
        text[0] = '\0';
    }
}
