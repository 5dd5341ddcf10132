#include "net/NetClient.h"
#include "net/NetSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected pair: the NetSocket under test and the peer's raw descriptor.
struct Pair {
    Pair()
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        sock.Raw() = platform::Socket(fds[0]);
        peer = fds[1];
        sock.m_nReadTimeoutMs = 2000;
    }
    ~Pair() { close(peer); }
    void Write(const std::vector<std::uint8_t>& b) { ASSERT_EQ(write(peer, b.data(), b.size()), long(b.size())); }
    NetSocket sock;
    int peer = -1;
};

} // namespace

TEST(DottedIp, Normalize)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"192.168.001.010", "192.168.1.10"}, {"10.5", "10.0.10.5"}, {"0.0.0.0", ""}, {"abc", ""},
        {"300.1.1.1", ""}, {"010.001.002.003", "10.1.2.3"}, {"127.0.0.1", "127.0.0.1"}, {"", ""},
        {"1.2.3", "1.2.0.1"}, {"99999999999999999999.1.1.1", ""}, {"1.2.3.4.5", "1.2.3.4"},
    };
    for (const Case& c : cases) {
        char text[257] = {};
        std::snprintf(text, sizeof(text), "%s", c.in);
        NormalizeDottedIp(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
    EXPECT_TRUE(IsDottedNumber(""));
    EXPECT_TRUE(IsDottedNumber("10.0.0.1"));
    EXPECT_FALSE(IsDottedNumber("host1"));
}

TEST(Hello, ComponentListIsReordered)
{
    std::uint8_t payload[HELLO_INFO_SIZE] = {};
    payload[2] = 4;
    for (int i = 0; i < 6; ++i) {
        std::snprintf(reinterpret_cast<char*>(payload + 48 + 32 * i), 32, "COMP%d", i);
        WriteBe32(payload + 688 + 4 * i, 1000u + static_cast<std::uint32_t>(i));
    }
    HelloInfo h = DecodeHelloInfo(payload);
    const int from[7] = {0, -1, -1, 2, 5, 3, 4};
    for (int to = 0; to < 20; ++to) {
        const int f = to < 7 ? from[to] : -1;
        if (f < 0) {
            EXPECT_EQ(h.FirmName[to][0], '\0') << to;
            EXPECT_EQ(h.FirmVer[to], 0u) << to;
        } else {
            EXPECT_EQ(std::string(h.FirmName[to]), "COMP" + std::to_string(f)) << to;
            EXPECT_EQ(h.FirmVer[to], 1000u + static_cast<std::uint32_t>(f)) << to;
        }
    }
    EXPECT_EQ(h.product_number, 4);
}

TEST(Hello, EncodedAsTheRecorderSendsItAndDecodedBack)
{
    HelloInfo sent;
    sent.product_number = 4;
    sent.channel_num = 16;
    sent.feature_b = 0x02;
    for (int i = 0; i < 6; ++i) {
        std::snprintf(sent.FirmName[i], sizeof sent.FirmName[i], "COMP%d", i);
        sent.FirmVer[i] = 0x01020300u + static_cast<std::uint32_t>(i);
    }
    std::uint8_t payload[HELLO_INFO_SIZE];
    EncodeHelloInfo(sent, payload);
    EXPECT_EQ(payload[2], 4);
    EXPECT_EQ(payload[6], 16);
    EXPECT_EQ(payload[17], 0x02);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload + 48 + 32 * 5)), "COMP5");
    const std::uint8_t version5[4] = {0x01, 0x02, 0x03, 0x05}; // big-endian on the wire
    EXPECT_EQ(std::memcmp(payload + 688 + 4 * 5, version5, 4), 0);
    const HelloInfo kept = DecodeHelloInfo(payload);
    EXPECT_EQ(kept.channel_num, 16);
    EXPECT_EQ(std::string(kept.FirmName[4]), "COMP5"); // stored 4 = received 5
    EXPECT_EQ(kept.FirmVer[4], 0x01020305u);
}

