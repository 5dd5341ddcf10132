/*
 * Provides two read-only grid pages for a log record's changed values: a week schedule by day and
 * hour, and a motion region drawn over a live picture. Both derive from CLogValueSetPage, which
 * adds Before, After and Prev buttons, sends their clicks to the subclass's ShowSet and OnPrev,
 * and marks the button of the set shown. Each page unpacks both sets from the record in SetupPage,
 * adds one grid cell per slot and starts on the later set. Each grid holds a pointer into a state
 * array of its page, which OnDestroy and the destructors clear. The region page also grabs a fresh
 * frame of the record's channel on a timer.
 */
#include "search/LogGridViews.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "search/LogDetailDlg.h"
#include "search/LogPageHost.h"
#include "search/RemoteSearchDlg.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr unsigned kScheduleBackground = 1671, kRegionBackground = 1661;
constexpr unsigned kButtonBitmap = 2258;
constexpr unsigned kEarlierText = 5937, kLaterText = 5936, kPrevText = 5583, kFirstDayText = 5426;
constexpr COLORREF kSundayColour = RGB(255, 0, 0), kDayColour = RGB(90, 90, 120);

DialogTemplate MakeScheduleTemplate()
{
    using D = CRemoteLogScheduleDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    for (int i = 0; i < 7; ++i)
        t.controls.push_back({D::IDC_DAY0 + i, ControlKind::Static, 56 + 50 * i, 14, 46, 14, 0, ""});
    t.controls.push_back({D::IDC_GRID, ControlKind::Static, 53, 30, 350, 360, 0, ""});
    CLogValueSetPage::AddButtons(t);
    return t;
}

DialogTemplate MakeRegionTemplate()
{
    using D = CRemoteLogRegionDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_GRID, ControlKind::Static, 21, 72, 363, 288, 0, ""});
    CLogValueSetPage::AddButtons(t);
    return t;
}

const DialogTemplate kScheduleTemplate = MakeScheduleTemplate();
const DialogTemplate kRegionTemplate = MakeRegionTemplate();

// The day picks the column and the hour the row: day 2, hour 3 spans x 2w to 3w and y 3h to 4h.
Rect ScheduleCell(int day, int hour)
{
    const int w = CScheduleGridCtrl::kCellWidth, h = CScheduleGridCtrl::kCellHeight;
    return Rect(w * day, h * hour, w * (day + 1), h * (hour + 1));
}

// Square cells: the column picks x and the row picks y, in steps of kCellSize.
Rect RegionCell(int column, int row)
{
    const int s = CMotionGridCtrl::kCellSize;
    return Rect(s * column, s * row, s * (column + 1), s * (row + 1));
}

} // namespace

// ---------------------------------------------------------------------------
// CLogValueSetPage

CLogValueSetPage::CLogValueSetPage(const DialogTemplate* tpl, PageSlot slot, unsigned background,
                                   const SearchPageArgs& args)
    : CSearchPage(tpl, slot, background), m_nOrigin(args.a), m_nRecord(args.b)
{
}

void CLogValueSetPage::AddButtons(DialogTemplate& t)
{
    t.controls.push_back({IDC_EARLIER, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, "Before"});
    t.controls.push_back({IDC_LATER, ControlKind::Button, 103, 396, 97, 22, BS_OWNERDRAW, "After"});
    t.controls.push_back({IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "Prev"});
}

