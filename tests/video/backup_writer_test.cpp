#include "video/BackupFileWriter.h"

#include "local/DownloadSet.h"
#include "support/DownloadSetGen.h"
#include "support/FilePermissions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- An independent reader of the download file set -------------------------

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t off)
{
    return std::uint32_t(b.at(off)) | (std::uint32_t(b.at(off + 1)) << 8) | (std::uint32_t(b.at(off + 2)) << 16)
           | (std::uint32_t(b.at(off + 3)) << 24);
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t off)
{
    return std::uint16_t(b.at(off) | (b.at(off + 1) << 8));
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct HeadBlock {
    std::string signature;
    std::uint32_t tag, time, lastRecord;
    bool zeroElsewhere;
};
HeadBlock ParseHead(const std::vector<std::uint8_t>& b, std::size_t off)
{
    HeadBlock h;
    h.signature = std::string(reinterpret_cast<const char*>(&b.at(off)), 8);
    bool zero = true;
    for (std::size_t i = 8; i < 16; ++i)
        zero &= b.at(off + i) == 0;
    for (std::size_t i = 20; i < 32; ++i)
        zero &= b.at(off + i) == 0;
    for (std::size_t i = 40; i < 64; ++i)
        zero &= b.at(off + i) == 0;
    h.tag = Le32(b, off + 16);
    h.time = Le32(b, off + 32);
    h.lastRecord = Le32(b, off + 36);
    h.zeroElsewhere = zero;
    return h;
}

struct Segment {
    std::uint32_t tag, start, end, firstIndex, mask, one, mask2;
    std::uint8_t b48, b49, x, b51;
    std::uint16_t m;
    std::uint8_t y;
    std::uint32_t sums[16];
};

struct IndexFile {
    HeadBlock open, close;
    std::uint32_t summaryTag, earliest, latest, count;
    std::vector<Segment> segments; // as many as the summary counts
    std::vector<std::uint32_t> entries;
    bool unusedSegmentsZero = true;
};

IndexFile ParseIdx(const std::vector<std::uint8_t>& b)
{
    IndexFile f{};
    EXPECT_GE(b.size(), 262336u + 64u);
    if (b.size() < 262336u + 64u)
        return f;
    f.open = ParseHead(b, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[64]), 8), "kelm1040");
    f.summaryTag = Le32(b, 80);
    f.earliest = Le32(b, 88);
    f.latest = Le32(b, 92);
    f.count = Le32(b, 96);
    for (std::uint32_t i = 0; i < 1024; ++i) {
        const std::size_t o = 192 + 256 * i;
        if (i >= f.count) {
            for (std::size_t k = 0; k < 256; ++k)
                f.unusedSegmentsZero &= b[o + k] == 0;
            continue;
        }
        Segment s{};
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[o]), 8), "kelm1040");
        s.tag = Le32(b, o + 16);
        s.start = Le32(b, o + 24);
        s.end = Le32(b, o + 28);
        s.firstIndex = Le32(b, o + 32);
        s.mask = Le32(b, o + 36);
        s.one = Le32(b, o + 40);
        s.mask2 = Le32(b, o + 44);
        s.b48 = b[o + 48];
        s.b49 = b[o + 49];
        s.x = b[o + 50];
        s.b51 = b[o + 51];
        s.m = Le16(b, o + 54);
        s.y = b[o + 60];
        for (int c = 0; c < 16; ++c)
            s.sums[c] = Le32(b, o + 80 + 4 * c);
        f.segments.push_back(s);
    }
    const std::size_t entriesEnd = b.size() - 64;
    EXPECT_EQ((entriesEnd - 262336) % 8, 0u);
    for (std::size_t o = 262336; o + 8 <= entriesEnd; o += 8) {
        f.entries.push_back(Le32(b, o));
        EXPECT_EQ(Le32(b, o + 4), 0u);
    }
    f.close = ParseHead(b, entriesEnd);
    return f;
}

struct Frame {
    std::vector<std::uint8_t> header; // 192 bytes as written
    std::vector<std::uint8_t> bytes;  // from .vid at the header's offset
};
struct DataFiles {
    HeadBlock vihOpen, vihClose, vidOpen, vidClose;
    std::vector<Frame> frames;
};

// Walks .vih record by record (the last 64 bytes are the closing block) and
// takes each frame from .vid between its offset and the next one's.
DataFiles ParseData(const std::vector<std::uint8_t>& vih, const std::vector<std::uint8_t>& vid)
{
    DataFiles d{};
    EXPECT_GE(vih.size(), 128u);
    EXPECT_GE(vid.size(), 128u);
    if (vih.size() < 128 || vid.size() < 128)
        return d;
    d.vihOpen = ParseHead(vih, 0);
    d.vidOpen = ParseHead(vid, 0);
    d.vihClose = ParseHead(vih, vih.size() - 64);
    d.vidClose = ParseHead(vid, vid.size() - 64);
    EXPECT_EQ((vih.size() - 128) % 192, 0u);
    const std::size_t n = (vih.size() - 128) / 192;
    for (std::size_t i = 0; i < n; ++i) {
        Frame f;
        f.header.assign(vih.begin() + 64 + 192 * i, vih.begin() + 64 + 192 * (i + 1));
        const std::uint32_t start = Le32(f.header, 44);
        const std::uint32_t end = i + 1 < n ? Le32(std::vector<std::uint8_t>(vih.begin() + 64 + 192 * (i + 1),
                                                                             vih.begin() + 64 + 192 * (i + 2)),
                                                   44)
                                            : static_cast<std::uint32_t>(vid.size() - 64);
        EXPECT_LE(start, end);
        EXPECT_LE(end, vid.size() - 64);
        if (start <= end && end <= vid.size())
            f.bytes.assign(vid.begin() + start, vid.begin() + end);
        d.frames.push_back(std::move(f));
    }
    return d;
}

// ---- Fixture ----------------------------------------------------------------

class Recorder : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM w, platform::LPARAM) override
    {
        std::lock_guard<std::mutex> l(m);
        posted.emplace_back(msg, w);
    }
    platform::LRESULT SendMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        PostMessage(msg, w, l);
        return 0;
    }
    std::vector<std::pair<unsigned, platform::WPARAM>> Messages()
    {
        std::lock_guard<std::mutex> l(m);
        return posted;
    }
    std::mutex m;
    std::vector<std::pair<unsigned, platform::WPARAM>> posted;
};

struct FrameSpec {
    std::uint32_t time;
    std::uint32_t key;
    std::uint8_t kind = 0;
    std::uint8_t channel = 0;
    std::uint32_t video = 100;
    std::uint32_t audio = 0;
};

