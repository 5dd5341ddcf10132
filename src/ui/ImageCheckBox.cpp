/*
 * A button that paints a bitmap look for each of its normal, pushed, hovered, disabled and focused
 * states. It acts as a check box, radio button or plain button depending on the style it had when
 * subclassed. SetBitmaps loads the looks, and an optional mask both shapes the window and lets the
 * background show through. Checking goes through BM_SETCHECK into SetCheck, and a checked radio
 * posts WM_IMAGECHECK_UNCHECK to the rest of its dialog group. Mouse and Space presses track the
 * pushed look and report a click only on a matching release.
 */
#include "ui/ImageCheckBox.h"

#include "ui/OffscreenDC.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QVector>

#include <algorithm>

using platform::Bitmap;
using platform::COLORREF;
using platform::Dc;
using platform::Rect;

namespace {

// The system colours a button face falls back to.
constexpr COLORREF kButtonFace = 0xF0F0F0;
constexpr COLORREF kButtonHighlight = 0xFFFFFF;
constexpr COLORREF kButtonLight = 0xE3E3E3;
constexpr COLORREF kButtonShadow = 0xA0A0A0;
constexpr COLORREF kButtonDarkShadow = 0x696969;
constexpr COLORREF kGrayText = 0x6D6D6D;

const QRgb kWhite = qRgb(255, 255, 255);

// Alpha is ignored; only the RGB part decides white.
bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == (kWhite & 0xFFFFFF); }

// The mask as pure black and white: white pixels keep the background, every
// other pixel shows the bitmap, the same rule that cuts the shape.
QImage MonochromeMask(const QImage& mask)
{
    // Converting first makes every scan line a row of QRgb values for the loop below.
    QImage bw = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < bw.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bw.scanLine(y));
        for (int x = 0; x < bw.width(); ++x)
            row[x] = IsWhite(row[x]) ? kWhite : qRgb(0, 0, 0);
    }
    return bw;
}

// The union of the horizontal runs of pixels that are not white, one pixel high each.
QRegion ShapeFromMask(const QImage& mask)
{
    QVector<QRect> runs;
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        int x = 0;
        while (x < mask.width()) {
            // Skips the white gap, then measures the run of non-white pixels that follows it.
            while (x < mask.width() && IsWhite(row[x]))
                ++x;
            const int start = x;
            while (x < mask.width() && !IsWhite(row[x]))
                ++x;
            // A row that ends in white leaves an empty last run, which is skipped.
            if (x > start)
                runs.push_back(QRect(start, y, x - start, 1));
        }
    }
    QRegion shape;
    // Example: a row with non-white pixels at x 2..4 and at x 7 adds the rectangles (2, y, 3, 1)
    // and (7, y, 1, 1).
    shape.setRects(runs.constData(), int(runs.size()));
    return shape;
}

void Line(Dc& dc, int x0, int y0, int x1, int y1, COLORREF colour)
{
    const platform::Pen pen(platform::PS_SOLID, 1, colour);
    const platform::Pen* old = dc.SelectObject(&pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
    dc.SelectObject(old);
}

// A two-pixel 3-D edge inside `r`: light top-left and dark bottom-right when
// raised, the other way round when sunken.
void DrawEdge(Dc& dc, const Rect& r, bool raised)
{
    // Two nested one-pixel rings need at least 4 pixels each way.
    if (r.Width() < 4 || r.Height() < 4)
        return;
    const COLORREF outerLight = raised ? kButtonLight : kButtonShadow;
    const COLORREF outerDark = raised ? kButtonDarkShadow : kButtonHighlight;
    const COLORREF innerLight = raised ? kButtonHighlight : kButtonDarkShadow;
    const COLORREF innerDark = raised ? kButtonShadow : kButtonLight;
    for (int i = 0; i < 2; ++i) {
        const COLORREF light = i == 0 ? outerLight : innerLight;
        const COLORREF dark = i == 0 ? outerDark : innerDark;
        // For r = (0, 0, 10, 10), ring 0 uses l 0, t 0, rr 9, b 9 and ring 1 uses 1, 1, 8, 8; the
        // +1 on the top and right lines carries them one pixel further.
        const int l = r.left + i, t = r.top + i, rr = r.right - 1 - i, b = r.bottom - 1 - i;
        Line(dc, l, b, l, t, light);
        Line(dc, l, t, rr + 1, t, light);
        Line(dc, rr, t, rr, b + 1, dark);
        Line(dc, l, b, rr, b, dark);
    }
}

} // namespace

