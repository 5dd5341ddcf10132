// The connection against the recorder emulator: login, acceptance, keep-alive,
// farewell, failures and shut-down.
#include "NetFixture.h"

#include <cstring>

using namespace nettest;
using namespace std::chrono_literals;

// Logs in with a 20 ms keep-alive interval, so three ALIVE_REQs arrive well inside the five-second
// wait. The test then checks the exact bytes of each outgoing message and the order in which the
// connection is taken down.
TEST(Connection, LoginSendsExactHelloAndStartsLiveAndKeepAlive)
{
    NetTimeouts t = TestTimeouts();
    t.nAliveIntervalMs = 20;
    Rig rig(NoMedia(), t);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.ConnectAndLogin());

    // HELLO: code 0x0080, length 32, user and password lower-cased, zero-padded.
    auto received = rig.emulator.Received();
    ASSERT_FALSE(received.empty());
    const auto& hello = received.front();
    // Only the first eight bytes are set here and the rest is zero-initialised. The comparison
    // therefore also proves that bytes 8 to 15 and the padding after each five-letter name are
    // zero. The 48 bytes are 16 of header plus the 32 announced.
    std::uint8_t expected[48] = {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x20};
    std::memcpy(expected + 16, "admin", 5);
    std::memcpy(expected + 32, "admin", 5);
    ASSERT_EQ(hello.raw.size(), 48u);
    EXPECT_EQ(0, std::memcmp(hello.raw.data(), expected, 48));

    // These values come from this emulator configuration's hello reply. The login timer must be
    // armed at 500 ms and killed at least once after success, and exactly one log record of kind
    // (2, 1) is written.
    EXPECT_EQ(rig.client->m_hello.channel_num, 16);
    EXPECT_EQ(rig.client->m_nProductFamily.load(), 3);
    EXPECT_EQ(rig.host.loginTimerMs.load(), 500u);
    EXPECT_GE(rig.host.loginTimerKills.load(), 1);
    EXPECT_EQ(rig.host.CountLog(2, 1), 1);
    EXPECT_EQ(rig.host.Button(IDC_BTN_LIVE), 1);
    EXPECT_TRUE(rig.host.fatal.empty());

    // LIVE_REQ with the mask 0xFFFF.
    ASSERT_TRUE(rig.emulator.WaitForReceived(LIVE_REQ, 1, 5s));
    for (const auto& m : rig.emulator.Received())
        if (m.Id() == LIVE_REQ) {
            // Every LIVE_REQ captured is checked, not only the first. Any later request with
            // another mask would fail here.
            const std::uint8_t live[20] = {0, 0, 0x08, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
            ASSERT_EQ(m.raw.size(), 20u);
            EXPECT_EQ(0, std::memcmp(m.raw.data(), live, 20));
        }

    // ALIVE_REQ: the same 16 bytes every time.
    ASSERT_TRUE(rig.emulator.WaitForReceived(ALIVE_REQ, 3, 5s));
    // Only the first four bytes are given and the other twelve are zero. Every captured ALIVE_REQ
    // must match these bytes exactly.
    const std::uint8_t alive[16] = {0x00, 0x00, 0xFF, 0x80};
    for (const auto& m : rig.emulator.Received())
        if (m.Id() == ALIVE_REQ) {
            ASSERT_EQ(m.raw.size(), 16u);
            EXPECT_EQ(0, std::memcmp(m.raw.data(), alive, 16));
        }

    // The operator's disconnect: BYE48 goes out before the socket closes, and
    // the receive thread still reports the end.
    rig.client->DestroyWindow();
    EXPECT_TRUE(rig.emulator.WaitForReceived(BYE48, 1, 5s));
    EXPECT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    EXPECT_EQ(rig.host.CountLog(2, 2), 1);
    // Both threads are already stopped when DestroyWindow returns, so these checks need no wait.
    EXPECT_FALSE(rig.client->IsReceiving());
    EXPECT_FALSE(rig.client->IsAliveRunning());
}

