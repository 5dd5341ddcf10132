// The clocks of the main window: "time + settings -> glyphs" as a pure
// function over a table, the clock thread (what it reads, when it asks for a
// repaint, how it stops) and the painting of the glyphs.
#include "platform/Dc.h"
#include "platform/Resources.h"
#include "ui/ClockDisplay.h"
#include "ui/ClockFace.h"

#include "support/ClockStrips.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Glyph frames as text: digits, 'A' AM, 'P' PM, ':' colon, '_' blank, '-' dash.
std::string Frames(const std::vector<ClockGlyph>& glyphs, unsigned strip)
{
    // Keeps only the given strip's glyphs, in order. Mark frames 0..2 map to A, P and blank.
    // Frames 0..9 elsewhere are digits. Large time frames 10..13 are A, P, colon and blank, and
    // small time frames 10..11 are colon and blank. Frame 10 on any other strip is a dash, and any
    // other frame is '?'.
    std::string s;
    for (const ClockGlyph& g : glyphs) {
        if (g.strip != strip)
            continue;
        char c = '?';
        // The mark strip is tested first because its frames 0..2 are not digits.
        if (strip == CLOCK_MARK_SMALL)
            c = g.frame >= 0 && g.frame <= 2 ? "AP_"[g.frame] : '?';
        else if (g.frame >= 0 && g.frame <= 9)
            c = char('0' + g.frame);
        else if (strip == CLOCK_TIME_LARGE && g.frame <= 13)
            c = "AP:_"[g.frame - 10];
        else if (strip == CLOCK_TIME_SMALL && g.frame <= 11)
            c = ":_"[g.frame - 10];
        else if (g.frame == 10)
            c = '-';
        s += c;
    }
    return s;
}

} // namespace

TEST(ClockFace, TimeAndSettingsGiveTheGlyphs)
{
    // Hour system 0 gives a 12-hour clock with an A or P mark, and the other values shown (1 and
    // 7) give 24 hours. Date formats 0, 1 and 2 order the date parts differently, and 3 or -1 give
    // no date row.
    struct Case {
        std::int64_t time;
        int hourSystem, dateFormat;
        const char* liveTime;     // mark, hours, colon, minutes, colon, seconds
        const char* date;         // either clock; "" = no date row
        const char* playbackMark; // small strip: A, P or _
        const char* playbackTime;
    } cases[] = {
        {1236384309, 0, 0, "A12:05:09", "2009-03-07", "A", "12:05:09"}, // 00:05:09: midnight hour
        {1236418200, 0, 0, "A_9:30:00", "2009-03-07", "A", "_9:30:00"},
        {1236427200, 0, 0, "P12:00:00", "2009-03-07", "P", "12:00:00"}, // noon
        {1236433500, 0, 0, "P_1:45:00", "2009-03-07", "P", "_1:45:00"},
        {1236456600, 0, 0, "P_8:10:00", "2009-03-07", "P", "_8:10:00"},
        {1236463200, 0, 0, "P10:00:00", "2009-03-07", "P", "10:00:00"},
        {1236470399, 0, 0, "P11:59:59", "2009-03-07", "P", "11:59:59"},
        {1236384309, 1, 0, "_00:05:09", "2009-03-07", "_", "00:05:09"}, // 24-hour clock
        {1236470399, 7, 0, "_23:59:59", "2009-03-07", "_", "23:59:59"},
        {1236384309, 1, 1, "_00:05:09", "03-07-2009", "_", "00:05:09"},
        {1236384309, 1, 2, "_00:05:09", "07-03-2009", "_", "00:05:09"},
        {1236384309, 1, 3, "_00:05:09", "", "_", "00:05:09"},
        {1236384309, 1, -1, "_00:05:09", "", "_", "00:05:09"},
        {-5, 0, 0, "A12:00:00", "1970-01-01", "A", "12:00:00"},        // negative: the start of 1970
        {951868799, 1, 0, "_23:59:59", "2000-02-29", "_", "23:59:59"},
        {2147483648LL, 1, 0, "_03:14:08", "2038-01-19", "_", "03:14:08"}, // past the signed 32-bit range
        {2214135900LL, 0, 2, "P_1:45:00", "29-02-2040", "P", "_1:45:00"},
        {4294967295LL, 1, 0, "_06:28:15", "2106-02-07", "_", "06:28:15"}, // the last unsigned time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " hours " << c.hourSystem << " date " << c.dateFormat);
        // Both clocks are built from the same fields computed from seconds. The live clock uses
        // the large strips, and the playback clock the small ones plus a separate mark strip.
        const ClockFields f = ClockFieldsFromSeconds(c.time);
        const auto live = ClockGlyphs(CLOCK_LIVE, f, c.hourSystem, c.dateFormat);
        EXPECT_EQ(Frames(live, CLOCK_TIME_LARGE), c.liveTime);
        EXPECT_EQ(Frames(live, CLOCK_DATE_LARGE), c.date);
        const auto play = ClockGlyphs(CLOCK_PLAYBACK, f, c.hourSystem, c.dateFormat);
        EXPECT_EQ(Frames(play, CLOCK_MARK_SMALL), c.playbackMark);
        EXPECT_EQ(Frames(play, CLOCK_TIME_SMALL), c.playbackTime);
        EXPECT_EQ(Frames(play, CLOCK_DATE_SMALL), c.date);
    }
}

