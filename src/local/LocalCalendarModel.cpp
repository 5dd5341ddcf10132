/*
 * Fills a LocalYearScan from the Download folder's index files. ScanFolder clears the previous
 * year, then feeds every segment to MarkSegmentDays. That method sets the segment's kind bit on
 * each day of the year it touches and appends a node built by MakeDayNode to that day's list. Day
 * lists are singly linked, with m_ends holding each tail so appends keep file order. The scan owns
 * the lists until Clear frees them or DetachDayList hands one over, and the queries return 0, null
 * or false for a month or day outside 12 by 31.
 */
#include "local/LocalCalendarModel.h"

#include "media/TimeHelpers.h"

namespace {

// The largest value that survives the cast to std::int32_t for GetTime_tToUsertime.
constexpr std::uint32_t kLastSplittable = 0x7FFFFFFFu;

} // namespace

LocalDayNode MakeDayNode(const DownloadSegment& s)
{
    LocalDayNode n;
    n.start = s.start;
    n.end = s.end;
    n.mask = s.mask;
    n.kind = s.kind;
    if (s.flagWord == 0)
        return n;
    // The flag word marks the channels drawn in the alternate colour; an entry
    // of kind 0 names its kind in byte 60 and flags the channels it leaves out.
    if (s.kind != 0) {
        // e.g. flag word 0x0005 on a kind-2 entry sets mask bits 16 and 18.
        n.mask |= std::uint32_t(s.flagWord) << 16;
    } else {
        n.kind = s.kind2;
        // The complement is cut to 16 bits before the shift: flag word 0xFFFE gives 0x0001, so
        // only bit 16 is set.
        n.mask |= std::uint32_t(static_cast<std::uint16_t>(~s.flagWord)) << 16;
    }
    return n;
}

void LocalYearScan::Clear()
{
    for (int m = 0; m < 12; ++m)
        for (int d = 0; d < 31; ++d) {
            FreeDayNodes(m_lists[m][d]);
            // Both head and tail are nulled so the next append starts a fresh list.
            m_lists[m][d] = m_ends[m][d] = nullptr;
            m_kinds[m][d] = 0;
        }
    m_nYear = 0;
}

void LocalYearScan::ScanFolder(const std::string& folder, int year)
{
    Clear();
    for (const LocalIndexFile& f : ScanIndexFiles(folder))
        ReadIndexSegments(f.path, [&](const DownloadSegment& s) { MarkSegmentDays(year, s); });
}

void LocalYearScan::AddDayNode(int month, int day, const LocalDayNode& node)
{
    // Each day gets its own copy, so a segment spanning several days is listed on each of them and
    // each copy is freed with its own list.
    auto* copy = new LocalDayNode(node);
    copy->next = nullptr;
    if (m_ends[month][day])
        m_ends[month][day]->next = copy;
    else
        m_lists[month][day] = copy;
    m_ends[month][day] = copy;
}

void LocalYearScan::MarkSegmentDays(int year, const DownloadSegment& s)
{
    if (s.start > kLastSplittable || s.end > kLastSplittable)
        return;
    DvrDateTime st, en;
    GetTime_tToUsertime(static_cast<std::int32_t>(s.start), &st);
    GetTime_tToUsertime(static_cast<std::int32_t>(s.end), &en);
    // Segments wholly outside the year are dropped. One that began earlier starts at (0, 0), and
    // one that ends later runs to (11, 30).
    if (st.year > year || en.year < year)
        return;
    const int m0 = st.year < year ? 0 : st.month, d0 = st.year < year ? 0 : st.day;
    const int m1 = en.year > year ? 11 : en.month, d1 = en.year > year ? 30 : en.day;
    // Set only when some segment touches the year, so MonthHasData stays false for a year without
    // any.
    m_nYear = year;
    // Kinds 8 and above have no bit in the day's byte.
    const std::uint8_t bit = s.kind < 8 ? static_cast<std::uint8_t>(1u << s.kind) : 0;
    const LocalDayNode node = MakeDayNode(s);
    for (int m = m0; m <= m1; ++m) {
        const int first = m == m0 ? d0 : 0;
        // Middle months run to their own length, e.g. index 28 for February of a leap year.
        const int last = m == m1 ? d1 : DaysInMonth(year, m) - 1;
        for (int d = first; d <= last; ++d) {
            m_kinds[m][d] |= bit;
            AddDayNode(m, d, node);
        }
    }
}

std::uint8_t LocalYearScan::DayKinds(int month, int day) const { return ValidDay(month, day) ? m_kinds[month][day] : 0; }

const LocalDayNode* LocalYearScan::DayList(int month, int day) const
{
    return ValidDay(month, day) ? m_lists[month][day] : nullptr;
}

LocalDayNode* LocalYearScan::DetachDayList(int month, int day)
{
    if (!ValidDay(month, day))
        return nullptr;
    LocalDayNode* list = m_lists[month][day];
    // The day's kind bits stay set, so the day still shows as marked after its list is handed
    // over.
    m_lists[month][day] = m_ends[month][day] = nullptr;
    return list;
}

bool LocalYearScan::MonthHasData(int month) const
{
    if (month < 0 || month > 11 || m_nYear == 0)
        return false;
    const int days = DaysInMonth(m_nYear, month);
    for (int d = 0; d < days; ++d)
        if (m_kinds[month][d] != 0)
            return true;
    return false;
}

int LocalYearScan::LastMonthWithData() const
{
    for (int m = 11; m >= 0; --m)
        if (MonthHasData(m))
            return m;
    return -1;
}
