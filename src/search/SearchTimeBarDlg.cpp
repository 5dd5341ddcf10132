#include "search/SearchTimeBarDlg.h"

#include "media/TimeHelpers.h"
#include "net/Protocol.h"
#include "net/SearchRecords.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchDaySpans.h"
#include "search/SearchPageEnv.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr unsigned kBackground = 1757, kRestOfDay = 1756, kKindBar0 = 1763, kSwatch0 = 1704, kKindName0 = 2330;
constexpr unsigned kButtonBitmap = 2258, kFieldBody = 1700;
constexpr unsigned kPlayText = 5563, kBackText = 5583, kChannelText = 5152;
constexpr unsigned kCaptionTexts[3] = {5422, 5423, 5350};
constexpr COLORREF kCaptionColour = 0x785A5A, kAxisColour = 0x848484;
constexpr COLORREF kFieldColour = 0x783C3C, kFieldHover = 0xE6D200;
constexpr COLORREF kCursorColour = 0xFFFF00, kBandColour = 0x0000FF;
constexpr int kSwatchX[DayView::kKinds] = {11, 80, 149, 218, 287, 356};
// Kind 4 (audio-event recording) has no place in the legend: kind 5 takes its place.
constexpr int kHiddenKind = 4;

const Rect kBarArea{DayView::kBarLeft, DayView::kBarTop, DayView::kBarRight, DayView::kBarBottom};

DialogTemplate MakeTemplate()
{
    using D = CSearchTimeBarDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_PLAY, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Play"});
    t.controls.push_back({D::IDC_BACK, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Back"});
    t.controls.push_back({D::IDC_CAPTION0, ControlKind::Static, 15, 9, 70, 14, 0, ""});
    t.controls.push_back({D::IDC_CAPTION0 + 1, ControlKind::Static, 15, 32, 70, 14, 0, ""});
    t.controls.push_back({D::IDC_CAPTION0 + 2, ControlKind::Static, 32, 55, 70, 14, 0, ""});
    for (int r = 0; r < DayView::kChannels; ++r)
        t.controls.push_back({D::IDC_CHANNEL0 + r, ControlKind::Static, 32, 75 + 18 * r, 70, 14, 0, ""});
    for (int k = 0; k < DayView::kKinds; ++k)
        t.controls.push_back({D::IDC_SWATCH0 + k, ControlKind::Static, kSwatchX[k], 363, 36, 8, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_DATE, ControlKind::Static, 150, 8, 210, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_TIME, ControlKind::Static, 150, 31, 210, 14, SS_NOTIFY, ""});
    for (int k = 0; k < DayView::kAxisLabels; ++k)
        t.controls.push_back({D::IDC_AXIS0 + k, ControlKind::Static, 109 + 72 * k, 54, 55, 14, 0, ""});
    for (int k = 0; k < DayView::kKinds; ++k)
        t.controls.push_back({D::IDC_KIND0 + k, ControlKind::Static, 69 * k, 375, 57, 12, 0, ""});
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

QString TimeOfDayText(const DayView& v)
{
    return QString::asprintf("%02d : %02d : %02d", v.Hour(), v.Minute(), v.Second());
}

} // namespace

CSearchTimeBarDlg::CSearchTimeBarDlg(const SearchPageArgs& args)
    : CSearchPage(&kTemplate, PageSlot::SearchTimeBar, kBackground), m_nYear(args.a), m_nMonth(args.b),
      m_nDay(args.c)
{
}

void CSearchTimeBarDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_PLAY, &m_btnPlay);
    SubclassDlgItem(IDC_BACK, &m_btnBack);
    for (int i = 0; i < 3; ++i)
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[i]);
    for (int r = 0; r < DayView::kChannels; ++r)
        SubclassDlgItem(IDC_CHANNEL0 + r, &m_lblChannel[r]);
    for (int k = 0; k < DayView::kKinds; ++k)
        SubclassDlgItem(IDC_SWATCH0 + k, &m_lblSwatch[k]);
    SubclassDlgItem(IDC_DATE, &m_lblDate);
    SubclassDlgItem(IDC_TIME, &m_lblTime);
    for (int k = 0; k < DayView::kAxisLabels; ++k)
        SubclassDlgItem(IDC_AXIS0 + k, &m_lblAxis[k]);
    for (int k = 0; k < DayView::kKinds; ++k)
        SubclassDlgItem(IDC_KIND0 + k, &m_lblKind[k]);
}

