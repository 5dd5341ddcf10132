// Live view, media reception, recording switch and PTZ messages against the
// recorder emulator.
#include "NetFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>

using namespace nettest;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> Video(std::size_t n, std::uint8_t seed)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t n)
{
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
}

// A message that the receive thread handles after everything sent before it.
// It asks for the opposite of the connection's present recording state, so the
// wait below only ends once this very message has been handled (a fixed
// alternation would sometimes ask for the state already there and wait for nothing).
void Sync(Rig& rig)
{
    const std::uint32_t want = rig.client->m_bRecording.load() ? 50 : 49; // REC_ON_ACK 49 records, 50 does not
    std::vector<std::uint8_t> p(4);
    WriteBe32(p.data(), want);
    ASSERT_TRUE(rig.emulator.SendMessage(REC_ON_ACK, p));
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bRecording.load() == (want == 49); }));
}

// Pictures (H.264 access units) through one decoder, in order.
struct Decoded {
    bool accepted = true; // the decoder took every picture
    int pictures = 0;     // pictures that came out
    int width = 0, height = 0; // of the last
};

Decoded DecodeInOrder(const std::vector<std::vector<std::uint8_t>>& pictures)
{
    Decoded out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_open2(ctx, codec, nullptr) != 0) {
        avcodec_free_context(&ctx);
        out.accepted = false;
        return out;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++out.pictures;
            out.width = frame->width;
            out.height = frame->height;
        }
    };
    for (const std::vector<std::uint8_t>& picture : pictures) {
        pkt->data = const_cast<std::uint8_t*>(picture.data());
        pkt->size = static_cast<int>(picture.size());
        out.accepted = avcodec_send_packet(ctx, pkt) == 0 && out.accepted;
        drain();
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return out;
}

emu::EmulatorConfig FourChannelsNoMedia()
{
    emu::EmulatorConfig c = NoMedia();
    c.channels = 4;
    return c;
}

} // namespace

TEST(LiveView, FramesOfEveryChannelReachTheirDecoders)
{
    emu::EmulatorConfig config;
    config.fps = 10;
    config.clipFrames = 10;
    Rig rig(config);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.ConnectAndLogin());
    EXPECT_EQ(rig.host.display.layout.load(), 14);
    EXPECT_EQ(rig.host.display.displayMode.load(), 1);
    EXPECT_EQ(rig.host.display.active.load(), 0xFFFFu);
    EXPECT_EQ(rig.host.Button(IDC_BTN_LAYOUT_FIRST + 8), 1);
    {
        std::lock_guard<std::mutex> lock(rig.host.display.m);
        const std::vector<int> pages16 = {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};
        EXPECT_EQ(rig.host.display.pages, pages16);
    }
    for (int ch = 0; ch < 16; ++ch) {
        SCOPED_TRACE(ch);
        auto d = rig.host.Decoder(ch);
        ASSERT_TRUE(d);
        ASSERT_TRUE(WaitUntil([&] { return d->Count() >= 2; }));
        const FrameInfo info = d->FirstInfo();
        EXPECT_EQ(info.nChannel, ch);
        EXPECT_EQ(info.nPicKind, 1); // a key picture first
        EXPECT_EQ(info.nWidth, 352);
        EXPECT_EQ(info.nHeight, 240);
        EXPECT_EQ(info.nSequence, 1);
        EXPECT_TRUE(info.nAudioBytes == 0 || info.nAudioBytes == 2048u) << info.nAudioBytes; // sound rides along when due
        const MsgHeader h = d->FirstHeader();
        EXPECT_EQ((h.nLength >> 22) & 0xF, static_cast<std::uint32_t>(ch));
        EXPECT_NE(h.nTime, 0u);
        const auto data = d->Data().front();
        ASSERT_EQ(data.size(), info.nVideoBytes + 40);
        EXPECT_EQ(ReadLe32(data.data()), FRAME_SIGNATURE);
    }

    // The key picture is real H.264 of the announced size.
    const auto first = rig.host.Decoder(5)->Data().front();
    const Decoded key = DecodeInOrder({std::vector<std::uint8_t>(first.begin() + 40, first.end())});
    EXPECT_TRUE(key.accepted);
    EXPECT_EQ(key.pictures, 1);
    EXPECT_EQ(key.width, 352);
    EXPECT_EQ(key.height, 240);

    // Live stop: LIVE_STOP goes out, decoders are stopped and removed, layout back to 16.
    rig.client->StopLive();
    EXPECT_TRUE(rig.emulator.WaitForReceived(LIVE_STOP, 1, 5s));
    EXPECT_FALSE(rig.client->m_bLive.load());
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_FALSE(rig.client->GetMediaSlot(ch));
    EXPECT_EQ(rig.host.display.displayMode.load(), 0);
    EXPECT_EQ(rig.host.Button(IDC_BTN_LIVE), 0);
}

