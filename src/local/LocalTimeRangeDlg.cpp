/*
 * Shows one day's recordings as bars per channel over a time axis and lets the user choose a start
 * time to play from. m_view holds the chosen time, zoom and scroll and lays out the bars from the
 * day's node list, which this page owns and frees on destruction. Mouse, wheel and key input
 * become calls on m_view followed by a repaint of the bar area: a click sets the time, a drag
 * shows a rubber band and zooms to it on release, a right click zooms out and the wheel scrolls.
 * Play posts a play request, stores the day page, its start time and a copy of the nodes in the
 * host's resume state, and closes the window.
 */
#include "local/LocalTimeRangeDlg.h"

#include "local/LocalSearchDlg.h"
#include "media/TimeHelpers.h"

#include <QPainter>

#include <cstring>

using namespace platform;

namespace {

// The statics run from IDC_LABEL0 through IDC_TIME. Only the date and time labels get SS_NOTIFY,
// so their clicks reach OnCommand. Ten more statics follow from IDC_AXIS0. All start at (0, 0) and
// are placed in SetupControls.
const DialogTemplate kTemplate = [] {
    DialogTemplate t{CLocalTimeRangeDlg::IDD, CLocalSearchPage::kWidth, CLocalSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({CLocalTimeRangeDlg::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({CLocalTimeRangeDlg::IDC_PREV, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, ""});
    for (int id = CLocalTimeRangeDlg::IDC_LABEL0; id <= CLocalTimeRangeDlg::IDC_TIME; ++id) {
        const bool clickable = id == CLocalTimeRangeDlg::IDC_DATE || id == CLocalTimeRangeDlg::IDC_TIME;
        t.controls.push_back({id, ControlKind::Static, 0, 0, 70, 14, clickable ? SS_NOTIFY : 0u, ""});
    }
    for (int k = 0; k < 10; ++k)
        t.controls.push_back({CLocalTimeRangeDlg::IDC_AXIS0 + k, ControlKind::Static, 0, 0, 55, 14, 0, ""});
    return t;
}();

constexpr unsigned kBackground = 1757, kHighlight = 1756, kBar0 = 1763, kSwatch0 = 1704, kLegend0 = 2330;
constexpr unsigned kLabelBody = 1700, kButton = 2258;
constexpr unsigned kDateCaption = 5422, kTimeCaption = 5423, kHourCaption = 5350, kChannelText = 5152;
constexpr unsigned kPlayText = 5563, kPrevText = 5583;
constexpr unsigned kSwatchTips[LocalDayView::kKinds] = {5208, 5130, 5131, 5209, 5132, 5210};
// An entry of -1 in kSwatchX marks a kind that SetupControls hides.
constexpr int kLegendX[LocalDayView::kKinds] = {0, 69, 138, 207, -1, 276};
constexpr int kSwatchX[LocalDayView::kKinds] = {11, 80, 149, 218, -1, 287};
constexpr COLORREF kAxisColour = 0x848484;
// The bar area is 289 x 289 from kBarLeft and kBarTop; it is what InvalidateBars repaints and
// where the highlight is copied.
const Rect kBarRect{LocalDayView::kBarLeft, LocalDayView::kBarTop, LocalDayView::kBarLeft + 289,
                    LocalDayView::kBarTop + 289};

// Channel c's bars start at 76 + 18c, so channel 0 is at 76 and channel 2 at 112, one unit below
// their captions at 75 + 18c.
int RowTop(int channel) { return 76 + 18 * channel; }

} // namespace

// Takes ownership of nodes, which the destructor frees. Month and day are zero-based; the date
// label shows them plus one.
CLocalTimeRangeDlg::CLocalTimeRangeDlg(int year, int month, int day, LocalDayNode* nodes)
    : CLocalSearchPage(&kTemplate, kBackground, false), m_nYear(year), m_nMonth(month), m_nDay(day), m_pNodes(nodes)
{
}

CLocalTimeRangeDlg::~CLocalTimeRangeDlg() { FreeDayNodes(m_pNodes); }

void CLocalTimeRangeDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
    // The 27 labels from IDC_LABEL0 hold captions, swatches and the date and time values; the 10
    // from IDC_AXIS0 hold the axis texts and legends.
    for (int i = 0; i < 27; ++i)
        SubclassDlgItem(IDC_LABEL0 + i, &m_lblText[i]);
    for (int i = 0; i < 10; ++i)
        SubclassDlgItem(IDC_AXIS0 + i, &m_lblMore[i]);
}

void CLocalTimeRangeDlg::SetupControls()
{
    m_bmpHighlight.LoadBitmap(kHighlight);
    for (int k = 0; k < LocalDayView::kKinds; ++k)
        m_bmpBar[k].LoadBitmap(kBar0 + unsigned(k));

    SetupCaption(m_lblText[0], Text(kDateCaption), kCaptionColour, 15, 9, 70, 14);
    SetupCaption(m_lblText[1], Text(kTimeCaption), kCaptionColour, 15, 32, 70, 14);
    SetupCaption(m_lblText[2], Text(kHourCaption), kCaptionColour, 32, 55, 70, 14);
    const QString ch = Text(kChannelText);
    for (int c = 0; c < LocalDayView::kChannels; ++c)
        SetupCaption(m_lblText[3 + c], ch + QString::asprintf("%02d", c + 1), kCaptionColour, 32, 75 + 18 * c, 70,
                     14);
    for (int k = 0; k < LocalDayView::kKinds; ++k) {
        // Each array is indexed by the control's offset from the array's first id.
        CSkinLabel& swatch = m_lblText[IDC_SWATCH0 - IDC_LABEL0 + k];
        CSkinLabel& legend = m_lblMore[IDC_LEGEND0 - IDC_AXIS0 + k];
        swatch.SetBitmap(0, kSwatch0 + unsigned(k));
        legend.SetBitmap(0, kLegend0 + unsigned(k));
        // Kind 4 has no legend; kind 5 takes its place.
        if (kSwatchX[k] < 0) {
            swatch.ShowWindow(SW_HIDE);
            legend.ShowWindow(SW_HIDE);
            continue;
        }
        swatch.MoveWindow(kSwatchX[k], 363, 36, 8);
        legend.MoveWindow(kLegendX[k], 375, 57, 12);
        // The tip text is given later, through TTN_NEEDTEXT in OnMessage.
        m_tip.AddWindowTool(&swatch, LPSTR_TEXTCALLBACK);
    }

    CSkinLabel& date = DateLabel();
    date.SetBitmap(0, kLabelBody);
    date.SetStyle(kValueColour, kValueColour, 0, false, true, 9, QStringLiteral("Arial Bold"));
    date.MoveWindow(150, 8, 210, 14);
    // Without a host, format 0 is used. Zero-based month 2 and day 9 show as 03 and 10, year first
    // for format 0, month first for format 1, day first for any other value.
    const int fmt = Host() ? Host()->GetDateFormat() : 0;
    const int y = m_nYear, m = m_nMonth + 1, d = m_nDay + 1;
    date.SetText(fmt == 0   ? QString::asprintf("%04d - %02d - %02d", y, m, d)
                 : fmt == 1 ? QString::asprintf("%02d - %02d - %04d", m, d, y)
                            : QString::asprintf("%02d - %02d - %04d", d, m, y));
    CSkinLabel& time = TimeLabel();
    time.SetBitmap(0, kLabelBody);
    // Only the time label has a hover colour, since it is the one that opens a picker.
    time.SetStyle(kValueHover, kValueColour, 0, true, true, 9, QStringLiteral("Arial Bold"));
    time.MoveWindow(150, 31, 210, 14);
    time.SetText(QStringLiteral("00 : 00 : 00"));
    for (int k = 0; k < LocalDayView::kAxisLabels; ++k)
        SetupCaption(m_lblMore[k], QString(), kAxisColour, 109 + 72 * k, 54, 55, 14);

    SetupTextButton(m_btnPlay, kButton, kPlayText, 304, 396, 97, 22);
    SetupTextButton(m_btnPrev, kButton, kPrevText, 2, 396, 97, 22);

    // Play is disabled up front when the connection blocks it. A valid resume state from any page
    // sets the chosen time to the time of day of its start time.
    if (LocalSearchHost* host = Host()) {
        if (host->GetConnectionState().BlocksPlay())
            m_btnPlay.Enable(false);
        const LocalResumeState& resume = host->GetLocalResumeState();
        if (resume.bValid) {
            const std::uint32_t t = resume.tPlayStart > 0x7FFFFFFFu ? 0 : resume.tPlayStart;
            DvrDateTime f;
            GetTime_tToUsertime(static_cast<std::int32_t>(t), &f);
            m_view.SetTime(f.hour, f.minute, f.second);
            ShowTime();
        }
    }
    UpdateAxisLabels();
    // The arrow keys move the chosen time: the page takes the keyboard.
    setFocusPolicy(Qt::ClickFocus);
}

void CLocalTimeRangeDlg::ShowTime()
{
    TimeLabel().SetText(QString::asprintf("%02d : %02d : %02d", m_view.Hour(), m_view.Minute(), m_view.Second()));
    InvalidateBars();
}

void CLocalTimeRangeDlg::InvalidateBars() { update(kBarRect.ToQRect()); }

// All of the view's axis labels are rewritten after every zoom or scroll.
void CLocalTimeRangeDlg::UpdateAxisLabels()
{
    const auto texts = m_view.AxisLabels();
    for (int k = 0; k < LocalDayView::kAxisLabels; ++k) {
        m_lblMore[k].ShowWindow(SW_HIDE);
        m_lblMore[k].SetText(QString::fromStdString(texts[std::size_t(k)]));
        m_lblMore[k].ShowWindow(SW_SHOW);
    }
}

void CLocalTimeRangeDlg::ClearRubberBand()
{
    m_nRubberLeft = m_nRubberRight = -1;
    InvalidateBars();
}

void CLocalTimeRangeDlg::ClosePickers()
{
    if (m_pFrame)
        m_pFrame->ClosePickers();
}

// Draws, in order, the highlight from the view's highlight edge to the right of the bar area, the
// bars, and then the cursor and rubber band.
void CLocalTimeRangeDlg::PaintOver(Dc& dc)
{
    const int left = m_view.HighlightLeft();
    if (left < LocalDayView::kBarRight && !m_bmpHighlight.IsNull()) {
        // The highlight bitmap lies over the bar area: its (0, 0) at (113, 70).
        const int sx = left - LocalDayView::kBarLeft;
        dc.BitBlt(left, kBarRect.top, kBarRect.right - left, kBarRect.Height(), m_bmpHighlight, sx, 0, SRCCOPY);
    }
    // Each bar spans x1 to x2 and is drawn 8 high in its channel's row, using the bitmap of its
    // kind.
    for (const LocalDayView::Bar& bar : m_view.LayoutBars(m_pNodes, m_nYear, m_nMonth, m_nDay))
        m_skin.DrawSkinBitmap(&dc, &m_bmpBar[bar.kind], bar.x1, RowTop(bar.channel), bar.x2, RowTop(bar.channel) + 8,
                              true, 0);
    QPainter* p = dc.Painter();
    if (!p)
        return;
    p->save();
    // Cursor and rubber band are drawn inverting what lies under them.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (m_view.CursorVisible()) {
        p->setPen(QPen(ToQColor(kCursorColour), 1));
        const int x = m_view.CursorX();
        p->drawLine(x, LocalDayView::kBarTop, x, LocalDayView::kBarBottom);
    }
    if (RubberBandShown()) {
        QPen pen(ToQColor(kRubberColour), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // The band's ends are sorted, so a drag to the left draws the same way as a drag to the
        // right.
        const int a = std::min(m_nRubberLeft, m_nRubberRight), b = std::max(m_nRubberLeft, m_nRubberRight);
        p->drawRect(QRect(a, LocalDayView::kBarTop, b - a, LocalDayView::kBarBottom - LocalDayView::kBarTop));
    }
    p->restore();
}

// A press outside the bar area marks no drag (-1) and skips the base handler; inside the area, the
// clamped x starts a drag.
void CLocalTimeRangeDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    ClosePickers();
    SetFocus();
    if (!LocalDayView::InBarArea(pt.x(), pt.y())) {
        m_nDragStartX = -1;
        return;
    }
    m_nDragStartX = LocalDayView::ClampX(pt.x());
    CLocalSearchPage::OnLButtonDown(flags, pt);
}

void CLocalTimeRangeDlg::OnMouseMove(unsigned flags, const QPoint& pt)
{
    setCursor(LocalDayView::InBarArea(pt.x(), pt.y()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // With no drag, or with the left button up, pickers close and the base handles the move;
    // during a drag, the band spans from the press x to the clamped current x.
    if (m_nDragStartX == -1 || !(flags & MK_LBUTTON)) {
        ClosePickers();
        CLocalSearchPage::OnMouseMove(flags, pt);
        return;
    }
    m_nRubberLeft = m_nDragStartX;
    m_nRubberRight = LocalDayView::ClampX(pt.x());
    InvalidateBars();
}

void CLocalTimeRangeDlg::OnLButtonUp(unsigned flags, const QPoint& pt)
{
    if (m_nDragStartX != -1) {
        const int x = LocalDayView::ClampX(pt.x());
        m_nDragEndX = x;
        // A release at the same clamped x as the press is a click that sets the time. A different
        // x zooms in only if the band is shown.
        if (x == m_nDragStartX) {
            m_view.ClickAt(x);
            ShowTime();
        } else if (RubberBandShown()) {
            m_view.ZoomIn(m_nDragStartX, x);
            UpdateAxisLabels();
        }
        // The band shows a drag only while it lasts.
        ClearRubberBand();
    }
    CLocalSearchPage::OnLButtonUp(flags, pt);
}

void CLocalTimeRangeDlg::OnRButtonUp(unsigned flags, const QPoint& pt)
{
    // The band and axis are refreshed only when ZoomOut reports a change.
    if (m_view.ZoomOut()) {
        ClearRubberBand();
        UpdateAxisLabels();
    }
    CLocalSearchPage::OnRButtonUp(flags, pt);
}

void CLocalTimeRangeDlg::OnMouseWheel(unsigned flags, int delta, const QPoint& pt)
{
    if (delta != 0) {
        // Each wheel event moves one step whatever its size: deltas of +120 and +240 both scroll
        // by +1.
        m_view.Scroll(delta > 0 ? +1 : -1);
        ClearRubberBand();
        UpdateAxisLabels();
    }
    CLocalSearchPage::OnMouseWheel(flags, delta, pt);
}

bool CLocalTimeRangeDlg::OnKeyDown(unsigned vk, bool sysKey)
{
    // Left and right arrows, when not system keys, step the chosen time; the base handler still
    // sees the key.
    if (!sysKey && (vk == VK_LEFT || vk == VK_RIGHT)) {
        m_view.StepTime(vk == VK_RIGHT ? +1 : -1);
        ShowTime();
    }
    return CLocalSearchPage::OnKeyDown(vk, sysKey);
}

void CLocalTimeRangeDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_PLAY: OnPlay(); break;
    case IDC_PREV: OnPrev(); break;
    case IDC_DATE: ClosePickers(); break;
    case IDC_TIME: OnTimeLabel(); break;
    default: break;
    }
}

LRESULT CLocalTimeRangeDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // w carries the control id. The tip text is cut to leave the last byte of szText free, and the
    // buffer is zeroed first so the copy ends in a terminator. Any TTN_NEEDTEXT for a window
    // returns 0, even when it is not for a swatch.
    if (msg == WM_NOTIFY && l) {
        auto* tip = reinterpret_cast<TOOLTIPTEXT*>(l);
        if (tip->hdr.code == TTN_NEEDTEXT && (tip->uFlags & TTF_IDISHWND)) {
            const int k = int(w) - IDC_SWATCH0;
            if (k >= 0 && k < LocalDayView::kKinds) {
                const QByteArray text = SwatchTip(k).toUtf8().left(int(sizeof tip->szText) - 1);
                std::memset(tip->szText, 0, sizeof tip->szText);
                std::memcpy(tip->szText, text.constData(), std::size_t(text.size()));
            }
            return 0;
        }
    }
    return CLocalSearchPage::OnMessage(msg, w, l);
}

