/*
 * Implements the two popup pickers of the local search window and the row geometry of the time
 * picker. Each is built from a fixed template, copies its parameters at construction, lays itself
 * out in OnInitDialog, paints its skinned frame and rows in OnEraseBkgnd, and is auto-deleted
 * after it closes. The list picker reports a chosen item to the frame's OnListPicked and then
 * closes. The time picker tracks the hour, minute and second and reports them once from OnDestroy,
 * however it closes. Both pickers call the frame's OnChildDestroyed when their window goes.
 */
#include "local/LocalPickers.h"

#include "local/LocalSearchDlg.h"
#include "ui/ListPopupDlg.h"
#include "ui/TimePickerRow.h"

#include <algorithm>

using namespace platform;

namespace {

// Every item label starts at the same spot; OnInitDialog moves each shown label to its row.
const DialogTemplate kListTemplate = [] {
    DialogTemplate t{CLocalListPickerDlg::IDD, 150, 31, WS_POPUP, "", {}};
    for (int i = 0; i < CLocalListPickerDlg::kItems; ++i)
        t.controls.push_back(
            {CLocalListPickerDlg::IDC_ITEM0 + i, ControlKind::Static, 0, 0, 10, 14, SS_NOTIFY, "", true});
    return t;
}();

// Each row holds a caption, a value and a slider, each one 21 units below the one above.
const DialogTemplate kTimeTemplate = [] {
    DialogTemplate t{CLocalTimePickerDlg::IDD, 358, 73, WS_POPUP, "", {}};
    for (int i = 0; i < CLocalTimePickerDlg::kSliders; ++i)
        t.controls.push_back({CLocalTimePickerDlg::IDC_CAPTION0 + i, ControlKind::Static, 18, 9 + 21 * i, 44, 14,
                              SS_NOTIFY, ""});
    for (int i = 0; i < CLocalTimePickerDlg::kSliders; ++i)
        t.controls.push_back({CLocalTimePickerDlg::IDC_VALUE0 + i, ControlKind::Static, 313, 9 + 21 * i, 32, 14,
                              SS_NOTIFY, ""});
    for (int i = 0; i < CLocalTimePickerDlg::kSliders; ++i)
        t.controls.push_back({CLocalTimePickerDlg::IDC_SLIDER0 + i, ControlKind::Static, 110, 10 + 21 * i, 190, 9,
                              SS_NOTIFY | WS_TABSTOP, ""});
    return t;
}();

constexpr unsigned kLabelBody = 1700;
constexpr COLORREF kHover = 0xE6D200, kNormal = 0x783C3C, kGrey = 0x969696;
constexpr int kRowHeight = 21;

} // namespace

TimePickerLayout LayoutTimePicker(const SliderPopupParam& param)
{
    TimePickerLayout l;
    // A count outside 0 to kSliders is clamped; a negative count gives no rows and a height of 0.
    const int n = std::clamp(int(param.count), 0, CLocalTimePickerDlg::kSliders);
    const int w = param.width;
    l.width = w;
    l.height = kRowHeight * n;
    l.window = PopupWindowRect(w, l.height, param.Anchor(), QPoint(param.click[0], param.click[1]));
    l.frame = PopupFrame(w, l.height);
    for (int i = 0; i < n; ++i) {
        // Rows start 5 units down: row 1 spans 26 to 47.
        const int top = 5 + kRowHeight * i, bottom = top + kRowHeight;
        TimePickerRow r;
        r.caption = {Rect(5, top, 10, bottom), Rect(10, top, 65, bottom), Rect(65, top, 71, bottom)};
        // The slider bar stretches with the width: at width 300 its middle runs from 78 to 289 and
        // its right cap from 289 to 295.
        r.slider = {Rect(73, top, 78, bottom), Rect(78, top, w - 11, bottom), Rect(w - 11, top, w - 5, bottom)};
        // These label rectangles repeat the template's positions, so they do not follow the width.
        r.captionLabel = Rect(18, 9 + kRowHeight * i, 18 + 44, 9 + kRowHeight * i + 14);
        r.valueLabel = Rect(313, 9 + kRowHeight * i, 313 + 32, 9 + kRowHeight * i + 14);
        r.sliderCtl = Rect(110, 10 + kRowHeight * i, 110 + 190, 10 + kRowHeight * i + 9);
        l.rows.push_back(r);
    }
    return l;
}

