// The emulator's backup side against the connection: the size of a stretch,
// its frames in TRANS_ON_DATA (record header and frame, in time order, the
// segment key changing on the way) handed to the writer's slot as sent, the
// end with TRANS_ON_DONE, and a stream stopped midway.
#include "CatalogueFixture.h"

#include "EmuWire.h"
#include "media/ByteOrder.h"

#include <condition_variable>

using namespace nettest;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kNow = 1710504000; // 15 March 2024, 12:00 on the recorder's clock

// A stretch of half an hour that channel 1 recorded whole.
bool FindStretch(const emu::Archive& archive, std::uint32_t* start, std::uint32_t* end)
{
    for (const emu::ArchiveSpan& s : archive.Spans(0x1, 0, 0))
        if (s.end - s.start >= 1800) {
            *start = s.start;
            *end = s.start + 1800;
            return true;
        }
    return false;
}

std::vector<std::uint8_t> Request(std::uint32_t mask, std::uint8_t kinds, std::uint32_t start, std::uint32_t end)
{
    TimeRangeRequest r;
    r.channelMask = mask;
    r.kindBits = kinds;
    r.start = start;
    r.end = end;
    const auto b = r.Build();
    return {b.begin(), b.end()};
}

// A writer that holds the first frame until it is stopped, so the recorder
// is still streaming when the operator's Stop comes.
class HoldingWriter : public MediaConsumer {
public:
    bool Feed(std::unique_ptr<MediaRecord>) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_fed;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        return true;
    }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    int GetThrottleCount() const override { return 0; }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void StopAndWait() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitFed()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 10s, [&] { return m_fed > 0; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_fed = 0;
    bool m_open = false;
};

} // namespace

TEST(BackupStream, SizeFramesAndEnd)
{
    emu::EmulatorConfig config = NoMedia();
    config.archiveNow = kNow;
    config.keepBackupRecords = true;
    config.fragmentSize = 1000; // every record in several fragments
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    std::uint32_t start = 0, end = 0;
    ASSERT_TRUE(FindStretch(rig.emulator.GetArchive(), &start, &end));
    const std::vector<std::uint8_t> request = Request(0x0005, 0x3F, start, end);

    rig.search.BeginRequest();
    rig.Send(TRANS_ON_REQ, request);
    ASSERT_TRUE(WaitUntil([&] { return rig.search.backupSize.load() >= 0; }));

    auto writer = std::make_shared<FakeConsumer>(-1);
    c.SetMediaSlot(SLOT_BACKUP, writer);
    c.m_bTransfer = true;
    rig.Send(TRANS_DATA_REQ, request);
    ASSERT_TRUE(rig.emulator.WaitForReceived(TRANS_OFF_REQ, 1, 10s)) << "TRANS_ON_DONE ends the transfer";
    ASSERT_TRUE(WaitUntil([&] { return !c.m_bTransfer.load(); }));

    const auto sent = rig.emulator.BackupRecordsSent();
    const auto got = writer->Data();
    ASSERT_GT(sent.size(), 1000u); // half an hour of channel 1 at two frames a second (and channel 3's, where it records)
    ASSERT_EQ(got, sent);

    std::uint64_t bytes = 0;
    std::uint32_t lastTime = 0, firstKey = ReadLe32(sent.front().data() + 40);
    bool keyChanged = false;
    for (const auto& r : sent) {
        bytes += r.size();
        const std::uint32_t time = ReadLe32(r.data() + 24);
        EXPECT_GE(time, lastTime);
        EXPECT_GE(time, start);
        EXPECT_LT(time, end);
        lastTime = time;
        keyChanged |= ReadLe32(r.data() + 40) != firstKey;
        EXPECT_EQ(0, std::memcmp(r.data(), "kelm1040", 9));
    }
    EXPECT_TRUE(keyChanged);
    EXPECT_EQ(rig.search.backupSize.load(), std::int64_t((bytes + 1023) / 1024));
    EXPECT_FALSE(rig.emulator.IsTransferring());
}

