// The playback worker on generated download sets: the decoders are fakes that
// log (channel, time, kind), the worker runs on the test thread in virtual
// time, and the clock's hook plays the operator.
#include "LocalFakes.h"
#include "local/LocalCatalogue.h"
#include "support/DownloadSetGen.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

using namespace localtest;

namespace {

using dlgen::Frames;
using dlgen::Join;

// Frame times as "t.mmm" for readable comparisons.
std::vector<std::string> Times(const std::vector<Fed>& fed)
{
    std::vector<std::string> out;
    for (const Fed& f : fed) {
        char b[32];
        std::snprintf(b, sizeof b, "%u.%03u/%d", f.time, f.millis, f.channel);
        out.push_back(b);
    }
    return out;
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void Write(const std::string& name, const std::vector<dlgen::Frame>& frames)
    {
        dlgen::Options o;
        o.location = dir.path().toStdString();
        o.baseName = name;
        ASSERT_FALSE(dlgen::GenerateSets(o, frames).empty());
    }
    std::string Folder() const { return dir.path().toStdString() + "/Download"; }
    bool Request(std::uint32_t start, std::uint32_t end = 0, bool range = false)
    {
        LocalCatalogue cat(Folder());
        const bool ok = cat.Request(start, end, range);
        host.playlist.TakeFrom(cat.Playlist());
        return ok;
    }
    // Starts the engine as the catalogue's caller does (Start, command 3)
    // and runs the worker here until `until` holds (checked after every
    // sleep) or a virtual hour has passed. `act` runs after every sleep too.
    void Play(std::function<bool()> until, std::function<void(unsigned)> act = nullptr,
              std::function<void()> before = nullptr)
    {
        engine = std::make_unique<CLocalPlayThread>(&host, &clock);
        engine->Prepare();
        engine->PlaybackCommand(3);
        if (before)
            before();
        const std::uint64_t cap = clock.now + 3600 * 1000;
        clock.hook = [&, until, act](unsigned ms) {
            if (act)
                act(ms);
            if (until() || clock.now > cap)
                engine->m_bStop = 1;
        };
        engine->Run();
        clock.hook = nullptr;
        EXPECT_LE(clock.now, cap) << "the run did not reach its end";
    }
    bool Paused() const { return engine && engine->m_nMode.load() == 4; }
    std::vector<localtest::Fed> FedFrames() const { return host.frames.All(); }

    QTemporaryDir dir;
    VirtualClock clock;
    FakeDisplay display;
    FakeHost host{&display, &clock};
    std::unique_ptr<CLocalPlayThread> engine;
};

TEST_F(Worker, ForwardPlaysEveryFrameOnTimeAndPausesAtTheEnd)
{
    Write("a", Frames(100, 101));
    ASSERT_TRUE(Request(100));
    bool pressedAgain = false;
    std::size_t fedAtEnd = 0;
    Play([&] { return pressedAgain && Paused(); },
         [&](unsigned ms) {
             if (ms == 50 && Paused() && !pressedAgain) {
                 // At the end, forward again pauses at once.
                 pressedAgain = true;
                 fedAtEnd = host.frames.Count();
                 engine->PlaybackCommand(3);
             }
         });
    const auto fed = FedFrames();
    EXPECT_EQ(Times(fed), (std::vector<std::string>{"100.000/0", "100.500/0", "101.000/0", "101.500/0"}));
    for (std::size_t i = 2; i < fed.size(); ++i)
        EXPECT_EQ(fed[i].at - fed[i - 1].at, 500u) << i; // paced by the time stamps
    EXPECT_EQ(fed.size(), fedAtEnd);
    EXPECT_EQ(engine->m_nSpeed.load(), 7);
    EXPECT_EQ(fed[0].title, "CH1");
    EXPECT_EQ(host.eventLog, (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}}));
    EXPECT_EQ(host.bookmarkOpened, 1);
    EXPECT_EQ(display.layouts.front(), 1); // one channel: four tiles
    EXPECT_EQ(host.sliderRanges.front(), std::make_pair(0, 1));
    EXPECT_EQ(host.sliderPos, 1);
    EXPECT_EQ(host.clockTime, 101u);
    EXPECT_EQ(display.mode, 0); // the worker's end leaves the display idle
}