// ---------------------------------------------------------------------------
// CLocalListPickerDlg

CLocalListPickerDlg::CLocalListPickerDlg(Window* page, int tag, const ListPopupParam* param, int firstSelectable,
                                         bool fourColumns)
    : Dialog(&kListTemplate), m_pPage(page), m_nTag(tag), m_param(std::make_unique<ListPopupParam>()),
      m_nFirstSelectable(firstSelectable), m_bFourColumns(fourColumns)
{
    // Without parameters the defaults stay, and the count clamps to 0.
    if (param)
        *m_param = *param;
    // The picker has 39 labels: a longer list shows its first 39 items.
    m_param->count = std::clamp(m_param->count, 0, kItems);
}

CLocalListPickerDlg::~CLocalListPickerDlg() = default;

bool CLocalListPickerDlg::Create(CLocalSearchDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    // The layout is worked out here only to find an empty list; OnInitDialog works it out again.
    if (!LayoutListPopup(*m_param, m_bFourColumns, kItems)) {
        // Nothing to pick: no window, and the slot is freed as if it had closed.
        if (m_pFrame)
            m_pFrame->OnChildDestroyed(this);
        deleteLater();
        return false;
    }
    return Dialog::Create(frame);
}

void CLocalListPickerDlg::DoDataExchange()
{
    for (int i = 0; i < kItems; ++i)
        SubclassDlgItem(IDC_ITEM0 + i, &m_lblItem[i]);
}

