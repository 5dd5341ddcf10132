// The catalogue: finding, ordering and chaining download sets and turning
// their segments into playlist items, on sets written by the backup writer
// (and some damaged by hand).
#include "local/DownloadSet.h"
#include "local/LocalCatalogue.h"
#include "support/DownloadSetGen.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

namespace {

// Two frames a second (a key picture at .000, another at .500) of one channel
// from t0 to t1, in segment `key`.
std::vector<dlgen::Frame> Seconds(std::uint32_t t0, std::uint32_t t1, std::uint32_t key = 0, int channel = 0)
{
    return dlgen::Frames(t0, t1, {channel}, 500, key);
}

using dlgen::Join;

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::vector<dlgen::SetFiles> Write(const std::string& name, const std::vector<dlgen::Frame>& frames,
                                       std::uint64_t limit = 0, std::uint32_t closeTime = 0)
    {
        dlgen::Options o;
        o.location = dir.path().toStdString();
        o.baseName = name;
        o.setSizeLimit = limit;
        if (closeTime)
            o.clock = [closeTime] { return closeTime; };
        return dlgen::GenerateSets(o, frames);
    }
    std::string Folder() const { return dir.path().toStdString() + "/Download"; }
    // The items as (start, end, play-from, range kind) and the flags.
    struct Item {
        std::uint32_t start, end, from;
        int kind;
        int contPrev, contNext;
        bool operator==(const Item&) const = default;
    };
    static std::vector<Item> Items(LocalPlaylist& list)
    {
        std::vector<Item> out;
        for (LocalPlayItem* p = list.First(); p; p = p->pNext)
            out.push_back({p->tStart, p->tEnd, p->tPlayFrom, p->nRangeKind, p->bContPrev, p->bContNext});
        return out;
    }
    // The time of the record an item's mark points at.
    static std::uint32_t MarkTime(const LocalPlayItem* item)
    {
        DownloadSet ds;
        RecordHeader r;
        if (!ds.Open(item->szVidPath) || !ds.ReadRecord(item->nVihMark, &r))
            return 0;
        return r.Word(RecordHeader::kTime);
    }
    QTemporaryDir dir;
};

TEST_F(Catalogue, StartInsideASegmentPlaysFromThatSecond)
{
    Write("a", Join(Seconds(100, 104, 0), Seconds(110, 112, 1)));
    LocalCatalogue cat(Folder());
    ASSERT_TRUE(cat.Request(102, 0, false));
    LocalPlaylist& list = cat.Playlist();
    EXPECT_EQ(Items(list), (std::vector<Item>{{100, 104, 102, 0, 0, 0}, {110, 112, 110, 0, 0, 0}}));
    LocalPlayItem* first = list.First();
    EXPECT_EQ(list.Current(), first);
    EXPECT_EQ(MarkTime(first), 102u);
    EXPECT_EQ(first->nFirstVih, 64u);
    EXPECT_EQ(first->nEndVih, first->pNext->nFirstVih); // a segment ends where the next begins
    EXPECT_EQ(first->pNext->nVihMark, first->pNext->nFirstVih);
    EXPECT_EQ(first->nAudioMask.load(), 0); // audio is known only once a frame with audio plays
    EXPECT_EQ(first->dwChannelMask, 1u);
    EXPECT_EQ(first->szVihPath, Folder() + "/a.vih");
    EXPECT_EQ(first->IdxPath(), Folder() + "/a.idx");
}

TEST_F(Catalogue, StartInAGapOrAfterAllData)
{
    Write("a", Join(Seconds(100, 104, 0), Seconds(110, 112, 1)));
    {
        LocalCatalogue cat(Folder());
        ASSERT_TRUE(cat.Request(106, 0, false));
        // The earlier item stays in the list for reverse play.
        EXPECT_EQ(Items(cat.Playlist()), (std::vector<Item>{{100, 104, 100, 0, 0, 0}, {110, 112, 110, 0, 0, 0}}));
        EXPECT_EQ(cat.Playlist().Current()->tStart, 110u);
    }
    {
        LocalCatalogue cat(Folder());
        EXPECT_FALSE(cat.Request(500, 0, false));
        EXPECT_TRUE(cat.Playlist().IsEmpty()); // no item left behind
    }
}

// A segment's end is the time of its last frame: a start in that second still
// finds pictures there, and a set that spans a single second plays.
TEST_F(Catalogue, StartInTheLastSecondOfASegmentPlaysThatSecond)
{
    Write("a", Join(Seconds(100, 104, 0), Seconds(110, 112, 1)));
    Write("one", Seconds(200, 200));
    struct Case {
        std::uint32_t start;
        std::uint32_t itemStart, itemEnd, from;
    };
    for (const Case& c : {Case{104, 100, 104, 104}, Case{200, 200, 200, 200}}) {
        SCOPED_TRACE(c.start);
        LocalCatalogue cat(Folder());
        ASSERT_TRUE(cat.Request(c.start, 0, false));
        const LocalPlayItem* item = cat.Playlist().Current();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->tStart, c.itemStart);
        EXPECT_EQ(item->tEnd, c.itemEnd);
        EXPECT_EQ(item->tPlayFrom, c.from);
        EXPECT_EQ(MarkTime(item), c.from);
    }
}