TEST(LiveView, ARateStepGoesOnInTheSameStreamFromTheNewRatesKeyPicture)
{
    // A recorder that lowers a channel's rate sends the same stream on: the
    // emulator's step begins the new rate's clip at its key picture, with no
    // new answer to the request.
    emu::EmulatorConfig config;
    config.channels = 4;
    config.fps = 30;
    config.clipFrames = 10;
    config.liveSteps = {{500, {2}}};
    Rig rig(config);
    ASSERT_TRUE(rig.started);
    const auto fast = emu::GetChannelClip(0, 352, 240, 30, 10);
    const auto slow = emu::GetChannelClip(0, 352, 240, 2, 10);
    ASSERT_TRUE(fast && slow);
    ASSERT_NE(fast->frames[0].bytes, slow->frames[0].bytes);
    ASSERT_TRUE(rig.ConnectAndLogin());
    auto d = rig.host.Decoder(0);
    ASSERT_TRUE(d);
    // The pictures of the records fed so far, in order (sound alone has none).
    std::vector<std::vector<std::uint8_t>> pictures;
    auto collect = [&] {
        pictures.clear();
        for (const auto& r : d->Data()) {
            const std::size_t n =
                r.size() >= 40 ? std::min<std::size_t>(ReadLe32(r.data() + 20) & 0xFFFFF, r.size() - 40) : 0;
            if (n > 0)
                pictures.emplace_back(r.begin() + 40, r.begin() + 40 + static_cast<long>(n));
        }
        return std::find(pictures.begin(), pictures.end(), slow->frames[2].bytes) != pictures.end();
    };
    ASSERT_TRUE(WaitUntil(collect));
    const std::size_t at =
        std::size_t(std::find(pictures.begin(), pictures.end(), slow->frames[0].bytes) - pictures.begin());
    ASSERT_LT(at, pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i], i < at ? fast->frames[i % 10].bytes : slow->frames[(i - at) % 10].bytes) << i;
    EXPECT_EQ(rig.emulator.CountReceived(LIVE_REQ), 1);

    // One decoder decodes every picture across the step.
    const Decoded all = DecodeInOrder(pictures);
    EXPECT_TRUE(all.accepted);
    EXPECT_EQ(all.pictures, static_cast<int>(pictures.size()));
}

TEST(LiveView, LayoutByChannelCount)
{
    struct Case { int channels; int layout; std::vector<int> pages; };
    const Case cases[] = {
        {4, 1, {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {8, 6, {8, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        emu::EmulatorConfig config = NoMedia();
        config.channels = c.channels;
        Rig rig(config);
        ASSERT_TRUE(rig.ConnectAndLogin());
        EXPECT_EQ(rig.host.display.layout.load(), c.layout);
        std::lock_guard<std::mutex> lock(rig.host.display.m);
        EXPECT_EQ(rig.host.display.pages, c.pages);
        int decoders = 0;
        for (int ch = 0; ch < 16; ++ch)
            decoders += rig.client->GetMediaSlot(ch) ? 1 : 0;
        EXPECT_EQ(decoders, c.channels);
    }
}

TEST(LiveView, LocalPlaybackLeavesNoLiveRequestBehind)
{
    Rig rig(NoMedia());
    rig.host.localPlay = true;
    rig.client->Connect();
    ASSERT_TRUE(WaitUntil([&] { return rig.client->IsAliveRunning(); }));
    EXPECT_FALSE(rig.client->m_bLiveRequested.load());
    EXPECT_EQ(rig.emulator.CountReceived(LIVE_REQ), 0);
    rig.host.localPlay = false;
    rig.client->StartLive();
    EXPECT_TRUE(rig.emulator.WaitForReceived(LIVE_REQ, 1, 5s));
}

TEST(LiveView, FrameInThreeFragmentsIsQueuedOnceOnTheLast)
{
    Rig rig(FourChannelsNoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    auto d = rig.host.Decoder(2);
    ASSERT_TRUE(d);
    const auto frame = rig.emulator.BuildLiveFrame(2, Video(1000, 1), true, false, 1700000000u, 5);
    ASSERT_EQ(frame.size(), 1040u);
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, Slice(frame, 0, 400)));
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, Slice(frame, 400, 400)));
    Sync(rig);
    EXPECT_EQ(d->SettledCount(), 0u);
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, Slice(frame, 800, 240), MSG_LAST_FRAGMENT, 1700000000u));
    Sync(rig);
    ASSERT_TRUE(WaitUntil([&] { return d->Count() == 1; }));
    EXPECT_EQ(d->Data().front(), frame);
    EXPECT_EQ(d->FirstHeader().nTime, 1700000000u);
}

