// The channel decoder against a scripted decoder library, a recording display
// and a configurable host; and once against the real library.
#include "h264dec/StreamMaker.h"
#include "video/ChannelDecoder.h"
#include "video/DecoderDisplay.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds cap = 10s)
{
    const auto until = std::chrono::steady_clock::now() + cap;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// ---- scripted library: the first video byte of a frame is its id ----
struct FakeLibrary {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> decodedIds;          // ids of frames that gave a picture
    std::vector<int> calledIds;           // every GetOneFrame call
    std::map<int, std::vector<int>> script; // id -> results, the last one repeats
    std::array<std::uint32_t, 2> lastExpect{};
    int inits = 0, uninits = 0, initResult = 0;
    int blockId = -1;                     // GetOneFrame of this id waits for release
    bool blocked = false, released = false;

    void Reset()
    {
        std::lock_guard<std::mutex> l(m);
        decodedIds.clear();
        calledIds.clear();
        script.clear();
        inits = uninits = initResult = 0;
        blockId = -1;
        blocked = released = false;
    }
    std::vector<int> Decoded()
    {
        std::lock_guard<std::mutex> l(m);
        return decodedIds;
    }
    int Calls(int id)
    {
        std::lock_guard<std::mutex> l(m);
        return int(std::count(calledIds.begin(), calledIds.end(), id));
    }
};
FakeLibrary g_lib;

int FakeInit(void* ctx)
{
    std::lock_guard<std::mutex> l(g_lib.m);
    ++g_lib.inits;
    const std::uint32_t one = 1;
    std::memcpy(static_cast<unsigned char*>(ctx) + 16, &one, 4);
    return g_lib.initResult;
}

void FakeUninit(void* ctx)
{
    std::lock_guard<std::mutex> l(g_lib.m);
    std::uint32_t inUse;
    std::memcpy(&inUse, static_cast<unsigned char*>(ctx) + 16, 4);
    if (inUse)
        ++g_lib.uninits;
    std::memset(static_cast<unsigned char*>(ctx) + 16, 0, 4);
}

int FakeGetOneFrame(void* ctx, const unsigned char* data, int length, unsigned char* out)
{
    std::unique_lock<std::mutex> l(g_lib.m);
    const int id = length > 0 ? data[0] : -1;
    if (id == g_lib.blockId && !g_lib.released) {
        g_lib.blocked = true;
        g_lib.cv.notify_all();
        g_lib.cv.wait_for(l, 10s, [] { return g_lib.released; });
    }
    std::memcpy(g_lib.lastExpect.data(), static_cast<unsigned char*>(ctx) + 40, 8);
    const int n = int(std::count(g_lib.calledIds.begin(), g_lib.calledIds.end(), id));
    g_lib.calledIds.push_back(id);
    int result = 0;
    auto it = g_lib.script.find(id);
    if (it != g_lib.script.end() && !it->second.empty())
        result = it->second[std::min<std::size_t>(std::size_t(n), it->second.size() - 1)];
    if (result == 0 || result == 5) {
        out[0] = std::uint8_t(id);
        g_lib.decodedIds.push_back(id);
    }
    return result;
}

const DecoderFunctions kFakeFunctions{FakeInit, FakeGetOneFrame, FakeUninit};

// ---- recording display ----
class FakeDisplay : public DecoderDisplay {
public:
    explicit FakeDisplay(bool yuv) : m_kind(yuv ? PictureKind::Yuv : PictureKind::Rgb), m_buffer(kPictureBufferBytes, 0) {}

    PictureKind GetPictureKind() override { return m_kind; }
    DisplayMode GetDisplayMode() override { return ToDisplayMode(mode); }
    void ClearDoubleClickReturn() override {}
    std::mutex& PictureLock(int) override { return m_picture; }
    unsigned char* GetPictureBuffer(int) override { return m_buffer.data(); }
    void StartStream(int, int w, int h) override
    {
        {
            std::lock_guard<std::mutex> l(m_picture);
            std::fill(m_buffer.begin(), m_buffer.end(), 0);
        }
        Note([&] { streams.push_back({w, h}); });
    }
    void SetChannelTime(int, std::uint32_t t) override { Note([&] { time = t; }); }
    void UpdateTile(int, const TileUpdate& u, CDecodedFrame frame) override
    {
        std::lock_guard<std::mutex> l(m_picture); // the picture must be whole by now
        if (!frame.IsEmpty()) { // handed out by the library: kept as the display keeps it when the decoder ends
            const H264DecFrame& f = frame.Get();
            CopyToBuffer(ViewOfInterleaved(f.plane, f.stride, f.width, f.height, f.firstField), m_buffer.data(),
                         m_buffer.size());
            ++handedOut;
        }
        Note([&] {
            updates.push_back(u);
            drawnIds.push_back(m_buffer[0]);
            if (u.audioIcon != AUDIO_ICON_KEEP)
                audioStates.push_back(u.audioIcon);
        });
    }
    void EndStream(int) override { Note([&] { audioStates.push_back(AUDIO_ICON_NONE); }); }
    std::uint64_t PaintBehindLimit(int) override { return paintBehind.load(); }

    template <class F> void Note(F f)
    {
        std::lock_guard<std::mutex> l(m_m);
        f();
    }
    template <class T> T Get(const T& member)
    {
        std::lock_guard<std::mutex> l(m_m);
        return member;
    }
    int Draws() { return int(Get(updates).size()); }
    TileUpdate Last() { return Get(updates).back(); }
    const std::vector<unsigned char>& Buffer() const { return m_buffer; }

    int mode = 1;
    // What the display would paint behind the newest (a slow channel: 1).
    std::atomic<std::uint64_t> paintBehind{std::numeric_limits<std::uint64_t>::max()};
    std::uint32_t time = 0;
    std::atomic<int> handedOut{0};
    std::vector<std::pair<int, int>> streams;
    std::vector<TileUpdate> updates;
    std::vector<int> audioStates, drawnIds;

private:
    PictureKind m_kind;
    std::mutex m_picture, m_m;
    std::vector<unsigned char> m_buffer;
};

// ---- configurable host ----
class FakeHost : public DecoderHost {
public:
    const DecoderFunctions* GetDecoderLibrary() override { return library; }
    DecoderDisplay* GetDisplay() override { return display; }
    std::string LoadResString(int id) override
    {
        return id == 5013 ? "Live" : id == 5125 ? "Play" : id == 5528 ? "Local" : "";
    }
    void ReportDecoderInitError() override { ++initErrors; }
    void SetClockTime(std::uint32_t t) override { clock = t; }
    void GetDecoderSnapshot(int, DisplayMode displayMode, DecoderSnapshot& out) override
    {
        out.hasConnection = connection;
        out.live = live;
        out.videoLoss = videoLoss;
        out.covertHidden = covert;
        out.cameraTitle = cameraTitle;
        out.audioMask = audioMask;
        out.playState = playState;
        out.playSpeed = playSpeed;
        out.playbackClockTime = 2000;
        out.hasLocalPlayback = localEngine;
        out.localPlayMode = playState;
        out.localPlaySpeed = playSpeed;
        out.localPlayClockTime = 3000;
        out.cameraName = cameraName;
        out.deinterlace = deinterlace;
        out.audioMark = audioMark;
        markMode = displayMode;
        ++snapshots; // after reading: a waiter may change the flags once it sees the count
    }

    const DecoderFunctions* library = &kFakeFunctions;
    DecoderDisplay* display = nullptr;
    std::string cameraName, cameraTitle = "Door";
    int deinterlace = 0, audioMark = 0, audioMask = 0, playState = 3, playSpeed = 1;
    std::atomic<int> markMode{0}, initErrors{0};
    std::atomic<std::uint32_t> clock{0};
    std::atomic<int> snapshots{0};
    std::atomic<bool> videoLoss{false}, covert{false};
    bool connection = true, live = true, localEngine = true;
};

std::unique_ptr<MediaRecord> Frame(int id, int kind, int w = 352, int h = 240, int seq = 1, std::size_t video = 64)
{
    auto r = std::make_unique<MediaRecord>();
    r->info.nPicKind = std::uint8_t(kind);
    r->info.nWidth = std::uint16_t(w);
    r->info.nHeight = std::uint16_t(h);
    r->info.nSequence = seq;
    r->info.nFrameBytes = std::uint32_t(FRAME_HEADER_SIZE + video);
    r->info.nVideoBytes = std::uint32_t(video);
    r->header.nTime = 1000;
    r->data.assign(FRAME_HEADER_SIZE + video, 0);
    if (video > 0)
        r->data[FRAME_HEADER_SIZE] = std::uint8_t(id);
    return r;
}

constexpr int kSentinel = 250;

class ChannelDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lib.Reset();
        host.display = &display;
    }
    void TearDown() override { Stop(); }

    // The decoder shows a picture behind the present only after pictures went
    // unshown for a while: never, here, unless a test says otherwise (a test
    // must not depend on how fast it runs).
    void Start(std::chrono::milliseconds hiddenLimit = std::chrono::hours(1))
    {
        dec = std::make_unique<CChannelDecoder>(&host, 2);
        dec->SetHiddenLimit(hiddenLimit);
    }
    void Stop()
    {
        if (!dec)
            return;
        {
            std::lock_guard<std::mutex> l(g_lib.m);
            g_lib.released = true;
        }
        g_lib.cv.notify_all();
        dec->SetStop();
        EXPECT_TRUE(dec->WaitForThreadEnd());
        dec->DestroyWindow();
        dec.reset();
    }
    // Feeds a record once the decoder has taken every record before it: no
    // backlog builds up (one would be caught up, not shown picture by picture).
    void FeedInTurn(std::unique_ptr<MediaRecord> r)
    {
        ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty(); }));
        ASSERT_TRUE(dec->Feed(std::move(r)));
    }
    // Feeds a key picture of the current stream and waits until it was handled.
    void Settle(int w = 352, int h = 240, int seq = 1)
    {
        const int before = display.Draws();
        ASSERT_TRUE(dec->Feed(Frame(kSentinel, 1, w, h, seq)));
        ASSERT_TRUE(WaitFor([&] { return display.Draws() > before
                                         && display.Get(display.drawnIds).back() == kSentinel; }));
    }

    FakeDisplay display{false};
    FakeHost host;
    std::unique_ptr<CChannelDecoder> dec;
};

