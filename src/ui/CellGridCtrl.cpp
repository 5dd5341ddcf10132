/*
 * A mouse-edited grid of cells, plus a picture form of it. CCellGridCtrl keeps its cells newest
 * first and turns a press and release into a rubber band or a click for subclass hooks. It paints
 * the background, cells, outlines and band through an offscreen buffer. Every state change is also
 * written to an optional byte array at the index StateIndex gives. CGridPicture stores a bottom-up
 * image top-down, and CPictureGridCtrl shows either that picture or a background with an overlay
 * over marked cells.
 */
#include "ui/CellGridCtrl.h"

#include "ui/OffscreenDC.h"

#include <QPainter>

#include <cstring>

using platform::Dc;
using platform::Rect;

// ------------------------------------------------------------- CCellGridCtrl

CCellGridCtrl::CCellGridCtrl(QWidget* parent) : platform::Static(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the buffer covers the whole client area
}

CCellGridCtrl::~CCellGridCtrl() = default;

void CCellGridCtrl::PreSubclassWindow()
{
    // The grid lives on the mouse, whatever the template said.
    ModifyStyle(0, platform::SS_NOTIFY);
    platform::Static::PreSubclassWindow();
}

// The newest cell goes first, so CellAt and GetCellState find it before older cells that share the
// same point or rectangle.
void CCellGridCtrl::AddCell(const Rect& rect) { m_cells.push_front(std::make_unique<CGridCell>(rect)); }

void CCellGridCtrl::RemoveAllCells()
{
    m_cells.clear();
    Invalidate(false);
}

void CCellGridCtrl::SelectAll()
{
    for (auto& cell : m_cells)
        SetState(*cell, 1);
    Invalidate(false);
}

void CCellGridCtrl::ClearAll()
{
    for (auto& cell : m_cells)
        SetState(*cell, 0);
    Invalidate(false);
}

int CCellGridCtrl::GetCellState(const Rect& rect) const
{
    for (const auto& cell : m_cells) {
        if (cell->m_rect == rect)
            return cell->m_nState;
    }
    return -1;
}

void CCellGridCtrl::SetState(CGridCell& cell, int state)
{
    cell.m_nState = state;
    // The array gets the state's low 8 bits; with no array or a negative index, only the cell
    // changes.
    const long index = StateIndex(cell.m_rect);
    if (m_pStates && index >= 0)
        m_pStates[index] = static_cast<unsigned char>(state & 0xFF);
}

CGridCell* CCellGridCtrl::CellAt(const QPoint& pt)
{
    for (auto& cell : m_cells) {
        if (cell->m_rect.PtInRect(pt))
            return cell.get();
    }
    return nullptr;
}

void CCellGridCtrl::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    // A read-only grid starts no band, and its release is ignored too.
    if (IsReadOnly())
        return;
    OnPress();
    m_tracker.BeginRubberBand(pt);
    Invalidate(false);
    platform::Static::OnLButtonDown(flags, pt);
}

void CCellGridCtrl::OnMouseMove(unsigned flags, const QPoint& pt)
{
    if (m_tracker.TrackRubberBand(pt))
        Invalidate(false);
    platform::Static::OnMouseMove(flags, pt);
}

void CCellGridCtrl::OnLButtonUp(unsigned flags, const QPoint& pt)
{
    if (IsReadOnly())
        return;
    if (m_tracker.IsTracking()) {
        Rect band;
        // A drag that yields a band goes to OnBand; otherwise the press counts as a click on the
        // cell under its start point. OnEdited follows either way, even when no cell was hit.
        if (m_tracker.EndRubberBand(&band)) {
            OnBand(band);
        } else if (CGridCell* cell = CellAt(m_tracker.GetStart())) {
            OnClick(*cell);
        }
        OnEdited();
    }
    Invalidate(false);
    platform::Static::OnLButtonUp(flags, pt);
}

bool CCellGridCtrl::OnEraseBkgnd(Dc&)
{
    return true; // everything is drawn in OnPaint through the buffer
}

