/*
 * Holds a start and an end date-time, with months and days 0-based, and edits them through pickers
 * opened on the page's frame. Each date is three labels ordered by the host's date format, and
 * each time is one label. A click opens a list picker tagged which*4+position, or the time picker
 * tagged 3 (start) or 7 (end). The answers come back through OnListChoice and OnTimeChoice, which
 * undo any choice that leaves the start not strictly before the end. Play converts both values to
 * seconds, posts the playback request and then a close to the frame.
 */
#include "local/LocalDateTimeDlg.h"

#include "local/LocalCalendarModel.h"
#include "local/LocalSearchDlg.h"

#include <ctime>

using namespace platform;

namespace {

// The fourteen static labels take ids 790 to 803 in order, because Label(id) indexes m_lblText by
// id minus 790. They are created at the origin, and SetupControls moves them into place.
const DialogTemplate kTemplate = [] {
    DialogTemplate t{CLocalDateTimeDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({CLocalDateTimeDlg::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "Play"});
    for (int i = 0; i < 14; ++i)
        t.controls.push_back({CLocalDateTimeDlg::IDC_LABEL0 + i, ControlKind::Static, 0, 0, 70, 14, SS_NOTIFY, ""});
    return t;
}();

constexpr unsigned kBackground = 1748;
constexpr unsigned kPlayBitmap = 2258, kPlayText = 5563;
// Captions 790 to 795: start, its date and time, end, its date and time.
constexpr unsigned kCaptionText[6] = {5420, 5422, 5423, 5421, 5422, 5423};
constexpr int kCaptionY[6] = {9, 32, 55, 80, 103, 126};
constexpr int kFieldX[3] = {140, 215, 290};
constexpr int kDateY[2] = {30, 103};
constexpr int kTimeY[2] = {53, 126};

// Start date labels are 796 to 798 and end date labels 800 to 802: which 1, position 2 gives 800 +
// 2 = 802.
int DateLabelId(int which, int position)
{
    return (which == 0 ? CLocalDateTimeDlg::IDC_START_DATE : CLocalDateTimeDlg::IDC_END_DATE) + position;
}

int DaysIn(const DvrDateTime& t) { return GetMonthLayout(t.year, t.month).days; }

} // namespace

// The end defaults to the last second of the calendar's last year, since month 11 and day 30 are
// 0-based December 31st. SetupControls fills in the start.
CLocalDateTimeDlg::CLocalDateTimeDlg() : CLocalSearchPage(&kTemplate, kBackground)
{
    DvrDateTime& end = m_value[1];
    end.year = kCalendarLastYear;
    end.month = 11;
    end.day = 30;
    end.hour = 23;
    end.minute = 59;
    end.second = 59;
}

// Format 0 is year-month-day, 1 is month-day-year and 2 is day-month-year. For example FieldAt(1,
// 2) gives FIELD_YEAR, and any format or position outside 0 to 2 gives FIELD_NONE.
CLocalDateTimeDlg::Field CLocalDateTimeDlg::FieldAt(int dateFormat, int position)
{
    static constexpr Field kOrder[3][3] = {
        {FIELD_YEAR, FIELD_MONTH, FIELD_DAY},
        {FIELD_MONTH, FIELD_DAY, FIELD_YEAR},
        {FIELD_DAY, FIELD_MONTH, FIELD_YEAR},
    };
    if (dateFormat < 0 || dateFormat > 2 || position < 0 || position > 2)
        return FIELD_NONE;
    return kOrder[dateFormat][position];
}

int CLocalDateTimeDlg::DateFormat() const { return Host() ? Host()->GetDateFormat() : 0; }

bool CLocalDateTimeDlg::IsValid() const { return DvrDateTimeToSeconds(m_value[0]) < DvrDateTimeToSeconds(m_value[1]); }

void CLocalDateTimeDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
    for (int i = 0; i < 14; ++i)
        SubclassDlgItem(IDC_LABEL0 + i, &m_lblText[i]);
}

