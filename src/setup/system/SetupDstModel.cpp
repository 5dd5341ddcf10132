/*
 * Keeps the daylight-saving record bytes behind the page's value rows. It turns each row into
 * text, a pop-up request, or an edit of those bytes. Every week-rule or date-rule edit rewrites
 * the other kind's derived bytes for the PC's current year, so both descriptions stay in step. A
 * separate recorder clock, set by Open and OnDvrTime and advanced by the millisecond tick, drives
 * ShouldAsk. ShouldAsk asks the question only after an edit on the page, in mode 1, within one
 * offset before the end date.
 */
#include "setup/system/SetupDstModel.h"

#include "media/TimeHelpers.h"
#include "setup/system/SetupCalendar.h"

#include <algorithm>
#include <chrono>

namespace {

// Presets use consecutive text ids, so mode 2 reads text 5251 and mode 29 reads 5278.
constexpr unsigned kModeOff = 5340, kModeUser = 5250, kModePreset = 5251; // 5251-5278
constexpr unsigned kMonths = 5290, kWeeks = 5305, kWeekdays = 5313;
// A field's record byte is its side's base plus the field index, e.g. the end month is 3212 + 0
// and the start minute 3206 + 5.
constexpr int kSides[2] = {DstPageModel::START, DstPageModel::END};

// The side (0 start, 1 end) of a value row, and the field it shows.
int SideOf(int row)
{
    return row >= 5 && row <= 8 ? 1 : 0;
}

QString TimeText(int hour, int minute)
{
    return QString::asprintf("%02d : %02d", hour, minute);
}

} // namespace

DstPageModel::Clock DstPageModel::PcClock()
{
    Clock c;
    c.now = [] { return std::time(nullptr); };
    c.tickMs = [] {
        return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
    };
    // The offset is measured once, when the clock is made, and later calls keep that value.
    c.utcOffsetSeconds = MeasureStandardUtcOffset(std::time(nullptr)).Seconds();
    return c;
}

DstPageModel::DstPageModel(SetupPageHost& host, Clock clock) : m_host(host), m_clock(std::move(clock)) {}

int DstPageModel::Year() const
{
    return setupcal::LocalYear(m_clock.now());
}

// A byte comes back as 0-255, so fields written by the recorder may lie out of range; the callers
// check them before use.
int DstPageModel::Field(int side, int field) const
{
    return m_host.Byte(kSides[side] + field);
}

void DstPageModel::SetField(int side, int field, int value)
{
    m_host.SetByte(kSides[side] + field, std::uint8_t(value));
}

int DstPageModel::DaysOf(int side) const
{
    return setupcal::DaysInMonth(Year(), Field(side, MONTH));
}

void DstPageModel::Open()
{
    // Until the recorder answers, its clock is taken as the PC's time, counted from the current
    // tick.
    m_tDvrTime = m_clock.now();
    m_dwDvrTick = m_clock.tickMs();
    m_bEdited = false;
    // Reapplying the stored kind sets m_bWeekRule and rewrites the derived bytes. In other modes
    // m_bWeekRule keeps its current value.
    if (m_host.Byte(MODE) == 1) {
        if (m_host.Byte(KIND) == 0)
            SetWeekRule();
        else
            SetDateRule();
    }
}

// ---------------------------------------------------------------------------
// Texts

QString DstPageModel::ModeName(int mode) const
{
    if (mode == 0)
        return m_host.Text(kModeOff);
    if (mode == 1)
        return m_host.Text(kModeUser);
    // Example: mode 5 reads text 5251 + 3 = 5254.
    if (mode >= 2 && mode < kModes)
        return m_host.Text(kModePreset + unsigned(mode - 2));
    return {};
}

QString DstPageModel::ValueText(int row) const
{
    const int side = SideOf(row);
    switch (row) {
    case 0: return ModeName(m_host.Byte(MODE));
    case 1:
    case 5: {
        const int m = Field(side, MONTH);
        return m <= 11 ? m_host.Text(kMonths + unsigned(m)) : QString();
    }
    case 2:
    case 6:
        if (m_bWeekRule) {
            const int w = Field(side, WEEK);
            return w <= 4 ? m_host.Text(kWeeks + unsigned(w)) : QString();
        } else {
            const int d = Field(side, DAY);
            // The day is stored 0-based and shown 1-based. A month out of range has length 0, so
            // any day then shows empty.
            return d < DaysOf(side) ? QString::number(d + 1) : QString();
        }
    case 3:
    case 7: {
        const int w = Field(side, WEEKDAY);
        return w <= 6 ? m_host.Text(kWeekdays + unsigned(w)) : QString();
    }
    case 4:
    case 8: return TimeText(Field(side, HOUR), Field(side, MINUTE));
    case 9: return TimeText(m_host.Byte(OFFSET_HOURS), m_host.Byte(OFFSET_MINUTES));
    default: return {};
    }
}

