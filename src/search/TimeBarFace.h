#pragma once
// What the two time-bar pages of the remote search window (search and backup)
// show alike: the captions of the sixteen channel rows, the legend of the
// recording kinds (swatches whose tooltips name the kind, kind names; kind 4
// is left out and kind 5 takes its place), the four axis labels, and over the
// bar area the bars of a day's spans, the highlighted stretch, the cursor
// lines and the rubber band, all drawn in a paint (XOR pens for the lines).
//
// UI thread only.
#include "net/SearchRecords.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "ui/DayView.h"
#include "ui/SkinLabel.h"
#include "ui/TipCtrl.h"

#include <QString>

#include <vector>

class TimeBarFace {
public:
    enum {
        IDC_CHANNEL0 = 793, // rows 1 .. 16: 793 .. 808
        IDC_SWATCH0 = 809,  // kinds 0 .. 5: 809 .. 814
        IDC_AXIS0 = 820,    // 820 .. 823
        IDC_KIND0 = 824,    // kinds 0 .. 5: 824 .. 829
    };

    // The face's controls, for a page's template.
    static void AddControls(platform::DialogTemplate& t);
    void Subclass(platform::Dialog& page);
    // Texts, bitmaps, places and the swatches' tooltips.
    void Setup();
    // The axis labels of the view, each hidden while its text changes.
    void ShowAxis(const DayView& view);

    // The highlight bitmap over [left, right) of the bar area, its pixels
    // taken at the same place (nothing when the stretch is empty).
    void PaintHighlight(platform::Dc& dc, int left, int right) const;
    // The bars of the spans for the channels of `channelMask` on the day
    // (year, month 0-11, day 0-30).
    void PaintBars(platform::Dc& dc, DayView& view, const std::vector<DaySpanRecord>& spans,
                   std::uint32_t channelMask, int year, int month, int day) const;
    // A 1-pixel cursor line at x down the bar area, XOR-drawn.
    static void PaintCursor(platform::Dc& dc, int x, platform::COLORREF colour);
    // The rubber band between two x over the bar area: a 2-pixel red frame, XOR-drawn.
    static void PaintBand(platform::Dc& dc, int left, int right);

    // The tooltip's question for a swatch (WM_NOTIFY, first parameter the
    // control id): its text filled in. False for anything else.
    bool AnswerTip(platform::WPARAM w, platform::LPARAM l) const;
    QString SwatchTip(int kind);
    QString AxisText(int k) const { return m_lblAxis[k].GetWindowText(); }
    CSkinLabel& Swatch(int kind) { return m_lblSwatch[kind]; }

private:
    CSkinLabel m_lblChannel[DayView::kChannels];
    CSkinLabel m_lblSwatch[DayView::kKinds];
    CSkinLabel m_lblAxis[DayView::kAxisLabels];
    CSkinLabel m_lblKind[DayView::kKinds];
    CTipCtrl m_tip;
    platform::Bitmap m_bmpHighlight;
    platform::Bitmap m_bmpKind[DayView::kKinds];
};
