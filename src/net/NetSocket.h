#pragma once
// The connection's socket with its one send lock, and the message framing
// functions every sender of the program uses.
//
// Several threads send on one connection (the UI thread, the receive thread,
// the keep-alive thread, the firmware sender). Each message leaves as one block
// under the send lock, so messages never interleave on the stream. Reads happen
// only on the receive thread; they watch the stop flag and wake at once when a
// stop is requested, so a shut-down never waits for the read time limit.
// Reads take whatever the socket holds at once into a buffer of their own
// and serve the exact reads from there: live video comes as many small
// messages in bursts, and one system call then fetches a whole burst.
#include "net/Protocol.h"
#include "platform/Socket.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class NetSocket {
public:
    NetSocket() = default;
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    platform::Socket& Raw() { return m_socket; }
    bool IsOpen() const { return m_socket.IsValid(); }

    // Sends a block whole under the send lock. False when the socket is closed,
    // the send fails, the peer takes no data for the send time limit or a stop
    // is requested while it waits for room.
    bool SendBlock(const void* data, std::size_t n);

    // Reads exactly n bytes. False on error, orderly close (0 bytes), the read
    // time limit (counted from the start of the read) or a stop request.
    bool ReadExact(void* buffer, std::size_t n);
    // Bytes already read from the socket and not yet taken by ReadExact: the
    // receive thread reads the next message without waiting while there are.
    std::size_t Buffered() const { return m_rxEnd - m_rxPos; }
    // Whether the last read from the socket filled the whole buffer: more of
    // the stream was most likely waiting (a backlog after a stall), and still
    // is while the receive thread gets through it. False again once a read
    // takes less, or finds nothing. Receive thread.
    bool Backlogged() const { return m_backlogged; }
    static constexpr std::size_t kReceiveBufferBytes = 256 * 1024;
    // Takes bytes as if they had been read from the socket: the next reads
    // serve them before anything the socket holds. The receive thread's step
    // can so be driven from memory, message by message, in the caller's own
    // thread. False (nothing taken) when the buffer cannot hold them beside
    // what it still holds.
    bool Feed(const void* data, std::size_t n);

    // Asks every read and wait to give up, and wakes the reader.
    void RequestStop();
    // From now on a send goes out only where the socket has room for it at
    // once: one waiting for a peer that takes no data gives up, and so does
    // every later one. Reads go on. Shutting down uses it, so a recorder that
    // stopped reading cannot hold the user-interface thread for the send limit.
    void AbortWaitingSends();
    // Clears the stop requests and the bytes buffered from an earlier
    // connection; called while no read runs, before a connection's reads.
    void ClearStop();
    bool StopRequested() const { return m_bStop.load(); }
    platform::SocketWaker& Waker() { return m_waker; }

    // Closes the socket under the send lock (no sender can use a stale handle).
    void Close();
    void ShutdownSend();

    // Time limits (milliseconds).
    std::atomic<int> m_nReadTimeoutMs{180000};
    std::atomic<int> m_nSendTimeoutMs{180000};

private:
    platform::Socket m_socket;
    std::mutex m_sendLock;
    platform::SocketWaker m_waker;
    platform::SocketWaker m_sendWaker; // wakes senders only, so readers do not spin on it
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bSendAbort{false};
    // The receive thread's: bytes [m_rxPos, m_rxEnd) of m_rx are read and not yet taken.
    std::unique_ptr<std::uint8_t[]> m_rx;
    std::size_t m_rxPos = 0, m_rxEnd = 0;
    bool m_backlogged = false;
};

using NetSocketPtr = std::shared_ptr<NetSocket>;

// Sends one message: header (host order) then payload; length <= 0 sends the
// header alone. Returns false when the message could not be sent (the callers
// are not required to look).
bool SendPacket(NetSocket* sock, const MsgHeader* header, const void* payload, std::int32_t length);
// Sends a byte block completely (a header already in network order, for one).
bool SendAll(NetSocket* sock, const std::uint8_t* data, std::int32_t length);
// Reads exactly n bytes.
bool LoopReceive(NetSocket* sock, void* buffer, unsigned n);
// Reads the body of a refusal or status reply and returns its first word
// (big-endian). -100 for an empty body, -99 when the read fails. A 12-byte body
// also fills extra (8 bytes) with bytes 4..11. The body is read to its full
// length; a body shorter than 4 bytes reads as zeros past its end. *readOk
// (when given) tells a failed read apart from a body whose first word is -99.
std::int32_t RecvReply(NetSocket* sock, const MsgHeader* header, std::uint8_t extra[8], bool* readOk = nullptr);
// Reads and drops a payload of the given length.
bool SkipPayload(NetSocket* sock, std::uint32_t length);

// Copies n bytes, words first, then the rest.
void MemCopy(void* dst, const void* src, unsigned n);
// The program's diagnostic trace. Quiet unless KELM_NET_TRACE is set in the
// environment. Never pass a password to it.
int DebugTrace(const char* format, ...);

// True when every character is a digit or a dot (an empty text is true).
bool IsDottedNumber(const char* text);
// Rewrites an address as "%d.%d.%d.%d", or empties it when a part is above 255
// or all parts are 0. text must hold at least 16 bytes.
void NormalizeDottedIp(char* text);
