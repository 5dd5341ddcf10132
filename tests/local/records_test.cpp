// The playlist and resume records, and the download-set reader against sets
// written by the program's own writer and against damaged ones.
#include "support/DownloadSetGen.h"
#include "support/FilePermissions.h"
#include "support/SetDamages.h"
#include "local/DownloadSet.h"
#include "local/LocalPlaylist.h"
#include "local/LocalSetChecker.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/WaitFor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>

namespace {

TEST(LocalRecords, PlaylistLinksItemsAndOwnsThemAll)
{
    // Appending to an empty list makes the item both current and tail, with no neighbours.
    LocalPlaylist list;
    LocalPlayItem fields;
    fields.tStart = 10;
    LocalPlayItem* one = list.AppendPlayItem(fields);
    EXPECT_EQ(list.Current(), one);
    EXPECT_EQ(list.Tail(), one);
    EXPECT_EQ(one->pPrev, nullptr);
    EXPECT_EQ(one->pNext, nullptr);

    fields.tStart = 20;
    // AppendPlayItem copies the given fields into an item the list owns and links it after the
    // tail.
    LocalPlayItem* two = list.AppendPlayItem(fields);
    EXPECT_EQ(list.Current(), one); // the first stays current
    EXPECT_EQ(one->pNext, two);
    EXPECT_EQ(two->pPrev, one);
    EXPECT_EQ(list.Count(), 2);

    // Walking past the end leaves no current item, but the items stay owned
    // (freed by Free and the destructor; the address sanitizer build checks).
    list.SetCurrent(nullptr);
    LocalPlaylist other;
    other.TakeFrom(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Current(), nullptr);
    other.Free();
    EXPECT_TRUE(other.IsEmpty());
}

TEST(LocalRecords, ResumeStateCopiesAndFreesItsDayNodes)
{
    LocalDayNode a{0x3, 1, 100, 200, nullptr};
    LocalDayNode b{0x10004, 2, 300, 400, nullptr};
    a.next = &b;
    LocalResumeState s;
    s.bValid = 1;
    s.nSourcePage = LOCAL_PAGE_DAY;
    s.tPlayStart = 150;
    // CopyDayNodes copies the chain node by node in order, so the tail is b's copy, with start
    // 300.
    s.CopyDayNodes(&a);
    ASSERT_EQ(s.DayNodeCount(), 2);
    EXPECT_NE(s.pDayNodes, &a); // copies, not the page's nodes
    EXPECT_EQ(s.pDayNodesTail->start, 300u);

    // Copying the state copies the nodes again, so clearing s leaves copy's two nodes valid.
    LocalResumeState copy = s;
    EXPECT_EQ(copy.DayNodeCount(), 2);
    EXPECT_NE(copy.pDayNodes, s.pDayNodes);

    // Clear resets the header fields and drops the node chain.
    s.Clear();
    EXPECT_EQ(s.bValid, 0);
    EXPECT_EQ(s.nSourcePage, 0);
    EXPECT_EQ(s.tPlayStart, 0u);
    EXPECT_EQ(s.pDayNodes, nullptr);
    EXPECT_EQ(s.pDayNodesTail, nullptr);
    EXPECT_EQ(copy.DayNodeCount(), 2);
}

TEST(LocalRecords, ExtensionKeepsTheCaseOfTheName)
{
    // The new extension takes the case of each letter of the old one, so Idx gives Vih. A
    // two-character name with no dot is returned as it is.
    EXPECT_EQ(ReplaceExtension3("/d/a.idx", "vid"), "/d/a.vid");
    EXPECT_EQ(ReplaceExtension3("/d/A.IDX", "vid"), "/d/A.VID");
    EXPECT_EQ(ReplaceExtension3("/d/a.Idx", "vih"), "/d/a.Vih");
    EXPECT_EQ(ReplaceExtension3("ab", "vid"), "ab");
}

class DownloadSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        opt.location = dir.path().toStdString();
        // Three seconds, 100 to 102, with two frames each at 0 and 500 ms, the first of each
        // second a key frame: six frames in all, three of them key frames.
        for (std::uint32_t t = 100; t < 103; ++t)
            for (int i = 0; i < 2; ++i) {
                dlgen::Frame f;
                f.time = t;
                f.millis = static_cast<std::uint16_t>(i * 500);
                f.key = i == 0;
                frames.push_back(f);
            }
        // The writer puts all six frames into a single set inside the temporary folder.
        sets = dlgen::GenerateSets(opt, frames);
        ASSERT_EQ(sets.size(), 1u);
    }
    QTemporaryDir dir;
    dlgen::Options opt;
    std::vector<dlgen::Frame> frames;
    std::vector<dlgen::SetFiles> sets;
};