void CLogValueSetPage::DoDataExchange()
{
    SubclassDlgItem(IDC_EARLIER, &m_btnEarlier);
    SubclassDlgItem(IDC_LATER, &m_btnLater);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CLogValueSetPage::SetupButtons()
{
    SetupTextButton(m_btnEarlier, kButtonBitmap, kEarlierText, 2, 396, 97, 22);
    SetupTextButton(m_btnLater, kButtonBitmap, kLaterText, 103, 396, 97, 22);
    SetupTextButton(m_btnPrev, kButtonBitmap, kPrevText, 304, 396, 97, 22);
}

// The shown set's button gets state 1 and the other button 0, so one of Before and After is marked
// at a time.
void CLogValueSetPage::MarkShown(int set)
{
    m_nShown = set;
    m_btnEarlier.SetState(set == LOG_SET_EARLIER ? 1 : 0);
    m_btnLater.SetState(set == LOG_SET_LATER ? 1 : 0);
}

void CLogValueSetPage::OnCommand(int id, int code)
{
    // Only button clicks act; each page supplies its own ShowSet and OnPrev.
    if (code != BN_CLICKED)
        return;
    if (id == IDC_EARLIER)
        ShowSet(LOG_SET_EARLIER);
    else if (id == IDC_LATER)
        ShowSet(LOG_SET_LATER);
    else if (id == IDC_PREV)
        OnPrev();
}

// ---------------------------------------------------------------------------
// CRemoteLogScheduleDlg

CRemoteLogScheduleDlg::CRemoteLogScheduleDlg(const SearchPageArgs& args)
    : CLogValueSetPage(&kScheduleTemplate, PageSlot::LogSchedule, kScheduleBackground, args)
{
}

// Leaves the grid with no pointer into the page's arrays while the members are torn down.
CRemoteLogScheduleDlg::~CRemoteLogScheduleDlg() { m_grid.m_pStates = nullptr; }

void CRemoteLogScheduleDlg::DoDataExchange()
{
    for (int i = 0; i < 7; ++i)
        SubclassDlgItem(IDC_DAY0 + i, &m_lblDay[i]);
    SubclassDlgItem(IDC_GRID, &m_grid);
    CLogValueSetPage::DoDataExchange();
}

void CRemoteLogScheduleDlg::SetupPage()
{
    for (int i = 0; i < 7; ++i) {
        // The first day label takes kSundayColour and the other six take kDayColour; their texts
        // are consecutive ids starting at kFirstDayText.
        const COLORREF colour = i == 0 ? kSundayColour : kDayColour;
        m_lblDay[i].SetTextStyle(colour, colour, 0, false, true, 9, QStringLiteral("Arial Bold"));
        m_lblDay[i].SetText(Resources::Instance().LoadString(kFirstDayText + unsigned(i)));
        m_lblDay[i].MoveWindow(56 + 50 * i, 14, 46, 14);
    }
    SetupButtons();
    // Without a record, both sets keep their initial contents.
    if (const LogRecord* r = WindowLogRecord(m_pWindow, m_nRecord)) {
        m_earlier = UnpackLogSchedule(*r, kLogEarlierSchedule);
        m_later = UnpackLogSchedule(*r, kLogLaterSchedule);
    }
    // The grid's state pointer goes to m_working, a copy of the later set, and not to either
    // unpacked set.
    m_working = m_later;
    m_grid.MoveWindow(53, 30, 350, 360);
    // Without a connection the grid has no mode to draw in and stays empty.
    if (CNetClient* client = m_pWindow ? m_pWindow->Client() : nullptr) {
        m_grid.LoadBitmaps(Resources::Instance(), client->m_hello.sub_product_num_major);
        for (int h = 0; h < CScheduleGridCtrl::kHours; ++h)
            for (int d = 0; d < CScheduleGridCtrl::kDays; ++d)
                m_grid.AddCell(ScheduleCell(d, h));
        m_grid.m_pStates = m_working.data();
        m_grid.m_bReadOnly = 1;
    }
    ShowSet(LOG_SET_LATER);
}

void CRemoteLogScheduleDlg::ShowSet(int set)
{
    const LogSchedule& values = set == LOG_SET_EARLIER ? m_earlier : m_later;
    for (int h = 0; h < CScheduleGridCtrl::kHours; ++h)
        for (int d = 0; d < CScheduleGridCtrl::kDays; ++d)
            m_grid.SetCellState(CGridCell(ScheduleCell(d, h), std::min<int>(values[std::size_t(d * 24 + h)], 1)));
    MarkShown(set);
    Invalidate();
}

void CRemoteLogScheduleDlg::OnPrev()
{
    if (!m_pWindow)
        return;
    // A record opened from the Archive origin also returns to the All page from here.
    if (m_nOrigin == LOG_ORIGIN_OPERATION)
        m_pWindow->OpenLogOperationPage();
    else
        m_pWindow->OpenLogAllPage();
}

void CRemoteLogScheduleDlg::OnDestroy()
{
    // Cells are removed before the pointer is cleared and before the base page is destroyed.
    m_grid.RemoveAllCells();
    m_grid.m_pStates = nullptr;
    CSearchPage::OnDestroy();
}

// ---------------------------------------------------------------------------
// CRemoteLogRegionDlg

CRemoteLogRegionDlg::CRemoteLogRegionDlg(const SearchPageArgs& args)
    : CLogValueSetPage(&kRegionTemplate, PageSlot::LogRegion, kRegionBackground, args), m_nSubKind(args.c)
{
}

CRemoteLogRegionDlg::~CRemoteLogRegionDlg() { m_grid.m_pStates = nullptr; }

void CRemoteLogRegionDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_GRID, &m_grid);
    CLogValueSetPage::DoDataExchange();
}

