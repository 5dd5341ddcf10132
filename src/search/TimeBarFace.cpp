/*
 * Lays out and paints the fixed parts of a day's time-bar page. AddControls adds the channel,
 * swatch, axis and kind-name labels to a template, Subclass binds those same ids to the members,
 * and Setup loads their bitmaps and texts, so the three must run in that order. PaintBars draws
 * each channel's spans as stretched kind bitmaps over the DayView rows, and PaintHighlight copies
 * a slice of a highlight bitmap. PaintCursor and PaintBand draw on top with XOR pens. AnswerTip
 * supplies the swatch tooltip texts.
 */
#include "search/TimeBarFace.h"

#include "platform/Resources.h"
#include "search/SearchDaySpans.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr unsigned kHighlight = 1756, kKindBar0 = 1763, kSwatch0 = 1704, kKindName0 = 2330;
constexpr unsigned kChannelText = 5152;
constexpr COLORREF kCaptionColour = 0x785A5A, kAxisColour = 0x848484, kBandColour = 0x0000FF;
// Swatch columns are 69 px apart and kind names sit at 69 * k, so swatch k lies 11 px into its
// name's column.
constexpr int kSwatchX[DayView::kKinds] = {11, 80, 149, 218, 287, 356};
// Kind 4 (audio-event recording) has no place in the legend: kind 5 takes its place.
constexpr int kHiddenKind = 4;

} // namespace

void TimeBarFace::AddControls(DialogTemplate& t)
{
    for (int r = 0; r < DayView::kChannels; ++r)
        t.controls.push_back({IDC_CHANNEL0 + r, ControlKind::Static, 32, 75 + 18 * r, 70, 14, 0, ""});
    for (int k = 0; k < DayView::kKinds; ++k)
        t.controls.push_back({IDC_SWATCH0 + k, ControlKind::Static, kSwatchX[k], 363, 36, 8, SS_NOTIFY, ""});
    for (int k = 0; k < DayView::kAxisLabels; ++k)
        t.controls.push_back({IDC_AXIS0 + k, ControlKind::Static, 109 + 72 * k, 54, 55, 14, 0, ""});
    for (int k = 0; k < DayView::kKinds; ++k)
        t.controls.push_back({IDC_KIND0 + k, ControlKind::Static, 69 * k, 375, 57, 12, 0, ""});
}

void TimeBarFace::Subclass(Dialog& page)
{
    // These ids must match the ones AddControls put in the template.
    for (int r = 0; r < DayView::kChannels; ++r)
        page.SubclassDlgItem(IDC_CHANNEL0 + r, &m_lblChannel[r]);
    for (int k = 0; k < DayView::kKinds; ++k)
        page.SubclassDlgItem(IDC_SWATCH0 + k, &m_lblSwatch[k]);
    for (int k = 0; k < DayView::kAxisLabels; ++k)
        page.SubclassDlgItem(IDC_AXIS0 + k, &m_lblAxis[k]);
    for (int k = 0; k < DayView::kKinds; ++k)
        page.SubclassDlgItem(IDC_KIND0 + k, &m_lblKind[k]);
}

void TimeBarFace::Setup()
{
    Resources& res = Resources::Instance();
    const QString face = QStringLiteral("Arial Bold");
    m_bmpHighlight.LoadBitmap(kHighlight);
    for (int k = 0; k < DayView::kKinds; ++k)
        m_bmpKind[k].LoadBitmap(kKindBar0 + unsigned(k));
    const QString channel = res.LoadString(kChannelText);
    for (int r = 0; r < DayView::kChannels; ++r) {
        m_lblChannel[r].SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
        // Each channel label is the loaded channel text plus its 1-based number in two digits, so
        // row 0 gets 01.
        m_lblChannel[r].SetText(QStringLiteral("%1%2").arg(channel).arg(r + 1, 2, 10, QLatin1Char('0')));
    }
    for (int k = 0; k < DayView::kKinds; ++k) {
        m_lblSwatch[k].SetBitmap(0, kSwatch0 + unsigned(k));
        m_lblSwatch[k].MoveWindow(kSwatchX[k], 363, 36, 8);
        // The tooltip text is supplied on request, through AnswerTip, rather than stored here.
        m_tip.AddWindowTool(&m_lblSwatch[k], LPSTR_TEXTCALLBACK);
        m_lblKind[k].SetBitmap(0, kKindName0 + unsigned(k));
        m_lblKind[k].MoveWindow(69 * k, 375, 57, 12);
    }
    for (int k = 0; k < DayView::kAxisLabels; ++k)
        m_lblAxis[k].SetTextStyle(kAxisColour, kAxisColour, 0, false, true, 9, face);
    m_lblSwatch[kHiddenKind].ShowWindow(SW_HIDE);
    m_lblKind[kHiddenKind].ShowWindow(SW_HIDE);
    // Kind 5 moves into kind 4's place: x 287 is kSwatchX[4], and 276 is 69 * 4.
    m_lblSwatch[5].MoveWindow(287, 363, 36, 8);
    m_lblKind[5].MoveWindow(276, 375, 57, 12);
}