bool CLocalListPickerDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    const auto layout = LayoutListPopup(*m_param, m_bFourColumns, kItems);
    if (!layout)
        return false;
    // The shown count comes from the layout and may be below the parameter's count; clicks past it
    // are ignored.
    m_nCount = int(layout->rows.size());
    CListPopupDlg::LoadFrameSkin(m_bmpFrame, m_bmpRow);
    m_rcFrame = layout->frame;
    for (const ListPopupRow& row : layout->rows)
        m_rcCells.push_back({row.leftCap, row.middle, row.rightCap});
    MoveWindow(layout->window);
    for (int i = 0; i < m_nCount; ++i) {
        CSkinLabel& label = m_lblItem[i];
        label.SetBitmap(0, kLabelBody);
        // Items before the first selectable one use grey for both hover and normal text, and
        // OnItem ignores them.
        const bool grey = i < m_nFirstSelectable;
        label.SetStyle(grey ? kGrey : kHover, grey ? kGrey : kNormal, 0, false, true, 9, QStringLiteral("Arial Bold"));
        label.SetText(m_param->Item(i));
        label.ShowWindow(SW_SHOW);
        label.MoveWindow(layout->rows[std::size_t(i)].label);
    }
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CLocalListPickerDlg::OnDestroy()
{
    // The frame is told before the base class tears the window down.
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CLocalListPickerDlg::OnEraseBkgnd(Dc& dc)
{
    CListPopupDlg::DrawFrame(dc, m_skin, m_bmpFrame, m_rcFrame.data());
    for (const auto& cell : m_rcCells)
        CListPopupDlg::DrawRow(dc, m_skin, m_bmpRow, cell.data());
    return true;
}

void CLocalListPickerDlg::OnCommand(int id, int code)
{
    if (code == STN_CLICKED && id >= IDC_ITEM0 && id < IDC_ITEM0 + m_nCount)
        OnItem(id - IDC_ITEM0);
}

void CLocalListPickerDlg::OnItem(int i)
{
    // Indexes count every item: with firstSelectable 2, a click on item 1 does nothing and a click
    // on item 2 reports 2.
    if (i < 0 || i >= m_nCount || i < m_nFirstSelectable)
        return;
    if (m_pFrame)
        m_pFrame->OnListPicked(m_pPage, m_nTag, i);
    // Closing after the report also runs OnDestroy, which tells the frame the picker is gone.
    DestroyWindow();
}

LRESULT CLocalListPickerDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

// ---------------------------------------------------------------------------
// CLocalTimePickerDlg

CLocalTimePickerDlg::CLocalTimePickerDlg(Window* page, int tag, const SliderPopupParam* param)
    : Dialog(&kTimeTemplate), m_pPage(page), m_nTag(tag), m_param(std::make_unique<SliderPopupParam>())
{
    if (param)
        *m_param = *param;
    m_param->count = std::clamp(m_param->count, 0, kSliders);
}

CLocalTimePickerDlg::~CLocalTimePickerDlg() = default;

bool CLocalTimePickerDlg::Create(CLocalSearchDlg* frame)
{
    m_pFrame = frame;
    SetAutoDelete(true);
    // Unlike the list picker, an empty slider list still makes a window, of height 0.
    return Dialog::Create(frame);
}

void CLocalTimePickerDlg::DoDataExchange()
{
    for (int i = 0; i < kSliders; ++i) {
        SubclassDlgItem(IDC_CAPTION0 + i, &m_captions[i]);
        SubclassDlgItem(IDC_VALUE0 + i, &m_values[i]);
        SubclassDlgItem(IDC_SLIDER0 + i, &m_sliders[i]);
    }
}

bool CLocalTimePickerDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(false);
    m_layout = LayoutTimePicker(*m_param);
    CListPopupDlg::LoadFrameSkin(m_bmpFrame, m_bmpRow);
    MoveWindow(m_layout.window);
    const int n = int(m_layout.rows.size());
    for (int i = 0; i < kSliders; ++i) {
        // Sliders beyond the layout's rows are hidden.
        if (i >= n) {
            m_captions[i].ShowWindow(SW_HIDE);
            m_values[i].ShowWindow(SW_HIDE);
            m_sliders[i].ShowWindow(SW_HIDE);
            continue;
        }
        const TimePickerRow& row = m_layout.rows[std::size_t(i)];
        // Shown clamped; reported as given unless the slider moves.
        SetupTimePickerRow(i, m_captions[i], m_sliders[i], m_values[i], row.captionLabel, row.sliderCtl,
                           row.valueLabel, m_param->values[i]);
    }
    // The first three values are read even when fewer rows show, so a hidden row's value is
    // reported unchanged.
    m_nHour = m_param->values[0];
    m_nMinute = m_param->values[1];
    m_nSecond = m_param->values[2];
    CSkinHelper::SetWindowOpacity(this, 255);
    return false;
}

void CLocalTimePickerDlg::OnDestroy()
{
    // However the picker closes, its page gets the values.
    if (!m_bReported) {
        // The flag keeps a second OnDestroy from reporting again.
        m_bReported = true;
        if (m_pFrame)
            m_pFrame->OnTimePicked(m_pPage, m_nTag, m_nHour, m_nMinute, m_nSecond);
    }
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CLocalTimePickerDlg::OnEraseBkgnd(Dc& dc)
{
    CListPopupDlg::DrawFrame(dc, m_skin, m_bmpFrame, m_layout.frame.data());
    for (const TimePickerRow& row : m_layout.rows) {
        CListPopupDlg::DrawRow(dc, m_skin, m_bmpRow, row.caption.data());
        CListPopupDlg::DrawRow(dc, m_skin, m_bmpRow, row.slider.data());
    }
    return true;
}

LRESULT CLocalTimePickerDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    if (msg == WM_IMAGESLIDER_CHANGE) {
        // wParam carries the slider's control id; an id outside the shown rows is ignored but
        // still handled.
        const int i = int(w) - IDC_SLIDER0;
        if (i >= 0 && i < int(m_layout.rows.size()))
            OnSliderChange(i);
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

void CLocalTimePickerDlg::OnSliderChange(int i)
{
    // Slider 0 sets the hour, 1 the minute, any other the second.
    const int pos = ShowTimePickerValue(m_sliders[i], m_values[i]);
    if (i == 0)
        m_nHour = pos;
    else if (i == 1)
        m_nMinute = pos;
    else
        m_nSecond = pos;
}