using Ids = std::vector<int>;

} // namespace

TEST_F(ChannelDecoderTest, NothingBeforeTheFirstKeyPictureThenEveryKind0And2ButNever3)
{
    Start();
    FeedInTurn(Frame(1, 0));
    FeedInTurn(Frame(2, 2));
    FeedInTurn(Frame(3, 1));
    FeedInTurn(Frame(4, 0));
    FeedInTurn(Frame(5, 3));
    FeedInTurn(Frame(6, 2));
    Settle();
    EXPECT_EQ(g_lib.Decoded(), (Ids{3, 4, 6, kSentinel}));
    EXPECT_EQ(display.Get(display.drawnIds), (Ids{3, 4, 6, kSentinel}));
    EXPECT_EQ(display.Get(display.streams), (std::vector<std::pair<int, int>>{{352, 240}}));
    // RGB path: every picture goes to the display as it is; 240 lines have no fields.
    const auto updates = display.Get(display.updates);
    ASSERT_EQ(updates.size(), 4u);
    for (const TileUpdate& u : updates)
        EXPECT_EQ(u.fields, FieldShow::Frame);
    EXPECT_EQ(g_lib.inits, 1);
    EXPECT_EQ(g_lib.lastExpect, (std::array<std::uint32_t, 2>{352, 240}));
    EXPECT_EQ(host.clock.load(), 1000u); // live view shows the recorder's frame time
    EXPECT_EQ(display.Get(display.time), 1000u);
}