void TimeBarFace::ShowAxis(const DayView& view)
{
    const auto texts = view.AxisLabels();
    for (int k = 0; k < DayView::kAxisLabels; ++k) {
        // Hidden while the text changes, so the old text leaves no trace.
        m_lblAxis[k].ShowWindow(SW_HIDE);
        m_lblAxis[k].SetText(QString::fromStdString(texts[std::size_t(k)]));
        m_lblAxis[k].ShowWindow(SW_SHOW);
    }
}

void TimeBarFace::PaintHighlight(Dc& dc, int left, int right) const
{
    // An empty or reversed range, or no bitmap, draws nothing.
    if (left >= right || m_bmpHighlight.IsNull())
        return;
    // The source x is left - kBarLeft, so the bitmap is aligned to the bar area's left edge and
    // only its slice under left..right shows.
    dc.BitBlt(left, DayView::kBarTop, right - left, DayView::kBarBottom - DayView::kBarTop, m_bmpHighlight,
              left - DayView::kBarLeft, 0, SRCCOPY);
}

void TimeBarFace::PaintBars(Dc& dc, DayView& view, const std::vector<DaySpanRecord>& spans, std::uint32_t channelMask,
                            int year, int month, int day) const
{
    for (const DayView::Bar& b : LayoutDaySpans(view, spans.data(), int(spans.size()), channelMask, year, month, day)) {
        const Bitmap& bmp = m_bmpKind[b.kind];
        // A kind without a bitmap draws no bar; each bar fills its row's full height between x1
        // and x2.
        if (!bmp.IsNull())
            dc.StretchBlt(b.x1, DayView::RowTop(b.channel), b.x2 - b.x1,
                          DayView::RowBottom(b.channel) - DayView::RowTop(b.channel), bmp, 0, 0, bmp.Width(),
                          bmp.Height(), SRCCOPY);
    }
}

void TimeBarFace::PaintCursor(Dc& dc, int x, COLORREF colour)
{
    Pen pen(PS_SOLID, 1, colour);
    const Pen* old = dc.SelectObject(&pen);
    // With XOR mixing, drawing the same line twice restores what was under it. The old mix mode
    // and pen are restored before the local pen is destroyed.
    const int oldMix = dc.SetROP2(R2_XORPEN);
    dc.MoveTo(x, DayView::kBarTop);
    dc.LineTo(x, DayView::kBarBottom);
    dc.SetROP2(oldMix);
    dc.SelectObject(old);
}

void TimeBarFace::PaintBand(Dc& dc, int left, int right)
{
    Pen pen(PS_SOLID, 2, kBandColour);
    const Pen* old = dc.SelectObject(&pen);
    const int oldMix = dc.SetROP2(R2_XORPEN);
    // min and max let the band be dragged either way; its pen is 2 px wide.
    dc.Rectangle(std::min(left, right), DayView::kBarTop, std::max(left, right), DayView::kBarBottom);
    dc.SetROP2(oldMix);
    dc.SelectObject(old);
}

bool TimeBarFace::AnswerTip(WPARAM w, LPARAM l) const
{
    if (l == 0)
        return false;
    auto* tip = reinterpret_cast<TOOLTIPTEXT*>(l);
    // w carries the control id, so swatch k's id gives kind k. Anything but a text request for a
    // swatch id returns false.
    const int kind = int(w) - IDC_SWATCH0;
    if (tip->hdr.code != TTN_NEEDTEXT || kind < 0 || kind >= DayView::kKinds)
        return false;
    const QByteArray text = Resources::Instance().LoadString(unsigned(kSpanKindLegendTextId[kind])).toUtf8();
    // strncpy leaves no terminator when the source fills the limit, so the last byte is set;
    // longer legend texts are cut at the buffer size.
    std::strncpy(tip->szText, text.constData(), sizeof tip->szText - 1);
    tip->szText[sizeof tip->szText - 1] = '\0';
    return true;
}

QString TimeBarFace::SwatchTip(int kind)
{
    // An index outside the kinds gives an empty string.
    return kind >= 0 && kind < DayView::kKinds ? m_tip.TipTextFor(&m_lblSwatch[kind]) : QString();
}