TEST_F(Worker, AGapInTheRecordingIsCutToThreeSeconds)
{
    Write("a", Join(Frames(100, 100), Frames(110, 111)));
    ASSERT_TRUE(Request(100));
    Play([&] { return Paused(); });
    const auto fed = FedFrames();
    ASSERT_EQ(fed.size(), 6u);
    // A frame is handed over when the one before it falls due: the wait after
    // 110.000 (10 s after its anchor) is cut to 3 s, and the pacing goes on
    // from 110.000.
    EXPECT_EQ(fed[2].at - fed[1].at, 500u);
    EXPECT_GE(fed[3].at - fed[2].at, 3000u);
    EXPECT_LE(fed[3].at - fed[2].at, 3002u);
    EXPECT_EQ(fed[4].at - fed[3].at, 500u);
    EXPECT_EQ(fed[5].at - fed[4].at, 500u);
}

TEST_F(Worker, AtTheEndOfTheListAHeldSliderWaitsForItsRelease)
{
    Write("a", Frames(100, 101));
    ASSERT_TRUE(Request(100));
    std::uint64_t heldAt = 0;
    Play([&] { return heldAt && clock.now > heldAt + 2000; },
         [&](unsigned) {
             if (!heldAt && host.frames.Count() == 3) {
                 heldAt = clock.now;
                 engine->m_nSeekState = 1; // the operator grabs the slider
             }
         });
    // Neither paused nor showing the last picture again and again.
    EXPECT_EQ(host.frames.Count(), 4u);
    EXPECT_EQ(engine->m_nMode.load(), 3);
}

TEST_F(Worker, ReverseIntoAnItemThatIsNotContinuedStartsANewSpan)
{
    Write("a", Frames(100, 103, {0}));
    Write("b", Frames(200, 203, {5}));
    ASSERT_TRUE(Request(200));
    Play([&] { return Paused(); }, nullptr, [&] { engine->PlaybackCommand(2); });
    const auto fed = FedFrames();
    for (const auto& f : fed)
        EXPECT_EQ(f.kind, 1); // reverse play shows key pictures only
    EXPECT_EQ(Times(fed), (std::vector<std::string>{"203.000/5", "202.000/5", "201.000/5", "200.000/5", "103.000/0",
                                                    "102.000/0", "101.000/0", "100.000/0"}));
    // Each item began a span of its own: layout by its highest channel, slider
    // range, statuses reset.
    EXPECT_EQ(display.layouts, (std::vector<int>{6, 1, 14})); // 14: the worker's end
    EXPECT_EQ(host.sliderRanges, (std::vector<std::pair<int, int>>{{0, 3}, {0, 3}}));
    EXPECT_EQ(host.playlist.Current()->tStart, 100u);
    EXPECT_NE(fed[3].sequence, fed[4].sequence); // the decoders restart their admission
}

TEST_F(Worker, StepsShowOnePicturePerVisibleChannel)
{
    Write("a", Frames(100, 101, {0, 1}, 250));
    ASSERT_TRUE(Request(100));
    std::vector<int> script = {7, 7, 1};
    std::vector<std::size_t> marks;
    Play([&] { return script.empty() && Paused(); },
         [&](unsigned ms) {
             if (ms == 50 && Paused() && !script.empty()) {
                 marks.push_back(host.frames.Count());
                 const int code = script.front();
                 script.erase(script.begin());
                 engine->PlaybackCommand(code);
             }
         },
         [&] { engine->PlaybackCommand(4); });
    marks.push_back(host.frames.Count());
    const auto t = Times(FedFrames());
    ASSERT_EQ(marks.size(), 4u);
    const std::vector<std::string> step1(t.begin() + marks[0], t.begin() + marks[1]);
    const std::vector<std::string> step2(t.begin() + marks[1], t.begin() + marks[2]);
    const std::vector<std::string> back(t.begin() + marks[2], t.begin() + marks[3]);
    // The picture that completes a step (a channel seen again) opens the next.
    EXPECT_EQ(step1, (std::vector<std::string>{"100.000/0", "100.000/1"}));
    EXPECT_EQ(step2, (std::vector<std::string>{"100.250/0", "100.250/1"}));
    // Step back shows key pictures only, one per channel, going back.
    EXPECT_EQ(back, (std::vector<std::string>{"100.000/1", "100.000/0"}));
}

TEST_F(Worker, StepBackFromTheEndOfTheListAndAStepAskedForAtOnce)
{
    // Each step is asked for while the pause that ended the one before is
    // still settling: no step may be lost to that.
    Write("a", Frames(100, 102, {0, 1}, 250));
    ASSERT_TRUE(Request(100));
    std::vector<int> script = {1, 1};
    std::vector<std::size_t> marks;
    Play([&] { return script.empty() && Paused(); },
         [&](unsigned ms) {
             if (ms == 500 && Paused() && !script.empty()) {
                 marks.push_back(host.frames.Count());
                 const int code = script.front();
                 script.erase(script.begin());
                 engine->PlaybackCommand(code);
             }
         });
    marks.push_back(host.frames.Count());
    const auto t = Times(FedFrames());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(t.begin() + marks[0], t.begin() + marks[1]),
              (std::vector<std::string>{"102.000/1", "102.000/0"}));
    EXPECT_EQ(std::vector<std::string>(t.begin() + marks[1], t.begin() + marks[2]),
              (std::vector<std::string>{"101.000/1", "101.000/0"}));
}