TEST_F(ChannelDecoderTest, SizeAndSequenceChangesWaitForAKeyPictureOfTheNewStream)
{
    FakeDisplay dd(true);
    host.display = &dd;
    Start();
    FeedInTurn(Frame(1, 1, 352, 240, 7));
    FeedInTurn(Frame(2, 0, 352, 240, 7));
    FeedInTurn(Frame(3, 0, 704, 480, 7)); // new size: dropped
    FeedInTurn(Frame(4, 1, 704, 480, 7));
    FeedInTurn(Frame(5, 0, 704, 480, 7)); // the stream of the new size goes on
    FeedInTurn(Frame(6, 0, 704, 480, 8)); // new sequence: dropped
    FeedInTurn(Frame(7, 1, 704, 480, 8));
    FeedInTurn(Frame(8, 2, 704, 480, 8));
    FeedInTurn(Frame(kSentinel, 1, 704, 480, 8));
    ASSERT_TRUE(WaitFor([&] { return g_lib.Calls(kSentinel) > 0 && dd.Draws() == 7; }));
    EXPECT_EQ(g_lib.Decoded(), (Ids{1, 2, 4, 5, 7, 8, kSentinel}));
    // Each key picture of a new stream starts it (and clears its buffer).
    EXPECT_EQ(dd.Get(dd.streams), (std::vector<std::pair<int, int>>{{352, 240}, {704, 480}, {704, 480}}));
    EXPECT_EQ(dd.Last().width, 704);
    EXPECT_EQ(dd.Last().height, 480);
    // YUV path with de-interlacing on: the first field's lines shown twice.
    EXPECT_EQ(dd.Last().fields, FieldShow::FirstFieldDoubled);
    EXPECT_EQ(g_lib.lastExpect, (std::array<std::uint32_t, 2>{704, 480}));
    Stop(); // before the local display goes
}

TEST_F(ChannelDecoderTest, LongQueueSkipsToTheNextKeyPictureButNotBehindAStreamsFirstPicture)
{
    // waiting = records queued behind the one in the library, none of them a
    // key picture; above 28 the queue length (two fixed entries included)
    // passes 30. Mid-stream that means the channel fell behind; behind a
    // stream's first picture (which costs the library's and the scaler's
    // set-up) it takes twice as many, and what queued up meanwhile is
    // decoded. Either way only the newest two pictures are shown.
    struct Case { bool streamStart; int waiting; bool skips; };
    for (Case c : {Case{false, 29, true}, Case{false, 28, false}, Case{true, 58, false}, Case{true, 59, true}}) {
        SCOPED_TRACE(testing::Message() << c.streamStart << " " << c.waiting);
        g_lib.Reset();
        display.Note([&] { display.drawnIds.clear(); });
        Start();
        Ids all, shown;
        if (!c.streamStart) {
            Settle();
            all.push_back(kSentinel);
            shown.push_back(kSentinel);
        }
        g_lib.blockId = 0;
        dec->Feed(Frame(0, c.streamStart ? 1 : 0));
        all.push_back(0);
        ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(g_lib.m); return g_lib.blocked; }));
        for (int i = 1; i <= c.waiting; ++i) {
            dec->Feed(Frame(i, 0));
            all.push_back(i);
        }
        ASSERT_EQ(dec->GetQueueCount(), c.waiting + 2);
        {
            std::lock_guard<std::mutex> l(g_lib.m);
            g_lib.released = true;
        }
        g_lib.cv.notify_all();
        ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty(); })); // the sentinel must not lengthen the queue
        Settle();
        all.push_back(kSentinel);
        if (c.skips) {
            EXPECT_EQ(g_lib.Decoded(), c.streamStart ? (Ids{0, kSentinel}) : (Ids{kSentinel, 0, kSentinel}));
        } else {
            EXPECT_EQ(g_lib.Decoded(), all);
            shown.push_back(c.waiting - 1);
            shown.push_back(c.waiting);
        }
        shown.push_back(kSentinel);
        EXPECT_EQ(display.Get(display.drawnIds), shown);
        Stop();
    }
}