TEST(ClockFace, GlyphPlaces)
{
    const ClockFields f = ClockFieldsFromSeconds(1236384309);
    // Checks that every glyph of the strip shares one top, bottom and width, and returns their
    // lefts in order.
    auto lefts = [](const std::vector<ClockGlyph>& g, unsigned strip, int top, int bottom, int width) {
        std::vector<int> out;
        for (const ClockGlyph& x : g)
            if (x.strip == strip) {
                EXPECT_EQ(x.rc.top, top);
                EXPECT_EQ(x.rc.bottom, bottom);
                EXPECT_EQ(x.rc.Width(), width);
                out.push_back(x.rc.left);
            }
        return out;
    };
    const auto live = ClockGlyphs(CLOCK_LIVE, f, 0, 0);
    // The large time glyphs touch without overlap: 66 + 13k for k = 0..8.
    EXPECT_EQ(lefts(live, CLOCK_TIME_LARGE, 643, 661, 13), (std::vector<int>{66, 79, 92, 105, 118, 131, 144, 157, 170}));
    EXPECT_EQ(lefts(live, CLOCK_DATE_LARGE, 663, 674, 7),
              (std::vector<int>{111, 118, 125, 132, 139, 146, 153, 160, 167, 174}));
    for (int format : {0, 1}) {
        const auto play = ClockGlyphs(CLOCK_PLAYBACK, f, 0, format);
        EXPECT_EQ(lefts(play, CLOCK_MARK_SMALL, 632, 641, 18), std::vector<int>{518});
        // Small glyphs are 7 wide but their steps alternate between 7 and 6 (538, 545, 551), so
        // some neighbours overlap by a pixel.
        EXPECT_EQ(lefts(play, CLOCK_TIME_SMALL, 632, 641, 7),
                  (std::vector<int>{538, 545, 551, 557, 564, 570, 576, 583}));
        const std::vector<int> yearFirst = {600, 607, 614, 621, 627, 633, 640, 646, 652, 659};
        const std::vector<int> yearLast = {600, 607, 613, 619, 626, 632, 638, 645, 652, 659};
        // Where the year sits changes which steps are narrow, so the two orders give different
        // middle lefts.
        EXPECT_EQ(lefts(play, CLOCK_DATE_SMALL, 632, 641, 7), format == 0 ? yearFirst : yearLast);
    }
}

namespace {

// The settings are atomics because the clock thread reads them while the test changes them. The
// repaint list is guarded by m for the same reason.
struct FakeMain : ClockHost {
    std::atomic<int> displayMode{0};
    std::atomic<int> hourSystem{1};
    std::atomic<int> dateFormat{0};
    std::mutex m;
    std::vector<platform::Rect> invalidated;

    int GetClockDisplayMode() override { return displayMode; }
    int GetClockHourSystem() override { return hourSystem; }
    int GetClockDateFormat() override { return dateFormat; }
    void InvalidateClock(const platform::Rect& rc) override
    {
        std::lock_guard<std::mutex> l(m);
        invalidated.push_back(rc);
    }
    std::size_t Invalidations()
    {
        std::lock_guard<std::mutex> l(m);
        return invalidated.size();
    }
    platform::Rect LastInvalidated()
    {
        std::lock_guard<std::mutex> l(m);
        return invalidated.empty() ? platform::Rect() : invalidated.back();
    }
    // The area repainted from the n-th request on.
    QRegion InvalidatedFrom(std::size_t n)
    {
        std::lock_guard<std::mutex> l(m);
        QRegion r;
        for (std::size_t i = n; i < invalidated.size(); ++i)
            r += invalidated[i].ToQRect();
        return r;
    }
};

// A 1 ms tick keeps the thread quick, and a fixed now makes the PC time predictable.
CClockDisplay::Options FastTicks(std::time_t pcNow)
{
    CClockDisplay::Options o;
    o.tick = 1ms;
    o.now = [pcNow] { return pcNow; };
    return o;
}

} // namespace