void CLocalDateTimeDlg::SetupControls()
{
    // The start is today at 00:00:00 (the PC's local date).
    const std::time_t now = Host() ? Host()->CurrentTime() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DvrDateTime& start = m_value[0];
    // Only the date is set here: tm_mon is already 0-11 and tm_mday 1-31 becomes 0-based. A year
    // outside the calendar is clamped while the month and day stay today's.
    start.year = std::clamp(local.tm_year + 1900, kCalendarFirstYear, kCalendarLastYear);
    start.month = local.tm_mon;
    start.day = local.tm_mday - 1;

    SetupTextButton(m_btnPlay, kPlayBitmap, kPlayText, 304, 396, 97, 22);
    for (int i = 0; i < 6; ++i)
        SetupCaption(m_lblText[i], Text(kCaptionText[i]), kCaptionColour, 15, kCaptionY[i], 70, 14);
    for (int which = 0; which < 2; ++which) {
        for (int p = 0; p < 3; ++p)
            SetupValueLabel(Label(DateLabelId(which, p)), kValueHover, true, kFieldX[p], kDateY[which], 70, 14);
        SetupValueLabel(Label(which == 0 ? IDC_START_TIME : IDC_END_TIME), kValueHover, true, 180, kTimeY[which], 190,
                        14);
        ShowDate(which);
        ShowTime(which);
    }
    if (Host() && Host()->GetConnectionState().BlocksPlay())
        m_btnPlay.Enable(false);
}

void CLocalDateTimeDlg::ShowDate(int which)
{
    const DvrDateTime& t = m_value[std::size_t(which)];
    // A format outside 0 to 2 is shown here as day-month-year. OnValueLabel and OnListChoice then
    // find FIELD_NONE and ignore the click or answer.
    const int fmt = DateFormat() >= 0 && DateFormat() <= 2 ? DateFormat() : 2;
    for (int p = 0; p < 3; ++p) {
        QString text;
        switch (FieldAt(fmt, p)) {
        case FIELD_YEAR: text = QString::asprintf("%04d.", t.year); break;
        case FIELD_MONTH: text = QString::asprintf("%02d.", t.month + 1); break;
        default: text = QString::asprintf("%02d.", t.day + 1); break;
        }
        CSkinLabel& label = Label(DateLabelId(which, p));
        label.ShowWindow(SW_HIDE);
        label.SetText(text);
        label.ShowWindow(SW_SHOW);
    }
}

void CLocalDateTimeDlg::ShowTime(int which)
{
    const DvrDateTime& t = m_value[std::size_t(which)];
    Label(which == 0 ? IDC_START_TIME : IDC_END_TIME)
        .SetText(QString::asprintf("%02d : %02d : %02d", t.hour, t.minute, t.second));
}

void CLocalDateTimeDlg::OnValueLabel(int id)
{
    if (!m_pFrame)
        return;
    CSkinLabel& label = Label(id);
    if (id == IDC_START_TIME || id == IDC_END_TIME) {
        const DvrDateTime& t = m_value[id == IDC_START_TIME ? 0 : 1];
        SliderPopupParam param;
        param.count = 3;
        param.values[0] = t.hour;
        param.values[1] = t.minute;
        param.values[2] = t.second;
        label.GetPopupAnchor(param.rect, param.click);
        param.width = 358;
        m_pFrame->OpenTimePicker(this, id == IDC_START_TIME ? 3 : 7, &param);
        return;
    }
    if (label.GetWindowText().isEmpty())
        return;
    // For example id 801 gives which 1 and position 1, the middle field of the end date.
    const int which = id >= IDC_END_DATE ? 1 : 0;
    const int position = id - (which ? IDC_END_DATE : IDC_START_DATE);
    const DvrDateTime& t = m_value[std::size_t(which)];
    ListPopupParam param;
    bool fourColumns = true;
    switch (FieldAt(DateFormat(), position)) {
    case FIELD_YEAR:
        param.count = kCalendarYears;
        for (int i = 0; i < kCalendarYears; ++i)
            param.SetItem(i, QString::asprintf("%04d", kCalendarFirstYear + i));
        param.width = 210;
        break;
    case FIELD_MONTH:
        param.count = 12;
        for (int i = 0; i < 12; ++i)
            param.SetItem(i, QString::asprintf("%02d", i + 1));
        param.width = 50;
        fourColumns = false;
        break;
    case FIELD_DAY:
        param.count = DaysIn(t);
        for (int i = 0; i < param.count; ++i)
            param.SetItem(i, QString::asprintf("%02d", i + 1));
        param.width = 180;
        break;
    default:
        return;
    }
    label.GetPopupAnchor(param.rect, param.click);
    // The tag which*4+position gives 0 to 2 for the start and 4 to 6 for the end, leaving 3 and 7
    // to the time picker.
    m_pFrame->OpenListPicker(this, which * 4 + position, &param, 0, fourColumns);
}