// A backlog behind the present (a stall, then a burst): the tile goes to the
// newest picture the decoder can make. With key pictures waiting, nothing
// before the newest of them is decoded; without, the backlog is decoded (the
// newest pictures need their references) but only the newest two are shown,
// unless pictures went unshown too long (a decoder that cannot keep up): then
// one at most three behind is shown now and then (here: the limit is zero).
// Every picture decoded follows a key picture or the picture before it.
TEST_F(ChannelDecoderTest, BacklogIsCaughtUpToTheNewestPictureWithoutABrokenReference)
{
    struct Case {
        const char* name;
        std::vector<int> keys; // key pictures among the backlog 1..last
        int last;
        Ids decoded, shown;    // after the picture in hand (0) and before the sentinel
        bool noPatience = false;
        std::uint64_t paintBehind = std::numeric_limits<std::uint64_t>::max();
    };
    const Case cases[] = {
        {"a group and more, two key pictures", {10, 20}, 24, {0, 20, 21, 22, 23, 24}, {23, 24}},
        {"the newest picture a key picture", {6, 12}, 12, {0, 12}, {12}},
        {"no key picture", {}, 5, {0, 1, 2, 3, 4, 5}, {4, 5}},
        {"one behind: nothing dropped", {1}, 1, {0, 1}, {0, 1}},
        {"unshown too long", {}, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {6, 8, 9}, true},
        // A slow channel, whose display paints nothing two behind: nothing
        // that far in the past is shown, however long.
        {"unshown too long at a slow rate", {}, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {8, 9}, true, 1},
        {"unshown too long at twenty-five a second", {}, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9}, true, 3},
        // Pictures a network bunched at thirty a second, within what the
        // display paints behind the newest: each shown, a key picture among
        // them or not; a slower channel's display paints only one behind.
        {"three bunched at thirty a second", {}, 3, {0, 1, 2, 3}, {0, 1, 2, 3}, false, 4},
        {"three bunched, a key picture among them", {2}, 3, {0, 1, 2, 3}, {0, 1, 2, 3}, false, 4},
        {"three bunched at ten a second", {}, 3, {0, 1, 2, 3}, {2, 3}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_lib.Reset();
        display.Note([&] { display.drawnIds.clear(); });
        display.paintBehind = c.paintBehind;
        if (c.noPatience)
            Start(std::chrono::milliseconds(0));
        else
            Start();
        Settle();
        g_lib.blockId = 0;
        dec->Feed(Frame(0, 0));
        ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(g_lib.m); return g_lib.blocked; }));
        std::set<int> keys(c.keys.begin(), c.keys.end());
        for (int i = 1; i <= c.last; ++i)
            dec->Feed(Frame(i, keys.count(i) ? 1 : 0));
        {
            std::lock_guard<std::mutex> l(g_lib.m);
            g_lib.released = true;
        }
        g_lib.cv.notify_all();
        ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty(); }));
        Settle();
        Ids decoded = c.decoded, shown = c.shown;
        decoded.insert(decoded.begin(), kSentinel);
        decoded.push_back(kSentinel);
        shown.insert(shown.begin(), kSentinel);
        shown.push_back(kSentinel);
        const Ids got = g_lib.Decoded();
        EXPECT_EQ(got, decoded);
        EXPECT_EQ(display.Get(display.drawnIds), shown);
        for (std::size_t i = 1; i + 1 < got.size(); ++i)
            EXPECT_TRUE(keys.count(got[i]) || got[i] == 0 || got[i] == got[i - 1] + 1) << "picture " << got[i];
        Stop();
    }
}

TEST_F(ChannelDecoderTest, RecordsAreGivenBackForLaterFramesWhateverBecameOfThem)
{
    Start();
    auto shown = Frame(1, 1), dropped = Frame(2, 3); // a picture of kind 3 is never decoded
    MediaRecord* const a = shown.get();
    MediaRecord* const b = dropped.get();
    dec->Feed(std::move(shown));
    dec->Feed(std::move(dropped));
    Settle(); // one more record, handled after those two
    // (The sentinel's record goes back just after its picture was presented.)
    ASSERT_TRUE(WaitFor([&] { return dec->KeptRecords() == 3u; }));
    std::set<MediaRecord*> handedOut;
    for (int i = 0; i < 3; ++i)
        handedOut.insert(dec->NewRecord().release());
    EXPECT_EQ(handedOut.size(), 3u);
    EXPECT_TRUE(handedOut.count(a) && handedOut.count(b));
    for (MediaRecord* r : handedOut)
        delete r;
}

TEST_F(ChannelDecoderTest, CallAgainAndResetAnswersAreBounded)
{
    g_lib.script[1] = {1, 1, 0};   // call again twice, then a picture
    g_lib.script[2] = {1};          // call again forever
    g_lib.script[3] = {-5, 0};      // reset once, then a picture
    g_lib.script[4] = {-5};         // reset forever
    g_lib.script[5] = {2};          // no picture
    Start();
    for (int id = 1; id <= 5; ++id)
        FeedInTurn(Frame(id, 1));
    Settle();
    EXPECT_EQ(g_lib.Calls(1), 3);
    EXPECT_EQ(g_lib.Calls(2), 1 + CChannelDecoder::kMaxCallAgain);
    EXPECT_EQ(g_lib.Calls(3), 2);
    EXPECT_EQ(g_lib.Calls(4), 1 + CChannelDecoder::kMaxResets);
    EXPECT_EQ(g_lib.Calls(5), 1);
    EXPECT_EQ(g_lib.inits, 1 + 1 + CChannelDecoder::kMaxResets);
    EXPECT_EQ(display.Get(display.drawnIds), (Ids{1, 3, kSentinel}));
}