void CSearchTimeBarDlg::SetupPage()
{
    Resources& res = Resources::Instance();
    const QString face = QStringLiteral("Arial Bold");
    m_bmpRest.LoadBitmap(kRestOfDay);
    for (int k = 0; k < DayView::kKinds; ++k)
        m_bmpKind[k].LoadBitmap(kKindBar0 + unsigned(k));

    SetupFrameTextButton(m_btnPlay, kButtonBitmap, kPlayText);
    m_btnPlay.MoveWindow(304, 396, 97, 22);
    if (m_pWindow && LocalPlaybackExists(*m_pWindow))
        m_btnPlay.Enable(false);
    SetupFrameTextButton(m_btnBack, kButtonBitmap, kBackText);
    m_btnBack.MoveWindow(2, 396, 97, 22);

    for (int i = 0; i < 3; ++i) {
        m_lblCaption[i].SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        m_lblCaption[i].SetText(res.LoadString(kCaptionTexts[i]));
    }
    const QString channel = res.LoadString(kChannelText);
    for (int r = 0; r < DayView::kChannels; ++r) {
        m_lblChannel[r].SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        m_lblChannel[r].SetText(QStringLiteral("%1%2").arg(channel).arg(r + 1, 2, 10, QLatin1Char('0')));
    }
    for (int k = 0; k < DayView::kKinds; ++k) {
        m_lblSwatch[k].SetBitmap(0, kSwatch0 + unsigned(k));
        m_lblSwatch[k].MoveWindow(kSwatchX[k], 363, 36, 8);
        m_tip.AddWindowTool(&m_lblSwatch[k], LPSTR_TEXTCALLBACK);
        m_lblKind[k].SetBitmap(0, kKindName0 + unsigned(k));
        m_lblKind[k].MoveWindow(69 * k, 375, 57, 12);
    }
    for (int k = 0; k < DayView::kAxisLabels; ++k)
        m_lblAxis[k].SetTextStyle(kAxisColour, kAxisColour, 0, false, true, 9, face);

    m_lblDate.SetBitmap(0, kFieldBody);
    m_lblDate.SetStyle(kFieldColour, kFieldColour, 0, false, true, 9, face);
    m_lblDate.MoveWindow(150, 8, 210, 14);
    const DvrDateTime day{m_nYear, m_nMonth, m_nDay, 0, 0, 0};
    const int format = m_pWindow ? SearchDateFormat(*m_pWindow) : 0;
    m_lblDate.SetText(QString::fromStdString(FormatDvrDate(day, format, " - ")));
    m_lblTime.SetBitmap(0, kFieldBody);
    m_lblTime.SetStyle(kFieldHover, kFieldColour, 0, true, true, 9, face);
    m_lblTime.MoveWindow(150, 31, 210, 14);

    // The legend leaves out kind 4; kind 5 moves into its place.
    m_lblSwatch[kHiddenKind].ShowWindow(SW_HIDE);
    m_lblKind[kHiddenKind].ShowWindow(SW_HIDE);
    m_lblSwatch[5].MoveWindow(287, 363, 36, 8);
    m_lblKind[5].MoveWindow(276, 375, 57, 12);

    // Reopened for a playback started here: the cursor at the playback's start.
    if (m_pWindow) {
        const SearchResumeState resume = m_pWindow->ResumeState();
        if (resume.valid == 1) {
            DvrDateTime t;
            GetTime_tToUsertime(std::max<std::int32_t>(std::int32_t(resume.startTime), 0), &t);
            m_view.SetTime(t.hour, t.minute, t.second);
        }
    }
    m_lblTime.SetText(TimeOfDayText(m_view));
    ViewChanged();
    setFocusPolicy(Qt::ClickFocus);
}

// ---------------------------------------------------------------------------
// Painting