bool DstPageModel::RuleShown() const
{
    return m_host.Byte(MODE) == 1;
}

bool DstPageModel::ValueShown(int row) const
{
    if (row == 0)
        return true;
    if (row < 0 || row >= kValues || !RuleShown())
        return false;
    // The weekday rows exist only for the week rule; the date rule shows month, day and time.
    return (row != 3 && row != 7) || m_bWeekRule;
}

// ---------------------------------------------------------------------------
// Rule kinds and derived bytes

void DstPageModel::DeriveDay(int side)
{
    // DayFromWeekRule returns a 1-based day or 0 for a bad field; only a valid result is stored,
    // 0-based.
    const int day = setupcal::DayFromWeekRule(Year(), Field(side, MONTH), Field(side, WEEK), Field(side, WEEKDAY));
    if (day > 0)
        SetField(side, DAY, day - 1);
}

void DstPageModel::DeriveWeek(int side)
{
    int week = 0, weekday = 0;
    // A month or day out of range leaves the week and weekday bytes as they were.
    if (setupcal::WeekRuleFromDate(Year(), Field(side, MONTH), Field(side, DAY), &week, &weekday)) {
        SetField(side, WEEK, week);
        SetField(side, WEEKDAY, weekday);
    }
}

void DstPageModel::SetWeekRule()
{
    m_host.SetByte(KIND, 0);
    m_bWeekRule = true;
    DeriveDay(0);
    DeriveDay(1);
}

void DstPageModel::SetDateRule()
{
    m_host.SetByte(KIND, 1);
    m_bWeekRule = false;
    DeriveWeek(0);
    DeriveWeek(1);
}

// ---------------------------------------------------------------------------
// Pop-ups and choices

std::optional<SetupPopupRequest> DstPageModel::PopupFor(int row) const
{
    // An empty text marks a field out of range, and such a row opens no list.
    if (!ValueShown(row) || ValueText(row).isEmpty())
        return std::nullopt;
    const int side = SideOf(row);
    QStringList items;
    switch (row) {
    case 0:
        // The list stops at the first mode without a name, so the indices shown match mode
        // numbers.
        for (int m = 0; m < kModes && !ModeName(m).isEmpty(); ++m)
            items << ModeName(m);
        return SetupPopupRequest::List(row, items, 700, true);
    case 1:
    case 5:
        for (unsigned m = 0; m < 12; ++m)
            items << m_host.Text(kMonths + m);
        return SetupPopupRequest::List(row, items, 80);
    case 2:
    case 6:
        if (m_bWeekRule) {
            for (unsigned w = 0; w < 5; ++w)
                items << m_host.Text(kWeeks + w);
            return SetupPopupRequest::List(row, items, 110);
        }
        // The day list follows this year's month length, e.g. 29 entries for February of a leap
        // year.
        for (int d = 1; d <= DaysOf(side); ++d)
            items << QString::number(d);
        return SetupPopupRequest::List(row, items, 163, true);
    case 3:
    case 7:
        for (unsigned d = 0; d < 7; ++d)
            items << m_host.Text(kWeekdays + d);
        return SetupPopupRequest::List(row, items, 150);
    case 4:
    case 8:
        // Bytes above 23 or 59 are clamped so the slider opens inside its range.
        return SetupPopupRequest::Time(row, 2, std::min(Field(side, HOUR), 23), std::min(Field(side, MINUTE), 59), 0,
                                       358);
    case 9:
        return SetupPopupRequest::Time(row, 2, std::min<int>(m_host.Byte(OFFSET_HOURS), 23),
                                       std::min<int>(m_host.Byte(OFFSET_MINUTES), 59), 0, 358);
    default:
        return std::nullopt;
    }
}

