/*
 * Keeps two copies of a channel's picture, one plain and one tinted, and draws marked cells from
 * the tinted copy. Clicks and rubber bands toggle each cell between state 0 and 1 through the base
 * class's SetState. The owner's SelectCell and ClearCell set cells by exact rectangle.
 */
#include "ui/MotionGridCtrl.h"

#include <algorithm>

using platform::Dc;
using platform::Rect;

CMotionGridCtrl::CMotionGridCtrl(QWidget* parent) : CPictureGridCtrl(parent) {}

// The bytes are promoted to int before adding, so clamping keeps them from wrapping: blue 50
// becomes max(-30, 0) = 0, and green 200 becomes min(280, 255) = 255.
void CMotionGridCtrl::Tint(unsigned char* bgr, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, bgr += 3) {
        bgr[0] = static_cast<unsigned char>(std::max(bgr[0] - 80, 0));
        bgr[1] = static_cast<unsigned char>(std::min(bgr[1] + 80, 255));
        bgr[2] = static_cast<unsigned char>(std::min(bgr[2] + 80, 255));
    }
}

bool CMotionGridCtrl::SetImage(platform::Window*, const unsigned char* pixels, int, int width, int height)
{
    if (!m_picture.Copy(pixels, width, height) || !m_tinted.Copy(pixels, width, height))
        return false;
    // Only the second copy is tinted, so m_picture keeps the untouched pixels. A 720 x 576 picture
    // gives 414720 triples.
    Tint(m_tinted.Bits(), size_t(width) * size_t(height));
    return true;
}

void CMotionGridCtrl::SetMatching(const Rect& rect, int state)
{
    // Rectangles are compared whole, so only cells exactly equal to `rect` change, however many
    // there are.
    for (auto& cell : m_cells) {
        if (cell->m_rect == rect)
            SetState(*cell, state);
    }
    Invalidate(false);
}

void CMotionGridCtrl::SelectCell(const Rect& rect) { SetMatching(rect, 1); }
void CMotionGridCtrl::ClearCell(const Rect& rect) { SetMatching(rect, 0); }

void CMotionGridCtrl::OnBand(const Rect& band)
{
    // Every cell the band touches flips: marked ones clear, the rest are marked.
    const QRect b = band.ToQRect();
    for (auto& cell : m_cells) {
        if (cell->m_rect.ToQRect().intersects(b))
            SetState(*cell, cell->m_nState == 1 ? 0 : 1);
    }
}

// A cell in state 1 goes to 0, and a cell in any other state goes to 1, the same rule OnBand uses.
void CMotionGridCtrl::OnClick(CGridCell& cell) { SetState(cell, cell.m_nState == 1 ? 0 : 1); }

void CMotionGridCtrl::DrawMarked(Dc& dc, const Rect& cell) { m_tinted.DrawPart(dc, cell, width(), height()); }
