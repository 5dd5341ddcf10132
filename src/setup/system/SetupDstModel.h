#pragma once
// The daylight-saving page's model: record bytes 3204-3220 (mode, rule kind,
// start and end by week or by date, offset, the answer of the question
// asked when the page is left near the end of daylight saving) and the
// recorder's clock, which the page asks for when it opens and keeps running on
// the PC's millisecond tick.
//
// Derived bytes (the day of a week rule, the week of a date rule) are written
// for the PC's current local year and only from fields within their range; a
// field out of range shows an empty text and opens no list.
#include "setup/system/SetupPageHost.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

class DstPageModel {
public:
    // Record bytes.
    enum {
        MODE = 3204, KIND = 3205, START = 3206, END = 3212, OFFSET_HOURS = 3218, OFFSET_MINUTES = 3219, ANSWER = 3220
    };
    // Within START and END: month, week, weekday, day (0-based), hour, minute.
    enum { MONTH = 0, WEEK = 1, WEEKDAY = 2, DAY = 3, HOUR = 4, MINUTE = 5 };
    static constexpr int kValues = 10;  // value labels 795-804, rows 0-9
    static constexpr int kModes = 30;   // off, the user's rule, 28 presets
    // 2037-01-01 00:00:00, the latest recorder clock taken.
    static constexpr std::uint32_t kLatestClock = 2114380800u;

    struct Clock {
        std::function<std::time_t()> now;          // the PC's time (seconds since 1970)
        std::function<std::uint32_t()> tickMs;     // a monotonic millisecond tick, wrapping
        std::int32_t utcOffsetSeconds = 0;         // the PC's standard offset from universal time
    };
    // A clock of the PC (steady tick, the offset measured now).
    static Clock PcClock();

    DstPageModel(SetupPageHost& host, Clock clock);

    // Opening: the clock starts from the PC's time, nothing is edited yet,
    // and in mode 1 the rule kind's derived bytes are rewritten.
    void Open();

    // ---- what the page shows
    QString ModeName(int mode) const;    // "" outside 0-29
    QString ValueText(int row) const;    // the text of value row 0-9
    bool RuleShown() const;              // mode 1: the rule buttons and rows 1-9
    bool ValueShown(int row) const;
    bool WeekRule() const { return m_bWeekRule; }
    int Year() const;                    // the PC's current local year

    // ---- edits
    void SetWeekRule();
    void SetDateRule();
    std::optional<SetupPopupRequest> PopupFor(int row) const;
    void ApplyListChoice(int row, int index);
    void ApplySliderValue(int row, int hour, int minute);
    bool Edited() const { return m_bEdited; }

    // ---- the recorder's clock
    // The recorder's answer (seconds of its wall clock read as universal
    // time); 0 is ignored, values outside [the PC's offset, 2037] are clamped.
    void OnDvrTime(std::uint32_t value);
    // The recorder's time now, on the PC's local time scale.
    std::time_t RecorderNow() const;
    // `t` lies within one offset before this year's end of daylight saving.
    bool IsNearDstEnd(std::time_t t) const;
    // Leaving the page asks the question: mode 1, a choice made here, and
    // the recorder's clock near the end.
    bool ShouldAsk() const;
    void StoreAnswer(bool ok);

private:
    int Field(int side, int field) const;
    void SetField(int side, int field, int value);
    int DaysOf(int side) const; // length of a side's month this year, 0 when out of range
    void DeriveDay(int side);
    void DeriveWeek(int side);

    SetupPageHost& m_host;
    Clock m_clock;
    bool m_bWeekRule = true;
    bool m_bEdited = false;
    std::time_t m_tDvrTime = 0;
    std::uint32_t m_dwDvrTick = 0;
};