TEST(LiveView, HalfFrameFromBeforeAStopAndBadSignaturesAreDropped)
{
    Rig rig(FourChannelsNoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    const auto a = rig.emulator.BuildLiveFrame(1, Video(3000, 2), true, false, 1, 0);
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, Slice(a, 0, 1000)));
    Sync(rig);
    rig.client->StopLive();
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, Slice(a, 1000, 1000)));
    Sync(rig);
    rig.client->StartLive();
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bLive.load(); }));
    auto d = rig.host.Decoder(1);
    ASSERT_TRUE(d);
    // The tail alone does not start with the frame signature: dropped.
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, Slice(a, 2000, a.size() - 2000), MSG_LAST_FRAGMENT));
    const auto b = rig.emulator.BuildLiveFrame(1, Video(500, 3), true, false, 2, 0);
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, b, MSG_LAST_FRAGMENT));
    Sync(rig);
    ASSERT_TRUE(WaitUntil([&] { return d->Count() >= 1; }));
    Sync(rig);
    EXPECT_EQ(d->SettledCount(), 1u);
    EXPECT_EQ(d->Data().front(), b);
}

TEST(LiveView, OversizeAndInconsistentFramesAreDroppedAndTheStreamGoesOn)
{
    Rig rig(FourChannelsNoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    auto d = rig.host.Decoder(0);
    // 20 fragments of 65535 bytes: more than the reassembly buffer holds.
    std::vector<std::uint8_t> chunk(65535, 0);
    WriteLe32(chunk.data(), FRAME_SIGNATURE);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, chunk, i == 19 ? MSG_LAST_FRAGMENT : 0));

    // Header lengths that do not fit the bytes assembled.
    auto bad = rig.emulator.BuildLiveFrame(0, Video(1000, 4), true, false, 1, 0);
    WriteLe32(bad.data() + 20, 5000); // video bytes 5000, 1000 present
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, bad, MSG_LAST_FRAGMENT));
    auto badLength = rig.emulator.BuildLiveFrame(0, Video(1000, 4), true, false, 1, 0);
    WriteLe32(badLength.data() + 8, ReadLe32(badLength.data() + 8) + (4000u << 12)); // frame length too big
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, badLength, MSG_LAST_FRAGMENT));
    std::vector<std::uint8_t> tiny = {0xFF, 0x01, 0, 0};
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, tiny, MSG_LAST_FRAGMENT));

    const auto good = rig.emulator.BuildLiveFrame(0, Video(700, 5), true, false, 1, 0);
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, good, MSG_LAST_FRAGMENT));
    Sync(rig);
    ASSERT_TRUE(WaitUntil([&] { return d->Count() >= 1; }));
    Sync(rig);
    EXPECT_EQ(d->SettledCount(), 1u);
    EXPECT_EQ(d->Data().front(), good);
    EXPECT_TRUE(rig.client->IsReceiving());
}