TEST(Hello, ProductFamilyAndFarewellTables)
{
    const int families[8] = {1, 1, 2, 2, 3, 1, 1, 1};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(ProductFamilyOf(static_cast<std::uint8_t>(p)), families[p]) << p;

    struct Bye { int reason; std::intptr_t notify; };
    const Bye byes[] = {
        {1, MakeNotify(NOTIFY_BYE, 0)}, {2, MakeNotify(NOTIFY_BYE, 1)}, {3, MakeNotify(NOTIFY_BYE, 2)},
        {33, MakeNotify(NOTIFY_BYE, 3)}, {34, MakeNotify(NOTIFY_BYE, 4)}, {35, MakeNotify(NOTIFY_BYE, 5)},
        {36, MakeNotify(NOTIFY_BYE, 6)}, {-2, MakeNotify(NOTIFY_BYE, 7)}, {37, MakeNotify(NOTIFY_BYE, 8)},
        {4, -1}, {-99, -1}, {-100, -1}, {0, -1},
    };
    for (const Bye& b : byes)
        EXPECT_EQ(ByeReasonNotify(b.reason), b.notify) << b.reason;
}

TEST(Framing, RecvReplyBodies)
{
    Pair p;
    std::uint8_t extra[8] = {};
    MsgHeader h = MakeMsgHeader(TRANS_ON_NACK, 12);
    p.Write({0, 0, 0, 87, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(RecvReply(&p.sock, &h, extra), 87);
    const std::uint8_t want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(extra, want, 8));

    std::uint8_t untouched[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    h.nLength = 8;
    p.Write({0, 0, 0, 2, 0xAA, 0xAA, 0xAA, 0xAA});
    EXPECT_EQ(RecvReply(&p.sock, &h, untouched), 2);
    EXPECT_EQ(untouched[0], 9);

    // A 2-byte body reads as zero-filled, and the stream stays in step.
    h.nLength = 2;
    p.Write({0x01, 0x02, 0, 0, 0, 5});
    EXPECT_EQ(RecvReply(&p.sock, &h, extra), 0x01020000);
    h.nLength = 4;
    EXPECT_EQ(RecvReply(&p.sock, &h, extra), 5);

    // A body longer than its reason and details is read to its end.
    std::vector<std::uint8_t> longBody(9000, 0xEE);
    std::fill_n(longBody.begin(), 3, 0);
    longBody[3] = 41;
    longBody.insert(longBody.end(), {0, 0, 0, 6});
    p.Write(longBody);
    h.nLength = 9000;
    EXPECT_EQ(RecvReply(&p.sock, &h, extra), 41);
    h.nLength = 4;
    EXPECT_EQ(RecvReply(&p.sock, &h, extra), 6);

    h.nLength = 0;
    EXPECT_EQ(RecvReply(&p.sock, &h, extra), -100);
    // A reason word of -99 is a reason; only a failed read says so.
    bool read = false;
    h.nLength = 4;
    p.Write({0xFF, 0xFF, 0xFF, 0x9D});
    EXPECT_EQ(RecvReply(&p.sock, &h, extra, &read), -99);
    EXPECT_TRUE(read);
    close(p.peer);
    p.peer = dup(0); // keep the destructor's close harmless
    EXPECT_EQ(RecvReply(&p.sock, &h, extra, &read), -99);
    EXPECT_FALSE(read);
}

TEST(Framing, SendPacketWritesOneWholeMessage)
{
    Pair p;
    MsgHeader h = MakeMsgHeader(PTZ_MOVE_REQ, 4);
    const std::uint8_t payload[4] = {9, 0x2C, 0, 1};
    ASSERT_TRUE(SendPacket(&p.sock, &h, payload, 4));
    MsgHeader stop = MakeMsgHeader(PTZ_MOVE_STOP, 0);
    ASSERT_TRUE(SendPacket(&p.sock, &stop, nullptr, -1));
    std::uint8_t got[36] = {};
    std::size_t n = 0;
    while (n < sizeof(got)) {
        long r = read(p.peer, got + n, sizeof(got) - n);
        ASSERT_GT(r, 0);
        n += static_cast<std::size_t>(r);
    }
    const std::uint8_t want[36] = {0, 0, 0x8E, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0x2C, 0, 1,
                                   0, 0, 0x8E, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(got, want, sizeof(want)));
}

TEST(Framing, StopEndsASendThePeerDoesNotTake)
{
    Pair p;
    p.sock.m_nSendTimeoutMs = 180000;
    // Far more than the socket buffers hold, and the peer never reads.
    std::vector<std::uint8_t> block(16u << 20, 0x5A);
    auto sending = std::async(std::launch::async, [&] { return p.sock.SendBlock(block.data(), block.size()); });
    p.sock.RequestStop();
    const bool ended = sending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(ended); // not the 180-s send limit
    close(p.peer);      // ends the send in any case, so a failure does not hang here
    p.peer = dup(0);
    EXPECT_FALSE(sending.get());
}

TEST(Framing, OrderlyCloseAndStopEndReads)
{
    Pair p;
    std::uint8_t buf[16];
    p.Write({1, 2, 3});
    shutdown(p.peer, SHUT_WR);
    EXPECT_FALSE(LoopReceive(&p.sock, buf, 16)); // three bytes, then the close: no spinning

    Pair q;
    q.sock.m_nReadTimeoutMs = 180000;
    std::thread stopper([&] { q.sock.RequestStop(); });
    EXPECT_FALSE(LoopReceive(&q.sock, buf, 16)); // a stop wakes the read at once
    stopper.join();
}

TEST(Framing, ReadsServeMessagesFromWhatOneReadFetched)
{
    Pair p;
    // Three small messages and then a large one arrive together; the small
    // reads take them out in order from what the first read fetched.
    std::vector<std::uint8_t> burst;
    for (int i = 0; i < 3; ++i)
        burst.insert(burst.end(), {std::uint8_t(i), std::uint8_t(10 + i), std::uint8_t(20 + i)});
    std::vector<std::uint8_t> large(NetSocket::kReceiveBufferBytes + 5000);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = std::uint8_t(i * 7);
    std::thread writer([&] {
        p.Write(burst);
        p.Write(large);
    });
    for (int i = 0; i < 3; ++i) {
        std::uint8_t m[3] = {};
        ASSERT_TRUE(LoopReceive(&p.sock, m, 3));
        EXPECT_EQ(m[0], i);
        EXPECT_EQ(m[2], 20 + i);
    }
    std::vector<std::uint8_t> got(large.size());
    ASSERT_TRUE(LoopReceive(&p.sock, got.data(), unsigned(got.size()))); // partly buffered, partly direct
    EXPECT_EQ(got, large);
    writer.join();
    EXPECT_EQ(p.sock.Buffered(), 0u);

    // Bytes left from one connection never reach the next.
    p.Write({1, 2, 3, 4});
    std::uint8_t one = 0;
    ASSERT_TRUE(LoopReceive(&p.sock, &one, 1));
    EXPECT_EQ(p.sock.Buffered(), 3u);
    p.sock.ClearStop();
    EXPECT_EQ(p.sock.Buffered(), 0u);
}

TEST(Framing, AReadThatFillsTheBufferTellsOfABacklog)
{
    Pair p;
    const int room = 1 << 20; // the system may give less
    ASSERT_EQ(setsockopt(p.peer, SOL_SOCKET, SO_SNDBUF, &room, sizeof room), 0);
    const std::size_t size = NetSocket::kReceiveBufferBytes + 100;
    std::thread writer([&] { p.Write(std::vector<std::uint8_t>(size, 7)); });
    // Everything waits in the socket before the first read.
    int queued = 0;
    for (int i = 0; i < 500 && std::size_t(queued) < size; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(ioctl(p.sock.Raw().Fd(), FIONREAD, &queued), 0);
    }
    if (std::size_t(queued) < size) {
        writer.join();
        GTEST_SKIP() << "the socket holds only " << queued << " bytes here";
    }
    writer.join();
    EXPECT_FALSE(p.sock.Backlogged());
    std::vector<std::uint8_t> got(NetSocket::kReceiveBufferBytes);
    ASSERT_TRUE(LoopReceive(&p.sock, got.data(), 1));
    EXPECT_TRUE(p.sock.Backlogged()); // a whole buffer's worth, and more behind it
    ASSERT_TRUE(LoopReceive(&p.sock, got.data(), unsigned(NetSocket::kReceiveBufferBytes - 1)));
    EXPECT_TRUE(p.sock.Backlogged()); // served from what was read
    ASSERT_TRUE(LoopReceive(&p.sock, got.data(), 100));
    EXPECT_FALSE(p.sock.Backlogged()); // the rest came in a read that took less
}

TEST(Framing, FedBytesAreReadBeforeWhatTheSocketHolds)
{
    Pair p;
    const std::size_t size = NetSocket::kReceiveBufferBytes;
    std::vector<std::uint8_t> first(size - 10);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = std::uint8_t(i * 13);
    ASSERT_TRUE(p.sock.Feed(first.data(), first.size()));
    EXPECT_FALSE(p.sock.Feed(first.data(), 11)); // no room beside what is held: nothing taken
    EXPECT_EQ(p.sock.Buffered(), first.size());

    // All but the last 5 bytes read: a feed longer than the room behind them
    // still fits once the unread bytes move to the front, and keeps the order.
    std::vector<std::uint8_t> got(first.size() - 5);
    ASSERT_TRUE(LoopReceive(&p.sock, got.data(), unsigned(got.size())));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin()));
    const std::uint8_t more[100] = {1, 2, 3};
    ASSERT_TRUE(p.sock.Feed(more, sizeof more));
    EXPECT_EQ(p.sock.Buffered(), 105u);

    // Then the socket's bytes.
    p.Write({7, 8});
    std::uint8_t tail[107] = {};
    ASSERT_TRUE(LoopReceive(&p.sock, tail, sizeof tail));
    EXPECT_TRUE(std::equal(tail, tail + 5, first.end() - 5));
    EXPECT_EQ(0, std::memcmp(tail + 5, more, sizeof more));
    EXPECT_EQ(tail[105], 7);
    EXPECT_EQ(tail[106], 8);

    // Fed bytes belong to one connection like read ones.
    ASSERT_TRUE(p.sock.Feed(more, 3));
    p.sock.ClearStop();
    EXPECT_EQ(p.sock.Buffered(), 0u);
}

