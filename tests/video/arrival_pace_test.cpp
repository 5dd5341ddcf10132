// A live channel's pace: the cadence of the stream it is in now, through
// stalls and their bursts, silences, new streams, changes of rate and jitter.
#include "video/ArrivalPace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A stream's arrivals on a clock of its own; `check` sees the cadence (ms)
// after each arrival of a phase, numbered from 0 within the phase.
struct Stream {
    using Check = std::function<void(int, double)>;
    ArrivalPace pace;
    Clock::time_point now{Clock::duration(1)};
    bool newStream = false; // the next arrival starts a new stream
    std::minstd_rand random{7};

    double CadenceMs() const { return std::chrono::duration<double, std::milli>(pace.Cadence()).count(); }
    void Arrive(Clock::time_point at, int i, const Check& check)
    {
        now = at;
        const std::uint64_t number = pace.Note(now, std::exchange(newStream, false)).number;
        EXPECT_EQ(number, pace.Count());
        if (check)
            check(i, CadenceMs());
    }
    // n pictures at fps, each up to jitterMs late (the order kept), the first
    // one interval after the last arrival.
    void Steady(int fps, int n, int jitterMs = 0, const Check& check = {})
    {
        const Clock::time_point start = now;
        Clock::time_point last = now;
        for (int i = 0; i < n; ++i) {
            const auto due = start + std::chrono::microseconds(std::int64_t(i + 1) * 1000000 / fps);
            const auto late = std::chrono::microseconds(std::uniform_int_distribution<int>(0, jitterMs * 1000)(random));
            last = std::max(last, due + late);
            Arrive(last, i, check);
        }
    }
    // Nothing for `stall`, then the pictures it held back a millisecond apart.
    void Stall(int fps, Clock::duration stall, const Check& check = {})
    {
        const int missed = int(stall / std::chrono::microseconds(1000000 / fps));
        now += stall;
        for (int i = 0; i < missed; ++i)
            Arrive(now + 1ms, i, check);
    }
};

double IntervalMs(int fps) { return 1000.0 / fps; }

} // namespace

TEST(ArrivalPace, TheCadenceIsTheStreamsIntervalSteadyJitteredAndThroughAStallsBurst)
{
    for (int fps : {2, 7, 15, 30}) {
        const double interval = IntervalMs(fps);
        for (auto stall : {1000ms, 2000ms}) {
            SCOPED_TRACE(testing::Message() << fps << " a second, stall " << stall.count() << " ms");
            Stream s;
            s.Steady(fps, 40, 0, [&](int i, double c) {
                if (i < 8) {
                    EXPECT_EQ(c, 0) << i; // no cadence before eight intervals
                } else {
                    EXPECT_NEAR(c, interval, 0.01) << i;
                }
            });
            // A burst that only delivers what a stall held back never makes
            // the stream look faster than it is, nor does the stream after it.
            const auto neverFaster = [&](int i, double c) { EXPECT_GE(c, 0.75 * interval) << i; };
            s.Stall(fps, stall, neverFaster);
            s.Steady(fps, 200, 0, [&](int i, double c) {
                neverFaster(i, c);
                if (i >= ArrivalPace::kShortWindow) {
                    EXPECT_NEAR(c, interval, 0.1 * interval) << i;
                }
            });
        }
        // A network that delays each picture by up to 100 ms, the order kept.
        SCOPED_TRACE(testing::Message() << fps << " a second, jitter 100 ms");
        Stream j;
        // Never judged much faster than it is (at thirty a second nothing is
        // faster), and at thirty a second three pictures bunched together
        // still lie within 150 ms of the stream's cadence.
        j.Steady(fps, 300, 100, [&](int i, double c) {
            if (i >= ArrivalPace::kShortWindow) {
                EXPECT_GE(c, interval * (fps >= 30 ? 0 : 0.75)) << i;
                EXPECT_LE(c, fps >= 30 ? 50 : 1.3 * interval) << i;
            }
        });
    }
}

TEST(ArrivalPace, ASilenceOrANewStreamDoesNotCountAndAChangeOfRateIsFollowedWithinAWindow)
{
    struct Case {
        int from, to;              // pictures a second before and after
        std::chrono::seconds quiet; // a silence between them
        bool newStream;            // the stream after it is flagged as new
    };
    const Case cases[] = {
        {30, 30, 10s, false}, {30, 30, 30s, false}, {7, 7, 10s, false}, {2, 2, 30s, false}, // back from off the page
        {30, 30, 10s, true},  {7, 30, 10s, true},   {30, 2, 10s, true},                     // a new stream
        {2, 30, 0s, false},   {7, 30, 0s, false},   {15, 30, 0s, false},                    // faster
        {30, 2, 0s, false},   {30, 7, 0s, false},   {30, 15, 0s, false},                    // slower
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to << " a second, " << k.quiet.count()
                                        << " s of silence" << (k.newStream ? ", a new stream" : ""));
        const double before = IntervalMs(k.from), after = IntervalMs(k.to);
        Stream s;
        s.Steady(k.from, 200);
        s.now += k.quiet;
        s.newStream = k.newStream;
        s.Steady(k.to, 60, 0, [&](int i, double c) {
            // The silence never counts; a change of rate, or a new stream, is
            // followed within a window.
            if (k.from == k.to || i >= ArrivalPace::kShortWindow) {
                EXPECT_NEAR(c, after, 0.01) << i;
            }
            // Never judged faster than the stream: a slower one is followed
            // at once at a new start, within half a window after a gap.
            if (i >= (k.newStream ? 1 : ArrivalPace::kShortWindow / 2)
                && (k.to > k.from || k.quiet > 0s || after >= 3 * before)) {
                EXPECT_GE(c, 0.99 * after) << i;
            }
        });
    }
}