TEST(LiveView, AudioBlockChoice)
{
    Rig rig(FourChannelsNoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    rig.host.display.singleView = 3;
    rig.client->AudioOn();
    // Acted on, not only received: the messages that follow carry the flag.
    ASSERT_TRUE(rig.emulator.WaitForHandled(AUDIO_ONOFF_REQ, 1, 60s));
    Sync(rig); // carries the audio flag
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bAudioOn.load(); }));
    EXPECT_EQ(rig.host.Button(IDC_BTN_AUDIO), 1);

    auto withBlocks = [&](int channel, std::uint32_t mask, bool multi) {
        auto f = rig.emulator.BuildLiveFrame(channel, Video(300, 6), true, true, 1, 0);
        WriteLe32(f.data() + 24, mask);
        std::uint32_t w7 = ReadLe32(f.data() + 28);
        WriteLe32(f.data() + 28, multi ? (w7 | (1u << 18)) : w7);
        for (int k = 0; k < 4; ++k)
            std::memset(f.data() + 40 + 300 + (3 - k) * 512, 0x10 + k, 512);
        return f;
    };
    // Multi-channel audio of channels 1 and 3 while channel 3 is shown alone: block 1.
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, withBlocks(0, 0x000A, true), MSG_LAST_FRAGMENT));
    Sync(rig);
    auto player = rig.host.AudioPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(WaitUntil([&] { return player->Count() == 1; }));
    EXPECT_EQ(player->Data().front(), std::vector<std::uint8_t>(512, 0x11));
    EXPECT_EQ(rig.client->m_nAudioMask.load(), 0x000A);
    EXPECT_EQ(rig.host.GetAudioChannel(), 3);

    // Single-channel audio of the channel shown alone: block 0.
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, withBlocks(3, 0x0008, false), MSG_LAST_FRAGMENT));
    Sync(rig);
    ASSERT_TRUE(WaitUntil([&] { return player->Count() == 2; }));
    EXPECT_EQ(player->Data().back(), std::vector<std::uint8_t>(512, 0x10));
    EXPECT_EQ(rig.client->m_nAudioMask.load(), 0xFFFF);

    // Audio of another channel stops the player once; the shown channel brings a new one.
    const int made = rig.host.audioPlayersMade.load();
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, withBlocks(2, 0x0004, false), MSG_LAST_FRAGMENT));
    Sync(rig);
    EXPECT_TRUE(WaitUntil([&] { return rig.host.IsAudioSuspended(); }));
    EXPECT_FALSE(rig.client->GetMediaSlot(SLOT_AUDIO));
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, withBlocks(3, 0x0008, false), MSG_LAST_FRAGMENT));
    Sync(rig);
    EXPECT_TRUE(WaitUntil([&] { return !rig.host.IsAudioSuspended(); }));
    EXPECT_EQ(rig.host.audioPlayersMade.load(), made + 1);

    // Audio bytes too short for the chosen block: nothing queued.
    auto fresh = rig.host.AudioPlayer();
    ASSERT_TRUE(WaitUntil([&] { return fresh->Count() == 1; })); // the frame that brought it
    auto shortAudio = rig.emulator.BuildLiveFrame(3, Video(300, 6), true, false, 1, 0);
    shortAudio.resize(shortAudio.size() + 1000, 0x55);
    WriteLe32(shortAudio.data() + 8, 3u | (3u << 4) | (static_cast<std::uint32_t>(shortAudio.size()) << 12));
    WriteLe32(shortAudio.data() + 20, 300u | (1000u << 20));
    WriteLe32(shortAudio.data() + 24, 0x0008);
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_DATA, shortAudio, MSG_LAST_FRAGMENT));
    Sync(rig);
    EXPECT_EQ(fresh->SettledCount(), 1u);
}

TEST(LiveView, ChannelInfoAppliesHiddenChannelsAndVideoLoss)
{
    Rig rig(FourChannelsNoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    rig.host.display.hidden = 1u << 1;
    const int counter = rig.client->m_nLiveCounter.load();
    ASSERT_TRUE(rig.emulator.SendMessage(LIVE_CHANNEL_INFO, {0x00, 0x03, 0x00, 0x0F}));
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_nLiveCounter.load() == counter + 1; }));
    EXPECT_EQ(rig.host.display.active.load(), 0x000Du);
    EXPECT_EQ(rig.client->m_dwChannelFlagMask.load(), 0x0003);

    // Video loss on demand from the recorder.
    rig.host.display.hidden = 0;
    rig.emulator.SetVideoLoss(0x0024);
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_nLiveCounter.load() == counter + 2; }));
    EXPECT_EQ(rig.client->m_dwChannelFlagMask.load(), 0x0004);
    EXPECT_EQ(rig.host.display.active.load(), 0x000Bu);
}

TEST(LiveView, AnAnswerClearsOnlyChannelsThatWereAskedFor)
{
    Rig rig(NoMedia()); // sixteen channels, all sending after the first answer
    ASSERT_TRUE(rig.ConnectAndLogin());
    ASSERT_EQ(rig.host.display.active.load(), 0xFFFFu);
    int counter = rig.client->m_nLiveCounter.load();
    rig.client->SendLiveRequest(0x00F0); // answered with channels 5 to 8 alone
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_nLiveCounter.load() == counter + 1; }));
    EXPECT_EQ(rig.host.display.active.load(), 0xFFFFu);

    // Further answers to it: what they say of any channel counts, what they leave out only for 5 to 8.
    struct Case { std::uint32_t answer, active; std::uint16_t videoLoss; };
    const Case cases[] = {
        {0x004100B0, 0xFFBF, 0x0041}, // 7 lost and not sending; 1 lost though not asked for
        {0x00000000, 0xFF0F, 0x0001}, // 5 to 8 silent; 1 keeps its loss
        {0x000000F0, 0xFFFF, 0x0001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        counter = rig.client->m_nLiveCounter.load();
        std::vector<std::uint8_t> p(4);
        WriteBe32(p.data(), c.answer);
        ASSERT_TRUE(rig.emulator.SendMessage(LIVE_CHANNEL_INFO, p));
        ASSERT_TRUE(WaitUntil([&] { return rig.client->m_nLiveCounter.load() == counter + 1; }));
        EXPECT_EQ(rig.host.display.active.load(), c.active);
        EXPECT_EQ(rig.client->m_dwChannelFlagMask.load(), c.videoLoss);
    }
}

