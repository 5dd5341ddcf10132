// Live view from the decoders to the screen: real decoders decode an encoded
// stream into the display window, whose ticks paint the tiles, while the
// streams change as a recorder's do (a rate that falls, a stall with or
// without its burst, video loss that ends, live after a playback's steps).
// The arrivals are timed by a clock of the test's own; the decoders and the
// ticks run as in the program. Every picture a decoder shows is painted at
// the tick after it is shown (where several came at once, the newest of
// them), and no tile stands still longer than its stream's interval allows.
#include "h264dec/StreamMaker.h"
#include "video/ChannelDecoder.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayDlg.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Clock::time_point g_now;
Clock::time_point TestNow() { return g_now; }

// The display window, telling which live pictures the decoders showed on it
// and which of them it painted.
class PaceDisplay : public CDisplayDlg {
public:
    using CDisplayDlg::CDisplayDlg;
    void UpdateTile(int channel, const TileUpdate& u, CDecodedFrame frame) override
    {
        CDisplayDlg::UpdateTile(channel, u, std::move(frame));
        if (u.arrival != 0 && channel >= 0 && channel < 16) {
            std::lock_guard<std::mutex> lock(m_m);
            m_shown[std::size_t(channel)].push_back(u.arrival);
        }
    }
    std::vector<std::uint64_t> Shown(int channel)
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_shown[std::size_t(channel)];
    }
    bool WasPainted(int channel, std::uint64_t arrival)
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_painted[std::size_t(channel)].count(arrival) != 0;
    }
    std::set<std::uint64_t> Painted(int channel)
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_painted[std::size_t(channel)];
    }

protected:
    void OnTilePainted(int channel, std::uint64_t arrival) override
    {
        if (arrival == 0 || channel < 0 || channel >= 16)
            return;
        std::lock_guard<std::mutex> lock(m_m);
        m_painted[std::size_t(channel)].insert(arrival);
    }

private:
    std::mutex m_m;
    std::array<std::vector<std::uint64_t>, 16> m_shown;
    std::array<std::set<std::uint64_t>, 16> m_painted;
};

// The library's decoding held while a test makes several pictures arrive
// at once: a decoder that took the first of them finishes it only when all
// of them are queued behind it, as when they reach it together.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    const DecoderFunctions* real = nullptr;

    void Pass()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, 10s, [this] { return !closed; });
    }
    void Set(bool close)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            closed = close;
        }
        cv.notify_all();
    }
};
Gate g_gate;

int GatedGetOneFrame(void* ctx, const unsigned char* data, int length, unsigned char* out)
{
    g_gate.Pass();
    return g_gate.real->GetOneFrame(ctx, data, length, out);
}

int GatedGetOneFrameRef(void* ctx, const unsigned char* data, int length, H264DecFrame* out)
{
    g_gate.Pass();
    return g_gate.real->GetOneFrameRef(ctx, data, length, out);
}

class Host : public DecoderHost {
public:
    const DecoderFunctions* GetDecoderLibrary() override { return library; }
    DecoderDisplay* GetDisplay() override { return display; }
    std::string LoadResString(int) override { return "Live"; }
    void ReportDecoderInitError() override {}
    void GetDecoderSnapshot(int, DisplayMode, DecoderSnapshot& out) override { out = DecoderSnapshot{}; }
    void SetClockTime(std::uint32_t) override {}

    const DecoderFunctions* library = nullptr;
    DecoderDisplay* display = nullptr;
};

// What one channel sends for a while.
struct Phase {
    int fps;      // pictures a second (a playback: steps a second)
    int pictures;
    std::chrono::milliseconds quietBefore{0}; // the channel sends nothing before it
    // Playback: a remote playback's pictures; Steps: more of them, stepped
    // one at a time; Burst: what the quiet held back, at once.
    enum Kind { Live, Playback, Steps, Burst } kind = Live;
    bool InPlayback() const { return kind == Playback || kind == Steps; }
};

struct Case {
    std::string name;
    std::vector<std::vector<Phase>> channels; // channel 0, 1, ...
};

