/*
 * Builds the calendar page of the remote search window and keeps its controls in step with a
 * SearchCalendarModel. SetupPage styles the captions, weekday headings, year label, month buttons
 * and day buttons. It then builds the model over the window's year records, starts it from the
 * local year, and copies the model's state into the controls through ShowYear, ShowMonths and
 * ShowDays. Clicks arrive through OnCommand. The year label opens the year list, whose choice
 * comes back through SetPickedItem. A month button changes the month shown. A day button with
 * recordings sends a request for that day and marks the window busy. The protected constructor,
 * MakeModel and RequestDay let a page of another slot reuse all of this.
 */
#include "search/SearchCalendarDlg.h"

#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "net/Protocol.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

#include <ctime>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1752;
constexpr unsigned kMonthBitmap = 2212, kDayBitmap = 1753, kFieldBody = 1700;
// Resource ids. The weekday headings and month names are loaded as runs of consecutive ids
// starting at kWeekdayText0 (seven) and kMonthName0 (twelve).
constexpr unsigned kYearText = 5424, kMonthText = 5425, kWeekdayText0 = 5426, kMonthName0 = 5290;
constexpr COLORREF kCaptionColour = 0x785A5A, kSundayColour = 0x0000FF;
constexpr COLORREF kFieldColour = 0x783C3C, kFieldHover = 0xE6D200;

// The month buttons sit in two rows of six. For example, m = 7 gives x = 94 + 51 * 1 = 145 and y =
// 51 (second row).
int MonthX(int m) { return 94 + 51 * (m % 6); }
int MonthY(int m) { return m < 6 ? 28 : 51; }

} // namespace

DialogTemplate CSearchCalendarDlg::MakeTemplate(int id)
{
    using D = CSearchCalendarDlg;
    DialogTemplate t{id, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_YEAR_CAPTION, ControlKind::Static, 15, 9, 70, 14, 0, ""});
    t.controls.push_back({D::IDC_MONTH_CAPTION, ControlKind::Static, 15, 32, 70, 14, 0, ""});
    for (int k = 0; k < D::kWeekdays; ++k)
        t.controls.push_back({D::IDC_WEEKDAY0 + k, ControlKind::Static, 14 + 57 * k, 89, 57, 14, 0, ""});
    t.controls.push_back({D::IDC_YEAR, ControlKind::Static, 140, 8, 70, 14, SS_NOTIFY, ""});
    for (int m = 0; m < SearchCalendarModel::kMonths; ++m)
        t.controls.push_back({D::IDC_MONTH0 + m, ControlKind::Button, MonthX(m), MonthY(m), 49, 19, BS_OWNERDRAW, ""});
    for (int d = 0; d < SearchCalendarModel::kDayButtons; ++d)
        t.controls.push_back({D::IDC_DAY0 + d, ControlKind::Button, 4, 107, 52, 25, BS_OWNERDRAW, "", true});
    return t;
}

namespace {

// Built once when the program starts; the public constructor hands it to every search calendar
// page.
const DialogTemplate kTemplate = CSearchCalendarDlg::MakeTemplate(CSearchCalendarDlg::IDD);

int CurrentLocalYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm_year counts from 1900.
    return tm.tm_year + 1900;
}

void SetCaptionColours(CCalendarDayButton& b, COLORREF normal, COLORREF selected, COLORREF hover, COLORREF disabled)
{
    b.m_crText[0] = normal;
    b.m_crText[1] = selected;
    b.m_crText[2] = hover;
    b.m_crText[3] = disabled;
}

} // namespace

CSearchCalendarDlg::CSearchCalendarDlg(const SearchPageArgs&)
    : CSearchPage(&kTemplate, PageSlot::SearchCalendar, kBackground)
{
}

CSearchCalendarDlg::CSearchCalendarDlg(const DialogTemplate* tpl, PageSlot slot, unsigned background)
    : CSearchPage(tpl, slot, background)
{
}

SearchCalendarModel CSearchCalendarDlg::MakeModel(const std::vector<MonthInfoRecord>& records) const
{
    return SearchCalendarModel(records);
}