TEST(Framing, AbortedSendsGiveUpButReadsAndSendsThatFitGoOn)
{
    Pair p;
    p.sock.m_nSendTimeoutMs = 180000;
    std::vector<std::uint8_t> block(16u << 20, 0x5A);
    auto sending = std::async(std::launch::async, [&] { return p.sock.SendBlock(block.data(), block.size()); });
    p.sock.AbortWaitingSends();
    const bool ended = sending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(ended); // not the 180-s send limit
    close(p.peer);      // ends the send in any case, so a failure does not hang here
    p.peer = dup(0);
    EXPECT_FALSE(sending.get());
    EXPECT_FALSE(p.sock.StopRequested()); // reading is not stopped

    Pair q;
    q.sock.AbortWaitingSends();
    const std::uint8_t small[16] = {1, 2, 3};
    EXPECT_TRUE(q.sock.SendBlock(small, sizeof small)); // room at once: it still goes out
    q.Write({7, 8});
    std::uint8_t got[2] = {};
    EXPECT_TRUE(LoopReceive(&q.sock, got, 2));
    EXPECT_EQ(got[1], 8);
}

TEST(MsgHeaderCodec, BigEndianRoundTrip)
{
    MsgHeader h = MakeMsgHeader(ALIVE_REQ, 0);
    std::uint8_t b[16];
    EncodeMsgHeader(h, b);
    const std::uint8_t alive[16] = {0, 0, 0xFF, 0x80};
    EXPECT_EQ(0, std::memcmp(b, alive, 16));

    h.nCode = MsgCode(LIVE_DATA) | MSG_AUDIO_FLAG | 0x5;
    h.nLength = MSG_LAST_FRAGMENT | (0x2Au << MSG_SPEED_SHIFT) | 1234;
    h.nTime = 0x01020304;
    EncodeMsgHeader(h, b);
    MsgHeader back = DecodeMsgHeader(b);
    EXPECT_EQ(MsgId(back), LIVE_DATA);
    EXPECT_TRUE(MsgAudioFlag(back));
    EXPECT_TRUE(MsgIsLastFragment(back));
    EXPECT_EQ(MsgPayloadLength(back), 1234u);
    EXPECT_EQ(MsgSpeedCode(back), 0x2A);
    EXPECT_EQ(back.nTime, 0x01020304u);
    EXPECT_EQ(b[12], 1);
}
