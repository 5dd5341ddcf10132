/*
 * Shows a page that reports what the search window currently holds for the page's slot. The
 * template number is drawn in large type, and a summary line, built on each paint, comes from the
 * window's year records, span records or raw answer. A third line shows the last picker result or
 * backup size routed to the page. Each routed result is turned into text and the page repainted at
 * once.
 */
#include "search/StandInPage.h"

#include "search/RemoteSearchDlg.h"

#include <map>

using namespace platform;

namespace {

constexpr unsigned kPaper = 1721;
constexpr COLORREF kTextColour = 0x785A5A;

// Each stand-in's template: one with no controls of its own.
const DialogTemplate& StandInTemplate(int id)
{
    // One template per id is built on first use and kept from then on. std::map keeps references
    // valid across later inserts, so the template a page was built from stays in place.
    static std::map<int, DialogTemplate> templates;
    auto it = templates.find(id);
    if (it == templates.end())
        it = templates.emplace(id, DialogTemplate{id, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}}).first;
    return it->second;
}

bool IsCalendar(PageSlot s) { return s == PageSlot::SearchCalendar || s == PageSlot::BackupCalendar; }

} // namespace

CStandInPage::CStandInPage(PageSlot slot, int templateId, const SearchPageArgs& args)
    : CSearchPage(&StandInTemplate(templateId), slot, kPaper), m_nTemplateId(templateId), m_args(args)
{
}

QString CStandInPage::Summary() const
{
    const CRemoteSearchDlg* w = SearchWindow();
    if (!w)
        return QString();
    switch (Slot()) {
    case PageSlot::SearchCalendar:
    case PageSlot::BackupCalendar: {
        int days = 0;
        const std::vector<MonthInfoRecord> years = w->YearRecords();
        // Every month and day cell of every year record is tested, 12 x 31 per year. One year
        // record with three marked days reads "1 years, 3 days with recordings".
        for (const MonthInfoRecord& r : years)
            for (int m = 0; m < 12; ++m)
                for (int d = 0; d < 31; ++d)
                    days += r.HasRecordings(m, d);
        return QStringLiteral("%1 years, %2 days with recordings").arg(years.size()).arg(days);
    }
    case PageSlot::SearchEvent:
    case PageSlot::BackupEvent: {
        int listed = 0;
        // Only records whose kind IsListedEventKind accepts are counted.
        for (const DaySpanRecord& r : w->SpanRecords())
            listed += IsListedEventKind(r.Kind());
        return QStringLiteral("%1 events").arg(listed);
    }
    case PageSlot::SearchTimeBar:
    case PageSlot::BackupTimeBar:
        // Month and day are stored from 0, so each gets +1 and two-digit padding: b 0 and c 4
        // print as 01 and 05.
        return QStringLiteral("%1-%2-%3: %4 spans")
            .arg(m_args.a)
            .arg(m_args.b + 1, 2, 10, QLatin1Char('0'))
            .arg(m_args.c + 1, 2, 10, QLatin1Char('0'))
            .arg(w->SpanRecords().size());
    case PageSlot::LogAll:
    case PageSlot::StatusInfo:
        return QStringLiteral("%1 bytes of answer")
            .arg(w->ReadAnswer([](const std::uint8_t*, std::size_t length) { return length; }));
    default:
        return QString();
    }
}

void CStandInPage::SetPickedItem(int field, int index)
{
    m_strLast = QStringLiteral("field %1: item %2").arg(field).arg(index);
    Invalidate();
}

void CStandInPage::SetPickedTime(int field, int hour, int minute, int second)
{
    m_strLast = QStringLiteral("field %1: %2:%3:%4")
                    .arg(field)
                    .arg(hour, 2, 10, QLatin1Char('0'))
                    .arg(minute, 2, 10, QLatin1Char('0'))
                    .arg(second, 2, 10, QLatin1Char('0'));
    Invalidate();
}

bool CStandInPage::ShowBackupSize(std::uint32_t sizeKB)
{
    // Only the three backup slots accept a size; any other slot returns false and leaves the text
    // as it was.
    if (Slot() != PageSlot::BackupDateTime && Slot() != PageSlot::BackupEvent && Slot() != PageSlot::BackupTimeBar)
        return false;
    m_strLast = QStringLiteral("%1 KByte").arg(sizeKB);
    Invalidate();
    return true;
}

bool CStandInPage::GetSelectedDay(int* year, int* month, int* day) const
{
    if (!IsCalendar(Slot()) || !SearchWindow())
        return false;
    // The outputs are written only for a calendar slot with a window: the first year record's
    // year, or 0 when there are none, with month and day always 0.
    const std::vector<MonthInfoRecord> years = SearchWindow()->YearRecords();
    *year = years.empty() ? 0 : int(years.front().Year());
    *month = 0;
    *day = 0;
    return true;
}

void CStandInPage::PaintOver(Dc& dc)
{
    Font title, line;
    title.CreatePointFont(14, FW_BOLD, QStringLiteral("Arial Bold"));
    line.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kTextColour);
    const Font* old = dc.SelectObject(&title);
    dc.DrawText(QString::number(m_nTemplateId), Rect(0, 150, kWidth, 180), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(&line);
    dc.DrawText(Summary(), Rect(0, 190, kWidth, 210), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.DrawText(m_strLast, Rect(0, 212, kWidth, 232), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The previous font is put back before title and line are destroyed at the end of the
    // function.
    dc.SelectObject(old);
}