void CSearchCalendarDlg::DoDataExchange()
{
    // The ids here must match the template's controls, or a member stays unbound.
    SubclassDlgItem(IDC_YEAR_CAPTION, &m_lblCaption[0]);
    SubclassDlgItem(IDC_MONTH_CAPTION, &m_lblCaption[1]);
    for (int k = 0; k < kWeekdays; ++k)
        SubclassDlgItem(IDC_WEEKDAY0 + k, &m_lblWeekday[k]);
    SubclassDlgItem(IDC_YEAR, &m_lblYear);
    for (int m = 0; m < SearchCalendarModel::kMonths; ++m)
        SubclassDlgItem(IDC_MONTH0 + m, &m_btnMonth[m]);
    for (int d = 0; d < SearchCalendarModel::kDayButtons; ++d)
        SubclassDlgItem(IDC_DAY0 + d, &m_btnDay[d]);
}

void CSearchCalendarDlg::SetupPage()
{
    Resources& res = Resources::Instance();
    const QString face = QStringLiteral("Arial Bold");
    const unsigned captionTexts[2] = {kYearText, kMonthText};
    for (int i = 0; i < 2; ++i) {
        m_lblCaption[i].SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        m_lblCaption[i].SetText(res.LoadString(captionTexts[i]));
    }
    for (int k = 0; k < kWeekdays; ++k) {
        // Column 0 is Sunday, both for the headings and for the model's weekday numbers, so only
        // that heading takes kSundayColour.
        const COLORREF c = k == 0 ? kSundayColour : kCaptionColour;
        m_lblWeekday[k].SetTextStyle(c, c, 0, false, true, 9, face);
        m_lblWeekday[k].SetText(res.LoadString(kWeekdayText0 + unsigned(k)));
        m_lblWeekday[k].MoveWindow(14 + 57 * k, 89, 57, 14);
    }
    m_lblYear.SetBitmap(0, kFieldBody);
    m_lblYear.SetStyle(kFieldHover, kFieldColour, 0, true, true, 9, face);
    m_lblYear.MoveWindow(140, 8, 70, 14);
    for (int m = 0; m < SearchCalendarModel::kMonths; ++m) {
        CCalendarDayButton& b = m_btnMonth[m];
        b.SetBitmap(kMonthBitmap);
        b.MoveWindow(MonthX(m), MonthY(m), 49, 19);
        b.SetFont(9, FW_BOLD, "Arial Bold");
        SetCaptionColours(b, 0x783C3C, 0xEFAE00, 0xEFAE00, 0xCDBCBC);
        b.SetText(res.LoadString(kMonthName0 + unsigned(m)));
        // Month buttons start disabled; ShowMonths enables only those the model reports as having
        // recordings.
        b.Enable(false);
    }
    for (int d = 0; d < SearchCalendarModel::kDayButtons; ++d) {
        CCalendarDayButton& b = m_btnDay[d];
        b.SetBitmap(kDayBitmap);
        SetCaptionColours(b, 0x783C3C, 0xFFFFFF, 0x0000FF, 0xCDBCBC);
        b.SetText(QString::number(d + 1));
        // All 31 day buttons start hidden; ShowDays shows only the days of the current month.
        b.ShowWindow(SW_HIDE);
    }

    // Without a window the model has no records, so Start finds no year. The no-data notice is
    // still sent only when a window exists.
    m_model = MakeModel(m_pWindow ? m_pWindow->YearRecords() : std::vector<MonthInfoRecord>());
    const bool found = m_model.Start(CurrentLocalYear());
    ShowYear();
    ShowMonths();
    ShowDays();
    if (!found && m_pWindow)
        PostMainWindowNotice(*m_pWindow, NOTIFY_NO_DATA, 0);
}

void CSearchCalendarDlg::ShowYear()
{
    m_lblYear.ShowWindow(SW_HIDE);
    m_lblYear.SetText(QString::fromStdString(SearchCalendarModel::YearText(m_model.YearIndex())));
    m_lblYear.ShowWindow(SW_SHOW);
}

void CSearchCalendarDlg::ShowMonths()
{
    for (int m = 0; m < SearchCalendarModel::kMonths; ++m) {
        const SearchCalendarModel::MonthButton& mb = m_model.MonthAt(m);
        CCalendarDayButton& b = m_btnMonth[m];
        b.m_bHasData = mb.hasData ? 1 : 0;
        // Enable is called only when the enabled state actually has to change.
        if (mb.hasData != b.IsButtonEnabled())
            b.Enable(mb.hasData);
        b.SetState(mb.state);
    }
}