bool Pump(const std::function<bool()>& done, std::chrono::milliseconds cap = 5s)
{
    const auto end = Clock::now() + cap;
    while (!done() && Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

class LivePace : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!teststreams::HaveX264())
            return;
        std::vector<teststreams::Picture> pics;
        for (int i = 0; i < 30; ++i)
            pics.push_back(teststreams::MakePicture(352, 240, i));
        s_clip = teststreams::EncodeX264(pics, 30); // one key picture, then pictures that predict
    }

    void SetUp() override
    {
        if (!teststreams::HaveX264())
            GTEST_SKIP() << "no libx264 encoder";
        ASSERT_TRUE(m_lib.Load());
        g_gate.real = m_lib.Functions();
        m_gated = *m_lib.Functions();
        m_gated.GetOneFrame = GatedGetOneFrame;
        if (m_gated.HasFrameRef())
            m_gated.GetOneFrameRef = GatedGetOneFrameRef;
        m_host.library = &m_gated;
    }
    void TearDown() override { Close(); }

    void Open()
    {
        g_now = Clock::now();
        m_display = std::make_unique<PaceDisplay>(nullptr);
        m_display->Create(nullptr);
        m_display->InitRendering(16);
        m_display->SetDisplayFont(13, 700, "Arial Bold");
        ASSERT_TRUE(m_display->SetDirectDrawMode(true));
        m_display->SetLayoutRects(0, 0, 815, 548, 1, platform::RGB(150, 150, 150));
        m_display->SelectLayout(14);
        m_display->SetDisplayMode(DISPLAY_LIVE);
        m_display->SetClock(&TestNow);
        // A held picture is painted only when what held it is over, never for its age.
        m_display->SetPaintHoldLimit(std::chrono::hours(1));
        m_display->show();
        m_host.display = m_display.get();
        m_mode = DISPLAY_LIVE;
    }
    void Close()
    {
        StopDecoders();
        m_display.reset();
    }
    void StartDecoders(int channels)
    {
        for (int c = 0; c < channels; ++c) {
            m_decoders[std::size_t(c)] = std::make_unique<CChannelDecoder>(&m_host, c);
            m_decoders[std::size_t(c)]->SetHiddenLimit(std::chrono::hours(1));
            m_fed[std::size_t(c)] = 0;
        }
    }
    void StopDecoders()
    {
        for (auto& d : m_decoders) {
            if (!d)
                continue;
            d->SetStop();
            EXPECT_TRUE(d->WaitForThreadEnd());
            d->DestroyWindow();
            d.reset();
        }
    }
    // The connection's decoders end with live view or a playback; the next
    // one's decoders start in its display mode.
    void SwitchMode(DisplayMode mode, int channels)
    {
        StopDecoders();
        m_display->SetDisplayMode(mode);
        m_mode = mode;
        StartDecoders(channels);
        // The change is on the screen before the first picture of the new
        // mode comes (the recorder answers a request later).
        Pump([] { return false; }, 50ms);
    }
    void Feed(int channel, bool newStream)
    {
        ChannelState& st = m_state[std::size_t(channel)];
        if (newStream) {
            ++st.sequence;
            st.position = 0; // a new stream starts with a key picture
        }
        const teststreams::Record& rec = s_clip[st.position];
        st.position = (st.position + 1) % s_clip.size();
        auto r = std::make_unique<MediaRecord>();
        r->info.nChannel = std::uint8_t(channel);
        r->info.nPicKind = rec.key ? 1 : 0;
        r->info.nWidth = 352;
        r->info.nHeight = 240;
        r->info.nSequence = st.sequence;
        r->info.nFrameBytes = std::uint32_t(FRAME_HEADER_SIZE + rec.bytes.size());
        r->data.assign(FRAME_HEADER_SIZE, 0);
        r->data.insert(r->data.end(), rec.bytes.begin(), rec.bytes.end());
        ASSERT_TRUE(m_decoders[std::size_t(channel)]->Feed(std::move(r)));
        ++m_fed[std::size_t(channel)];
        ++st.arrivals;
        st.arrivedAt[st.arrivals] = g_now;
    }

    void Run(const Case& k)
    {
        SCOPED_TRACE(k.name);
        Open();
        const int channels = int(k.channels.size());
        for (int c = 0; c < channels; ++c)
            m_state[std::size_t(c)] = ChannelState{};
        StartDecoders(channels);

        // The events of every channel in time order; the phase each belongs to.
        struct Event {
            Clock::duration at;
            int channel;
            bool newStream;
            Phase::Kind kind;
            std::size_t phase;
        };
        std::vector<Event> events;
        for (int c = 0; c < channels; ++c) {
            Clock::duration last{0};
            bool playback = false;
            for (std::size_t p = 0; p < k.channels[std::size_t(c)].size(); ++p) {
                const Phase& ph = k.channels[std::size_t(c)][p];
                const Clock::duration start = last + ph.quietBefore;
                const auto interval = std::chrono::microseconds(1000000 / ph.fps);
                for (int i = 1; i <= ph.pictures; ++i) {
                    const Clock::duration at = ph.kind == Phase::Burst ? start : start + i * interval;
                    // A playback and the live view after it are streams of their own.
                    const bool newStream = i == 1 && ph.InPlayback() != playback;
                    events.push_back({at, c, newStream, ph.kind, p});
                    last = at;
                }
                playback = ph.InPlayback();
            }
        }
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });

        // Which phase each live arrival of a channel belongs to.
        std::array<std::map<std::uint64_t, std::size_t>, 16> phaseOf;
        const Clock::time_point start = g_now;
        for (std::size_t i = 0; i < events.size() && !HasFailure();) {
            std::size_t end = i;
            g_now = start + events[i].at;
            std::array<int, 16> together{};
            std::array<std::size_t, 16> shownBefore{};
            for (int c = 0; c < channels; ++c)
                shownBefore[std::size_t(c)] = m_display->Shown(c).size();
            while (end < events.size() && events[end].at == events[i].at)
                ++end;
            const bool several = end - i > 1;
            g_gate.Set(several);
            for (end = i; end < events.size() && events[end].at == events[i].at; ++end) {
                const Event& e = events[end];
                const DisplayMode mode =
                    e.kind == Phase::Playback || e.kind == Phase::Steps ? DISPLAY_REMOTE_PLAY : DISPLAY_LIVE;
                if (mode != m_mode) {
                    g_gate.Set(false); // the decoders stop
                    SwitchMode(mode, channels);
                    g_gate.Set(several);
                }
                Feed(e.channel, e.newStream);
                ++together[std::size_t(e.channel)];
                if (mode == DISPLAY_LIVE)
                    phaseOf[std::size_t(e.channel)][m_state[std::size_t(e.channel)].arrivals] = e.phase;
            }
            g_gate.Set(false);
            // The decoders have done with what came, and the ticks have
            // painted what they showed.
            ASSERT_TRUE(Pump([&] {
                for (int c = 0; c < channels; ++c)
                    if (m_decoders[std::size_t(c)]->HandledRecords() < m_fed[std::size_t(c)])
                        return false;
                return true;
            }));
            for (int c = 0; c < channels; ++c) {
                const std::vector<std::uint64_t> shown = m_display->Shown(c);
                std::vector<std::uint64_t> due(shown.begin() + std::ptrdiff_t(shownBefore[std::size_t(c)]),
                                               shown.end());
                if (together[std::size_t(c)] > 1 && !due.empty())
                    due.erase(due.begin(), due.end() - 1); // several at once: the newest
                for (std::uint64_t a : due)
                    EXPECT_TRUE(Pump([&] { return m_display->WasPainted(c, a); }, 3s))
                        << "channel " << c << ": arrival " << a << " at "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(events[i].at).count()
                        << " ms was shown and not painted";
            }
            i = end;
        }

        // No tile stood still longer than its stream's interval and a bit:
        // within a phase, and from a phase into the ones that follow it
        // without a pause (a stream that turned slower).
        for (int c = 0; c < channels && !HasFailure(); ++c) {
            const std::set<std::uint64_t> painted = m_display->Painted(c);
            const ChannelState& st = m_state[std::size_t(c)];
            std::uint64_t before = 0;
            for (std::uint64_t a : painted) {
                const auto it = phaseOf[std::size_t(c)].find(a);
                if (it == phaseOf[std::size_t(c)].end())
                    continue;
                const Phase& ph = k.channels[std::size_t(c)][it->second];
                bool follows = before != 0;
                for (std::size_t p = follows ? phaseOf[std::size_t(c)][before] + 1 : 0; follows && p <= it->second; ++p)
                    follows = k.channels[std::size_t(c)][p].quietBefore == 0ms;
                if (follows) {
                    const auto still = st.arrivedAt.at(a) - st.arrivedAt.at(before);
                    EXPECT_LE(still, std::chrono::microseconds(1000000 / ph.fps) + 60ms)
                        << "channel " << c << ": still from arrival " << before << " to " << a;
                }
                before = a;
            }
        }
        Close();
    }

    struct ChannelState {
        std::int32_t sequence = 1;
        std::size_t position = 0;
        std::uint64_t arrivals = 0;
        std::map<std::uint64_t, Clock::time_point> arrivedAt;
    };

    static inline std::vector<teststreams::Record> s_clip;
    DecoderLibrary m_lib;
    DecoderFunctions m_gated;
    Host m_host;
    std::unique_ptr<PaceDisplay> m_display;
    std::array<std::unique_ptr<CChannelDecoder>, 16> m_decoders;
    std::array<std::uint64_t, 16> m_fed{};
    std::array<ChannelState, 16> m_state{};
    DisplayMode m_mode = DISPLAY_LIVE;
};

} // namespace