TEST(LiveView, RecordingSwitchRoundTrip)
{
    emu::EmulatorConfig config = FourChannelsNoMedia();
    config.recordingState = 0;
    Rig rig(config);
    ASSERT_TRUE(rig.ConnectAndLogin());
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bRecording.load(); }));
    rig.client->RecordOff();
    ASSERT_TRUE(WaitUntil([&] { return !rig.client->m_bRecording.load() && rig.host.Button(IDC_BTN_RECORD) == 0; }));
    EXPECT_FALSE(rig.emulator.IsRecording());
    rig.client->RecordOn();
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_bRecording.load() && rig.host.Button(IDC_BTN_RECORD) == 1; }));
    EXPECT_TRUE(rig.emulator.IsRecording());
    // The recorder follows its answer with a REC_STATUS of its own; it must be
    // on its way before the one below, or it would undo it.
    ASSERT_TRUE(rig.emulator.WaitForHandled(REC_ON_REQ, 1, 5s));

    // REC_STATUS: second word 5 records, 6 does not; another length is ignored.
    std::vector<std::uint8_t> status(16, 0);
    WriteBe32(status.data() + 4, 6);
    ASSERT_TRUE(rig.emulator.SendMessage(REC_STATUS, status));
    ASSERT_TRUE(WaitUntil([&] { return !rig.client->m_bRecording.load(); }));
    WriteBe32(status.data() + 4, 5);
    status.resize(20);
    ASSERT_TRUE(rig.emulator.SendMessage(REC_STATUS, status));
    ASSERT_TRUE(rig.emulator.SendMessage(REC_OFF_ACK, {0, 0, 0, 52}));
    ASSERT_TRUE(rig.emulator.SendMessage(CAM_INFO_CHANGE, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_camPresent[1].load() == 0; }));
    EXPECT_FALSE(rig.client->m_bRecording.load());
    EXPECT_EQ(rig.host.display.active.load(), 0x0005u);
}

TEST(LiveView, PtzMessages)
{
    Rig rig(FourChannelsNoMedia());
    ASSERT_TRUE(rig.ConnectAndLogin());
    rig.emulator.SetVideoLoss(0x0001);
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_dwChannelFlagMask.load() == 0x0001; }));

    // The remembered channel 0 has video loss: the first shown tile without loss is chosen.
    rig.client->ShowPtzPanel(0);
    ASSERT_TRUE(rig.emulator.WaitForReceived(PTZ_CHANNEL_REQ, 1, 5s));
    EXPECT_EQ(rig.client->m_nPtzChannel.load(), 1);
    rig.client->PtzMove(0, 2);          // pan left
    rig.client->ShowPtzPanel(1);        // zoom
    rig.client->PtzMove(0, 1);          // zoom "down"
    rig.client->PtzPreset(1, 300);
    rig.client->PtzMove(1, 0);          // stop
    ASSERT_TRUE(rig.emulator.WaitForReceived(PTZ_MOVE_STOP, 1, 5s));

    std::vector<std::vector<std::uint8_t>> channelReqs, moves;
    for (const auto& m : rig.emulator.Received()) {
        if (m.Id() == PTZ_CHANNEL_REQ)
            channelReqs.emplace_back(m.Payload(), m.Payload() + m.PayloadSize());
        if (m.Id() == PTZ_MOVE_REQ)
            moves.emplace_back(m.Payload(), m.Payload() + m.PayloadSize());
    }
    ASSERT_GE(channelReqs.size(), 1u);
    EXPECT_EQ(channelReqs[0], (std::vector<std::uint8_t>{1, 0, 0, 0}));
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(moves[1], (std::vector<std::uint8_t>{5, 0, 0, 0}));
    EXPECT_EQ(moves[2], (std::vector<std::uint8_t>{9, 0x2C, 0, 1}));
    EXPECT_EQ(rig.emulator.LastPtzChannel(), 1);
}
