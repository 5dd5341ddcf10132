// Two clients of one recorder emulator at once, as an operator's viewer and a
// second program (a recording tool, a colleague's viewer) meet at a recorder:
// each watches its own channels and receives only its own stream, a backup
// made by one while the other watches is written whole and in picture order,
// and what one changes of the shared recorder (recording, the setup record)
// reaches the other.
#include "NetFixture.h"

#include "TestVideo.h"
#include "core/MediaAdapters.h"
#include "local/DownloadSet.h"
#include "net/Protocol.h"
#include "net/SearchRecords.h"
#include "video/BackupFileWriter.h"
#include "video/DecoderLibrary.h"

#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <map>

using namespace nettest;

namespace {

emu::EmulatorConfig Cameras()
{
    emu::EmulatorConfig c;
    c.channels = 4;
    c.fps = 15;
    c.audio = false;
    c.port = 0;
    return c;
}

// One client connection with the fakes of a main window.
struct Viewer {
    explicit Viewer(int port)
    {
        client = std::make_unique<CNetClient>(&owner, &host, TestTimeouts());
        std::snprintf(client->m_szHost, sizeof client->m_szHost, "127.0.0.1");
        client->m_nPort = port;
        std::snprintf(client->m_szUser, sizeof client->m_szUser, "admin");
        std::snprintf(client->m_szPassword, sizeof client->m_szPassword, "admin");
    }
    ~Viewer() { client->DestroyWindow(); }
    bool Login()
    {
        client->Connect();
        return WaitUntil([&] { return client->m_bLoggedIn.load() && client->m_bLive.load(); });
    }
    std::size_t Frames(int channel)
    {
        auto d = host.Decoder(channel);
        return d ? d->Count() : 0;
    }
    FakeOwner owner;
    FakeHost host;
    std::unique_ptr<CNetClient> client;
};

// Where each picture of a channel's test clip stands in it, by its bytes.
class ClipIndex {
public:
    explicit ClipIndex(const emu::EmulatorConfig& c)
    {
        for (int ch = 0; ch < c.channels; ++ch) {
            m_clips[ch] = emu::GetChannelClip(ch, c.videoWidth, c.videoHeight, c.fps, c.clipFrames, c.texture);
            for (std::size_t i = 0; m_clips[ch] && i < m_clips[ch]->frames.size(); ++i)
                m_place[ch][m_clips[ch]->frames[i].bytes] = int(i);
        }
    }
    bool Ready(int channel) const { return m_clips[channel] && !m_clips[channel]->frames.empty(); }
    // A channel's pictures in the order received decode to their own
    // pictures when the first is a key picture and every other is a key
    // picture or the one its encoder made right after the one before.
    ::testing::AssertionResult InOrder(int channel, const std::vector<std::vector<std::uint8_t>>& pictures) const
    {
        const int n = int(m_clips[channel]->frames.size());
        int previous = -1;
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            const auto it = m_place[channel].find(pictures[k]);
            if (it == m_place[channel].end())
                return ::testing::AssertionFailure() << "picture " << k << " is no picture of channel " << channel;
            const int place = it->second;
            if (place != 0 && (previous < 0 || place != (previous + 1) % n))
                return ::testing::AssertionFailure()
                       << "channel " << channel << ": picture " << k << " is clip picture " << place << " after "
                       << previous;
            previous = place;
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::shared_ptr<const emu::EncodedClip> m_clips[16];
    std::map<std::vector<std::uint8_t>, int> m_place[16];
};

// The video of the live frames a fake decoder kept (frame header cut off).
std::vector<std::vector<std::uint8_t>> LivePictures(FakeConsumer& decoder)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& d : decoder.Data())
        if (d.size() > FRAME_HEADER_SIZE)
            out.emplace_back(d.begin() + FRAME_HEADER_SIZE, d.end());
    return out;
}

} // namespace

