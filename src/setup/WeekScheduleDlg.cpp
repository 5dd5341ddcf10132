/*
 * Shows and edits the record's weekly schedule bytes on a grid control. SetupControls reads the
 * sub-product from the connection and labels the days and buttons for either the two-value or the
 * four-value form. Only when a connection exists does LoadSchedule point the grid at the record's
 * schedule bytes, cut each hour to the allowed values and fill the cells. The buttons then either
 * pick a paint value, or select all, clear all, or open the schedule record page. OnDestroy
 * detaches the grid from the record.
 */
#include "setup/WeekScheduleDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "setup/RemoteSetupDlg.h"

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

const DialogTemplate kWeekTemplate = [] {
    DialogTemplate t{CWeekScheduleDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({CWeekScheduleDlg::IDC_GRID, ControlKind::Custom, 53, 30, 350, 360, 0, ""});
    for (int d = 0; d < 7; ++d)
        t.controls.push_back({CWeekScheduleDlg::IDC_DAY0 + d, ControlKind::Static, 56 + 50 * d, 14, 46, 14, 0, ""});
    for (int b = 0; b < 4; ++b)
        t.controls.push_back({CWeekScheduleDlg::IDC_BUTTON0 + b, ControlKind::Button, 2 + 100 * b, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

constexpr int kDays = CScheduleGridCtrl::kDays, kHours = CScheduleGridCtrl::kHours;

} // namespace

CWeekScheduleDlg::CWeekScheduleDlg() : CSetupPage(&kWeekTemplate, kBackground) {}

// Cell rectangles are in grid pixels, with the day as the column and the hour as the row. For
// example, Cell(2, 5) spans x from 2w to 3w and y from 5h to 6h.
Rect CWeekScheduleDlg::Cell(int day, int hour)
{
    const int w = CScheduleGridCtrl::kCellWidth, h = CScheduleGridCtrl::kCellHeight;
    return Rect(w * day, h * hour, w * day + w, h * hour + h);
}

void CWeekScheduleDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_GRID, &m_grid);
    for (int d = 0; d < 7; ++d)
        SubclassDlgItem(IDC_DAY0 + d, &m_lblDay[std::size_t(d)]);
    for (int b = 0; b < 4; ++b)
        SubclassDlgItem(IDC_BUTTON0 + b, &m_btn[std::size_t(b)]);
}

void CWeekScheduleDlg::SetupControls()
{
    const CNetClient* client = Client();
    // Without a connection the mode is 0, which gives the two-value form.
    m_nMode = client ? client->m_hello.sub_product_num_major : 0;
    for (int d = 0; d < 7; ++d) {
        CSkinLabel& l = m_lblDay[std::size_t(d)];
        const COLORREF colour = d == 0 ? 0x0000FF : setuplook::kCaption;
        l.SetTextStyle(colour, colour, 0, false, true, 9, QStringLiteral("Arial Bold"));
        l.SetText(Text(5426 + unsigned(d)));
        l.MoveWindow(Rect(56 + 50 * d, 14, 102 + 50 * d, 28));
    }
    // A text id of 0 gives a button no resource text. In the two-value form button 2 is hidden,
    // and in the four-value form button 3 gets a combined text below.
    unsigned texts[4] = {5640, 5641, 0, 5583};
    if (IsFourValue())
        texts[0] = 6050, texts[1] = 5130, texts[2] = 5131, texts[3] = 0;
    for (int b = 0; b < 4; ++b)
        setuplook::TextButton(m_btn[std::size_t(b)], setuplook::kRowButtonBitmap, texts[b],
                              Rect(2 + 100 * b, 396, 99 + 100 * b, 418));
    if (IsFourValue())
        m_btn[3].SetText(0, m_nMode == 3 ? Text(5130) + QLatin1Char('+') + Text(5131)
                                         : Text(5131) + QLatin1Char('+') + Text(6050), 1);
    else
        m_btn[2].ShowWindow(SW_HIDE);
    m_grid.MoveWindow(53, 30, kDays * CScheduleGridCtrl::kCellWidth, kHours * CScheduleGridCtrl::kCellHeight);
    // Without a connection the grid gets no cells and no states pointer, so the button handlers
    // find m_pStates null.
    if (client)
        LoadSchedule();
}

void CWeekScheduleDlg::LoadSchedule()
{
    m_grid.LoadBitmaps(Resources::Instance(), m_nMode);
    // The grid is given a pointer into the record's own bytes rather than a copy.
    m_grid.m_pStates = Db().Data() + setupdb::kWeekSchedule.offset;
    for (int h = 0; h < kHours; ++h)
        for (int d = 0; d < kDays; ++d)
            m_grid.AddCell(Cell(d, h));
    // Each hour is cut to the values the schedule knows, in the record too.
    const int top = IsFourValue() ? 3 : 1;
    // A byte of 2 becomes 1 in the two-value form and stays 2 in the four-value form.
    for (int h = 0; h < kHours; ++h)
        for (int d = 0; d < kDays; ++d) {
            const int v = std::min<int>(Db().Get(setupdb::kWeekSchedule, d, h), top);
            Db().Set(setupdb::kWeekSchedule, d, h, std::uint8_t(v));
            m_grid.SetCellState(CGridCell(Cell(d, h), v));
        }
    if (IsFourValue())
        ChooseValue(0);
}

void CWeekScheduleDlg::ChooseValue(int value)
{
    m_grid.m_nValue = value;
    // Only the chosen value's button is put in state 1.
    for (int b = 0; b < 4; ++b)
        m_btn[std::size_t(b)].SetState(b == value ? 1 : 0);
}

void CWeekScheduleDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED || id < IDC_BUTTON0 || id >= IDC_BUTTON0 + 4)
        return;
    const int b = id - IDC_BUTTON0;
    if (IsFourValue()) {
        // Value picks wait until the grid has its states pointer.
        if (m_grid.m_pStates)
            ChooseValue(b);
        return;
    }
    // Prev works even without a grid, while select-all and clear-all need the loaded grid.
    if (b == 3) {
        if (m_pFrame)
            m_pFrame->ShowRecSchedulePage();
    } else if (m_grid.m_pStates) {
        if (b == 0)
            m_grid.SelectAll();
        else if (b == 1)
            m_grid.ClearAll();
    }
}

void CWeekScheduleDlg::OnDestroy()
{
    m_grid.RemoveAllCells();
    // The pointer is cleared so the grid no longer refers to the record's bytes once the page is
    // gone.
    m_grid.m_pStates = nullptr;
    CSetupPage::OnDestroy();
}