void CSearchTimeBarDlg::PaintOver(Dc& dc)
{
    // The rest of the day from the cursor on, its bitmap's top-left at the bar area's.
    const int left = m_view.HighlightLeft();
    if (left < DayView::kBarRight && !m_bmpRest.IsNull())
        dc.BitBlt(left, DayView::kBarTop, DayView::kBarRight - left, DayView::kBarBottom - DayView::kBarTop, m_bmpRest,
                  left - DayView::kBarLeft, 0, SRCCOPY);
    if (m_view.CursorVisible()) {
        Pen pen(PS_SOLID, 1, kCursorColour);
        const Pen* old = dc.SelectObject(&pen);
        const int oldMix = dc.SetROP2(R2_XORPEN);
        const int x = m_view.CursorX();
        dc.MoveTo(x, DayView::kBarTop);
        dc.LineTo(x, DayView::kBarBottom);
        dc.SetROP2(oldMix);
        dc.SelectObject(old);
    }

    const std::vector<DaySpanRecord> spans = m_pWindow ? m_pWindow->SpanRecords() : std::vector<DaySpanRecord>();
    const std::uint32_t mask = m_pWindow ? m_pWindow->m_dwChannelMask : 0;
    for (const DayView::Bar& b :
         LayoutDaySpans(m_view, spans.data(), int(spans.size()), mask, m_nYear, m_nMonth, m_nDay)) {
        const Bitmap& bmp = m_bmpKind[b.kind];
        if (!bmp.IsNull())
            dc.StretchBlt(b.x1, DayView::RowTop(b.channel), b.x2 - b.x1, DayView::RowBottom(b.channel) -
                          DayView::RowTop(b.channel), bmp, 0, 0, bmp.Width(), bmp.Height(), SRCCOPY);
    }

    if (m_nBandLeft >= 0) {
        Pen pen(PS_SOLID, 2, kBandColour);
        const Pen* old = dc.SelectObject(&pen);
        const int oldMix = dc.SetROP2(R2_XORPEN);
        dc.Rectangle(std::min(m_nBandLeft, m_nBandRight), DayView::kBarTop, std::max(m_nBandLeft, m_nBandRight),
                     DayView::kBarBottom);
        dc.SetROP2(oldMix);
        dc.SelectObject(old);
    }
}

void CSearchTimeBarDlg::RepaintBars() { update(kBarArea.ToQRect().adjusted(0, 0, 1, 1)); }

void CSearchTimeBarDlg::ViewChanged()
{
    const auto texts = m_view.AxisLabels();
    for (int k = 0; k < DayView::kAxisLabels; ++k) {
        // Hidden while the text changes, so the old text leaves no trace.
        m_lblAxis[k].ShowWindow(SW_HIDE);
        m_lblAxis[k].SetText(QString::fromStdString(texts[std::size_t(k)]));
        m_lblAxis[k].ShowWindow(SW_SHOW);
    }
    m_nBandLeft = m_nBandRight = -1;
    RepaintBars();
}

void CSearchTimeBarDlg::CursorChanged()
{
    m_lblTime.SetText(TimeOfDayText(m_view));
    RepaintBars();
}

bool CSearchTimeBarDlg::RubberBand(int* left, int* right) const
{
    if (m_nBandLeft < 0)
        return false;
    *left = std::min(m_nBandLeft, m_nBandRight);
    *right = std::max(m_nBandLeft, m_nBandRight);
    return true;
}

// ---------------------------------------------------------------------------
// Mouse and keys

void CSearchTimeBarDlg::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    CSearchPage::OnLButtonDown(flags, pt); // closes the pickers
    SetFocus(); // the arrow keys move the cursor from now on
    m_nDragX = DayView::InBarArea(pt.x(), pt.y()) ? DayView::ClampX(pt.x()) : -1;
}