TEST(BackupStream, StoppedMidway)
{
    emu::EmulatorConfig config = NoMedia();
    config.archiveNow = kNow;
    config.keepBackupRecords = true;
    config.backupFps = 10;
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    const std::uint32_t day = kNow - kNow % 86400 - 86400;

    auto writer = std::make_shared<HoldingWriter>();
    c.SetMediaSlot(SLOT_BACKUP, writer);
    c.m_bTransfer = true;
    rig.Send(TRANS_DATA_REQ, Request(0xFFFF, 0, day, day + 86400));
    ASSERT_TRUE(writer->WaitFed());
    c.StopTransfer(); // the operator's Stop, while the recorder is held up sending
    ASSERT_TRUE(rig.emulator.WaitForReceived(TRANS_OFF_REQ, 1, 5s));
    ASSERT_TRUE(WaitUntil([&] { return !rig.emulator.IsTransferring(); }));
    ASSERT_TRUE(Sync(rig));
    EXPECT_LT(rig.emulator.BackupRecordsSent().size(), std::size_t(config.backupFrameLimit));
    EXPECT_EQ(rig.emulator.CountReceived(TRANS_OFF_REQ), 1) << "no TRANS_ON_DONE follows a stop";
    EXPECT_FALSE(c.m_bTransfer);
}

TEST(BackupStream, ADownloadGathersItsFramesFromAnEmptyBuffer)
{
    // A download ended in the middle of a frame (half of it gathered), or of
    // a frame too large for the buffer (being skipped): the next download's
    // frames come whole all the same.
    struct Case {
        const char* what;
        int fragments;
        std::size_t bytes; // in each
    };
    const Case cases[] = {
        {"half a frame gathered", 1, 5000},
        {"a frame too large for the buffer being skipped", 20, 65000},
    };
    for (const Case& c : cases) {
        CatalogueRig rig;
        ASSERT_TRUE(rig.ok) << c.what;
        CNetClient& client = *rig.client;
        // A backup record: the record header, then the frame.
        auto record = [&](std::uint32_t time) {
            std::vector<std::uint8_t> r(RECORD_HEADER_SIZE, 0);
            std::memcpy(r.data(), "kelm1040", 8);
            const std::vector<std::uint8_t> video(9000, 0x5A);
            const auto frame = rig.emulator.BuildLiveFrame(0, video, true, false, time, 0);
            r.insert(r.end(), frame.begin(), frame.end());
            return r;
        };

        client.SetMediaSlot(SLOT_BACKUP, std::make_shared<FakeConsumer>(-1));
        client.BeginTransfer();
        std::vector<std::uint8_t> stale = record(kNow - 60);
        stale.resize(c.bytes, 0x77);
        for (int i = 0; i < c.fragments; ++i)
            ASSERT_TRUE(rig.emulator.SendMessage(TRANS_ON_DATA, stale)) << c.what;
        ASSERT_TRUE(Sync(rig)) << c.what;
        client.StopTransfer();
        EXPECT_FALSE(client.m_bTransfer.load()) << c.what;

        auto writer = std::make_shared<FakeConsumer>(-1);
        client.SetMediaSlot(SLOT_BACKUP, writer);
        client.BeginTransfer();
        EXPECT_TRUE(client.m_bTransfer.load()) << c.what;
        const std::vector<std::uint8_t> whole = record(kNow);
        ASSERT_TRUE(rig.emulator.SendMessage(TRANS_ON_DATA, whole, emu::kLastFragment)) << c.what;
        ASSERT_TRUE(Sync(rig)) << c.what;
        ASSERT_EQ(writer->SettledCount(), 1u) << c.what;
        EXPECT_EQ(writer->Data()[0], whole) << c.what;
        client.StopTransfer();
    }
}
