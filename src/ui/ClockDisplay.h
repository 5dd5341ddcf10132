#pragma once
// CClockDisplay: one clock of the main window, the live clock (mode 0) or a
// playback clock (mode 1). It is not a window: its own thread works out, ten
// times a second, which glyphs the clock shows and asks the main window to
// repaint the clock's place when they changed; the main window's paint (on the
// UI thread) draws them with Paint.
//
// The time shown is written into m_nTime by whoever owns the pictures (channel
// decoders, the connection, the local playback engine), from any thread. It
// holds seconds since 1970 of the recorder's wall clock; the recorder's
// unsigned 32-bit times stay positive here, so dates after 2038 show right.
//
// The live clock shows m_nTime while the display window shows pictures
// (DisplayMode > 0) and the PC's local time otherwise; a playback clock always
// shows m_nTime. A negative time shows (and becomes) 1970-01-01 00:00:00.
//
// Threads: construct, Paint and DestroyWindow on the UI thread; DestroyWindow
// returns once the clock thread has ended (the thread never waits for the UI
// thread, so this cannot deadlock). Delete only after DestroyWindow.
#include "platform/Gdi.h"
#include "ui/ClockFace.h"
#include "ui/SkinHelper.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform { class Dc; }

// What a clock needs of the main window. Called from the clock thread.
class ClockHost {
public:
    virtual ~ClockHost() = default;
    // The display window's DisplayMode (0 idle, 1 live, 2 remote, 3 local
    // playback); 0 while there is no display window.
    virtual int GetClockDisplayMode() = 0;
    // The HourSystem and DateFormat settings.
    virtual int GetClockHourSystem() = 0;
    virtual int GetClockDateFormat() = 0;
    // Queues a repaint of `rc` (client coordinates) on the UI thread.
    virtual void InvalidateClock(const platform::Rect& rc) = 0;
};

class CClockDisplay {
public:
    // Injected for tests: the tick and the PC's clock (defaults: the program's).
    struct Options {
        std::chrono::milliseconds tick{100};
        std::function<std::time_t()> now;
    };

    CClockDisplay(ClockHost* mainDlg, std::uint8_t mode);
    CClockDisplay(ClockHost* mainDlg, std::uint8_t mode, Options options);
    ~CClockDisplay();
    CClockDisplay(const CClockDisplay&) = delete;
    CClockDisplay& operator=(const CClockDisplay&) = delete;

    // Asks the thread to end and returns once it has.
    bool DestroyWindow();
    // UI thread: draws the glyphs of the last tick (none before the first).
    void Paint(platform::Dc& dc);
    // The glyphs of the last tick.
    std::vector<ClockGlyph> GetGlyphs() const;
    // Where the clock draws (empty before the first tick).
    platform::Rect GetArea() const;

    std::atomic<std::int64_t> m_nTime{0};
    const std::uint8_t m_nMode;
    std::atomic<bool> m_bStop{false};
    // Non-zero while the thread runs; cleared by the thread as it ends.
    std::atomic<std::uint32_t> m_dwThreadId{0};

private:
    void ClockThread();
    // One tick: the fields of the time to show, then the glyphs.
    ClockFields UpdateLiveTime();
    ClockFields UpdatePlaybackTime();
    std::int64_t TimeNotNegative();
    void Publish(const ClockFields& fields);

    ClockHost* m_pMainDlg;
    Options m_options;
    CSkinHelper m_skin;
    platform::Bitmap m_bmpTimeLarge, m_bmpDateLarge, m_bmpTimeSmall, m_bmpDateSmall, m_bmpMarkSmall;
    mutable std::mutex m_lock; // the glyphs of the last tick
    std::vector<ClockGlyph> m_glyphs;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    std::thread m_thread;
};