CImageCheckBox::CImageCheckBox(QWidget* parent) : platform::Button(parent) {}

CImageCheckBox::Kind CImageCheckBox::KindFromStyle(unsigned style)
{
    // The check-box test runs first: style 3 gives CheckBox, style 9 gives Radio (9 & 3 is 1), and
    // a style that matches both tests counts as CheckBox.
    if ((style & 3) == 3)
        return Kind::CheckBox;
    if ((style & 9) == 9)
        return Kind::Radio;
    return Kind::Other;
}

void CImageCheckBox::PreSubclassWindow()
{
    platform::Button::PreSubclassWindow();
    // The kind is read before BS_OWNERDRAW is added to the style.
    m_nKind = KindFromStyle(GetStyle());
    ModifyStyle(0, platform::BS_OWNERDRAW);
}

void CImageCheckBox::SetBitmaps(unsigned normal, unsigned down, unsigned over, unsigned disabled, unsigned focus,
                                unsigned mask, short drawMode, short border, short focusMargin)
{
    // Every look is cleared first, so an id of 0 leaves that look empty.
    for (Bitmap* b : {&m_bmpNormal, &m_bmpDown, &m_bmpDisabled, &m_bmpMask, &m_bmpOver, &m_bmpFocus})
        b->DeleteObject();
    const auto load = [](Bitmap& b, unsigned id) {
        if (id)
            b.LoadBitmap(id & 0xFFFF);
    };
    load(m_bmpNormal, normal);
    load(m_bmpDown, down);
    load(m_bmpOver, over);
    // Without a disabled look, the normal bitmap is loaded in its place.
    load(m_bmpDisabled, disabled ? disabled : normal);
    load(m_bmpFocus, focus);
    // Modes above kDrawStretched become kDrawTiled, and negative ones become kDrawNatural.
    m_nDrawMode = drawMode > kDrawStretched ? short(kDrawTiled) : (drawMode < 0 ? short(kDrawNatural) : drawMode);
    m_nBorder = border;
    m_nFocusMargin = std::max<short>(focusMargin, 0);
    if (mask) {
        Bitmap loaded;
        // When the mask fails to load, no mask is kept and the looks are copied plainly.
        if (loaded.LoadBitmap(mask & 0xFFFF)) {
            m_bmpMask.Attach(MonochromeMask(loaded.Image()));
            m_rgnWindow = platform::Region(ShapeFromMask(m_bmpMask.Image()));
            SetWindowRgn(m_rgnWindow);
            // Only the natural mode takes the mask's size; the stretched and tiled modes keep the
            // current size.
            if (m_nDrawMode == kDrawNatural)
                resize(m_bmpMask.Width(), m_bmpMask.Height());
        }
    }
    update();
}

// ------------------------------------------------------------------ messages

platform::LRESULT CImageCheckBox::OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l)
{
    switch (msg) {
    case platform::BM_SETCHECK:
        // Any nonzero wParam checks the control.
        SetCheck(w != 0);
        return 0;
    case platform::BM_GETCHECK:
        return m_bChecked;
    case platform::BM_GETSTATE:
        return (m_bChecked ? platform::BST_CHECKED : 0) | (m_bPushed ? platform::BST_PUSHED : 0);
    case platform::BM_SETSTATE:
        SetPushed(w != 0);
        return 0;
    case WM_IMAGECHECK_UNCHECK:
        // Posted by a group mate that was checked; it clears the check without unchecking anyone
        // else.
        if (m_bChecked) {
            m_bChecked = 0;
            update();
        }
        return 0;
    default:
        return platform::Button::OnMessage(msg, w, l);
    }
}

void CImageCheckBox::SetCheck(bool checked)
{
    // A plain button never holds a check.
    m_bChecked = (checked && m_nKind != Kind::Other) ? 1 : 0;
    // Only checking a radio clears its mates; unchecking one touches nothing else.
    if (m_nKind == Kind::Radio && checked)
        UncheckGroupMates();
    update();
}

