/*
 * Three owner-drawn skinned buttons on one base. CImageButton picks a bitmap frame from m_nState
 * and paints it in OnEraseBkgnd. Its mouse handlers move the state through the virtual HoverEnter
 * and HoverLeave steps and set the cursor through UpdateCursor. The two derived buttons replace
 * those steps and the painting to add a caption and their own frame and cursor rules, and they
 * turn the press notice off through SendsPressNotice. SetBitmap resizes the button only once it is
 * a window, so owners subclass first.
 */
#include "ui/ImageButton.h"

#include "platform/Resources.h"

using platform::Dc;

// ---------------------------------------------------------------- CImageButton

CImageButton::CImageButton(QWidget* parent) : platform::Button(parent) {}

void CImageButton::PreSubclassWindow()
{
    platform::Button::PreSubclassWindow();
    // The cursor area reaches 100 pixels past the right and bottom edges, so a
    // button resized to one frame after SetBitmap is still covered.
    m_rgnHit.CreateRectRgn(0, 0, width() + 100, height() + 100);
    // Owner-drawn, so every look comes from OnEraseBkgnd; the empty tooltip text also marks the
    // tip active.
    ModifyStyle(0, platform::BS_OWNERDRAW);
    SetToolTipText("");
}

bool CImageButton::SetBitmap(unsigned id)
{
    m_bitmap = platform::Resources::Instance().LoadBitmap(id & 0xFFFF);
    // m_hBitmap stays null when the load failed, which is what HasBitmap and the return value
    // report.
    m_hBitmap = m_bitmap.IsNull() ? nullptr : &m_bitmap;
    if (m_hBitmap && IsCreated())
        resize(m_bitmap.Width(), m_bitmap.Height());
    return m_hBitmap != nullptr;
}

void CImageButton::SetState(int state)
{
    // A disabled button ignores new states until Enable(true).
    if (!m_bEnabled)
        return;
    m_nState = state;
    Invalidate(true);
}

void CImageButton::Enable(bool enable)
{
    // Disabling forces state 3 and the forbidden cursor; enabling returns to state 0 even from 1
    // or 4.
    m_nState = enable ? 0 : 3;
    m_bShowNoCursor = enable ? 0 : 1;
    m_bEnabled = enable ? 1 : 0;
    UpdateCursor();
    Invalidate(true);
    EnableWindow(enable);
}

void CImageButton::Show(bool show) { ShowWindow(show ? platform::SW_SHOW : platform::SW_HIDE); }

void CImageButton::SetToolTipText(const char* text)
{
    m_bTipActive = text != nullptr;
    m_strTip = text ? QString::fromUtf8(text) : QString();
    setToolTip(m_strTip);
}

bool CImageButton::OnEraseBkgnd(Dc& dc)
{
    // States outside 0..7 fall back to frame 0.
    const int frame = (m_nState >= 0 && m_nState <= 7) ? m_nState : 0;
    const platform::Rect rc = GetClientRect();
    m_skin.DrawSkinBitmap(&dc, m_hBitmap, rc.left, rc.top, rc.right, rc.bottom, false, frame);
    return false;
}

// Empty: the whole face is painted in OnEraseBkgnd.
void CImageButton::OnPaint(Dc&) {}

void CImageButton::UpdateCursor() { setCursor(m_bShowNoCursor ? m_hCursorNo : m_hCursorHand); }

void CImageButton::HoverEnter()
{
    // Only the two resting looks have hover frames: 0 becomes 2 and 4 becomes 6, and every other
    // state stays as it is.
    if (m_nState == 0)
        m_nState = 2;
    else if (m_nState == 4)
        m_nState = 6;
}

void CImageButton::HoverLeave()
{
    if (m_nState == 2)
        m_nState = 0;
    else if (m_nState == 6)
        m_nState = 4;
}

void CImageButton::OnMouseMove(unsigned, const QPoint& pt)
{
    // The cursor is refreshed inside the enlarged hit region; while the button is enabled the
    // hover step runs on every move.
    if (m_rgnHit.PtInRegion(pt.x(), pt.y()))
        UpdateCursor();
    if (!m_bEnabled)
        return;
    HoverEnter();
    Invalidate(true);
}

void CImageButton::OnMouseLeave()
{
    HoverLeave();
    Invalidate(true);
}

void CImageButton::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    if (!m_bEnabled)
        return;
    // The parent hears of the press synchronously, before the base button handles it; lParam 0
    // marks a press, 1 a release.
    if (SendsPressNotice()) {
        if (platform::Window* parent = GetParent())
            parent->SendMessage(WM_IMAGEBUTTON_PRESS, GetSafeHwnd(), 0);
    }
    platform::Button::OnLButtonDown(flags, pt);
}

void CImageButton::OnLButtonUp(unsigned flags, const QPoint& pt)
{
    if (!m_bEnabled)
        return;
    if (SendsPressNotice()) {
        if (platform::Window* parent = GetParent())
            parent->SendMessage(WM_IMAGEBUTTON_PRESS, GetSafeHwnd(), 1);
    }
    platform::Button::OnLButtonUp(flags, pt);
}

// ------------------------------------------------------------ CTextImageButton

CTextImageButton::CTextImageButton(QWidget* parent) : CImageButton(parent)
{
    // The text button's no-cursor is the arrow, and its UpdateCursor always uses it, so it never
    // shows the hand.
    m_hCursorNo = Qt::ArrowCursor;
}