TEST_F(ChannelDecoderTest, TileUpdateCarriesCaptionLabelColoursAndFields)
{
    // RGB path, 480 lines: de-interlacing on shows the second field's lines
    // twice (the RGB picture is turned bottom-up before it is doubled), off
    // shows both fields woven.
    struct Case { int deinterlace; FieldShow fields; };
    for (Case c : {Case{0, FieldShow::SecondFieldDoubled}, Case{1, FieldShow::Woven}}) {
        SCOPED_TRACE(c.deinterlace);
        host.deinterlace = c.deinterlace;
        Start();
        Settle(704, 480);
        const TileUpdate u = display.Last();
        EXPECT_EQ(u.caption, "Door");
        EXPECT_EQ(u.label, "Live");
        EXPECT_EQ(u.width, 704);
        EXPECT_EQ(u.height, 480);
        EXPECT_EQ(u.titleColour, platform::RGB(0, 255, 0));
        EXPECT_EQ(u.statusColour, platform::RGB(0, 255, 255));
        EXPECT_EQ(u.fields, c.fields);
        Stop();
    }
}

TEST_F(ChannelDecoderTest, CaptionSourceByModeAndLocalName)
{
    Start();
    Settle();
    EXPECT_EQ(display.Last().caption, "Door"); // live view: the recorder's camera title
    Stop();

    host.cameraName = "Gate"; // the local name wins over the recorder's title
    display.mode = 2;         // and in playback over the record's title
    Start();
    auto r = Frame(kSentinel, 1);
    std::memset(r->info.szTitle, 'A', sizeof r->info.szTitle);
    dec->Feed(std::move(r));
    ASSERT_TRUE(WaitFor([&] { return display.Draws() == 2; }));
    EXPECT_EQ(display.Last().caption, "Gate");
    Stop();

    host.cameraName.clear();
    Start();
    r = Frame(kSentinel, 1);
    std::memset(r->info.szTitle, 'A', sizeof r->info.szTitle); // unterminated
    dec->Feed(std::move(r));
    ASSERT_TRUE(WaitFor([&] { return display.Draws() == 3; }));
    EXPECT_EQ(display.Last().caption, std::string(32, 'A'));
    EXPECT_EQ(display.Last().label, "Play");
    EXPECT_EQ(host.clock.load(), 2000u);
}

TEST_F(ChannelDecoderTest, SpeakerIconRule)
{
    struct Case {
        int mode;
        bool connection, engine;
        int mask, mark, state, speed;
        std::vector<int> want; // states set while running (the final -1 comes at the end)
    };
    const Case cases[] = {
        {1, true, true, 0, 2, 3, 1, {-1}},
        {1, true, true, 0xFFFF, 2, 3, 1, {0}},
        {1, true, true, 0x000A, 1, 3, 1, {1}},
        {1, true, true, 0xFFFF, 0, 3, 1, {-1}},
        {1, false, true, 0xFFFF, 2, 3, 1, {}},
        {2, true, true, 0xFFFF, 2, 3, 1, {0}},
        {2, true, true, 0xFFFF, 2, 3, 2, {-1}},
        {2, true, true, 0xFFFF, 1, 2, 1, {-1}},
        {3, false, true, 0, 1, 3, 1, {1}},
        {3, true, false, 0xFFFF, 1, 3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << c.mask << " mark " << c.mark);
        display.Note([&] { display.audioStates.clear(); });
        display.mode = c.mode;
        host.connection = c.connection;
        host.live = c.mode == 1;
        host.localEngine = c.engine;
        host.audioMask = c.mask;
        host.audioMark = c.mark;
        host.playState = c.state;
        host.playSpeed = c.speed;
        Start();
        Settle();
        EXPECT_EQ(display.Get(display.audioStates), c.want);
        if (!c.want.empty() && c.want[0] != -1) {
            EXPECT_EQ(host.markMode.load(), c.mode);
        }
        Stop();
        auto states = display.Get(display.audioStates);
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), -1); // the icon goes when the decoder ends
    }
}

TEST_F(ChannelDecoderTest, VideoLossAndCovertChannelsShowNothingDuringLiveView)
{
    host.videoLoss = true;
    Start();
    dec->Feed(Frame(1, 1));
    dec->Feed(Frame(2, 0));
    ASSERT_TRUE(WaitFor([&] { return host.snapshots == 2; }));
    host.covert = true;
    host.videoLoss = false;
    dec->Feed(Frame(3, 1));
    ASSERT_TRUE(WaitFor([&] { return host.snapshots == 3; }));
    host.covert = false;
    Settle();
    EXPECT_EQ(g_lib.Decoded(), (Ids{kSentinel}));
    Stop();

    // Outside live view the flags do not apply.
    host.videoLoss = true;
    host.live = false;
    g_lib.Reset();
    Start();
    Settle();
    EXPECT_EQ(g_lib.Decoded(), (Ids{kSentinel}));
}