TEST_F(LivePace, AStreamThatTurnsSlowerIsPaintedFromItsFirstSlowPicture)
{
    // A recorder shares its frame budget out anew: a channel's rate falls
    // without a new live request, alone on its connection or beside another
    // channel that goes on.
    const int rates[][2] = {{30, 2}, {30, 3}, {15, 2}, {7, 2}};
    for (const auto& r : rates) {
        const std::vector<Phase> change = {{r[0], 2 * r[0]}, {r[1], 3 * r[1]}};
        for (bool others : {false, true}) {
            Case k{std::to_string(r[0]) + " -> " + std::to_string(r[1]) + (others ? ", beside 30" : ", alone"),
                   {change}};
            if (others)
                k.channels.push_back({{30, 5 * 30}});
            Run(k);
        }
    }
}

TEST_F(LivePace, LiveAfterAPlaybacksStepsStartsWithNothingHeld)
{
    // Live view, a playback of the archive paused and stepped a picture at a
    // time, then live view again.
    for (int fps : {2, 7, 30})
        for (int steps : {1, 3, 5}) {
            Case k{"live at " + std::to_string(fps) + " after " + std::to_string(steps) + " steps",
                   {{{fps, 2 * fps},
                     {fps, 2 * fps, 1s, Phase::Playback},
                     {1, steps, 1s, Phase::Steps},
                     {fps, 2 * fps, 1s}}}};
            Run(k);
        }
}