TEST(Connection, AcceptanceRule)
{
    // Each case shapes the hello reply. accepted says whether the client must go live, and
    // storedChannels is the count expected in m_hello afterwards. A stored 0 means the reply was
    // never taken.
    struct Case {
        const char* name;
        std::uint8_t product;
        std::uint8_t featureB;
        int helloLength;
        int channels;
        bool accepted;
        int storedChannels;
    };
    // The "odd channel count" row reports 5 channels but expects 16 stored. The two short-reply
    // rows never fill m_hello.
    const Case cases[] = {
        {"family 3", 4, 0x00, 768, 8, true, 8},
        {"odd channel count", 4, 0x00, 768, 5, true, 16},
        {"family 2", 2, 0x00, 768, 16, false, 16},
        {"family 1", 5, 0x00, 768, 16, false, 16},
        {"refusal bit", 4, 0x04, 768, 16, false, 16},
        {"other flag bits", 4, 0x03, 768, 4, true, 4},
        {"short reply", 4, 0x00, 700, 16, false, 0},
        {"empty reply", 4, 0x00, 0, 16, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu::EmulatorConfig config = NoMedia();
        config.product = c.product;
        config.featureB = c.featureB;
        config.helloLength = c.helloLength;
        config.channels = c.channels;
        Rig rig(config);
        ASSERT_TRUE(rig.started);
        rig.client->Connect();
        ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bLoggedIn.load(); }));
        if (c.accepted) {
            ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bLive.load(); }));
            EXPECT_EQ(rig.client->m_hello.channel_num, c.storedChannels);
            EXPECT_TRUE(rig.client->IsAliveRunning());
            EXPECT_TRUE(rig.host.fatal.empty());
            // The layout follows the stored count: up to 4 channels selects layout 1, up to 8
            // selects 6, and anything more selects 14. For example, the odd-count case stores 16,
            // so it expects 14.
            const int expectedLayout = c.storedChannels <= 4 ? 1 : c.storedChannels <= 8 ? 6 : 14;
            EXPECT_EQ(rig.host.display.layout.load(), expectedLayout);
        } else {
            // A refused recorder still ends in a disconnect notification, exactly one fatal
            // message, no live request and no keep-alive.
            ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
            // host.fatal is filled from the client's threads, so it is read under the host's
            // mutex.
            std::lock_guard<std::mutex> lock(rig.host.m);
            ASSERT_EQ(rig.host.fatal.size(), 1u);
            EXPECT_EQ(rig.host.fatal[0], "Not KELM1000 !");
            EXPECT_FALSE(rig.client->IsAliveRunning());
            EXPECT_FALSE(rig.client->m_bLiveRequested.load());
            EXPECT_EQ(rig.client->m_hello.channel_num, c.storedChannels);
            // Still logged in until the owner ends it, so the logout record is written.
            EXPECT_TRUE(rig.client->m_bLoggedIn.load());
        }
    }
}

TEST(Connection, CapabilitySwitchesAtVersionBoundaries)
{
    struct Case {
        std::uint8_t major, minor, featureA, featureB, subMajor, subMinor;
        bool ver11, ver12, a0, a1; int a2; bool a3; int a6; bool b0, b1, sub52, sub6, subOther;
    };
    // Each row pairs the version, feature and sub-version bytes of the hello with every capability
    // flag the client must derive from them.
    const Case cases[] = {
        {1, 0, 0x00, 0x00, 1, 0, false, false, false, false, 0, false, 0, false, false, false, false, true},
        {1, 1, 0x01, 0x01, 1, 0, true, false, true, false, 0, false, 0, true, false, false, false, true},
        {1, 2, 0x02, 0x02, 5, 2, true, true, false, true, 0, false, 0, false, true, true, false, false},
        {2, 0, 0x4C, 0x00, 6, 0, true, true, false, false, 0, true, 1, false, false, false, true, false},
        {0, 9, 0x04, 0x00, 3, 0, false, false, false, false, 1, false, 0, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor) << " sub " << int(c.subMajor));
        emu::EmulatorConfig config = NoMedia();
        config.versionMajor = c.major;
        config.versionMinor = c.minor;
        config.featureA = c.featureA;
        config.featureB = c.featureB;
        config.subMajor = c.subMajor;
        config.subMinor = c.subMinor;
        Rig rig(config);
        ASSERT_TRUE(rig.ConnectAndLogin());
        ASSERT_TRUE(WaitUntil([&] { return rig.client->IsAliveRunning(); }));
        CNetClient& n = *rig.client;
        // The flags are set asynchronously after login. Waiting for two of them first lets the
        // rest be read directly.
        ASSERT_TRUE(WaitUntil([&] { return n.m_nFeatureA6.load() == c.a6 && n.m_bFeatureB1.load() == c.b1; }));
        EXPECT_EQ(n.m_bVer11.load(), c.ver11);
        EXPECT_EQ(n.m_bVer12.load(), c.ver12);
        EXPECT_EQ(n.m_bFeatureA0.load(), c.a0);
        EXPECT_EQ(n.m_bFeatureA1.load(), c.a1);
        EXPECT_EQ(n.m_nFeatureA2.load(), c.a2);
        EXPECT_EQ(n.m_bFeatureA3.load(), c.a3);
        EXPECT_EQ(n.m_bFeatureB0.load(), c.b0);
        EXPECT_EQ(n.m_bSub52.load(), c.sub52);
        EXPECT_EQ(n.m_bSubProduct6.load(), c.sub6);
        EXPECT_EQ(n.m_bSubOther.load(), c.subOther);
    }
}