std::unique_ptr<MediaRecord> MakeRecord(const FrameSpec& s, int serial)
{
    auto r = std::make_unique<MediaRecord>();
    r->info.nChannel = s.channel;
    r->info.nVideoBytes = s.video;
    r->info.nAudioBytes = s.audio;
    r->data.resize(RECORD_HEADER_SIZE + FRAME_HEADER_SIZE + s.video + s.audio);
    RecordHeader h{};
    std::memcpy(h.bytes, RECORD_SIGNATURE, sizeof RECORD_SIGNATURE);
    h.SetWord(RecordHeader::kTime, s.time);
    h.SetWord(RecordHeader::kSegmentKey, s.key);
    h.SetWord(RecordHeader::kPrevRecord, 0xDEADBEEF); // overwritten by the writer
    h.SetWord(RecordHeader::kVidOffset, 0xDEADBEEF);
    h.bytes[RecordHeader::kByte48] = static_cast<std::uint8_t>(0x48 + serial);
    h.bytes[RecordHeader::kByte49] = 0x49;
    h.bytes[RecordHeader::kKind] = s.kind;
    h.bytes[RecordHeader::kCheckKind] = 3;
    std::memcpy(r->data.data(), h.bytes, RECORD_HEADER_SIZE);
    for (std::size_t i = RECORD_HEADER_SIZE; i < r->data.size(); ++i)
        r->data[i] = static_cast<std::uint8_t>(serial * 31 + i);
    return r;
}

constexpr std::uint32_t T = 0x55A00000;

// A save location of one case's own, its Download folder, and the clock its
// backups are written by.
struct CaseFolder {
    QTemporaryDir dir;
    const std::string location = dir.path().toStdString();
    const std::string download = location + "/Download/";
    std::uint32_t clock = 0x60000000;
};

class BackupWriterTest : public ::testing::Test {
protected:
    std::string Location() const { return dir.path().toStdString(); }
    std::string Path(const std::string& name) const { return Location() + "/Download/" + name; }