TEST(ClockDisplay, LiveClockShowsThePcTimeUntilPicturesComeThenTheirTime)
{
    FakeMain main;
    const std::time_t pc = 1500000000;
    CClockDisplay clock(&main, CLOCK_LIVE, FastTicks(pc));
    // Before any picture time arrives, the live clock shows the fixed PC time in local fields with
    // the host's first settings: 24-hour, date format 0.
    const auto pcGlyphs = ClockGlyphs(CLOCK_LIVE, ClockFieldsLocal(pc), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return clock.GetGlyphs() == pcGlyphs; }));
    EXPECT_EQ(main.LastInvalidated(), ClockGlyphBounds(pcGlyphs));

    // Live view: the time of the last picture, 12-hour clock, no date. The
    // clock may tick between these changes and repaint in steps.
    const std::size_t before = main.Invalidations();
    // The thread may see these four changes in any order, so the test only waits for the final
    // glyphs.
    clock.m_nTime = 2214135900LL;
    main.displayMode = 1;
    main.hourSystem = 0;
    main.dateFormat = 3;
    const auto pictureGlyphs = ClockGlyphs(CLOCK_LIVE, ClockFieldsFromSeconds(2214135900LL), 0, 3);
    ASSERT_TRUE(WaitFor([&] { return clock.GetGlyphs() == pictureGlyphs; }));
    // The repaints cover the date row that went away.
    EXPECT_TRUE((QRegion(ClockGlyphBounds(pcGlyphs).ToQRect()) - main.InvalidatedFrom(before)).isEmpty());

    // Nothing changes: no more repaints.
    const std::size_t n = main.Invalidations();
    // The thread id is non-zero while the thread runs. DestroyWindow must reset it to zero and
    // stop further repaint requests.
    const std::uint32_t id = clock.m_dwThreadId;
    EXPECT_NE(id, 0u);
    clock.DestroyWindow();
    EXPECT_EQ(clock.m_dwThreadId.load(), 0u);
    EXPECT_EQ(main.Invalidations(), n);
}

TEST(ClockDisplay, NegativePlaybackTimeShowsTheStartOf1970AndHoldsZero)
{
    FakeMain main;
    main.hourSystem = 0;
    CClockDisplay clock(&main, CLOCK_PLAYBACK, FastTicks(0));
    clock.m_nTime = -5;
    const auto glyphs = ClockGlyphs(CLOCK_PLAYBACK, ClockFieldsFromSeconds(0), 0, 0);
    // Both conditions must hold: the negative time has been replaced by 0 and the glyphs show
    // second 0.
    ASSERT_TRUE(WaitFor([&] { return clock.m_nTime.load() == 0 && clock.GetGlyphs() == glyphs; }));
    EXPECT_EQ(Frames(glyphs, CLOCK_TIME_SMALL), "12:00:00");
}

TEST(ClockDisplay, DestroyWindowRightAfterConstructionEndsTheThread)
{
    for (int i = 0; i < 20; ++i) {
        FakeMain main;
        // i % 2 alternates the mode between 0 and 1 over 20 rounds of destroying right after
        // construction.
        CClockDisplay clock(&main, std::uint8_t(i % 2), FastTicks(0));
        EXPECT_TRUE(clock.DestroyWindow());
        EXPECT_EQ(clock.m_dwThreadId.load(), 0u);
    }
}

TEST(ClockDisplay, PaintsEachGlyphFromItsStripFrame)
{
    // Each strip frame is painted in its own colour, so a pixel tells which strip and frame was
    // drawn.
    InstallFrameCodedClockStrips();
    for (std::uint8_t mode : {CLOCK_LIVE, CLOCK_PLAYBACK}) {
        SCOPED_TRACE(int(mode));
        FakeMain main;
        main.displayMode = 2;
        main.hourSystem = 0;
        CClockDisplay clock(&main, mode, FastTicks(0));
        clock.m_nTime = 1236433500; // 13:45:00, PM
        const auto glyphs = ClockGlyphs(mode, ClockFieldsFromSeconds(1236433500), 0, 0);
        ASSERT_TRUE(WaitFor([&] { return clock.GetGlyphs() == glyphs; }));
        // The thread is stopped first, so the glyphs cannot change while Paint runs.
        clock.DestroyWindow();
        QImage face(928, 698, QImage::Format_RGB32);
        // Black fill: any pixel Paint does not touch stays black, as checked at (0, 0).
        face.fill(Qt::black);
        {
            platform::Dc dc(&face);
            clock.Paint(dc);
        }
        for (const ClockGlyph& g : glyphs) {
            // The playback separators overlap their neighbours by a pixel: look at the middle.
            const int x = (g.rc.left + g.rc.right) / 2, y = (g.rc.top + g.rc.bottom) / 2;
            EXPECT_EQ(face.pixel(x, y), ClockGlyphColour(g.strip, g.frame)) << g.strip << " frame " << g.frame;
            // The bottom-left pixel of each glyph must match too, comparing only the RGB bits, so
            // the glyph fills its rectangle to the edges.
            EXPECT_EQ(face.pixel(g.rc.left, g.rc.bottom - 1) & 0xFFFFFF, ClockGlyphColour(g.strip, g.frame) & 0xFFFFFF);
        }
        EXPECT_EQ(face.pixel(0, 0), qRgb(0, 0, 0));
    }
    // Removes the strips installed by InstallFrameCodedClockStrips.
    platform::Resources::Instance().RemoveOverrides();
}