TEST(EmulatorClients, EachClientWatchesItsOwnChannelsCleanly)
{
    emu::RecorderEmulator emulator(Cameras());
    ASSERT_TRUE(emulator.Start());
    const ClipIndex clips(emulator.Config());
    if (!clips.Ready(0))
        GTEST_SKIP() << "no H.264 encoder for the emulator";
    Viewer a(emulator.Port()), b(emulator.Port());
    ASSERT_TRUE(a.Login());
    ASSERT_TRUE(b.Login());
    EXPECT_EQ(emulator.ClientCount(), 2);

    a.client->SendLiveRequest(0x3);
    b.client->SendLiveRequest(0xC);
    ASSERT_TRUE(emulator.WaitForHandled(LIVE_REQ, 4, std::chrono::seconds(60)));
    // A clip's worth on every own channel; by then nothing sent before the
    // requests is still on its way.
    const auto enough = [](Viewer& v, std::array<int, 2> own, std::size_t n) {
        return WaitUntil([&] { return v.Frames(own[0]) >= n && v.Frames(own[1]) >= n; });
    };
    ASSERT_TRUE(enough(a, {0, 1}, 30));
    ASSERT_TRUE(enough(b, {2, 3}, 30));
    const std::size_t aOthers = a.Frames(2) + a.Frames(3), bOthers = b.Frames(0) + b.Frames(1);
    ASSERT_TRUE(enough(a, {0, 1}, 60));
    ASSERT_TRUE(enough(b, {2, 3}, 60));
    EXPECT_EQ(a.Frames(2) + a.Frames(3), aOthers) << "the other client's channels do not reach this one";
    EXPECT_EQ(b.Frames(0) + b.Frames(1), bOthers);

    for (Viewer* v : {&a, &b}) {
        for (int ch = 0; ch < 4; ++ch) {
            if (auto d = v->host.Decoder(ch)) {
                EXPECT_TRUE(clips.InOrder(ch, LivePictures(*d))) << (v == &a ? "first" : "second") << " client";
            }
        }
    }
}

TEST(EmulatorClients, ABackupMadeWhileAnotherClientWatchesIsWholeAndInOrder)
{
    emu::RecorderEmulator emulator(Cameras());
    ASSERT_TRUE(emulator.Start());
    const ClipIndex clips(emulator.Config());
    if (!clips.Ready(0))
        GTEST_SKIP() << "no H.264 encoder for the emulator";
    // The one making the backup connected first; the one watching came later.
    Viewer saver(emulator.Port()), watcher(emulator.Port());
    ASSERT_TRUE(saver.Login());
    ASSERT_TRUE(watcher.Login());
    saver.client->StopLive();

    // Twenty seconds that channels 1 and 2 both recorded.
    const emu::Archive& archive = emulator.GetArchive();
    std::uint32_t start = 0;
    for (const emu::ArchiveSpan& s : archive.Spans(0x1, 0, 0))
        for (const emu::ArchiveSpan& t : archive.Spans(0x2, s.start, s.end))
            if (std::max(s.start, t.start) + 20 <= std::min(s.end, t.end)) {
                start = std::max(s.start, t.start);
                break;
            }
    ASSERT_NE(start, 0u);
    TimeRangeRequest request;
    request.channelMask = 0x3;
    request.start = start;
    request.end = start + 20;
    const auto payload = request.Build();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto writer = std::make_unique<CBackupFileWriter>(&saver.owner, 0, "both", dir.path().toStdString());
    const std::string base = writer->GetFolder() + "both";
    saver.client->SetMediaSlot(SLOT_BACKUP, MakeBackupWriterConsumer(std::move(writer)));
    saver.client->m_bTransfer = true;
    ASSERT_TRUE(WaitUntil([&] { return watcher.Frames(0) >= 15; })) << "the other client watches";
    const std::size_t watched = watcher.Frames(0);
    saver.client->SendById(TRANS_DATA_REQ, payload.data(), std::int32_t(payload.size()));
    ASSERT_TRUE(WaitUntil([&] { return !saver.client->m_bTransfer.load(); })) << "TRANS_ON_DONE ends it";
    EXPECT_TRUE(WaitUntil([&] { return watcher.Frames(0) >= watched + 15; })) << "its live view goes on";
    EXPECT_TRUE(clips.InOrder(0, LivePictures(*watcher.host.Decoder(0)))) << "and stays clean";

    // Read back as the local playback reads it.
    DownloadSet set;
    ASSERT_TRUE(set.Open(base + ".vid"));
    DownloadSummary summary;
    ASSERT_TRUE(set.ReadSummary(&summary));
    std::vector<std::vector<std::uint8_t>> pictures[2];
    std::uint32_t lastTime = 0;
    for (std::uint64_t off = 64; set.IsRecordOffset(off); off += RECORD_HEADER_SIZE) {
        RecordHeader r;
        ASSERT_TRUE(set.ReadRecord(off, &r));
        FrameHeader h;
        FrameFields f;
        const std::uint64_t at = r.Word(RecordHeader::kVidOffset);
        ASSERT_TRUE(set.ReadFrameHeader(at, &h, &f));
        ASSERT_LT(f.nChannel, 2);
        EXPECT_GE(r.Word(RecordHeader::kTime), lastTime);
        lastTime = r.Word(RecordHeader::kTime);
        std::vector<std::uint8_t> video(f.nVideoBytes);
        ASSERT_TRUE(set.ReadFrameBytes(at + FRAME_HEADER_SIZE, video.size(), video.data()));
        pictures[f.nChannel].push_back(std::move(video));
    }
    ASSERT_EQ(pictures[0].size(), 40u) << "two pictures a second of each channel";
    ASSERT_EQ(pictures[1].size(), 40u);

    DecoderLibrary library;
    ASSERT_TRUE(library.Load());
    const DecoderFunctions& fn = *library.Functions();
    std::vector<std::uint8_t> out(H264DEC_OUTPUT_BYTES);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(clips.InOrder(ch, pictures[ch]));
        std::array<unsigned char, H264DEC_CONTEXT_BYTES> context{};
        const std::uint32_t format = H264DEC_FORMAT_YUV420, setting = 1;
        std::memcpy(context.data() + 4 * H264DEC_WORD_SETTING, &setting, 4);
        std::memcpy(context.data() + 4 * H264DEC_WORD_FORMAT, &format, 4);
        ASSERT_EQ(fn.Init(context.data()), 0);
        for (std::size_t k = 0; k < pictures[ch].size(); ++k)
            EXPECT_EQ(fn.GetOneFrame(context.data(), pictures[ch][k].data(), int(pictures[ch][k].size()), out.data()),
                      H264DEC_PICTURE)
                << "channel " << ch << " picture " << k;
        fn.Uninit(context.data());
    }
}