TEST_F(ChannelDecoderTest, FramesThatDoNotFitAreNeverDecoded)
{
    Start();
    auto shortData = Frame(1, 1);
    shortData->info.nFrameBytes += 100; // claims more than it holds
    dec->Feed(std::move(shortData));
    auto huge = Frame(2, 1, 352, 240, 1, 64);
    huge->info.nFrameBytes = std::uint32_t(CChannelDecoder::kFrameBufferBytes + 1);
    dec->Feed(std::move(huge));
    dec->Feed(Frame(3, 1, 1920, 1080));
    dec->Feed(Frame(4, 1, 352, 240, 1, 0)); // no video bytes
    dec->Feed(Frame(5, 0));                 // a key picture is needed after the dropped ones
    Settle();
    EXPECT_EQ(g_lib.Decoded(), (Ids{kSentinel}));
}

TEST_F(ChannelDecoderTest, MissingLibraryDrawsTheClearedBufferAndInitErrorIsReported)
{
    host.library = nullptr;
    Start();
    dec->Feed(Frame(1, 0));
    dec->Feed(Frame(kSentinel, 1));
    ASSERT_TRUE(WaitFor([&] { return display.Draws() == 1; }));
    EXPECT_EQ(display.Get(display.drawnIds), (Ids{0}));
    EXPECT_EQ(display.Get(display.streams).size(), 1u);
    EXPECT_EQ(host.initErrors.load(), 1); // no library: the operator is told
    Stop();

    host.library = &kFakeFunctions;
    g_lib.initResult = -4;
    Start();
    Settle();
    EXPECT_EQ(host.initErrors.load(), 2);
    Stop();
    EXPECT_EQ(g_lib.uninits, 1); // the library held the context: it is released at the end
}

TEST_F(ChannelDecoderTest, DiscardEmptiesTheQueueAndDestroyFreesWhatIsLeft)
{
    g_lib.blockId = 0;
    Start();
    dec->Feed(Frame(0, 1));
    ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(g_lib.m); return g_lib.blocked; }));
    for (int i = 1; i <= 40; ++i)
        dec->Feed(Frame(i, 0));
    dec->SetDiscard(true);
    EXPECT_FALSE(dec->Feed(Frame(41, 0)));
    {
        std::lock_guard<std::mutex> l(g_lib.m);
        g_lib.released = true;
    }
    g_lib.cv.notify_all();
    ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty(); }));
    EXPECT_EQ(g_lib.Decoded(), (Ids{0}));
    Stop();

    // Stopped without discarding: the thread ends after the record in hand
    // and destruction frees the rest.
    g_lib.Reset();
    g_lib.blockId = 0;
    Start();
    dec->Feed(Frame(0, 1));
    ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(g_lib.m); return g_lib.blocked; }));
    for (int i = 1; i <= 10; ++i)
        dec->Feed(Frame(i, 0));
    dec->SetStop();
    {
        std::lock_guard<std::mutex> l(g_lib.m);
        g_lib.released = true;
    }
    g_lib.cv.notify_all();
    ASSERT_TRUE(dec->WaitForThreadEnd());
    EXPECT_EQ(dec->GetQueueCount(), 12);
    dec->DestroyWindow();
    EXPECT_EQ(dec->GetQueueCount(), 2);
    EXPECT_FALSE(dec->Feed(Frame(1, 1)));
    EXPECT_EQ(g_lib.Decoded(), (Ids{0}));
    dec.reset();
}

TEST_F(ChannelDecoderTest, RealLibraryDecodesIntoTheTileBuffer)
{
    DecoderLibrary lib;
    ASSERT_TRUE(lib.Load());
    const auto pics = [] {
        std::vector<teststreams::Picture> v;
        for (int i = 0; i < 4; ++i)
            v.push_back(teststreams::MakePicture(704, 480, i, true));
        return v;
    }();
    const auto recs = teststreams::EncodeFieldPictures(pics, teststreams::FieldShape::PairPerRecord, 4);
    // Our library hands its planar pictures out; a library with only the
    // three functions writes them into the buffer. Either way the display
    // gets the picture as decoded.
    DecoderFunctions threeOnly = *lib.Functions();
    threeOnly.GetOneFrameRef = nullptr;
    threeOnly.ReleaseFrame = nullptr;
    for (const DecoderFunctions* fns : {lib.Functions(), static_cast<const DecoderFunctions*>(&threeOnly)}) {
        SCOPED_TRACE(fns->HasFrameRef());
        FakeDisplay dd(true); // planar YUV
        host.display = &dd;
        host.library = fns;
        Start();
        for (std::size_t i = 0; i < recs.size(); ++i) {
            auto r = std::make_unique<MediaRecord>();
            r->info.nPicKind = recs[i].key ? 1 : 0;
            r->info.nWidth = 704;
            r->info.nHeight = 480;
            r->info.nSequence = 1;
            r->info.nFrameBytes = std::uint32_t(FRAME_HEADER_SIZE + recs[i].bytes.size());
            r->data.assign(FRAME_HEADER_SIZE, 0);
            r->data.insert(r->data.end(), recs[i].bytes.begin(), recs[i].bytes.end());
            dec->Feed(std::move(r));
            ASSERT_TRUE(WaitFor([&] { return dd.Draws() == int(i) + 1; }));
        }
        EXPECT_EQ(dd.handedOut.load(), fns->HasFrameRef() ? int(recs.size()) : 0);
        const auto want = teststreams::StackFields(pics.back());
        EXPECT_EQ(teststreams::Psnr(dd.Buffer().data(), want.yuv.data(), want.yuv.size()), 99.0);
        Stop(); // before the local display goes
    }
}