void CImageCheckBox::UncheckGroupMates()
{
    platform::Window* dialog = GetParent();
    if (!dialog)
        return;
    // The step wraps inside the group; the bound only guards against a group
    // that changes while it is walked.
    size_t left = dialog->GetDlgItems().size();
    // The walk stops at the first null, on coming back to this control, or after as many steps as
    // the dialog has items. Because the messages are posted, the mates clear later, from the
    // message queue.
    for (platform::Window* mate = dialog->GetNextDlgGroupItem(this); mate && mate != this && left > 0;
         mate = dialog->GetNextDlgGroupItem(mate), --left)
        mate->PostMessage(WM_IMAGECHECK_UNCHECK, 0, 0);
}

void CImageCheckBox::Activate()
{
    // Going through BM_SETCHECK gives the same path as an owner's message: a check box flips, and
    // a radio is always checked, even when it already is.
    if (m_nKind == Kind::CheckBox)
        SendMessage(platform::BM_SETCHECK, m_bChecked ? 0 : 1);
    else if (m_nKind == Kind::Radio)
        SendMessage(platform::BM_SETCHECK, 1);
}

void CImageCheckBox::SetPushed(bool pushed)
{
    // No repaint when the pushed state is unchanged.
    if (m_bPushed == (pushed ? 1 : 0))
        return;
    m_bPushed = pushed ? 1 : 0;
    update();
}

// ------------------------------------------------------------- mouse and keys

bool CImageCheckBox::IsOver(const QPoint& pt) const
{
    if (!GetClientRect().PtInRect(pt))
        return false;
    // Without a window region, every client point counts as over.
    return m_rgnWindow.IsEmpty() || m_rgnWindow.PtInRegion(pt.x(), pt.y());
}

void CImageCheckBox::OnMouseMove(unsigned, const QPoint& pt)
{
    if (m_bButtonDown) {
        // The pushed look follows the pointer in and out of the control.
        SetPushed(IsOver(pt));
    } else if (!m_bHovering) {
        m_bHovering = 1;
        update();
    }
}

void CImageCheckBox::OnMouseLeave()
{
    m_bHovering = 0;
    update();
}

void CImageCheckBox::OnLButtonDown(unsigned, const QPoint&)
{
    m_bHovering = 0;
    // Pressing takes the focus, so the focus look and Space presses follow the control.
    SetFocus();
    m_bButtonDown = 1;
    SetPushed(true);
}

void CImageCheckBox::OnLButtonUp(unsigned, const QPoint& pt)
{
    // A press that lost the mouse (the focus went elsewhere) ends without a click.
    if (!m_bButtonDown)
        return;
    // The state changes only when the button is released over the control. A click also needs the
    // pushed look, which OnMouseMove clears whenever the pointer is outside.
    const bool over = IsOver(pt);
    if (over)
        Activate();
    m_bButtonDown = 0;
    const bool clicked = m_bPushed && over;
    SetPushed(false);
    if (clicked)
        NotifyClicked();
}

void CImageCheckBox::keyPressEvent(QKeyEvent* e)
{
    // Keys other than Space, and Alt+Space, go to the base button.
    if (e->key() != Qt::Key_Space || (e->modifiers() & Qt::AltModifier)) {
        platform::Button::keyPressEvent(e);
        return;
    }
    // One change per press: a held key's repeats change nothing.
    if (!e->isAutoRepeat() && !m_bSpaceDown) {
        m_bSpaceDown = 1;
        // The check changes on the press; the click notice waits for the release.
        Activate();
        SetPushed(true);
    }
    e->accept();
}

void CImageCheckBox::keyReleaseEvent(QKeyEvent* e)
{
    // Only a release that matches a recorded Space press ends it.
    if (e->key() != Qt::Key_Space || e->isAutoRepeat() || !m_bSpaceDown) {
        platform::Button::keyReleaseEvent(e);
        return;
    }
    m_bSpaceDown = 0;
    const bool clicked = m_bPushed != 0;
    SetPushed(false);
    if (clicked)
        NotifyClicked();
    e->accept();
}

void CImageCheckBox::focusOutEvent(QFocusEvent* e)
{
    // Losing the focus ends a press in progress without a click.
    if (m_bButtonDown || m_bSpaceDown) {
        m_bButtonDown = 0;
        m_bSpaceDown = 0;
        SetPushed(false);
    }
    platform::Button::focusOutEvent(e);
}

// ------------------------------------------------------------------- painting

bool CImageCheckBox::OnEraseBkgnd(Dc&)
{
    return true; // the whole face is drawn in OnPaint
}