TEST_F(Catalogue, ContinuationSetIsChainedBehindItsPredecessor)
{
    // "a" is cut into two sets when it passes the size limit; the second
    // opens at the time the first closed (5000). "b" starts between them.
    auto frames = Seconds(100, 109);
    frames.pop_back(); // 10 frames fill the first set, 9 are left for the second
    const auto a = Write("a", frames, 296 * 9, 5000);
    ASSERT_EQ(a.size(), 2u);
    Write("b", Seconds(103, 104));
    LocalCatalogue cat(Folder());
    ASSERT_TRUE(cat.Request(100, 0, false));
    ASSERT_EQ(cat.Sets().size(), 3u);
    EXPECT_EQ(cat.Sets()[0].base, Folder() + "/a");
    EXPECT_EQ(cat.Sets()[1].base, Folder() + "/a_001");
    EXPECT_EQ(cat.Sets()[2].base, Folder() + "/b");
    const auto items = Items(cat.Playlist());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].contNext, 1);
    EXPECT_EQ(items[1].contPrev, 1);
    EXPECT_EQ(items[1].contNext, 0);
    EXPECT_EQ(items[2].contPrev, 0);
    EXPECT_EQ(items[0].end + 1, items[1].start);
}

TEST_F(Catalogue, RangeKinds)
{
    Write("a", Join(Seconds(100, 104, 0), Seconds(110, 114, 1)));
    struct Case {
        const char* name;
        std::uint32_t ts, te;
        std::vector<Item> items;
        std::vector<std::uint32_t> markTimes; // 0: the mark is the segment's end
    };
    const Case cases[] = {
        {"start in the first, end in the second", 102, 112,
         {{100, 104, 102, 2, 0, 0}, {110, 114, 113, 3, 0, 0}}, {102, 113}},
        {"start and end in one segment: it plays to its own end", 101, 103, {{100, 104, 101, 2, 0, 0}}, {101}},
        {"end after the last segment of the last set", 102, 200,
         {{100, 104, 102, 2, 0, 0}, {110, 114, 114, 3, 0, 0}}, {102, 0}},
        {"start in a gap", 106, 113, {{110, 114, 114, 3, 0, 0}}, {114}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalCatalogue cat(Folder());
        ASSERT_TRUE(cat.Request(c.ts, c.te, true));
        EXPECT_EQ(Items(cat.Playlist()), c.items);
        std::size_t i = 0;
        for (LocalPlayItem* p = cat.Playlist().First(); p && i < c.markTimes.size(); p = p->pNext, ++i) {
            if (c.markTimes[i] == 0)
                EXPECT_EQ(p->nVihMark, p->nEndVih);
            else
                EXPECT_EQ(MarkTime(p), c.markTimes[i]);
        }
    }
}

TEST_F(Catalogue, EmptyDamagedAndForeignSetsGiveNothing)
{
    Write("good", Seconds(100, 101));
    Write("empty", {}); // closed with one segment entry that holds nothing
    const auto bad = Write("badsig", Seconds(200, 201));
    dlgen::RawFile vid(bad[0].vid);
    vid.PutByte(0, 'x'); // not a download set
    ASSERT_TRUE(vid.Save());
    const auto tag = Write("badtag", Seconds(300, 301));
    dlgen::RawFile idx(tag[0].idx);
    idx.PutLe32(16, 0x12345678);
    ASSERT_TRUE(idx.Save());
    const auto entry = Write("badentry", Seconds(400, 401));
    dlgen::RawFile idx2(entry[0].idx);
    idx2.PutLe32(192 + 32, 192); // the first index entry inside the segment table
    idx2.PutLe32(96, 5000);      // and a segment count far beyond the table
    ASSERT_TRUE(idx2.Save());
    const auto lost = Write("novih", Seconds(500, 501));
    std::filesystem::remove(lost[0].vih);

    LocalCatalogue cat(Folder());
    ASSERT_TRUE(cat.Request(0, 0, false));
    EXPECT_EQ(Items(cat.Playlist()), (std::vector<Item>{{100, 101, 100, 0, 0, 0}}));
}

TEST_F(Catalogue, NamesAreMatchedWithoutRegardToCase)
{
    const auto sets = Write("up", Seconds(100, 101));
    for (const char* ext : {"idx", "vih", "vid"}) {
        std::string upper = ext;
        for (char& ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        std::filesystem::rename(Folder() + "/up." + ext, Folder() + "/UP." + upper);
    }
    LocalCatalogue cat(Folder());
    ASSERT_TRUE(cat.Request(100, 0, false));
    EXPECT_EQ(cat.Playlist().First()->szVidPath, Folder() + "/UP.VID");
    EXPECT_EQ(cat.Playlist().First()->szVihPath, Folder() + "/UP.VIH");
}

} // namespace
