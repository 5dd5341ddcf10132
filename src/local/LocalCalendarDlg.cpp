/*
 * Builds the Calendar page from a template of ten labels, twelve owner-drawn month buttons and
 * thirty-one day buttons, then drives them from the LocalYearScan held in m_scan. SetupControls
 * places the controls and picks the starting year. ChooseFirstYear lets FindCalendarStart try
 * years through ScanYear, which rescans the folder and enables the months with data. ShowDays then
 * lays the chosen month out in week rows. Clicks come through OnCommand to the year list,
 * SelectMonth or OnDayClick, and the year list's choice returns in OnYearPicked. ShowDays reads
 * day marks from m_scan by month only, so the scan must belong to m_nYear before days are shown.
 */
#include "local/LocalCalendarDlg.h"

#include "local/LocalSearchDlg.h"
#include "net/NetNotify.h"

#include <algorithm>
#include <ctime>

using namespace platform;

namespace {

// The template gives only sizes and styles; positions come later from SetupControls and ShowDays.
// Only label 9 gets SS_NOTIFY, and its ID 790 + 9 = 799 is IDC_YEAR, so clicks on the year label
// reach OnCommand.
const DialogTemplate kTemplate = [] {
    DialogTemplate t{CLocalCalendarDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "", {}};
    for (int i = 0; i < 10; ++i)
        t.controls.push_back({CLocalCalendarDlg::IDC_LABEL0 + i, ControlKind::Static, 0, 0, 70, 14,
                              i == 9 ? SS_NOTIFY : 0u, ""});
    for (int m = 0; m < 12; ++m)
        t.controls.push_back({CLocalCalendarDlg::IDC_MONTH0 + m, ControlKind::Button, 0, 0, 49, 19, BS_OWNERDRAW, ""});
    for (int d = 0; d < 31; ++d)
        t.controls.push_back(
            {CLocalCalendarDlg::IDC_DAY0 + d, ControlKind::Button, 0, 0, 52, 25, BS_OWNERDRAW, "", true});
    return t;
}();

constexpr unsigned kBackground = 1752;
constexpr unsigned kMonthBitmap = 2212, kDayBitmap = 1753, kLabelBody = 1700;
constexpr unsigned kYearCaption = 5424, kMonthCaption = 5425, kWeekday0 = 5426, kMonth0 = 5290;
constexpr COLORREF kMonthColours[4] = {0x783C3C, 0xEFAE00, 0xEFAE00, 0xCDBCBC};
constexpr COLORREF kDayColours[4] = {0x783C3C, 0xFFFFFF, 0x0000FF, 0xCDBCBC};
constexpr COLORREF kSunday = 0x0000FF;
// Days marked by these kinds can be chosen; kinds 6 and 7 only mark the month.
constexpr std::uint8_t kChoosableKinds = 0x3F;

} // namespace

CLocalCalendarDlg::CLocalCalendarDlg() : CLocalSearchPage(&kTemplate, kBackground) {}

CLocalCalendarDlg::~CLocalCalendarDlg() = default;

// Binds each template control to its member object by ID; the three ID ranges must match the
// template's loops.
void CLocalCalendarDlg::DoDataExchange()
{
    for (int i = 0; i < 10; ++i)
        SubclassDlgItem(IDC_LABEL0 + i, &m_lblText[i]);
    for (int m = 0; m < 12; ++m)
        SubclassDlgItem(IDC_MONTH0 + m, &m_btnMonth[m]);
    for (int d = 0; d < 31; ++d)
        SubclassDlgItem(IDC_DAY0 + d, &m_btnDay[d]);
}

