/*
 * Builds the progress window from an in-code template: an owner-drawn Stop button and a static
 * that becomes the bitmap bar. OnInitDialog then loads the skin and bar bitmaps, sizes the bar and
 * the window, and makes the window draggable and translucent. A Stop click reaches the host only
 * while the host reports a connection.
 */
#include "ui/ProgressDlg.h"

using namespace platform;

namespace {

const DialogTemplate kProgressTemplate{
    CProgressDlg::IDD, CProgressDlg::kWidth, CProgressDlg::kHeight, WS_POPUP, "",
    {
        {CProgressDlg::IDC_STOP, ControlKind::Button, 320, 6, 28, 28, BS_OWNERDRAW, ""},
        {CProgressDlg::IDC_PROGRESS, ControlKind::Static, 20, 11, 280, 18, 0, ""},
    }};

constexpr unsigned kSkin = 1634;
constexpr unsigned kStopBitmap = 1625;
constexpr unsigned kBarBack = 1635;
constexpr unsigned kBarFill = 1636;
constexpr int kBarX = 20, kBarY = 11, kBarWidth = 280;

} // namespace

CProgressDlg::CProgressDlg(ProgressHost* host, QWidget* parent)
    : Dialog(&kProgressTemplate, parent), m_pHost(host)
{
}

void CProgressDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_STOP, &m_btnStop);
    SubclassDlgItem(IDC_PROGRESS, &m_progress);
}

bool CProgressDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_bmpSkin.LoadBitmap(kSkin);
    m_progress.SetBackBitmap(kBarBack, 3);
    m_progress.SetFillBitmap(kBarFill);
    m_progress.ShowPercentText(true, kPercentColour);
    // As high as the trough bitmap (the template's height when it is missing).
    platform::Bitmap back;
    // The trough bitmap is loaded a second time only to read its height.
    const int barHeight = back.LoadBitmap(kBarBack) ? back.Height() : m_progress.height();
    m_progress.MoveWindow(kBarX, kBarY, kBarWidth, barHeight);
    m_btnStop.SetBitmap(kStopBitmap);
    m_btnStop.MoveWindow(320, 6, 28, 28);

    // The window takes the skin's 354 x 40 size and keeps its current position until it is
    // centred.
    MoveWindow(x(), y(), m_rcSkin.Width(), m_rcSkin.Height());
    CenterWindow(parentWidget());
    SetDragRect(m_rcSkin);
    SetKeyFilter(true);
    CSkinHelper::SetWindowOpacity(this, kAlpha);
    return false;
}

bool CProgressDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, m_rcSkin.left, m_rcSkin.top, m_rcSkin.right, m_rcSkin.bottom, true, 0);
    return true;
}

void CProgressDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED || id != IDC_STOP)
        return;
    // Without a host or a connection, a click does nothing.
    if (m_pHost && m_pHost->HasConnection())
        m_pHost->StopTransfer();
}

void CProgressDlg::OnWindowPosChanging(WindowPos& pos) { SnapToDisplayArea(pos); }