void CCellGridCtrl::OnPaint(Dc& paintDc)
{
    const Rect rc = GetClientRect();
    {
        COffscreenDC buffer(&paintDc, &rc, false);
        Dc& dc = *buffer.Target();
        DrawBackground(dc);
        // Cells are drawn oldest first, so newer cells paint over older ones.
        ForEachOldestFirst([&](const CGridCell& cell) { DrawCell(dc, cell); });
        if (OutlineStyle() != CCellTracker::kNoOutline) {
            ForEachOldestFirst([&](const CGridCell& cell) {
                // The one tracker is restyled to each cell's rectangle in turn to draw that cell's
                // outline.
                m_tracker.SetStyle(cell.m_rect, OutlineStyle());
                m_tracker.Draw(dc);
            });
        }
        m_tracker.DrawBand(dc);
    }
    AfterPaint();
}

// -------------------------------------------------------------- CGridPicture

CGridPicture::CGridPicture() : m_buffer(kBufferBytes) {}

bool CGridPicture::Copy(const unsigned char* bottomUp, int width, int height)
{
    // The size test runs in 64 bits, so width times height cannot overflow. A rejected copy leaves
    // the previous picture in place.
    if (!bottomUp || width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels)
        return false;
    const size_t row = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(m_buffer.data() + size_t(y) * row, bottomUp + size_t(height - 1 - y) * row, row);
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

QImage CGridPicture::View() const
{
    // A view over the buffer, no copy; Format_BGR888 keeps blue, green, red bytes.
    return QImage(m_buffer.data(), m_nWidth, m_nHeight, m_nWidth * 3, QImage::Format_BGR888);
}

void CGridPicture::Draw(Dc& dc, const Rect& target) const
{
    if (IsEmpty() || !dc.Painter() || target.IsEmpty())
        return;
    dc.Painter()->drawImage(target.ToQRect(), View());
}

void CGridPicture::DrawPart(Dc& dc, const Rect& cell, int clientW, int clientH) const
{
    if (IsEmpty() || !dc.Painter() || clientW <= 0 || clientH <= 0 || cell.IsEmpty())
        return;
    // For a picture 640 wide on a client 320 wide, cell columns 10..20 map to picture columns
    // 20..39.
    const auto scale = [](int v, int full, int client) { return int(static_cast<long long>(full) * v / client); };
    const QRect source =
        QRect(QPoint(scale(cell.left, m_nWidth, clientW), scale(cell.top, m_nHeight, clientH)),
              QPoint(scale(cell.right, m_nWidth, clientW) - 1, scale(cell.bottom, m_nHeight, clientH) - 1))
            .intersected(QRect(0, 0, m_nWidth, m_nHeight));
    if (source.isEmpty())
        return;
    dc.Painter()->drawImage(cell.ToQRect(), View(), source);
}

// ---------------------------------------------------------- CPictureGridCtrl

long CPictureGridCtrl::StateIndex(const Rect& r) const
{
    // There is no index for a channel outside 0..kChannels-1, for a rectangle left of or above the
    // origin, or for a cell beyond the grid.
    if (m_nChannel < 0 || m_nChannel >= kChannels || r.left < 0 || r.top < 0)
        return -1;
    const int column = r.left / CellSize(), row = r.top / CellSize();
    if (column >= Columns() || row >= Rows())
        return -1;
    // The index runs by channel, then row, then column: with 4 rows and 6 columns, channel 2, row
    // 1, column 3 gives (2*4+1)*6+3 = 57.
    return (long(m_nChannel) * Rows() + row) * Columns() + column;
}

void CPictureGridCtrl::LoadPair(platform::Resources& module, unsigned backgroundId, unsigned overlayId)
{
    m_bmpBackground = module.LoadBitmap(backgroundId);
    m_bmpOverlay = module.LoadBitmap(overlayId);
    Invalidate(false);
}

void CPictureGridCtrl::DrawBackground(Dc& dc)
{
    if (ShowsPicture())
        m_picture.Draw(dc, GetClientRect());
    else
        m_skin.DrawSkinBitmap(&dc, &m_bmpBackground, 0, 0, m_bmpBackground.Width(), m_bmpBackground.Height(), false, 0);
}

void CPictureGridCtrl::DrawCell(Dc& dc, const CGridCell& cell)
{
    // Only state 1 is drawn; other states leave the background showing.
    if (cell.m_nState != 1)
        return;
    const Rect& r = cell.m_rect;
    // The overlay is copied at the cell's own coordinates, so overlay and background share one
    // pixel layout.
    if (ShowsPicture())
        DrawMarked(dc, r);
    else
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), m_bmpOverlay, r.left, r.top, platform::SRCCOPY);
}
