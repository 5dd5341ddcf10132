/*
 * Base of the skinned pages. OnInitDialog loads the background, lets the subclass lay out its
 * controls, then moves the page to its fixed place. OnEraseBkgnd draws the background and then the
 * subclass's PaintOver.
 */
#include "ui/SkinnedPage.h"

#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"

using namespace platform;

namespace {

constexpr unsigned kLabelBody = 1700;
constexpr COLORREF kValueColour = 0x783C3C;

} // namespace

CSkinnedPage::CSkinnedPage(const DialogTemplate* tpl, unsigned background, bool stretch)
    : Dialog(tpl), m_nBackground(background), m_bStretch(stretch)
{
}

bool CSkinnedPage::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Enter and Escape would end a page like a dialog; Alt+F4 would close it.
    SetKeyFilter(true);
    // With background 0, no bitmap is loaded.
    if (m_nBackground != 0)
        m_bmpBack.LoadBitmap(m_nBackground);
    SetupControls();
    MoveWindow(kX, kY, kWidth, kHeight);
    return false;
}

bool CSkinnedPage::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, m_bStretch,
                          0);
    PaintOver(dc);
    return true;
}

LRESULT CSkinnedPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // Returned before the base class sees it, so a close destroys the page.
    if (msg == WM_CLOSE) {
        DestroyWindow();
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

void CSkinnedPage::SetupTextButton(CTextImageButton& button, unsigned bitmap, unsigned caption, int x, int y, int cx,
                                   int cy)
{
    SetupFrameTextButton(button, bitmap, caption);
    button.MoveWindow(x, y, cx, cy);
}

void CSkinnedPage::SetupValueLabel(CSkinLabel& label, COLORREF hover, bool edge, int x, int y, int cx, int cy)
{
    // The body bitmap is set first because SetBitmap resizes a created label to the bitmap; the
    // later MoveWindow restores the given size.
    label.SetBitmap(0, kLabelBody);
    label.SetStyle(hover, kValueColour, 0, edge, true, 9, QStringLiteral("Arial Bold"));
    label.MoveWindow(x, y, cx, cy);
}
