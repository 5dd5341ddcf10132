/*
 * Paints a one-line label in two passes. OnEraseBkgnd fills the client area from the body bitmap,
 * and also draws the edge bitmap while hovered with the edge option on. OnPaint then draws the
 * text over it, transparently, in the bold font and in the hover or normal colour. Mouse move and
 * leave flip the hover flag and invalidate, so both passes rerun on each change. A left press
 * stores its point for GetPopupAnchor.
 */
#include "ui/SkinLabel.h"

#include <QApplication>
#include <QPalette>

using platform::COLORREF;
using platform::Dc;

namespace {

constexpr int kEdgeWidth = 9; // the right-edge bitmap's width while hovered

COLORREF WindowTextColour()
{
    return platform::FromQColor(QApplication::palette().color(QPalette::WindowText));
}

} // namespace

// Both colours start as the palette's window-text colour, so hovering changes nothing until
// SetStyle gives other colours.
CSkinLabel::CSkinLabel(QWidget* parent)
    : platform::Static(parent), m_crHover(WindowTextColour()), m_crNormal(WindowTextColour())
{
    m_lf.lfHeight = -12;
    m_lf.lfWidth = 0;
    m_lf.lfWeight = platform::FW_BOLD;
    m_lf.lfQuality = platform::ANTIALIASED_QUALITY;
    m_lf.lfFaceName = QStringLiteral("Arial Bold");
    m_font.CreateFontIndirect(m_lf);
}

CSkinLabel::~CSkinLabel() = default;

void CSkinLabel::PreSubclassWindow()
{
    ModifyStyle(0, SS_SIMPLE);
    platform::Static::PreSubclassWindow();
}

void CSkinLabel::SetStyle(COLORREF hover, COLORREF normal, int, bool edge, bool, int points, const QString&)
{
    m_lf.lfHeight = platform::FontHeightFromPoints(points);
    m_lf.lfWidth = 0;
    m_lf.lfWeight = platform::FW_BOLD;
    m_lf.lfQuality = platform::ANTIALIASED_QUALITY;
    m_lf.lfFaceName = QStringLiteral("Arial Bold");
    m_font.CreateFontIndirect(m_lf);
    m_crHover = hover;
    m_crNormal = normal;
    repaint(); // at once, with the old edge option
    m_bEdge = edge;
}

void CSkinLabel::SetTextStyle(COLORREF hover, COLORREF normal, int unused, bool edge, bool bold, int points,
                              const QString& face)
{
    SetStyle(hover, normal, unused, edge, bold, points, face);
}

bool CSkinLabel::SetBitmap(int index, unsigned id)
{
    // Index 0 picks the body bitmap, and any other index, not only 1, picks the edge bitmap.
    platform::Bitmap& target = index == 0 ? m_bmpBody : m_bmpEdge;
    target.LoadBitmap(id & 0xFFFF);
    if (IsCreated() && !target.IsNull()) resize(target.Width(), target.Height());
    return !target.IsNull();
}

void CSkinLabel::SetText(const QString& text)
{
    SetWindowText(text);
    Invalidate(true);
}

bool CSkinLabel::OnEraseBkgnd(Dc& dc)
{
    const platform::Rect r = GetClientRect();
    // With the edge shown, the body is stretched over the width less kEdgeWidth and the edge fills
    // the last kEdgeWidth pixels. For example, a client rect from 0 to 120 gives a body 111 pixels
    // wide and the edge from x 111 to 120.
    if (m_bEdge && m_bHover) {
        if (!m_bmpBody.IsNull())
            dc.StretchBlt(r.left, r.top, r.Width() - kEdgeWidth, r.Height(), m_bmpBody, 0, 0, m_bmpBody.Width(),
                          m_bmpBody.Height(), platform::SRCCOPY);
        if (!m_bmpEdge.IsNull())
            dc.BitBlt(r.right - kEdgeWidth, r.top, kEdgeWidth, r.Height(), m_bmpEdge, 0, 0, platform::SRCCOPY);
    } else if (!m_bmpBody.IsNull()) {
        dc.StretchBlt(r.left, r.top, r.Width(), r.Height(), m_bmpBody, 0, 0, m_bmpBody.Width(), m_bmpBody.Height(),
                      platform::SRCCOPY);
    }
    return false;
}

void CSkinLabel::OnPaint(Dc& dc)
{
    dc.SelectObject(&m_font);
    dc.SetTextColor(m_bHover ? m_crHover : m_crNormal);
    dc.SetBkMode(platform::TRANSPARENT);
    dc.DrawText(GetWindowText(), GetClientRect(),
                platform::DT_LEFT | platform::DT_TOP | platform::DT_SINGLELINE | platform::DT_FIT_WIDTH);
}

bool CSkinLabel::TextFits() const
{
    return !platform::FitTextToWidth(m_font.QtFont(), GetWindowText(), width()).elided;
}

void CSkinLabel::OnMouseMove(unsigned flags, const QPoint& pt)
{
    // Only the first move after entering sets the flag and invalidates; later moves go straight to
    // the base class.
    if (!m_bHover) {
        m_bHover = 1;
        Invalidate(true);
    }
    platform::Static::OnMouseMove(flags, pt);
}

void CSkinLabel::OnMouseLeave()
{
    // Cleared on every leave; the invalidation makes OnEraseBkgnd drop the edge and OnPaint switch
    // to the normal colour.
    m_bHover = 0;
    Invalidate(true);
    platform::Static::OnMouseLeave();
}

void CSkinLabel::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    m_nPressX = pt.x();
    m_nPressY = pt.y();
    platform::Static::OnLButtonDown(flags, pt);
}

void CSkinLabel::GetPopupAnchor(std::int32_t (&rect)[4], std::int32_t (&click)[2]) const
{
    const platform::Rect r = GetWindowRect();
    rect[0] = r.left;
    rect[1] = r.top;
    rect[2] = r.right;
    rect[3] = r.bottom;
    const QPoint press = LastPressPoint();
    click[0] = press.x();
    click[1] = press.y();
}
