/*
 * Runs one clock on a thread of its own. Each tick picks the time to show (m_nTime or the PC's
 * clock), turns it into glyphs with the ClockFace functions and, only when they differ from the
 * last tick's, stores them under m_lock and asks the host to repaint the union of the old and new
 * places. Paint on the UI thread copies the glyphs under the same lock and draws each one from its
 * strip. DestroyWindow sets m_bStop and wakes the wait, so the thread ends within one turn of its
 * loop and is joined.
 */
#include "ui/ClockDisplay.h"

#include "platform/Dc.h"
#include "platform/ThreadId.h"

#include <system_error>

CClockDisplay::CClockDisplay(ClockHost* mainDlg, std::uint8_t mode) : CClockDisplay(mainDlg, mode, Options()) {}

CClockDisplay::CClockDisplay(ClockHost* mainDlg, std::uint8_t mode, Options options)
    : m_nMode(mode), m_pMainDlg(mainDlg), m_options(std::move(options))
{
    // Without an injected clock the PC's std::time is used.
    if (!m_options.now)
        m_options.now = [] { return std::time(nullptr); };
    // A strip that cannot be loaded stays null and its glyphs are not drawn.
    m_bmpTimeLarge.LoadBitmap(CLOCK_TIME_LARGE);
    m_bmpDateLarge.LoadBitmap(CLOCK_DATE_LARGE);
    m_bmpTimeSmall.LoadBitmap(CLOCK_TIME_SMALL);
    m_bmpDateSmall.LoadBitmap(CLOCK_DATE_SMALL);
    m_bmpMarkSmall.LoadBitmap(CLOCK_MARK_SMALL);
    // Set before the thread starts so the id is non-zero for the thread's whole run; ClockThread
    // clears it as it returns.
    m_dwThreadId = platform::NewThreadId();
    // std::thread throws std::system_error when no thread can be started; m_thread then stays not
    // joinable, so DestroyWindow skips the join.
    try {
        m_thread = std::thread([this] { ClockThread(); });
    } catch (const std::system_error&) {
        m_dwThreadId = 0; // never drawn; DestroyWindow returns at once
    }
}

// A second DestroyWindow is harmless: the joined thread is no longer joinable.
CClockDisplay::~CClockDisplay() { DestroyWindow(); }

bool CClockDisplay::DestroyWindow()
{
    {
        // Storing the flag under m_waitLock keeps the thread from testing the predicate between
        // this store and the notify, which would make it miss the wake-up and sleep out the whole
        // tick.
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void CClockDisplay::ClockThread()
{
    while (!m_bStop.load()) {
        // The first tick publishes at once, before any wait.
        Publish(m_nMode == CLOCK_LIVE ? UpdateLiveTime() : UpdatePlaybackTime());
        std::unique_lock<std::mutex> lock(m_waitLock);
        // The predicate makes a stop end the wait early and makes a spurious wake-up wait again.
        m_wake.wait_for(lock, m_options.tick, [this] { return m_bStop.load(); });
    }
    m_dwThreadId = 0;
}

std::int64_t CClockDisplay::TimeNotNegative()
{
    std::int64_t t = m_nTime.load();
    // Set to 0 in the member, unless the owner wrote a new time meanwhile.
    while (t < 0 && !m_nTime.compare_exchange_weak(t, 0)) {
    }
    return t < 0 ? 0 : t;
}

ClockFields CClockDisplay::UpdateLiveTime()
{
    // Without a host the live clock always shows the PC's local time.
    if (m_pMainDlg && m_pMainDlg->GetClockDisplayMode() > 0)
        return ClockFieldsFromSeconds(TimeNotNegative());
    return ClockFieldsLocal(m_options.now());
}

ClockFields CClockDisplay::UpdatePlaybackTime() { return ClockFieldsFromSeconds(TimeNotNegative()); }

void CClockDisplay::Publish(const ClockFields& fields)
{
    // Without a host: 24-hour clock, year-month-day date.
    const int hourSystem = m_pMainDlg ? m_pMainDlg->GetClockHourSystem() : 1;
    const int dateFormat = m_pMainDlg ? m_pMainDlg->GetClockDateFormat() : 0;
    const ClockDigits digits = DecodeClockDigits(fields, hourSystem);
    std::vector<ClockGlyph> glyphs = m_nMode == CLOCK_LIVE ? LiveClockGlyphs(digits, dateFormat)
                                                           : PlaybackClockGlyphs(digits, hourSystem, dateFormat);
    platform::Rect dirty;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Between seconds the glyphs repeat, so nothing is invalidated.
        if (glyphs == m_glyphs)
            return;
        // The old place too: a date row that goes away must be painted over.
        std::vector<ClockGlyph> both = m_glyphs;
        both.insert(both.end(), glyphs.begin(), glyphs.end());
        // Example: the date format turning from 0 to 3 drops the date row (y 663 to 674); the
        // union still covers it, so the old digits are painted over.
        dirty = ClockGlyphBounds(both);
        m_glyphs = std::move(glyphs);
    }
    // Called outside m_lock, so the host may call GetArea or GetGlyphs without waiting on this
    // thread.
    if (m_pMainDlg)
        m_pMainDlg->InvalidateClock(dirty);
}

void CClockDisplay::Paint(platform::Dc& dc)
{
    // A copy, so drawing never holds m_lock while the clock thread publishes.
    std::vector<ClockGlyph> glyphs = GetGlyphs();
    for (const ClockGlyph& g : glyphs) {
        const platform::Bitmap* strip = nullptr;
        switch (g.strip) {
        case CLOCK_TIME_LARGE: strip = &m_bmpTimeLarge; break;
        case CLOCK_DATE_LARGE: strip = &m_bmpDateLarge; break;
        case CLOCK_TIME_SMALL: strip = &m_bmpTimeSmall; break;
        case CLOCK_DATE_SMALL: strip = &m_bmpDateSmall; break;
        case CLOCK_MARK_SMALL: strip = &m_bmpMarkSmall; break;
        // A glyph of any other strip is skipped.
        default: continue;
        }
        m_skin.DrawSkinBitmap(&dc, strip, g.rc.left, g.rc.top, g.rc.right, g.rc.bottom, false, g.frame);
    }
}

std::vector<ClockGlyph> CClockDisplay::GetGlyphs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_glyphs;
}

platform::Rect CClockDisplay::GetArea() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return ClockGlyphBounds(m_glyphs);
}