TEST_F(Worker, StepsSkipChannelsWhoseTilesAreHidden)
{
    Write("a", Frames(100, 101, {0, 1}, 250));
    ASSERT_TRUE(Request(100));
    display.shown = 0x2; // only channel 2's tile is on the page
    bool stepped = false;
    std::size_t before = 0;
    Play([&] { return stepped && Paused(); },
         [&](unsigned ms) {
             if (ms == 50 && Paused() && !stepped) {
                 stepped = true;
                 before = host.frames.Count();
                 engine->PlaybackCommand(7);
             }
         },
         [&] { engine->PlaybackCommand(4); });
    const auto t = Times(FedFrames());
    EXPECT_EQ(std::vector<std::string>(t.begin() + before, t.end()), (std::vector<std::string>{"100.000/1"}));
}

TEST_F(Worker, FastForwardShowsOneKeyPictureInN)
{
    Write("a", Frames(100, 109));
    ASSERT_TRUE(Request(100));
    Play([&] { return Paused(); }, nullptr, [&] {
        engine->PlaybackCommand(3); // x2
        engine->PlaybackCommand(3); // x4: one key picture in two
    });
    EXPECT_EQ(Times(FedFrames()), (std::vector<std::string>{"101.000/0", "103.000/0", "105.000/0", "107.000/0",
                                                      "109.000/0"}));
}

TEST_F(Worker, FastPlayWaitsForAShortDecoderQueue)
{
    Write("a", Frames(100, 101));
    ASSERT_TRUE(Request(100));
    std::uint64_t released = 0;
    Play([&] { return Paused(); },
         [&](unsigned) {
             auto& d = host.decoders[0];
             if (d->queueCount > 10 && clock.now > 1000000 + 5000) {
                 EXPECT_EQ(host.frames.Count(), 0u);
                 d->queueCount = 2;
                 released = clock.now;
             }
         },
         [&] {
             host.decoders[0]->queueCount = 11;
             engine->PlaybackCommand(3); // x2
         });
    ASSERT_EQ(host.frames.Count(), 2u);
    EXPECT_GE(FedFrames()[0].at, released);
}

struct SeekCase {
    const char* name;
    std::vector<int> keys;        // seconds with frames, in segment order; -1 starts a new set
    std::uint32_t start;          // request
    int mode;                     // 3 forward, 2 reverse
    std::uint32_t target;
    std::vector<std::string> afterSeek; // the first frames shown after the seek
};

TEST_F(Worker, Seeks)
{
    const SeekCase cases[] = {
        {"in the item", {100, 101, 102, 103, 104, 105}, 100, 3, 104, {"104.000/0", "104.500/0", "105.000/0"}},
        {"into an earlier item", {100, 101, 102, -1, 200, 201, 202}, 200, 3, 101,
         {"101.000/0", "101.500/0", "102.000/0"}},
        {"past the last entry", {100, 101, 102}, 100, 3, 150, {"102.000/0", "102.500/0"}},
        {"a second without frames settles on the one before", {100, 101, 103, 104}, 100, 3, 102,
         {"101.000/0", "101.500/0", "103.000/0"}},
        {"before the first item", {100, 101, 102}, 101, 3, 50, {"100.000/0", "100.500/0"}},
        {"backward into an earlier item goes on from the record found", {100, 101, 102, 103, -1, 200, 201}, 200, 2,
         102, {"102.000/0", "101.000/0", "100.000/0"}},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Folder());
        host.playlist.Free();
        host.frames.fed.clear();
        std::vector<dlgen::Frame> set;
        int n = 0;
        for (int k : c.keys) {
            if (k < 0) {
                Write("s" + std::to_string(n++), set);
                set.clear();
                continue;
            }
            const auto f = Frames(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(k));
            set.insert(set.end(), f.begin(), f.end());
        }
        Write("s" + std::to_string(n), set);
        ASSERT_TRUE(Request(c.start));

        std::size_t seekAt = 0;
        bool sought = false;
        Play([&] { return sought && (host.frames.Count() >= seekAt + c.afterSeek.size() || Paused()); },
             [&](unsigned) {
                 if (!sought && host.frames.Count() >= 1) {
                     sought = true;
                     seekAt = host.frames.Count();
                     engine->m_tSeekTarget = c.target;
                     engine->m_nSeekState = 3;
                 }
             },
             [&] {
                 if (c.mode == 2)
                     engine->PlaybackCommand(2);
             });
        const auto t = Times(FedFrames());
        ASSERT_GE(t.size(), seekAt);
        std::vector<std::string> after(t.begin() + static_cast<long>(seekAt), t.end());
        after.resize(std::min(after.size(), c.afterSeek.size()));
        EXPECT_EQ(after, c.afterSeek);
        EXPECT_EQ(engine->m_nSeekState.load(), 0);
    }
}

