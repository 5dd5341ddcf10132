/*
 * Builds the bookmark bar from a fixed template. OnInitDialog picks the active or inactive width,
 * places the bar relative to the host's client origin and shows the matching buttons. OnEraseBkgnd
 * draws the caps and the stretched middle. Clicks of the half-speed buttons reach the host, and on
 * destruction the host is told before the object deletes itself.
 */
#include "ui/BookmarkBarDlg.h"

using namespace platform;

namespace {

constexpr unsigned kBtn = BS_OWNERDRAW;

const DialogTemplate kBookmarkTemplate{
    CBookmarkBarDlg::IDD, CBookmarkBarDlg::kActiveWidth, CBookmarkBarDlg::kHeight, WS_POPUP, "",
    {
        {CBookmarkBarDlg::IDC_HALF_REVERSE, ControlKind::Button, 17, 12, 67, 32, kBtn, "", true},
        {CBookmarkBarDlg::IDC_HALF_FORWARD, ControlKind::Button, 84, 12, 67, 32, kBtn, "", true},
        {CBookmarkBarDlg::IDC_BOOKMARK, ControlKind::Button, 10, 10, 34, 34, kBtn, "", true},
        {CBookmarkBarDlg::IDC_SPARE1, ControlKind::Button, 162, 10, 34, 34, kBtn, "", true},
        {CBookmarkBarDlg::IDC_SPARE2, ControlKind::Button, 203, 10, 34, 34, kBtn, "", true},
        // Kept for the template's sake; never shown.
        {CBookmarkBarDlg::IDC_EDIT, ControlKind::Edit, 0, 0, 10, 10, 0, "", true},
    }};

constexpr unsigned kLeftCap = 2280, kMiddle = 2281, kRightCap = 2282, kSparePiece = 2283;
constexpr int kCap = 5;

} // namespace

CBookmarkBarDlg::CBookmarkBarDlg(BookmarkBarHost* host, unsigned char opacity)
    : CFloatingPanel(&kBookmarkTemplate, nullptr, opacity), m_pHost(host)
{
}

CImageButton& CBookmarkBarDlg::Button(int id)
{
    switch (id) {
    case IDC_HALF_REVERSE: return m_btnHalfReverse;
    case IDC_HALF_FORWARD: return m_btnHalfForward;
    case IDC_BOOKMARK: return m_btnBookmark;
    case IDC_SPARE1: return m_btnSpare1;
    // Any other id, IDC_SPARE2 included, yields the second spare button.
    default: return m_btnSpare2;
    }
}

void CBookmarkBarDlg::DoDataExchange()
{
    // The edit control has no member and stays a plain control.
    for (int id : {IDC_HALF_REVERSE, IDC_HALF_FORWARD, IDC_BOOKMARK, IDC_SPARE1, IDC_SPARE2})
        SubclassDlgItem(id, &Button(id));
}

bool CBookmarkBarDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_bmpLeft.LoadBitmap(kLeftCap);
    m_bmpMiddle.LoadBitmap(kMiddle);
    m_bmpRight.LoadBitmap(kRightCap);
    m_bmpSpare.LoadBitmap(kSparePiece);
    // Width, position and the buttons shown are all chosen here from m_bActive, so it must be set
    // before Create.
    const bool active = m_bActive != 0;
    const int width = active ? kActiveWidth : kInactiveWidth;
    m_rcSkin = Rect(0, 0, width, kHeight);
    SetDragRect(m_rcSkin);

    // Without a host the bar is placed from the screen origin. With one, the active bar goes to
    // the origin plus (295, 606) and is 162 by 54.
    const QPoint origin = m_pHost ? m_pHost->BookmarkBarOrigin() : QPoint();
    MoveWindow(origin.x() + (active ? kActiveX : kInactiveX), origin.y() + kY, width, kHeight);
    ShowWindow(SW_SHOW);

    if (active) {
        m_btnHalfReverse.SetBitmap(2284);
        m_btnHalfReverse.MoveWindow(17, 12, 67, 32);
        m_btnHalfReverse.Show(true);
        m_btnHalfForward.SetBitmap(2285);
        m_btnHalfForward.MoveWindow(84, 12, 67, 32);
        m_btnHalfForward.Show(true);
        m_btnBookmark.Show(false);
        // These two lie beyond the bar's right edge, where nothing shows them.
        m_btnSpare1.SetBitmap(2287);
        m_btnSpare1.MoveWindow(162, 10, 34, 34);
        m_btnSpare2.SetBitmap(2288);
        m_btnSpare2.MoveWindow(203, 10, 34, 34);
    } else {
        m_btnBookmark.SetBitmap(2286);
        m_btnBookmark.MoveWindow(10, 10, 34, 34);
        m_btnBookmark.Show(true);
        for (CImageButton* b : {&m_btnHalfReverse, &m_btnHalfForward, &m_btnSpare1, &m_btnSpare2})
            b->Show(false);
    }
    SetKeyFilter(true);
    ApplyOpacity();
    return false;
}

bool CBookmarkBarDlg::OnEraseBkgnd(Dc& dc)
{
    // Caps at both ends, the middle stretched between them.
    const int right = m_bActive ? kActiveWidth - 1 : kInactiveWidth;
    m_skin.DrawSkinBitmap(&dc, &m_bmpLeft, 0, 0, kCap, kHeight, false, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpMiddle, kCap, 0, right - kCap, kHeight, true, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpRight, right - kCap, 0, right, kHeight, false, 0);
    return true;
}

void CBookmarkBarDlg::SetHalfSpeedButtons(int reverseState, int forwardState)
{
    m_btnHalfReverse.SetState(reverseState);
    m_btnHalfForward.SetState(forwardState);
}

void CBookmarkBarDlg::OnCommand(int id, int code)
{
    // A click acts only when the bar is active and has a host, so the inactive bookmark button
    // does nothing.
    if (code != BN_CLICKED || !m_bActive || !m_pHost)
        return;
    // The host's false return, given when no playback runs, is ignored.
    if (id == IDC_HALF_REVERSE)
        m_pHost->RunLocalPlaybackCommand(kCommandHalfReverse);
    else if (id == IDC_HALF_FORWARD)
        m_pHost->RunLocalPlaybackCommand(kCommandHalfForward);
}

void CBookmarkBarDlg::PostNcDestroy()
{
    // The host forgets the pointer first; deleteLater then frees the bar once control returns to
    // the event loop.
    if (m_pHost)
        m_pHost->OnBookmarkBarGone(this);
    deleteLater();
}