TEST_F(LivePace, AStallOrVideoLossThatEndsIsPaintedAsItEnds)
{
    const Case cases[] = {
        // A second's stall of a channel alone, then the pictures it held back
        // at once, or the stream merely going on.
        {"30, a 1-s stall with its burst", {{{30, 60}, {30, 30, 1s, Phase::Burst}, {30, 30}}}},
        {"7, a 1-s stall with its burst", {{{7, 14}, {7, 7, 1s, Phase::Burst}, {7, 14}}}},
        {"30, a 1-s stall without its burst", {{{30, 60}, {30, 60, 1s}}}},
        {"2, a 1-s stall without its burst", {{{2, 6}, {2, 6, 1s}}}},
        // The whole connection stalls: both channels' bursts come together.
        {"30 and 15, a 1-s stall with its burst",
         {{{30, 60}, {30, 30, 1s, Phase::Burst}, {30, 30}}, {{15, 30}, {15, 15, 1s, Phase::Burst}, {15, 15}}}},
        // Video loss of five seconds ends on a channel alone.
        {"7, video loss ends", {{{7, 14}, {7, 21, 5s}}}},
        {"30, video loss ends", {{{30, 60}, {30, 60, 5s}}}},
    };
    for (const Case& k : cases)
        Run(k);
}