void CTextImageButton::SetFont(int points, int width, int weight, const char* face)
{
    // The old font is dropped first, so without a window font the button keeps none.
    m_font.DeleteObject();
    platform::LogFont lf;
    if (!GetWindowLogFont(&lf))
        return;
    lf.lfHeight = platform::FontHeightFromPoints(points);
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfFaceName = QString::fromUtf8(face ? face : "").left(31);
    lf.lfQuality = platform::ANTIALIASED_QUALITY;
    m_font.CreateFontIndirect(lf);
    m_nFontHeight = lf.lfHeight;
}

void CTextImageButton::SetText(int xOffset, const QString& caption, int centred)
{
    m_nTextX = xOffset;
    m_strCaption = caption;
    m_bCentered = centred;
}

bool CTextImageButton::OnEraseBkgnd(Dc& dc)
{
    dc.SetBkMode(platform::TRANSPARENT);
    // Only states 1..3 have their own frame; 0, 4 and every other state draw frame 0, which also
    // keeps the m_crText index within 0..3.
    const int frame = (m_nState >= 1 && m_nState <= 3) ? m_nState : 0;
    const platform::Rect rc = GetClientRect();
    m_skin.DrawSkinBitmap(&dc, m_hBitmap, rc.left, rc.top, rc.right, rc.bottom, false, frame);
    dc.SetTextColor(m_crText[frame]);
    const platform::Font* old = dc.SelectObject(m_font.IsNull() ? nullptr : &m_font);
    platform::Rect text = rc;
    // The caption starts m_nTextX pixels in from the left edge and is fitted to the width left
    // over.
    text.left += m_nTextX;
    dc.DrawText(m_strCaption, &text,
                platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_FIT_WIDTH |
                    (m_bCentered ? platform::DT_CENTER : 0));
    dc.SelectObject(old);
    return false;
}

bool CTextImageButton::CaptionFits() const
{
    const QFont font = m_font.IsNull() ? this->font() : m_font.QtFont();
    // Uses the same width as painting: a button 97 wide with offset 0 has 97 pixels for its
    // caption.
    return !platform::FitTextToWidth(font, m_strCaption, width() - m_nTextX).elided;
}

void CTextImageButton::OnLButtonDown(unsigned flags, const QPoint& pt)
{
    m_ptPress = pt;
    CImageButton::OnLButtonDown(flags, pt);
}

void CTextImageButton::UpdateCursor() { setCursor(m_hCursorNo); }

void CTextImageButton::HoverEnter()
{
    // Text buttons hover only from state 0; the alternate states get no hover frame here.
    if (m_nState == 0)
        m_nState = 2;
}

void CTextImageButton::HoverLeave()
{
    if (m_nState == 2)
        m_nState = 0;
}

// ---------------------------------------------------------- CCalendarDayButton

CCalendarDayButton::CCalendarDayButton(QWidget* parent) : CImageButton(parent)
{
    m_hCursorNo = Qt::ArrowCursor;
}

void CCalendarDayButton::SetFont(int points, int weight, const char* face)
{
    m_font.DeleteObject();
    platform::LogFont lf;
    if (!GetWindowLogFont(&lf))
        return;
    lf.lfHeight = platform::FontHeightFromPoints(points);
    lf.lfWeight = weight;
    lf.lfFaceName = QString::fromUtf8(face ? face : "").left(31);
    m_font.CreateFontIndirect(lf);
    m_nFontHeight = lf.lfHeight;
}

void CCalendarDayButton::SetText(const QString& caption) { m_strCaption = caption; }

bool CCalendarDayButton::OnEraseBkgnd(Dc& dc)
{
    dc.SetBkMode(platform::TRANSPARENT);
    int frame = 0;
    platform::COLORREF colour = m_crText[0];
    // States 1 and 2 share frame 1 but each takes its own text colour, 3 draws frame 3, and
    // everything else draws frame 0 in colour 0.
    if (m_nState == 1 || m_nState == 2) {
        frame = 1;
        colour = m_crText[m_nState];
    } else if (m_nState == 3) {
        frame = 3;
        colour = m_crText[3];
    }
    const platform::Rect rc = GetClientRect();
    m_skin.DrawSkinBitmap(&dc, m_hBitmap, rc.left, rc.top, rc.right, rc.bottom, false, frame);
    dc.SetTextColor(colour);
    const platform::Font* old = dc.SelectObject(m_font.IsNull() ? nullptr : &m_font);
    dc.DrawText(m_strCaption, rc, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    dc.SelectObject(old);
    return false;
}

void CCalendarDayButton::UpdateCursor()
{
    // The hand shows only for an enabled day with data; any other day shows the arrow set in the
    // constructor.
    if (m_bShowNoCursor)
        setCursor(m_hCursorNo);
    else
        setCursor(m_bHasData == 1 ? m_hCursorHand : m_hCursorNo);
}

void CCalendarDayButton::HoverEnter()
{
    // Hover moves 1 to 2 and back, and only on days with data.
    if (m_bHasData == 1 && m_nState == 1)
        m_nState = 2;
}

void CCalendarDayButton::HoverLeave()
{
    if (m_bHasData == 1 && m_nState == 2)
        m_nState = 1;
}

void SetupFrameTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId)
{
    // All four colours are overwritten, replacing the class defaults, and the caption is centred
    // with no offset.
    button.SetBitmap(bitmapId);
    button.SetFont(9, 0, platform::FW_BOLD, "Arial Bold");
    button.m_crText[0] = 0xFFFFFF;
    button.m_crText[1] = 0xF1EB62;
    button.m_crText[2] = 0xF1EB62;
    button.m_crText[3] = 0xBEB9B3;
    button.SetText(0, platform::Resources::Instance().LoadString(captionId), 1);
}