TEST(EmulatorClients, WhatOneClientChangesReachesTheOther)
{
    emu::EmulatorConfig config = Cameras();
    config.media = false;
    emu::RecorderEmulator emulator(config);
    ASSERT_TRUE(emulator.Start());
    Viewer a(emulator.Port()), b(emulator.Port());
    ASSERT_TRUE(a.Login());
    ASSERT_TRUE(b.Login());

    // Recording, switched by one.
    a.client->RecordOff();
    ASSERT_TRUE(WaitUntil([&] { return !b.client->m_bRecording.load(); }));
    a.client->RecordOn();
    ASSERT_TRUE(WaitUntil([&] { return b.client->m_bRecording.load(); }));

    // The setup record, edited by one: a camera renamed, one made covert, the
    // archive password changed.
    a.client->RequestSetupDb();
    ASSERT_TRUE(WaitUntil([&] { return a.host.setupDbStores.load() > 0; }));
    {
        std::lock_guard<std::mutex> lock(a.host.m);
        std::uint8_t* r = a.host.setupDb.data();
        ASSERT_GE(a.host.setupDb.size(), 6572u);
        std::memset(r + 88 + 32 * 2, 0, 32);
        std::memcpy(r + 88 + 32 * 2, "Gate", 4);
        r[72 + 3] = 1;
        std::memset(r + 6540, 0, 32);
        std::memcpy(r + 6540, "vault", 5);
    }
    a.client->SendSetupDb();
    for (Viewer* v : {&a, &b}) {
        SCOPED_TRACE(v == &a ? "the client that changed it" : "the other client");
        ASSERT_TRUE(WaitUntil([&] { return v->client->GetCameraTitle(2) == "Gate"; }));
        EXPECT_EQ(v->client->GetCameraTitle(1), "CAMERA2");
        EXPECT_EQ(v->client->GetDbChange().covert[3], 1);
        EXPECT_TRUE(v->client->CheckArchivePassword("vault"));
        EXPECT_FALSE(v->client->CheckArchivePassword("archive"));
    }
}