    // Feeds the frames, waits until the writer has taken them all, stops it
    // the way the connection does and waits for its thread to end.
    void Run(const std::vector<FrameSpec>& frames, const std::string& base,
             CBackupFileWriter::Options opt = {}, std::int32_t totalKB = 1234, StreamEnd end = StreamEnd::Whole)
    {
        opt.onEnd = [this](const BackupOutcome& o) { outcome = o; };
        CBackupFileWriter w(&owner, totalKB, base, Location(), opt);
        int serial = 0;
        for (const auto& f : frames) {
            auto rec = MakeRecord(f, serial++);
            sent.push_back(rec->data);
            w.AppendRecord(std::move(rec));
        }
        WaitFor([&] { return w.GetQueueCount() <= WorkQueue::kFixedEntries || !w.IsThreadRunning(); });
        w.SetStreamEnd(end);
        w.SetStop();
        WaitFor([&] { return !w.IsThreadRunning(); });
        error = w.GetError();
        w.DestroyWindow();
    }
    template <class F>
    static void WaitFor(F done)
    {
        for (int i = 0; i < 20000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(done());
    }
    // A backup of `sets` sets under `name` in the case's folder, as the
    // program's writer makes it (three frames to a set, the last set one);
    // `whole` false: stopped short, its sets kept as partial.
    void WriteBackup(CaseFolder& folder, const std::string& name, int sets, bool whole = true)
    {
        CBackupFileWriter::Options opt;
        opt.setSizeLimit = 1000; // each frame counts 192 + 40 + 200 = 432 bytes
        std::uint32_t* clock = &folder.clock;
        opt.clock = [clock] { return (*clock)++; };
        CBackupFileWriter w(&owner, 1234, name, folder.location, opt);
        for (int i = 0; i < 3 * (sets - 1) + 1; ++i)
            w.AppendRecord(MakeRecord({T + std::uint32_t(i), 9, 0, 0, 200, 0}, i));
        WaitFor([&] { return w.GetQueueCount() <= WorkQueue::kFixedEntries || !w.IsThreadRunning(); });
        w.SetStreamEnd(whole ? StreamEnd::Whole : StreamEnd::Stopped);
        w.SetStop();
        WaitFor([&] { return !w.IsThreadRunning(); });
        ASSERT_EQ(w.GetError(), BACKUP_OK) << name;
    }
    DataFiles Data(const std::string& stem)
    {
        return ParseData(ReadFile(Path(stem + ".vih")), ReadFile(Path(stem + ".vid")));
    }
    IndexFile Idx(const std::string& stem) { return ParseIdx(ReadFile(Path(stem + ".idx"))); }

    QTemporaryDir dir;
    Recorder owner;
    std::vector<std::vector<std::uint8_t>> sent;
    BackupError error = BACKUP_OK;
    BackupOutcome outcome;
};

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

TEST_F(BackupWriterTest, TenFramesOfOneSecond)
{
    std::vector<FrameSpec> frames(10, FrameSpec{T, 7, 0, 0, 100, 0});
    Run(frames, "bk");
    EXPECT_EQ(error, BACKUP_OK);

    const IndexFile idx = Idx("bk");
    EXPECT_EQ(idx.open.signature, "kelm1040");
    EXPECT_EQ(idx.open.tag, 0x20070516u);
    EXPECT_EQ(idx.open.time, 0u);
    EXPECT_TRUE(idx.open.zeroElsewhere);
    EXPECT_EQ(idx.close.tag, 0x19720505u);
    EXPECT_EQ(idx.close.time, 0u); // the backup ended, no continuation
    EXPECT_EQ(idx.summaryTag, 0xCAFECAFEu);
    EXPECT_EQ(idx.count, 1u);
    EXPECT_EQ(idx.earliest, T);
    EXPECT_EQ(idx.latest, T);
    EXPECT_TRUE(idx.unusedSegmentsZero);
    ASSERT_EQ(idx.segments.size(), 1u);
    const Segment& s = idx.segments[0];
    EXPECT_EQ(s.tag, 0xBC987302u);
    EXPECT_EQ(s.start, T);
    EXPECT_EQ(s.end, T);
    EXPECT_EQ(s.firstIndex, 262336u);
    EXPECT_EQ(s.mask, 1u);
    EXPECT_EQ(s.one, 1u);
    EXPECT_EQ(s.mask2, 1u);
    EXPECT_EQ(s.b48, 0x48 + 9); // from the segment's last frame
    EXPECT_EQ(s.b49, 0x49);
    EXPECT_EQ(s.b51, 3);
    EXPECT_EQ(s.sums[0], 10u * 140u);
    EXPECT_EQ(idx.entries, (std::vector<std::uint32_t>{64}));

    const DataFiles d = Data("bk");
    EXPECT_EQ(d.vihOpen.tag, 0x20070516u);
    EXPECT_EQ(d.vidOpen.tag, 0x20070516u);
    EXPECT_EQ(d.vihClose.tag, 0x19720505u);
    EXPECT_EQ(d.vihClose.lastRecord, 64u + 9 * 192);
    EXPECT_EQ(d.vidClose.lastRecord, 64u + 9 * 192);
    EXPECT_EQ(d.vihClose.time, 0u);
    ASSERT_EQ(d.frames.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const auto& h = d.frames[i].header;
        EXPECT_EQ(Le32(h, 32), i == 0 ? 64u : 64u + 192 * (i - 1)) << i; // back link
        EXPECT_EQ(Le32(h, 44), 64u + 140 * i) << i;
        EXPECT_EQ(Le32(h, 24), T);
        EXPECT_EQ(std::vector<std::uint8_t>(sent[i].begin() + 192, sent[i].end()), d.frames[i].bytes) << i;
        // Everything but the two written fields is kept as received.
        auto expect = std::vector<std::uint8_t>(sent[i].begin(), sent[i].begin() + 192);
        std::memcpy(expect.data() + 32, h.data() + 32, 4);
        std::memcpy(expect.data() + 44, h.data() + 44, 4);
        EXPECT_EQ(h, expect);
    }

    const auto msgs = owner.Messages();
    ASSERT_GE(msgs.size(), 12u);
    EXPECT_EQ(msgs.front(), std::make_pair(WM_TRANSFER_BEGIN, platform::WPARAM(1234)));
    EXPECT_EQ(msgs[10], std::make_pair(WM_TRANSFER_PROGRESS, platform::WPARAM(10 * 332 / 1024)));
    EXPECT_EQ(msgs.back(), std::make_pair(WM_TRANSFER_END, platform::WPARAM(0)));
}

TEST_F(BackupWriterTest, KeyChangeInsideASecondAndAudioOnlyFrames)
{
    std::vector<FrameSpec> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back({T, 1, 0, 0, 100, 0});
    for (int i = 0; i < 5; ++i)
        frames.push_back({T, 2, 0, 1, 100, 0});
    frames.push_back({T + 1, 2, 0, 5, 0, 2048}); // audio only, channel 6
    frames.push_back({T + 2, 2, 0, 1, 50, 2048});
    Run(frames, "key");
    const IndexFile idx = Idx("key");
    ASSERT_EQ(idx.segments.size(), 2u);
    EXPECT_EQ(idx.segments[0].end, T);
    EXPECT_EQ(idx.segments[1].start, T);
    EXPECT_EQ(idx.segments[1].end, T + 2);
    EXPECT_EQ(idx.segments[0].firstIndex, 262336u);
    EXPECT_EQ(idx.segments[1].firstIndex, 262336u + 8);
    // First frame, the sixth (new segment, same second), the two later seconds.
    EXPECT_EQ(idx.entries, (std::vector<std::uint32_t>{64, 64 + 5 * 192, 64 + 10 * 192, 64 + 11 * 192}));
    // The audio-only frame sets no channel bit and adds to no sum.
    EXPECT_EQ(idx.segments[1].mask, 0x2u);
    EXPECT_EQ(idx.segments[1].sums[5], 0u);
    EXPECT_EQ(idx.segments[1].sums[1], 5u * 140 + (40 + 50 + 2048));
    EXPECT_EQ(idx.segments[0].sums[0], 5u * 140);
    EXPECT_EQ(idx.count, 2u);
    EXPECT_EQ(idx.earliest, T);
    EXPECT_EQ(idx.latest, T + 2);
    const DataFiles d = Data("key");
    ASSERT_EQ(d.frames.size(), 12u);
    EXPECT_EQ(d.frames[10].bytes.size(), 40u + 2048); // written whole
    EXPECT_EQ(std::vector<std::uint8_t>(sent[10].begin() + 192, sent[10].end()), d.frames[10].bytes);
}

TEST_F(BackupWriterTest, KindRules)
{
    struct Case {
        const char* name;
        std::vector<FrameSpec> frames;
        std::uint8_t x;
        std::uint16_t m;
        std::uint8_t y;
    };
    const Case cases[] = {
        // First kind 0, channel 4 (index 3) later sends 2.
        {"zero_first", {{T, 1, 0, 0}, {T, 1, 0, 1}, {T, 1, 0, 3}, {T, 1, 2, 3}, {T, 1, 0, 0}}, 2, 0x0003, 0},
        // First kind 1, channel 3 (index 2) later sends 4.
        {"alarm_first", {{T, 1, 1, 0}, {T, 1, 1, 2}, {T, 1, 4, 2}, {T, 1, 1, 0}}, 1, 0x0004, 4},
        // Nobody differs.
        {"steady", {{T, 1, 2, 0}, {T, 1, 2, 1}}, 2, 0, 2},
        // A differing audio-only frame does not count.
        {"audio_only", {{T, 1, 1, 0}, {T, 1, 4, 2, 0, 512}}, 1, 0, 1},
    };
    for (const auto& c : cases) {
        Run(c.frames, c.name);
        const IndexFile idx = Idx(c.name);
        ASSERT_EQ(idx.segments.size(), 1u) << c.name;
        EXPECT_EQ(idx.segments[0].x, c.x) << c.name;
        EXPECT_EQ(idx.segments[0].m, c.m) << c.name;
        EXPECT_EQ(idx.segments[0].y, c.y) << c.name;
    }
}

TEST_F(BackupWriterTest, StopBeforeAnyFrame)
{
    Run({}, "empty");
    EXPECT_EQ(error, BACKUP_OK);
    const IndexFile idx = Idx("empty");
    EXPECT_EQ(idx.count, 1u);
    ASSERT_EQ(idx.segments.size(), 1u);
    EXPECT_EQ(idx.segments[0].tag, 0xBC987302u);
    EXPECT_EQ(idx.segments[0].start, 0u);
    EXPECT_EQ(idx.segments[0].end, 0u);
    EXPECT_EQ(idx.segments[0].mask, 0u);
    EXPECT_TRUE(idx.entries.empty());
    EXPECT_EQ(ReadFile(Path("empty.vih")).size(), 128u);
    EXPECT_EQ(ReadFile(Path("empty.vid")).size(), 128u);
    EXPECT_EQ(owner.Messages().back(), std::make_pair(WM_TRANSFER_END, platform::WPARAM(0)));
}

TEST_F(BackupWriterTest, RolloverIntoNumberedSets)
{
    std::uint32_t clock = 0x60000000;
    CBackupFileWriter::Options opt;
    opt.setSizeLimit = 1000; // each frame counts 192 + 40 + 200 = 432 bytes
    opt.clock = [&clock] { return clock++; };
    std::vector<FrameSpec> frames;
    for (int i = 0; i < 7; ++i)
        frames.push_back({T + std::uint32_t(i), 9, 0, 0, 200, 0});
    Run(frames, "bk", opt);
    EXPECT_EQ(error, BACKUP_OK);

    const char* sets[] = {"bk", "bk_001", "bk_002"};
    const std::size_t framesIn[] = {3, 3, 1};
    std::uint32_t expectOpen = 0;
    std::size_t frameNo = 0;
    for (int k = 0; k < 3; ++k) {
        const IndexFile idx = Idx(sets[k]);
        const DataFiles d = Data(sets[k]);
        EXPECT_EQ(idx.open.time, expectOpen) << sets[k];
        EXPECT_EQ(d.vihOpen.time, expectOpen) << sets[k];
        EXPECT_EQ(d.vidOpen.time, expectOpen) << sets[k];
        ASSERT_EQ(d.frames.size(), framesIn[k]) << sets[k];
        EXPECT_EQ(Le32(d.frames[0].header, 32), 64u) << sets[k];
        EXPECT_EQ(Le32(d.frames[0].header, 44), 64u) << sets[k];
        for (const auto& f : d.frames) {
            EXPECT_EQ(f.bytes, std::vector<std::uint8_t>(sent[frameNo].begin() + 192, sent[frameNo].end()));
            ++frameNo;
        }
        ASSERT_EQ(idx.segments.size(), 1u);
        EXPECT_EQ(idx.segments[0].start, T + 3 * k);
        if (k < 2)
            EXPECT_NE(idx.close.time, 0u);
        else
            EXPECT_EQ(idx.close.time, 0u);
        expectOpen = idx.close.time;
    }
    EXPECT_FALSE(std::ifstream(Path("bk_003.idx")).good());
}

TEST_F(BackupWriterTest, EmptyBaseNameUsesTheTimeAndNeverReusesAName)
{
    CBackupFileWriter::Options opt;
    opt.setSizeLimit = 300;
    opt.clock = [] { return 0x5a0000ffu; };
    Run({{T, 1, 0, 0, 100, 0}, {T + 1, 1, 0, 0, 100, 0}}, "", opt);
    EXPECT_EQ(Data("5a0000ff").frames.size(), 1u);
    EXPECT_EQ(Data("5a000100").frames.size(), 1u);
    EXPECT_EQ(Data("5a000101").frames.size(), 0u); // the set opened after the last frame
}

TEST_F(BackupWriterTest, BaseNameStaysInsideTheDownloadFolder)
{
    EXPECT_EQ(CBackupFileWriter::SafeBaseName("../../etc/x"), "______etc_x");
    EXPECT_EQ(CBackupFileWriter::SafeBaseName("a\\b..c"), "a_b__c");
    EXPECT_EQ(CBackupFileWriter::SafeBaseName("night shift"), "night shift");
    Run({{T, 1}}, "../out");
    EXPECT_EQ(Data("___out").frames.size(), 1u);
}

// A file system that folds case, as a FAT or exFAT stick does: a name finds
// the file whose name differs from it in case alone.
class CaseFoldingCalls : public BackupFileCalls {
public:
    int Open(const char* path, int flags, mode_t mode) override
    {
        return BackupFileCalls::Open(Fold(path).c_str(), flags, mode);
    }
    int Stat(const char* path, struct stat* st) override { return BackupFileCalls::Stat(Fold(path).c_str(), st); }
    int Unlink(const char* path) override { return BackupFileCalls::Unlink(Fold(path).c_str()); }
    int RenameNoReplace(const char* from, const char* to) override
    {
        return BackupFileCalls::RenameNoReplace(Fold(from).c_str(), Fold(to).c_str());
    }