void CLocalDateTimeDlg::OnListChoice(int tag, int index)
{
    // Tag 3 belongs to the time picker and anything above 6 to no date field, so both are refused,
    // as is FIELD_NONE.
    const int which = tag >= 4 ? 1 : 0;
    const Field field = FieldAt(DateFormat(), tag - 4 * which);
    if (field == FIELD_NONE || tag < 0 || tag > 6 || tag == 3)
        return;
    DvrDateTime& t = m_value[std::size_t(which)];
    const DvrDateTime old = t;
    switch (field) {
    case FIELD_YEAR:
        if (index < 0 || index >= kCalendarYears)
            return;
        t.year = kCalendarFirstYear + index;
        break;
    case FIELD_MONTH:
        if (index < 0 || index > 11)
            return;
        t.month = index;
        break;
    default:
        if (index < 0 || index > 30)
            return;
        t.day = index;
        break;
    }
    // If the start would no longer be before the end, the whole old date comes back. After that
    // the day is clamped: for example, day 30 in a 28-day month becomes day 27.
    if (!IsValid())
        t = old;
    // A day beyond its month's end becomes the month's last day.
    if (t.day > DaysIn(t) - 1)
        t.day = DaysIn(t) - 1;
    ShowDate(which);
}

void CLocalDateTimeDlg::OnTimeChoice(int tag, int hour, int minute, int second)
{
    const int which = tag == 3 ? 0 : 1;
    DvrDateTime& t = m_value[std::size_t(which)];
    const DvrDateTime old = t;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    // An undone choice is still redrawn, so the label shows the kept time.
    if (!IsValid())
        t = old;
    ShowTime(which);
}

void CLocalDateTimeDlg::OnPlay()
{
    if (m_pFrame)
        m_pFrame->ClosePickers();
    LocalSearchHost* host = Host();
    // Open pickers are closed first. With no host or frame, or while a remote playback runs, the
    // page stays open and nothing is asked.
    if (!host || !m_pFrame || host->GetConnectionState().RemotePlaying())
        return;
    const std::uint32_t start = UsertimeToTime_t(&m_value[0]);
    // When ReadyToPlayFrom refuses the start, no playback is posted, but the window still closes.
    if (ReadyToPlayFrom(start)) {
        const std::uint32_t end = UsertimeToTime_t(&m_value[1]);
        // An end equal to kOpenEnd asks for no end: m_bRange becomes 0 and lParam is 0.
        const bool range = end != kOpenEnd;
        // The range flag is set on the frame before posting, so it is already in place when the
        // play message is handled.
        m_pFrame->m_bRange = range ? 1 : 0;
        m_pFrame->PostMessage(WM_LOCAL_PLAY, WPARAM(start), range ? LPARAM(end) : 0);
    }
    m_pFrame->PostMessage(WM_CLOSE);
}

void CLocalDateTimeDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    if (id == IDC_PLAY)
        OnPlay();
    else if (id >= IDC_START_DATE && id <= IDC_END_TIME)
        OnValueLabel(id);
}

void CLocalDateTimeDlg::OnMouseMove(unsigned flags, const QPoint& pt)
{
    if (m_pFrame)
        m_pFrame->ClosePickers();
    CLocalSearchPage::OnMouseMove(flags, pt);
}
