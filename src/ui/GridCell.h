#pragma once
// The pieces every cell-grid editor is made of: CGridCell, one cell with its
// state, and CCellTracker, which outlines a cell and follows the rubber band
// the user drags over the grid.
//
// UI thread only.
#include "platform/Dc.h"
#include "platform/Types.h"

#include <QPoint>

class CGridCell {
public:
    CGridCell() = default;
    explicit CGridCell(const platform::Rect& rect, int state = 0) : m_rect(rect), m_nState(state) {}

    platform::Rect m_rect{0, 0, 10, 10}; // client pixels of the editor
    int m_nState = 0;
};

// Outlines cells and tracks the rubber band. The band is not a modal loop:
// the editor's mouse handlers feed it (press, moves, release), so the editor
// stays responsive and testable; what the release reports is the same.
class CCellTracker {
public:
    // How a cell is outlined.
    enum Style { kNoOutline = 0, kSolidLine = 1 };

    // The rectangle and style the next Draw outlines.
    void SetStyle(const platform::Rect& rect, int style);
    // kSolidLine: a one-pixel black outline on the rectangle's edge pixels.
    void Draw(platform::Dc& dc) const;

    // The band starts at the press point.
    void BeginRubberBand(const QPoint& pt);
    // The pointer moved to `pt` while the button is held; true when the band changed.
    bool TrackRubberBand(const QPoint& pt);
    // The button went up: true with the normalised band (press point to
    // release point) when it is not empty, false for a plain click.
    bool EndRubberBand(platform::Rect* band);
    bool IsTracking() const { return m_bTracking; }
    QPoint GetStart() const { return m_ptStart; }
    // The band as it would end now (normalised).
    platform::Rect GetBand() const;
    // The band's dotted outline, drawn inverting, while tracking.
    void DrawBand(platform::Dc& dc) const;

    // Kept as the tracker's settings; the band itself may be as thin as the
    // user drags it (one row of the region grid is a selection too).
    QSize m_sizeMin{10, 10};
    int m_nHandleSize = 8;

private:
    platform::Rect m_rect;
    int m_nStyle = kNoOutline;
    bool m_bTracking = false;
    QPoint m_ptStart;
    QPoint m_ptEnd;
};