TEST_F(DownloadSetTest, ReadsWhatTheWriterWrote)
{
    DownloadSet ds;
    // Opening by the .vid path opens the whole set.
    ASSERT_TRUE(ds.Open(sets[0].vid));
    DownloadHeadBlock head;
    ASSERT_TRUE(ds.ReadOpenBlock(DownloadSet::IDX, &head));
    EXPECT_TRUE(head.HasSignature());
    EXPECT_EQ(head.tag, 0x20070516u);
    ASSERT_EQ(ds.SegmentCount(), 1);
    DownloadSegment seg;
    ASSERT_TRUE(ds.ReadSegment(0, &seg));
    EXPECT_EQ(seg.start, 100u);
    EXPECT_EQ(seg.end, 102u);
    EXPECT_EQ(seg.mask, 1u);
    EXPECT_EQ(seg.audio, 1); // the writer sets word 40 to 1 on every set
    std::uint32_t vih = 0;
    // The segment's first index entry points at the first record, at offset 64 of the .vih.
    ASSERT_TRUE(ds.ReadIndexEntry(seg.firstEntry, &vih));
    EXPECT_EQ(vih, 64u);
    RecordHeader rec;
    ASSERT_TRUE(ds.ReadRecord(vih, &rec));
    FrameHeader fh;
    FrameFields fields;
    ASSERT_TRUE(ds.ReadFrameHeader(rec.Word(RecordHeader::kVidOffset), &fh, &fields));
    EXPECT_EQ(fields.nTime, 100u);
    // Records are 192 bytes each from offset 64, one per frame, so the area ends at 64 + 6 × 192.
    EXPECT_EQ(ds.RecordAreaEnd(), 64u + 6 * 192);
    EXPECT_FALSE(ds.ReadSegment(1, &seg));
    EXPECT_FALSE(ds.ReadSegment(-1, &seg));
}