TEST(Connection, FarewellReasonReachesOwnerBeforeClose)
{
    struct Case { int reason; int category; int code; };
    // Each reason maps to one notification: 37 to no-permission, -2 to code 7 and 2 to code 1.
    // Each must be posted exactly once, with one (2, 4) log record.
    const Case cases[] = {{37, NOTIFY_BYE, NOTIFY_BYE_NO_PERMISSION}, {-2, NOTIFY_BYE, 7}, {2, NOTIFY_BYE, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        emu::EmulatorConfig config = NoMedia();
        config.byeReasonForHello = c.reason; // sent, then the recorder closes at once
        Rig rig(config);
        rig.client->Connect();
        ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
        EXPECT_EQ(rig.owner.CountNotify(c.category, c.code), 1);
        EXPECT_EQ(rig.host.CountLog(2, 4), 1);
        EXPECT_FALSE(rig.client->m_bLoggedIn.load());
    }
    // A reason outside the table posts nothing but is still logged.
    emu::EmulatorConfig config = NoMedia();
    config.byeReasonForHello = 4;
    Rig rig(config);
    rig.client->Connect();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    // For reason 4 only the disconnect notification is posted, so the owner holds a single entry.
    EXPECT_EQ(rig.owner.All().size(), 1u);
    EXPECT_EQ(rig.host.CountLog(2, 4), 1);
}

TEST(Connection, WrongPasswordIsRefusedByTheRecorder)
{
    Rig rig(NoMedia());
    // The password is overwritten after Rig has set it and before Connect, so the hello carries
    // the wrong one.
    std::snprintf(rig.client->m_szPassword, sizeof(rig.client->m_szPassword), "%s", "wrong");
    rig.client->Connect();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    // The recorder's refusal reaches the owner as NOTIFY_BYE with code 0.
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_BYE, 0), 1);
    EXPECT_FALSE(rig.client->m_bLoggedIn.load());
    // The password reaches no trace or log record.
    std::lock_guard<std::mutex> lock(rig.host.m);
    for (const auto& l : rig.host.logs) {
        EXPECT_EQ(l.user.find("wrong"), std::string::npos);
        EXPECT_EQ(l.host.find("wrong"), std::string::npos);
    }
}

TEST(Connection, ConnectRefused)
{
    int port;
    {
        // The probe only reserves a free port. The probe is destroyed at the end of the block, so
        // the later connect attempt finds no listener.
        emu::RecorderEmulator probe(NoMedia());
        ASSERT_TRUE(probe.Start());
        port = probe.Port();
    } // closed again: nothing listens there now
    FakeOwner owner;
    FakeHost host;
    // The client is built directly, without Rig, because no emulator may be listening.
    CNetClient client(&owner, &host, TestTimeouts());
    std::snprintf(client.m_szHost, sizeof(client.m_szHost), "127.0.0.1");
    // The user is set in upper case; the log record checked at the end must hold it lower-cased.
    std::snprintf(client.m_szUser, sizeof(client.m_szUser), "USER");
    client.m_nPort = port;
    client.Connect();
    // A failed connect must give exactly one notification with code 1, one (2, 4) log record and
    // one host disconnect.
    ASSERT_TRUE(owner.WaitNotify(NOTIFY_CONNECT_FAILED, 1));
    EXPECT_TRUE(WaitUntil([&] { return host.CountLog(2, 4) == 1; }));
    EXPECT_EQ(host.disconnects.load(), 1);
    std::lock_guard<std::mutex> lock(host.m);
    EXPECT_EQ(host.logs[0].user, "user");
}

TEST(Connection, NoAnswerToHelloLeavesTheLoginTimerToTheOwner)
{
    emu::EmulatorConfig config = NoMedia();
    config.answerHello = false;
    Rig rig(config);
    rig.client->Connect();
    ASSERT_TRUE(rig.emulator.WaitForReceived(HELLO, 1, 5s));
    // The client only arms the 500 ms timer and does not end the connection itself. The test plays
    // the owner's expiry by calling DestroyWindow.
    ASSERT_TRUE(WaitUntil([&] { return rig.host.loginTimerMs.load() == 500u; }));
    EXPECT_FALSE(rig.client->m_bLoggedIn.load());
    EXPECT_TRUE(rig.client->IsReceiving());
    // The owner's timer expiry ends the connection.
    rig.client->DestroyWindow();
    EXPECT_FALSE(rig.client->IsReceiving());
    EXPECT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    // The login never completed, so, unlike a normal disconnect, no (2, 2) log record is written.
    EXPECT_EQ(rig.host.CountLog(2, 2), 0);
}