void CSearchCalendarDlg::ShowDays()
{
    for (int d = 0; d < SearchCalendarModel::kDayButtons; ++d) {
        const SearchCalendarModel::DayButton& db = m_model.DayAt(d);
        CCalendarDayButton& b = m_btnDay[d];
        if (!db.shown) {
            b.ShowWindow(SW_HIDE);
            continue;
        }
        b.MoveWindow(db.x, db.y, SearchCalendarModel::kDayWidth, SearchCalendarModel::kDayHeight);
        b.m_bHasData = db.hasData ? 1 : 0;
        b.SetState(db.state);
        b.ShowWindow(SW_SHOW);
    }
}

// Always returns true. The month (0-11) and day (0-30) come from the model's indexes, unlike the
// 1-based values in the request; for example, 15 March reads back as month 2, day 14. The pointers
// must not be null.
bool CSearchCalendarDlg::GetSelectedDay(int* year, int* month, int* day) const
{
    *year = m_model.Year();
    *month = m_model.Month();
    *day = m_model.Day();
    return true;
}

void CSearchCalendarDlg::OnYearLabel()
{
    // The year list is not offered while a request is pending, or while the year label has no
    // text.
    if (!m_pWindow || m_pWindow->IsBusy() || m_lblYear.GetWindowText().isEmpty())
        return;
    ListPickerParam param;
    // The list holds every year text in order, so the index chosen is the model's year index and
    // goes straight to PickYear.
    param.count = SearchCalendarModel::kYearTexts;
    for (int i = 0; i < param.count; ++i)
        param.SetItem(i, QString::fromStdString(SearchCalendarModel::YearText(i)));
    FillPickerAnchor(param, m_lblYear, 210);
    // Field 0 is the only field SetPickedItem accepts.
    m_pWindow->OpenListPicker(this, 0, &param, 1);
}

void CSearchCalendarDlg::SetPickedItem(int field, int index)
{
    // PickYear refuses the year already shown or an index outside the list, and then nothing is
    // redrawn.
    if (field != 0 || !m_model.PickYear(index))
        return;
    ShowYear();
    ShowMonths();
    ShowDays();
}

void CSearchCalendarDlg::OnMonthButton(int month)
{
    // The model ignores the month already shown and months without recordings; a pending request
    // blocks any month change.
    if (!m_pWindow || m_pWindow->IsBusy() || !m_model.SelectMonth(month))
        return;
    ShowMonths();
    ShowDays();
}

void CSearchCalendarDlg::OnDayButton(int day)
{
    if (!m_pWindow)
        return;
    // Any day press closes open pickers, even one that goes on to send nothing.
    m_pWindow->ClosePickers();
    // While a day's spans are awaited the day asked for stays the page's day:
    // the answer opens the time bar of that day, not of a day pressed since.
    DayRequest request;
    if (m_pWindow->IsBusy() || !m_model.PressDay(day, &request))
        return;
    RequestDay(request);
}

void CSearchCalendarDlg::RequestDay(const DayRequest& request)
{
    SendDayRequest(request, PLAY_INFO_DAY_REQ);
    m_pWindow->ClearResume(false, false);
}

void CSearchCalendarDlg::SendDayRequest(const DayRequest& request, int requestId)
{
    // The payload is built before the window is told a request begins.
    const auto payload = request.Build();
    m_pWindow->BeginRequest();
    m_pWindow->SetSpanRecords({}); // the spans of the day before go with the request
    // Busy before the request leaves: an answer that comes at once clears it.
    m_pWindow->SetBusy(true);
    m_pWindow->SendRequest(requestId, payload.data(), int(payload.size()));
}

void CSearchCalendarDlg::OnCommand(int id, int code)
{
    // Only clicks are handled. Ids map to indexes by range; for example, id 845 becomes day index
    // 5 (the 6th).
    if (code != BN_CLICKED)
        return;
    if (id == IDC_YEAR)
        OnYearLabel();
    else if (id >= IDC_MONTH0 && id < IDC_MONTH0 + SearchCalendarModel::kMonths)
        OnMonthButton(id - IDC_MONTH0);
    else if (id >= IDC_DAY0 && id < IDC_DAY0 + SearchCalendarModel::kDayButtons)
        OnDayButton(id - IDC_DAY0);
}