TEST_F(DownloadSetTest, DamagedFilesAreRefusedNotRead)
{
    struct Case {
        const char* name;
        std::function<void(dlgen::RawFile& idx, dlgen::RawFile& vih, dlgen::RawFile& vid)> damage;
        std::function<void(DownloadSet&)> check;
    };
    // These offsets assume the following index layout. The segment count sits at offset 96. The
    // segment table starts at 192, with 256-byte entries for 1024 segments, so the entry area
    // starts at 192 + 256 × 1024 = 262336. Entries are 8 bytes, and a 64-byte closing block ends
    // the file.
    const Case cases[] = {
        {"a segment count far above the table is clamped to the file",
         [](auto& idx, auto&, auto&) { idx.PutLe32(96, 5000); },
         [](DownloadSet& ds) { EXPECT_EQ(ds.SegmentCount(), 1024); }},
        {"a short index holds fewer segment entries",
         [](auto& idx, auto&, auto&) {
             // Truncating to 192 + 256 × 10 + 7 leaves ten whole segment entries and part of an
             // eleventh. The count is therefore clamped to 10, and no entry area remains.
             idx.PutLe32(96, 900);
             idx.Truncate(192 + 256 * 10 + 7);
         },
         [](DownloadSet& ds) {
             EXPECT_EQ(ds.SegmentCount(), 10);
             DownloadSegment s;
             EXPECT_FALSE(ds.ReadSegment(10, &s));
             std::uint32_t v;
             EXPECT_FALSE(ds.ReadIndexEntry(262336, &v)); // no entry area at all
         }},
        {"entry offsets outside the entry area or between entries",
         [](auto&, auto&, auto&) {},
         [](DownloadSet& ds) {
             std::uint32_t v;
             EXPECT_FALSE(ds.ReadIndexEntry(0, &v));
             // 262336 + 4 falls between two 8-byte entries.
             EXPECT_FALSE(ds.ReadIndexEntry(262336 + 4, &v));
             EXPECT_FALSE(ds.ReadIndexEntry(ds.EntryAreaEnd(), &v)); // the closing block
             EXPECT_TRUE(ds.ReadIndexEntry(ds.EntryAreaEnd() - 8, &v));
         }},
        {"record offsets off the grid or in the closing block",
         [](auto&, auto&, auto&) {},
         [](DownloadSet& ds) {
             RecordHeader r;
             EXPECT_FALSE(ds.ReadRecord(0, &r));
             // 64 + 100 is not on the 192-byte record grid.
             EXPECT_FALSE(ds.ReadRecord(64 + 100, &r));
             EXPECT_FALSE(ds.ReadRecord(ds.RecordAreaEnd(), &r));
             EXPECT_TRUE(ds.ReadRecord(ds.RecordAreaEnd() - 192, &r));
         }},
        {"a frame without the frame signature",
         [](auto&, auto&, auto& vid) { vid.PutLe32(64, 0x1FE); },
         [](DownloadSet& ds) {
             FrameHeader h;
             EXPECT_FALSE(ds.ReadFrameHeader(64, &h));
         }},
        {"a frame larger than the frame buffer",
         [](auto&, auto&, auto& vid) { vid.PutLe32(64 + 20, 0xFFFFF | (0x7FFu << 20)); },
         [](DownloadSet& ds) {
             FrameHeader h;
             EXPECT_FALSE(ds.ReadFrameHeader(64, &h));
         }},
        {"a frame cut off by the end of the file",
         [](auto&, auto&, auto& vid) { vid.Truncate(64 + 50); },
         [](DownloadSet& ds) {
             // The file ends 50 bytes into the frame, so reading 50 bytes succeeds and reading 64
             // does not.
             FrameHeader h;
             EXPECT_FALSE(ds.ReadFrameHeader(64, &h));
             std::uint8_t b[64];
             EXPECT_FALSE(ds.ReadFrameBytes(64, 64, b));
             EXPECT_TRUE(ds.ReadFrameBytes(64, 50, b));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set is regenerated before each damage, so every case starts from the writer's output
        // and not from the previous case's damage.
        sets = dlgen::GenerateSets(opt, frames);
        dlgen::RawFile idx(sets[0].idx), vih(sets[0].vih), vid(sets[0].vid);
        c.damage(idx, vih, vid);
        ASSERT_TRUE(idx.Save() && vih.Save() && vid.Save());
        DownloadSet ds;
        ASSERT_TRUE(ds.Open(sets[0].idx));
        c.check(ds);
    }
}

// The segment count is taken from the summary once per opening of the index:
// a summary rewritten behind an open set changes nothing until it is opened
// again, as a whole set or its index alone.
TEST_F(DownloadSetTest, SegmentCountIsTheOpeningsOwn)
{
    DownloadSet ds;
    ASSERT_TRUE(ds.Open(sets[0].idx));
    ASSERT_EQ(ds.SegmentCount(), 1);
    dlgen::RawFile idx(sets[0].idx);
    // The rewritten count is saved to disk while ds stays open.
    idx.PutLe32(96, 5);
    ASSERT_TRUE(idx.Save());
    EXPECT_EQ(ds.SegmentCount(), 1);
    DownloadSegment s;
    EXPECT_FALSE(ds.ReadSegment(1, &s));

    // Reopening the index alone reads the new count of 5, and segment 4 becomes readable.
    ASSERT_TRUE(ds.OpenFile(DownloadSet::IDX, sets[0].idx));
    EXPECT_EQ(ds.SegmentCount(), 5);
    EXPECT_TRUE(ds.ReadSegment(4, &s));
    idx.PutLe32(96, 2);
    ASSERT_TRUE(idx.Save());
    ASSERT_TRUE(ds.Open(sets[0].vid));
    EXPECT_EQ(ds.SegmentCount(), 2);
    EXPECT_FALSE(ds.ReadSegment(2, &s));
    // Closing drops the count to 0.
    ds.Close();
    EXPECT_EQ(ds.SegmentCount(), 0);
}

TEST_F(DownloadSetTest, DamageThatTheFilesTell)
{
    // The set of the fixture: six records in one segment, three index entries.
    struct Case {
        const char* name;
        std::function<void(dlgen::RawFile& idx, dlgen::RawFile& vih, dlgen::RawFile& vid)> damage;
        SetDamage quick;  // the file list's check
        SetDamage whole;  // playback's check
    };
    // Both checks agree on every case except a middle entry past the records, which only the whole
    // check finds.
    const auto none = [](auto&, auto&, auto&) {};
    const Case cases[] = {
        {"as written", none, SetDamage::None, SetDamage::None},
        {".vid cut in half", [](auto&, auto&, auto& vid) { vid.Truncate(vid.Size() / 2); }, SetDamage::VidCut,
         SetDamage::VidCut},
        {".vid cut before its last frame, closing block kept",
         [](auto&, auto&, auto& vid) {
             // Saves the 64-byte closing block, cuts it together with the last 10 bytes of the
             // frame before it, then appends the block again, so only the frame is short.
             std::vector<std::uint8_t> tail(vid.Bytes().end() - 64, vid.Bytes().end());
             vid.Truncate(vid.Size() - 64 - 10);
             vid.Bytes().insert(vid.Bytes().end(), tail.begin(), tail.end());
         },
         SetDamage::VidCut, SetDamage::VidCut},
        {".vih cut inside a record", [](auto&, auto& vih, auto&) { vih.Truncate(vih.Size() - 100); },
         SetDamage::VihCut, SetDamage::VihCut},
        {"index without its closing block", [](auto& idx, auto&, auto&) { idx.Truncate(idx.Size() - 64); },
         SetDamage::BadIndex, SetDamage::BadIndex},
        {"the last index entry past the records",
         [](auto& idx, auto&, auto&) { idx.PutLe32(idx.Size() - 64 - 8, 64 + 192 * 40); }, SetDamage::IndexPastData,
         SetDamage::IndexPastData},
        {"a middle index entry past the records: only the whole check reads it",
         [](auto& idx, auto&, auto&) { idx.PutLe32(262336 + 8, 64 + 192 * 40); }, SetDamage::None,
         SetDamage::IndexPastData},
        {"a segment's first entry off the entry grid", [](auto& idx, auto&, auto&) { idx.PutLe32(192 + 32, 262340); },
         SetDamage::BadIndex, SetDamage::BadIndex},
        {"a summary counting more segments than the table", [](auto& idx, auto&, auto&) { idx.PutLe32(96, 5000); },
         SetDamage::BadIndex, SetDamage::BadIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sets = dlgen::GenerateSets(opt, frames);
        dlgen::RawFile idx(sets[0].idx), vih(sets[0].vih), vid(sets[0].vid);
        c.damage(idx, vih, vid);
        ASSERT_TRUE(idx.Save() && vih.Save() && vid.Save());
        EXPECT_EQ(CheckDownloadSet(sets[0].vid, false), c.quick);
        EXPECT_EQ(CheckDownloadSet(sets[0].idx, true), c.whole);
    }
    // A missing file is named; a set closed before any frame is not damaged.
    for (const auto& [path, damage] : {std::pair{sets[0].vih, SetDamage::MissingVih},
                                       std::pair{sets[0].vid, SetDamage::MissingVid},
                                       std::pair{sets[0].idx, SetDamage::MissingIdx}}) {
        // Each pass regenerates the set first, restoring the file the previous pass removed. The
        // paths stay the same because the options are unchanged.
        sets = dlgen::GenerateSets(opt, frames);
        ASSERT_EQ(std::remove(path.c_str()), 0);
        EXPECT_EQ(CheckDownloadSet(sets[0].vid, true), damage) << path;
    }
    // A set written with no frames is reported as undamaged.
    opt.baseName = "empty";
    const auto empty = dlgen::GenerateSets(opt, {});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(CheckDownloadSet(empty[0].vid, true), SetDamage::None);
}

TEST_F(DownloadSetTest, DamageEachDepthFinds)
{
    // Each damage as the file list's whole check, the playback's entry check
    // and the quick check see it, and in which file.
    struct Case {
        setdamage::Kind kind;
        SetDamage quick, entries, full;
        int file;
    };
    using K = setdamage::Kind;
    const SetDamage none = SetDamage::None;
    const Case cases[] = {
        {K::EmptyIdx, SetDamage::EmptyFile, SetDamage::EmptyFile, SetDamage::EmptyFile, DownloadSet::IDX},
        {K::EmptyVih, SetDamage::EmptyFile, SetDamage::EmptyFile, SetDamage::EmptyFile, DownloadSet::VIH},
        {K::VidFolder, SetDamage::NotAFile, SetDamage::NotAFile, SetDamage::NotAFile, DownloadSet::VID},
        {K::EntryInRecord, none, SetDamage::EntryInRecord, SetDamage::EntryInRecord, -1},
        {K::FrameSignature, none, none, SetDamage::BadFrameSignature, -1},
        {K::FrameLength, none, none, SetDamage::BadFrameLength, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The folder is removed first, so damage such as a folder in place of the .vid does not
        // carry into the next case.
        std::filesystem::remove_all(opt.location + "/Download");
        sets = dlgen::GenerateSets(opt, frames);
        // Full finds nothing before the damage, so whatever is found afterwards comes from Apply.
        ASSERT_EQ(ExamineDownloadSet(sets[0].vid, SetCheckDepth::Full).damage, none);
        ASSERT_TRUE(setdamage::Apply(sets[0], c.kind));
        // The three depths are reached through different files of the same set, which shows any of
        // its files names it.
        EXPECT_EQ(ExamineDownloadSet(sets[0].vid, SetCheckDepth::Quick).damage, c.quick);
        EXPECT_EQ(ExamineDownloadSet(sets[0].idx, SetCheckDepth::Entries).damage, c.entries);
        const SetCheck full = ExamineDownloadSet(sets[0].vih, SetCheckDepth::Full);
        EXPECT_EQ(full.damage, c.full);
        EXPECT_EQ(full.file, c.file);
    }
    // The last frame longer than the data before the closing block, or
    // shorter: cut short, or a wrong length.
    for (const auto& [delta, damage] : {std::pair{16, SetDamage::VidCut}, std::pair{-16, SetDamage::BadFrameLength}}) {
        std::filesystem::remove_all(opt.location + "/Download");
        sets = dlgen::GenerateSets(opt, frames);
        // Frame 5 is the last of the six, and its length word sits at offset 20 of its header.
        // Adding 16 overruns the data before the closing block (cut); subtracting 16 leaves unread
        // bytes there (wrong length).
        const std::uint32_t at = setdamage::FrameOffset(sets[0], 5);
        dlgen::RawFile vid(sets[0].vid);
        vid.PutLe32(at + 20, vid.Le32(at + 20) + std::uint32_t(delta));
        ASSERT_TRUE(vid.Save());
        EXPECT_EQ(ExamineDownloadSet(sets[0].vid, SetCheckDepth::Quick).damage, damage) << delta;
        EXPECT_EQ(ExamineDownloadSet(sets[0].vid, SetCheckDepth::Full).damage, damage) << delta;
    }
}

TEST_F(DownloadSetTest, FilesThatCannotBeRead)
{
    // A pipe where the `.vid` should be never holds the check.
    ASSERT_EQ(std::remove(sets[0].vid.c_str()), 0);
    // A FIFO stands where the .vid should be. Opening a FIFO for reading waits for a writer, so
    // the test would hang if the check opened it that way.
    ASSERT_EQ(::mkfifo(sets[0].vid.c_str(), 0644), 0);
    SetCheck c = ExamineDownloadSet(sets[0].idx, SetCheckDepth::Full);
    EXPECT_EQ(c.damage, SetDamage::NotAFile);
    EXPECT_EQ(c.sysError, 0) << "not a folder";
    ASSERT_EQ(std::remove(sets[0].vid.c_str()), 0);

    ScopedFilePermissions permissions(opt.location);
    // If mode 0 does not stop this process from reading, the refusals below cannot be shown.
    if (!permissions.Refuses())
        GTEST_SKIP() << "file modes do not refuse this process";
    for (const std::string& path : {sets[0].idx, sets[0].vih}) {
        sets = dlgen::GenerateSets(opt, frames);
        // Mode 0 refuses reading. The mode is set back to 0644 before the next pass regenerates
        // the set.
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        c = ExamineDownloadSet(sets[0].vid, SetCheckDepth::Full);
        EXPECT_EQ(c.damage, SetDamage::Unreadable) << path;
        EXPECT_EQ(c.file, path == sets[0].idx ? DownloadSet::IDX : DownloadSet::VIH);
        EXPECT_EQ(c.sysError, EACCES);
        ::chmod(path.c_str(), 0644);
    }
    // The folder that holds the set.
    const std::string folder = opt.location + "/Download";
    // The folder's mode is restored before the expectations, so the temporary folder can still be
    // removed afterwards.
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    c = ExamineDownloadSet(sets[0].vid, SetCheckDepth::Quick);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(c.damage, SetDamage::Unreadable);
    EXPECT_EQ(c.sysError, EACCES);
}

TEST_F(DownloadSetTest, CheckerThreadHandsOverEveryResultAndStopsAtOnce)
{
    ASSERT_TRUE(setdamage::Apply(sets[0], setdamage::Kind::FrameSignature));
    std::mutex lock;
    std::vector<std::pair<std::size_t, SetDamage>> results;
    // The callback runs on the checker's thread, so results is guarded by the mutex.
    LocalSetChecker checker(
        [&](std::size_t tag, const std::string&, const SetCheck& c) {
            std::lock_guard<std::mutex> hold(lock);
            results.emplace_back(tag, c.damage);
        },
        SetCheckDepth::Full);
    EXPECT_TRUE(checker.Idle());
    checker.Add(7, sets[0].vid);
    // No set of this name exists, and the index is the file reported missing.
    checker.Add(8, opt.location + "/Download/none.vid");
    // WaitFor polls until the checker has drained its queue.
    ASSERT_TRUE(WaitFor([&] { return checker.Idle(); }));
    {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(results, (std::vector<std::pair<std::size_t, SetDamage>>{{7, SetDamage::BadFrameSignature},
                                                                          {8, SetDamage::MissingIdx}}));
    }
    checker.Stop();
    checker.Add(9, sets[0].vid);
    EXPECT_TRUE(checker.Idle()) << "nothing is taken once stopped";

    // A check under way ends when told to stop.
    std::atomic<bool> stop{true};
    // The flag is already true when the check starts, so the check reports itself stopped.
    EXPECT_TRUE(ExamineDownloadSet(sets[0].vid, SetCheckDepth::Full, &stop).stopped);
}

} // namespace