TEST(Connection, RecorderClosesMidMessage)
{
    emu::EmulatorConfig config = NoMedia();
    config.misbehaviour = emu::Misbehaviour::CloseMidMessage;
    Rig rig(config);
    rig.client->Connect();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    EXPECT_TRUE(WaitUntil([&] { return !rig.client->IsReceiving(); }));
    EXPECT_FALSE(rig.client->m_bLiveRequested.load());
    // A product_number still at 0 shows the partial reply was not applied to m_hello.
    EXPECT_EQ(rig.client->m_hello.product_number, 0); // the half reply was never taken
}

TEST(Connection, ShortPayloadEndsAtTheReadLimit)
{
    emu::EmulatorConfig config = NoMedia();
    config.misbehaviour = emu::Misbehaviour::ShortPayload;
    NetTimeouts t = TestTimeouts();
    // The read limit is cut to 100 ms so the missing payload bytes time out quickly.
    t.nReadMs = 100;
    Rig rig(config, t);
    rig.client->Connect();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    EXPECT_EQ(rig.client->m_hello.product_number, 0);
}

TEST(Connection, OversizeRecordIsReadWholeAndTheStreamGoesOn)
{
    emu::EmulatorConfig config = NoMedia();
    config.misbehaviour = emu::Misbehaviour::OversizeRecord;
    config.recordingState = 7; // the proper REC_STATUS says "not recording"
    Rig rig(config);
    ASSERT_TRUE(rig.ConnectAndLogin());
    // The 60000-byte REC_STATUS (second word 5) is ignored, the 16-byte one used.
    ASSERT_TRUE(WaitUntil([&] { return rig.host.Button(IDC_BTN_RECORD) == 0; }));
    EXPECT_FALSE(rig.client->m_bRecording.load());
    // Unknown ids are read and dropped too.
    ASSERT_TRUE(rig.emulator.SendMessage(450, std::vector<std::uint8_t>(1000, 0xEE)));
    // This REC_ON_ACK comes after the 1000-byte unknown message. Seeing its effect proves the
    // reader stayed in step with the stream.
    ASSERT_TRUE(rig.emulator.SendMessage(REC_ON_ACK, {0, 0, 0, 51}));
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bRecording.load(); }));
    EXPECT_TRUE(rig.client->IsReceiving());
}

TEST(Connection, ShutDownWhileTheRecorderStallsFinishesPromptly)
{
    emu::EmulatorConfig config = NoMedia();
    config.misbehaviour = emu::Misbehaviour::Stall;
    // With the default timeouts the read would block for its full limit. The test only passes if
    // DestroyWindow interrupts the blocked read.
    Rig rig(config, NetTimeouts()); // the design's 180-s read limit
    rig.client->Connect();
    ASSERT_TRUE(rig.emulator.WaitForReceived(HELLO, 1, 5s));
    // Mid-message: a header that promises a payload that never comes.
    std::vector<std::uint8_t> header = {0, 0, 0x8D, 0x80, 0, 0, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(rig.emulator.SendRaw(header));
    // The yield gives the receive thread a chance to start waiting for the promised payload before
    // shutdown begins.
    std::this_thread::yield();
    rig.client->DestroyWindow(); // returns well before the read limit, or the test times out
    EXPECT_FALSE(rig.client->IsReceiving());
    EXPECT_TRUE(rig.emulator.WaitForReceived(BYE48, 1, 5s));
    // Exactly one disconnect notification, even though both shutdown and the broken read could end
    // the connection.
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_DISCONNECTED, 0), 1);
}

TEST(Connection, SendsFromManyThreadsNeverInterleave)
{
    Rig rig(NoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    constexpr int kThreads = 6, kEach = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Thread t sends 20000 + 1000·t bytes, all set to 0xA0 + t. For example, thread 2
            // sends 22000 bytes of 0xA2, under message id 402.
            std::vector<std::uint8_t> payload(20000 + t * 1000, static_cast<std::uint8_t>(0xA0 + t));
            for (int i = 0; i < kEach; ++i) {
                MsgHeader h = MakeMsgHeader(400 + t, static_cast<std::uint32_t>(payload.size()));
                // All six threads write to the same socket at once. The check below passes only if
                // each header and its payload arrive together, without another thread's bytes in
                // between.
                SendPacket(rig.client->GetSocket(), &h, payload.data(), static_cast<std::int32_t>(payload.size()));
            }
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        ASSERT_TRUE(rig.emulator.WaitForReceived(400 + t, kEach, 10s));
    // Interleaved writes would show up as a wrong payload size or as a byte from another thread's
    // fill value.
    for (const auto& m : rig.emulator.Received()) {
        if (m.Id() < 400 || m.Id() >= 400 + kThreads)
            continue;
        const int t = m.Id() - 400;
        ASSERT_EQ(m.PayloadSize(), static_cast<std::size_t>(20000 + t * 1000));
        for (std::size_t i = 0; i < m.PayloadSize(); ++i)
            ASSERT_EQ(m.Payload()[i], 0xA0 + t);
    }
}