void CLocalCalendarDlg::SetupControls()
{
    for (int y = 0; y < kCalendarYears; ++y)
        m_szYears[std::size_t(y)] = QString::number(kCalendarFirstYear + y);

    // Weekday captions start at x = 14 and step by 57, the same step ShowDays uses for day
    // columns, so column k sits under weekday caption k; column 0 gets kSunday.
    SetupCaption(m_lblText[0], Text(kYearCaption), kCaptionColour, 15, 9, 70, 14);
    SetupCaption(m_lblText[1], Text(kMonthCaption), kCaptionColour, 15, 32, 70, 14);
    for (int k = 0; k < 7; ++k)
        SetupCaption(m_lblText[2 + k], Text(kWeekday0 + unsigned(k)), k == 0 ? kSunday : kCaptionColour,
                     14 + 57 * k, 89, 57, 14);
    for (int m = 0; m < 12; ++m) {
        CCalendarDayButton& b = m_btnMonth[m];
        b.SetBitmap(kMonthBitmap);
        // Months lie in two rows of six: index 7 goes to x = 94 + 51 * 1 = 145, y = 51.
        b.MoveWindow(94 + 51 * (m % 6), m < 6 ? 28 : 51, 49, 19);
        b.SetFont(9, FW_BOLD, "Arial Bold");
        b.SetText(Text(kMonth0 + unsigned(m)));
        for (int i = 0; i < 4; ++i)
            b.m_crText[i] = kMonthColours[i];
        b.Show(true);
        // Every month starts in state 3; ScanYear later sets state 0 only on months with data.
        b.SetState(3);
    }
    for (CCalendarDayButton& b : m_btnDay) {
        b.SetBitmap(kDayBitmap);
        b.SetFont(9, FW_BOLD, "Arial Bold");
        // Day buttons stay hidden until ShowDays places them for a month.
        b.Show(false);
    }
    // The host's clock is used when there is a host, else the system clock; a year outside the
    // span is clamped, so the label never indexes past m_szYears.
    const std::time_t now = Host() ? Host()->CurrentTime() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int current = local.tm_year + 1900;
    m_nYearIndex = std::clamp(current, kCalendarFirstYear, kCalendarLastYear) - kCalendarFirstYear;
    CSkinLabel& year = YearLabel();
    year.SetBitmap(0, kLabelBody);
    year.SetStyle(kValueHover, kValueColour, 0, true, true, 9, QStringLiteral("Arial Bold"));
    year.MoveWindow(140, 8, 70, 14);
    year.SetText(m_szYears[std::size_t(m_nYearIndex)]);
    // The unclamped year is passed on, not the clamped index.
    ChooseFirstYear(current);
}

void CLocalCalendarDlg::ChooseFirstYear(int currentYear)
{
    // FindCalendarStart gets ScanYear as its probe, so every year it tries is rescanned and its
    // month buttons are re-enabled to match; a negative month means no tried year had data.
    const CalendarStart start = FindCalendarStart(currentYear, [this](int year) { return ScanYear(year); });
    m_nYear = start.year;
    if (start.month < 0) {
        // The notice carries the frame's window handle, or 0 without a frame; m_nMonth, the days
        // and the year label are left as they were.
        if (LocalSearchHost* host = Host(); host && host->NoticeTarget())
            host->NoticeTarget()->PostMessage(WM_VIEWER_NOTIFY, m_pFrame ? m_pFrame->GetSafeHwnd() : 0,
                                              MakeNotify(NOTIFY_NO_LOCAL_DATA, 0));
        return;
    }
    m_nMonth = start.month;
    // The year label changes only after a start is found, so on failure it keeps the clamped
    // current year.
    m_btnMonth[m_nMonth].SetState(1);
    ShowDays(m_nYear, m_nMonth);
    m_nYearIndex = m_nYear - kCalendarFirstYear;
    YearLabel().SetText(m_szYears[std::size_t(m_nYearIndex)]);
}

int CLocalCalendarDlg::ScanYear(int year)
{
    // Without a host the folder is an empty string.
    m_scan.ScanFolder(Host() ? Host()->LocalDownloadFolder() : std::string(), year);
    for (int m = 0; m < 12; ++m) {
        CCalendarDayButton& b = m_btnMonth[m];
        if (m_scan.MonthHasData(m)) {
            // m_bHasData is the flag SelectMonth and OnYearPicked check; disabled months keep
            // whatever state they had.
            b.m_bHasData = 1;
            b.Enable(true);
            b.SetState(0);
        } else {
            b.m_bHasData = 0;
            b.Enable(false);
        }
    }
    return m_scan.LastMonthWithData();
}

void CLocalCalendarDlg::ShowDays(int year, int month)
{
    // All 31 buttons are hidden first, so indexes past a short month stay hidden, e.g. index 30 in
    // a 30-day month.
    for (CCalendarDayButton& b : m_btnDay)
        b.Show(false);
    const MonthLayout l = GetMonthLayout(year, month);
    for (int i = 0; i < l.days; ++i) {
        // c counts cells from the top-left: with firstColumn 3, day index 10 is cell 13, column 6,
        // row 1, so it sits at x = 57 * 6 + 4 = 346, y = 30 + 107 = 137.
        const int c = l.firstColumn + i;
        CCalendarDayButton& b = m_btnDay[i];
        b.MoveWindow(57 * (c % 7) + 4, 30 * (c / 7) + 107, 52, 25);
        b.SetState(0);
        b.SetText(QString::number(i + 1));
        for (int k = 0; k < 4; ++k)
            b.m_crText[k] = kDayColours[k];
        b.m_bHasData = 0;
        // Only kinds in kChoosableKinds make a day clickable; OnDayClick refuses days whose
        // m_bHasData is 0.
        if (m_scan.DayKinds(month, i) & kChoosableKinds) {
            b.m_bHasData = 1;
            b.SetState(1);
        }
        b.Show(true);
    }
}