    static std::string Lower(std::string s)
    {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    }

private:
    static std::string Fold(const std::string& path)
    {
        namespace fs = std::filesystem;
        const fs::path p(path);
        std::error_code ec;
        for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec))
            if (Lower(it->path().filename().string()) == Lower(p.filename().string()))
                return it->path().string();
        return path;
    }
};

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files[it->path().filename().string()] = it->is_regular_file() ? ReadFile(it->path().string())
                                                                      : std::vector<std::uint8_t>{'/'};
    return files;
}

std::string StemOf(const std::string& file) { return file.substr(0, file.rfind('.')); }


// Which backup a set belongs to is read from its sets (each opens with the
// time the one before closed with, and none is missing), never from the
// name alone: backups the operator named after another one stay.
TEST_F(BackupWriterTest, TheEarlierBackupIsToldByItsSets)
{
    namespace fs = std::filesystem;
    struct Backup {
        const char* name;
        int sets;
        bool whole = true; // else stopped short: kept as partial
    };
    using Edit = std::function<void(const std::string& download)>;
    struct Case {
        const char* what;
        std::vector<Backup> folder; // written in turn
        Edit then;                  // done to the folder afterwards
        const char* typed;
        bool folding;               // on a file system that folds case
        std::vector<std::string> earlier; // its sets: asked about when any, removed by Yes
    };
    const std::vector<Backup> others = {{"dup_005", 1},  {"dup_100", 1},  {"dup_2019", 2},
                                        {"dup2", 1},     {"dupe", 1},     {"dupx_001", 1},
                                        {"dup.001", 1},  {"dup 001", 1},  {"other", 2}};
    const auto with = [&others](std::vector<Backup> b) {
        b.insert(b.end(), others.begin(), others.end());
        return b;
    };
    const auto rename = [](const char* from, const char* to) {
        return [from, to](const std::string& d) {
            for (const char* ext : {".idx", ".vih", ".vid"})
                fs::rename(d + from + ext, d + to + ext);
        };
    };
    const Case cases[] = {
        {"the backup beside others named after it", with({{"dup", 2}}), {}, "dup", false, {"dup", "dup_001"}},
        {"a backup named dup_2019 alone", {{"dup_2019", 2}}, {}, "dup", false, {}},
        {"kept as partial", with({{"dup", 3, false}}), {}, "dup", false,
         {"dup_partial", "dup_partial_001", "dup_partial_002"}},
        // A set whose rename to partial failed still belongs to it.
        {"a partial set under its own name", {{"dup", 2, false}}, rename("dup_partial", "dup"), "dup", false,
         {"dup", "dup_partial_001"}},
        {"the backup and one kept as partial", {{"dup", 2, false}, {"dup", 2}}, {}, "dup", false, {"dup", "dup_001"}},
        // Cannot be told from dup kept as partial.
        {"a backup named dup_partial", {{"dup_partial", 1}}, {}, "dup", false, {"dup_partial"}},
        // Counts for its own names, links to nothing.
        {"a first set that cannot be read", {{"dup", 2}},
         [](const std::string& d) { std::ofstream(d + "dup.idx", std::ios::trunc) << "x"; }, "dup", false, {"dup"}},
        {"a set missing from the chain", {{"dup", 3}},
         [](const std::string& d) {
             for (const char* ext : {".idx", ".vih", ".vid"})
                 fs::remove(d + "dup_001" + ext);
         },
         "dup", false, {"dup"}},
        {"one file of the first set", {{"other", 1}}, [](const std::string& d) { std::ofstream(d + "dup.vid") << "x"; },
         "dup", false, {"dup"}},
        {"DUP where case counts", with({{"dup", 2}}), {}, "DUP", false, {}},
        {"DUP where case folds", with({{"dup", 2}}), {}, "DUP", true, {"DUP", "DUP_001"}},
        {"a name the time gives", with({{"dup", 2}}), {}, "", false, {}},
        {"no Download folder", {}, {}, "dup", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaseFolder folder;
        for (const Backup& b : c.folder)
            WriteBackup(folder, b.name, b.sets, b.whole);
        const std::string& loc = folder.location;
        const std::string& download = folder.download;
        if (c.then)
            c.then(download);
        const auto before = FolderFiles(download);
        CaseFoldingCalls folding;
        BackupFileCalls* calls = c.folding ? &folding : nullptr;

        EXPECT_EQ(CBackupFileWriter::EarlierBackupSets(loc, c.typed, calls), c.earlier);
        EXPECT_EQ(CBackupFileWriter::NameInUse(loc, c.typed, calls), !c.earlier.empty());
        const BackupRemoval removal = CBackupFileWriter::RemoveSets(loc, c.typed, calls);
        EXPECT_TRUE(removal.done) << removal.failedPath;
        // What Yes removes: the files of those sets, every one; all else
        // stays byte for byte.
        auto stays = before;
        for (auto it = stays.begin(); it != stays.end();) {
            const bool earlier = std::any_of(c.earlier.begin(), c.earlier.end(), [&](const std::string& set) {
                return CaseFoldingCalls::Lower(set) == CaseFoldingCalls::Lower(StemOf(it->first));
            });
            it = earlier ? stays.erase(it) : std::next(it);
        }
        EXPECT_EQ(removal.removed, before.size() - stays.size());
        EXPECT_EQ(removal.total, removal.removed);
        EXPECT_EQ(FolderFiles(download), stays);
    }
}

// Yes removes nothing unless all of the earlier backup can go; a removal
// that still fails part-way stops and says how far it got.
TEST_F(BackupWriterTest, YesRemovesAllOfTheEarlierBackupOrSaysHowFarItGot)
{
    namespace fs = std::filesystem;
    // A disk whose one file will not go.
    class StuckFile : public BackupFileCalls {
    public:
        int Unlink(const char* path) override
        {
            if (std::strstr(path, "/dup_001.vid") == nullptr)
                return BackupFileCalls::Unlink(path);
            errno = EIO;
            return -1;
        }
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& download)> then;
        bool stuck;
        const char* failed; // "": the Download folder
        int error;
        std::size_t removed;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"a folder under a file's name",
         [](const std::string& d) {
             fs::remove(d + "dup_001.vid");
             fs::create_directory(d + "dup_001.vid");
         },
         false, "dup_001.vid", EISDIR, 0, {}},
        {"a folder that cannot be written to", [](const std::string& d) { ::chmod(d.c_str(), 0555); }, false, "",
         EACCES, 0, {}},
        {"a file that will not go after all", {}, true, "dup_001.vid", EIO, 5,
         {"dup.idx", "dup.vid", "dup.vih", "dup_001.idx", "dup_001.vih"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaseFolder folder;
        WriteBackup(folder, "dup", 2);
        WriteBackup(folder, "dup_2019", 1);
        const std::string& loc = folder.location;
        const std::string& download = folder.download;
        const auto before = FolderFiles(download);
        c.then ? c.then(download) : void();
        const auto edited = FolderFiles(download);
        std::optional<ScopedFilePermissions> modes;
        if (!*c.failed)
            modes.emplace(loc);
        StuckFile stuck;
        const BackupRemoval r = CBackupFileWriter::RemoveSets(loc, "dup", c.stuck ? &stuck : nullptr);
        const bool refused = !modes || modes->Refuses();
        modes.reset();
        ::chmod(download.c_str(), 0755);
        if (!refused)
            continue; // modes do not refuse this process here
        EXPECT_FALSE(r.done);
        EXPECT_EQ(r.failedPath, *c.failed ? download + c.failed : loc + "/Download");
        EXPECT_EQ(r.sysError, c.error);
        EXPECT_EQ(r.removed, c.removed);
        if (c.removed > 0) {
            EXPECT_EQ(r.total, 6u);
        }
        auto left = edited;
        for (const std::string& file : c.gone)
            left.erase(file);
        EXPECT_EQ(FolderFiles(download), left);
        EXPECT_EQ(before.size(), 9u);
    }
}

// No set is opened over, or renamed onto, a file that is there: a later set
// whose name is taken ends the backup as a full disk does, the sets written
// closed whole; a partial name that is taken leaves the set its own; a name
// the time gives moves on to the next second.
TEST_F(BackupWriterTest, ASetIsNeverWrittenOverAFileThatIsThere)
{
    struct Case {
        const char* what;
        std::vector<std::string> there; // the operator's files in the Download folder
        const char* name;
        bool folding;
        int frames; // three to a set
        StreamEnd end;
        BackupError error;
        const char* inTheWay;
        std::vector<std::pair<std::string, int>> kept; // sets, frames in each
    };
    const Case cases[] = {
        {"a later set's name taken", {"dup_001.vid"}, "dup", false, 7, StreamEnd::Whole, BACKUP_NAME_TAKEN,
         "dup_001.vid", {{"dup_partial", 3}}},
        {"a later set's name taken where case folds", {"dup_001.vid"}, "DUP", true, 7, StreamEnd::Whole,
         BACKUP_NAME_TAKEN, "DUP_001.vid", {{"DUP_partial", 3}}},
        {"the first set's name taken", {"dup.vih"}, "dup", false, 2, StreamEnd::Whole, BACKUP_NAME_TAKEN, "dup.vih",
         {}},
        {"a partial name taken", {"dup_partial_001.idx"}, "dup", false, 4, StreamEnd::Stopped, BACKUP_OK, "",
         {{"dup_partial", 3}, {"dup_001", 1}}},
        {"a time name taken", {"5a0000ff.vid"}, "", false, 1, StreamEnd::Whole, BACKUP_OK, "", {{"5a000100", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaseFolder folder;
        const std::string& loc = folder.location;
        const std::string& download = folder.download;
        std::filesystem::create_directories(download);
        for (const std::string& file : c.there)
            std::ofstream(download + file) << "the operator's own";
        CBackupFileWriter::Options opt;
        opt.setSizeLimit = 3 * 296 - 1; // three frames of 192 + 104 bytes a set
        opt.clock = [] { return 0x5a0000ffu; };
        if (c.folding)
            opt.calls = std::make_shared<CaseFoldingCalls>();
        BackupOutcome seen;
        opt.onEnd = [&seen](const BackupOutcome& o) { seen = o; };
        Recorder target;
        {
            CBackupFileWriter w(&target, 1234, c.name, loc, opt);
            for (int i = 0; i < c.frames; ++i) {
                dlgen::Frame f;
                f.time = T + std::uint32_t(i);
                w.AppendRecord(dlgen::BuildRecord(f));
            }
            WaitFor([&] { return w.GetQueueCount() <= WorkQueue::kFixedEntries || !w.IsThreadRunning(); });
            w.SetStreamEnd(c.end);
            w.SetStop();
            WaitFor([&] { return !w.IsThreadRunning(); });
        }
        EXPECT_EQ(seen.error, c.error);
        EXPECT_EQ(target.Messages().back(), std::make_pair(WM_TRANSFER_END, platform::WPARAM(c.error)));
        EXPECT_EQ(seen.inTheWay, *c.inTheWay ? download + c.inTheWay : "");
        std::vector<std::string> sets;
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const std::string& file : c.there)
            files[file] = {'t', 'h', 'e', ' ', 'o', 'p', 'e', 'r', 'a', 't', 'o', 'r', '\'', 's', ' ', 'o', 'w', 'n'};
        for (const auto& [set, count] : c.kept) {
            sets.push_back(set);
            EXPECT_EQ(ExamineDownloadSet(download + set + ".idx", SetCheckDepth::Full).damage, SetDamage::None) << set;
            EXPECT_EQ(ParseData(ReadFile(download + set + ".vih"), ReadFile(download + set + ".vid")).frames.size(),
                      std::size_t(count))
                << set;
            for (const char* ext : {".idx", ".vih", ".vid"})
                files[set + ext] = ReadFile(download + set + ext);
        }
        EXPECT_EQ(seen.sets, sets);
        // The backup ended in its last set, whole.
        if (!sets.empty()) {
            EXPECT_EQ(ParseIdx(ReadFile(download + sets.back() + ".idx")).close.time, 0u);
        }
        EXPECT_EQ(FolderFiles(download), files);
    }
}

TEST_F(BackupWriterTest, MoreThan1024SegmentsContinueInTheNextSet)
{
    std::vector<FrameSpec> frames;
    for (std::uint32_t i = 0; i < 1026; ++i)
        frames.push_back({T + i, i + 1, 0, 0, 8, 0});
    Run(frames, "many");
    const IndexFile first = Idx("many");
    ASSERT_EQ(first.count, 1024u);
    EXPECT_EQ(first.segments[1023].start, T + 1023);
    EXPECT_EQ(first.segments[1023].end, T + 1023);
    ASSERT_EQ(first.entries.size(), 1024u); // the index entries were not overwritten
    EXPECT_EQ(first.entries[0], 64u);
    EXPECT_NE(first.close.time, 0u);
    const IndexFile second = Idx("many_001");
    EXPECT_EQ(second.open.time, first.close.time);
    ASSERT_EQ(second.count, 2u);
    EXPECT_EQ(second.segments[0].start, T + 1024);
    EXPECT_EQ(second.segments[1].start, T + 1025);
    EXPECT_EQ(second.entries, (std::vector<std::uint32_t>{64, 64 + 192}));
}

TEST_F(BackupWriterTest, FolderThatCannotBeCreatedEndsWithAnError)
{
    // The save location is a plain file, so no Download folder can be made under it.
    const std::string blocker = Location() + "/not_a_folder";
    std::ofstream(blocker) << "x";
    BackupOutcome seen;
    CBackupFileWriter::Options opt;
    opt.onEnd = [&seen](const BackupOutcome& o) { seen = o; };
    CBackupFileWriter w(&owner, 10, "bk", blocker, opt);
    WaitFor([&] { return !w.IsThreadRunning(); });
    EXPECT_EQ(w.GetError(), BACKUP_CREATE_FAILED);
    w.AppendRecord(MakeRecord({T, 1}, 0)); // discarded, nothing waits
    EXPECT_EQ(w.GetQueueCount(), WorkQueue::kFixedEntries);
    EXPECT_EQ(owner.Messages().back(), std::make_pair(WM_TRANSFER_END, platform::WPARAM(BACKUP_CREATE_FAILED)));
    // What failed, where and why, for the operator.
    EXPECT_EQ(seen.error, BACKUP_CREATE_FAILED);
    EXPECT_EQ(seen.sysError, ENOTDIR);
    EXPECT_EQ(seen.folder, blocker + "/Download");
    EXPECT_EQ(seen.frames, 0u);
    EXPECT_TRUE(seen.sets.empty());
}

TEST_F(BackupWriterTest, FullDiskKeepsTheFramesWrittenAsAClosedPartialSet)
{
    // A file-size limit stands in for a full disk: writes past it fail.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 300000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<FrameSpec> frames(40, FrameSpec{T, 1, 0, 0, 20000, 0});
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i].time = T + std::uint32_t(i);
    Run(frames, "full");
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(error, BACKUP_WRITE_FAILED);
    EXPECT_EQ(owner.Messages().back(), std::make_pair(WM_TRANSFER_END, platform::WPARAM(BACKUP_WRITE_FAILED)));
    EXPECT_EQ(outcome.sysError, EFBIG);
    EXPECT_FALSE(Exists(Path("full.idx")));
    ASSERT_EQ(outcome.sets, (std::vector<std::string>{"full_partial"}));
    // Frames of 20,040 bytes: 14 fit under the limit with the closing block; the
    // 15th was taken back out whole.
    const std::size_t kept = (300000 - 128) / 20040;
    EXPECT_EQ(outcome.frames, kept);
    EXPECT_EQ(outcome.lastTime, T + kept - 1);
    const DataFiles d = Data("full_partial");
    ASSERT_EQ(d.frames.size(), kept);
    EXPECT_EQ(d.vihClose.tag, 0x19720505u);
    EXPECT_EQ(d.vidClose.tag, 0x19720505u);
    for (std::size_t i = 0; i < kept; ++i)
        EXPECT_EQ(d.frames[i].bytes, std::vector<std::uint8_t>(sent[i].begin() + 192, sent[i].end())) << i;
    const IndexFile idx = Idx("full_partial");
    EXPECT_EQ(idx.close.tag, 0x19720505u);
    EXPECT_EQ(idx.count, 1u);
    EXPECT_EQ(idx.latest, T + kept - 1);
    EXPECT_EQ(idx.entries.size(), kept);
}

// A disk that fills up, in the writer's calls: a write past its room writes
// what fits and then fails with ENOSPC, as a full file system does; shortening
// a file gives its room back, unless another program takes it first (the
// next `taken` shortenings); a close may fail. The writer's thread alone
// calls it while it runs.
class FillingDisk : public BackupFileCalls {
public:
    FillingDisk(std::uint64_t room, int taken, int closeError) : m_room(room), m_taken(taken), m_closeError(closeError) {}

    ssize_t Write(int fd, const void* data, std::size_t n) override
    {
        return Put(fd, ::lseek(fd, 0, SEEK_CUR), n, [&](std::size_t k) { return ::write(fd, data, k); });
    }
    ssize_t WriteAt(int fd, const void* data, std::size_t n, off_t offset) override
    {
        return Put(fd, offset, n, [&](std::size_t k) { return ::pwrite(fd, data, k, offset); });
    }
    int Truncate(int fd, off_t length) override
    {
        const off_t size = Size(fd);
        if (::ftruncate(fd, length) != 0)
            return -1;
        if (length < size && m_taken > 0)
            --m_taken;
        else if (length < size)
            m_room += std::uint64_t(size - length);
        return 0;
    }
    int Close(int fd) override
    {
        ::close(fd);
        errno = m_closeError;
        return m_closeError != 0 ? -1 : 0;
    }

private:
    static off_t Size(int fd)
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : 0;
    }
    template <class F>
    ssize_t Put(int fd, off_t at, std::size_t n, F write)
    {
        const off_t size = Size(fd);
        const std::uint64_t grow = at + off_t(n) > size ? std::uint64_t(at + off_t(n) - size) : 0;
        const std::size_t fits = grow > m_room ? n - std::size_t(grow - m_room) : n;
        if (fits == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t w = write(fits);
        if (w > 0 && at + w > size)
            m_room -= std::uint64_t(at + w - size);
        return w;
    }

    std::uint64_t m_room;
    int m_taken;
    int m_closeError;
};

TEST_F(BackupWriterTest, ASetThatCannotBeClosedIsNeverKept)
{
    // Frames of 104 bytes, one a second: each adds 192 + 104 + 8 bytes to the
    // set's files. A set opens with 262,464 bytes and closes with 3 x 64; the
    // sixth frame goes into the set "a_001".
    constexpr std::uint64_t kOpen = 262464, kFrame = 304, kClose = 192;
    constexpr std::uint64_t kFirstSet = kOpen + 5 * kFrame + kClose;
    constexpr int kAll = 1000; // another program takes the room of every shortening
    struct Case {
        const char* name;
        int frames;          // sent
        std::uint64_t room;  // on the disk at the start
        int taken;           // shortenings whose room another program takes
        int closeError;      // of every close
        BackupError error;
        int sysError;
        std::vector<std::pair<std::string, int>> kept; // sets, frames in each
        bool unclosed = false; // a set with frames was removed
        int newSegmentAt = -1; // the frame that begins a second segment
    };
    const Case cases[] = {
        // The fourth frame finds the disk full; the room the writer frees by
        // taking it back out goes to another program before the close.
        {"first set, freed room taken", 5, kOpen + 3 * kFrame + 250, 2, 0, BACKUP_WRITE_FAILED, ENOSPC,
         {{"a_partial", 2}}},
        {"first set, all room taken", 5, kOpen + 3 * kFrame + 250, kAll, 0, BACKUP_WRITE_FAILED, ENOSPC, {}, true},
        // The whole stream written, but no room for its closing blocks.
        {"first set, no room to close", 3, kOpen + 3 * kFrame + 100, 0, 0, BACKUP_WRITE_FAILED, ENOSPC,
         {{"a_partial", 2}}},
        {"first set, close fails", 3, ~0ull, 0, EIO, BACKUP_CLOSE_FAILED, EIO, {}, true},
        // The first set closed at the switch is kept whatever becomes of the next.
        {"later set, freed room taken", 10, kFirstSet + kOpen + 3 * kFrame + 250, 2, 0, BACKUP_WRITE_FAILED, ENOSPC,
         {{"a_partial", 5}, {"a_partial_001", 2}}},
        {"later set, all room taken", 10, kFirstSet + kOpen + 3 * kFrame + 250, kAll, 0, BACKUP_WRITE_FAILED, ENOSPC,
         {{"a_partial", 5}}, true},
        // No room to close the first set at the switch: it closes with its
        // last frame taken back, and the backup ends there.
        {"switch, no room to close", 10, kOpen + 5 * kFrame + 100, 0, 0, BACKUP_WRITE_FAILED, ENOSPC,
         {{"a_partial", 4}}},
        // The frame taken back began a segment: its entry goes with it.
        {"no room to close, a segment taken back", 3, kOpen + 3 * kFrame + 100, 0, 0, BACKUP_WRITE_FAILED, ENOSPC,
         {{"a_partial", 2}}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir location;
        const std::string download = location.path().toStdString() + "/Download/";
        CBackupFileWriter::Options opt;
        opt.setSizeLimit = 5 * 296 - 1;
        opt.calls = std::make_shared<FillingDisk>(c.room, c.taken, c.closeError);
        BackupOutcome seen;
        opt.onEnd = [&seen](const BackupOutcome& o) { seen = o; };
        Recorder target;
        std::vector<std::vector<std::uint8_t>> frames;
        {
            CBackupFileWriter w(&target, 1234, "a", location.path().toStdString(), opt);
            for (int i = 0; i < c.frames; ++i) {
                dlgen::Frame f;
                f.time = T + std::uint32_t(i);
                f.segmentKey = c.newSegmentAt >= 0 && i >= c.newSegmentAt ? 1 : 0;
                auto record = dlgen::BuildRecord(f);
                frames.push_back(record->data);
                w.AppendRecord(std::move(record));
            }
            WaitFor([&] { return w.GetQueueCount() <= WorkQueue::kFixedEntries || !w.IsThreadRunning(); });
            w.SetStreamEnd(StreamEnd::Whole);
            w.SetStop();
            WaitFor([&] { return !w.IsThreadRunning(); });
        }

        EXPECT_EQ(seen.error, c.error);
        EXPECT_EQ(seen.sysError, c.sysError);
        EXPECT_EQ(seen.unclosed, c.unclosed);
        std::vector<std::string> sets, files;
        std::size_t sent = 0;
        for (const auto& [set, count] : c.kept) {
            sets.push_back(set);
            for (const char* ext : {".idx", ".vid", ".vih"})
                files.push_back(set + ext);
            // The project's reader opens it whole, and it holds the frames sent, in order.
            EXPECT_EQ(ExamineDownloadSet(download + set + ".idx", SetCheckDepth::Full).damage, SetDamage::None) << set;
            // As a set written whole: every entry past the count is zero.
            EXPECT_TRUE(ParseIdx(ReadFile(download + set + ".idx")).unusedSegmentsZero) << set;
            const DataFiles d = ParseData(ReadFile(download + set + ".vih"), ReadFile(download + set + ".vid"));
            ASSERT_EQ(d.frames.size(), std::size_t(count)) << set;
            for (const Frame& frame : d.frames) {
                EXPECT_EQ(frame.bytes, std::vector<std::uint8_t>(frames[sent].begin() + 192, frames[sent].end()));
                ++sent;
            }
        }
        EXPECT_EQ(seen.sets, sets);
        EXPECT_EQ(seen.frames, sent);
        if (!c.kept.empty()) {
            EXPECT_EQ(seen.lastTime, T + std::uint32_t(sent) - 1);
        }
        // The backup ended with the last set kept (when the set it switched to
        // was not removed): no set follows on from it.
        if (!c.kept.empty() && !c.unclosed) {
            EXPECT_EQ(ParseIdx(ReadFile(download + sets.back() + ".idx")).close.time, 0u);
        }
        // No other file of the backup is left.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(download))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, files);
    }
}

// The bytes end with a closing block: the file looks finished.
bool EndsClosed(const std::vector<std::uint8_t>& b)
{
    return b.size() >= 128 && std::memcmp(&b[b.size() - 64], "kelm1040", 8) == 0 && Le32(b, b.size() - 48) == 0x19720505;
}

TEST_F(BackupWriterTest, FilesThatLoseTheirNamesEndTheBackupAndNothingLooksFinished)
{
    namespace fs = std::filesystem;
    // Three frames of 432 bytes a set: the third switches to the next set.
    struct Case {
        const char* name;
        int before;                     // frames written before the names go
        const char* written;            // the .vih that then holds the last of them
        std::function<void(const std::string& location)> act;
        int after;                      // frames sent afterwards
        BackupError error;
        std::vector<std::string> sets;  // kept
        std::uint64_t frames;           // in them
        std::vector<std::string> left;  // every file left below the save location, its end closed or open
        const char* movedTo = "";       // where the kept sets lie, below the save location ("": Download)
    };
    const auto mv = [](const char* from, const char* to) {
        return [from, to](const std::string& l) { fs::rename(l + "/Download/" + from, l + "/Download/" + to); };
    };
    const Case cases[] = {
        // Caught at the next frame, before the switch could make the folder anew.
        {"folder removed midway", 2, "a.vih", [](const std::string& l) { fs::remove_all(l + "/Download"); }, 3,
         BACKUP_FOLDER_REMOVED, {}, 0, {}},
        // The set went with its folder under its own names: it is closed
        // there and kept as partial, where the owner is told it lies.
        {"folder renamed midway", 2, "b.vih", [](const std::string& l) { fs::rename(l + "/Download", l + "/Moved"); }, 3,
         BACKUP_FOLDER_REMOVED, {"b_partial"}, 2,
         {"Moved/b_partial.idx closed", "Moved/b_partial.vid closed", "Moved/b_partial.vih closed"}, "Moved"},
        // A set closed before went along too; both are kept there.
        {"folder moved after a switch", 4, "f_001.vih",
         [](const std::string& l) {
             fs::create_directory(l + "/Elsewhere");
             fs::rename(l + "/Download", l + "/Elsewhere/Old");
         },
         1, BACKUP_FOLDER_REMOVED, {"f_partial", "f_partial_001"}, 4,
         {"Elsewhere/Old/f_partial.idx closed", "Elsewhere/Old/f_partial.vid closed",
          "Elsewhere/Old/f_partial.vih closed", "Elsewhere/Old/f_partial_001.idx closed",
          "Elsewhere/Old/f_partial_001.vid closed", "Elsewhere/Old/f_partial_001.vih closed"},
         "Elsewhere/Old"},
        // Renamed, and one of its files renamed in it: no whole set anywhere;
        // the files under the set's names go, the one renamed stays.
        {"folder renamed and a file in it", 2, "g.vih",
         [](const std::string& l) {
             fs::rename(l + "/Download", l + "/Moved");
             fs::rename(l + "/Moved/g.vid", l + "/Moved/z.vid");
         },
         1, BACKUP_FOLDER_REMOVED, {}, 0, {"Moved/z.vid open"}},
        // An earlier set stays, as partial; the lost one's files are gone.
        {"the open set's files removed after a switch", 4, "c_001.vih",
         [](const std::string& l) {
             for (const char* ext : {".idx", ".vih", ".vid"})
                 fs::remove(l + "/Download/c_001" + ext);
         },
         0, BACKUP_FILES_REMOVED, {"c_partial"}, 3,
         {"Download/c_partial.idx closed", "Download/c_partial.vid closed", "Download/c_partial.vih closed"}},
        // Still linked, but the path names no longer it: seen at the end; the
        // others of its set, under their own names, go; the renamed one is
        // someone's own now.
        {"one file renamed", 2, "d.vih", mv("d.vid", "x.vid"), 0, BACKUP_FILES_REMOVED, {}, 0,
         {"Download/x.vid open"}},
        // Seen at the switch: the set is not closed and no next one begun.
        {"one file renamed before a switch", 2, "e.vih", mv("e.vih", "y.vih"), 2, BACKUP_FILES_REMOVED, {}, 0,
         {"Download/y.vih open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir location;
        const std::string download = location.path().toStdString() + "/Download/";
        const std::string stem(c.written, std::strchr(c.written, '_') ? std::strchr(c.written, '_')
                                                                      : std::strchr(c.written, '.'));
        BackupOutcome seen;
        CBackupFileWriter::Options opt;
        opt.setSizeLimit = 1000;
        opt.onEnd = [&seen](const BackupOutcome& o) { seen = o; };
        Recorder target;
        CBackupFileWriter w(&target, 1234, stem, location.path().toStdString(), opt);
        int serial = 0;
        const auto send = [&](int n) {
            for (int i = 0; i < n; ++i, ++serial)
                w.AppendRecord(MakeRecord({T + std::uint32_t(serial), 9, 0, 0, 200, 0}, serial));
        };
        send(c.before);
        const auto frames = std::uintmax_t(c.before - 1) % 3 + 1;
        WaitFor([&] {
            std::error_code ec;
            return fs::file_size(download + c.written, ec) == 64 + 192 * frames;
        });
        c.act(location.path().toStdString());
        send(c.after);
        WaitFor([&] { return w.GetQueueCount() <= WorkQueue::kFixedEntries || !w.IsThreadRunning(); });
        w.SetStreamEnd(StreamEnd::Whole);
        w.SetStop();
        WaitFor([&] { return !w.IsThreadRunning(); });

        EXPECT_EQ(w.GetError(), c.error);
        EXPECT_EQ(target.Messages().back(), std::make_pair(WM_TRANSFER_END, platform::WPARAM(c.error)));
        EXPECT_EQ(seen.error, c.error);
        EXPECT_EQ(seen.folder, location.path().toStdString() + "/Download");
        EXPECT_EQ(seen.sets, c.sets);
        EXPECT_EQ(seen.frames, c.frames);
        EXPECT_EQ(seen.lastTime, c.frames > 0 ? T + std::uint32_t(c.frames) - 1 : 0u);
        EXPECT_EQ(seen.lostSet, c.before > 3 ? stem + "_001" : stem);
        const std::string keptIn = *c.movedTo ? location.path().toStdString() + "/" + c.movedTo : std::string();
        EXPECT_EQ(seen.movedTo, keptIn);
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(location.path().toStdString()))
            if (e.is_regular_file())
                left.push_back(fs::relative(e.path(), location.path().toStdString()).string()
                               + (EndsClosed(ReadFile(e.path())) ? " closed" : " open"));
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(BackupWriterTest, OnlyAWholeStreamKeepsItsNamesAndEmptyPartialSetsGo)
{
    struct Case {
        const char* name;
        StreamEnd end;
        int frames;
        std::vector<std::string> sets; // as kept
    };
    const Case cases[] = {
        {"whole", StreamEnd::Whole, 4, {"whole", "whole_001"}},
        {"stop", StreamEnd::Stopped, 4, {"stop_partial", "stop_partial_001"}},
        {"fail", StreamEnd::RecorderFailed, 3, {"fail_partial"}}, // and an empty second set, gone
        {"lost", StreamEnd::ConnectionEnded, 4, {"lost_partial", "lost_partial_001"}},
        {"none", StreamEnd::RecorderFailed, 0, {}},
    };
    for (const Case& c : cases) {
        CBackupFileWriter::Options opt;
        opt.setSizeLimit = 1000; // three frames of 432 bytes, then the next set
        std::vector<FrameSpec> frames;
        for (int i = 0; i < c.frames; ++i)
            frames.push_back({T + std::uint32_t(i), 9, 0, 0, 200, 0});
        Run(frames, c.name, opt, 1234, c.end);
        EXPECT_EQ(outcome.end, c.end) << c.name;
        EXPECT_EQ(outcome.sets, c.sets) << c.name;
        std::size_t frameCount = 0;
        for (const std::string& set : c.sets) {
            const IndexFile idx = Idx(set);
            EXPECT_EQ(idx.close.tag, 0x19720505u) << set;
            frameCount += Data(set).frames.size();
        }
        EXPECT_EQ(frameCount, std::size_t(c.frames)) << c.name;
        if (c.end == StreamEnd::Whole)
            continue;
        // No set is left under the ordinary names.
        for (const char* stem : {"", "_001", "_002"})
            for (const char* ext : {".idx", ".vih", ".vid"}) {
                EXPECT_FALSE(Exists(Path(std::string(c.name) + stem + ext))) << c.name << stem << ext;
            }
    }
    EXPECT_EQ(PartialSetName("bk_003", "bk"), "bk_partial_003");
    EXPECT_EQ(PartialSetName("5a0000ff", ""), "5a0000ff_partial");
}

} // namespace