namespace {

// The real library behind a gate: while the gate is closed, a call waits
// until it opens (so a backlog can queue up behind the picture in hand).
struct LibraryGate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false, waiting = false;
    int calls = 0;
    const DecoderFunctions* real = nullptr;
};
LibraryGate g_gate;

int GatedGetOneFrameRef(void* ctx, const unsigned char* data, int length, H264DecFrame* out)
{
    {
        std::unique_lock<std::mutex> l(g_gate.m);
        ++g_gate.calls;
        if (g_gate.closed) {
            g_gate.waiting = true;
            g_gate.cv.notify_all();
            g_gate.cv.wait_for(l, 10s, [] { return !g_gate.closed; });
        }
    }
    return g_gate.real->GetOneFrameRef(ctx, data, length, out);
}

void SetGate(bool closed)
{
    {
        std::lock_guard<std::mutex> l(g_gate.m);
        g_gate.closed = closed;
        g_gate.waiting = false;
    }
    g_gate.cv.notify_all();
}

int GateCalls()
{
    std::lock_guard<std::mutex> l(g_gate.m);
    return g_gate.calls;
}

} // namespace

// The catch-up with real pictures: a backlog of three groups and more goes
// straight to the newest key picture; a backlog of pictures that predict
// from each other is decoded whole. Either way the tile ends on the newest
// picture as encoded: a picture decoded without its reference would not be.
TEST_F(ChannelDecoderTest, RealLibraryCatchesUpToTheNewestPictureAsEncoded)
{
    if (!teststreams::HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    DecoderLibrary lib;
    ASSERT_TRUE(lib.Load());
    ASSERT_TRUE(lib.Functions()->HasFrameRef());
    std::vector<teststreams::Picture> pics;
    for (int i = 0; i < 24; ++i)
        pics.push_back(teststreams::MakePicture(352, 240, i));
    const auto recs = teststreams::EncodeX264(pics, 6); // key pictures 0, 6, 12, 18
    ASSERT_EQ(recs.size(), pics.size());
    for (std::size_t i = 0; i < recs.size(); ++i)
        ASSERT_EQ(recs[i].key, i % 6 == 0) << i;
    g_gate.real = lib.Functions();
    g_gate.calls = 0;
    DecoderFunctions gated = *lib.Functions();
    gated.GetOneFrameRef = GatedGetOneFrameRef;
    FakeDisplay dd(true);
    host.display = &dd;
    host.library = &gated;
    auto feed = [&](std::size_t i) {
        auto r = std::make_unique<MediaRecord>();
        r->info.nPicKind = recs[i].key ? 1 : 0;
        r->info.nWidth = 352;
        r->info.nHeight = 240;
        r->info.nSequence = 1;
        r->info.nFrameBytes = std::uint32_t(FRAME_HEADER_SIZE + recs[i].bytes.size());
        r->data.assign(FRAME_HEADER_SIZE, 0);
        r->data.insert(r->data.end(), recs[i].bytes.begin(), recs[i].bytes.end());
        ASSERT_TRUE(dec->Feed(std::move(r)));
    };
    auto shows = [&](std::size_t i) {
        std::lock_guard<std::mutex> l(dd.PictureLock(2)); // held while a picture is copied in
        return teststreams::Psnr(dd.Buffer().data(), pics[i].Y(), std::size_t(352) * 240) > 35.0;
    };
    // A backlog from picture `from` to `to`, queued while `from` is in the library.
    auto backlog = [&](std::size_t from, std::size_t to) {
        SetGate(true);
        feed(from);
        ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(g_gate.m); return g_gate.waiting; }));
        for (std::size_t i = from + 1; i <= to; ++i)
            feed(i);
        SetGate(false);
        ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty() && shows(to); }));
    };
    Start();
    feed(0);
    ASSERT_TRUE(WaitFor([&] { return dd.Draws() == 1; }));
    EXPECT_TRUE(shows(0));

    // 1 in hand, 2..19 waiting: 2..17 are dropped, 18 (the newest key
    // picture) and 19 decoded and shown.
    backlog(1, 19);
    EXPECT_EQ(GateCalls(), 4);
    EXPECT_EQ(dd.Draws(), 3);

    // 20 in hand, 21..23 waiting, no key picture among them, at a rate
    // whose display paints only one behind the newest: all decoded, the
    // newest two shown.
    dd.paintBehind = 1;
    backlog(20, 23);
    EXPECT_EQ(GateCalls(), 8);
    EXPECT_EQ(dd.Draws(), 5);
    Stop(); // before the local display goes
    EXPECT_TRUE(shows(23));
    host.display = nullptr;
}

#include "video/DisplayDlg.h"
#include "video/DisplayHost.h"

