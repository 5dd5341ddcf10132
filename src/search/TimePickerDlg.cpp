/*
 * Builds and runs the time pop-up: a template of three rows (caption, slider, value), a window
 * placed by LayoutListPopup at the click point, and skinned frame and row pieces painted in
 * OnEraseBkgnd. Slider changes arrive as WM_IMAGESLIDER_CHANGE carrying the slider's id. Each one
 * updates the hour, minute or second of that row. The values leave the dialog only in OnDestroy,
 * which reports them to the search window before the picker's slot is cleared.
 */
#include "search/TimePickerDlg.h"

#include "search/ListPickerDlg.h"
#include "ui/ListPopupDlg.h"
#include "ui/TimePickerRow.h"

#include <algorithm>

using namespace platform;

namespace {

const DialogTemplate kTemplate = [] {
    using D = CTimePickerDlg;
    DialogTemplate t{D::IDD, 358, 73, WS_POPUP, "", {}};
    for (int i = 0; i < D::kRows; ++i) {
        // Rows step by 21, the same step kRowHeight gives the painted row backgrounds.
        t.controls.push_back({D::IDC_CAPTION0 + i, ControlKind::Static, 18, 9 + 21 * i, 44, 14, 0, ""});
        t.controls.push_back({D::IDC_SLIDER0 + i, ControlKind::Slider, 110, 10 + 21 * i, 190, 9, WS_TABSTOP, ""});
        t.controls.push_back({D::IDC_VALUE0 + i, ControlKind::Static, 313, 9 + 21 * i, 32, 14, 0, ""});
    }
    return t;
}();

constexpr int kRowHeight = 21;

} // namespace

CTimePickerDlg::CTimePickerDlg(Window* page, int field, const TimePickerParam* param)
    : Dialog(&kTemplate), m_pPage(page), m_nField(field)
{
    // A null param keeps the defaults of m_param.
    if (param)
        m_param = *param;
}

CTimePickerDlg::~CTimePickerDlg() = default;

bool CTimePickerDlg::Create(CRemoteSearchDlg* window)
{
    m_pWindow = window;
    SetAutoDelete(true);
    return Dialog::Create(window);
}

void CTimePickerDlg::DoDataExchange()
{
    for (int i = 0; i < kRows; ++i) {
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[i]);
        SubclassDlgItem(IDC_SLIDER0 + i, &m_slider[i]);
        SubclassDlgItem(IDC_VALUE0 + i, &m_lblValue[i]);
    }
}

bool CTimePickerDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    MakePickerWindow(this);
    // Every page asks for three rows; anything else gets the three there are.
    m_nRows = m_param.rows >= 1 && m_param.rows <= kRows ? m_param.rows : kRows;
    // A width of 0 or less falls back to the template's 358.
    const int width = m_param.width > 0 ? m_param.width : 358;
    const auto layout = LayoutListPopup(m_nRows, width, false, m_param.Anchor(),
                                        QPoint(m_param.click[0], m_param.click[1]), kRows);
    CListPopupDlg::LoadFrameSkin(m_bmpFrame, m_bmpRow);
    // The frame pieces are copied out of the layout, for OnEraseBkgnd to paint.
    for (int k = 0; k < POPUP_PIECES; ++k)
        m_rcFrame[k] = layout->frame[std::size_t(k)];
    // The sliders start in the row order hour, minute, second, the same order OnSliderChange
    // writes back.
    const int start[kRows] = {m_param.hour, m_param.minute, m_param.second};
    for (int i = 0; i < kRows; ++i) {
        // Row backgrounds: row 1 spans y 26 to 47. Each background splits into a 5-pixel left cap,
        // a middle and a 6-pixel right cap, and the value's middle stretches to width - 11.
        const int top = 5 + kRowHeight * i, bottom = top + kRowHeight;
        m_rcCaption[i][0] = Rect(5, top, 10, bottom);
        m_rcCaption[i][1] = Rect(10, top, 65, bottom);
        m_rcCaption[i][2] = Rect(65, top, 71, bottom);
        m_rcValue[i][0] = Rect(73, top, 78, bottom);
        m_rcValue[i][1] = Rect(78, top, width - 11, bottom);
        m_rcValue[i][2] = Rect(width - 11, top, width - 5, bottom);

        const int y = kRowHeight * i;
        // All three rows are set up; the rows beyond m_nRows are then hidden rather than skipped.
        SetupTimePickerRow(i, m_lblCaption[i], m_slider[i], m_lblValue[i], Rect(18, 9 + y, 18 + 44, 23 + y),
                           Rect(110, 10 + y, 110 + 190, 19 + y), Rect(313, 9 + y, 313 + 32, 23 + y), start[i]);
        if (i >= m_nRows) {
            m_lblCaption[i].ShowWindow(SW_HIDE);
            m_slider[i].ShowWindow(SW_HIDE);
            m_lblValue[i].ShowWindow(SW_HIDE);
        }
    }
    // The reported values start as the param's, so closing without touching a slider reports them
    // unchanged.
    m_nHour = m_param.hour;
    m_nMinute = m_param.minute;
    m_nSecond = m_param.second;
    MoveWindow(layout->window);
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CTimePickerDlg::OnSliderChange(int id)
{
    // The id is a slider's control id; any id outside the three sliders is ignored.
    const int row = id - IDC_SLIDER0;
    if (row < 0 || row >= kRows)
        return;
    // The position returned goes into the field of that row: 0 hour, 1 minute, 2 second.
    const int pos = ShowTimePickerValue(m_slider[row], m_lblValue[row]);
    (row == 0 ? m_nHour : row == 1 ? m_nMinute : m_nSecond) = pos;
}

void CTimePickerDlg::OnDestroy()
{
    // Every closing accepts what the picker shows.
    if (m_pWindow)
        m_pWindow->OnTimePicked(m_pPage, m_nField, m_nHour, m_nMinute, m_nSecond);
    // The window is told the values first and only then that this picker has gone.
    if (m_pWindow)
        m_pWindow->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CTimePickerDlg::OnEraseBkgnd(Dc& dc)
{
    // The frame is painted first, then only the shown rows' backgrounds; returning true means the
    // background is painted here.
    CListPopupDlg::DrawFrame(dc, m_skin, m_bmpFrame, m_rcFrame);
    for (int i = 0; i < m_nRows; ++i) {
        CListPopupDlg::DrawRow(dc, m_skin, m_bmpRow, m_rcCaption[i]);
        CListPopupDlg::DrawRow(dc, m_skin, m_bmpRow, m_rcValue[i]);
    }
    return true;
}

LRESULT CTimePickerDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        OnSliderChange(int(w));
        return 0;
    }
    // WM_CLOSE goes through DestroyWindow, so this closing also reports the values in OnDestroy.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}