void CLocalCalendarDlg::SelectMonth(int month)
{
    // Out-of-range months, the month already shown and months without data are ignored. Otherwise
    // dataless months go to state 3, the chosen month to 1 and the rest to 0.
    if (month < 0 || month > 11 || month == m_nMonth || !m_btnMonth[month].m_bHasData)
        return;
    for (int m = 0; m < 12; ++m)
        m_btnMonth[m].SetState(!m_btnMonth[m].m_bHasData ? 3 : m == month ? 1 : 0);
    m_nMonth = month;
    ShowDays(m_nYear, m_nMonth);
}

void CLocalCalendarDlg::OnYearLabel()
{
    CSkinLabel& label = YearLabel();
    // Does nothing until the year label has text, or without a frame.
    if (label.GetWindowText().isEmpty() || !m_pFrame)
        return;
    ListPopupParam param;
    param.count = kCalendarYears;
    for (int y = 0; y < kCalendarYears; ++y)
        param.SetItem(y, m_szYears[std::size_t(y)]);
    label.GetPopupAnchor(param.rect, param.click);
    // The list holds every year string and is anchored at the label through GetPopupAnchor.
    param.width = 210;
    m_pFrame->OpenListPicker(this, 0, &param, 0, true);
}

void CLocalCalendarDlg::OnYearPicked(int tag, int index)
{
    // Choosing the year already shown does nothing.
    if (index == m_nYearIndex || index < 0 || index >= kCalendarYears)
        return;
    // Only tag 0 moves the label and m_nYearIndex; with any other tag the current index is simply
    // rescanned.
    if (tag == 0) {
        CSkinLabel& label = YearLabel();
        label.ShowWindow(SW_HIDE);
        label.SetText(m_szYears[std::size_t(index)]);
        label.ShowWindow(SW_SHOW);
        m_nYearIndex = index;
    }
    // e.g. index 5 gives kCalendarFirstYear + 5.
    m_nYear = m_nYearIndex + kCalendarFirstYear;
    const int r = ScanYear(m_nYear);
    // With no data in the year, every month goes to state 3 and month 0 is shown, all of its days
    // unmarked.
    if (r < 0) {
        m_nMonth = 0;
        for (CCalendarDayButton& b : m_btnMonth)
            b.SetState(3);
    } else {
        // As at start-up, the last month with data is shown.
        m_nMonth = r;
        m_btnMonth[m_nMonth].SetState(1);
    }
    ShowDays(m_nYear, m_nMonth);
}

void CLocalCalendarDlg::OnDayClick(int day)
{
    if (!m_pFrame)
        return;
    // Open pickers close even when the click is then refused.
    m_pFrame->ClosePickers();
    // Index 30 is the highest day; m_bHasData is set only by ShowDays, for choosable days.
    if (day < 0 || day > 30 || !m_btnDay[day].m_bHasData)
        return;
    // The day page owns the list from here on; the window closes this page.
    LocalDayNode* list = m_scan.DetachDayList(m_nMonth, day);
    m_pFrame->OpenDayPage(m_nYear, m_nMonth, day, list);
}

void CLocalCalendarDlg::OnCommand(int id, int code)
{
    // Only clicks count. IDs are mapped by range, e.g. 840 + 30 = 870 is day index 30; the day,
    // month and year ranges do not overlap.
    if (code != BN_CLICKED)
        return;
    if (id == IDC_YEAR)
        OnYearLabel();
    else if (id >= IDC_MONTH0 && id < IDC_MONTH0 + 12)
        SelectMonth(id - IDC_MONTH0);
    else if (id >= IDC_DAY0 && id < IDC_DAY0 + 31)
        OnDayClick(id - IDC_DAY0);
}

void CLocalCalendarDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // A click on the page itself closes open pickers before the base class handles it.
    if (m_pFrame)
        m_pFrame->ClosePickers();
    CLocalSearchPage::OnLButtonDown(flags, pt);
}