// The decoder against the real library and the real display window: the
// picture lands in the tile's buffer, the tile gets its size and title.
TEST_F(ChannelDecoderTest, RealLibraryIntoTheDisplayWindow)
{
    if (!teststreams::HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    DecoderLibrary lib;
    ASSERT_TRUE(lib.Load());
    CDisplayDlg window(nullptr);
    window.InitRendering(16);
    window.SetDirectDrawMode(true);
    window.SetDisplayMode(1);
    host.display = &window;
    host.library = lib.Functions();
    host.connection = false; // live view without a connection: no flags, no speaker icon

    std::vector<teststreams::Picture> pics;
    for (int i = 0; i < 6; ++i)
        pics.push_back(teststreams::MakePicture(704, 480, i));
    const auto recs = teststreams::EncodeX264(pics, 6);
    Start();
    for (std::size_t i = 0; i < recs.size(); ++i) {
        auto r = std::make_unique<MediaRecord>();
        r->info.nPicKind = recs[i].key ? 1 : 0;
        r->info.nWidth = 704;
        r->info.nHeight = 480;
        r->info.nSequence = 3;
        r->info.nFrameBytes = std::uint32_t(FRAME_HEADER_SIZE + recs[i].bytes.size());
        r->data.assign(FRAME_HEADER_SIZE, 0);
        r->data.insert(r->data.end(), recs[i].bytes.begin(), recs[i].bytes.end());
        ASSERT_TRUE(dec->Feed(std::move(r)));
    }
    ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty(); }));
    Stop(); // the last record has been handled once the thread has ended

    int w = 0, h = 0;
    window.GetPictureSize(2, &w, &h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 480);
    // The buffer holds the picture as the library wrote it: the first field
    // (the source's even lines) in its upper half.
    const unsigned char* y = window.GetPictureBuffer(2);
    const teststreams::Picture& last = pics.back();
    std::vector<std::uint8_t> got, want;
    for (int line = 0; line < 480; line += 2) {
        got.insert(got.end(), y + line / 2 * 704, y + line / 2 * 704 + 704);
        want.insert(want.end(), last.Y() + line * 704, last.Y() + line * 704 + 704);
    }
    EXPECT_GT(teststreams::Psnr(got.data(), want.data(), got.size()), 35.0);
    std::uint16_t active = 0;
    window.GetActiveMask(&active);
    EXPECT_TRUE(active & (1u << 2));
}

// A library that hands its planar pictures out serves the RGB path too: the
// tile shows the second field (the RGB path's field choice) and the picture
// saved from the tile is that field's lines twice; the YUV path keeps the
// first field.
TEST_F(ChannelDecoderTest, BothPathsTakeHandedOutPicturesWithTheirOwnFieldChoice)
{
    if (!teststreams::HaveX264())
        GTEST_SKIP() << "no libx264 encoder";
    DecoderLibrary lib;
    ASSERT_TRUE(lib.Load());
    ASSERT_TRUE(lib.Functions()->HasFrameRef());
    std::vector<teststreams::Picture> pics;
    for (int i = 0; i < 4; ++i)
        pics.push_back(teststreams::MakePicture(704, 480, i, true)); // odd lines darker
    const auto recs = teststreams::EncodeX264(pics, 4, true);
    const teststreams::Picture& last = pics.back();
    for (bool yuv : {true, false}) {
        SCOPED_TRACE(yuv);
        CDisplayDlg window(nullptr);
        window.InitRendering(16);
        window.SetDirectDrawMode(yuv);
        window.SetDisplayMode(1);
        ASSERT_EQ(window.GetPictureKind(), yuv ? PictureKind::Yuv : PictureKind::Rgb);
        host.display = &window;
        host.library = lib.Functions();
        host.connection = false;
        host.deinterlace = 0; // one field shown, its lines twice
        Start();
        for (const auto& rec : recs) {
            auto r = std::make_unique<MediaRecord>();
            r->info.nPicKind = rec.key ? 1 : 0;
            r->info.nWidth = 704;
            r->info.nHeight = 480;
            r->info.nSequence = 3;
            r->info.nFrameBytes = std::uint32_t(FRAME_HEADER_SIZE + rec.bytes.size());
            r->data.assign(FRAME_HEADER_SIZE, 0);
            r->data.insert(r->data.end(), rec.bytes.begin(), rec.bytes.end());
            ASSERT_TRUE(dec->Feed(std::move(r)));
        }
        ASSERT_TRUE(WaitFor([&] { return dec->IsQueueEmpty(); }));
        Stop();

        SavedPicture saved;
        ASSERT_TRUE(window.CopyPictureForSave(2, saved));
        ASSERT_TRUE(saved.yuv); // planar, whichever path
        ASSERT_EQ(saved.picture.size(), YuvPictureBytes(704, 480));
        // Saved line pairs 2k, 2k+1 both hold source line 2k (YUV path: the
        // first field) or 2k+1 (RGB path: the second).
        std::vector<std::uint8_t> even, odd, want;
        for (int line = 0; line < 480; line += 2) {
            const std::uint8_t* s = saved.picture.data() + std::size_t(line) * 704;
            even.insert(even.end(), s, s + 704);
            odd.insert(odd.end(), s + 704, s + 2 * 704);
            const std::uint8_t* src = last.Y() + std::size_t(line + (yuv ? 0 : 1)) * 704;
            want.insert(want.end(), src, src + 704);
        }
        EXPECT_EQ(even, odd);
        EXPECT_GT(teststreams::Psnr(even.data(), want.data(), even.size()), 35.0);
        host.display = nullptr;
    }
}