TEST_F(Worker, MultiChannelAudioWaitsForASingleViewOfAChannelWithAudio)
{
    std::vector<dlgen::Frame> frames = Frames(100, 103, {0, 1});
    for (auto& f : frames) {
        f.audio = true;
        f.multiAudio = true;
        f.audioMask = 0x3;
    }
    Write("a", frames);
    ASSERT_TRUE(Request(100));
    display.singleView = -1; // four tiles: no channel is heard
    bool switched = false;
    Play([&] { return Paused(); },
         [&](unsigned) {
             if (host.frames.Count() == 6 && !switched) {
                 switched = true;
                 EXPECT_TRUE(host.audioSuspended);
                 EXPECT_EQ(host.AudioBlocksFed(), 0);
                 display.singleView = 1; // channel 2 alone on screen
             }
         });
    EXPECT_FALSE(host.audioSuspended);
    ASSERT_GT(host.AudioBlocksFed(), 0);
    // Channel 2 has one audio channel below it in the mask: its block is block 1.
    for (const auto& player : host.audioPlayers)
        for (const auto& block : player->blocks) {
            ASSERT_EQ(block.size(), 512u);
            EXPECT_EQ(block[0] & 0xF0, 0x10);
        }
    EXPECT_EQ(host.audioBlock, 1);
    EXPECT_EQ(host.audioChannel, 1);
    EXPECT_EQ(host.playlist.First()->nAudioMask.load(), 0x3);
}

TEST_F(Worker, AVideoOnlySetOpensNoSoundDevice)
{
    Write("a", Frames(100, 101));
    ASSERT_TRUE(Request(100));
    Play([&] { return Paused(); });
    EXPECT_TRUE(host.audioPlayers.empty());
    EXPECT_EQ(host.playlist.First()->nAudioMask.load(), 0);
}

TEST_F(Worker, AFailedFrameSumPausesAndMarksTheChannel)
{
    std::vector<dlgen::Frame> frames = Frames(100, 102, {0, 3});
    for (auto& f : frames)
        f.check = 3;
    frames[5].wrongSum = true; // 101.000 of channel 4
    Write("a", frames);
    ASSERT_TRUE(Request(100));
    host.watermarkOn = true;
    Play([&] { return Paused(); });
    EXPECT_EQ(host.frames.Count(), 6u);
    EXPECT_EQ(display.watermark[3], 2);
    EXPECT_EQ(display.watermark[0], 1);
    EXPECT_EQ(engine->m_nSpeed.load(), 7);
}

TEST_F(Worker, FramesThatDoNotFitAreSkipped)
{
    std::vector<dlgen::Frame> frames = Frames(100, 102);
    const auto sets = [&] {
        dlgen::Options o;
        o.location = dir.path().toStdString();
        return dlgen::GenerateSets(o, frames);
    }();
    ASSERT_EQ(sets.size(), 1u);
    dlgen::RawFile vih(sets[0].vih), vid(sets[0].vid);
    const std::size_t r1 = 64 + 192 * 1, r2 = 64 + 192 * 2, r3 = 64 + 192 * 3;
    vih.PutLe32(r1 + 44, 0x7FFFFFF0);                             // frame offset beyond the file
    vid.PutLe32(vih.Le32(r2 + 44), 0x2FF);                        // no frame signature
    vid.PutLe32(vih.Le32(r3 + 44) + 20, 0xFFFFF | (0xFFFu << 20)); // larger than the frame buffer
    ASSERT_TRUE(vih.Save() && vid.Save());
    ASSERT_TRUE(Request(100));
    Play([&] { return Paused(); });
    EXPECT_EQ(Times(FedFrames()), (std::vector<std::string>{"100.000/0", "102.000/0", "102.500/0"}));
}

TEST_F(Worker, AnItemWhoseFilesAreGoneEndsTheWorker)
{
    Write("a", Frames(100, 101));
    ASSERT_TRUE(Request(100));
    std::filesystem::remove(Folder() + "/a.vid");
    Play([] { return false; });
    EXPECT_EQ(host.frames.Count(), 0u);
    EXPECT_EQ(display.mode, 0);
    EXPECT_EQ(host.eventLog.back(), std::make_pair(4, 2));
}

} // namespace