void CSearchTimeBarDlg::OnMouseMove(unsigned flags, const QPoint& pt)
{
    if (DayView::InBarArea(pt.x(), pt.y()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (m_nDragX >= 0 && (flags & MK_LBUTTON)) {
        m_nBandLeft = m_nDragX;
        m_nBandRight = DayView::ClampX(pt.x());
        RepaintBars();
    } else if (m_pWindow) {
        m_pWindow->ClosePickers();
    }
}

void CSearchTimeBarDlg::OnLButtonUp(unsigned, const QPoint& pt)
{
    if (m_nDragX < 0)
        return;
    const int start = m_nDragX;
    const int x = DayView::ClampX(pt.x());
    m_nDragX = -1;
    if (x == start) {
        m_nBandLeft = m_nBandRight = -1;
        m_view.ClickAt(x);
        CursorChanged();
        return;
    }
    if (m_nBandLeft < 0)
        return; // no band was drawn: nothing to zoom into
    m_view.ZoomIn(start, x);
    ViewChanged();
}

void CSearchTimeBarDlg::OnRButtonUp(unsigned, const QPoint&)
{
    if (m_view.ZoomOut())
        ViewChanged();
}

void CSearchTimeBarDlg::OnMouseWheel(unsigned, int delta, const QPoint&)
{
    if (delta == 0)
        return;
    m_view.Scroll(delta > 0 ? +1 : -1);
    ViewChanged();
}

bool CSearchTimeBarDlg::OnKeyDown(unsigned vk, bool sysKey)
{
    if (vk == VK_LEFT)
        StepCursor(-1);
    else if (vk == VK_RIGHT)
        StepCursor(+1);
    return CSearchPage::OnKeyDown(vk, sysKey);
}

void CSearchTimeBarDlg::StepCursor(int direction)
{
    m_view.StepCursor(direction);
    CursorChanged();
}

// ---------------------------------------------------------------------------
// Labels, buttons and the picker

void CSearchTimeBarDlg::OnTimeLabel()
{
    if (!m_pWindow)
        return;
    TimePickerParam param;
    param.hour = m_view.Hour();
    param.minute = m_view.Minute();
    param.second = m_view.Second();
    FillPickerAnchor(param, m_lblTime);
    m_pWindow->OpenTimePicker(this, 1, &param);
}

void CSearchTimeBarDlg::SetPickedTime(int, int hour, int minute, int second)
{
    m_view.SetTime(hour, minute, second);
    CursorChanged();
}

void CSearchTimeBarDlg::OnPlay()
{
    if (!m_pWindow || m_bPlaying)
        return;
    m_pWindow->ClosePickers();
    const TimeRangeRequest request = TimeBarPlayRequest(m_view, m_nYear, m_nMonth, m_nDay, m_pWindow->m_dwChannelMask);
    const auto payload = request.Build();
    m_pWindow->SendRequest(PLAY_ON_REQ, payload.data(), int(payload.size()));
    RecordSearchPlay(*m_pWindow, SEARCH_PAGE_TIMEBAR, 0, request.start);
    m_bPlaying = true;
    SetTimer(TIMER_CLOSE_WINDOW, kPlayCloseMs);
}

void CSearchTimeBarDlg::OnTimer(unsigned id)
{
    if (id != TIMER_CLOSE_WINDOW) {
        CSearchPage::OnTimer(id);
        return;
    }
    KillTimer(TIMER_CLOSE_WINDOW);
    if (!m_pWindow)
        return;
    RepaintClockStrip(*m_pWindow);
    m_pWindow->PostMessage(WM_CLOSE);
}

void CSearchTimeBarDlg::OnBack()
{
    if (!m_pWindow)
        return;
    m_pWindow->ClosePickers();
    // A new calendar takes this page's place (the window closes it).
    const bool existed = m_pWindow->Page(PageSlot::SearchCalendar) != nullptr;
    m_pWindow->ShowPage(PageSlot::SearchCalendar);
    if (existed)
        m_pWindow->SetBusy(false);
}

QString CSearchTimeBarDlg::SwatchTip(int kind)
{
    return kind >= 0 && kind < DayView::kKinds ? m_tip.TipTextFor(&m_lblSwatch[kind]) : QString();
}

LRESULT CSearchTimeBarDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NOTIFY && l != 0) {
        auto* tip = reinterpret_cast<TOOLTIPTEXT*>(l);
        const int kind = int(w) - IDC_SWATCH0;
        if (tip->hdr.code == TTN_NEEDTEXT && kind >= 0 && kind < DayView::kKinds) {
            const QByteArray text =
                Resources::Instance().LoadString(unsigned(kSpanKindLegendTextId[kind])).toUtf8();
            std::strncpy(tip->szText, text.constData(), sizeof tip->szText - 1);
            tip->szText[sizeof tip->szText - 1] = '\0';
            return 0;
        }
    }
    return CSearchPage::OnMessage(msg, w, l);
}

void CSearchTimeBarDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_PLAY: OnPlay(); break;
    case IDC_BACK: OnBack(); break;
    case IDC_TIME: OnTimeLabel(); break;
    case IDC_DATE:
        if (m_pWindow)
            m_pWindow->ClosePickers();
        break;
    default: break;
    }
}