void DstPageModel::ApplyListChoice(int row, int index)
{
    if (index < 0)
        return;
    const int side = SideOf(row);
    switch (row) {
    case 0:
        if (index >= kModes || ModeName(index).isEmpty())
            return;
        m_bEdited = true;
        // Choosing mode 1 rewrites the derived bytes for the stored kind before MODE is written.
        // Other modes derive nothing.
        if (index == 1) {
            if (m_host.Byte(KIND) == 0)
                SetWeekRule();
            else
                SetDateRule();
        }
        m_host.SetByte(MODE, std::uint8_t(index));
        return;
    case 1:
    case 5:
        if (index > 11)
            return;
        m_bEdited = true;
        SetField(side, MONTH, index);
        // Moving a date to a shorter month pulls the day to its last day: 0-based day 30 (the
        // 31st) in April becomes 29.
        if (!m_bWeekRule && Field(side, DAY) > DaysOf(side) - 1)
            SetField(side, DAY, DaysOf(side) - 1);
        break;
    case 2:
    case 6:
        if (m_bWeekRule ? index > 4 : index >= DaysOf(side))
            return;
        m_bEdited = true;
        SetField(side, m_bWeekRule ? WEEK : DAY, index);
        break;
    case 3:
    case 7:
        if (index > 6 || !m_bWeekRule)
            return;
        m_bEdited = true;
        SetField(side, WEEKDAY, index);
        break;
    default:
        return;
    }
    // After a week-rule edit the date follows; after a date-rule edit the week and weekday follow.
    if (m_bWeekRule)
        DeriveDay(side);
    else if (row != 3 && row != 7)
        DeriveWeek(side);
}

void DstPageModel::ApplySliderValue(int row, int hour, int minute)
{
    if (row != 4 && row != 8 && row != 9)
        return;
    m_bEdited = true;
    // The hour is clamped to 0-23 and the minute to 0-59 before narrowing to a byte. Row 9 writes
    // the offset bytes and rows 4 and 8 write that side's time.
    const std::uint8_t h = std::uint8_t(std::clamp(hour, 0, 23));
    const std::uint8_t m = std::uint8_t(std::clamp(minute, 0, 59));
    if (row == 9) {
        m_host.SetByte(OFFSET_HOURS, h);
        m_host.SetByte(OFFSET_MINUTES, m);
    } else {
        SetField(SideOf(row), HOUR, h);
        SetField(SideOf(row), MINUTE, m);
    }
}

// ---------------------------------------------------------------------------
// The recorder's clock

void DstPageModel::OnDvrTime(std::uint32_t value)
{
    if (value == 0)
        return;
    std::int64_t v = value;
    // The comparison reads the value as signed. Anything below the PC's standard offset is raised
    // to it, and anything past kLatestClock is lowered to it.
    if (std::int32_t(value) < m_clock.utcOffsetSeconds)
        v = m_clock.utcOffsetSeconds;
    else if (value > kLatestClock)
        v = kLatestClock;
    DvrDateTime t;
    GetTime_tToUsertime(std::int32_t(v), &t);
    // The recorder's wall-clock fields are read back as PC local time, with the day passed plus
    // one to LocalToTime's 1-based day. The tick is then reset so RecorderNow counts from this
    // answer.
    m_tDvrTime = setupcal::LocalToTime(t.year, t.month, t.day + 1, t.hour, t.minute, t.second);
    m_dwDvrTick = m_clock.tickMs();
}

std::time_t DstPageModel::RecorderNow() const
{
    // The unsigned difference survives the tick's wrap.
    const std::uint32_t elapsed = m_clock.tickMs() - m_dwDvrTick;
    // Example: a stored tick of 4294967000 and a current tick of 704 give elapsed 1000, which adds
    // one second.
    return m_tDvrTime + std::time_t(elapsed / 1000);
}

bool DstPageModel::IsNearDstEnd(std::time_t t) const
{
    const int year = setupcal::LocalYear(t);
    const int month = Field(1, MONTH), day = Field(1, DAY), hour = Field(1, HOUR), minute = Field(1, MINUTE);
    // The end's month, day and time must be in range for the year of `t`; a month out of range has
    // length 0, so the day test rejects it too.
    if (day >= setupcal::DaysInMonth(year, month) || hour > 23 || minute > 59)
        return false;
    const std::time_t end = setupcal::LocalToTime(year, month, day + 1, hour, minute, 0);
    const std::int64_t before = std::int64_t(end) - std::int64_t(t);
    const std::int64_t offset = m_host.Byte(OFFSET_HOURS) * 3600 + m_host.Byte(OFFSET_MINUTES) * 60;
    // Example: with a 1:00 offset (3600 s), 01:30 against an end at 02:00 leaves 1800 s and counts
    // as near. Once the end has passed, the difference is negative and does not.
    return before >= 0 && before <= offset;
}

bool DstPageModel::ShouldAsk() const
{
    return m_host.Byte(MODE) == 1 && m_bEdited && IsNearDstEnd(RecorderNow());
}

void DstPageModel::StoreAnswer(bool ok)
{
    m_host.SetByte(ANSWER, ok ? 1 : 0);
}