void CRemoteLogRegionDlg::SetupPage()
{
    SetupButtons();
    m_grid.MoveWindow(21, 72, 363, 288);
    m_grid.LoadBitmaps(Resources::Instance());
    if (const LogRecord* r = WindowLogRecord(m_pWindow, m_nRecord)) {
        const LogRegion earlier = UnpackLogRegion(*r, kLogEarlierCells);
        const LogRegion later = UnpackLogRegion(*r, kLogLaterCells);
        // Both sets are copied into the page's own arrays, which ShowSet later points the grid
        // into.
        std::copy(earlier.begin(), earlier.end(), m_earlier.begin());
        std::copy(later.begin(), later.end(), m_later.begin());
        // The picture behind the grid comes from this channel; without a record, the channel keeps
        // its initial value.
        m_nChannel = LogRegionChannel(*r);
    }
    for (int row = 0; row < kLogRegionRows; ++row)
        for (int column = 0; column < kLogRegionColumns; ++column)
            m_grid.AddCell(RegionCell(column, row));
    m_grid.m_bReadOnly = 1;
    ShowSet(LOG_SET_LATER);
    // Starts the periodic frame grabs that OnTimer repaints; OnDestroy stops them.
    SetTimer(TIMER_GRID_FRAME, kGridFrameMs);
}

void CRemoteLogRegionDlg::GrabPicture() { LogHostOf(m_pWindow).GrabFrameForMotionGrid(&m_grid, m_nChannel); }

void CRemoteLogRegionDlg::ShowSet(int set)
{
    // Grabs a fresh picture before the cells change.
    GrabPicture();
    // The grid writes the states it is given back into the array it has.
    m_grid.m_pStates = set == LOG_SET_EARLIER ? m_earlier.data() : m_later.data();
    for (int row = 0; row < kLogRegionRows; ++row)
        for (int column = 0; column < kLogRegionColumns; ++column) {
            // The slot for a cell is row * kLogRegionStride + column. Only state 1 selects a cell,
            // and any other value clears it.
            if (m_grid.m_pStates[row * kLogRegionStride + column] == 1)
                m_grid.SelectCell(RegionCell(column, row));
            else
                m_grid.ClearCell(RegionCell(column, row));
        }
    MarkShown(set);
}

void CRemoteLogRegionDlg::OnTimer(unsigned id)
{
    if (id != TIMER_GRID_FRAME) {
        CSearchPage::OnTimer(id);
        return;
    }
    GrabPicture();
    m_grid.update(); // no erase: the grid paints its whole area
}

void CRemoteLogRegionDlg::OnPrev()
{
    // Hands back the same origin, record and sub-kind, so the detail page builds the same rows
    // again.
    if (m_pWindow)
        m_pWindow->OpenLogDetailPage(m_nOrigin, m_nRecord, m_nSubKind);
}

void CRemoteLogRegionDlg::OnDestroy()
{
    // The timer stops first, so no frame grab reaches a grid that is being emptied.
    KillTimer(TIMER_GRID_FRAME);
    m_grid.RemoveAllCells();
    m_grid.m_pStates = nullptr;
    CSearchPage::OnDestroy();
}