bool CImageCheckBox::DrawLook(Dc& dc, const Bitmap& bmp) const
{
    // A missing look returns false, and OnPaint fills the button-face colour instead.
    if (bmp.IsNull())
        return false;
    const Rect rc = GetClientRect();
    const int bw = bmp.Width(), bh = bmp.Height();
    // Tiled example: a client 25 wide and a bitmap 10 wide blit at x 0, 10 and 20, with widths 10,
    // 10 and 5.
    if (m_nDrawMode == kDrawTiled) {
        for (int y = 0; y < rc.bottom; y += bh)
            for (int x = 0; x < rc.right; x += bw)
                dc.BitBlt(x, y, std::min(bw, rc.right - x), std::min(bh, rc.bottom - y), bmp, 0, 0, platform::SRCCOPY);
        return true;
    }
    const bool stretch = m_nDrawMode == kDrawStretched;
    const auto blit = [&](const Bitmap& src, unsigned rop) {
        if (stretch)
            dc.StretchBlt(0, 0, rc.right, rc.bottom, src, 0, 0, src.Width(), src.Height(), rop);
        else
            dc.BitBlt(0, 0, std::min(rc.right, src.Width()), std::min(rc.bottom, src.Height()), src, 0, 0, rop);
    };
    if (!m_bmpMask.IsNull()) {
        // dc already holds what lies under the control: XOR, AND, XOR keeps it
        // where the mask is white and shows the bitmap where it is black.
        blit(bmp, platform::SRCINVERT);
        blit(m_bmpMask, platform::SRCAND);
        blit(bmp, platform::SRCINVERT);
    } else {
        blit(bmp, platform::SRCCOPY);
    }
    return true;
}

void CImageCheckBox::OnPaint(Dc& paintDc)
{
    const Rect rc = GetClientRect();
    if (rc.IsEmpty())
        return;
    Rect text = rc;
    // The caption stays m_nFocusMargin + 2 pixels in from each side, so a margin of 3 leaves 5
    // pixels.
    text.left += m_nFocusMargin + 2;
    text.right -= m_nFocusMargin + 2;
    const bool disabled = !isEnabled();
    // A checked control shows the down look and the sunken edge, just as a pushed one does.
    const bool down = m_bPushed || m_bChecked;
    const bool focused = hasFocus();
    {
        // Start from what lies under the control, so the mask can let it show.
        COffscreenDC buffer(&paintDc, &rc, true);
        // The look and edge go into the buffer; the caption and focus rectangle are drawn straight
        // onto paintDc after this block.
        Dc& dc = *buffer.Target();
        const Bitmap* look = &m_bmpNormal;
        // Looks are chosen in this order: disabled, down, hover, focus. The hover and focus looks
        // are used only when they are loaded.
        if (disabled)
            look = &m_bmpDisabled;
        else if (down)
            look = &m_bmpDown;
        else if (m_bHovering && !m_bmpOver.IsNull())
            look = &m_bmpOver;
        else if (focused && !m_bmpFocus.IsNull())
            look = &m_bmpFocus;
        if (!DrawLook(dc, *look))
            dc.FillSolidRect(rc, kButtonFace);
        if (m_nBorder)
            DrawEdge(dc, rc, disabled || !down);
    }
    if (disabled) {
        DrawCaption(paintDc, text, true);
        return;
    }
    // While down, the caption shifts one pixel right and down. The focus rectangle is drawn only
    // when the control is up and focused and has a positive margin.
    if (down)
        text.Offset(1, 1);
    else if (focused && m_nFocusMargin > 0)
        paintDc.DrawFocusRect(Rect(m_nFocusMargin, m_nFocusMargin, rc.right - m_nFocusMargin,
                                     rc.bottom - m_nFocusMargin));
    DrawCaption(paintDc, text, false);
}

void CImageCheckBox::DrawCaption(Dc& dc, Rect text, bool disabled) const
{
    const unsigned flags = platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE;
    dc.SetBkMode(platform::TRANSPARENT);
    if (disabled) {
        // Embossed: a light copy with the grey caption one pixel up and left of it.
        dc.SetTextColor(kButtonHighlight);
        dc.DrawText(GetWindowText(), text, flags);
        text.Offset(-1, -1);
        dc.SetTextColor(kGrayText);
    } else {
        dc.SetTextColor(m_crText);
    }
    dc.DrawText(GetWindowText(), text, flags);
}