QString CLocalTimeRangeDlg::SwatchTip(int k)
{
    if (k < 0 || k >= LocalDayView::kKinds)
        return QString();
    return Text(kSwatchTips[k]);
}

// The window's picker gets the three current values, hour, minute and second, anchored at the time
// label.
void CLocalTimeRangeDlg::OnTimeLabel()
{
    if (!m_pFrame)
        return;
    CSkinLabel& label = TimeLabel();
    SliderPopupParam param;
    param.count = 3;
    param.values[0] = m_view.Hour();
    param.values[1] = m_view.Minute();
    param.values[2] = m_view.Second();
    label.GetPopupAnchor(param.rect, param.click);
    param.width = 358;
    m_pFrame->OpenTimePicker(this, 1, &param);
}

// A picked time goes into the view and is shown at once.
void CLocalTimeRangeDlg::OnTimePicked(int, int hour, int minute, int second)
{
    m_view.SetTime(hour, minute, second);
    ShowTime();
}

// As in PlayAndClose, the resume state is rewritten and the window closed even when the Play rule
// posts nothing; here it records the day page, the start time and a copy of the nodes, which
// OnCalendar uses to reopen this day.
void CLocalTimeRangeDlg::OnPlay()
{
    ClosePickers();
    LocalSearchHost* host = Host();
    if (!host || !m_pFrame || host->GetConnectionState().RemotePlaying())
        return;
    DvrDateTime f;
    f.year = m_nYear;
    f.month = m_nMonth;
    f.day = m_nDay;
    f.hour = m_view.Hour();
    f.minute = m_view.Minute();
    f.second = m_view.Second();
    const std::uint32_t t = UsertimeToTime_t(&f); // 24:00:00 is the next day's 00:00:00
    if (ReadyToPlayFrom(t))
        m_pFrame->PostMessage(WM_LOCAL_PLAY, WPARAM(t), 0);
    host->ClearLocalResumeState();
    LocalResumeState& resume = host->GetLocalResumeState();
    resume.bValid = 1;
    resume.nSourcePage = LOCAL_PAGE_DAY;
    resume.tPlayStart = t;
    // The nodes are copied, because this page frees its own list when it is destroyed.
    resume.CopyDayNodes(m_pNodes);
    m_pFrame->PostMessage(WM_CLOSE);
}

// Prev returns to the calendar page.
void CLocalTimeRangeDlg::OnPrev()
{
    ClosePickers();
    if (m_pFrame)
        m_pFrame->OpenCalendarPage();
}
